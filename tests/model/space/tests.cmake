quillory_test(NAME tst_space_file LABEL space-file SOURCES tst_space_file.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_repairs LABEL space-file SOURCES tst_space_repairs.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_index LABEL space-file SOURCES tst_space_index.cpp DEPS quillory_model_space)
