#include "NoteEditorTestSupport.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"
#include "support/KitTestEnvironment.h"
#include "support/ProcessWait.h"
#include "support/SmallLoadSlices.h"

#include <QAbstractTextDocumentLayout>
#include <QScopedValueRollback>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <limits>

using namespace quillory;

using test::Editor;
using test::shape;

namespace {

constexpr qsizetype noSlices = std::numeric_limits<qsizetype>::max();

// A note of every kind of block, about 40 KB of text: dozens of the smallest slices.
NoteDocument manyKindsNote() { return NoteMarkdown::parse(test::pastedMarkdown(100)); }

// The text laid out to its end.
bool laidOutToEnd(const QTextDocument& text) { return text.lastBlock().layout()->lineCount() > 0; }

}  // namespace

// A long note goes into its editor in slices, the event loop turning between them: it ends as the
// same note put in whole, and what is typed meanwhile goes out with all the rest of the note.
class NoteSlicedLoadTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        kit_ = std::make_unique<test::KitTestEnvironment>();
        slices_.emplace();
    }
    void cleanup() {
        slices_.reset();
        kit_.reset();
    }

    // The first part shows at once, the rest follows a slice per turn; the text, its styling, its
    // layout and what it reads as are those of the note put in whole, and the load left nothing
    // to undo.
    void longNoteGoesInInSlicesAsItWouldWhole() {
        const NoteDocument note = manyKindsNote();
        std::optional<QScopedValueRollback<qsizetype>> whole(std::in_place, NoteEditorController::slicedLoadCharacters, noSlices);
        Editor atOnce(note);
        QVERIFY(!atOnce.controller->isLoading());
        whole.reset();

        Editor sliced(note);
        QSignalSpy slices(sliced.controller.get(), &NoteEditorController::loadProgressed);
        QVERIFY(sliced.controller->isLoading());
        QVERIFY(sliced.text().characterCount() < atOnce.text().characterCount() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(!sliced.controller->isLoading(), test::workWait);
        QVERIFY2(slices.count() > 5, qPrintable(QString::number(slices.count())));
        QTRY_VERIFY_WITH_TIMEOUT(laidOutToEnd(sliced.text()) && laidOutToEnd(atOnce.text()), test::workWait);
        QCOMPARE(shape(sliced.text()), shape(atOnce.text()));
        QCOMPARE(sliced.controller->lastEmitted(), atOnce.controller->lastEmitted());
        QCOMPARE(sliced.text().documentLayout()->documentSize(), atOnce.text().documentLayout()->documentSize());
        QVERIFY(sliced.emitted.isEmpty());
        QVERIFY(!sliced.text().isUndoAvailable());
        // Its history starts once it is all in.
        sliced.caretAt(5);
        QTest::keyClicks(&sliced.view(), QStringLiteral("abc"));
        QVERIFY(sliced.text().isUndoAvailable());
        QTest::keyClick(&sliced.view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shape(sliced.text()), shape(atOnce.text()));
    }

    // Typing while the rest goes in: the hand-out waits for the whole note, and a flush meanwhile
    // (a save, leaving the note) hands out the typing with the rest of the note as it came. Typed
    // where the part in ends (Ctrl+End), the typing ends the whole note.
    void typingWhileLoadingGoesOutWithTheRest_data() {
        QTest::addColumn<bool>("flushedMeanwhile");
        QTest::addColumn<bool>("atTheEnd");
        QTest::newRow("handed out at the end of the load") << false << false;
        QTest::newRow("flushed while it goes in") << true << false;
        QTest::newRow("typed at the end, handed out at the end of the load") << false << true;
        QTest::newRow("typed at the end, flushed while it goes in") << true << true;
    }
    void typingWhileLoadingGoesOutWithTheRest() {
        QFETCH(bool, flushedMeanwhile);
        QFETCH(bool, atTheEnd);
        const NoteDocument note = manyKindsNote();
        const auto typeInto = [atTheEnd](Editor& editor) {
            editor.view().setFocus();
            if (atTheEnd) QTest::keyClick(&editor.view(), Qt::Key_End, Qt::ControlModifier);
            else editor.caretAt(editor.paragraph(2).position() + 4);
            QTest::keyClicks(&editor.view(), QStringLiteral(" typed early"));
        };
        NoteDocument expected;
        {
            const QScopedValueRollback whole(NoteEditorController::slicedLoadCharacters, noSlices);
            Editor atOnce(note);
            typeInto(atOnce);
            expected = atOnce.read();
        }
        Editor editor(note);
        QVERIFY(editor.controller->isLoading());
        typeInto(editor);
        kit_->clock.advance(1);  // past the hand-out's wait, and its longest
        QVERIFY(editor.controller->isLoading());
        QVERIFY(editor.emitted.isEmpty());
        if (flushedMeanwhile) {
            editor.controller->flushDocumentChange();
            QVERIFY(editor.controller->isLoading());
            QCOMPARE(editor.emitted.size(), 1);
            QCOMPARE(editor.emitted.last(), expected);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!editor.controller->isLoading(), test::workWait);
        QCOMPARE(editor.emitted.size(), 1);
        QCOMPARE(editor.emitted.last(), expected);
        QCOMPARE(editor.read(), expected);
    }

    // A note loaded over one still going in replaces it whole: nothing of the first comes after.
    void loadOverALoadReplacesIt() {
        Editor editor(manyKindsNote());
        QVERIFY(editor.controller->isLoading());
        const NoteDocument small = test::document({test::plain(QStringLiteral("Small"))});
        editor.controller->setDocument(small);
        QVERIFY(!editor.controller->isLoading());
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
        QCOMPARE(editor.text().toPlainText(), QStringLiteral("Small"));
        QCOMPARE(editor.read(), small);
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::optional<test::SmallLoadSlices> slices_;
};

QTEST_MAIN(NoteSlicedLoadTest)
#include "tst_note_sliced_load.moc"
