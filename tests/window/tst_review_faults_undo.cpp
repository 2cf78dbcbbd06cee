#include "UndoTestSupport.h"
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardMoves.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "model/space/SpaceClipboard.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/SpaceLevelCanvas.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

SpacePlacement plainTextAt(double x, double y, std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement placement = test::card({PlacedText{QStringLiteral("t")}}, parent, x);
    placement.y = y;
    placement.width = 200;
    placement.height = 100;
    return placement;
}


}  // namespace

// Undo, the trash and the canvas's structural moves where a wait or a closing canvas could lose
// or misplace what the user asked for.
class ReviewFaultsUndoTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteEveryRecordForGoodFromTheList();
    void folderFanDragOutIsOneUndoableMove();
    void undoPressedDuringPasteWaitsForIt();
    void groupAndStackLandAfterTheLevelCloses_data();
    void groupAndStackLandAfterTheLevelCloses();

private:
    void start(const QList<SpacePlacement>& placements) { QVERIFY(window_->start(placements)); }
    // Runs the main thread with the window's clock moving, until `done` or a limit.
    bool runUntil(const std::function<bool()>& done);
    // Lets a second of the window's clock pass, with the main thread running.
    void settle();
    // A canvas of the window's level `container`, inside a window of its own.
    SpaceView* showLevel(const std::optional<QUuid>& container);
    void sendMouse(SpaceView& canvas, QEvent::Type type, QPointF scenePoint, Qt::MouseButtons buttons);

    std::unique_ptr<test::LibraryWindow> window_;
    std::unique_ptr<QWidget> host_;
    ContentView* view_ = nullptr;
};

void ReviewFaultsUndoTest::init() {
    window_ = std::make_unique<test::LibraryWindow>();
    view_ = window_->view.get();
    KitClock::setCurrent(window_->clock.get());
    Appearance::current().setReduceMotion(false);
}

void ReviewFaultsUndoTest::cleanup() {
    host_.reset();
    window_.reset();
    KitClock::setCurrent(nullptr);
}

bool ReviewFaultsUndoTest::runUntil(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
            window_->clock->advance(0.05);
            return done();
        },
        test::workWait);
}

void ReviewFaultsUndoTest::settle() {
    for (int i = 0; i < 20; ++i) {
        window_->clock->advance(0.05);
        QCoreApplication::processEvents();
    }
}

SpaceView* ReviewFaultsUndoTest::showLevel(const std::optional<QUuid>& container) {
    host_ = std::make_unique<QWidget>();
    host_->resize(1000, 700);
    auto* canvas = new SpaceView(host_.get());
    canvas->setCardLayer(makeSpaceCardLayer());
    canvas->resize(1000, 700);
    SpaceLevelCanvas::install(*view_, container, *canvas);
    host_->show();
    if (!QTest::qWaitForWindowExposed(host_.get())) return nullptr;
    settle();
    return canvas;
}

