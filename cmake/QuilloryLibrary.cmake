# Shared build rules: one static library per source folder, warnings on, precompiled Qt
# headers, and test executables that link those libraries instead of recompiling sources.

set(QUILLORY_PCH_CORE <QtCore/QtCore> <QtGui/QtGui> <expected> <optional> <variant>
    <vector> <functional> <memory> <algorithm>)
set(QUILLORY_PCH_WIDGETS ${QUILLORY_PCH_CORE} <QtWidgets/QtWidgets>)

function(quillory_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Library name from the folder: src/model/space -> quillory_model_space.
function(quillory_library_name out dir)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${dir})
    string(REPLACE "/" "_" rel ${rel})
    set(${out} quillory_${rel} PARENT_SCOPE)
endfunction()

# quillory_library([WIDGETS] [DEPS lib...] [QT component...] [RESOURCES file.qrc...] [EXCLUDE file...])
# Builds every .cpp and .h of the calling folder (not its subfolders) into one static library.
function(quillory_library)
    cmake_parse_arguments(ARG "WIDGETS" "" "DEPS;QT;RESOURCES;EXCLUDE" ${ARGN})
    quillory_library_name(name ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    add_library(${name} STATIC ${sources} ${ARG_RESOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    set(qt Qt6::Core Qt6::Gui)
    foreach(component IN LISTS ARG_QT)
        list(APPEND qt Qt6::${component})
    endforeach()
    if(ARG_WIDGETS)
        list(APPEND qt Qt6::Widgets)
        target_precompile_headers(${name} PRIVATE ${QUILLORY_PCH_WIDGETS})
    else()
        target_precompile_headers(${name} PRIVATE ${QUILLORY_PCH_CORE})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${qt})
    quillory_warnings(${name})
    set(QUILLORY_LIBRARY ${name} PARENT_SCOPE)
endfunction()

# quillory_test(NAME tst_x LABEL label SOURCES a.cpp... DEPS lib...)
# Called from a tests/<folder>/tests.cmake; sources are relative to that file.
function(quillory_test)
    cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;DEPS" ${ARGN})
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} quillory_test_support Qt6::Test)
    target_precompile_headers(${ARG_NAME} REUSE_FROM quillory_test_support)
    quillory_warnings(${ARG_NAME})
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES
        LABELS "${ARG_LABEL}"
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLORY_UNDER_TEST=1;QUILLORY_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
endfunction()
