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
    SOURCES tst_desktop_fit.cpp AppTestSupport.h SettingsFixture.h
    DEPS quillory_app)

# The window's poster frames and link previews as the application wires them.
quillory_test(NAME tst_media_services LABEL media-canvas-cards
    SOURCES tst_media_services.cpp ../platform/LocalHttpServer.h ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h
    DEPS quillory_app)

# The sign-in screen over the running application's window.
quillory_test(NAME tst_signin_app LABEL signin-screen
    SOURCES tst_signin_app.cpp AppTestSupport.h
    DEPS quillory_app)

# The first-run story in the running application when its window goes and comes back.
quillory_test(NAME tst_first_run_return_app LABEL story-search-account
    SOURCES tst_first_run_return_app.cpp AppTestSupport.h ../window/OnboardingTestSupport.h
    DEPS quillory_app)
set_tests_properties(tst_first_run_return_app PROPERTIES LABELS "story-search-account;desktop-fit-three")

# The account's entries in the running application, without a hosted service and with a
# sign-in link from an earlier run.
quillory_test(NAME tst_account_entries_app LABEL story-search-account
    SOURCES tst_account_entries_app.cpp AppTestSupport.h ../account/AuthTestSupport.h
    DEPS quillory_app)

# Symbols, the application's life after its window closes, and this desktop's words in Settings.
quillory_test(NAME tst_desktop_fit_two LABEL desktop-fit-two
    SOURCES tst_desktop_fit_two.cpp SymbolNameScan.cpp SymbolNameScan.h AppTestSupport.h SettingsFixture.h
    DEPS quillory_app)

# The built application started twice, with a long link, and killed: one app per library, a
# refusal the user sees, and nothing of it left running.
quillory_test(NAME tst_app_instances LABEL reliability-four SOURCES tst_app_instances.cpp AppHome.h DEPS quillory_app)
add_dependencies(tst_app_instances quillory)
# The test programs are shared, so the path to the built application comes with the test.
set_property(TEST tst_app_instances APPEND PROPERTY ENVIRONMENT "QUILLORY_APP_PATH=$<TARGET_FILE:quillory>")

# Quillory as a user gets it: started by main()'s own launch function from a fresh home, walked
# with real events, once without a service (as the README builds it) and once signed in to the
# stand-in service; a second start is the built executable.
foreach(journey tst_journey tst_journey_signed_in)
    quillory_test(NAME ${journey} LABEL journey
        SOURCES ${journey}.cpp JourneyWalk.h UsersEnvironment.h ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h
        DEPS quillory_app)
    add_dependencies(${journey} quillory)
    set_property(TEST ${journey} APPEND PROPERTY ENVIRONMENT "QUILLORY_APP_PATH=$<TARGET_FILE:quillory>")
endforeach()

# A build without a hosted service: one rule for what covers the window, and no promise of an
# account that cannot come.
quillory_test(NAME tst_without_service LABEL journey
    SOURCES tst_without_service.cpp AppTestSupport.h SettingsFixture.h
    DEPS quillory_app)

# Starts of the built application that meet, and a library marked open by another computer.
quillory_test(NAME tst_app_starts LABEL reliability-five SOURCES tst_app_starts.cpp AppHome.h DEPS quillory_app)
add_dependencies(tst_app_starts quillory)
set_property(TEST tst_app_starts APPEND PROPERTY ENVIRONMENT "QUILLORY_APP_PATH=$<TARGET_FILE:quillory>")

# Settings and About whole and readable, no promise of updates that cannot come, the main window
# back where it stood, and the Edit menu's standard items on the focused view.
quillory_test(NAME tst_desktop_fit_three LABEL desktop-fit-three
    SOURCES tst_desktop_fit_three.cpp AppTestSupport.h
    DEPS quillory_app)

# A second start of the built application against a running, a hung and a quitting app: handed
# over only when the app answers that it took the request.
quillory_test(NAME tst_start_hand_over LABEL mends-six
    SOURCES tst_start_hand_over.cpp AppHome.h UsersEnvironment.h
    DEPS quillory_app)
add_dependencies(tst_start_hand_over quillory)
set_property(TEST tst_start_hand_over APPEND PROPERTY ENVIRONMENT "QUILLORY_APP_PATH=$<TARGET_FILE:quillory>")

# Leftovers of writes cut short, removed only by the start that holds the library.
quillory_test(NAME tst_start_leftovers LABEL mends-six SOURCES tst_start_leftovers.cpp AppHome.h DEPS quillory_app)
add_dependencies(tst_start_leftovers quillory)
set_property(TEST tst_start_leftovers APPEND PROPERTY ENVIRONMENT "QUILLORY_APP_PATH=$<TARGET_FILE:quillory>")

# Their second starts wait for the running app's answer.
set_tests_properties(tst_app_shell PROPERTIES LABELS "app-shell;mends-six")
set_tests_properties(tst_desktop_fit_two PROPERTIES LABELS "desktop-fit-two;mends-six")
set_tests_properties(tst_account_entries_app PROPERTIES LABELS "story-search-account;mends-six")
set_tests_properties(tst_app_instances PROPERTIES LABELS "reliability-four;mends-six")
set_tests_properties(tst_app_starts PROPERTIES LABELS "reliability-five;mends-six")

# What a new user meets in the running window: Return in the link entry, the first new note after
# the first-run story, and an address that no application opens.
quillory_test(NAME tst_new_user_window_app LABEL parts-window
    SOURCES tst_new_user_window_app.cpp AppTestSupport.h ../window/OnboardingTestSupport.h ../window/WindowTestSupport.h
    DEPS quillory_app)
