# The reader's PDF view, its marks, model, reading position and page controls.
quillory_test(NAME tst_pdf_reader_view LABEL pdf-reader-view
    SOURCES tst_pdf_reader_view.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_pdf)

# Marking text and pinning notes, the marked copy, the reader toolbar and the mark editor.
quillory_test(NAME tst_pdf_marks_copy LABEL pdf-marks-copy
    SOURCES tst_pdf_marks_copy.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_pdf)

# Find in a PDF, the find bar, thumbnails, share and the whole reader page.
quillory_test(NAME tst_pdf_reader_page LABEL pdf-reader-page
    SOURCES tst_pdf_reader_page.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_pdf)
