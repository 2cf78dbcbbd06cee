quillory_test(NAME tst_search_index LABEL search-index SOURCES tst_search_index.cpp ../storage/MediaFixtures.cpp DEPS quillory_search)
quillory_test(NAME tst_search_matching LABEL search-index SOURCES tst_search_matching.cpp FoldedEntries.h DEPS quillory_search)

# The search and command palette: its model, keys, pointer, events, miniatures and looks.
quillory_test(NAME tst_search_palette LABEL search-palette SOURCES tst_search_palette.cpp FoldedEntries.h DEPS quillory_search)

# The space switcher (its model, panel modes, pickers and drag) and the library menu.
quillory_test(NAME tst_space_switcher_model LABEL space-switcher SOURCES tst_space_switcher_model.cpp SwitcherOwner.h DEPS quillory_search)
quillory_test(NAME tst_space_switcher LABEL space-switcher SOURCES tst_space_switcher.cpp PopoverGrab.h SwitcherOwner.h DEPS quillory_search)
quillory_test(NAME tst_library_menu LABEL space-switcher SOURCES tst_library_menu.cpp PopoverGrab.h DEPS quillory_search)

# The palette over megabytes of bodies: titles first, body results as they come, the whole search at the end.
quillory_test(NAME tst_palette_search_arrival LABEL performance-three
    SOURCES tst_palette_search_arrival.cpp BodyLibrary.h FoldedEntries.h DEPS quillory_search)

# The library menu's and the switcher's panel motions with their shadow, and the palette's fades.
quillory_test(NAME tst_search_motions LABEL desktop-fit-two SOURCES tst_search_motions.cpp FoldedEntries.h SwitcherOwner.h
    DEPS quillory_search)

# A library's text folded a stretch at a time, and note bodies read from their blocks.
quillory_test(NAME tst_search_text_folding LABEL performance-four SOURCES tst_search_text_folding.cpp DEPS quillory_search)
set_tests_properties(tst_search_text_folding PROPERTIES LABELS "performance-four;performance-five")

# Typed over megabytes of bodies: each key's list is the whole search, a backspace shows one at once,
# a new row's miniature is made after its first frame.
quillory_test(NAME tst_palette_search_learning LABEL performance-four
    SOURCES tst_palette_search_learning.cpp BodyLibrary.h FoldedEntries.h DEPS quillory_search)

# A list that titles alone decide is final at the key; a narrowing key looks among the last matches
# alone; whatever is typed ends at the whole search.
quillory_test(NAME tst_palette_key_work LABEL performance-five
    SOURCES tst_palette_key_work.cpp BodyLibrary.h FoldedEntries.h DEPS quillory_search)
