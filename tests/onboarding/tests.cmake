# The basics steps and their checklist, and the welcome space.
quillory_test(NAME tst_basics_steps LABEL basics-welcome SOURCES tst_basics_steps.cpp DEPS quillory_onboarding)
quillory_test(NAME tst_basics_checklist_view LABEL basics-welcome SOURCES tst_basics_checklist_view.cpp
    DEPS quillory_onboarding)
quillory_test(NAME tst_welcome_space LABEL basics-welcome SOURCES tst_welcome_space.cpp DEPS quillory_onboarding)

# The first-run story, its prompts and the mission cards.
quillory_test(NAME tst_onboarding_story LABEL onboarding-story SOURCES tst_onboarding_story.cpp StoryRun.h
    DEPS quillory_onboarding)
set_tests_properties(tst_onboarding_story PROPERTIES LABELS "onboarding-story;story-search-account")

# The story when its page leaves the screen: it runs to its end at once with the answers so far.
quillory_test(NAME tst_story_leaves_screen LABEL desktop-fit-three SOURCES tst_story_leaves_screen.cpp StoryRun.h
    DEPS quillory_onboarding)
