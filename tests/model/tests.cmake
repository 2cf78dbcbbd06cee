quillory_test(NAME tst_base_services LABEL foundation SOURCES tst_base_services.cpp DEPS quillory_model)
quillory_test(NAME tst_url_fast_paths LABEL performance-two SOURCES tst_url_fast_paths.cpp DEPS quillory_model)
quillory_test(NAME tst_file_reading LABEL performance-two SOURCES tst_file_reading.cpp DEPS quillory_model)
quillory_test(NAME tst_continuation LABEL performance-three SOURCES tst_continuation.cpp DEPS quillory_model Qt6::Concurrent)
