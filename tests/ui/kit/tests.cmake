quillory_test(NAME tst_kit_foundation LABEL interface-kit SOURCES tst_kit_foundation.cpp DEPS quillory_ui_kit)
quillory_test(NAME tst_kit_controls LABEL interface-kit SOURCES tst_kit_controls.cpp DEPS quillory_ui_kit)
quillory_test(NAME tst_kit_gallery LABEL interface-kit SOURCES tst_kit_gallery.cpp DEPS quillory_ui_kit)
quillory_test(NAME tst_recently_deleted LABEL interface-kit SOURCES tst_recently_deleted.cpp DEPS quillory_ui_kit)
# Pieces of a frame drawn in bands of rows, below the size the raster engine hands to its threads.
quillory_test(NAME tst_paint_bands LABEL performance-three SOURCES tst_paint_bands.cpp DEPS quillory_ui_kit)
# Glass that shows what lies behind it blurred, read from the window where it paints.
quillory_test(NAME tst_glass_backdrop LABEL desktop-fit-three SOURCES tst_glass_backdrop.cpp DEPS quillory_ui_kit)
set_tests_properties(tst_glass_backdrop PROPERTIES LABELS "desktop-fit-three;performance-five")
