quillory_test(NAME tst_app_delegate LABEL app-shell
    SOURCES tst_app_delegate.cpp AppTestSupport.h
    DEPS quillory_app)
quillory_test(NAME tst_updates LABEL app-shell
    SOURCES tst_updates.cpp
    DEPS quillory_app)
quillory_test(NAME tst_app_shell LABEL app-shell
    SOURCES tst_app_shell.cpp AppTestSupport.h
    DEPS quillory_app)
quillory_test(NAME tst_desktop_fit LABEL desktop-fit
    SOURCES tst_desktop_fit.cpp AppTestSupport.h
    DEPS quillory_app)
