quillory_test(NAME tst_main_window LABEL foundation SOURCES tst_main_window.cpp DEPS quillory_window quillory_app)
