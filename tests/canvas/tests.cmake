quillory_test(NAME tst_camera_maths LABEL camera-engine SOURCES tst_camera_maths.cpp DEPS quillory_canvas)
set_tests_properties(tst_camera_maths PROPERTIES LABELS "camera-engine;performance-three")
quillory_test(NAME tst_camera_driver LABEL camera-engine SOURCES tst_camera_driver.cpp DEPS quillory_canvas)
quillory_test(NAME tst_canvas_scrolling LABEL camera-engine SOURCES tst_canvas_scrolling.cpp DEPS quillory_canvas)
quillory_test(NAME tst_navigation_input LABEL camera-engine SOURCES tst_navigation_input.cpp DEPS quillory_canvas)
quillory_test(NAME tst_lost_cue LABEL camera-engine SOURCES tst_lost_cue.cpp DEPS quillory_canvas)
quillory_test(NAME tst_space_view LABEL canvas-view SOURCES tst_space_view.cpp DEPS quillory_canvas)
quillory_test(NAME tst_camera_core LABEL camera-core SOURCES tst_camera_core.cpp DEPS quillory_canvas)
quillory_test(NAME tst_canvas_menus LABEL canvas-menus SOURCES tst_canvas_menus.cpp DEPS quillory_canvas)
quillory_test(NAME tst_camera_commands LABEL camera-commands SOURCES tst_camera_commands.cpp DEPS quillory_canvas)
quillory_test(NAME tst_canvas_card_commands LABEL canvas-card-commands SOURCES tst_canvas_card_commands.cpp DEPS quillory_canvas)

# The lost cue's host, saved views shown as the camera can, and a space change closing the menus.
quillory_test(NAME tst_canvas_fit_two LABEL desktop-fit-two SOURCES tst_canvas_fit_two.cpp DEPS quillory_canvas)

# A space whose cards lie at the far ends of the numbers opens, idle, at a view the camera can hold.
quillory_test(NAME tst_canvas_far_cards LABEL reliability-five SOURCES tst_canvas_far_cards.cpp DEPS quillory_canvas)
