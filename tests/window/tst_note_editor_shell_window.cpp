/*
 * Types, selects and presses keys in a note editor inside a running window, then checks the note,
 * the stored file, the menu commands and the formatting bar. Each test opens its own NoteWindow on
 * a clock advanced by hand, which lets it act while an edit is still waiting to be emitted. Edits
 * go from the text view through the controller to the window's note and its storage, and the tests
 * look at the far end of that path. Tests that need menu keys build the menu bar with an
 * AppDelegate while the window is being opened.
 */
#include "NoteWindowSupport.h"
#include "app/AppDelegate.h"
#include "app/MenuCommands.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteFormattingBar.h"
#include "notes/editor/NoteTextView.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "window/WindowLibrary.h"

#include <QMenuBar>
#include <QPointer>
#include <QTest>

using namespace quillory;

namespace {

// Makes a paragraph of a single run without style or link, so its plain text is exactly the words
// given.
NoteBlock plain(const QString& words) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{words, {}, {}}}}; }

}  // namespace

// The note editor view in the running window: what the window saves, what a switch of notes
// keeps, the menu's keys on this platform, and how it looks with a word selected.
class NoteEditorShellWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(true); }
    // The window goes first, while the delegate its menu was built with and the kit's clock still
    // exist. Left to the members' own order, the delegate would be destroyed before the window.
    void cleanup() {
        note_.reset();
        delegate_.reset();
        kit_.reset();
    }

    void typingJustBeforeASaveIsInTheFile() {
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(NoteDocument{{plain(QStringLiteral("Draft"))}}, kit_->clock));
        NoteTextView* text = note_->editor->controller().textView();
        text->setFocus();
        // A range of length 0 is a caret; position 5 is the end of "Draft", so the typed " kept"
        // is appended.
        text->setSelectedRange({5, 0});
        QTest::keyClicks(text, QStringLiteral(" kept"));
        // Too short for the edit to be emitted by itself, so the save has to collect the text
        // still held by the editor.
        kit_->clock.advance(0.1);
        ContentView& view = note_->window->contentView();
        QVERIFY(note_->window->library().save());
        // Read back from storage, not from the view, since the view could hold the text without it
        // having been written.
        const std::optional<Note> stored = note_->window->library().noteStorage().load(view.note().id);
        QVERIFY(stored);
        QCOMPARE(stored->document.blocks[0].plainText(), QStringLiteral("Draft kept"));
    }

    void switchingNotesKeepsEachEditInItsOwnNote() {
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(NoteDocument{{plain(QStringLiteral("Alpha"))}}, kit_->clock));
        ContentView& view = note_->window->contentView();
        // A copy taken before typing, so it keeps the old text and serves below for the list and
        // the id.
        const Note alpha = view.note();
        const Note beta{uuid::random(), NoteDocument{{plain(QStringLiteral("Beta"))}}};
        // Beta is stored beforehand so that the last check can show its file was left unchanged.
        QVERIFY(note_->window->library().noteStorage().save(beta));
        view.setNotes({alpha, beta});

        NoteTextView* text = note_->editor->controller().textView();
        text->setFocus();
        text->setSelectedRange({5, 0});
        QTest::keyClicks(text, QStringLiteral(" typed"));
        kit_->clock.advance(0.1);  // still waiting for its emit
        QPointer<NoteEditorController> old(&note_->editor->controller());

        view.setNote(beta);  // the window moves on without a flush
        // No events are processed in between, so the old controller must be gone by the time
        // setNote() returns.
        QVERIFY(!old);
        auto* fresh = qobject_cast<NoteTextEditor*>(note_->surface->editor());
        QVERIFY(fresh);
        QCOMPARE(fresh->view().noteID(), beta.id);
        QCOMPARE(fresh->controller().textView()->toPlainText(), QStringLiteral("Beta"));
        QCOMPARE(view.note(), beta);
        // The text that was still waiting went to the note it was typed in, although the window
        // already shows the other one.
        const std::optional<Note> storedAlpha = note_->window->library().noteStorage().load(alpha.id);
        QVERIFY(storedAlpha);
        QCOMPARE(storedAlpha->document.blocks[0].plainText(), QStringLiteral("Alpha typed"));
        // Well past the pause before an emit: if anything of the old edit were still waiting, it
        // would arrive now and show up in beta.
        kit_->clock.advance(1);
        QCOMPARE(view.note(), beta);
        QCOMPARE(note_->window->library().noteStorage().load(beta.id)->document, beta.document);
    }

    void menuKeysOnThisPlatform() {
        AppDelegateEnvironment environment;
        environment.underTests = true;
        delegate_ = std::make_unique<AppDelegate>(std::move(environment));
        int searches = 0;
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(NoteDocument{{plain(QStringLiteral("hello world"))}}, kit_->clock,
                            [&](MainWindow& window) { buildMenuBar(*window.menuBar(), *delegate_, {}); }));
        // Set after the menu bar was built, so the count rises only if the search command looks
        // this up when it runs.
        delegate_->showSearch = [&] { ++searches; };
        note_->window->activateWindow();
        // Qt matches shortcuts only in an active window, so pressing keys earlier could miss the
        // menu.
        QVERIFY(QTest::qWaitForWindowActive(note_->window.get()));
        NoteEditorController& controller = note_->editor->controller();
        NoteTextView* text = controller.textView();
        text->setFocus();

        // Covers all of "hello world": 5 letters, a space and 5 letters make 11.
        text->setSelectedRange({0, 11});
        QTest::keyClick(text, Qt::Key_U, Qt::ControlModifier);
        // Emits the change now instead of advancing the clock, so that lastEmitted() has the
        // underline.
        controller.flushDocumentChange();
        QCOMPARE(controller.lastEmitted().blocks[0].runs[0].style, NoteInlineStyle::underline);
        QTest::keyClick(text, Qt::Key_K, Qt::ControlModifier);
        // With text selected, Ctrl+K edits a link over that selection; the search count checked
        // further down shows that it did not open search as well.
        QVERIFY(controller.linkEdit());
        QCOMPARE(controller.linkEdit()->noteMode, false);
        QCOMPARE(controller.linkEdit()->range, (NoteTextRange{0, 11}));
        controller.setLinkEdit(std::nullopt);

        // With only a caret, nothing is deleted.
        text->setSelectedRange({5, 0});
        QTest::keyClick(text, Qt::Key_U, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(text->toPlainText(), QStringLiteral("hello world"));
        // Covers both presses of Ctrl+K so far, the one with a selection and the one with a caret.
        QCOMPARE(searches, 0);
        controller.setLinkEdit(std::nullopt);

        // In a sticky's text the same key still opens search.
        NoteEditorController sticky(NoteDocument{{plain(QStringLiteral("Sticky"))}}, nullptr, NoteEditorStyle::sticky());
        sticky.textView()->setParent(note_->window->centralWidget());
        sticky.textView()->setGeometry(10, 10, 200, 100);
        sticky.textView()->show();
        sticky.textView()->raise();
        // The focus decides which text the key belongs to; the note's own editor is still open in
        // the same window.
        sticky.textView()->setFocus();
        sticky.textView()->setSelectedRange({3, 0});
        QTest::keyClick(sticky.textView(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(searches, 1);
        QCOMPARE(sticky.textView()->toPlainText(), QStringLiteral("Sticky"));
    }

    void focusModeAndTheOpenEditor() {
        AppDelegateEnvironment environment;
        environment.underTests = true;
        delegate_ = std::make_unique<AppDelegate>(std::move(environment));
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(NoteDocument{{plain(QStringLiteral("Focus"))}}, kit_->clock,
                            [&](MainWindow& window) { buildMenuBar(*window.menuBar(), *delegate_, {}); }));
        note_->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note_->window.get()));
        NoteEditorController& controller = note_->editor->controller();
        controller.textView()->setFocus();
        QCOMPARE(NoteEditorController::openNoteEditorController(), &controller);
        // Sent to the window rather than to the text, so it has to work as a menu shortcut. The
        // same keys switch the mode on and then off.
        QTest::keyClick(note_->window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(controller.isInFocusMode());
        QTest::keyClick(note_->window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!controller.isInFocusMode());

        // Hiding the view clears the open editor only while it is this view's.
        NoteEditorView& view = note_->editor->view();
        NoteEditorController other(NoteDocument{}, nullptr, NoteEditorStyle::note());
        // Puts another controller in the shared place, as if a second editor had been opened after
        // this one.
        NoteEditorController::setOpenNoteEditorController(&other);
        view.hide();
        QCOMPARE(NoteEditorController::openNoteEditorController(), &other);
        view.show();
        // Showing the view claims the place again, which also removes the pointer to the local
        // controller before that is destroyed.
        QCOMPARE(NoteEditorController::openNoteEditorController(), &controller);
        view.hide();
        QCOMPARE(NoteEditorController::openNoteEditorController(), nullptr);
        view.show();
    }

    void looksRightWithAWordSelected() {
        note_ = std::make_unique<test::NoteWindow>();
        const NoteDocument loaded{{NoteBlock{NoteBlockKind::heading(1), {NoteRun{QStringLiteral("Field notes"), {}, {}}}},
                                   NoteBlock{NoteBlockKind::paragraph(),
                                             {NoteRun{QStringLiteral("The "), {}, {}},
                                              NoteRun{QStringLiteral("quick"), NoteInlineStyle::bold, {}},
                                              NoteRun{QStringLiteral(" brown fox keeps its notes within the margins of "
                                                                     "the page, however wide the window grows."),
                                                      {}, {}}}}}};
        QVERIFY(note_->open(loaded, kit_->clock));
        NoteEditorView& view = note_->editor->view();
        NoteTextView* text = view.controller().textView();
        text->setFocus();
        // Skips "The ", 4 characters into the second block. The heading takes 11 characters and a
        // separator, so the paragraph begins at 12 and the selection runs from 16 to 21, exactly
        // the word "quick".
        const int start = text->document()->findBlockByNumber(1).position() + 4;
        text->setSelectedRange({start, 5});
        // Gives the formatting bar time to appear for the selection.
        kit_->clock.advance(1);
        NoteFormattingBar* bar = view.formattingBar();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->buttons().size(), 10);
        // The selected word is the bold run of the document, so the button must show that state
        // without having been clicked.
        QVERIFY(bar->button(QStringLiteral("Bold"))->isActive());
        // The bar's lower edge lies 100 above the bottom of the surface. With a surface 700 high
        // and a bar 40 high, the bar covers 560 to 600.
        QCOMPARE(bar->mapTo(note_->surface, QPoint(0, bar->height())).y(), note_->surface->height() - 100);
        QCOMPARE(view.margin(), NoteEditorView::sideMargin(view.width()));
        QVERIFY(!test::saveGrab(*note_->window, QStringLiteral("note_editor_shell")).isEmpty());
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::unique_ptr<test::NoteWindow> note_;
    std::unique_ptr<AppDelegate> delegate_;
};

QUILLORY_TEST_MAIN(NoteEditorShellWindowTest)
#include "tst_note_editor_shell_window.moc"
