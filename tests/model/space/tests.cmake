quillory_test(NAME tst_space_file LABEL space-file SOURCES tst_space_file.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_repairs LABEL space-file SOURCES tst_space_repairs.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_index LABEL space-file SOURCES tst_space_index.cpp DEPS quillory_model_space)
quillory_test(NAME tst_connector_geometry LABEL canvas-geometry SOURCES tst_connector_geometry.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_viewport LABEL canvas-geometry SOURCES tst_space_viewport.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_pile_changes LABEL canvas-geometry SOURCES tst_space_pile_changes.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_snap_guide LABEL canvas-geometry SOURCES tst_space_snap_guide.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_layout LABEL canvas-geometry SOURCES tst_space_layout.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_levels LABEL canvas-geometry SOURCES tst_space_levels.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_theme LABEL canvas-geometry SOURCES tst_space_theme.cpp DEPS quillory_model_space)
quillory_test(NAME tst_color_palette LABEL canvas-geometry SOURCES tst_color_palette.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_clipboard LABEL note-files SOURCES tst_space_clipboard.cpp DEPS quillory_model_space)
quillory_test(NAME tst_space_export LABEL note-files SOURCES tst_space_export.cpp ../note/NoteBuilders.cpp
    ../note/NoteBuilders.h DEPS quillory_model_space)

# The one reading of a plain sticky's text, and saved viewports handed back and stored as given.
quillory_test(NAME tst_sticky_document LABEL desktop-fit-two SOURCES tst_sticky_document.cpp DEPS quillory_model_space)
set_tests_properties(tst_space_viewport tst_space_levels PROPERTIES LABELS "canvas-geometry;desktop-fit-two")

# A large space file parsed and decoded in pieces on several threads; no ids drawn while reading.
quillory_test(NAME tst_space_file_pieces LABEL performance-five SOURCES tst_space_file_pieces.cpp SpaceCards.h
    DEPS quillory_model_space)
