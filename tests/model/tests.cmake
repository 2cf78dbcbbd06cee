quillory_test(NAME tst_base_services LABEL foundation SOURCES tst_base_services.cpp DEPS quillory_model)
quillory_test(NAME tst_url_fast_paths LABEL performance-two SOURCES tst_url_fast_paths.cpp DEPS quillory_model)
quillory_test(NAME tst_file_reading LABEL performance-two SOURCES tst_file_reading.cpp DEPS quillory_model)
quillory_test(NAME tst_continuation LABEL performance-three SOURCES tst_continuation.cpp DEPS quillory_model Qt6::Concurrent)
quillory_test(NAME tst_walk_in_order LABEL reliability-five SOURCES tst_walk_in_order.cpp DEPS quillory_model Qt6::Concurrent)
quillory_test(NAME tst_then_on_pool LABEL reliability-five SOURCES tst_then_on_pool.cpp DEPS quillory_model Qt6::Concurrent)
# Continuations whose outer future, context or pool turn ends before them.
set_tests_properties(tst_continuation PROPERTIES LABELS "performance-three;mends-six")
set_tests_properties(tst_walk_in_order tst_then_on_pool PROPERTIES LABELS "reliability-five;mends-six")
