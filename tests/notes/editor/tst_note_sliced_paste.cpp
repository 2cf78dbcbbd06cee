#include "NoteEditorTestSupport.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "support/KitTestEnvironment.h"
#include "support/ProcessWait.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace quillory;

using test::Editor;
using test::pastedMarkdown;
using test::shape;

namespace {

NoteDocument shortNote() {
    return test::document({test::textBlock(NoteBlockKind::heading(1), QStringLiteral("Before")),
                           test::plain(QStringLiteral("Words that were there.")), test::plain(QString()),
                           test::plain(QStringLiteral("The last line."))});
}

void putOnClipboard(const QString& markdown, bool asNoteMarkdown) {
    auto* data = new QMimeData;
    if (asNoteMarkdown)
        data->setData(QString::fromLatin1(NoteEditorController::noteMarkdownPasteboardType), markdown.toUtf8());
    data->setText(markdown);
    QGuiApplication::clipboard()->setMimeData(data);
}

void paste(Editor& editor) { QTest::keyClick(&editor.view(), Qt::Key_V, Qt::ControlModifier); }


// Where the text's media blocks are hosted, in document coordinates, in the text's order.
QList<QRectF> hostedRects(const Editor& editor) {
    NoteMediaHosting& hosting = *editor.view().mediaHosting();
    hosting.place();
    QList<QRectF> rects;
    for (NoteMediaHostingView* view : hosting.views())
        rects.append(hosting.characterRect(view->attachment()).value_or(QRectF()));
    return rects;
}

// Counts the resizes a widget receives.
struct ResizeCount : QObject {
    explicit ResizeCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Resize;
        return false;
    }
    int count = 0;
};

}  // namespace

