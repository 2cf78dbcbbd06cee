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
        target_precompile_headers(${name} REUSE_FROM quillory_pch_widgets)
    else()
        target_precompile_headers(${name} REUSE_FROM quillory_pch_core)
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
    # Tests declare their QObjects in the .cpp (moc'd into it), so this generated file is
    # usually empty: mapping the ~280 MB test header just for it cost more than most tests.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    quillory_warnings(${ARG_NAME})
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES
        LABELS "${ARG_LABEL}"
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLORY_UNDER_TEST=1;QUILLORY_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
endfunction()
