# Shared build rules: one static library per source folder, warnings on, precompiled headers
# shared across the build, and test executables that link those libraries instead of
# recompiling sources.

# The precompiled headers hold what the code includes most, not whole Qt modules: every
# translation unit maps the whole header file, so a smaller one is cheaper for most of them
# (an umbrella of QtCore, QtGui and QtWidgets is ~300 MB and costs seconds per file). Sources
# include what they use; these lists only make it cheaper.
set(QUILLORY_PCH_CORE
    <algorithm> <array> <cmath> <expected> <functional> <limits> <memory> <optional> <utility>
    <variant> <vector>
    <QtCore/QByteArray> <QtCore/QDir> <QtCore/QFile> <QtCore/QHash> <QtCore/QJsonArray>
    <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QList> <QtCore/QObject> <QtCore/QPointer>
    <QtCore/QPointF> <QtCore/QRectF> <QtCore/QSet> <QtCore/QSizeF> <QtCore/QString>
    <QtCore/QStringList> <QtCore/QUrl> <QtCore/QUuid>
    <QtGui/QColor> <QtGui/QImage> <QtGui/QPainter>)
set(QUILLORY_PCH_WIDGETS ${QUILLORY_PCH_CORE}
    <QtGui/QFontMetricsF> <QtGui/QKeyEvent> <QtGui/QPainterPath>
    <QtWidgets/QApplication> <QtWidgets/QGraphicsObject> <QtWidgets/QGraphicsScene>
    <QtWidgets/QGraphicsView> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QWidget>)

