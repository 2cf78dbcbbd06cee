set(note_tables_deps quillory_notes_tables)
quillory_test(NAME tst_note_table_layout LABEL table-layout SOURCES tst_note_table_layout.cpp TableFixtures.h DEPS ${note_tables_deps})
quillory_test(NAME tst_note_table_canvas LABEL table-layout SOURCES tst_note_table_canvas.cpp TableFixtures.h DEPS ${note_tables_deps})

# The table block in a note and editing its cells in place.
quillory_test(NAME tst_note_table_block LABEL table-cells SOURCES tst_note_table_block.cpp TableFixtures.h TableNoteFixture.h DEPS ${note_tables_deps})

# Selecting cells by pointer and keys, and the table clipboard.
quillory_test(NAME tst_note_table_selection LABEL table-selection SOURCES tst_note_table_selection.cpp TableFixtures.h TableNoteFixture.h DEPS ${note_tables_deps})

# Column widths and row heights, moving rows and columns, and the table menus.
quillory_test(NAME tst_note_table_commands LABEL table-commands SOURCES tst_note_table_commands.cpp TableFixtures.h TableNoteFixture.h DEPS ${note_tables_deps})
set_tests_properties(tst_note_table_commands PROPERTIES LABELS "table-commands;editor-keeps-text")
