# The quick sticky's notch panel: geometry, model, controller with its drag watch, and wiring.
quillory_test(NAME tst_quicksticky_geometry LABEL quick-sticky-panel
    SOURCES tst_quicksticky_geometry.cpp DEPS quillory_quicksticky)
quillory_test(NAME tst_quicksticky_model LABEL quick-sticky-panel
    SOURCES tst_quicksticky_model.cpp DEPS quillory_quicksticky)
quillory_test(NAME tst_quicksticky_controller LABEL quick-sticky-panel
    SOURCES tst_quicksticky_controller.cpp QuickStickyFakes.h DEPS quillory_quicksticky)
quillory_test(NAME tst_quicksticky_app LABEL quick-sticky-panel
    SOURCES tst_quicksticky_app.cpp QuickStickyFakes.h ../app/AppTestSupport.h DEPS quillory_app)

# The panel's view, and stickies and dropped files delivered into their spaces.
quillory_test(NAME tst_quicksticky_drafts LABEL quick-sticky-delivery
    SOURCES tst_quicksticky_drafts.cpp DEPS quillory_storage)
quillory_test(NAME tst_quicksticky_view LABEL quick-sticky-delivery
    SOURCES tst_quicksticky_view.cpp QuickStickyFakes.h DEPS quillory_quicksticky)
quillory_test(NAME tst_quicksticky_delivery LABEL quick-sticky-delivery
    SOURCES tst_quicksticky_delivery.cpp ../support/StdoutCapture.h DEPS quillory_app)

# The usage event of a sticky sent from the panel, counted once the application kept it.
quillory_test(NAME tst_quicksticky_saved_event LABEL story-search-account
    SOURCES tst_quicksticky_saved_event.cpp ../app/AppTestSupport.h ../support/StdoutCapture.h DEPS quillory_app)

# The resting shape's widening follows Reduce Motion.
set_tests_properties(tst_quicksticky_view PROPERTIES LABELS "quick-sticky-delivery;desktop-fit-two")

# Its second start waits for the running app's answer.
set_tests_properties(tst_quicksticky_app PROPERTIES LABELS "quick-sticky-panel;mends-six")
