quillory_test(NAME tst_space_switcher LABEL window-layout SOURCES tst_space_switcher.cpp PopoverGrab.h DEPS quillory_search)
quillory_test(NAME tst_library_menu LABEL window-layout SOURCES tst_library_menu.cpp PopoverGrab.h DEPS quillory_search)
