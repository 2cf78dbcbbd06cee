# The account over its auth client, against the loopback stand-in of the hosted services.
quillory_test(NAME tst_account_auth LABEL account-auth
    SOURCES tst_account_auth.cpp AuthTestSupport.h
    DEPS quillory_account quillory_platform_standin)
quillory_test(NAME tst_account_app LABEL account-auth
    SOURCES tst_account_app.cpp AuthTestSupport.h
    DEPS quillory_app)
