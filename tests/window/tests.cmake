quillory_test(NAME tst_main_window LABEL foundation SOURCES tst_main_window.cpp DEPS quillory_window quillory_app)
quillory_test(NAME tst_content_view LABEL window-spaces
    SOURCES tst_content_view.cpp WindowTestSupport.h
    DEPS quillory_window)
set_tests_properties(tst_content_view PROPERTIES LABELS "window-spaces;performance-four;performance-five")
quillory_test(NAME tst_window_library LABEL library-save-load
    SOURCES tst_window_library.cpp WindowLibraryFixture.h
    DEPS quillory_window)
quillory_test(NAME tst_window_body LABEL window-layout
    SOURCES tst_window_body.cpp WindowTestSupport.h
    DEPS quillory_window quillory_app)
set_tests_properties(tst_window_body PROPERTIES LABELS "window-layout;performance-five")
quillory_test(NAME tst_window_palette LABEL window-palette
    SOURCES tst_window_palette.cpp WindowTestSupport.h
    DEPS quillory_window quillory_app)
quillory_test(NAME tst_window_space_changes LABEL window-space-changes
    SOURCES tst_window_space_changes.cpp WindowTestSupport.h
    DEPS quillory_window quillory_app)
quillory_test(NAME tst_canvas_host LABEL canvas-host SOURCES tst_canvas_host.cpp WindowTestSupport.h DEPS quillory_window)
quillory_test(NAME tst_undo_structure LABEL undo-structure SOURCES tst_undo_structure.cpp WindowTestSupport.h
    DEPS quillory_window)
quillory_test(NAME tst_card_create_open LABEL card-create-open
    SOURCES tst_card_create_open.cpp WindowTestSupport.h
    DEPS quillory_window quillory_app)
quillory_test(NAME tst_import_export LABEL import-export SOURCES tst_import_export.cpp ImportViewFixture.h WindowTestSupport.h
    DEPS quillory_window)
quillory_test(NAME tst_trash_clipboard LABEL trash-clipboard SOURCES tst_trash_clipboard.cpp WindowTestSupport.h
    DEPS quillory_window)
quillory_test(NAME tst_review_faults_undo LABEL review-faults SOURCES tst_review_faults_undo.cpp WindowTestSupport.h
    DEPS quillory_window)
quillory_test(NAME tst_review_faults_save LABEL review-faults SOURCES tst_review_faults_save.cpp WindowTestSupport.h
    DEPS quillory_window)
quillory_test(NAME tst_search_palette_ranking LABEL search-index
    SOURCES tst_search_palette_ranking.cpp WindowTestSupport.h
    DEPS quillory_window quillory_app)
quillory_test(NAME tst_library_survives_files LABEL library-survives
    SOURCES tst_library_survives_files.cpp WindowTestSupport.h
    DEPS quillory_window)
quillory_test(NAME tst_review_faults_window LABEL review-faults SOURCES tst_review_faults_window.cpp WindowTestSupport.h
    DEPS quillory_window)
quillory_test(NAME tst_library_survives_import LABEL library-survives
    SOURCES tst_library_survives_import.cpp WindowTestSupport.h ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h
    DEPS quillory_window)
set_tests_properties(tst_library_survives_import PROPERTIES LABELS "library-survives;performance-five")
quillory_test(NAME tst_window_motions LABEL desktop-fit SOURCES tst_window_motions.cpp WindowTestSupport.h MainWindowFixture.h
    DEPS quillory_window quillory_app)
set_tests_properties(tst_window_motions PROPERTIES LABELS "desktop-fit;performance-four")

# The note text editor in the running window.
quillory_test(NAME tst_note_editor_window LABEL note-editor-spine SOURCES tst_note_editor_window.cpp WindowTestSupport.h NoteWindowSupport.h
    DEPS quillory_window)

# Hand-offs from the notch panel, autosave, banners, toasts, the loading overlay and Recently Deleted.
quillory_test(NAME tst_library_plumbing LABEL library-plumbing
    SOURCES tst_library_plumbing.cpp WindowTestSupport.h
    DEPS quillory_window)
