set(note_editor_deps quillory_notes_editor)
quillory_test(NAME tst_note_text_vocabulary LABEL note-text-model SOURCES tst_note_text_vocabulary.cpp DEPS ${note_editor_deps})
quillory_test(NAME tst_note_styling LABEL note-text-model SOURCES tst_note_styling.cpp DEPS ${note_editor_deps})
quillory_test(NAME tst_note_text_bridge LABEL note-text-model SOURCES tst_note_text_bridge.cpp DEPS ${note_editor_deps})
set_tests_properties(tst_note_text_bridge PROPERTIES LABELS "note-text-model;editor-keeps-text")

# The editor spine: controller, text view, decorations.
quillory_test(NAME tst_note_editor_spine LABEL note-editor-spine SOURCES tst_note_editor_spine.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})
quillory_test(NAME tst_note_decorations LABEL note-editor-spine SOURCES tst_note_decorations.cpp DEPS ${note_editor_deps})

# Editing operations, selection state, links, focus mode and the outline.
quillory_test(NAME tst_note_editing_ops LABEL note-editing-ops SOURCES tst_note_editing_ops.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})
quillory_test(NAME tst_note_selection_state LABEL note-editing-ops SOURCES tst_note_selection_state.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})
quillory_test(NAME tst_note_outline LABEL note-editing-ops SOURCES tst_note_outline.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})

# Typed Markdown, the key rules, and the note clipboard.
quillory_test(NAME tst_note_typing_keys LABEL note-typing-clipboard SOURCES tst_note_typing_keys.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})
quillory_test(NAME tst_note_clipboard LABEL note-typing-clipboard SOURCES tst_note_clipboard.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})

# The note editor view: margins, flush, alert, formatting bar and list keys.
quillory_test(NAME tst_note_editor_view LABEL editor-shell SOURCES tst_note_editor_view.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})

# Media blocks hosted in the text: image, link card, divider and table blocks, block moves.
quillory_test(NAME tst_note_media_blocks LABEL note-media-blocks SOURCES tst_note_media_blocks.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps} quillory_notes_tables)
set_tests_properties(tst_note_media_blocks PROPERTIES LABELS "note-media-blocks;editor-keeps-text")

# The paragraph handle and block menu, link card entry and link editing.
quillory_test(NAME tst_paragraph_handle LABEL editor-panels SOURCES tst_paragraph_handle.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})
set_tests_properties(tst_paragraph_handle PROPERTIES LABELS "editor-panels;editor-keeps-text")
quillory_test(NAME tst_link_panels LABEL editor-panels SOURCES tst_link_panels.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})

# Around the note's text: the outline bar, focus banner, backlinks and the opening surface.
quillory_test(NAME tst_note_editor_periphery LABEL editor-periphery SOURCES tst_note_editor_periphery.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})

# Code block header bars, and the note printed and written as PDF.
quillory_test(NAME tst_note_code_block_headers LABEL note-print-export SOURCES tst_note_code_block_headers.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})
quillory_test(NAME tst_note_printing LABEL note-print-export SOURCES tst_note_printing.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps} quillory_notes_tables Qt6::Pdf)
set_tests_properties(tst_note_printing PROPERTIES LABELS "note-print-export;editor-keeps-text")

# A long note edited at the cost of the edited paragraphs, read and shown as the whole text says.
quillory_test(NAME tst_note_editor_scale LABEL performance-three SOURCES tst_note_editor_scale.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})

# A long note goes in slices, stays editable meanwhile and ends as the note put in whole.
quillory_test(NAME tst_note_sliced_load LABEL performance-four SOURCES tst_note_sliced_load.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})
set_tests_properties(tst_note_sliced_load PROPERTIES LABELS "performance-four;mends-six")

# A large paste goes in slices and ends as a paste made at once.
quillory_test(NAME tst_note_sliced_paste LABEL performance-three SOURCES tst_note_sliced_paste.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})

# Text dragged across media blocks moves them with it; an input method's commit never joins a block.
quillory_test(NAME tst_note_text_drag LABEL reliability-five SOURCES tst_note_text_drag.cpp NoteEditorTestSupport.h NoteTextDragSupport.h DEPS ${note_editor_deps} quillory_notes_tables)

# A printed or exported note holds each line once, on the page where it lies.
quillory_test(NAME tst_note_print_text_layer LABEL desktop-fit-three SOURCES tst_note_print_text_layer.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps} Qt6::Pdf)

# A code block keeps its whole info text; its language is the first word, its grammar named exactly.
quillory_test(NAME tst_code_block_language LABEL desktop-fit-three SOURCES tst_code_block_language.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})

# Typing into a long note costs what the edit touches: keys typed together go in as one change, as
# they would one by one; focus mode follows the caret paragraph by paragraph and counts the words
# off the window thread.
quillory_test(NAME tst_long_note_typing LABEL performance-five SOURCES tst_long_note_typing.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})

# The text view at its bounds: a change to the end of the text repaints the view; a shown view goes cleanly.
quillory_test(NAME tst_note_view_bounds LABEL performance-five SOURCES tst_note_view_bounds.cpp NoteEditorTestSupport.h DEPS ${note_editor_deps})
