set(card_deps quillory_canvas_cards)
quillory_test(NAME tst_card_geometry LABEL card-foundations SOURCES tst_card_geometry.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_resize LABEL card-foundations SOURCES tst_card_resize.cpp DEPS ${card_deps})
quillory_test(NAME tst_card_state LABEL card-foundations SOURCES tst_card_state.cpp DEPS ${card_deps})
