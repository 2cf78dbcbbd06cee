#include "MainWindowFixture.h"

#include "canvas/SpaceView.h"
#include "model/OrderedWrites.h"
#include "storage/SpaceStorage.h"
#include "support/ProcessWait.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QMouseEvent>
#include <QSemaphore>
#include <QTest>

using namespace quillory;

// A card dropped on the canvas is written off the window's thread, in order, and the saves that
// are asked for wait for that write and report what it did.
class SpaceDropWritesTest : public QObject, test::MainWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dropIsWrittenAfterTheWindowMovedOn();
    void quitRightAfterADropWaitsForIt();
    void quickDropsLandInOrder();
    void failedWriteIsReported();

private:
    SpaceView& canvas() { return body().spaceLevel(); }
    WindowLibrary& library() { return window_->library(); }
    QString spaceFile() const {
        return QDir(folder_->path()).filePath(window_->contentView().spaceIndex().entries.first().file);
    }
    // The card's x as the space's file holds it.
    std::optional<double> storedX() {
        const SpaceStorage storage{folder_->path()};
        const auto stored = storage.readSpaceFile(view().spaceIndex().entries.first().file);
        if (!stored || !*stored) return std::nullopt;
        const auto found = std::ranges::find((*stored)->placements, card_.id, &SpacePlacement::id);
        if (found == (*stored)->placements.end()) return std::nullopt;
        return found->x;
    }
    double shownX() { return std::ranges::find(view().space().placements, card_.id, &SpacePlacement::id)->x; }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPoint inWindow = canvas().viewport()->mapTo(window_.get(), at);
        QMouseEvent event(type, inWindow, window_->mapToGlobal(inWindow), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window_->windowHandle(), &event);
    }
    // Drags the card from `from` by `by` on the canvas and lets go: a drop.
    void drag(QPoint from, QPoint by) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            clock_->advance(0.02);
            mouse(QEvent::MouseMove, from + by * step / 4, Qt::NoButton, Qt::LeftButton);
        }
        mouse(QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
    }
    // Holds the library's file writer until `release` (writes asked for meanwhile wait).
    void holdWriter() {
        (void)OrderedWrites::shared().write<std::expected<void, int>>(QStringLiteral("held"), [this] {
            gate_.acquire();
            return std::expected<void, int>{};
        });
    }
    void releaseWriter() { gate_.release(); }

    SpacePlacement card_;
    QSemaphore gate_;
};

void SpaceDropWritesTest::init() {
    setUpWindow();
    card_ = test::card({PlacedText{QStringLiteral("Words")}});
    makeWindow(1, {card_});
    showAndLoad();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTRY_VERIFY(canvas().state().restoredSpaceID == view().space().id && !canvas().state().pendingViewport);
    clock_->advance(1);
    // An autosave of the opening may be writing the space off the window thread: each case starts on
    // the file it left.
    QTRY_VERIFY_WITH_TIMEOUT(!library().isWritingSpace() && !library().isAutosaveWaiting(), test::workWait);
}

void SpaceDropWritesTest::cleanup() {
    gate_.release(gate_.available() ? 0 : 1);
    OrderedWrites::shared().finish();
    tearDownWindow();
}

// While the file is being written the window has moved on: the card is shown where it went, and
// the file takes it once the write is done, then the window says it is saved.
void SpaceDropWritesTest::dropIsWrittenAfterTheWindowMovedOn() {
    const double before = shownX();
    QCOMPARE(storedX(), before);
    holdWriter();
    const QPoint middle = canvas().viewport()->rect().center();
    drag(middle, QPoint(80, 0));
    QVERIFY(shownX() > before);
    QVERIFY(library().isWritingSpace());
    QVERIFY(view().hasUnsavedChanges());
    releaseWriter();
    QTRY_VERIFY_WITH_TIMEOUT(!library().isWritingSpace(), test::workWait);
    QCOMPARE(storedX(), shownX());
    QVERIFY(!view().hasUnsavedChanges());
    QVERIFY(!view().saveFailed());
    QCOMPARE(view().statusMessage(), QStringLiteral("Saved"));
}

// Quitting right after a drop waits for its write: the file holds the drop when the save returns.
void SpaceDropWritesTest::quitRightAfterADropWaitsForIt() {
    const double before = shownX();
    const QPoint middle = canvas().viewport()->rect().center();
    drag(middle, QPoint(80, 0));
    QVERIFY(shownX() > before);
    QVERIFY(view().canCloseWindow());
    QVERIFY(!library().isWritingSpace());
    QCOMPARE(storedX(), shownX());
    QVERIFY(!view().hasUnsavedChanges());
}

// Two drops in quick succession: the file holds the second, whichever write ran.
void SpaceDropWritesTest::quickDropsLandInOrder() {
    const double before = shownX();
    holdWriter();
    const QPoint middle = canvas().viewport()->rect().center();
    drag(middle, QPoint(30, 0));
    const double first = shownX();
    QVERIFY(first > before);
    clock_->advance(1);  // no double click
    QCoreApplication::processEvents();
    mouse(QEvent::MouseMove, middle, Qt::NoButton, Qt::NoButton);
    drag(middle, QPoint(30, 0));  // the card still lies under the middle
    const double second = shownX();
    QVERIFY(second > first);
    releaseWriter();
    QTRY_VERIFY_WITH_TIMEOUT(!library().isWritingSpace(), test::workWait);
    QCOMPARE(storedX(), second);
    QVERIFY(!view().hasUnsavedChanges());
    QCOMPARE(view().statusMessage(), QStringLiteral("Saved"));
}

// A write that fails off the thread is reported as every failed save is; a save asked for then
// tries again and reports its own outcome.
void SpaceDropWritesTest::failedWriteIsReported() {
    const QString file = spaceFile();
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file));  // a folder where the file goes: it cannot be written
    test::StdoutCapture output;
    const QPoint middle = canvas().viewport()->rect().center();
    drag(middle, QPoint(80, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!library().isWritingSpace(), test::workWait);
    QVERIFY(view().saveFailed());
    QCOMPARE(view().statusMessage(), QStringLiteral("Could not save note or space"));
    QVERIFY(output.text().startsWith(QStringLiteral("Could not save note: ")));
    QVERIFY(view().hasUnsavedChanges());
    // Quitting still refuses while the space cannot be written.
    QVERIFY(!view().canCloseWindow());
    QVERIFY(view().saveFailed());

    QVERIFY(QDir(file).removeRecursively());
    QVERIFY(view().canCloseWindow());
    QVERIFY(!view().saveFailed());
    QCOMPARE(storedX(), shownX());
}

QUILLORY_TEST_MAIN(SpaceDropWritesTest)
#include "tst_space_drop_writes.moc"
