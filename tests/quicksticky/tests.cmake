# The quick sticky's notch panel: geometry, model, controller with its drag watch, and wiring.
quillory_test(NAME tst_quicksticky_geometry LABEL quick-sticky-panel
    SOURCES tst_quicksticky_geometry.cpp DEPS quillory_quicksticky)
quillory_test(NAME tst_quicksticky_model LABEL quick-sticky-panel
    SOURCES tst_quicksticky_model.cpp DEPS quillory_quicksticky)
quillory_test(NAME tst_quicksticky_controller LABEL quick-sticky-panel
    SOURCES tst_quicksticky_controller.cpp QuickStickyFakes.h DEPS quillory_quicksticky)
quillory_test(NAME tst_quicksticky_app LABEL quick-sticky-panel
    SOURCES tst_quicksticky_app.cpp QuickStickyFakes.h ../app/AppTestSupport.h DEPS quillory_app)