void ReviewFaultsUndoTest::sendMouse(SpaceView& canvas, QEvent::Type type, QPointF scenePoint,
                                     Qt::MouseButtons buttons) {
    const QPoint point = canvas.mapFromScene(scenePoint);
    QMouseEvent event(type, point, canvas.viewport()->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(canvas.viewport(), &event);
}

// MARK: Deleting for good

// Each deletion replaces the list the record came from: the record is taken before that happens.
void ReviewFaultsUndoTest::deleteEveryRecordForGoodFromTheList() {
    QList<SpacePlacement> cards;
    for (int i = 0; i < 3; ++i) cards.append(plainTextAt(300.0 * i, 0));
    start(cards);
    for (const SpacePlacement& card : cards) {
        QFuture<QList<DeletedPlacement>> deleting = view_->deletePlacements({card.id}, true);
        QVERIFY(runUntil([&] { return deleting.isFinished(); }));
    }
    QCOMPARE(view_->deletedRecords().size(), 3);

    // Walking the view's list as it stands when the walk starts, each entry handed in as it lies there.
    const QList<DeletedRecord> listed = view_->deletedRecords();
    for (const DeletedRecord& record : listed) {
        const auto inList = std::ranges::find(view_->deletedRecords(), record.id, &DeletedRecord::id);
        QVERIFY(inList != view_->deletedRecords().end());
        QFuture<void> deleting = view_->deleteRecordForGood(*inList);
        QVERIFY(runUntil([&] { return deleting.isFinished(); }));
    }
    QVERIFY(view_->deletedRecords().isEmpty());
    QVERIFY(!view_->isChangingLibrary());
    QVERIFY(QDir(QDir(window_->folder.path()).filePath(QStringLiteral("Trash/Records"))).entryList(QDir::Files).isEmpty());
}

// MARK: Dragging out of a folder card's fan

void ReviewFaultsUndoTest::folderFanDragOutIsOneUndoableMove() {
    const SpacePlacement folder = test::folderCard(QStringLiteral("Trips"));
    const SpacePlacement inside = plainTextAt(0, 0, folder.id);
    start({folder, inside});
    SpaceView* canvas = showLevel(std::nullopt);
    QVERIFY(canvas);

    const auto folderCard = [&]() -> SpaceFolderCard* {
        for (QGraphicsItem* item : canvas->scene()->items())
            if (auto* card = dynamic_cast<SpaceFolderCard*>(item)) return card;
        return nullptr;
    };
    QVERIFY(folderCard());
    // The focused folder card fans its items out (a click would open the folder).
    canvas->changeState([&](SpaceViewState& state) { state.focusedPlacementID = folder.id; });
    settle();

    const auto dragItemOut = [&] {
        SpaceFolderCard* card = folderCard();
        QVERIFY(card);
        const QPointF from = card->mapToScene(card->miniatureFrame(0).center());
        sendMouse(*canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 10; ++step)
            sendMouse(*canvas, QEvent::MouseMove, from + QPointF(40 * step, 30 * step), Qt::LeftButton);
        sendMouse(*canvas, QEvent::MouseButtonRelease, from + QPointF(400, 300), Qt::NoButton);
    };

    // While the library is busy the drag changes nothing and records nothing.
    view_->setChangingLibrary(true);
    dragItemOut();
    QCOMPARE(window_->placement(inside.id).parentID, std::optional(folder.id));
    QVERIFY(view_->undo().undoStack().isEmpty());
    view_->setChangingLibrary(false);
    settle();

    dragItemOut();
    QCOMPARE(window_->placement(inside.id).parentID, std::nullopt);
    QCOMPARE(test::stepNames(view_->undo().undoStack()), QStringList{QStringLiteral("Move")});
    QTRY_VERIFY_WITH_TIMEOUT(!view_->hasUnsavedChanges(), test::workWait);  // once the space is written

    QVERIFY(chooseUndoOrRedo(*window_, true));
    QCOMPARE(window_->placement(inside.id), inside);
    QVERIFY(view_->undo().undoStack().isEmpty());
}

// MARK: Undo and paste

// Undo chosen while a paste copies its files waits for the paste, then takes back the top step,
// which by then is the paste; nothing is applied halfway through and no step goes missing.
void ReviewFaultsUndoTest::undoPressedDuringPasteWaitsForIt() {
    const SpacePlacement card = plainTextAt(0, 0);
    start({card});
    view_->updateFrames({{card.id, SpaceFrame{500, 300, 200, 100, std::nullopt}}});
    QCOMPARE(test::stepNames(view_->undo().undoStack()), QStringList{QStringLiteral("Move")});

    // A file whose copy is looked for on the asset store's thread keeps the paste going for turns.
    SpaceCardCopy copy;
    copy.placements = {plainTextAt(0, 400), test::card({PlacedFile{uuid::random()}}, std::nullopt, 400)};
    view_->undo().registry().undo();
    QFuture<QList<QUuid>> pasting = view_->pasteCardCopy(copy, std::nullopt, QStringLiteral("Paste"), {});
    QVERIFY(runUntil([&] { return pasting.isFinished(); }));
    QVERIFY(runUntil([&] { return !view_->undo().redoStack().isEmpty() && !view_->isChangingLibrary(); }));

    const QList<QUuid> pasted = pasting.result();
    QCOMPARE(pasted.size(), 1);
    // The paste landed whole; the undo then took it back, and the move before it stays.
    QCOMPARE(test::stepNames(view_->undo().undoStack()), QStringList{QStringLiteral("Move")});
    QCOMPARE(test::stepNames(view_->undo().redoStack()), QStringList{QStringLiteral("Paste")});
    QVERIFY(!window_->exists(pasted[0]));
    QCOMPARE(window_->placement(card.id).x, 500.0);
}

// MARK: Group and stack survive the canvas

void ReviewFaultsUndoTest::groupAndStackLandAfterTheLevelCloses_data() {
    QTest::addColumn<bool>("grouping");
    QTest::newRow("group into folder") << true;
    QTest::newRow("stack into pile") << false;
}

// The folder level closes while the cards are still flying: what the user chose still happens.
void ReviewFaultsUndoTest::groupAndStackLandAfterTheLevelCloses() {
    QFETCH(bool, grouping);
    const SpacePlacement folder = test::folderCard(QStringLiteral("Desk drawer"));
    const SpacePlacement a = plainTextAt(0, 0, folder.id);
    const SpacePlacement b = plainTextAt(300, 0, folder.id);
    start({folder, a, b});
    view_->openFolderLevel(folder.id);
    QPointer<SpaceView> canvas = showLevel(folder.id);
    QVERIFY(canvas);
    canvas->changeState([&](SpaceViewState& state) { state.selectedIDs = {a.id, b.id}; });
    const SpacePlacement menuCard = canvas->inputs().space.placements.value(0);
    QCOMPARE(menuCard.id, a.id);
    grouping ? groupIntoFolder(*canvas, menuCard) : stackIntoPile(*canvas, menuCard);
    window_->clock->advance(0.1);
    QVERIFY(view_->undo().undoStack().isEmpty());  // still flying

    // The level closes, and the window drops its canvas.
    view_->closeFolderLevel();
    delete canvas.data();
    window_->clock->advance(1);
    QCoreApplication::processEvents();

    QCOMPARE(test::stepNames(view_->undo().undoStack()), QStringList{grouping ? QStringLiteral("Group") : QStringLiteral("Stack")});
    if (grouping) {
        const std::optional<QUuid> made = window_->placement(a.id).parentID;
        QVERIFY(made && *made != folder.id);
        QCOMPARE(window_->placement(*made).parentID, std::optional(folder.id));
        QCOMPARE(window_->placement(b.id).parentID, made);
    } else {
        QVERIFY(window_->placement(a.id).pileID.has_value());
        QCOMPARE(window_->placement(b.id).pileID, window_->placement(a.id).pileID);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!view_->hasUnsavedChanges(), test::workWait);
}

QUILLORY_TEST_MAIN(ReviewFaultsUndoTest)
#include "tst_review_faults_undo.moc"
