quillory_test(NAME tst_kit_foundation LABEL interface-kit SOURCES tst_kit_foundation.cpp DEPS quillory_ui_kit)