set_tests_properties(tst_library_plumbing PROPERTIES LABELS "library-plumbing;performance-five")
quillory_test(NAME tst_library_plumbing_window LABEL library-plumbing
    SOURCES tst_library_plumbing_window.cpp WindowTestSupport.h
    DEPS quillory_window quillory_app)

# The search palette in the running window.
quillory_test(NAME tst_search_palette_window LABEL search-palette
    SOURCES tst_search_palette_window.cpp WindowTestSupport.h DEPS quillory_window)

# The space switcher in the running window: drags and pickers into the stored index, and grabs.
quillory_test(NAME tst_space_switcher_window LABEL space-switcher SOURCES tst_space_switcher_window.cpp WindowTestSupport.h
    DEPS quillory_window quillory_app)

# Focus mode from the View menu on the open note.
quillory_test(NAME tst_note_focus_window LABEL note-editing-ops SOURCES tst_note_focus_window.cpp NoteWindowSupport.h WindowTestSupport.h
    DEPS quillory_window quillory_app)

# A PDF dropped while the library's PDF worker cannot start again fails with its sentence and
# frees the library, however many requests waited for the worker before it.
quillory_test(NAME tst_pdf_worker_window LABEL mends-six
    SOURCES tst_pdf_worker_window.cpp WindowTestSupport.h ../storage/MediaFixtures.cpp DEPS quillory_window)

# A PDF in the running window: its search text and its card leafing under the pointer.
quillory_test(NAME tst_pdf_card_window LABEL pdf-files-card
    SOURCES tst_pdf_card_window.cpp PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h ../storage/MediaFixtures.cpp
    DEPS quillory_window)

# The basics checklist and the welcome space in the running window.
quillory_test(NAME tst_basics_welcome_window LABEL basics-welcome
    SOURCES tst_basics_welcome_window.cpp WindowTestSupport.h DEPS quillory_window)

# HEIC and HEIF photos dropped on the running window's canvas.
quillory_test(NAME tst_heic_import LABEL heic-import
    SOURCES tst_heic_import.cpp CanvasDrop.h WindowTestSupport.h SearchPaletteWindow.h ../storage/HeifFixtures.cpp
    DEPS quillory_window PkgConfig::QUILLORY_HEIF)

# The PDF reader in the running window: marks drawn over the pages, and the reading position kept.
quillory_test(NAME tst_pdf_reader_window LABEL pdf-reader-view
    SOURCES tst_pdf_reader_window.cpp PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h ../storage/MediaFixtures.cpp DEPS quillory_window)
set_tests_properties(tst_pdf_reader_window PROPERTIES LABELS "pdf-reader-view;pdf-library")

# The reader page's callbacks in the window: a page put on the space, a saved copy's toast.
quillory_test(NAME tst_pdf_page_window LABEL pdf-library
    SOURCES tst_pdf_page_window.cpp PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h ../storage/MediaFixtures.cpp
    DEPS quillory_window)

# The first-run story in the window.
quillory_test(NAME tst_onboarding_window LABEL onboarding-story
    SOURCES tst_onboarding_window.cpp WindowTestSupport.h OnboardingTestSupport.h DEPS quillory_window)
set_tests_properties(tst_onboarding_window PROPERTIES LABELS "onboarding-story;story-search-account;desktop-fit-three")

# Markdown typed into the note editor of the running window.
quillory_test(NAME tst_note_typing_window LABEL note-typing-clipboard SOURCES tst_note_typing_window.cpp WindowTestSupport.h NoteWindowSupport.h
    DEPS quillory_window quillory_app)
set_tests_properties(tst_note_typing_window PROPERTIES LABELS "note-typing-clipboard;mends-six")

# The note editor view in the running window: saving, switching notes, menu keys and its look.
quillory_test(NAME tst_note_editor_shell_window LABEL editor-shell
    SOURCES tst_note_editor_shell_window.cpp NoteWindowSupport.h WindowTestSupport.h
    DEPS quillory_window quillory_app)

