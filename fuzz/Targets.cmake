# The fuzz targets, shared by the libFuzzer build (fuzz/CMakeLists.txt) and the corpus replay
# that runs with the tests (tests/fuzz/tests.cmake). Each name is a source under targets/ and a
# corpus folder under corpus/.
set(QUILLORY_FUZZ_TARGETS
    space_file:SpaceFile
    space_index:SpaceIndex
    file_metadata:FileMetadata
    trash_record:TrashRecord
    card_clipboard:CardClipboard
    markdown_reader:MarkdownReader
    markdown_round_trip:MarkdownRoundTrip
    note_table:NoteTable
    legacy_note:LegacyNote
    link_preview:LinkPreview
    heic_import:HeicImport
    instance_message:InstanceMessage
    pdf_marks:PDFMarks
    pdf_reading_position:PDFReadingPosition)
set(QUILLORY_FUZZ_DEPS quillory_model quillory_model_space quillory_model_note quillory_storage)
set(QUILLORY_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
