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
    pdf_reading_position:PDFReadingPosition
    marked_copy:MarkedCopy
    pdf_worker_reply:PdfWorkerReply
    imported_text:ImportedText)
set(QUILLORY_FUZZ_DEPS quillory_model quillory_model_space quillory_model_note quillory_storage)
# Sources of a higher library that a target runs, compiled into the target (and instrumented
# with it) instead of linking that library with all of its neighbours.
set(QUILLORY_FUZZ_SOURCES_marked_copy ${CMAKE_CURRENT_LIST_DIR}/../src/pdf/MarkedCopy.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../src/pdf/MarkAnnotation.cpp)
set(QUILLORY_FUZZ_SOURCES_imported_text ${CMAKE_CURRENT_LIST_DIR}/../src/window/ImportSupport.cpp)
set(QUILLORY_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