# Media blocks in the running window's note surface: picture, cached link card, divider, drop line.
quillory_test(NAME tst_note_media_window LABEL note-media-blocks SOURCES tst_note_media_window.cpp WindowTestSupport.h NoteWindowSupport.h
    DEPS quillory_window)

# The note surface's opening from a card, and the outline bar and focus banner in the window.
quillory_test(NAME tst_note_periphery_window LABEL editor-periphery
    SOURCES tst_note_periphery_window.cpp NoteWindowSupport.h WindowTestSupport.h
    DEPS quillory_window quillory_app)

# The sign-in gate over the window's content: when the screen comes, leaves and goes.
quillory_test(NAME tst_signin_gate LABEL signin-screen
    SOURCES tst_signin_gate.cpp
    DEPS quillory_window)

# A media card opened in the running window flies into its page frame and back.
quillory_test(NAME tst_media_page_window LABEL media-page-frame
    SOURCES tst_media_page_window.cpp PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h ../storage/MediaFixtures.cpp DEPS quillory_window)

# The open note printed, written as PDF and as Markdown from the running window, and its code block bars.
quillory_test(NAME tst_note_export_window LABEL note-print-export
    SOURCES tst_note_export_window.cpp NoteWindowSupport.h WindowTestSupport.h
    DEPS quillory_window quillory_app Qt6::Pdf)

# The image page's note and title in the running window reach the store.
quillory_test(NAME tst_media_note_window LABEL media-note-pages
    SOURCES tst_media_note_window.cpp PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h ../storage/MediaFixtures.cpp DEPS quillory_window)

# A PDF card opened in the running window: the whole reader page, find and back.
quillory_test(NAME tst_pdf_reader_page_window LABEL pdf-reader-page
    SOURCES tst_pdf_reader_page_window.cpp PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h ../storage/MediaFixtures.cpp DEPS quillory_window)
set_tests_properties(tst_pdf_reader_page_window PROPERTIES LABELS "pdf-reader-page;pdf-library")

# The sign-in gate's profile sidebar layer over the window's content.
quillory_test(NAME tst_profile_sidebar_gate LABEL profile-sidebar
    SOURCES tst_profile_sidebar_gate.cpp
    DEPS quillory_window quillory_platform_standin)

# Note cards drawn as pictures from far away follow an edited note.
quillory_test(NAME tst_note_card_detail LABEL performance-two
    SOURCES tst_note_card_detail.cpp WindowTestSupport.h DEPS quillory_window)

# The library load shows the active space first and loses nothing; saves touch only their own files.
quillory_test(NAME tst_library_load_save LABEL performance-two
    SOURCES tst_library_load_save.cpp WindowLibraryFixture.h DEPS quillory_window)
# The active space shows before the Notes folder is listed.
set_tests_properties(tst_library_load_save PROPERTIES LABELS "performance-two;performance-five")

# The gate's feedback layer, its board sync and the shipped notice.
quillory_test(NAME tst_feedback_gate LABEL feedback-panel
    SOURCES tst_feedback_gate.cpp ../account/AuthTestSupport.h
    DEPS quillory_window quillory_platform_standin)

# The active space's cards on screen while the rest of the library loads, taking no edit until ready.
quillory_test(NAME tst_early_cards LABEL performance-three
    SOURCES tst_early_cards.cpp WindowLibraryFixture.h DEPS quillory_window)

# Imports through the window's entry points and the picker, converted pictures, and what exports count.
quillory_test(NAME tst_import_export_two LABEL import-export-two
    SOURCES tst_import_export_two.cpp ImportViewFixture.h WindowTestSupport.h SearchPaletteWindow.h ../storage/HeifFixtures.cpp
        ../storage/MediaFixtures.cpp
    DEPS quillory_window PkgConfig::QUILLORY_HEIF)

