quillory_test(NAME tst_media_viewers LABEL window-layout SOURCES tst_media_viewers.cpp ../storage/MediaFixtures.cpp
    DEPS quillory_media quillory_pdf)

# Image, video and link cards on the canvas.
quillory_test(NAME tst_media_canvas_cards LABEL media-canvas-cards
    SOURCES tst_media_canvas_cards.cpp FakeVideoPlayer.h ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h
    DEPS quillory_media)

# Pictures decode apart from the pool that the raster engine's fills wait on.
quillory_test(NAME tst_picture_decoders LABEL performance-four
    SOURCES tst_picture_decoders.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_media)
# A decode under way when the application ends is waited for, not left running into the exit.
set_tests_properties(tst_picture_decoders PROPERTIES LABELS "performance-four;performance-five")

# The PDF card on the canvas and the page image it shares with the reader.
quillory_test(NAME tst_pdf_card LABEL pdf-files-card
    SOURCES tst_pdf_card.cpp ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h DEPS quillory_media)
# Its waits on the worker's pages hold on a loaded machine.
set_tests_properties(tst_pdf_card PROPERTIES LABELS "pdf-files-card;mends-six")

# The media page frame: the opening transition, the header with its editable title, the
# information panel and the swatches.
quillory_test(NAME tst_media_page_frame LABEL media-page-frame SOURCES tst_media_page_frame.cpp DEPS quillory_media)
# The information panel writes a value learnt later into its row instead of making the rows again.
set_tests_properties(tst_media_page_frame PROPERTIES LABELS "media-page-frame;performance-five")

# The image and video pages: the media above its note, swatches and information.
quillory_test(NAME tst_media_note_pages LABEL media-note-pages
    SOURCES tst_media_note_pages.cpp FakeVideoPlayer.h ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h
    DEPS quillory_media)

# Swatches that come back and link cards that miss the cache.
quillory_test(NAME tst_media_card_mends LABEL pdf-library SOURCES tst_media_card_mends.cpp DEPS quillory_media)
set_tests_properties(tst_media_canvas_cards PROPERTIES LABELS "media-canvas-cards;pdf-library")

# The page flying out of its card draws every frame into the pictures it already has.
quillory_test(NAME tst_media_opening_pictures LABEL performance-five SOURCES tst_media_opening_pictures.cpp DEPS quillory_media)
