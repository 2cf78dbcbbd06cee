# The engine's page pictures and measures, checked in this process as the worker runs them.
quillory_test(NAME tst_pdf_engine LABEL file-assets SOURCES tst_pdf_engine.cpp ../storage/MediaFixtures.cpp
    ../storage/MediaFixtures.h DEPS quillory_pdfworker)