function(quillory_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# One precompiled header for the libraries without widgets and one for those with, each
# built once by a target of its own; every library reuses the one that fits. Qt's per-module
# defines (QT_NETWORK_LIB, ...) may differ between the owner and the user of a header: they
# do not appear in these headers, so the compiler still accepts it (-Winvalid-pch says when
# it does not). Tests share a third one, see tests/CMakeLists.txt.
function(quillory_pch_target name)
    add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/Precompiled.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_link_libraries(${name} PRIVATE ${ARGN})
    quillory_warnings(${name})
endfunction()
quillory_pch_target(quillory_pch_core Qt6::Core Qt6::Gui)
target_precompile_headers(quillory_pch_core PRIVATE ${QUILLORY_PCH_CORE})
quillory_pch_target(quillory_pch_widgets Qt6::Core Qt6::Gui Qt6::Widgets)
target_precompile_headers(quillory_pch_widgets PRIVATE ${QUILLORY_PCH_WIDGETS})

# Compiles a target's sources in batches, each one translation unit that includes its files:
# every unit pays for the precompiled header and the common headers once per batch instead of
# once per file. CMake's own unity build writes absolute paths into the batches, so a clone in
# another folder would miss the compiler cache for all of them; these batches include the files
# by their path under `base` (src/ for the libraries, tests/ for the test programs), which the
# target has on its include path. Files outside `base` are left to compile alone. A size of 1
# still compiles each file through a unit of its own: a file that two test programs share is
# marked as included (a property of the file, not of the target) for both of them.
set(QUILLORY_UNITY_BATCH 8 CACHE STRING "Library sources compiled together in one unit")
set(QUILLORY_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together in one unit")
function(quillory_unity target base size)
    set(files)
    foreach(source IN LISTS ARGN)
        cmake_path(IS_PREFIX base ${source} NORMALIZE inside)
        if(source MATCHES "\\.cpp$" AND inside)
            list(APPEND files ${source})
        endif()
    endforeach()
    list(LENGTH files count)
    if(size LESS 1 OR count EQUAL 0)
        return()
    endif()
    list(SORT files)
    set(batch 0)
    set(index 0)
    set(content "")
    foreach(source IN LISTS files)
        file(RELATIVE_PATH path ${base} ${source})
        # The include path holds src/ before tests/: a test file of the same path as a source
        # would silently compile the source instead.
        if(NOT base STREQUAL "${CMAKE_SOURCE_DIR}/src" AND EXISTS ${CMAKE_SOURCE_DIR}/src/${path})
            message(FATAL_ERROR "${source} has the path of src/${path}: rename one of them")
        endif()
        string(APPEND content "#include \"${path}\"\n")
        math(EXPR index "${index} + 1")
        math(EXPR left "${index} % ${size}")
        if(left EQUAL 0 OR index EQUAL count)
            set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${batch}.cpp)
            file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
            target_sources(${target} PRIVATE ${unit})
            set(content "")
            math(EXPR batch "${batch} + 1")
        endif()
    endforeach()
    set_source_files_properties(${files} PROPERTIES HEADER_FILE_ONLY ON)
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
    quillory_unity(${name} ${CMAKE_SOURCE_DIR}/src ${QUILLORY_UNITY_BATCH} ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    set(qt Qt6::Core Qt6::Gui)
    foreach(component IN LISTS ARG_QT)
        list(APPEND qt Qt6::${component})
    endforeach()
    if(ARG_WIDGETS)
        list(APPEND qt Qt6::Widgets)
        target_precompile_headers(${name} REUSE_FROM quillory_pch_widgets)
    else()
        target_precompile_headers(${name} REUSE_FROM quillory_pch_core)
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${qt})
    quillory_warnings(${name})
    set(QUILLORY_LIBRARY ${name} PARENT_SCOPE)
endfunction()

# quillory_test(NAME tst_x LABEL label SOURCES a.cpp... DEPS lib...)
# Called from a tests/<folder>/tests.cmake; sources are relative to that file. The tests of one
# folder that link the same libraries build into one program (one moc pass and one link instead
# of one per test, see support/TestRegistry.h); each stays a CTest test of its own name and
# label, run as `<program> tst_x`. A target named after the test builds its program, and
# build/tests/tst_x runs it as before.
function(quillory_test)
    cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;DEPS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_NAME OR NOT ARG_SOURCES)
        message(FATAL_ERROR "quillory_test(${ARG_NAME}) in ${CMAKE_CURRENT_LIST_FILE}: "
            "expected NAME, LABEL, SOURCES and DEPS, got ${ARGN}")
    endif()
    set(sources)
    foreach(source IN LISTS ARG_SOURCES)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_LIST_DIR} NORMALIZE)
        list(APPEND sources ${source})
    endforeach()

    # The source with the test's main names the test in its program.
    set(main_source)
    set(own_main)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
            continue()
        endif()
        file(STRINGS ${source} mains REGEX "^[ \t]*[A-Z_]*MAIN[A-Z_]*[ \t]*\\(")
        file(STRINGS ${source} own_mains REGEX "^[ \t]*int[ \t]+main[ \t]*\\(")
        if(mains OR own_mains)
            if(main_source)
                message(FATAL_ERROR "quillory_test(${ARG_NAME}): both ${main_source} and ${source} have a main")
            endif()
            set(main_source ${source})
            if(own_mains AND NOT mains)
                set(own_main ON)
            endif()
        endif()
    endforeach()
    if(NOT main_source)
        message(FATAL_ERROR "quillory_test(${ARG_NAME}) in ${CMAKE_CURRENT_LIST_FILE}: no source ends with "
            "QTEST_MAIN(TestClass) (or QUILLORY_TEST_MAIN)")
    endif()
    cmake_path(GET main_source STEM key)

    # Tests of one folder share a program when they link the same libraries: a test keeps
    # exactly the link it had alone (some stand in for a library they do not link).
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_LIST_DIR})
    string(REPLACE "/" "_" folder "${folder}")
    set(deps ${ARG_DEPS})
    list(REMOVE_DUPLICATES deps)
    list(SORT deps)
    get_property(programs GLOBAL PROPERTY QUILLORY_TEST_PROGRAMS)
    set(program)
    set(count 0)
    foreach(candidate IN LISTS programs)
        get_property(candidate_folder GLOBAL PROPERTY QUILLORY_TEST_${candidate}_FOLDER)
        get_property(candidate_deps GLOBAL PROPERTY QUILLORY_TEST_${candidate}_DEPS)
        if(candidate_folder STREQUAL folder)
            math(EXPR count "${count} + 1")
            if(candidate_deps STREQUAL deps)
                set(program ${candidate})
            endif()
        endif()
    endforeach()
    if(NOT program)
        set(program quillory_tests_${folder})
        if(count GREATER 0)
            math(EXPR count "${count} + 1")
            string(APPEND program "_${count}")
        endif()
        set_property(GLOBAL APPEND PROPERTY QUILLORY_TEST_PROGRAMS ${program})
        set_property(GLOBAL PROPERTY QUILLORY_TEST_${program}_FOLDER ${folder})
        set_property(GLOBAL PROPERTY QUILLORY_TEST_${program}_DEPS "${deps}")
    endif()
    get_property(keys GLOBAL PROPERTY QUILLORY_TEST_${program}_KEYS)
    if(key IN_LIST keys)
        message(FATAL_ERROR "quillory_test(${ARG_NAME}): ${program} already has a test from a file named ${key}")
    endif()
    set_property(GLOBAL APPEND PROPERTY QUILLORY_TEST_${program}_KEYS ${key})
    set_property(GLOBAL APPEND PROPERTY QUILLORY_TEST_${program}_SOURCES ${sources})

    # A file with a main of its own keeps it: under another name, registered by a small
    # generated file. The renaming costs it the precompiled header, hence the note.
    if(own_main)
        message(STATUS "${main_source} has its own main(): it builds without the precompiled header; "
            "QTEST_MAIN(TestClass), with a static initMain() for set-up before the application, is cheaper")
        string(MAKE_C_IDENTIFIER "quilloryOwnMain_${key}" own_name)
        set_property(SOURCE ${main_source} APPEND PROPERTY COMPILE_DEFINITIONS main=${own_name})
        set_property(GLOBAL APPEND PROPERTY QUILLORY_TEST_ALONE ${main_source})
        set(registration ${CMAKE_CURRENT_BINARY_DIR}/own_main/${key}.cpp)
        file(CONFIGURE OUTPUT ${registration} CONTENT [[
#include "support/TestRegistry.h"
int @own_name@(int argc, char* argv[]);
static const quillory::test::TestRegistration registration("@key@.cpp", @own_name@);
]] @ONLY)
        set_property(GLOBAL APPEND PROPERTY QUILLORY_TEST_${program}_SOURCES ${registration})
    endif()

    add_test(NAME ${ARG_NAME} COMMAND ${program} ${key})
    set_tests_properties(${ARG_NAME} PROPERTIES
        LABELS "${ARG_LABEL}"
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLORY_UNDER_TEST=1;QUILLORY_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
    add_custom_target(${ARG_NAME})
    add_dependencies(${ARG_NAME} ${program})
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}
        CONTENT "#!/bin/sh\nexec \"$<TARGET_FILE:${program}>\" ${key} \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# Builds the programs that quillory_test() calls have gathered; called once, after them all.
