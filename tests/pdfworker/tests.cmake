# The engine's page pictures and measures, checked in this process as the worker runs them.
quillory_test(NAME tst_pdf_engine LABEL file-assets SOURCES tst_pdf_engine.cpp ../storage/MediaFixtures.cpp
    ../storage/MediaFixtures.h DEPS quillory_pdfworker)
# The engine reads a document from memory, not piece by piece from disk.
set_tests_properties(tst_pdf_engine PROPERTIES LABELS "file-assets;performance-five")

# A find request walks many pages in one turn and answers with places in the text; lines on request.
quillory_test(NAME tst_pdf_engine_find LABEL performance-four SOURCES tst_pdf_engine_find.cpp ../storage/MediaFixtures.cpp
    ../storage/MediaFixtures.h DEPS quillory_pdfworker)
# The length of a find turn is given to the engine, so what one turn walks is the same on any machine.
set_tests_properties(tst_pdf_engine_find PROPERTIES LABELS "performance-four;mends-six")
