quillory_test(NAME tst_usage_events LABEL usage-events
    SOURCES tst_usage_events.cpp LocalIngestServer.h
    DEPS quillory_platform ZLIB::ZLIB)
quillory_test(NAME tst_usage_content_events LABEL usage-events
    SOURCES tst_usage_content_events.cpp
    DEPS quillory_platform)
set_tests_properties(tst_usage_content_events PROPERTIES LABELS "usage-events;performance-four")
quillory_test(NAME tst_link_metadata LABEL trash-links
    SOURCES tst_link_metadata.cpp LocalHttpServer.h ../storage/MediaFixtures.cpp
    DEPS quillory_platform)
quillory_test(NAME tst_review_faults_analytics LABEL review-faults
    SOURCES tst_review_faults_analytics.cpp LocalIngestServer.h
    DEPS quillory_platform ZLIB::ZLIB)
