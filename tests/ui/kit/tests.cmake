quillory_test(NAME tst_kit_foundation LABEL interface-kit SOURCES tst_kit_foundation.cpp DEPS quillory_ui_kit)
quillory_test(NAME tst_kit_controls LABEL interface-kit SOURCES tst_kit_controls.cpp DEPS quillory_ui_kit)
quillory_test(NAME tst_kit_gallery LABEL interface-kit SOURCES tst_kit_gallery.cpp DEPS quillory_ui_kit)
quillory_test(NAME tst_recently_deleted LABEL interface-kit SOURCES tst_recently_deleted.cpp DEPS quillory_ui_kit)
