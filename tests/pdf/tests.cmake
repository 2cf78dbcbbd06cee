# The reader's PDF view, its marks, model, reading position and page controls.
quillory_test(NAME tst_pdf_reader_view LABEL pdf-reader-view
    SOURCES tst_pdf_reader_view.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_pdf)
