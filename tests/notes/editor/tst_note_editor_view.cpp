/*
 * Shows a note editor view in a window of its own, feeds it key presses and mouse clicks, and
 * checks the geometry, the emitted documents and the formatting bar that come back. A Shell stands
 * in for the owning window: it hands the view its fields, appends the notes sent back to a list
 * and holds the flush handle. Typing and animations run on the test environment's clock, which
 * moves when a test advances it, so a test can look at a state halfway through. Alerts, tooltips
 * and the removal of a faded bar also need the event loop, hence the QTRY checks. The environment
 * is built before a Shell exists and must outlive it.
 */
#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorFlush.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteFormattingBar.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteTextView.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/ScaleFade.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quillory;
using test::document;
using test::plain;

namespace {

NoteRun run(const QString& words, NoteInlineStyle style = {}, std::optional<Url> link = {}) {
    return NoteRun{words, style, std::move(link)};
}

// The 0 and false match the values the list key test expects back from the editor, so a block
// built here compares equal to one the keys produce.
NoteBlock listItem(NoteListKind kind, const QString& words) {
    return NoteBlock{NoteBlockKind::listItem(kind, 0, false), {run(words)}};
}

// One note editor view in a window of its own, with the window's side recorded.
struct Shell {
    // Members are destroyed in reverse order, so the window goes before the list and this handle.
    // The view hands out unsent typing during its teardown, and setNote then still has a list to
    // append to.
    NoteEditorFlush flush;
    QList<Note> stored;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Not owned through this pointer. One test deletes the view by hand; after that bar(), text(),
    // controller() and read() must not be called, since they all go through it.
    NoteEditorView* view = nullptr;
    // Fixed for the life of the Shell, so repeated calls to fields() describe the same note even
    // when the document differs.
    QUuid id = uuid::random();

    explicit Shell(const NoteDocument& loaded, QSize size = {1000, 700}) {
        view = test::showEditorView(fields(loaded), *window, size);
        QVERIFY(view);
    }
    // The callback captures this and the fields carry the address of the flush handle, so a Shell
    // has to stay where it was built for as long as its view lives.
    NoteEditorFields fields(const NoteDocument& loaded) {
        NoteEditorFields fields;
        fields.note = Note{id, loaded};
        fields.setNote = [this](const Note& note) { stored.append(note); };
        fields.editorFlush = &flush;
        return fields;
    }
    NoteEditorController& controller() const { return view->controller(); }
    NoteTextView& text() const { return *controller().textView(); }
    NoteFormattingBar* bar() const { return view->formattingBar(); }
    // Typing reaches lastEmitted() only after a delay on the clock. Flushing first brings it up to
    // date, so a test can read the result of a key press without advancing time.
    NoteDocument read() const {
        controller().flushDocumentChange();
        return controller().lastEmitted();
    }
    // Indexes count the runs of the emitted document, where neighbours of equal style have merged,
    // not the runs the test loaded. Both must exist, as nothing is checked here.
    NoteInlineStyle styleAt(int block, int run) const { return read().blocks[block].runs[run].style; }
};

}  // namespace