# Opening the palette and its results in the running window: the basics step it teaches and a
# space whose file cannot be read.
quillory_test(NAME tst_search_palette_opening LABEL story-search-account
    SOURCES tst_search_palette_opening.cpp SearchPaletteWindow.h WindowTestSupport.h DEPS quillory_window)

# Typed text is never lost beside media blocks, and a note opened from its card takes the keys at once.
quillory_test(NAME tst_note_keeps_text_window LABEL editor-keeps-text
    SOURCES tst_note_keeps_text_window.cpp NoteWindowSupport.h WindowTestSupport.h DEPS quillory_window quillory_app)

# Random edit scripts over a note with media blocks: nothing shown is missing from the note file.
quillory_test(NAME tst_note_text_fuzz_window LABEL editor-keeps-text
    SOURCES tst_note_text_fuzz_window.cpp NoteWindowSupport.h WindowTestSupport.h DEPS quillory_window)
set_tests_properties(tst_note_text_fuzz_window PROPERTIES LABELS "editor-keeps-text;reliability-five")

# A keyboard switch of space closes the old space's + menu, card menu and zoom bar.
quillory_test(NAME tst_window_fit_two LABEL desktop-fit-two SOURCES tst_window_fit_two.cpp WindowTestSupport.h MainWindowFixture.h
    DEPS quillory_window)

# Steady typing reaches the file within two seconds; a settled banner costs nothing.
quillory_test(NAME tst_steady_typing_window LABEL reliability-four
    SOURCES tst_steady_typing_window.cpp NoteWindowSupport.h PDFWindowSupport.h WindowTestSupport.h
    DEPS quillory_window)

# A long note opened from its card and scrolled through paints without painting over itself.
quillory_test(NAME tst_note_long_opening_window LABEL performance-three
    SOURCES tst_note_long_opening_window.cpp NoteWindowSupport.h WindowTestSupport.h DEPS quillory_window)

# A long note opens in slices and is used meanwhile; its file is written off the window's thread.
quillory_test(NAME tst_long_note_window LABEL performance-four
    SOURCES tst_long_note_window.cpp NoteWindowSupport.h WindowTestSupport.h DEPS quillory_window)
set_tests_properties(tst_long_note_window PROPERTIES LABELS "performance-four;mends-six;performance-five")

# The palette opened again finds what changed since the last opening and keeps the rest.
quillory_test(NAME tst_palette_reopen LABEL performance-three
    SOURCES tst_palette_reopen.cpp SearchPaletteWindow.h WindowTestSupport.h DEPS quillory_window)
# A window at rest holds nothing of the search; the palette's first opening builds it.
quillory_test(NAME tst_palette_at_rest LABEL performance-four
    SOURCES tst_palette_at_rest.cpp SearchPaletteWindow.h WindowTestSupport.h DEPS quillory_window)
# A PDF's text is read once, ahead of the palette; its openings do not ask for it again.
quillory_test(NAME tst_palette_pdf_texts LABEL performance-five
    SOURCES tst_palette_pdf_texts.cpp SearchPaletteWindow.h WindowTestSupport.h ../storage/MediaFixtures.cpp
    DEPS quillory_window)
# Opening the palette over many notes makes each entry once and copies no note.
quillory_test(NAME tst_palette_opening_memory LABEL performance-five
    SOURCES tst_palette_opening_memory.cpp SearchPaletteWindow.h WindowTestSupport.h DEPS quillory_window)
# Opening the palette and typing makes no index of its titles on the window's thread.
quillory_test(NAME tst_palette_titles_index LABEL performance-five
    SOURCES tst_palette_titles_index.cpp SearchPaletteWindow.h WindowTestSupport.h DEPS quillory_window)
# The entries of one large space are built in pieces, joined in the cards' order.
quillory_test(NAME tst_palette_entry_pieces LABEL performance-five
    SOURCES tst_palette_entry_pieces.cpp SearchPaletteWindow.h WindowTestSupport.h DEPS quillory_window)
