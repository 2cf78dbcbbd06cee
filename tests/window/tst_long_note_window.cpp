#include "NoteWindowSupport.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "support/KitTestEnvironment.h"
#include "support/ProcessWait.h"
#include "support/SmallLoadSlices.h"
#include "support/StdoutCapture.h"
#include "ui/kit/GlassRoundButton.h"
#include "window/WindowLibrary.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>

using namespace quillory;

namespace {

// Markdown of the usual mix, about 40 KB of text.
QString longMarkdown() {
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("## Part %1\n\nA paragraph of part %1 with **strong words** and [a link](https://example.org/%1).\n\n"
                               "- first point %1\n- second point\n  - nested point\n1. one\n2. two\n\n> A quote %1.\n\n"
                               "```cpp\nint value = %1;\n```\n\n")
                    .arg(i);
    return text + QStringLiteral("The last words.");
}

NoteDocument draft() { return NoteDocument{{NoteBlock{NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("Draft"), {}, {}}}}}}; }

QString textOf(const NoteDocument& document) {
    QStringList lines;
    for (const NoteBlock& block : document.blocks) lines.append(block.plainText());
    return lines.join(u'\n');
}

}  // namespace

// A long note in the window: it opens in slices and can be used while the rest goes in; the
// note's file is written off the window's thread, in order, and a save asked for (closing,
// quitting) waits for it and reports as before.
class LongNoteWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        kit_ = std::make_unique<test::KitTestEnvironment>();
        slices_.emplace();
    }
    void cleanup() {
        note_.reset();
        slices_.reset();
        kit_.reset();
    }

    // The note shows while the rest of it still goes in; a click into the text gives it the
    // keyboard there at once, and what is typed is saved with the whole note.
    void longNoteOpensInSlicesAndTakesTypingMeanwhile() {
        const NoteDocument note = NoteMarkdown::parse(longMarkdown());
        QVERIFY(open(note));
        NoteEditorController& controller = note_->editor->controller();
        NoteTextView* text = controller.textView();
        QVERIFY(controller.isLoading());
        QVERIFY(text->isVisible());
        QVERIFY(!text->hasFocus());  // its caret's place, the end, is not in yet

        const int at = text->document()->findBlockByNumber(1).position() + 2;
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(cursorAt(*text, at)).center());
        QTRY_VERIFY(text->hasFocus());
        const int caret = text->textCursor().position();
        QTest::keyClicks(text, QStringLiteral("typed "));
        QVERIFY(controller.isLoading());
        QCOMPARE(text->document()->toPlainText().mid(caret, 6), QStringLiteral("typed "));

        QTRY_VERIFY_WITH_TIMEOUT(!controller.isLoading(), test::workWait);
        kit_->clock.advance(1);  // handed out, then saved
        ContentView& view = note_->window->contentView();
        QTRY_VERIFY_WITH_TIMEOUT(!view.hasUnsavedChanges(), test::workWait);
        const std::optional<Note> stored = note_->window->library().noteStorage().load(view.note().id);
        QVERIFY(stored);
        QCOMPARE(stored->document.blocks.size(), note.normalized().blocks.size());
        QString expected = textOf(note.normalized());
        expected.insert(caret, QStringLiteral("typed "));
        QCOMPARE(textOf(stored->document), expected);
    }

    // The caret of a note opened afresh goes to its end: keys typed before the end is in wait,
    // and follow there.
    void keysTypedBeforeTheEndIsInFollowThere() {
        QVERIFY(open(NoteMarkdown::parse(longMarkdown())));
        NoteEditorController& controller = note_->editor->controller();
        NoteTextView* text = controller.textView();
        QVERIFY(controller.isLoading());
        QWidget* keyboard = QApplication::focusWidget();
        QVERIFY(keyboard && keyboard != text);
        QTest::keyClicks(keyboard, QStringLiteral(" and more"));
        QVERIFY(controller.isLoading());
        QTRY_VERIFY(text->hasFocus());
        QVERIFY(!controller.isLoading());
        QCOMPARE(text->document()->lastBlock().text(), QStringLiteral("The last words. and more"));
        QCOMPARE(text->textCursor().position(), text->textLength() - 1);
    }

    // Text typed while a long note goes in stays where it was typed: in its paragraph in the part
    // already in, and after the whole note when typed where the part in ends (reached by Ctrl+End,
    // a click below the text or the arrow keys), the rest of the note going in before it. The
    // note read back and saved holds every one of its paragraphs once, the typing where it was.
    void typingWhileALongNoteGoesInStaysWhereItWasTyped_data() {
        QTest::addColumn<QString>("reach");
        QTest::addColumn<bool>("leavesEarly");  // the note is left before it is all in
        QTest::newRow("Ctrl+End") << QStringLiteral("key") << false;
        QTest::newRow("a click below the text") << QStringLiteral("click") << false;
        QTest::newRow("the arrow keys") << QStringLiteral("arrows") << false;
        QTest::newRow("Ctrl+End, the note left early") << QStringLiteral("key") << true;
    }
    void typingWhileALongNoteGoesInStaysWhereItWasTyped() {
        QFETCH(QString, reach);
        QFETCH(bool, leavesEarly);
        QStringList lines;
        for (int i = 0; i < 3000; ++i) lines.append(QStringLiteral("Paragraph %1 of a long note.").arg(i));
        QVERIFY(open(NoteMarkdown::parse(lines.join(QStringLiteral("\n\n")))));
        NoteEditorController& controller = note_->editor->controller();
        NoteTextView* text = controller.textView();
        QSignalSpy finished(&controller, &NoteEditorController::loadFinished);
        QVERIFY(controller.isLoading());

        // Typed into the part that is in.
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(cursorAt(*text, 3)).center());
        QTRY_VERIFY(text->hasFocus());
        QCOMPARE(text->textCursor().position(), 3);
        QTest::keyClicks(text, QStringLiteral("mid "));
        lines[0].insert(3, QStringLiteral("mid "));

        // Then where that part ends.
        QTextDocument& document = *text->document();
        const int loadedEnd = document.characterCount() - 1;
        if (reach == QLatin1String("key")) {
            QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
        } else if (reach == QLatin1String("click")) {
            QScrollBar* bar = text->verticalScrollBar();
            for (int turn = 0; turn < 1000 && bar->value() < bar->maximum(); ++turn) {
                const QPointF at = text->viewport()->rect().center();
                QWheelEvent wheel(at, text->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, {},
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(text->viewport(), &wheel);
            }
            QCOMPARE(bar->value(), bar->maximum());
            QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(text->viewport()->width() / 2, text->viewport()->height() - 20));
        } else {
            for (int line = 0; line < document.blockCount(); ++line) QTest::keyClick(text, Qt::Key_Down);
            for (int step = 0; step < document.lastBlock().length(); ++step) QTest::keyClick(text, Qt::Key_Right);
        }
        QVERIFY(controller.isLoading());
        QCOMPARE(document.characterCount() - 1, loadedEnd);  // nothing went in meanwhile
        QCOMPARE(text->textCursor().position(), loadedEnd);
        QTest::keyClicks(text, QStringLiteral("X"));
        // The next slices go in before it, and the keys after it follow.
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        QVERIFY(document.characterCount() - 1 > loadedEnd + 1);
        QVERIFY(controller.isLoading());
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, QStringLiteral("Y"));
        lines.last() += u'X';
        lines.append(QStringLiteral("Y"));

        ContentView& view = note_->window->contentView();
        const QUuid id = view.note().id;
        if (leavesEarly) {
            // Handed out as the rest will go in: the editor goes with the surface.
            GlassRoundButton* back = note_->surface->backButton();
            QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
            QVERIFY(controller.isLoading());
            QCOMPARE(textOf(view.note().document), lines.join(u'\n'));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, test::workWait);
            QCOMPARE(document.blockCount(), 3001);
            QCOMPARE(document.lastBlock().previous().text(), QStringLiteral("Paragraph 2999 of a long note.X"));
            QCOMPARE(document.toPlainText(), lines.join(u'\n'));
        }

        kit_->clock.advance(1);  // handed out, then saved
        QTRY_VERIFY_WITH_TIMEOUT(!view.hasUnsavedChanges(), test::workWait);
        const std::optional<Note> stored = note_->window->library().noteStorage().load(id);
        QVERIFY(stored);
        QCOMPARE(textOf(stored->document), lines.join(u'\n'));
        QCOMPARE(NoteMarkdown::markdown(stored->document), lines.join(QStringLiteral("\n\n")) + u'\n');
    }

    void longNoteHandsOutOverTurnsAndReadsBackWhole_data() {
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<int>("longRead");
        QTest::newRow("a long note, the limit lowered") << 3000 << 100;
        // Some hundreds of kilobytes: read at once, such a note held the window in every pause.
        QTest::newRow("some thousands of paragraphs") << 6000 << NoteEditorController::longReadParagraphs;
    }

    // A long note's hand-out after typing walks the note a stretch per turn, its comparisons with
    // what was handed out and with what the window holds included (the window's own comparison
    // then finds the answer): the window turns between the stretches, and the note it gets reads
    // as the text does and is saved so. The blocks read, going in and for the hand-out, go into
    // one list made for the whole note: a stretch that moved a growing list would copy every
    // block read before it.
    void longNoteHandsOutOverTurnsAndReadsBackWhole() {
        QFETCH(int, paragraphs);
        QFETCH(int, longRead);
        const QScopedValueRollback longReadLimit(NoteEditorController::longReadParagraphs, longRead);
        const QScopedValueRollback stretch(NoteEditorController::readStretchTime, 0.0);
        QString markdown;
        for (int i = 0; i < paragraphs; ++i) markdown += QStringLiteral("Paragraph %1 of a long note.\n\n").arg(i);
        QVERIFY(open(NoteMarkdown::parse(markdown + QStringLiteral("The last words."))));
        NoteEditorController& controller = note_->editor->controller();
        NoteTextView* text = controller.textView();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isLoading(), test::workWait);
        QTRY_VERIFY(text->hasFocus());  // at the end
        ContentView& view = note_->window->contentView();
        const NoteDocument before = view.note().document;

        QTest::keyClicks(text, QStringLiteral(" typed"));
        QTRY_VERIFY(controller.isDocumentDirty());  // keys typed together are in at the next turn
        kit_->clock.advance(0.3);  // the hand-out starts
        // Each turn reads 128 paragraphs or compares 256 blocks at the most.
        const int readTurns = (paragraphs + 127) / 128;
        const int compareTurns = paragraphs / 256;
        int turns = 0;
        while (view.note().document == before && turns < 10 * readTurns) {
            QCoreApplication::processEvents();
            ++turns;
        }
        QVERIFY2(turns >= readTurns + compareTurns, qPrintable(QString::number(turns)));
        QVERIFY(view.note().document != before);
        QCOMPARE(view.note().document, noteDocumentFromText(*text->document()));
        QCOMPARE(view.note().document.blocks.constLast().plainText(), QStringLiteral("The last words. typed"));
        QCOMPARE(view.note().document.blocks.size(), before.blocks.size());
        QCOMPARE(controller.textReader().movedBlocks(), 0);

        kit_->clock.advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(!view.hasUnsavedChanges(), test::workWait);
        const std::optional<Note> stored = note_->window->library().noteStorage().load(view.note().id);
        QVERIFY(stored);
        QCOMPARE(stored->document, view.note().document);
    }

    // In a pause after typing in a long note, the hand-out and the outline each read the note a
    // stretch a turn. When both are under way they take turns: one stretch of one of them in
    // each turn of the window, never both in one (that turn would be twice as long), so together
    // they take as many turns as each takes alone, added up.
    void readingsInAPauseTakeTurnsOfTheirOwn() {
        const QScopedValueRollback longReadLimit(NoteEditorController::longReadParagraphs, 100);
        const QScopedValueRollback stretch(NoteEditorController::readStretchTime, 0.0);
        QString markdown;
        for (int i = 0; i < 3000; ++i) {
            if (i % 100 == 0) markdown += QStringLiteral("## Part %1\n\n").arg(i / 100);
            markdown += QStringLiteral("Paragraph %1 of a long note.\n\n").arg(i);
        }
        QVERIFY(open(NoteMarkdown::parse(markdown + QStringLiteral("## The end"))));
        NoteEditorController& controller = note_->editor->controller();
        NoteTextView* text = controller.textView();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isLoading(), test::workWait);
        QTRY_VERIFY(text->hasFocus());  // at the end, in the last heading
        ContentView& view = note_->window->contentView();
        QSignalSpy outlined(&controller, &NoteEditorController::outlineChanged);
        // Turns of the window until `done`.
        const auto turnsUntil = [&](const std::function<bool()>& done) {
            int turns = 0;
            while (!done() && turns < 10000) {
                QCoreApplication::processEvents();
                ++turns;
            }
            return turns;
        };
        const auto typeAndWaitForTheText = [&](const QString& keys) {
            QTest::keyClicks(text, keys);
            return QTest::qWaitFor([&] { return controller.isDocumentDirty() && !controller.hasPendingChange(); });
        };

        // The first hand-out also compares the note with the one the window was given.
        NoteDocument before = view.note().document;
        QVERIFY(typeAndWaitForTheText(QStringLiteral(" zero")));
        kit_->clock.advance(NoteEditorController::emitDelay + 0.01);
        QTRY_VERIFY_WITH_TIMEOUT(view.note().document != before && !outlined.isEmpty(), test::workWait);
        outlined.clear();

        // One after the other: the outline is read first (its wait is shorter), then handed out.
        QVERIFY(typeAndWaitForTheText(QStringLiteral(" one")));
        before = view.note().document;
        kit_->clock.advance(NoteEditorController::outlineDelay + 0.01);
        const int outlineTurns = turnsUntil([&] { return !outlined.isEmpty(); });
        QCOMPARE(controller.outline().constLast().title, QStringLiteral("The end zero one"));
        QCOMPARE(view.note().document, before);
        kit_->clock.advance(NoteEditorController::emitDelay);
        const int handOutTurns = turnsUntil([&] { return view.note().document != before; });
        QVERIFY2(outlineTurns > 2 && handOutTurns > 2, qPrintable(QStringLiteral("%1 %2").arg(outlineTurns).arg(handOutTurns)));

        // Both at once.
        outlined.clear();
        QVERIFY(typeAndWaitForTheText(QStringLiteral(" two")));
        before = view.note().document;
        kit_->clock.advance(NoteEditorController::emitDelay + 0.01);
        const int together = turnsUntil([&] { return !outlined.isEmpty() && view.note().document != before; });
        QCOMPARE(controller.outline().constLast().title, QStringLiteral("The end zero one two"));
        QCOMPARE(view.note().document.blocks.constLast().plainText(), QStringLiteral("The end zero one two"));
        QVERIFY2(together >= outlineTurns + handOutTurns - 1,
                 qPrintable(QStringLiteral("%1 turns together, %2 + %3 apart").arg(together).arg(outlineTurns).arg(handOutTurns)));
    }

    // The autosave hands the note's file to the writer and returns: the note counts as unsaved
    // until it is written, then as saved. Saves one after another land in their order.
    void autosaveWritesTheNoteOffTheWindowThread() {
        NoteTextView* text = openDraft();
        QVERIFY(text);
        ContentView& view = note_->window->contentView();
        WindowLibrary& library = note_->window->library();
        typeAndAutosave(text, Qt::Key_X);
        QVERIFY(library.isWritingNote());
        QVERIFY(view.hasUnsavedChanges());
        QVERIFY(view.savedNote() != view.note());
        QTRY_VERIFY_WITH_TIMEOUT(!library.isWritingNote() && !library.isWritingSpace(), test::workWait);
        QCOMPARE(view.savedNote(), view.note());
        QCOMPARE(view.statusMessage(), QStringLiteral("Saved"));

        for (int key = 0; key < 12; ++key) typeAndAutosave(text, Qt::Key_Y);
        const std::optional<Note> stored = library.noteStorage().load(view.note().id);
        QVERIFY(stored);
        QCOMPARE(textOf(stored->document), QStringLiteral("Draftx") + QString(12, u'y'));
        QTRY_VERIFY_WITH_TIMEOUT(!library.isWritingNote(), test::workWait);
        QCOMPARE(view.savedNote(), view.note());
    }

    // Keys that reach the window together in a long note go into its text as one change, which
    // Qt lays out once, not once per key; the note handed out and saved holds them where typed.
    void keysTypedTogetherGoInAsOneChange() {
        const QScopedValueRollback together(NoteTextView::typingBatchParagraphs, 100);
        const NoteDocument note = paragraphsNote();
        NoteTextView* text = openAtParagraph200(note);
        QVERIFY(text);
        const int caret = text->textCursor().position();
        int changes = 0;
        connect(text->document(), &QTextDocument::contentsChange, this, [&changes] { ++changes; });
        QTest::keyClicks(text, QStringLiteral(" typed together"));  // all before the window's next timers
        QTRY_COMPARE(changes, 1);
        QCOMPARE(text->document()->toPlainText().mid(caret, 15), QStringLiteral(" typed together"));

        kit_->clock.advance(1);  // handed out, then saved
        ContentView& view = note_->window->contentView();
        QTRY_VERIFY(!view.hasUnsavedChanges());
        const std::optional<Note> stored = note_->window->library().noteStorage().load(view.note().id);
        QVERIFY(stored);
        QString expected = textOf(note.normalized());
        expected.insert(caret, QStringLiteral(" typed together"));
        QCOMPARE(textOf(stored->document), expected);
    }

    // Keys that reach the window with its own queued work go into the text in its next round of
    // timers, after the timers already due: a burst's layout never runs in the turn that brings
    // the keys, so the window's timers (the caret's blink, the save's wait, a motion's frame) run
    // between two layouts. Nothing typed is lost or moved, and an edit key that comes after
    // waiting keys finds them in the text.
    void keysComingWithQueuedWorkWaitForTheTimersAlreadyDue() {
        const QScopedValueRollback together(NoteTextView::typingBatchParagraphs, 100);
        NoteTextView* text = openAtParagraph200(paragraphsNote());
        QVERIFY(text);
        NoteEditorController& controller = note_->editor->controller();
        const int caret = text->textCursor().position();
        // Keys as the window's queue brings them when they come faster than it takes them.
        const auto typeLater = [text](const QString& keys) {
            for (const QChar c : keys) {
                const auto key = c == u'\b' ? Qt::Key_Backspace : Qt::Key(c.toUpper().unicode());
                const QString typed = c == u'\b' ? QString() : QString(c);
                QCoreApplication::postEvent(text, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, typed));
                QCoreApplication::postEvent(text, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, typed));
            }
        };
        QString order;  // L: the text reports (and Qt lays out) a change; T: the timer runs
        QEventLoop loop;  // the window's own event loop, as the app runs it
        QObject watching;  // ends the watch with this case
        bool quitting = false;
        const auto quitOnceBoth = [&] {
            if (quitting || !order.contains(u'L') || !order.contains(u'T')) return;
            quitting = true;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        };
        QTimer due;
        due.setSingleShot(true);
        due.setInterval(0);
        connect(&due, &QTimer::timeout, &watching, [&] { order += u'T'; quitOnceBoth(); });
        connect(text->document(), &QTextDocument::contentsChange, &watching, [&] { order += u'L'; quitOnceBoth(); });
        for (int burst = 0; burst < 2; ++burst) {
            order.clear();
            quitting = false;
            due.start();  // due before the keys are taken
            typeLater(burst == 0 ? QStringLiteral("abcd") : QStringLiteral("efgh"));
            QMetaObject::invokeMethod(&watching, [] {}, Qt::QueuedConnection);  // the window's own work, behind the keys
            QTimer::singleShot(test::workWait, &loop, &QEventLoop::quit);  // only a guard against a hang
            loop.exec();
            QCOMPARE(order, QStringLiteral("TL"));
        }
        typeLater(QStringLiteral("ij\bk"));
        QTRY_COMPARE(text->document()->toPlainText().mid(caret, 10), QStringLiteral("abcdefghik"));
        QTRY_VERIFY(!controller.hasPendingChange());
    }

    // Every paragraph carries the direction its text gives it, from the note's opening on: Qt
    // would otherwise read it from the paragraph's text for every paragraph below a key, each time
    // it lays the key out. Typing gives the paragraph typed into its direction anew, a neutral
    // paragraph is left to right, and undo puts the direction back with the text.
    void everyParagraphCarriesTheDirectionOfItsText() {
        const QScopedValueRollback together(NoteTextView::typingBatchParagraphs, 100);
        QStringList lines;
        for (int i = 0; i < 400; ++i) lines.append(QStringLiteral("Paragraph %1 of a long note.").arg(i));
        lines[100] = QStringLiteral("\u05e9\u05dc\u05d5\u05dd, a Hebrew paragraph");
        lines[101] = QStringLiteral("2024 \u0645\u0631\u062d\u0628\u0627 and Arabic after a number");
        lines[102] = QStringLiteral("2024 - 12");
        NoteTextView* text = openAtParagraph200(NoteMarkdown::parse(lines.join(QStringLiteral("\n\n"))));
        QVERIFY(text);
        QTextDocument& document = *text->document();
        // The paragraphs whose direction is left for Qt to read from their text.
        const auto leftToQt = [&] {
            int count = 0;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                count += block.blockFormat().layoutDirection() == Qt::LayoutDirectionAuto;
            return count;
        };
        const auto direction = [&](int paragraph) { return document.findBlockByNumber(paragraph).blockFormat().layoutDirection(); };
        QCOMPARE(leftToQt(), 0);
        QCOMPARE(direction(100), Qt::RightToLeft);
        QCOMPARE(direction(101), Qt::RightToLeft);
        QCOMPARE(direction(102), Qt::LeftToRight);
        QCOMPARE(direction(0), Qt::LeftToRight);

        int changes = 0;
        connect(document.documentLayout(), &QAbstractTextDocumentLayout::update, this, [&changes] { ++changes; });
        QTest::keyClicks(text, QStringLiteral(" typed"));
        QTRY_VERIFY(changes > 0);
        QTest::keyClick(text, Qt::Key_Return);
        const int typedInto = text->textCursor().block().blockNumber();
        QCOMPARE(direction(typedInto), Qt::LeftToRight);
        for (const QChar letter : QStringLiteral("\u05e9\u05dc\u05d5\u05dd"))
            QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(letter), Qt::NoModifier);
        QTRY_COMPARE(document.findBlockByNumber(typedInto).text(), QStringLiteral("\u05e9\u05dc\u05d5\u05dd"));
        QTRY_COMPARE(direction(typedInto), Qt::RightToLeft);
        QCOMPARE(leftToQt(), 0);

        // The first letter of the empty paragraph is a step of its own.
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(document.findBlockByNumber(typedInto).text(), QStringLiteral("\u05e9"));
        QCOMPARE(direction(typedInto), Qt::RightToLeft);
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(document.findBlockByNumber(typedInto).text().isEmpty());
        QCOMPARE(direction(typedInto), Qt::LeftToRight);
        QCOMPARE(leftToQt(), 0);
    }

    // Closing the window (and so quitting) while the note is being written waits for the write
    // and reports it saved, the file holding the last key.
    void closingWaitsForTheNotesWrite() {
        NoteTextView* text = openDraft();
        QVERIFY(text);
        ContentView& view = note_->window->contentView();
        WindowLibrary& library = note_->window->library();
        typeAndAutosave(text, Qt::Key_X);
        QVERIFY(library.isWritingNote());
        QTest::keyClick(text, Qt::Key_Z);  // typed after that save began
        QVERIFY(view.canCloseWindow());
        QVERIFY(!library.isWritingNote());
        QVERIFY(!view.hasUnsavedChanges());
        QCOMPARE(view.statusMessage(), QStringLiteral("Saved"));
        const std::optional<Note> stored = library.noteStorage().load(view.note().id);
        QVERIFY(stored);
        QCOMPARE(textOf(stored->document), QStringLiteral("Draftxz"));
    }

    // A write that fails off the thread is reported as every failed save is, and the next
    // change tries again.
    void failedWriteIsReported() {
        NoteTextView* text = openDraft();
        QVERIFY(text);
        ContentView& view = note_->window->contentView();
        WindowLibrary& library = note_->window->library();
        const QString file = QDir(note_->folder.path()).filePath(QStringLiteral("Notes/") + uuid::text(view.note().id) + QStringLiteral(".md"));
        QVERIFY(QDir().mkpath(file));  // a folder where the file goes: it cannot be written
        test::StdoutCapture output;
        typeAndAutosave(text, Qt::Key_X);
        QVERIFY(library.isWritingNote());
        QTRY_VERIFY_WITH_TIMEOUT(!library.isWritingNote(), test::workWait);
        QVERIFY(view.saveFailed());
        QCOMPARE(view.statusMessage(), QStringLiteral("Could not save note or space"));
        QVERIFY(output.text().startsWith(QStringLiteral("Could not save note: ")));
        QVERIFY(view.hasUnsavedChanges());

        QVERIFY(QDir(file).removeRecursively());
        typeAndAutosave(text, Qt::Key_Y);
        // The space's own write may follow the note's: both are on disk before "Saved".
        QTRY_VERIFY_WITH_TIMEOUT(!library.isWritingNote() && !library.isWritingSpace(), test::workWait);
        QVERIFY(!view.saveFailed());
        QCOMPARE(view.statusMessage(), QStringLiteral("Saved"));
        QCOMPARE(textOf(library.noteStorage().load(view.note().id).value_or(Note{}).document), QStringLiteral("Draftxy"));
    }

