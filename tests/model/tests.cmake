quillory_test(NAME tst_base_services LABEL foundation SOURCES tst_base_services.cpp DEPS quillory_model)