# A space file unchanged since the last read is not read again by the palette.
quillory_test(NAME tst_palette_space_reads LABEL performance-five
    SOURCES tst_palette_space_reads.cpp SearchPaletteWindow.h WindowTestSupport.h DEPS quillory_window)

# What the window drew under the open palette is kept: its keys draw nothing of the canvas.
quillory_test(NAME tst_palette_kept_backdrop LABEL performance-five
    SOURCES tst_palette_kept_backdrop.cpp SearchPaletteWindow.h WindowTestSupport.h DEPS quillory_window)

# The palette's glass and shadow laid down in slices, and the window's screen as rows come and go.
quillory_test(NAME tst_palette_panel_look LABEL performance-three
    SOURCES tst_palette_panel_look.cpp SearchPaletteWindow.h WindowTestSupport.h DEPS quillory_window)
quillory_test(NAME tst_import_text_bytes LABEL performance-three SOURCES tst_import_text_bytes.cpp ImportViewFixture.h
    WindowTestSupport.h DEPS quillory_window)
quillory_test(NAME tst_import_same_notes LABEL performance-four SOURCES tst_import_same_notes.cpp ImportViewFixture.h
    WindowTestSupport.h DEPS quillory_window)

# Long lists walked in the running window: a space export and imports of many items.
quillory_test(NAME tst_long_lists_window LABEL reliability-five
    SOURCES tst_long_lists_window.cpp CanvasDrop.h WindowTestSupport.h SearchPaletteWindow.h
    DEPS quillory_window)

# A large folder picked comes in without a question; a link the user gives brings in its file.
quillory_test(NAME tst_import_fit_three LABEL desktop-fit-three
    SOURCES tst_import_fit_three.cpp ImportViewFixture.h WindowTestSupport.h
    DEPS quillory_window)

# The load-error banner readable whole; the reader's selection as the primary one, and its pages
# put beside their card.
quillory_test(NAME tst_window_fit_three LABEL desktop-fit-three
    SOURCES tst_window_fit_three.cpp MainWindowFixture.h PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h
        ../storage/MediaFixtures.cpp ../storage/MediaFixtures.h
    DEPS quillory_window quillory_app)

# The running window below its menu bar: cards' chrome on their frames, and glass that blurs the
# cards' words behind the palette, Recently Deleted and the reader.
quillory_test(NAME tst_glass_in_window LABEL desktop-fit-three
    SOURCES tst_glass_in_window.cpp GlassWindowSupport.h PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h
        ../storage/MediaFixtures.cpp
    DEPS quillory_window)

# Folder and board cards in the window show their children after cards are added, moved,
# deleted and the edits undone.
quillory_test(NAME tst_container_children LABEL performance-four
    SOURCES tst_container_children.cpp MainWindowFixture.h UndoTestSupport.h WindowTestSupport.h
    DEPS quillory_window)

# A large space of stickies opened at the fill level lays out a sticky's text when it is first
# drawn at detail, drawn as in a window opened there, or when a click asks for a checklist row.
quillory_test(NAME tst_large_space_stickies LABEL performance-four
    SOURCES tst_large_space_stickies.cpp MainWindowFixture.h WindowTestSupport.h
    DEPS quillory_window)

# Folders and boards out of the view's reach sleep until a pan reaches them; a quiet board is its fill at the fill level.
quillory_test(NAME tst_far_cards_sleep LABEL performance-four
    SOURCES tst_far_cards_sleep.cpp WindowTestSupport.h DEPS quillory_window)

# Leaving a large space: the next space shows with nothing of the old one left in the scene.
quillory_test(NAME tst_space_leaving LABEL performance-four
    SOURCES tst_space_leaving.cpp WindowLibraryFixture.h StickyRows.h DEPS quillory_window)

# A card dropped on the canvas is written off the window's thread in order; quitting waits for
# the write, and a failed write is reported.
quillory_test(NAME tst_space_drop_writes LABEL performance-four
    SOURCES tst_space_drop_writes.cpp MainWindowFixture.h WindowTestSupport.h DEPS quillory_window)

