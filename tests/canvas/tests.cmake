quillory_test(NAME tst_camera_maths LABEL camera-engine SOURCES tst_camera_maths.cpp DEPS quillory_canvas)
quillory_test(NAME tst_camera_driver LABEL camera-engine SOURCES tst_camera_driver.cpp DEPS quillory_canvas)
quillory_test(NAME tst_canvas_scrolling LABEL camera-engine SOURCES tst_canvas_scrolling.cpp DEPS quillory_canvas)
quillory_test(NAME tst_navigation_input LABEL camera-engine SOURCES tst_navigation_input.cpp DEPS quillory_canvas)