function(quillory_test_programs)
    get_property(programs GLOBAL PROPERTY QUILLORY_TEST_PROGRAMS)
    foreach(program IN LISTS programs)
        get_property(sources GLOBAL PROPERTY QUILLORY_TEST_${program}_SOURCES)
        get_property(deps GLOBAL PROPERTY QUILLORY_TEST_${program}_DEPS)
        list(REMOVE_DUPLICATES sources)
        add_executable(${program} ${sources})
        # A file that renames its main compiles alone: the renaming would reach its batch.
        get_property(alone GLOBAL PROPERTY QUILLORY_TEST_ALONE)
        set(batched ${sources})
        if(alone)
            list(REMOVE_ITEM batched ${alone})
        endif()
        quillory_unity(${program} ${CMAKE_SOURCE_DIR}/tests ${QUILLORY_TEST_UNITY_BATCH} ${batched})
        target_link_libraries(${program} PRIVATE ${deps} quillory_test_support Qt6::Test)
        target_precompile_headers(${program} REUSE_FROM quillory_test_support)
        if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
            target_compile_options(${program} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/TestRegistry.h)
        endif()
        # Tests declare their QObjects in the .cpp (moc'd into it), so this generated file is
        # usually empty: mapping the large test header just for it costs more than it saves.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${program}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        quillory_warnings(${program})
        # A batch includes its test files, so GCC takes a test's file-local helper types for a
        # header's and warns wherever its test class uses them: intended in a test file.
        target_compile_options(${program} PRIVATE -Wno-subobject-linkage)
    endforeach()
endfunction()