# The note's paragraph menu opened near the bottom of a window filling the screen, by "/" and by
# the handle: every row on the screen, the last one clicked where the pointer finds it.
quillory_test(NAME tst_paragraph_menu_on_screen LABEL parts-window
    SOURCES tst_paragraph_menu_on_screen.cpp NoteWindowSupport.h WindowTestSupport.h
    DEPS quillory_window)

# Glass over what the user reads, in the running window below its menu bar: the canvas menus, the
# space switcher, the basics checklist, a sticky over another card, the formatting bar and the PDF
# mark editor show the words behind them blurred.
quillory_test(NAME tst_glass_surfaces_window LABEL parts-window
    SOURCES tst_glass_surfaces_window.cpp GlassWindowSupport.h NoteWindowSupport.h PDFWindowSupport.h
        WindowTestSupport.h SearchPaletteWindow.h ../storage/MediaFixtures.cpp
    DEPS quillory_window)

# A page the PDF engine cannot draw within its limits says so in the running window's reader.
quillory_test(NAME tst_pdf_refused_page_window LABEL parts-window
    SOURCES tst_pdf_refused_page_window.cpp PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h
        ../storage/MediaFixtures.cpp ../pdf/PDFFixtures.cpp ../pdf/PDFFixtures.h ../pdf/PDFTestSupport.h
    DEPS quillory_window)

# A space of more note cards than the load reads first shows with the notes nearest its view; the rest follow.
quillory_test(NAME tst_huge_space_start LABEL performance-five
    SOURCES tst_huge_space_start.cpp MainWindowFixture.h WindowTestSupport.h DEPS quillory_window)

# A huge space keeps views only for the cards near the view: opening, leaving and coming back.
set_tests_properties(tst_large_space_stickies tst_far_cards_sleep tst_space_leaving PROPERTIES LABELS "performance-four;performance-five")

quillory_long_tests(tst_long_lists_window)

# Undo puts the caret back at the edit it takes back, typed text or a typed mark's conversion.
quillory_test(NAME tst_note_undo_caret LABEL performance-five
    SOURCES tst_note_undo_caret.cpp NoteWindowSupport.h WindowTestSupport.h DEPS quillory_window)
set_tests_properties(tst_note_undo_caret PROPERTIES LABELS "note-typing-clipboard;performance-five")
# A zoom out of the fill level of a large space makes its views a few a turn.
quillory_test(NAME tst_views_each_turn LABEL performance-five
    SOURCES tst_views_each_turn.cpp WindowLibraryFixture.h StickyRows.h DEPS quillory_window)
# A pinch draws shapes, boards, stickies, free texts and folders from pictures made once, laid by
# their nearest pixels, and note cards' words at a few steps; the settle draws them anew. Cards of
# one file share its decoded picture.
quillory_test(NAME tst_pinch_pictures LABEL performance-five
    SOURCES tst_pinch_pictures.cpp WindowLibraryFixture.h DEPS quillory_window)
# A reader flying out of its card makes pictures only of the pieces that show.
quillory_test(NAME tst_reader_opening_memory LABEL performance-five
    SOURCES tst_reader_opening_memory.cpp PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h ../storage/MediaFixtures.cpp DEPS quillory_window)

# Opening a PDF card: the reader is made and first drawn in different turns, its text readers
# start with it.
quillory_test(NAME tst_reader_opening_turns LABEL performance-five
    SOURCES tst_reader_opening_turns.cpp PDFWindowSupport.h WindowTestSupport.h SearchPaletteWindow.h ../storage/MediaFixtures.cpp DEPS quillory_window)

# The frames of a note's opening fade draw into one picture of the editor.
quillory_test(NAME tst_note_opening_frames LABEL performance-five
    SOURCES tst_note_opening_frames.cpp NoteWindowSupport.h WindowTestSupport.h DEPS quillory_window)
