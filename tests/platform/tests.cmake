quillory_test(NAME tst_usage_events LABEL usage-events
    SOURCES tst_usage_events.cpp LocalIngestServer.h
    DEPS quillory_platform ZLIB::ZLIB)
quillory_test(NAME tst_usage_content_events LABEL usage-events
    SOURCES tst_usage_content_events.cpp
    DEPS quillory_platform)
# Linking QtNetwork defines QT_NETWORK_LIB, which the shared test header cache was not built
# with; compile these sources without it rather than warn on every build.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tst_usage_events.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tst_usage_content_events.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
