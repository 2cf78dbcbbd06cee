quillory_test(NAME tst_media_viewers LABEL window-layout SOURCES tst_media_viewers.cpp ../storage/MediaFixtures.cpp
    DEPS quillory_media)
