# The basics steps and their checklist, and the welcome space.
quillory_test(NAME tst_basics_steps LABEL basics-welcome SOURCES tst_basics_steps.cpp DEPS quillory_onboarding)
quillory_test(NAME tst_basics_checklist_view LABEL basics-welcome SOURCES tst_basics_checklist_view.cpp
    DEPS quillory_onboarding)
quillory_test(NAME tst_welcome_space LABEL basics-welcome SOURCES tst_welcome_space.cpp DEPS quillory_onboarding)
