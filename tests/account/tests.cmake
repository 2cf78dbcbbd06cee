# The account over its auth client, against the loopback stand-in of the hosted services.
quillory_test(NAME tst_account_auth LABEL account-auth
    SOURCES tst_account_auth.cpp AuthTestSupport.h
    DEPS quillory_account quillory_platform_standin)
quillory_test(NAME tst_account_app LABEL account-auth
    SOURCES tst_account_app.cpp AuthTestSupport.h
    DEPS quillory_app)

# Signing in by code, e-mail link and Google; the display name, sign-out and deletion.
quillory_test(NAME tst_account_signin LABEL account-signin
    SOURCES tst_account_signin.cpp AuthTestSupport.h
    DEPS quillory_account quillory_platform_standin)
quillory_test(NAME tst_account_signin_app LABEL account-signin
    SOURCES tst_account_signin_app.cpp AuthTestSupport.h
    DEPS quillory_app)

# The sign-in screen and its backdrop cards over an account that follows the stand-in.
quillory_test(NAME tst_signin_screen LABEL signin-screen
    SOURCES tst_signin_screen.cpp AuthTestSupport.h
    DEPS quillory_account quillory_platform_standin)
set_tests_properties(tst_signin_screen PROPERTIES LABELS "signin-screen;story-search-account")

# The profile sidebar: the library's count and activity grid, the sidebar with its name editor,
# library block and account actions, against the stand-in; the running app opens it.
quillory_test(NAME tst_library_summary LABEL profile-sidebar
    SOURCES tst_library_summary.cpp
    DEPS quillory_account)
set_tests_properties(tst_library_summary PROPERTIES LABELS "profile-sidebar;story-search-account")
quillory_test(NAME tst_profile_sidebar LABEL profile-sidebar
    SOURCES tst_profile_sidebar.cpp AuthTestSupport.h
    DEPS quillory_account quillory_platform_standin)
quillory_test(NAME tst_profile_sidebar_app LABEL profile-sidebar
    SOURCES tst_profile_sidebar_app.cpp AuthTestSupport.h
    DEPS quillory_app)

# A forged sign-in link leaves the pending sign-in for the real one.
quillory_test(NAME tst_forged_link LABEL reliability-four
    SOURCES tst_forged_link.cpp AuthTestSupport.h
    DEPS quillory_account quillory_platform_standin)

# Its second start waits for the running app's answer.
set_tests_properties(tst_account_signin_app PROPERTIES LABELS "account-signin;mends-six")