// The note editor in the window: margins, flushing, updates, the error alert, the formatting bar
// with its keys, and the list keys.
class NoteEditorViewTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function and each data row, so rows share no
    // clock state. A Shell is local to its test and is therefore gone before cleanup drops the
    // environment.
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    void marginFollowsTheColumnWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("margin");
        // The rows fit the larger of 32 and (width - 760) / 2. A width of 800 would give 20 and is
        // held at 32, 824 gives exactly 32, 900 gives 70 and 1000 gives 120.
        QTest::newRow("800") << 800 << 32.0;
        QTest::newRow("824") << 824 << 32.0;
        QTest::newRow("900") << 900 << 70.0;
        QTest::newRow("1000") << 1000 << 120.0;
    }
    void marginFollowsTheColumnWidth() {
        QFETCH(int, width);
        QFETCH(double, margin);
        Shell shell(document({plain(QStringLiteral("Margins"))}), {width, 600});
        QCOMPARE(shell.view->margin(), margin);
        // The slot starts 56 left of the margin: 120 gives 64 and 70 gives 14, while the smallest
        // margin of 32 makes it negative.
        QCOMPARE(shell.view->handleSlotX(), margin - 56);
        if (margin == 32) QCOMPARE(shell.view->handleSlotX(), -24.0);
        // The text view stands 40 pt in, its text `margin` further on either side.
        QCOMPARE(shell.text().geometry().left(), 40);
        // QRect::right() is the last pixel inside the rectangle, so a view that touches the right
        // edge ends at width - 1.
        QCOMPARE(shell.text().geometry().right(), width - 1);
        QCOMPARE(shell.text().viewport()->geometry().left(), int(margin));
        // The same inclusive edge explains the - 1 here. At width 1000 the text view is 960 wide
        // and its viewport ends at 839, which leaves 960 - 839 - 1 = 120.
        QCOMPARE(shell.text().width() - shell.text().viewport()->geometry().right() - 1, int(margin));
        // Growing the window moves the margin with it.
        shell.window->resize(width + 200, 600);
        // The test sets the geometry itself, so the check does not depend on a layout reacting to
        // the window's resize. The 800 row grows to 1000 here and must leave the 32 floor for 120.
        shell.view->setGeometry(shell.window->rect());
        QCOMPARE(shell.view->margin(), NoteEditorView::sideMargin(width + 200));
    }

    void flushReachesTheEditorThenTheSticky() {
        // Declared before the Shell so that it is destroyed after it; the callbacks hold it by
        // reference and may still run while the view is torn down.
        QStringList calls;
        Shell shell(document({plain(QStringLiteral("Note"))}));
        shell.controller().context().keepTyping = [&] { calls << QStringLiteral("note keep typing"); };
        // Swaps the recording setNote for one that logs its call. The lambda is called on the
        // spot, and the update must take over the new callback even though it leaves the text
        // alone.
        shell.view->update([&] {
            NoteEditorFields fields = shell.fields(document({plain(QStringLiteral("Note"))}));
            fields.setNote = [&](const Note&) { calls << QStringLiteral("note document"); };
            return fields;
        }());
        // This editor is never given the Shell's flush handle, yet flushing through that handle
        // has to reach it as well, after the note editor.
        test::Editor sticky(document({plain(QStringLiteral("Sticky"))}), NoteEditorStyle::sticky());
        sticky.controller->context().keepTyping = [&] { calls << QStringLiteral("sticky keep typing"); };
        sticky.controller->onDocumentChange = [&](const NoteDocument&) { calls << QStringLiteral("sticky document"); };
        sticky.caretAt(6);
        QTest::keyClick(&sticky.view(), Qt::Key_S);
        shell.window->activateWindow();
        shell.text().setFocus();
        // A range is a start and a length, so {4, 0} is a bare caret behind the four letters of
        // "Note".
        shell.text().setSelectedRange({4, 0});
        QTest::keyClick(&shell.text(), Qt::Key_S);
        // Short enough that neither editor has handed out its typing yet. Without this check the
        // calls below could come from the delay running out instead of from the flush.
        kit_->clock.advance(0.1);
        QVERIFY(calls.isEmpty());

        shell.flush.flushActiveEditor();
        QCOMPARE(calls, (QStringList{"note keep typing", "note document", "sticky keep typing", "sticky document"}));
        // A second is long enough for the typing delay to pass. Still four calls means the flush
        // used up the pending changes and they are not sent twice.
        kit_->clock.advance(1);
        QCOMPARE(calls.size(), 4);

        // With no editor alive the handle only runs its own flush.
        calls.clear();
        NoteEditorFlush fresh;
        fresh.flush = [&] { calls << QStringLiteral("flush"); };
        // The sticky's typing already went out in the flush above, so dropping its controller adds
        // no call of its own.
        sticky.controller.reset();
        fresh.flushActiveEditor();
        QCOMPARE(calls, QStringList{"flush"});

        // The view's teardown hands out its typing; its flush then finds no controller.
        calls.clear();
        QTest::keyClick(&shell.text(), Qt::Key_T);
        // The new letter is still waiting when the view dies, so both calls must come from the
        // destructor. The handle belongs to the Shell and outlives the view, which makes the flush
        // below valid.
        delete shell.view;
        QCOMPARE(calls, (QStringList{"note keep typing", "note document"}));
        calls.clear();
        shell.flush.flushActiveEditor();
        QVERIFY(calls.isEmpty());
    }

    void updateNeverTouchesTheText() {
        Shell shell(document({plain(QStringLiteral("First words"))}));
        shell.text().setSelectedRange({11, 0});
        QTest::keyClicks(&shell.text(), QStringLiteral(" typed"));
        // All six key presses go out as one change, because the clock stood still while they were
        // typed.
        kit_->clock.advance(1);
        QCOMPARE(shell.stored.size(), 1);
        QCOMPARE(shell.stored.last().id, shell.id);
        const QString before = shell.text().toPlainText();
        const int undoSteps = shell.text().document()->availableUndoSteps();
        const int caret = shell.text().textCursor().position();

        // First a foreign document under the same id, then the stored one handed back as an owner
        // would after saving. Reloading either would disturb the text, the undo steps or the
        // caret, and an echo would add a second stored note.
        shell.view->update(shell.fields(document({plain(QStringLiteral("Another document"))})));
        shell.view->update(shell.fields(shell.stored.last().document));
        QCOMPARE(shell.text().toPlainText(), before);
        QCOMPARE(shell.text().document()->availableUndoSteps(), undoSteps);
        QCOMPARE(shell.text().textCursor().position(), caret);
        QCOMPARE(shell.stored.size(), 1);
    }

    void errorAlertShowsTheMessageVerbatim() {
        Shell shell(document({plain(QStringLiteral("Images"))}));
        const QString message = QStringLiteral("Only PNG and JPEG images can be added to a note.");
        // Closes the alert by button, by Escape and by button again, so the later rounds also
        // prove that the same message can be raised anew after either way out.
        for (const bool byOK : {true, false, true}) {
            shell.controller().onError(message);
            QMessageBox* alert = shell.view->errorAlert();
            QVERIFY(alert);
            QTRY_VERIFY(alert->isVisible());
            QCOMPARE(shell.view->editorError(), std::optional(message));
            QCOMPARE(alert->windowModality(), Qt::WindowModal);
            QCOMPARE(alert->text(), QStringLiteral("Could not add to note"));
            QCOMPARE(alert->informativeText(), message);
            QCOMPARE(alert->buttons().size(), 1);
            QCOMPARE(alert->buttons().first()->text(), QStringLiteral("OK"));
            if (byOK) QTest::mouseClick(alert->buttons().first(), Qt::LeftButton);
            else QTest::keyClick(alert, Qt::Key_Escape);
            // The error is cleared as soon as the alert closes, whereas the alert itself may go a
            // little later, through the event loop.
            QCOMPARE(shell.view->editorError(), std::nullopt);
            QTRY_VERIFY(!shell.view->errorAlert());
        }
    }

    void barShowsWhileTextIsSelected() {
        Shell shell(document({plain(QStringLiteral("hello world"))}));
        QVERIFY(!shell.bar());
        shell.text().setSelectedRange({0, 5});
        // Read without any wait: the bar has to exist by the time the selection call returns.
        NoteFormattingBar* bar = shell.bar();
        QVERIFY(bar);
        QStringList titles;
        for (TextFormattingButton* button : bar->buttons()) titles << button->fields().title;
        QCOMPARE(titles, (QStringList{"Bold", "Italic", "Underline", "Strikethrough", "Highlight", "Add Link",
                                      "Inline Code", "Clear Formatting", "Copy Formatting", "Paste Formatting"}));
        // The divider stands between Inline Code and Clear Formatting.
        QWidget* divider = bar->findChild<QWidget*>(QStringLiteral("formattingDivider"));
        QVERIFY(divider);
        QCOMPARE(divider->height(), 22);
        QVERIFY(divider->x() > bar->button(QStringLiteral("Inline Code"))->x());
        QVERIFY(divider->x() < bar->button(QStringLiteral("Clear Formatting"))->x());
        // Centred, 100 pt above the bottom.
        QCOMPARE(bar->geometry().bottom() + 1, shell.view->height() - 100);
        QVERIFY(std::abs(bar->geometry().center().x() - shell.view->width() / 2) <= 1);
        QCOMPARE(bar->shortcuts().size(), 9);  // every button but Add Link

        // Midway through its entry it is still growing from 0.96 and fading in.
        kit_->clock.advance(0.1);
        // Both bounds are strict, so a bar that has not started moving fails here, as does one
        // that jumped straight to its end state.
        const ScaleFadeEffect* entry = ScaleFadeEffect::of(bar);
        QVERIFY(entry);
        QVERIFY(entry->opacity() > 0.2 && entry->opacity() < 1);
        QVERIFY(entry->scale() > 0.96 && entry->scale() < 1);
        kit_->clock.advance(1);

        // Add Link: no key, never lit, and it starts a web link edit.
        TextFormattingButton* link = bar->button(QStringLiteral("Add Link"));
        QVERIFY(link->fields().shortcut.isEmpty());
        QVERIFY(!link->isActive());
        QTest::mouseClick(link, Qt::LeftButton);
        QVERIFY(shell.controller().linkEdit());
        QCOMPARE(shell.controller().linkEdit()->noteMode, false);
        QCOMPARE(shell.controller().linkEdit()->range, (NoteTextRange{0, 5}));
        shell.controller().setLinkEdit(std::nullopt);

        // With the selection gone the bar fades out over 0.12 s, its keys gone at once.
        shell.text().setFocus();
        shell.text().setSelectedRange({3, 0});
        QVERIFY(!shell.bar());
        // bar() already returns null while the widget is still fading, so a guarded pointer
        // follows it until it is deleted. At 0.06 s the fade is half done; 0.2 s more takes it
        // past the end.
        QPointer<NoteFormattingBar> leaving(bar);
        QVERIFY(leaving->shortcuts().isEmpty());
        kit_->clock.advance(0.06);
        QVERIFY(leaving && scale_fade::isLeaving(leaving));
        kit_->clock.advance(0.2);
        QTRY_VERIFY(!leaving);
        // With the bar and its keys gone and only a caret in place, Ctrl+B must leave the existing
        // text plain.
        QTest::keyClick(&shell.text(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(shell.styleAt(0, 0), NoteInlineStyle());
    }

    void barAppearsAtOnceUnderReducedMotion() {
        // Has to be set before the selection that creates the bar. The setting is shared through
        // Appearance::current(), so the test turns it off again at the end.
        Appearance::current().setReduceMotion(true);
        Shell shell(document({plain(QStringLiteral("hello world"))}));
        shell.text().setSelectedRange({0, 5});
        QVERIFY(shell.bar());
        QVERIFY(!ScaleFadeEffect::of(shell.bar()));
        QPointer<NoteFormattingBar> bar(shell.bar());
        shell.text().setSelectedRange({2, 0});
        // A plain check rather than a QTRY one: without motion the bar must be deleted within the
        // selection change itself.
        QVERIFY(!bar);
        Appearance::current().setReduceMotion(false);
    }

    void boldTogglesTheWholeSelection() {
        Shell shell(NoteDocument{{NoteBlock{NoteBlockKind::paragraph(),
                                            {run(QStringLiteral("hello "), NoteInlineStyle::bold), run(QStringLiteral("world"))}}}});
        // The selection is mixed, "hello " bold and "world" plain. Bold goes on wherever it is
        // missing, which merges the two runs into one; only a second toggle, on text that is bold
        // throughout, takes it off.
        shell.text().setSelectedRange({0, 11});
        QTest::keyClick(&shell.text(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(shell.read().blocks[0].runs.size(), 1);
        QCOMPARE(shell.styleAt(0, 0), NoteInlineStyle::bold);
        QVERIFY(shell.bar()->button(QStringLiteral("Bold"))->isActive());
        QTest::mouseClick(shell.bar()->button(QStringLiteral("Bold")), Qt::LeftButton);
        QCOMPARE(shell.styleAt(0, 0), NoteInlineStyle());
        QVERIFY(!shell.bar()->button(QStringLiteral("Bold"))->isActive());
        // One undo step each.
        shell.text().undo();
        QCOMPARE(shell.styleAt(0, 0), NoteInlineStyle::bold);
        QCOMPARE(shell.read().blocks[0].runs.size(), 1);
        shell.text().undo();
        // The second undo must bring back the mixed state with its two runs, not plain text.
        QCOMPARE(shell.read().blocks[0].runs.size(), 2);
        QCOMPARE(shell.styleAt(0, 0), NoteInlineStyle::bold);
        QCOMPARE(shell.styleAt(0, 1), NoteInlineStyle());
    }

    void clearFormattingKeepsTheLink() {
        const Url link = *Url::parse(QStringLiteral("https://example.com"));
        Shell shell(NoteDocument{{NoteBlock{NoteBlockKind::paragraph(),
                                            {run(QStringLiteral("styled link"), NoteInlineStyle{NoteInlineStyle::bold, NoteInlineStyle::code}, link)}}}});
        // The link is kept apart from the style in a run, so clearing has to empty the style and
        // leave the link as it was.
        shell.text().setSelectedRange({0, 11});
        QTest::keyClick(&shell.text(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
        const NoteDocument cleared = shell.read();
        QCOMPARE(cleared.blocks[0].runs.size(), 1);
        QCOMPARE(cleared.blocks[0].runs[0].style, NoteInlineStyle());
        QCOMPARE(cleared.blocks[0].runs[0].link, std::optional(link));
        shell.text().undo();  // one step back to bold code
        QCOMPARE(shell.styleAt(0, 0), (NoteInlineStyle{NoteInlineStyle::bold, NoteInlineStyle::code}));
    }

    void pasteFormattingWaitsForACopy() {
        Shell shell(NoteDocument{{NoteBlock{NoteBlockKind::paragraph(),
                                            {run(QStringLiteral("source"), NoteInlineStyle::italic), run(QStringLiteral(" target"))}}}});
        // "source" fills 0 to 5 and the space is 6, so {7, 6} is exactly "target".
        shell.text().setSelectedRange({7, 6});
        TextFormattingButton* paste = shell.bar()->button(QStringLiteral("Paste Formatting"));
        QVERIFY(!paste->isEnabled());
        QCOMPARE(paste->displayedOpacity(), 0.4);
        // With nothing copied the key must neither restyle the selection, which would split the
        // second run, nor reach the text as input.
        QTest::keyClick(&shell.text(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(shell.read().blocks[0].runs.size(), 2);
        QCOMPARE(shell.text().toPlainText(), QStringLiteral("source target"));

        shell.text().setSelectedRange({0, 6});
        QTest::keyClick(&shell.text(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(shell.controller().copiedStyle(), std::optional(NoteInlineStyle::italic));
        shell.text().setSelectedRange({7, 6});
        QVERIFY(shell.bar()->button(QStringLiteral("Paste Formatting"))->isEnabled());
        QTest::keyClick(&shell.text(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
        // Pasting onto "target" alone splits " target" in two, which moves the word to run index
        // 2.
        QCOMPARE(shell.styleAt(0, 2), NoteInlineStyle::italic);  // "source", " ", "target"
    }

    void listKeysTurnParagraphsIntoLists_data() {
        QTest::addColumn<Qt::Key>("sevenKey");
        QTest::addColumn<Qt::Key>("eightKey");
        QTest::newRow("digits") << Qt::Key_7 << Qt::Key_8;
        // On a US layout Shift turns 7 into an ampersand and 8 into an asterisk, and the key event
        // may carry the symbol instead of the digit. The shortcuts have to match both forms.
        QTest::newRow("US shifted symbols") << Qt::Key_Ampersand << Qt::Key_Asterisk;
    }
    void listKeysTurnParagraphsIntoLists() {
        QFETCH(Qt::Key, sevenKey);
        QFETCH(Qt::Key, eightKey);
        const Qt::KeyboardModifiers keys = Qt::ControlModifier | Qt::ShiftModifier;
        Shell shell(document({listItem(NoteListKind::bullet, QStringLiteral("item")), plain(QStringLiteral("/"))}));
        shell.text().setSelectedRange({2, 0});
        // On a bullet the numbered key changes the kind of list; pressed again, on an item that is
        // already numbered, it returns the block to a paragraph.
        QTest::keyClick(&shell.text(), sevenKey, keys);
        QCOMPARE(shell.read().blocks[0].kind, NoteBlockKind::listItem(NoteListKind::numbered, 0, false));
        QTest::keyClick(&shell.text(), sevenKey, keys);
        QCOMPARE(shell.read().blocks[0].kind, NoteBlockKind::paragraph());

        // A pending "/" alone in its paragraph goes before the paragraph turns into a bullet.
        shell.text().setSelectedRange({6, 0});
        shell.controller().requestSlashMenu(5);
        QCOMPARE(shell.controller().pendingSlash(), std::optional(5));
        QTest::keyClick(&shell.text(), eightKey, keys);
        QCOMPARE(shell.controller().pendingSlash(), std::nullopt);
        const NoteDocument listed = shell.read();
        QCOMPARE(listed.blocks[1].kind, NoteBlockKind::listItem(NoteListKind::bullet, 0, false));
        QCOMPARE(listed.blocks[1].plainText(), QString());
    }

    void linuxKeysReachUnderlineAndDeleteNothing() {
        Shell shell(document({plain(QStringLiteral("hello world"))}));
        shell.text().setSelectedRange({0, 11});
        QTest::keyClick(&shell.text(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(shell.styleAt(0, 0), NoteInlineStyle::underline);

        // With only a caret, neither key deletes (no link command is bound in this window).
        shell.text().setSelectedRange({5, 0});
        QTest::keyClick(&shell.text(), Qt::Key_U, Qt::ControlModifier);
        QTest::keyClick(&shell.text(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(shell.text().toPlainText(), QStringLiteral("hello world"));
        QCOMPARE(shell.text().textCursor().position(), 5);
    }

    void tooltipNamesTitleAndKey() {
        Shell shell(document({plain(QStringLiteral("hello world"))}));
        shell.text().setSelectedRange({0, 5});
        // Lets the bar finish growing first, so the positions measured below are its final ones.
        kit_->clock.advance(1);
        TextFormattingButton* bold = shell.bar()->button(QStringLiteral("Bold"));
        QVERIFY(!bold->tooltip());
        QTest::mouseMove(bold);
        QTRY_VERIFY(bold->tooltip() && bold->tooltip()->isVisible());
        QCOMPARE(TextFormattingButton::tooltipKeyText(bold->fields().shortcutLabel), QStringLiteral("Ctrl+B"));
        kit_->clock.advance(0.06);  // the highlight eases in over 0.12 s
        QVERIFY(bold->highlightOpacity() > 0 && bold->highlightOpacity() < 1);
        // 0.06 s and 0.1 s add up to 0.16 s, past the 0.12 s the highlight takes, so it must now
        // be exactly full.
        kit_->clock.advance(0.1);
        QCOMPARE(bold->highlightOpacity(), 1.0);
        const QRect tip = bold->tooltip()->geometry();
        // The middle of the button's top edge in window coordinates, the system the tooltip's
        // geometry is compared in.
        const QPoint top = bold->mapTo(bold->window(), QPoint(bold->width() / 2, 0));
        QCOMPARE(tip.top(), top.y() - 40);
        QVERIFY(std::abs(tip.center().x() - top.x()) <= 1);
        QVERIFY(!test::saveGrab(*shell.window, QStringLiteral("note_editor_bar_tooltip")).isEmpty());

        // Without a key label the tooltip is the title alone, and narrower for it.
        TextFormattingButton bare({QStringLiteral("bold"), QStringLiteral("Bold"), {}, QString(), false, {}}, shell.view);
        bare.move(10, 300);
        bare.show();
        QTest::mouseMove(&bare);
        QTRY_VERIFY(bare.tooltip() && bare.tooltip()->isVisible());
        QVERIFY(bare.tooltip()->sizeHint().width() < bold->tooltip()->sizeHint().width());
        QCOMPARE(TextFormattingButton::tooltipKeyText(QString()), QString());

        // Accessibility: the title, selected while active.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(bold);
        QVERIFY(access);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Bold"));
        QVERIFY(!access->state().selected);
        QTest::keyClick(&shell.text(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(bold->isActive());
        QVERIFY(access->state().selected);
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

// The test class is declared in this source file, so its moc output has to be included at the end
// for Q_OBJECT to link.
QUILLORY_TEST_MAIN(NoteEditorViewTest)
#include "tst_note_editor_view.moc"
