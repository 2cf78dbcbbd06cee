quillory_test(NAME tst_space_storage LABEL space-store SOURCES tst_space_storage.cpp DEPS quillory_storage)
quillory_test(NAME tst_file_asset LABEL space-store SOURCES tst_file_asset.cpp DEPS quillory_storage)
quillory_test(NAME tst_image_decoding LABEL file-assets SOURCES tst_image_decoding.cpp MediaFixtures.cpp DEPS quillory_storage)
quillory_test(NAME tst_file_asset_storage LABEL file-assets SOURCES tst_file_asset_storage.cpp MediaFixtures.cpp DEPS quillory_storage)
