set(card_deps quillory_canvas_cards)
quillory_test(NAME tst_card_geometry LABEL card-foundations SOURCES tst_card_geometry.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_resize LABEL card-foundations SOURCES tst_card_resize.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_state LABEL card-foundations SOURCES tst_card_state.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_chrome LABEL card-foundations SOURCES tst_card_chrome.cpp DEPS ${card_deps})
set_tests_properties(tst_card_chrome PROPERTIES LABELS "card-foundations;performance-four")
quillory_test(NAME tst_card_layer LABEL card-layer SOURCES tst_card_layer.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_moving LABEL card-moving SOURCES tst_card_moving.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_clicks LABEL card-clicks SOURCES tst_card_clicks.cpp DEPS ${card_deps})
quillory_test(NAME tst_folder_card LABEL card-chrome SOURCES tst_folder_card.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_overlays LABEL card-chrome SOURCES tst_card_overlays.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_content LABEL card-content SOURCES tst_card_content.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_menu_moves LABEL canvas-card-commands SOURCES tst_card_menu_moves.cpp DEPS ${card_deps})
quillory_test(NAME tst_board_connectors LABEL board-connectors SOURCES tst_board_connectors.cpp DEPS ${card_deps})
quillory_test(NAME tst_text_shape_cards LABEL text-shape-cards SOURCES tst_text_shape_cards.cpp DEPS ${card_deps})
quillory_test(NAME tst_sticky_code_colours LABEL note-text-model SOURCES tst_sticky_code_colours.cpp DEPS ${card_deps})
quillory_test(NAME tst_review_faults_focus LABEL review-faults SOURCES tst_review_faults_focus.cpp DEPS ${card_deps})
quillory_test(NAME tst_review_faults_canvas LABEL review-faults SOURCES tst_review_faults_canvas.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_flights LABEL desktop-fit SOURCES tst_card_flights.cpp DEPS ${card_deps})
quillory_test(NAME tst_canvas_motions LABEL desktop-fit SOURCES tst_canvas_motions.cpp DEPS ${card_deps})

# The sticky editor on the note editor spine.
quillory_test(NAME tst_sticky_editor_spine LABEL note-editor-spine SOURCES tst_sticky_editor_spine.cpp DEPS ${card_deps})

# Levels of detail and the pass over only the changed cards.
quillory_test(NAME tst_card_detail LABEL performance-two SOURCES tst_card_detail.cpp DEPS ${card_deps})

# Every kind of quiet card drawn by the fill level's batch.
quillory_test(NAME tst_fill_kinds LABEL performance-three SOURCES tst_fill_kinds.cpp DEPS ${card_deps})

# Taking a card out of its pile with Alt or Super; the folder's open button as a named button; the
# spread header's spacing.
set_tests_properties(tst_card_moving PROPERTIES LABELS "card-moving;desktop-fit-two")
quillory_test(NAME tst_card_fit_two LABEL desktop-fit-two SOURCES tst_card_fit_two.cpp DEPS ${card_deps})
# A long note's card reads only what it shows, and shows what the whole text gives it.
quillory_test(NAME tst_note_card_long_preview LABEL performance-three SOURCES tst_note_card_long_preview.cpp DEPS ${card_deps})
# A pinch borrows the cards' shadows from nearby scales, within a few colour levels of their own.
quillory_test(NAME tst_pinch_shadows LABEL performance-three SOURCES tst_pinch_shadows.cpp DEPS ${card_deps})
set_tests_properties(tst_pinch_shadows PROPERTIES LABELS "performance-three;performance-five")
# Note cards first seen as pictures make them together on several threads, drawing the same frames.
quillory_test(NAME tst_note_card_pictures LABEL performance-three SOURCES tst_note_card_pictures.cpp DEPS ${card_deps})
set_tests_properties(tst_card_detail PROPERTIES LABELS "performance-two;performance-three")
# A card's chrome lies on its frame in a window whose canvas sits below a menu bar.
quillory_test(NAME tst_chrome_in_window LABEL desktop-fit-three SOURCES tst_chrome_in_window.cpp DEPS ${card_deps})
# A space built a slice a turn at the fill level: one picture, each slice stamped over it.
quillory_test(NAME tst_fill_arrivals LABEL performance-four SOURCES tst_fill_arrivals.cpp DEPS ${card_deps})
# Leaving the fill level, the chromes in view come a slice a turn, the fill picture drawing the rest.
quillory_test(NAME tst_fill_catch_up LABEL performance-four SOURCES tst_fill_catch_up.cpp DEPS ${card_deps})
# A huge level keeps views only for the cards near the view; the rest are drawn, found and
# revealed through their placements.
quillory_test(NAME tst_huge_canvas LABEL performance-five SOURCES tst_huge_canvas.cpp DEPS ${card_deps})
set_tests_properties(tst_card_detail PROPERTIES LABELS "performance-two;performance-three;performance-five")
set_tests_properties(tst_fill_arrivals tst_fill_catch_up PROPERTIES LABELS "performance-four;performance-five")
# A card's hover ease blurs its shadow once an end and draws each frame between its ends.
quillory_test(NAME tst_card_hover_ease LABEL performance-five SOURCES tst_card_hover_ease.cpp DEPS ${card_deps})
