/*
 * Drives a note editor through key presses, mouse clicks and direct calls, then checks its text,
 * selection, paragraph formats and undo history and the documents it hands out. A case builds its
 * own Editor from a small document; edits go in through the view, and the controller reads the
 * text back and hands out a changed document after a pause or at a flush. Time moves only when a
 * case advances the manual clock, so a pending hand-out can be caught before, at and after its
 * moment. Ranges are written as location and length, and the text length counts the final newline.
 */
#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorFlush.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "platform/Workspace.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

using namespace quillory;

using test::document;
using test::Editor;
using test::plain;
using test::textBlock;

// Editors are locals of their case, so they are destroyed before cleanup() takes away the
// environment they were built in.
class NoteEditorSpineTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each case, and before each row of a case with data, so clock time
    // never carries over from one to the next.
    void init() {
        kit_ = std::make_unique<test::KitTestEnvironment>();
        clock_ = &kit_->clock;
    }
    // The opener set in controlClickFollowsLinksAndTags() captures that case's locals by
    // reference, so it must be gone before another case could call it. Qt Test runs cleanup()
    // after a failed check too, which a reset at the end of the case would not survive.
    void cleanup() {
        workspace::setOpener({});
        kit_.reset();
    }

    // Neither a flush nor a full second of waiting hands out a note that was only loaded. After
    // that, each key restarts the pause: counted from the first key, it would have ended before
    // the check at 0.44 s.
    void emitsAfterThePauseOnly() {
        Editor editor(document({plain(QStringLiteral("Hello"))}));
        editor.controller->flushDocumentChange();
        clock_->advance(1);
        QCOMPARE(editor.emitted.size(), 0);  // loading is no change

        editor.caretAt(5);
        for (const auto key : {Qt::Key_A, Qt::Key_B, Qt::Key_C}) {
            QTest::keyClick(&editor.view(), key);
            clock_->advance(0.1);
        }
        // The keys fall at 0, 0.1 and 0.2 s and the loop ends at 0.3 s. This step reaches 0.44 s,
        // 0.24 s after the last key, and the next one 0.46 s, 0.26 s after it, so the two checks
        // stand close on either side of the pause.
        clock_->advance(0.14);
        QCOMPARE(editor.emitted.size(), 0);
        clock_->advance(0.02);  // 0.25 s after the last character
        QCOMPARE(editor.emitted.size(), 1);
        QCOMPARE(editor.emitted[0], document({plain(QStringLiteral("Helloabc"))}));
        QVERIFY(!editor.controller->isDocumentDirty());
        QCOMPARE(editor.controller->lastEmitted(), editor.emitted[0]);
    }

    // A change of style marks the note dirty though no character changed. Whether anything is
    // handed out is decided by what the text holds once the pause is over, and by then it is equal
    // to what was loaded.
    void styleToggledBackIsNoChange() {
        Editor editor(document({plain(QStringLiteral("Hello"))}));
        const auto bold = [&](bool on) {
            // The missing replacement text (nullopt) declares an edit of attributes alone over the
            // five letters.
            editor.view().applyOwnEdit({0, 5}, std::nullopt, [&](QTextCursor& cursor) {
                cursor.setPosition(0);
                cursor.setPosition(5, QTextCursor::KeepAnchor);
                QTextCharFormat format;
                if (on) format.setProperty(NoteTextKey::bold, true);
                else format.clearProperty(NoteTextKey::bold);
                // Merging only adds or overwrites the properties a format carries, so merging one
                // without bold would leave the letters bold. setCharFormat replaces the whole
                // format, which is what takes the property away.
                if (on) cursor.mergeCharFormat(format);
                else cursor.setCharFormat(format);
            });
        };
        bold(true);
        QVERIFY(editor.controller->isDocumentDirty());
        bold(false);
        clock_->advance(1);
        QCOMPARE(editor.emitted.size(), 0);
        QVERIFY(!editor.controller->isDocumentDirty());  // the flush cleared it all the same
    }

    // A flush takes the place of the pending pause: the document goes out at once, and letting the
    // pause run out afterwards must not hand out the same text a second time.
    void flushRightAfterTypingHandsOutOnce() {
        Editor editor(document({plain(QStringLiteral("Hi"))}));
        editor.caretAt(2);
        QTest::keyClick(&editor.view(), Qt::Key_X);
        editor.controller->flushDocumentChange();
        QCOMPARE(editor.emitted.size(), 1);
        clock_->advance(1);
        QCOMPARE(editor.emitted.size(), 1);  // the cancelled emit never fires
    }

    // A heading of level 5 comes back as level 3, so what was loaded and what the text gives can
    // differ without any edit.
    void loadedDocumentIsReadBackNormalised() {
        Editor editor(document({textBlock(NoteBlockKind::heading(5), QStringLiteral("Deep"))}));
        // Later edits are compared with this read-back form. Compared with the level 5 that was
        // passed in, typing a letter and erasing it would look like a change and hand out a note
        // nobody edited.
        QCOMPARE(editor.controller->lastEmitted(), document({textBlock(NoteBlockKind::heading(3), QStringLiteral("Deep"))}));
        // An edit undone by hand leaves the text as loaded: nothing to hand out.
        editor.caretAt(4);
        QTest::keyClick(&editor.view(), Qt::Key_X);
        QTest::keyClick(&editor.view(), Qt::Key_Backspace);
        clock_->advance(1);
        QCOMPARE(editor.emitted.size(), 0);
    }

    void restyleReachesOneCodeLineEachSide_data() {
        QTest::addColumn<int>("edited");
        QTest::addColumn<QList<int>>("restyled");
        QTest::newRow("first line of a block: the code line before and after") << 1 << QList<int>{0, 1, 2};
        QTest::newRow("the line after a block: the block's last line") << 3 << QList<int>{2, 3};
    }
    void restyleReachesOneCodeLineEachSide() {
        QFETCH(int, edited);
        QFETCH(QList<int>, restyled);
        Editor editor(document({textBlock(NoteBlockKind::codeBlock(QStringLiteral("python")), QStringLiteral("x = 1")),
                                textBlock(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let a = 1")),
                                textBlock(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let b = 2")),
                                plain(QStringLiteral("after")), plain(QStringLiteral("beyond"))}));
        // With the layout formats wiped everywhere, a paragraph that has formats after the key can
        // only have got them from the restyling that key caused.
        for (int i = 0; i < 5; ++i) editor.paragraph(i).layout()->clearFormats();
        // Laid out bare, as a restyle leaves them; otherwise Qt would report the next key's
        // change as reaching over all of them.
        editor.text().markContentsDirty(0, editor.text().characterCount());
        editor.caretAt(editor.paragraph(edited).position());
        QTest::keyClick(&editor.view(), Qt::Key_Z);
        // The two sides must differ: a listed paragraph has formats again, and one not listed is
        // still bare. Both a missed neighbour and a restyle that reaches too far fail here, with
        // the paragraph's number as the message.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(editor.paragraph(i).layout()->formats().isEmpty() != restyled.contains(i), qPrintable(QString::number(i)));
    }

    // The final newline counts in the text length but can be neither selected nor replaced. Ctrl+A
    // on "Hello" therefore gives five characters, not six.
    void selectionNeverHoldsTheFinalNewline() {
        Editor hello(document({plain(QStringLiteral("Hello"))}));
        QTest::keyClick(&hello.view(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(hello.view().selectedRange(), (NoteTextRange{0, 5}));

        Editor nine(document({plain(QStringLiteral("abcdefghi"))}));
        QCOMPARE(nine.view().textLength(), 10);
        // Nine letters and the newline make 10, so a selection may end at 9 at the latest: from 3
        // that leaves a length of 6, whatever longer length was asked for.
        nine.view().setSelectedRange({3, 100});
        QCOMPARE(nine.view().selectedRange(), (NoteTextRange{3, 6}));
        QCOMPARE(NoteTextView::clampSelection({3, 100}, 10), (NoteTextRange{3, 6}));
        // With a text length of 0 there is no newline to leave out, and both location and length
        // come down to 0 rather than below it.
        QCOMPARE(NoteTextView::clampSelection({4, 2}, 0), (NoteTextRange{0, 0}));
        // {8, 2} covers the last letter and the newline at 9, so replacing it with "x" would lose
        // the newline; {8, 1} stops just before it.
        QVERIFY(!nine.view().allowsChange({8, 2}, QStringLiteral("x")));
        QVERIFY(nine.view().allowsChange({8, 1}, QStringLiteral("x")));
        QVERIFY(nine.view().allowsChange({8, 2}, std::nullopt));  // attributes alone
    }

    // The rows differ only in the paragraph after the image. Joining it to the image's paragraph
    // would put words beside the image, while an empty one can go without harm.
    void mediaParagraphBreaksGoOnlyWithAnEmptyNeighbour_data() {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("joins");
        QTest::newRow("text after the image") << QStringLiteral("text") << false;
        QTest::newRow("empty line after the image") << QString() << true;
    }
    void mediaParagraphBreaksGoOnlyWithAnEmptyNeighbour() {
        QFETCH(QString, after);
        QFETCH(bool, joins);
        Editor editor(document({NoteBlock{NoteBlockKind::image(uuid::random()), {}}, plain(after), plain(QStringLiteral("end"))}));
        QVERIFY(editor.view().isMediaParagraph(editor.view().paragraphRange(0)));
        const int length = editor.view().textLength();
        // {1, 1} is the break right after the image. The rule is asked directly here and then met
        // through the Delete key, which must agree with it: the text gets one character shorter or
        // stays as it was.
        QCOMPARE(editor.view().allowsChange({1, 1}, QString()), joins);
        editor.caretAt(1);
        QTest::keyClick(&editor.view(), Qt::Key_Delete);
        QCOMPARE(editor.view().textLength(), joins ? length - 1 : length);
    }

    // The declared range and replacement are what the rule judges; the callback then makes the
    // change itself. The flag is up only while the callback runs, and the whole edit is a single
    // undo step.
    void ownEditsPassTheRule() {
        Editor editor(document({plain(QStringLiteral("one")), plain(QStringLiteral("two"))}));
        // The text is "one", a break, "two" and the final newline, so the last paragraph is {4, 4}
        // with that newline in it. The replacement has to end in a newline as well to be allowed.
        const NoteTextRange last = editor.view().paragraphRange(4);
        QCOMPARE(last, (NoteTextRange{4, 4}));
        const bool done = editor.view().applyOwnEdit(last, QStringLiteral("three\n"), [&](QTextCursor& cursor) {
            QVERIFY(editor.view().isApplyingOwnEdit());
            // The cursor selects 4 to 7, just "two". The document's last paragraph end cannot be
            // replaced through a cursor, so the newline declared above is left out of the actual
            // insertion.
            cursor.setPosition(last.location);
            cursor.setPosition(last.end() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(QStringLiteral("three"));
        });
        QVERIFY(done);
        QVERIFY(!editor.view().isApplyingOwnEdit());
        QCOMPARE(editor.paragraph(1).text(), QStringLiteral("three"));
        editor.view().undo();  // one step
        QCOMPARE(editor.paragraph(1).text(), QStringLiteral("two"));
        QVERIFY(!editor.text().isUndoAvailable());
    }

    // The item is nested two levels deep and already checked, so the click has to be placed by the
    // item's own indent and has to clear the mark, leaving kind and level alone.
    void checkboxClickToggles() {
        Editor editor(document({plain(QStringLiteral("top")),
                                textBlock(NoteBlockKind::listItem(NoteListKind::checklist, 0), QStringLiteral("a")),
                                textBlock(NoteBlockKind::listItem(NoteListKind::checklist, 1), QStringLiteral("b")),
                                textBlock(NoteBlockKind::listItem(NoteListKind::checklist, 2, true), QStringLiteral("done"))}));
        const QTextBlock item = editor.paragraph(3);
        // The caret waits in another paragraph, so a click that also moved it would show in the
        // position check below.
        editor.caretAt(1);
        const NoteLayoutFragment fragment = editor.view().layoutFragment(item);
        QVERIFY(fragment.firstBaseline());
        // firstLineX() is added to the frame's left edge, and the baseline to its top. The sums
        // put the click 14.5 to the left of the first line's start and 6.5 above its baseline. The
        // baseline is optional, hence the check before it is dereferenced.
        const QPointF box(fragment.frame().left() + fragment.firstLineX() - 22 + 7.5,
                          fragment.frame().top() + *fragment.firstBaseline() - 14 + 7.5);
        QTest::mouseClick(editor.view().viewport(), Qt::LeftButton, {}, box.toPoint());
        NoteParagraphInfo expected;
        expected.list = NoteParagraphInfo::List{NoteListKind::checklist, 2, false};
        QCOMPARE(NoteParagraphInfo::ofParagraph(editor.paragraph(3)), expected);
        QCOMPARE(editor.view().textCursor().position(), 1);
        editor.view().undo();  // one step
        QVERIFY(NoteParagraphInfo::ofParagraph(editor.paragraph(3)).list->isChecked);
        QVERIFY(!editor.text().isUndoAvailable());
    }

    // Only checklist items react to a click on their marker. Here the click lands 25 left of the
    // text of a bullet, and the item must keep its kind and gain no undo step.
    void clickLeftOfABulletIsPlain() {
        Editor editor(document({textBlock(NoteBlockKind::listItem(NoteListKind::bullet, 0), QStringLiteral("item"))}));
        const NoteLayoutFragment fragment = editor.view().layoutFragment(editor.paragraph(0));
        const QPointF left(fragment.frame().left() + fragment.firstLineX() - 25,
                           fragment.frame().top() + *fragment.firstBaseline() - 4);
        QTest::mouseClick(editor.view().viewport(), Qt::LeftButton, {}, left.toPoint());
        QCOMPARE(NoteParagraphInfo::ofParagraph(editor.paragraph(0)).list->kind, NoteListKind::bullet);
        QVERIFY(!editor.text().isUndoAvailable());
    }

    // One line holds three targets, each with its own way out: a note link goes to onOpenNote as
    // an id, a tag to onSearchTag without its "#", and a web link to the workspace's opener. The
    // caret stays where it was.
    void controlClickFollowsLinksAndTags() {
        const QUuid other = uuid::random();
        const QString noteLink = QStringLiteral("quillory-note://") + uuid::text(other);
        NoteBlock line{NoteBlockKind::paragraph(),
                       {NoteRun{QStringLiteral("Other note"), {}, Url::parse(noteLink)},
                        NoteRun{QStringLiteral(" and #idea and "), {}, {}},
                        NoteRun{QStringLiteral("site"), {}, Url::parse(QStringLiteral("https://example.com/page"))}}};
        Editor editor(document({line}));
        QList<QUuid> opened;
        QStringList tags;
        QList<QUrl> browsed;
        editor.controller->onOpenNote = [&](const QUuid& id) { opened.append(id); };
        editor.controller->onSearchTag = [&](const QString& tag) { tags.append(tag); };
        workspace::setOpener([&](const QUrl& url) {
            browsed.append(url);
            return true;
        });
        editor.caretAt(0);
        QTest::mouseClick(editor.view().viewport(), Qt::LeftButton, Qt::ControlModifier, editor.pointAt(3));
        QCOMPARE(opened, QList<QUuid>{other});
        QCOMPARE(editor.view().textCursor().position(), 0);
        const QString words = editor.paragraph(0).text();
        // indexOf gives the first letter of the word, 16 for "idea" behind its "#", and one more
        // puts the click well inside the word instead of on its edge.
        QTest::mouseClick(editor.view().viewport(), Qt::LeftButton, Qt::ControlModifier,
                          editor.pointAt(int(words.indexOf(u"idea")) + 1));
        QCOMPARE(tags, QStringList{QStringLiteral("idea")});
        QTest::mouseClick(editor.view().viewport(), Qt::LeftButton, Qt::ControlModifier,
                          editor.pointAt(int(words.indexOf(u"site")) + 1));
        QCOMPARE(browsed, QList<QUrl>{QUrl(QStringLiteral("https://example.com/page"))});
        // Still one: the web link did not go out as a note link too.
        QCOMPARE(opened.size(), 1);

        const auto link = editor.view().linkAtIndex(editor.view().textLength());
        QVERIFY(!link);  // the final newline carries none
        // The range returned is the whole linked run, the ten characters of "Other note", not just
        // the character asked about.
        QCOMPARE(editor.view().linkAtIndex(2)->second, (NoteTextRange{0, 10}));
    }

    // The events are sent by hand because QTest::keyClick would not show whether they were
    // accepted. A key event starts out accepted, so finding it unaccepted means the view passed it
    // on, as it must while no onCancel is set.
    void escapeGoesToCancelOrUp() {
        Editor editor(document({plain(QStringLiteral("x"))}));
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&editor.view(), &up);
        QVERIFY(!up.isAccepted());
        int cancelled = 0;
        editor.view().onCancel = [&] { ++cancelled; };
        QKeyEvent handled(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&editor.view(), &handled);
        QVERIFY(handled.isAccepted());
        QCOMPARE(cancelled, 1);
    }

    // While whole cells are selected, the shortcuts arrive at onCellCommand in the order pressed
    // and leave this cell's text alone; the cut and the paste would otherwise have changed it.
    void selectedCellsTakeThePasteboardCommands() {
        Editor editor(document({plain(QStringLiteral("cell"))}), NoteEditorStyle::cell(false));
        QList<NoteTextCommand> commands;
        editor.controller->selectsCells = true;
        editor.controller->onCellCommand = [&](NoteTextCommand command) { commands.append(command); };
        for (const auto command : {NoteTextCommand::copy, NoteTextCommand::cut, NoteTextCommand::paste, NoteTextCommand::selectAll})
            QVERIFY(editor.view().validatesCommand(command));
        QTest::keyClick(&editor.view(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&editor.view(), Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(&editor.view(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&editor.view(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(commands, (QList<NoteTextCommand>{NoteTextCommand::copy, NoteTextCommand::cut, NoteTextCommand::paste,
                                                   NoteTextCommand::selectAll}));
        QCOMPARE(editor.paragraph(0).text(), QStringLiteral("cell"));
        editor.controller->selectsCells = false;
        // Ctrl+A went to the cells too, so no text is selected in this view, and once it answers
        // for itself again there is nothing to copy.
        QVERIFY(!editor.view().validatesCommand(NoteTextCommand::copy));
    }

    // In a cell the double click takes both paragraphs and the break between them but not the
    // final newline, {0, 14} of 15 characters. In a note it takes the word alone.
    void doubleClickInACellSelectsItAll() {
        Editor cell(document({plain(QStringLiteral("two words")), plain(QStringLiteral("more"))}), NoteEditorStyle::cell(false));
        QTest::mouseDClick(cell.view().viewport(), Qt::LeftButton, {}, cell.pointAt(1));
        QCOMPARE(cell.view().selectedRange(), (NoteTextRange{0, cell.view().textLength() - 1}));
        Editor note(document({plain(QStringLiteral("two words"))}));
        QTest::mouseDClick(note.view().viewport(), Qt::LeftButton, {}, note.pointAt(1));
        QCOMPARE(note.view().selectedRange(), (NoteTextRange{0, 3}));
    }

    // Typing usually continues the format of the character before the caret. Here that character
    // carries each inline style there is, and the caret in a code line must still drop them all.
    void codeCaretTypesPlain() {
        Editor editor(document({textBlock(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let x"))}));
        QTextCursor styled(&editor.text());
        styled.setPosition(0);
        styled.setPosition(5, QTextCursor::KeepAnchor);
        QTextCharFormat all;
        for (const NoteInlineStyleKey& key : noteInlineStyleKeys()) all.setProperty(key.key, true);
        styled.mergeCharFormat(all);
        editor.caretAt(5);
        editor.view().updateTypingAttributes();
        for (const NoteInlineStyleKey& key : noteInlineStyleKeys())
            QVERIFY(!editor.view().currentCharFormat().hasProperty(key.key));
    }

    // One alignment holds for the whole cell. Once the last paragraph becomes a list item, the
    // first one turns left as well, although it is still prose and cellAlignment still says right.
    void cellAlignmentFollowsTheLastParagraph() {
        Editor editor(document({plain(QStringLiteral("one")), plain(QStringLiteral("two"))}), NoteEditorStyle::cell(false));
        editor.controller->cellAlignment = Qt::AlignRight;
        editor.caretAt(3);
        QTest::keyClick(&editor.view(), Qt::Key_S);
        for (int i = 0; i < 2; ++i) QCOMPARE(editor.paragraph(i).blockFormat().alignment(), Qt::AlignRight);
        NoteParagraphInfo item;
        item.list = NoteParagraphInfo::List{NoteListKind::bullet, 0, false};
        // After the typed letter the text is "ones", a break and "two", so position 6 lies in the
        // second paragraph.
        QVERIFY(editor.view().setParagraphInfo(item, editor.view().paragraphRange(6)));
        for (int i = 0; i < 2; ++i) QCOMPARE(editor.paragraph(i).blockFormat().alignment(), Qt::AlignLeft);
    }

    // An empty paragraph has no line distance of its own; the 4 goes into its top margin instead.
    // Typing into it turns that back, and a single undo has to restore both the empty text and
    // this spacing.
    void emptyParagraphsTakeTheirSpacingBefore() {
        Editor editor(document({plain(QStringLiteral("a")), plain(QString()), plain(QStringLiteral("b"))}),
                      NoteEditorStyle::cell(false));
        const QTextBlockFormat full = editor.paragraph(0).blockFormat();
        QCOMPARE(full.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        QCOMPARE(full.lineHeight(), 4.0);
        const QTextBlockFormat empty = editor.paragraph(1).blockFormat();
        QCOMPARE(empty.lineHeightType(), int(QTextBlockFormat::SingleHeight));
        QCOMPARE(empty.topMargin(), full.topMargin() + 4);
        // Typed into, it spaces like the others again, in the typing's own undo step.
        editor.caretAt(2);
        QTest::keyClick(&editor.view(), Qt::Key_X);
        QCOMPARE(editor.paragraph(1).blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        QCOMPARE(editor.paragraph(1).blockFormat().topMargin(), full.topMargin());
        editor.view().undo();
        QCOMPARE(editor.paragraph(1).text(), QString());
        QCOMPARE(editor.paragraph(1).blockFormat().lineHeightType(), int(QTextBlockFormat::SingleHeight));
    }

    // The editor's own text document serves as its undo history, and the context hands out the
    // same one. Loading another note empties it, so undo cannot bring back the previous note. An
    // override replaces it until it is set to null again.
    void oneHistoryPerEditor() {
        Editor editor(document({plain(QStringLiteral("a"))}));
        QCOMPARE(editor.controller->undoManager(), &editor.text());
        QCOMPARE(editor.controller->context().undoManager(), &editor.text());
        editor.caretAt(1);
        QTest::keyClick(&editor.view(), Qt::Key_B);
        QVERIFY(editor.text().isUndoAvailable());
        editor.controller->setDocument(document({plain(QStringLiteral("fresh"))}));
        QVERIFY(!editor.text().isUndoAvailable());
        QTextDocument table;
        editor.controller->setUndoManagerOverride(&table);
        QCOMPARE(editor.controller->context().undoManager(), &table);
        editor.controller->setUndoManagerOverride(nullptr);
        QCOMPARE(editor.controller->undoManager(), &editor.text());
        QCOMPARE(editor.view().accessibleName(), QStringLiteral("Note content"));
    }

    // The flush runs the note's own handler first, then lets the sticky editor keep its typing,
    // and only then hands out its text, so the order of the calls is checked and not just their
    // number.
    void flushActiveEditorHandsOutStickyTyping() {
        Editor sticky(document({plain(QStringLiteral("list"))}), NoteEditorStyle::sticky());
        QStringList calls;
        sticky.controller->context().keepTyping = [&] { calls << QStringLiteral("keep typing"); };
        sticky.controller->onDocumentChange = [&](const NoteDocument& changed) { calls << changed.blocks[0].plainText(); };
        NoteEditorFlush handle;
        handle.flush = [&] { calls << QStringLiteral("note"); };
        sticky.caretAt(4);
        QTest::keyClick(&sticky.view(), Qt::Key_S);
        QCOMPARE(NoteEditorController::activeStickyEditor(), sticky.controller.get());
        // Only 0.1 s has passed, so the hand-out is still waiting and "lists" can only come from
        // the flush. The full second afterwards shows that the waiting one was cancelled.
        clock_->advance(0.1);
        handle.flushActiveEditor();
        QCOMPARE(calls, (QStringList{"note", "keep typing", "lists"}));
        clock_->advance(1);
        QCOMPARE(calls.size(), 3);
    }

    // The search starts at the caret, which stands inside the first "beta" (6 to 9), so the first
    // match is the one in the next paragraph, at 17. Return looks further on, finds the end of the
    // text and comes round to 6.
    void findFieldFindsAsYouType() {
        Editor editor(document({plain(QStringLiteral("alpha beta")), plain(QStringLiteral("gamma beta"))}));
        editor.view().setFocus();
        editor.caretAt(8);
        editor.view().showFindInterface();
        QVERIFY(editor.view().findField()->isVisible());
        QTest::keyClicks(editor.view().findField(), QStringLiteral("bet"));
        QCOMPARE(editor.view().selectedRange(), (NoteTextRange{17, 3}));
        QTest::keyClick(editor.view().findField(), Qt::Key_Return);
        QCOMPARE(editor.view().selectedRange(), (NoteTextRange{6, 3}));  // wrapped round
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    // Points into kit_, so it is valid only from init() to cleanup().
    ManualClock* clock_ = nullptr;
};

// The .moc file has to be included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
QUILLORY_TEST_MAIN(NoteEditorSpineTest)
#include "tst_note_editor_spine.moc"