// A large paste goes in slices with the event loop turning between them, and ends exactly as a
// paste made at once: same text, one undo step, the caret after it, nothing lost meanwhile.
class NoteSlicedPasteTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() {
        NoteEditorController::largePasteCharacters = defaultLimit_;
        NoteEditorController::longReadParagraphs = defaultLongRead_;
        NoteEditorController::readStretchTime = defaultStretch_;
        NoteEditorController::pasteStepsTime = defaultStepsTime_;
        kit_.reset();
    }

    void slicedPasteMatchesAWholePaste_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("asNoteMarkdown");
        QTest::newRow("empty paragraph, text") << 30 << false;
        QTest::newRow("end of a paragraph, text") << 29 << false;
        QTest::newRow("inside a paragraph, note markdown") << 12 << true;
        QTest::newRow("last paragraph, text") << 35 << false;
    }
    void slicedPasteMatchesAWholePaste() {
        QFETCH(int, caret);
        QFETCH(bool, asNoteMarkdown);
        putOnClipboard(pastedMarkdown(60), asNoteMarkdown);

        Editor whole(shortNote());
        const QString before = shape(whole.text());
        whole.caretAt(caret);
        paste(whole);
        QVERIFY(!whole.controller->isPasting());

        NoteEditorController::largePasteCharacters = 2000;
        Editor sliced(shortNote());
        sliced.caretAt(caret);
        int slices = 0;
        connect(&sliced.text(), &QTextDocument::contentsChange, this, [&](int, int, int added) { slices += added > 0; });
        paste(sliced);
        QVERIFY(sliced.controller->isPasting());
        QCOMPARE(shape(sliced.text()), before);  // read on another thread first
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isPasting(), test::workWait);
        QVERIFY2(slices > 2, qPrintable(QString::number(slices)));

        QCOMPARE(shape(sliced.text()), shape(whole.text()));
        QCOMPARE(sliced.view().selectedRange(), whole.view().selectedRange());
        // Every pasted table is hosted over its character, as after a paste at once.
        QVERIFY(hostedRects(whole).size() > 2);
        QCOMPARE(hostedRects(sliced), hostedRects(whole));
        const NoteDocument pasted = whole.read();
        QCOMPARE(sliced.read(), pasted);
        QCOMPARE(sliced.emitted.size(), 1);  // handed out once, whole

        // One undo step takes all of it away, and redo brings all of it back.
        QTest::keyClick(&sliced.view(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isPasting(), test::workWait);
        QCOMPARE(shape(sliced.text()), before);
        QCOMPARE(sliced.read(), shortNote().normalized());
        QTest::keyClick(&sliced.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(sliced.read(), pasted);
    }

    // A very long text is read for handing out a stretch per turn of the event loop once the
    // edits pause, and what goes out is what the whole text reads as; a key typed while it is
    // read starts the reading again after the next pause, with the key in.
    void longTextHandedOutOverSeveralTurns_data() {
        QTest::addColumn<bool>("typeMeanwhile");
        QTest::newRow("read to its end") << false;
        QTest::newRow("a key while it is read") << true;
    }
    void longTextHandedOutOverSeveralTurns() {
        QFETCH(bool, typeMeanwhile);
        putOnClipboard(pastedMarkdown(60), false);
        NoteEditorController::largePasteCharacters = 2000;
        NoteEditorController::longReadParagraphs = 100;
        NoteEditorController::readStretchTime = 0;
        Editor editor(shortNote());
        editor.caretAt(29);
        paste(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        QVERIFY(editor.text().blockCount() > 3 * 128);  // several stretches of 128 paragraphs
        kit_->clock.advance(1);
        QVERIFY(editor.emitted.isEmpty());  // a first stretch only
        if (typeMeanwhile) {
            QTest::keyClicks(&editor.view(), QStringLiteral("xy"));
            kit_->clock.advance(1);
        }
        const NoteDocument expected = noteDocumentFromText(editor.text());
        QTRY_COMPARE_WITH_TIMEOUT(editor.emitted.size(), 1, test::workWait);
        QCOMPARE(editor.emitted.first(), expected);
        QVERIFY(!editor.controller->isDocumentDirty());
        if (typeMeanwhile) QVERIFY(expected.plainText().contains(QStringLiteral("xy")));
    }

    // A key pressed while the paste goes in comes after all of it, where the caret is then.
    void keyMidPasteComesAfterThePaste() {
        putOnClipboard(pastedMarkdown(60), false);
        Editor whole(shortNote());
        whole.caretAt(29);
        paste(whole);
        QTest::keyClicks(&whole.view(), QStringLiteral("xy"));

        NoteEditorController::largePasteCharacters = 2000;
        Editor sliced(shortNote());
        sliced.caretAt(29);
        const int length = sliced.view().textLength();
        QSignalSpy changes(&sliced.text(), &QTextDocument::contentsChange);
        paste(sliced);
        QVERIFY(changes.wait(test::workWait));  // the first slice is in
        QVERIFY(sliced.view().textLength() > length);
        QVERIFY(sliced.controller->isPasting());
        QTest::keyClicks(&sliced.view(), QStringLiteral("xy"));
        QVERIFY(!sliced.controller->isPasting());
        QCOMPARE(shape(sliced.text()), shape(whole.text()));
        QCOMPARE(sliced.read(), whole.read());
    }

    // While the slices go in the caret waits where the paste was asked (a selection gone), and
    // once the last is in it stands after the paste, where typing goes on, as after a paste at
    // once.
    void caretWaitsWhereThePasteBegan_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("selectsToTheEnd");
        QTest::addColumn<int>("waits");
        QTest::newRow("end of a paragraph") << 29 << false << 29;
        QTest::newRow("empty paragraph") << 30 << false << 30;
        QTest::newRow("inside a paragraph") << 12 << false << 12;
        QTest::newRow("selected to the paragraph's end") << 12 << true << 29;
    }
    void caretWaitsWhereThePasteBegan() {
        QFETCH(int, caret);
        QFETCH(bool, selectsToTheEnd);
        QFETCH(int, waits);
        putOnClipboard(pastedMarkdown(60), false);
        Editor whole(shortNote());
        whole.caretAt(caret);
        if (selectsToTheEnd) QTest::keyClick(&whole.view(), Qt::Key_End, Qt::ShiftModifier);
        paste(whole);
        const NoteTextRange after = whole.view().selectedRange();
        QTest::keyClicks(&whole.view(), QStringLiteral("xy"));

        NoteEditorController::largePasteCharacters = 2000;
        Editor sliced(shortNote());
        sliced.caretAt(caret);
        if (selectsToTheEnd) QTest::keyClick(&sliced.view(), Qt::Key_End, Qt::ShiftModifier);
        QSignalSpy changes(&sliced.text(), &QTextDocument::contentsChange);
        paste(sliced);
        for (int slice = 0; slice < 3; ++slice) {
            QVERIFY(changes.wait(test::workWait));
            QVERIFY(sliced.controller->isPasting());
            QCOMPARE(sliced.view().selectedRange(), (NoteTextRange{waits, 0}));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isPasting(), test::workWait);
        QCOMPARE(sliced.view().selectedRange(), after);
        QTest::keyClicks(&sliced.view(), QStringLiteral("xy"));
        QCOMPARE(shape(sliced.text()), shape(whole.text()));
        QCOMPARE(sliced.read(), whole.read());
    }

    // The note closed while the paste goes in (its editor goes away) keeps all of it: what was
    // there before and the whole paste; so does one closed before the text was even read.
    void closingMidPasteKeepsEverything_data() {
        QTest::addColumn<bool>("afterFirstSlice");
        QTest::newRow("while slices go in") << true;
        QTest::newRow("while it is read") << false;
    }
    void closingMidPasteKeepsEverything() {
        QFETCH(bool, afterFirstSlice);
        putOnClipboard(pastedMarkdown(60), false);
        Editor whole(shortNote());
        whole.caretAt(29);
        paste(whole);
        const NoteDocument expected = whole.read();

        NoteEditorController::largePasteCharacters = 2000;
        QWidget window;
        std::optional<Note> saved;
        NoteEditorFields fields;
        fields.note = Note{QUuid::createUuid(), shortNote()};
        fields.setNote = [&](const Note& note) { saved = note; };
        QPointer<NoteEditorView> view = test::showEditorView(fields, window, {700, 500});
        QVERIFY(view);
        NoteEditorController& controller = view->controller();
        NoteTextView& text = *controller.textView();
        text.setSelectedRange({29, 0});
        const int length = text.textLength();
        QSignalSpy changes(text.document(), &QTextDocument::contentsChange);
        QTest::keyClick(&text, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(controller.isPasting());
        if (afterFirstSlice) {
            QVERIFY(changes.wait(test::workWait));
            QVERIFY(text.textLength() > length);
            QVERIFY(controller.isPasting());
        }
        delete view;
        QVERIFY(saved);
        QCOMPARE(saved->document, expected);
    }

    // Another note loaded into the editor drops a paste into the text it replaces.
    void anotherNoteLoadedDropsThePaste() {
        putOnClipboard(pastedMarkdown(60), false);
        NoteEditorController::largePasteCharacters = 2000;
        Editor editor(shortNote());
        editor.caretAt(29);
        QSignalSpy changes(&editor.text(), &QTextDocument::contentsChange);
        paste(editor);
        QVERIFY(changes.wait(test::workWait));
        QVERIFY(editor.controller->isPasting());
        const NoteDocument other = test::document({test::plain(QStringLiteral("Another note"))});
        editor.controller->setDocument(other);
        QVERIFY(!editor.controller->isPasting());
        QTest::qWait(50);
        QCOMPARE(editor.view().toPlainText(), QStringLiteral("Another note"));
        QCOMPARE(editor.read(), other.normalized());
    }

    // A long text keeps its scroll bar while a long paste goes in and when Qt lays it out again:
    // the bar going and coming back would widen the text and have all of it laid out anew.
    void longPasteKeepsTheScrollBar() {
        putOnClipboard(pastedMarkdown(600), false);
        NoteEditorController::largePasteCharacters = 2000;
        Editor editor(shortNote());
        editor.caretAt(29);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.view().verticalScrollBar()->isVisible(), test::workWait);
        ResizeCount resizes(editor.view().viewport());
        paste(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        QVERIFY(editor.text().characterCount() > NoteEditorController::steadyScrollBarCharacters);
        QVERIFY(editor.view().verticalScrollBar()->isVisible());
        editor.view().resize(700, 400);
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
        QVERIFY(editor.view().verticalScrollBar()->isVisible());
        QCOMPARE(resizes.count, 2);  // the bar came, the view widened
    }

    // Ctrl+Shift+Z of a long paste keeps a long text's bar as the paste going in does: from the
    // first stretch after the text is long, every report of a change finds the bar held. Left to
    // come and go with Qt's guess of the height, past about 21.5 million pixels (a 28 MB paste;
    // minutes to reach, so the bar is followed here) the guess overflows, the bar goes at every
    // report and all the text is laid out again each time.
    void longPastePutBackKeepsTheScrollBar() {
        putOnClipboard(pastedMarkdown(600), false);
        NoteEditorController::largePasteCharacters = 2000;
        // One slice a turn: a slice is at most twice the one before it, so the text is long before
        // the last slice comes back, however the machine timed the slices.
        NoteEditorController::pasteStepsTime = 0;
        Editor editor(shortNote());
        editor.caretAt(29);
        paste(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        QTest::keyClick(&editor.view(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.view().verticalScrollBar()->isVisible(), test::workWait);

        QScrollBar& bar = *editor.view().verticalScrollBar();
        int longBefore = 0, unheld = 0, length = editor.text().characterCount();
        connect(&editor.text(), &QTextDocument::contentsChange, this, [&] {
            if (length > NoteEditorController::steadyScrollBarCharacters) {
                ++longBefore;
                unheld += editor.view().verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn || !bar.isVisible();
            }
            length = editor.text().characterCount();
        });
        QTest::keyClick(&editor.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        QVERIFY2(longBefore > 0, "the text was never long mid-redo");
        QCOMPARE(unheld, 0);
        QVERIFY(bar.isVisible());
    }

    // Ctrl+Z of a sliced paste takes it out a slice per turn of the event loop, Ctrl+Shift+Z puts
    // it back the same way, and each ends where undo and redo of a paste at once end: the same
    // text and caret. A key pressed meanwhile, or a flush, first takes out the rest.
    void undoTakesThePasteOutOverSeveralTurns_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("end of a paragraph") << 29 << QString();
        QTest::newRow("empty paragraph") << 30 << QString();
        QTest::newRow("inside a paragraph, a key meanwhile") << 12 << QStringLiteral("key");
        QTest::newRow("end of a paragraph, a flush meanwhile") << 29 << QStringLiteral("flush");
    }
    void undoTakesThePasteOutOverSeveralTurns() {
        QFETCH(int, caret);
        QFETCH(QString, meanwhile);
        putOnClipboard(pastedMarkdown(60), false);
        Editor whole(shortNote());
        const QString before = shape(whole.text());
        whole.caretAt(caret);
        paste(whole);
        const QString pasted = shape(whole.text());
        QTest::keyClick(&whole.view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shape(whole.text()), before);
        const NoteTextRange undone = whole.view().selectedRange();

        NoteEditorController::largePasteCharacters = 2000;
        NoteEditorController::pasteStepsTime = 0;  // one slice a turn
        // The pasted text is handed out a stretch per turn too, and Ctrl+Z comes while it is read.
        NoteEditorController::longReadParagraphs = 100;
        NoteEditorController::readStretchTime = 0;
        Editor sliced(shortNote());
        sliced.caretAt(caret);
        paste(sliced);
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isPasting(), test::workWait);
        QCOMPARE(shape(sliced.text()), pasted);
        kit_->clock.advance(1);
        QCOMPARE(sliced.emitted.size(), 0);

        const int length = sliced.view().textLength();
        QSignalSpy changes(&sliced.text(), &QTextDocument::contentsChange);
        QTest::keyClick(&sliced.view(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(sliced.controller->isPasting());  // more to take out in the next turns
        QVERIFY(sliced.view().textLength() < length);
        QVERIFY(sliced.view().textLength() > whole.view().textLength());
        QVERIFY(changes.wait(test::workWait));
        QVERIFY(sliced.controller->isPasting());
        QVERIFY(changes.wait(test::workWait));
        QVERIFY(sliced.controller->isPasting());
        kit_->clock.advance(1);
        QCOMPARE(sliced.emitted.size(), 0);  // nothing handed out half way
        if (meanwhile == QStringLiteral("key")) {
            QTest::keyClicks(&sliced.view(), QStringLiteral("xy"));
            QTest::keyClicks(&whole.view(), QStringLiteral("xy"));
            QVERIFY(!sliced.controller->isPasting());
            QCOMPARE(shape(sliced.text()), shape(whole.text()));
            QCOMPARE(sliced.read(), whole.read());
            return;
        }
        if (meanwhile == QStringLiteral("flush")) {
            QCOMPARE(sliced.read(), shortNote().normalized());
            QVERIFY(!sliced.controller->isPasting());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isPasting(), test::workWait);
        QCOMPARE(shape(sliced.text()), before);
        QCOMPARE(sliced.view().selectedRange(), undone);
        QCOMPARE(sliced.read(), shortNote().normalized());
        const int undoneLength = sliced.view().textLength();

        QTest::keyClick(&whole.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shape(whole.text()), pasted);
        QTest::keyClick(&sliced.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(sliced.controller->isPasting());
        QVERIFY(sliced.view().textLength() > undoneLength);  // part of it back, the rest to come
        QVERIFY(sliced.view().textLength() < length);
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isPasting(), test::workWait);
        QCOMPARE(shape(sliced.text()), pasted);
        QCOMPARE(sliced.view().selectedRange(), whole.view().selectedRange());
        QCOMPARE(sliced.read(), whole.read());
    }

    // Media blocks before and after a long paste stay hosted over their characters as it goes in,
    // as Ctrl+Z takes it out and Ctrl+Shift+Z puts it back, and when a line is typed above them:
    // where a paste at once has them.
    void hostedBlocksFollowThePasteAndItsUndo() {
        const NoteDocument note = NoteMarkdown::parse(QStringLiteral(
            "# Tables around\n\nAbove.\n\n| A | B |\n| --- | --- |\n| 1 | 2 |\n\nMiddle.\n\n"
            "| C | D |\n| --- | --- |\n| 3 | 4 |\n\nBelow.\n"));
        const auto atWordsEnd = [](Editor& editor, const QString& words) {
            editor.caretAt(editor.text().find(words).selectionEnd());
        };
        putOnClipboard(pastedMarkdown(60), false);
        Editor whole(note);
        const QList<QRectF> before = hostedRects(whole);
        QCOMPARE(before.size(), 2);
        atWordsEnd(whole, QStringLiteral("Middle."));
        paste(whole);
        const QList<QRectF> pasted = hostedRects(whole);
        QVERIFY(pasted.size() > 4);

        NoteEditorController::largePasteCharacters = 2000;
        NoteEditorController::pasteStepsTime = 0;  // one slice a turn
        Editor sliced(note);
        QCOMPARE(hostedRects(sliced), before);
        atWordsEnd(sliced, QStringLiteral("Middle."));
        paste(sliced);
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isPasting(), test::workWait);
        QCOMPARE(hostedRects(sliced), pasted);
        QTest::keyClick(&sliced.view(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(sliced.controller->isPasting());
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isPasting(), test::workWait);
        QCOMPARE(hostedRects(sliced), before);
        QTest::keyClick(&sliced.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(sliced.controller->isPasting());
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isPasting(), test::workWait);
        QCOMPARE(hostedRects(sliced), pasted);

        for (Editor* editor : {&whole, &sliced}) {
            atWordsEnd(*editor, QStringLiteral("Above."));
            QTest::keyClick(&editor->view(), Qt::Key_Return);
            QTest::keyClicks(&editor->view(), QStringLiteral("A line"));
        }
        QCOMPARE(shape(sliced.text()), shape(whole.text()));
        QCOMPARE(hostedRects(sliced), hostedRects(whole));
        QVERIFY(hostedRects(sliced) != pasted);  // they moved down
    }

    // The window's own timers (the caret's blink, an animation's frames) run between any two
    // stretches of a long paste going in, and of its undo going out: none waits for two.
    void timersRunBetweenThePastesStretches() {
        putOnClipboard(pastedMarkdown(60), false);
        NoteEditorController::largePasteCharacters = 2000;
        NoteEditorController::pasteStepsTime = 0;  // one slice a turn
        Editor editor(shortNote());
        editor.caretAt(29);
        int ticks = 0;
        QTimer frames;
        connect(&frames, &QTimer::timeout, this, [&] { ++ticks; });
        frames.start(0);
        QList<int> ticksAtStretches;
        connect(&editor.text(), &QTextDocument::contentsChange, this,
                [&](int, int removed, int added) { if (removed != added) ticksAtStretches.append(ticks); });
        const auto noTwoStretchesInARow = [&] {
            QVERIFY2(ticksAtStretches.size() > 3, qPrintable(QString::number(ticksAtStretches.size())));
            for (qsizetype i = 1; i < ticksAtStretches.size(); ++i)
                QVERIFY2(ticksAtStretches[i] > ticksAtStretches[i - 1], qPrintable(QString::number(i)));
        };
        paste(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        noTwoStretchesInARow();
        ticksAtStretches.clear();
        QTest::keyClick(&editor.view(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        noTwoStretchesInARow();
        QCOMPARE(editor.read(), shortNote().normalized());
    }

    // Ctrl+Shift+Z puts a long paste back a stretch per turn, the window's timers running between
    // any two, each stretch with its looks as it comes back (no turn goes over the whole text
    // again), and ends with the text and looks of the paste; Ctrl+Z then takes it out again.
    void redoPutsThePasteBackInStyledStretches() {
        putOnClipboard(pastedMarkdown(60), false);
        NoteEditorController::largePasteCharacters = 2000;
        NoteEditorController::pasteStepsTime = 0;  // one slice a turn
        Editor editor(shortNote());
        editor.caretAt(29);
        const QString before = shape(editor.text());
        paste(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        const QString pasted = shape(editor.text());
        const NoteDocument pastedNote = editor.read();
        QTest::keyClick(&editor.view(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        QCOMPARE(shape(editor.text()), before);

        int ticks = 0;
        QTimer frames;
        connect(&frames, &QTimer::timeout, this, [&] { ++ticks; });
        frames.start(0);
        struct Report {
            int ticks, position, removed, added;
        };
        QList<Report> reports;
        connect(&editor.text(), &QTextDocument::contentsChange, this,
                [&](int position, int removed, int added) { reports.append({ticks, position, removed, added}); });
        QTest::keyClick(&editor.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(editor.controller->isPasting());
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        frames.stop();
        QVERIFY2(reports.size() > 3, qPrintable(QString::number(reports.size())));
        for (qsizetype i = 1; i < reports.size(); ++i) {
            const QString at = QString::number(i);
            QVERIFY2(reports[i].ticks > reports[i - 1].ticks, qPrintable(at));
            // A stretch may go back over the paragraph the one before it ended with, no further:
            // a code line's looks depend on the line after it, and where the slices (timed as
            // the paste went in) split a code block depends on the machine's speed.
            const int previousEnd = reports[i - 1].position + reports[i - 1].added - reports[i - 1].removed;
            QVERIFY2(reports[i].position >= editor.text().findBlock(previousEnd).position(), qPrintable(at));
        }
        QCOMPARE(shape(editor.text()), pasted);
        QCOMPARE(editor.read(), pastedNote);  // nothing read before the undo is taken for it

        QTest::keyClick(&editor.view(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        QCOMPARE(shape(editor.text()), before);
        QCOMPARE(editor.read(), shortNote().normalized());
    }

    // The text's own menu takes a long paste back whole and puts it back whole, as the keys do.
    void menuUndoAndRedoTakeTheWholePaste() {
        NoteEditorController::largePasteCharacters = 2000;
        putOnClipboard(pastedMarkdown(60), false);
        Editor editor(shortNote());
        const QString before = shape(editor.text());
        editor.caretAt(29);
        paste(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        const QString pasted = shape(editor.text());
        const auto choose = [&](const char* name) {
            QWidget* viewport = editor.view().viewport();
            const QPoint at(20, 20);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            QCoreApplication::sendEvent(viewport, &event);
            const QList<QMenu*> menus = editor.view().findChildren<QMenu*>();
            QVERIFY(!menus.isEmpty());
            QAction* action = menus.last()->findChild<QAction*>(QString::fromLatin1(name));
            QVERIFY(action);
            QVERIFY(action->isEnabled());
            action->trigger();
            menus.last()->close();
            QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isPasting(), test::workWait);
        };
        choose("edit-undo");
        QCOMPARE(shape(editor.text()), before);
        choose("edit-redo");
        QCOMPARE(shape(editor.text()), pasted);
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    const qsizetype defaultLimit_ = NoteEditorController::largePasteCharacters;
    const int defaultLongRead_ = NoteEditorController::longReadParagraphs;
    const double defaultStretch_ = NoteEditorController::readStretchTime;
    const double defaultStepsTime_ = NoteEditorController::pasteStepsTime;
};

QTEST_MAIN(NoteSlicedPasteTest)
#include "tst_note_sliced_paste.moc"