private:
    bool open(const NoteDocument& document) {
        note_ = std::make_unique<test::NoteWindow>();
        if (!note_->open(document, kit_->clock)) return false;
        note_->window->activateWindow();
        return QTest::qWaitForWindowActive(note_->window.get());
    }
    // A short note opened, its text's caret at its end; none when the window did not come up.
    NoteTextView* openDraft() {
        if (!open(draft())) return nullptr;
        NoteTextView* text = note_->editor->controller().textView();
        text->setFocus();
        text->setSelectedRange({5, 0});
        return text;
    }
    // A key, the editor's hand-out of it, then the autosave that follows.
    void typeAndAutosave(NoteTextView* text, Qt::Key key) {
        QTest::keyClick(text, key);
        kit_->clock.advance(0.3);
        kit_->clock.advance(0.6);
    }
    // Four hundred short paragraphs.
    static NoteDocument paragraphsNote() {
        QStringList lines;
        for (int i = 0; i < 400; ++i) lines.append(QStringLiteral("Paragraph %1 of a long note.").arg(i));
        return NoteMarkdown::parse(lines.join(QStringLiteral("\n\n")));
    }
    // The note opened, all in, and clicked into its paragraph 200; none when that did not come about.
    NoteTextView* openAtParagraph200(const NoteDocument& note) {
        if (!open(note)) return nullptr;
        NoteEditorController& controller = note_->editor->controller();
        NoteTextView* text = controller.textView();
        if (!QTest::qWaitFor([&] { return !controller.isLoading(); }, test::workWait)) return nullptr;
        const int at = text->document()->findBlockByNumber(200).position() + 9;
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(cursorAt(*text, at)).center());
        return QTest::qWaitFor([&] { return text->hasFocus(); }) ? text : nullptr;
    }
    static QTextCursor cursorAt(NoteTextView& text, int position) {
        QTextCursor cursor(text.document());
        cursor.setPosition(position);
        return cursor;
    }

    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::unique_ptr<test::NoteWindow> note_;
    std::optional<test::SmallLoadSlices> slices_;
};

QTEST_MAIN(LongNoteWindowTest)
#include "tst_long_note_window.moc"
