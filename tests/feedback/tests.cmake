# The feedback board: its ideas, tabs and similar-idea check, and the board over the hosted
# database calls against the loopback stand-in.
quillory_test(NAME tst_feedback_ideas LABEL feedback-board
    SOURCES tst_feedback_ideas.cpp
    DEPS quillory_feedback)
set_tests_properties(tst_feedback_ideas PROPERTIES LABELS "feedback-board;story-search-account")
quillory_test(NAME tst_feedback_board LABEL feedback-board
    SOURCES tst_feedback_board.cpp ../account/AuthTestSupport.h
    DEPS quillory_feedback quillory_platform_standin)

# The idea rows, the vote square and the feedback panel, driven with real input over the stand-in.
quillory_test(NAME tst_feedback_panel LABEL feedback-panel
    SOURCES tst_feedback_panel.cpp ../account/AuthTestSupport.h
    DEPS quillory_feedback quillory_platform_standin)
quillory_test(NAME tst_feedback_panel_app LABEL feedback-panel
    SOURCES tst_feedback_panel_app.cpp ../account/AuthTestSupport.h
    DEPS quillory_app)
