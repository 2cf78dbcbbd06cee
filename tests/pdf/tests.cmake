# The reader's PDF view, its marks, model, reading position and page controls.
quillory_test(NAME tst_pdf_reader_view LABEL pdf-reader-view
    SOURCES tst_pdf_reader_view.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_pdf)

# Marking text and pinning notes, the marked copy, the reader toolbar and the mark editor.
quillory_test(NAME tst_pdf_marks_copy LABEL pdf-marks-copy
    SOURCES tst_pdf_marks_copy.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_pdf)

# Find in a PDF, the find bar, thumbnails, share and the whole reader page.
quillory_test(NAME tst_pdf_reader_page LABEL pdf-reader-page
    SOURCES tst_pdf_reader_page.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_pdf)

# The marked copy through qpdf, the checks before rendering and hostile files.
quillory_test(NAME tst_pdf_library_files LABEL pdf-library
    SOURCES tst_pdf_library_files.cpp PDFFixtures.cpp PDFFixtures.h ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h
    DEPS quillory_pdf ZLIB::ZLIB)

# Zoom, copy and selection in the reader's view, pages rendered off the main thread, and the
# reader page's motions.
quillory_test(NAME tst_pdf_library_reader LABEL pdf-library
    SOURCES tst_pdf_library_reader.cpp PDFFixtures.cpp PDFFixtures.h ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h
    DEPS quillory_pdf ZLIB::ZLIB)

# The reader's older tests run with its label too.
set_tests_properties(tst_pdf_reader_view PROPERTIES LABELS "pdf-reader-view;pdf-library")
set_tests_properties(tst_pdf_marks_copy PROPERTIES LABELS "pdf-marks-copy;pdf-library")
set_tests_properties(tst_pdf_reader_page PROPERTIES LABELS "pdf-reader-page;pdf-library")

# A PDF that makes the engine draw for minutes or ask for gigabytes ends with its worker at the
# store's limits, holding up no other document and no worker outliving its owner; files beside a
# PDF that never answer hold nothing up.
quillory_test(NAME tst_pdf_worker_limits LABEL reliability-five
    SOURCES tst_pdf_worker_limits.cpp PDFFixtures.cpp PDFFixtures.h ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h
    DEPS quillory_pdf ZLIB::ZLIB)

# A marked copy of a file whose identifier is no pair of strings.
quillory_test(NAME tst_pdf_marked_copy_identifiers LABEL reliability-five
    SOURCES tst_pdf_marked_copy_identifiers.cpp PDFFixtures.cpp PDFFixtures.h ../storage/MediaFixtures.cpp
    ../storage/MediaFixtures.h DEPS quillory_pdf ZLIB::ZLIB)

# Find walks the text in a few turns of the document's workers and asks for a match's lines only
# where it is drawn.
quillory_test(NAME tst_pdf_find_turns LABEL performance-four
    SOURCES tst_pdf_find_turns.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_pdf)
set_tests_properties(tst_pdf_find_turns PROPERTIES LABELS "performance-four;performance-five")

# Requests queued for a worker that cannot run all fail with their sentence, however the worker
# came to be missing; once its program starts again the next request is served.
quillory_test(NAME tst_pdf_worker_queue LABEL mends-six
    SOURCES tst_pdf_worker_queue.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_pdf)

# Each of them reads PDFs through the worker many times over.
quillory_pdf_worker_tests(tst_pdf_reader_view tst_pdf_marks_copy tst_pdf_reader_page tst_pdf_library_files
    tst_pdf_library_reader tst_pdf_worker_limits tst_pdf_marked_copy_identifiers tst_pdf_find_turns tst_pdf_worker_queue)
