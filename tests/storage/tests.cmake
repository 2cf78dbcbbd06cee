quillory_test(NAME tst_space_storage LABEL space-store SOURCES tst_space_storage.cpp DEPS quillory_storage)
quillory_test(NAME tst_file_asset LABEL space-store SOURCES tst_file_asset.cpp DEPS quillory_storage)
quillory_test(NAME tst_image_decoding LABEL file-assets SOURCES tst_image_decoding.cpp MediaFixtures.cpp DEPS quillory_storage)
quillory_test(NAME tst_file_asset_storage LABEL file-assets SOURCES tst_file_asset_storage.cpp MediaFixtures.cpp DEPS quillory_storage)
quillory_test(NAME tst_trash_storage LABEL trash-links SOURCES tst_trash_storage.cpp DEPS quillory_storage)
quillory_test(NAME tst_link_preview_storage LABEL trash-links SOURCES tst_link_preview_storage.cpp MediaFixtures.cpp DEPS quillory_storage)
quillory_test(NAME tst_library_survives_storage LABEL library-survives SOURCES tst_library_survives_storage.cpp
    DEPS quillory_storage)

# Files kept beside a PDF: marks, reading position, search text and page images.
quillory_test(NAME tst_pdf_files LABEL pdf-files-card SOURCES tst_pdf_files.cpp MediaFixtures.cpp DEPS quillory_storage)
# Its cached search text read only as far as kept belongs to the reliability round too.
set_tests_properties(tst_pdf_files PROPERTIES LABELS "pdf-files-card;reliability-four")
quillory_pdf_worker_tests(tst_pdf_files)

# HEIC and HEIF photos decoded through libheif, from fixtures encoded at test time.
quillory_test(NAME tst_heif_decoding LABEL heic-import SOURCES tst_heif_decoding.cpp HeifFixtures.cpp MediaFixtures.cpp
    DEPS quillory_storage PkgConfig::QUILLORY_HEIF)

# What writes cut short left in the library, removed at a start that holds its lock.
quillory_test(NAME tst_library_leftovers LABEL mends-six SOURCES tst_library_leftovers.cpp DEPS quillory_storage)
