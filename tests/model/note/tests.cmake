quillory_test(NAME tst_note_document LABEL note-markdown SOURCES tst_note_document.cpp NoteBuilders.cpp NoteBuilders.h
    DEPS quillory_model_note)
quillory_test(NAME tst_note_links LABEL note-markdown SOURCES tst_note_links.cpp DEPS quillory_model_note)
quillory_test(NAME tst_note_inline LABEL note-markdown SOURCES tst_note_inline.cpp NoteBuilders.cpp NoteBuilders.h
    DEPS quillory_model_note)
quillory_test(NAME tst_note_table_form LABEL note-markdown SOURCES tst_note_table_form.cpp DEPS quillory_model_note)
quillory_test(NAME tst_note_reader LABEL note-markdown SOURCES tst_note_reader.cpp NoteBuilders.cpp NoteBuilders.h
    DEPS quillory_model_note)
quillory_test(NAME tst_note_writer LABEL note-markdown SOURCES tst_note_writer.cpp NoteBuilders.cpp NoteBuilders.h
    DEPS quillory_model_note)
quillory_test(NAME tst_note_tables LABEL note-markdown SOURCES tst_note_tables.cpp NoteBuilders.cpp NoteBuilders.h
    DEPS quillory_model_note)
quillory_test(NAME tst_legacy_note_converter LABEL note-files SOURCES tst_legacy_note_converter.cpp NoteBuilders.cpp
    NoteBuilders.h DEPS quillory_model_note)
quillory_test(NAME tst_note_storage LABEL note-files SOURCES tst_note_storage.cpp NoteBuilders.cpp NoteBuilders.h
    DEPS quillory_model_note)
quillory_test(NAME tst_note_export LABEL note-files SOURCES tst_note_export.cpp NoteBuilders.cpp NoteBuilders.h
    DEPS quillory_model_note)
quillory_test(NAME tst_review_faults_markdown LABEL review-faults SOURCES tst_review_faults_markdown.cpp NoteBuilders.cpp
    NoteBuilders.h DEPS quillory_model_note)
quillory_test(NAME tst_library_survives_markdown LABEL library-survives SOURCES tst_library_survives_markdown.cpp
    NoteBuilders.cpp NoteBuilders.h DEPS quillory_model_note)

# The note reader's quick paths agree with the general ones.
quillory_test(NAME tst_note_reader_fast_paths LABEL performance-two SOURCES tst_note_reader_fast_paths.cpp NoteBuilders.cpp
    NoteBuilders.h DEPS quillory_model_note)
# A legacy title keeps its line breaks inside its heading.
set_tests_properties(tst_legacy_note_converter PROPERTIES LABELS "note-files;desktop-fit-two;desktop-fit-three")

# Markdown written elsewhere keeps its words: whole fence info texts, empty fences, list numbers.
quillory_test(NAME tst_foreign_markdown LABEL reliability-four SOURCES tst_foreign_markdown.cpp MarkdownWords.h
    DEPS quillory_model_note)

# The writer's bytes stay the same while it runs faster, and a read note's shared texts stay apart.
set_tests_properties(tst_note_writer tst_note_reader tst_note_document PROPERTIES LABELS "note-markdown;performance-three")

# Marks beside characters that would join them into one: notes read back as written, and a second
# save writes the same.
quillory_test(NAME tst_note_marks_stand_apart LABEL reliability-five SOURCES tst_note_marks_stand_apart.cpp
    NoteBuilders.cpp NoteBuilders.h DEPS quillory_model_note)
quillory_test(NAME tst_note_versions_compare LABEL performance-four SOURCES tst_note_versions_compare.cpp
    DEPS quillory_model_note)

# Foreign links keep every word and address through a save.
quillory_test(NAME tst_links_keep_their_words LABEL mends-six SOURCES tst_links_keep_their_words.cpp MarkdownWords.h
    NoteBuilders.cpp NoteBuilders.h DEPS quillory_model_note)

# Typed notes read back as saved, whatever characters and styles they hold.
quillory_test(NAME tst_typed_notes_round_trip LABEL mends-six SOURCES tst_typed_notes_round_trip.cpp NoteBuilders.cpp
    NoteBuilders.h DEPS quillory_model_note)
