# The build script as a clone runs it: the build number it gives the build.
quillory_test(NAME tst_build_script LABEL parts-window SOURCES tst_build_script.cpp DEPS quillory_model)
set_property(TEST tst_build_script APPEND PROPERTY ENVIRONMENT "QUILLORY_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
