/*
 * Checks how cards on the canvas are dragged, stacked, dropped into containers and caught in a
 * marquee, and how the dot grid and the snap search compute their results. A test opens placements
 * in a real view, feeds gestures straight to the drag functions or as mouse events to the
 * viewport, then compares the view state, the layer's drag and the recorded callbacks. Gestures
 * run in the order press, moves, release, and the state left by one step is what the next one
 * builds on. Time and haptics are replaced for each test, so ticks can be counted and fades
 * stepped by hand. The last two tests compare a fast lookup with the plain model function on
 * random data.
 */
#include "canvas/SpaceViewFixture.h"
#include "canvas/cards/CardPiles.h"

#include "canvas/BoardDotGrid.h"
#include "canvas/SpaceLiveZoom.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCanvasGestures.h"
#include "canvas/cards/SpaceCardDrag.h"
#include "canvas/cards/SpaceCardDragSession.h"
#include "canvas/cards/SpaceCardDragging.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpaceSnapGuideLayer.h"
#include "model/space/SpacePiles.h"
#include "platform/HapticFeedback.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

using namespace quillory;
using test::SpaceCards;

namespace {

using Guides = QList<SpaceSnapGuide>;

// Builds the card in a throwaway SpaceCards and returns a copy of its placement, so the result
// outlives the helper. The tests tell cards apart by the id this gives them.
SpacePlacement movingCard(double x, double y, double width = 200, double height = 100,
                    PlacedContent content = test::noteContent()) {
    SpaceCards cards;
    cards.add(x, y, width, height, std::nullopt, std::move(content));
    return cards.placements.constFirst();
}

// A closed pile of `count` cards at (x, y), bottom first.
QList<QUuid> addMovingPile(QList<SpacePlacement>& placements, int count, double x, double y) {
    // The new cards end up at the back of `placements` in pile order, so afterwards
    // `placements.last()` is the top card, as is the last id returned.
    return test::addPile(placements, count, [&] { return movingCard(x, y); });
}

// Drops the order, because the dragged ids are held in a set while a pile's ids come as a list.
QSet<QUuid> setOf(const QList<QUuid>& ids) { return QSet<QUuid>(ids.begin(), ids.end()); }

// A canvas with the card layer whose host records every callback the drag can make.
struct DragCanvas {
    // Owns the view and so, through it, the layer. The callbacks below capture `this`, so a
    // DragCanvas has to stay where it was built and must not be copied or moved.
    test::Canvas canvas;
    // Not owned: the view takes the layer over in the constructor, and this pointer is valid as
    // long as `canvas` lives.
    SpaceCanvasCardLayer* layer;
    QList<PileChange> piles;
    QList<SpaceFrames> frames;
    QList<std::pair<QSet<QUuid>, QUuid>> intoFolder;
    QList<QSet<QUuid>> movedOut;

    // The typed pointer is taken before `made` is moved into the view, since `made` is empty
    // afterwards. The callbacks are read, changed and set back, which keeps whatever the test
    // canvas had already installed for the others.
    DragCanvas() {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        // The host carries pile changes out at once, as the window does.
        callbacks.onPile = [this](const PileChange& change) {
            piles.append(change);
            // Works on a copy of the inputs and hands it back only when the change altered
            // something. A drag that takes a card out of its pile therefore goes on against
            // placements in which the card is already loose.
            SpaceViewInputs inputs = canvas.view->inputs();
            if (change.apply(inputs.space.placements)) canvas.view->setInputs(inputs);
        };
        // Frames are only recorded, not written into the inputs, so the inputs keep the old
        // position after a drag and a test reads the new one from `frames`.
        callbacks.onUpdateFrames = [this](const SpaceFrames& f) { frames.append(f); };
        callbacks.onMoveToFolder = [this](const QSet<QUuid>& ids, const QUuid& id) { intoFolder.append({ids, id}); };
        canvas.view->setCallbacks(callbacks);
    }
    SpaceView& view() { return *canvas.view; }
    const SpaceViewState& state() { return canvas.view->state(); }
    // With `insideFolder` the space is shown as the level inside a folder, which makes moving out
    // possible; without it the same exit point is plain canvas. The viewport is the same for all
    // tests, and at its scale one window point equals one canvas point, so expected frames can be
    // written directly from pointer distances.
    void open(const QList<SpacePlacement>& placements, bool insideFolder = false) {
        SpaceViewInputs inputs;
        if (insideFolder) {
            SpaceFolderLevel level;
            level.name = QStringLiteral("Inside");
            level.onMoveOut = [this](const QSet<QUuid>& ids) { movedOut.append(ids); };
            inputs.folder = level;
        }
        Space space;
        space.placements = placements;
        space.viewport = SpaceViewport{300, 300, 1};
        canvas.open(space, std::move(inputs));
    }
    // Sums all four recorders, so a test that expects exactly 1 also proves that no second kind of
    // callback fired beside the expected one.
    int callbackCount() const {
        return int(piles.size() + frames.size() + intoFolder.size() + movedOut.size());
    }
    // The window point over a canvas point.
    QPointF window(QPointF canvasPoint) {
        // Two steps: the card layer's origin turns the canvas point into a scene point, which the
        // view transform maps into the viewport, and the viewport's origin then shifts it into the
        // window. Tests that send real mouse events to the viewport leave the last shift out.
        return view().viewportTransform().map(canvasPoint + cardLayerOrigin) + state().viewportOrigin;
    }
    // A whole gesture on `grabbed`: the press, the moves and the release at the last one.
    void drag(const SpacePlacement& grabbed, QPointF from, const QList<QSizeF>& steps) {
        // The zero translation is the press. It has to come first, because the drag threshold is
        // measured from there. With an empty `steps` the release falls on the press point and the
        // gesture is a click.
        cardDragChanged(*layer, {QSizeF(0, 0), from}, grabbed);
        QSizeF last(0, 0);
        for (const QSizeF& step : steps) {
            last = step;
            cardDragChanged(*layer, {step, from + QPointF(step.width(), step.height())}, grabbed);
        }
        cardDragEnded(*layer, {last, from + QPointF(last.width(), last.height())}, grabbed);
    }
    // What has to hold after any gesture, finished or given up: no cards in motion, no offset, no
    // guides and no target left over. A failed check normally returns from this helper only, so
    // the calling test carries on.
    void verifyRest() {
        QVERIFY(state().draggingIDs.isEmpty());
        QCOMPARE(layer->drag().translation(), QSizeF(0, 0));
        QVERIFY(layer->drag().guides().isEmpty());
        QVERIFY(!state().dropTargetID);
        QVERIFY(!state().isExitTargeted);
    }
};

}  // namespace

// Each slot builds its own canvas, so no selection or placement carries over between tests; only
// the clock and the haptic recorder are members, and they are installed anew before each test and
// each data row.
class CardMovingTest : public QObject {
    Q_OBJECT
private slots:
    // Must run before a canvas is built, so that the view and layer find the manual clock and the
    // recorder from the start. The tests count ticks from zero.
    void init() { test::installTimeAndHaptics(clock_, haptics_, true); }
    void cleanup() { test::removeTimeAndHaptics(); }

    // The threshold is a straight-line distance and includes its limit: 3 across and 4 down gives
    // the root of 9 + 16, exactly 5, and drags although neither axis reaches 5 alone.
    void dragStartsAtFivePoints_data() {
        QTest::addColumn<QSizeF>("move");
        QTest::addColumn<bool>("drags");
        QTest::newRow("4.9 across is a click") << QSizeF(4.9, 0) << false;
        QTest::newRow("5 across") << QSizeF(5, 0) << true;
        QTest::newRow("3 across, 4 down") << QSizeF(3, 4) << true;
    }
    // Runs one gesture through press, move and release and checks the state after each. Both
    // outcomes end with the card selected; they differ in whether a frame is reported.
    void dragStartsAtFivePoints() {
        QFETCH(QSizeF, move);
        QFETCH(bool, drags);
        DragCanvas c;
        const SpacePlacement a = movingCard(0, 0);
        const SpacePlacement b = movingCard(1000, 500);
        c.open({a, b});
        const QPointF at = c.window(QPointF(50, 50));

        // The press gives the card focus and changes nothing else.
        SpaceViewState expected = c.state();
        expected.focusedPlacementID = a.id;
        // The whole state is compared rather than single fields, so any other change made by the
        // press would show up here.
        cardDragChanged(*c.layer, {QSizeF(0, 0), at}, a);
        QCOMPARE(c.state(), expected);

        cardDragChanged(*c.layer, {move, at + QPointF(move.width(), move.height())}, a);
        QCOMPARE(c.state().draggingIDs.isEmpty(), !drags);
        QCOMPARE(c.layer->drag().translation(), drags ? move : QSizeF(0, 0));
        // Once dragging, coming back within five points keeps the cards with the pointer.
        if (drags) {
            cardDragChanged(*c.layer, {QSizeF(1, 0), at + QPointF(1, 0)}, a);
            QCOMPARE(c.layer->drag().translation(), QSizeF(1, 0));
            // Goes back to the full distance, so that the release and the expected frame below use
            // the same numbers.
            cardDragChanged(*c.layer, {move, at + QPointF(move.width(), move.height())}, a);
        }
        cardDragEnded(*c.layer, {move, at + QPointF(move.width(), move.height())}, a);
        if (drags) {
            QCOMPARE(c.frames.size(), 1);
            // The card started at (0, 0), so its new position equals the movement; size and text
            // scale stay as they were.
            QCOMPARE(c.frames[0].value(a.id), (SpaceFrame{move.width(), move.height(), 200, 100, std::nullopt}));
            QCOMPARE(c.state().selectedIDs, QSet<QUuid>{a.id});
        } else {
            // A click: the card becomes the selection, nothing is reported.
            QCOMPARE(c.callbackCount(), 0);
            QCOMPARE(c.state().selectedIDs, QSet<QUuid>{a.id});
        }
        c.verifyRest();
    }

    // Which cards go along depends on whether the grabbed card is part of the selection and on the
    // keys held at the time. Without a key, an unselected card leaves the selected ones where they
    // are.
    void movingSet_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<bool>("movesAll");
        QTest::newRow("unselected alone") << false << Qt::KeyboardModifiers{} << false;
        QTest::newRow("unselected with Shift joins") << false << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
        QTest::newRow("unselected with Control joins") << false << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
        QTest::newRow("selected moves the selection") << true << Qt::KeyboardModifiers{} << true;
    }
    // The selection holds one loose card and only the top card of a pile of three. When the
    // selection moves, the pile comes whole: 1 grabbed + 1 loose + 3 in the pile makes 5 ids.
    void movingSet() {
        QFETCH(bool, selected);
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(bool, movesAll);
        DragCanvas c;
        QList<SpacePlacement> placements{movingCard(0, 0), movingCard(600, 0)};
        const QList<QUuid> pile = addMovingPile(placements, 3, 0, 400);
        c.open(placements);
        const QUuid other = placements[1].id;
        c.view().changeState([&](SpaceViewState& s) {
            s.selectedIDs = {other, pile.last()};
            if (selected) s.selectedIDs.insert(placements[0].id);
        });
        // Set before the press, since the keys are asked from the view during the gesture and not
        // passed with it.
        c.canvas.keys = keys;
        c.drag(placements[0], c.window(QPointF(50, 50)), {QSizeF(0, 30)});
        QSet<QUuid> moved = {placements[0].id};
        if (movesAll) moved |= setOf(pile) | QSet<QUuid>{other};
        QCOMPARE(c.frames.size(), 1);
        // Only the ids are compared, so a snap along the way could not disturb the result.
        QCOMPARE(QSet<QUuid>(c.frames[0].keyBegin(), c.frames[0].keyEnd()), moved);
        // Building starts only when a key joined an unselected card to the others; dragging what
        // was already selected does not turn it on.
        QCOMPARE(c.state().isBuildingSelection, !selected && movesAll);
    }

    // First the left limit of the canvas for a group, then the conversion from window to canvas
    // points and the snap reach when zoomed out.
    void floorAndZoom() {
        DragCanvas c;
        const SpacePlacement left = movingCard(-29400, 0);
        const SpacePlacement right = movingCard(-29000, 300);
        c.open({left, right});
        c.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {left.id, right.id}; });
        // Dragged 300 left and 50 down: the left card stops on the floor, the group still follows down.
        c.drag(left, c.window(QPointF(-29350, 50)), {QSizeF(-300, 50)});
        QCOMPARE(c.frames.size(), 1);
        // The full move would end at -29400 - 300 = -29700. The limit is -29500, so the whole
        // group may go only 100 to the left, and the right card ends at -29000 - 100 = -29100.
        // Cutting each card off by itself would change the distance between them.
        QCOMPARE(c.frames[0].value(left.id).x, -29500.0);
        QCOMPARE(c.frames[0].value(left.id).y, 50.0);
        QCOMPARE(c.frames[0].value(right.id).x, -29100.0);

        // At zoom 0.5 a window point is two canvas points, and the snap reaches 16 canvas points.
        c.view().liveZoom().setScale(0.5);
        // 100 / 0.5 = 200 and -40 / 0.5 = -80.
        QCOMPARE(dragDelta(*c.layer, QSizeF(100, -40), {right.id}), QSizeF(200, -80));
        DragCanvas z;
        const SpacePlacement moving = movingCard(0, 0);
        // Its lines are at 300, 450 and 600, and the moving card's at 0, 100 and 200. Moved by 284
        // these become 284, 384 and 484: only the left edges are within reach, hence the single
        // guide below.
        const SpacePlacement near = movingCard(300, 1000, 300);  // only its left edge comes near
        const SpacePlacement far = movingCard(1000, 3000);
        z.open({moving, near, far});
        z.view().liveZoom().setScale(0.5);
        // 142 / 0.5 = 284, which is 16 from the edge at 300. The reach includes its limit, so this
        // is the farthest position that still snaps; in window points it is 8.
        SpaceSnapGuide::Snap snap = snappedDragDelta(*z.layer, QSizeF(142, 0), {moving.id}, moving);  // 284
        QCOMPARE(snap.translation, QSizeF(300, 0));
        QCOMPARE(snap.guides.size(), 1);
        snap = snappedDragDelta(*z.layer, QSizeF(141, 0), {moving.id}, moving);  // 282: 18 away
        QCOMPARE(snap.translation, QSizeF(282, 0));
        QVERIFY(snap.guides.isEmpty());
    }

    // One drag is led past two targets, because a tick depends on how the guides differ from the
    // earlier ones, not on the position alone. The targets lie far below, so only vertical lines
    // can match.
    void snapGuidesAndTicks() {
        DragCanvas c;
        const SpacePlacement moving = movingCard(0, 0);
        const SpacePlacement target = movingCard(300, 500);
        const SpacePlacement target2 = movingCard(600, 800);
        c.open({moving, target, target2});
        const QPointF at = c.window(QPointF(50, 50));
        cardDragChanged(*c.layer, {QSizeF(0, 0), at}, moving);
        // `dx` is the distance from the press, not from the previous move, so the calls below can
        // jump back and forth.
        const auto move = [&](double dx) {
            cardDragChanged(*c.layer, {QSizeF(dx, 0), at + QPointF(dx, 0)}, moving);
        };
        move(20);  // starts the drag, nothing near
        QVERIFY(c.layer->drag().guides().isEmpty());
        QVERIFY(haptics_.performed.isEmpty());
        // The left edge is at 296, 4 short of 300, so the translation becomes 300 while the
        // pointer stays at 296.
        move(296);  // snaps onto the target's left edge
        QCOMPARE(c.layer->drag().translation(), QSizeF(300, 0));
        QVERIFY(!c.layer->drag().guides().isEmpty());
        QCOMPARE(haptics_.performed, QList<HapticPattern>{HapticPattern::alignment});
        move(298);  // the same snap: the same guides, no tick
        QCOMPARE(haptics_.performed.size(), 1);
        move(596);  // another target: different guides, one more tick
        QCOMPARE(c.layer->drag().translation(), QSizeF(600, 0));
        QCOMPARE(haptics_.performed.size(), 2);
        const Guides last = c.layer->drag().guides();
        // The card's lines are at 450, 550 and 650, each 50 from the nearest target line at 400,
        // 500, 600 or 700.
        move(450);  // nothing near: no guides, no tick, the last guides stay
        QVERIFY(c.layer->drag().guides().isEmpty());
        QCOMPARE(c.layer->drag().lastGuides(), last);
        QCOMPARE(haptics_.performed.size(), 2);

        // Control switches snapping off; the floor still holds.
        c.canvas.keys = Qt::ControlModifier;
        // The same distance that snapped to 300 above now stays at 296, which shows that the key
        // is read again on each move and not just at the press.
        move(296);
        QVERIFY(c.layer->drag().guides().isEmpty());
        QCOMPARE(c.layer->drag().translation(), QSizeF(296, 0));
        QCOMPARE(haptics_.performed.size(), 2);
        // Control is still held, so the reported frame keeps the unsnapped 296.
        cardDragEnded(*c.layer, {QSizeF(296, 0), at + QPointF(296, 0)}, moving);
        QCOMPARE(c.frames.last().value(moving.id).x, 296.0);
        c.verifyRest();
    }

    // One row for each way a release can end. The last row and the ones where stacking or a target
    // is refused fall back to an ordinary move, which reports frames.
    void releaseDispatch_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("into a folder") << "folder";
        QTest::newRow("the last container wins") << "last container";
        QTest::newRow("a dragged folder is never its own target") << "itself";
        QTest::newRow("out of the open level") << "move out";
        QTest::newRow("the close area is canvas on the top level") << "top level";
        QTest::newRow("onto a card") << "stack";
        QTest::newRow("a group with a folder never stacks") << "group with folder";
        QTest::newRow("a group with a shape never stacks") << "group with shape";
        QTest::newRow("where it started") << "nowhere";
    }
    // Sets up one board with all kinds of target on it, then lets `kind` choose the grabbed card,
    // the set expected to move and the end point. Each release must lead to exactly one callback.
    void releaseDispatch() {
        QFETCH(QString, kind);
        DragCanvas c;
        QList<SpacePlacement> placements{movingCard(0, 0)};
        const QList<QUuid> pile = addMovingPile(placements, 2, 0, 300);
        // Folder A covers 1000 to 1300 across and 0 to 300 down, board B 1100 to 1400 and 100 to
        // 400, so they share an area. Their order in the list matters: B comes later and lies on
        // top.
        const SpacePlacement folderA = movingCard(1000, 0, 300, 300, test::folderContent());
        const SpacePlacement boardB = movingCard(1100, 100, 300, 300, test::boardContent());
        const SpacePlacement stackOn = movingCard(2000, 0);
        const SpacePlacement shape = movingCard(3000, 0, 100, 100, PlacedContent{DiagramShape{}});
        placements << folderA << boardB << stackOn << shape;
        const bool inside = kind == "move out";
        c.open(placements, inside);
        SpacePlacement grabbed = placements[0];
        QSet<QUuid> moving = {grabbed.id};
        // The centre of the 200 by 100 card, so the card's centre and the pointer arrive at the
        // same place, and both ways of finding a target agree.
        QPointF from = c.window(QPointF(100, 50));
        QPointF to;
        if (kind == "folder") {
            // Only the top card of the pile is selected, yet all of the pile is expected in the
            // folder.
            c.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {grabbed.id, pile.last()}; });
            moving |= setOf(pile);
            to = c.window(QPointF(1050, 50));
        } else if (kind == "last container") {
            // Inside both containers, while (1050, 50) in the row above lies in folder A alone.
            to = c.window(QPointF(1150, 150));
        } else if (kind == "itself") {
            grabbed = folderA;
            moving = {folderA.id};
            from = c.window(QPointF(1050, 50));
            // Still over the folder's own stored frame, and outside board B. Unless moving cards
            // are left out of the search, the folder would be dropped into itself.
            to = from + QPointF(10, 10);
        } else if (kind == "move out" || kind == "top level") {
            // Close to the view's top left corner, in window coordinates and independent of the
            // canvas. The same point serves both rows; only the open level decides whether it
            // means moving out.
            to = QPointF(10, 70) + c.state().viewportOrigin;
        } else if (kind == "stack") {
            to = c.window(QPointF(2100, 50));
        } else if (kind == "group with folder" || kind == "group with shape") {
            // The end point is over a card that would accept a stack, so it is the second member
            // of the group that prevents stacking.
            const QUuid other = kind == "group with folder" ? folderA.id : shape.id;
            c.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {grabbed.id, other}; });
            moving = {grabbed.id, other};
            to = c.window(QPointF(2100, 50));
        } else {
            to = from;
        }
        // Through the middle of the canvas so the drag starts whatever the end point.
        const QPointF via = c.window(QPointF(500, 2000));
        const auto step = [&](QPointF p) { return QSizeF(p.x() - from.x(), p.y() - from.y()); };
        cardDragChanged(*c.layer, {QSizeF(0, 0), from}, grabbed);
        cardDragChanged(*c.layer, {step(via), via}, grabbed);
        // In the last row this is a zero translation with the drag already running. Since coming
        // back does not end a drag, the release still reports the frames.
        cardDragChanged(*c.layer, {step(to), to}, grabbed);
        cardDragEnded(*c.layer, {step(to), to}, grabbed);

        QCOMPARE(c.callbackCount(), 1);
        if (kind == "folder") {
            QCOMPARE(c.intoFolder.value(0), std::make_pair(moving, folderA.id));
        } else if (kind == "last container") {
            QCOMPARE(c.intoFolder.value(0), std::make_pair(moving, boardB.id));
        } else if (kind == "move out") {
            QCOMPARE(c.movedOut.value(0), moving);
        } else if (kind == "stack") {
            QCOMPARE(c.piles.value(0), (PileChange{PileChange::Stack{moving, stackOn.id}}));
        } else {
            QCOMPARE(c.frames.size(), 1);
            QCOMPARE(QSet<QUuid>(c.frames[0].keyBegin(), c.frames[0].keyEnd()), moving);
            // A move must not set a text scale, or the text of a dropped card could change size.
            for (const SpaceFrame& f : std::as_const(c.frames[0])) QVERIFY(!f.textScale);
        }
        c.verifyRest();
    }

    // Follows one drag across all kinds of target. A tick marks arriving at a new target; staying
    // on it or leaving for empty canvas gives none, so the count rises from 1 to 4 over the six
    // distinct stops.
    void dropTargetWhileDragging() {
        DragCanvas c;
        const SpacePlacement moving = movingCard(0, 0);
        const SpacePlacement folderA = movingCard(1000, 0, 300, 300, test::folderContent());
        const SpacePlacement folderB = movingCard(2000, 0, 300, 300, test::folderContent());
        const SpacePlacement stackOn = movingCard(3000, 0);
        // Opened inside a folder, because the exit area used at the end does not count on the top
        // level.
        c.open({moving, folderA, folderB, stackOn}, true);
        c.canvas.keys = Qt::ControlModifier;  // no snapping, so every tick here is a target's
        const QPointF from = c.window(QPointF(100, 50));
        cardDragChanged(*c.layer, {QSizeF(0, 0), from}, moving);
        const auto moveTo = [&](QPointF to) {
            cardDragChanged(*c.layer, {QSizeF(to.x() - from.x(), to.y() - from.y()), to}, moving);
        };
        moveTo(c.window(QPointF(1100, 100)));
        QCOMPARE(c.state().dropTargetID, folderA.id);
        QCOMPARE(haptics_.performed.size(), 1);
        moveTo(c.window(QPointF(1150, 100)));  // the same target: no tick
        QCOMPARE(haptics_.performed.size(), 1);
        moveTo(c.window(QPointF(2100, 100)));
        QCOMPARE(c.state().dropTargetID, folderB.id);
        QCOMPARE(haptics_.performed.size(), 2);
        moveTo(c.window(QPointF(500, 1500)));  // off every target: none, no tick
        QVERIFY(!c.state().dropTargetID);
        QCOMPARE(haptics_.performed.size(), 2);
        // The grabbed card's centre over a card, the pointer elsewhere: a stacking target.
        moveTo(c.window(QPointF(3050, 50)));
        QCOMPARE(c.state().dropTargetID, stackOn.id);
        QCOMPARE(haptics_.performed.size(), 3);
        // The exit excludes other targets: the stacking target from the stop before has to be
        // cleared in the same step.
        moveTo(QPointF(40, 40) + c.state().viewportOrigin);
        QVERIFY(c.state().isExitTargeted);
        QVERIFY(!c.state().dropTargetID);
        QCOMPARE(haptics_.performed.size(), 4);
        cardDragEnded(*c.layer, {QSizeF(40, 40), QPointF(40, 40) + c.state().viewportOrigin}, moving);
        QCOMPARE(c.movedOut.size(), 1);
        c.verifyRest();
    }

    // A card of an opened pile is dragged on its own, even with other cards selected, and by its
    // place in the spread rather than its stored frame.
    void spreadCardNeitherSnapsNorTakesOthers() {
        DragCanvas c;
        QList<SpacePlacement> placements{movingCard(4000, 4000)};
        const QList<QUuid> pile = addMovingPile(placements, 3, 0, 0);
        c.open(placements);
        openSpread(c.view(), placements[1].pileID.value());
        // Selects the loose card and the middle card of the pile, neither of which is grabbed
        // below.
        c.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {placements[0].id, pile[1]}; });
        // The bottom card of the pile: index 0 is the loose card, and the pile follows it.
        const SpacePlacement grabbed = placements[1];
        // Lined up with the loose card, yet no snap.
        const SpaceSnapGuide::Snap snap = snappedDragDelta(*c.layer, QSizeF(3997, 0), {grabbed.id}, grabbed);
        QVERIFY(snap.guides.isEmpty());
        QCOMPARE(snap.translation, QSizeF(3997, 0));
        // While the pile is spread, the layout gives the card's place on screen, and the stored
        // frame is still that of the closed pile. The press and the expected drop position both
        // have to start from the shown place.
        const SpaceFrame shown = c.state().spread->layout.frames.value(grabbed.id);
        const QPointF from = c.window(QPointF(shown.x + 10, shown.y + 10));
        // Far out of the spread's box: the card leaves the pile where it was dropped.
        c.drag(grabbed, from, {QSizeF(0, 1500)});
        QCOMPARE(c.callbackCount(), 1);
        QCOMPARE(c.piles.size(), 1);
        const auto* leave = std::get_if<PileChange::Leave>(&c.piles[0].value);
        // Has to come before the reads below: `get_if` gives null for another kind of change, and
        // a failed check leaves the test here.
        QVERIFY(leave);
        QCOMPARE(leave->id, grabbed.id);
        QCOMPARE(leave->frame.y, shown.y + 1500);
        c.verifyRest();
    }

    // Alt, or Super where the window manager keeps Alt-drag for itself.
    void optionTakesACardOutOfItsPile_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Super") << Qt::KeyboardModifiers(Qt::MetaModifier);
        QTest::newRow("Alt and Super") << (Qt::AltModifier | Qt::MetaModifier);
    }
    // The card leaves the pile while the drag is starting, not at the release, and then travels
    // alone. The earlier selection is replaced by it.
    void optionTakesACardOutOfItsPile() {
        QFETCH(Qt::KeyboardModifiers, keys);
        DragCanvas c;
        QList<SpacePlacement> placements{movingCard(1000, 0)};
        const QList<QUuid> pile = addMovingPile(placements, 3, 0, 0);
        c.open(placements);
        c.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {placements[0].id}; });
        c.canvas.keys = keys;
        const SpacePlacement top = placements.last();
        const QPointF at = c.window(QPointF(50, 50));
        cardDragChanged(*c.layer, {QSizeF(0, 0), at}, top);
        cardDragChanged(*c.layer, {QSizeF(0, 20), at + QPointF(0, 20)}, top);
        // Checked before the release: the host has already applied the change, and the drag
        // continues with a card that is now loose.
        QCOMPARE(c.piles, (QList<PileChange>{PileChange{PileChange::Take{top.id}}}));
        QCOMPARE(c.state().selectedIDs, QSet<QUuid>{top.id});
        QCOMPARE(c.state().draggingIDs, QSet<QUuid>{top.id});
        cardDragEnded(*c.layer, {QSizeF(0, 20), at + QPointF(0, 20)}, top);

        // Option on a loose card changes nothing.
        c.piles.clear();
        c.drag(placements[0], c.window(QPointF(1050, 50)), {QSizeF(0, 20)});
        QVERIFY(c.piles.isEmpty());
        QCOMPARE(c.frames.last().size(), 1);
    }

    // Shift is no such key: the whole pile moves.
    void otherKeysMoveThePile() {
        DragCanvas c;
        QList<SpacePlacement> placements;
        const QList<QUuid> pile = addMovingPile(placements, 3, 0, 0);
        c.open(placements);
        c.canvas.keys = Qt::ShiftModifier;
        const SpacePlacement top = placements.last();
        const QPointF at = c.window(QPointF(50, 50));
        cardDragChanged(*c.layer, {QSizeF(0, 0), at}, top);
        cardDragChanged(*c.layer, {QSizeF(0, 20), at + QPointF(0, 20)}, top);
        QVERIFY(c.piles.isEmpty());
        QCOMPARE(c.state().draggingIDs, setOf(pile));
        cardDragEnded(*c.layer, {QSizeF(0, 20), at + QPointF(0, 20)}, top);
    }

    // While a title is being edited, a drag of 40 points, well beyond the threshold, reports
    // nothing and does not even give the card focus, as a press normally would.
    void busyCanvasOnlyResets() {
        DragCanvas c;
        const SpacePlacement a = movingCard(0, 0);
        c.open({a});
        c.view().changeState([&](SpaceViewState& s) { s.editingTitleID = a.id; });
        c.drag(a, c.window(QPointF(50, 50)), {QSizeF(40, 0)});
        QCOMPARE(c.callbackCount(), 0);
        QVERIFY(!c.state().focusedPlacementID);
        c.verifyRest();
    }

    // The same drag as in the tests above, but sent as mouse events to the viewport, which also
    // covers how the card view turns events into translations.
    void pointerDragThroughTheCardView() {
        DragCanvas c;
        const SpacePlacement a = movingCard(0, 0);
        const SpacePlacement b = movingCard(1000, 1000);
        c.open({a, b});
        QWidget* viewport = c.view().viewport();
        // Viewport coordinates, so without the window shift that DragCanvas::window adds. Rounding
        // to whole pixels does not affect the result, because the distances are taken from this
        // same point.
        const QPoint at = c.view().viewportTransform().map(cardLayerOrigin + QPointF(50, 50)).toPoint();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QVERIFY(c.state().isCardInteracting);
        QCOMPARE(c.state().focusedPlacementID, a.id);
        QTest::mouseMove(viewport, at + QPoint(20, 0));
        QTest::mouseMove(viewport, at + QPoint(40, 30));
        QCOMPARE(c.state().draggingIDs, QSet<QUuid>{a.id});
        // No line of the other card is near, so the translation is the pointer distance without a
        // snap.
        QCOMPARE(c.layer->drag().translation(), QSizeF(40, 30));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + QPoint(40, 30));
        QVERIFY(!c.state().isCardInteracting);
        QCOMPARE(c.frames.size(), 1);
        QCOMPARE(c.frames[0].value(a.id), (SpaceFrame{40, 30, 200, 100, std::nullopt}));
        c.verifyRest();
    }

    void gesturesLetGo_data() {
        QTest::addColumn<int>("how");  // 0 lost grab, 1 window to the back, 2 a modal opens
        QTest::newRow("grab lost") << 0;
        QTest::newRow("window deactivated") << 1;
        QTest::newRow("modal opened") << 2;
    }
    // A gesture can lose its end: the release may never come, or come after the gesture was
    // dropped. Each way of losing it has to put the state back at once, first for a card drag and
    // then for a marquee.
    void gesturesLetGo() {
        QFETCH(int, how);
        DragCanvas c;
        const SpacePlacement a = movingCard(0, 0);
        c.open({a});
        QWidget* viewport = c.view().viewport();
        const auto letGo = [&] {
            if (how == 0) {
                // The scene may have no grabber, hence the check. The card drag and the marquee
                // both go through this same path.
                if (QGraphicsItem* grabber = c.view().scene()->mouseGrabberItem()) grabber->ungrabMouse();
            } else {
                QEvent event(how == 1 ? QEvent::WindowDeactivate : QEvent::WindowBlocked);
                // Delivered directly and handled before the call returns, so the event can live on
                // the stack and the state can be checked right afterwards.
                QCoreApplication::sendEvent(&c.view(), &event);
            }
        };
        // A card drag half way.
        const QPoint onCard = c.view().viewportTransform().map(cardLayerOrigin + QPointF(50, 50)).toPoint();
        QTest::mousePress(viewport, Qt::LeftButton, {}, onCard);
        QTest::mouseMove(viewport, onCard + QPoint(30, 0));
        // Set by hand to see that a resize is given up as well, without having to carry one out.
        c.view().changeState([](SpaceViewState& s) { s.isResizing = true; });
        letGo();
        QVERIFY(!c.state().isCardInteracting);
        QVERIFY(!c.state().isResizing);
        c.verifyRest();
        // The late release must not bring the abandoned drag to an end: nothing may be reported
        // for it.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, onCard + QPoint(30, 0));
        QCOMPARE(c.callbackCount(), 0);

        // A marquee half way.
        const QPoint empty = c.view().viewportTransform().map(cardLayerOrigin + QPointF(600, 600)).toPoint();
        QTest::mousePress(viewport, Qt::LeftButton, {}, empty);
        // Goes from (600, 600) to (300, 300) on the canvas, far enough to start a band and clear
        // of the card.
        QTest::mouseMove(viewport, empty + QPoint(-300, -300));
        QVERIFY(c.state().marqueeBase);
        letGo();
        QVERIFY(!c.state().marqueeBase);
        QVERIFY(!c.state().marquee);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, empty + QPoint(-300, -300));
        QVERIFY(!c.state().marquee);
    }

    // Drives the marquee functions directly for the geometry and the selection, and the mouse only
    // at the end, where the starting distance matters.
    void marquee() {
        DragCanvas c;
        const SpacePlacement a = movingCard(0, 0);
        const SpacePlacement b = movingCard(400, 0);
        const SpacePlacement far = movingCard(3000, 3000);
        c.open({a, b, far});
        const QPointF origin = c.state().viewportOrigin;

        // The same rectangle from every corner.
        const QPointF topLeft = c.window(QPointF(-50, -50));
        const QPointF bottomRight = c.window(QPointF(250, 150));
        const QPointF topRight(bottomRight.x(), topLeft.y());
        const QPointF bottomLeft(topLeft.x(), bottomRight.y());
        std::optional<QRectF> first;
        // Both diagonals in both directions. The band has to be turned into a rectangle with
        // positive width and height, or three of the four would differ from the first.
        for (const auto& [start, end] : {std::pair{topLeft, bottomRight}, std::pair{bottomRight, topLeft},
                                         std::pair{topRight, bottomLeft}, std::pair{bottomLeft, topRight}}) {
            marqueeChanged(c.view(), start, end, origin, {});
            QVERIFY(c.state().marquee);
            if (!first) first = c.state().marquee;
            QCOMPARE(*c.state().marquee, *first);
            QCOMPARE(c.state().selectedIDs, QSet<QUuid>{a.id});
            marqueeEnded(c.view(), start, end, origin);
        }
        // The marquee is kept in scene coordinates, so the card layer's origin is part of it. The
        // size is 250 + 50 by 150 + 50.
        QCOMPARE(*first, QRectF(cardLayerOrigin + QPointF(-50, -50), QSizeF(300, 200)));
        // One card selected this way still counts as a multi-selection, and has the focus.
        QVERIFY(c.state().isBuildingSelection);
        QVERIFY(c.layer->isMultiSelecting());
        QCOMPARE(c.state().focusedPlacementID, a.id);

        // Shift keeps what was selected while the band sweeps over and off another card.
        c.canvas.keys = Qt::ShiftModifier;
        // The band from (380, -20) to (420, 20) covers just a 20 by 20 corner of the second card,
        // which starts at (400, 0). Touching a card is enough to select it.
        const QPointF start = c.window(QPointF(380, -20));
        marqueeChanged(c.view(), start, c.window(QPointF(420, 20)), origin, c.view().modifiers());
        QCOMPARE(c.state().selectedIDs, (QSet<QUuid>{a.id, b.id}));
        c.canvas.keys = {};
        // The band now ends at (390, -10), short of the second card, which drops out again. The
        // first card stays although Shift is no longer held: what to keep was decided when the
        // band began.
        marqueeChanged(c.view(), start, c.window(QPointF(390, -10)), origin, c.view().modifiers());
        QCOMPARE(c.state().selectedIDs, QSet<QUuid>{a.id});
        // The release is given a different end point from the last move, and the second card is
        // back in the selection, so the end point counts too.
        marqueeEnded(c.view(), start, c.window(QPointF(420, 20)), origin);
        QCOMPARE(c.state().selectedIDs, (QSet<QUuid>{a.id, b.id}));
        QVERIFY(c.state().selectedIDs.contains(*c.state().focusedPlacementID));

        // A band over nothing, without Shift, empties the selection and ends the building.
        marqueeChanged(c.view(), c.window(QPointF(1000, 1000)), c.window(QPointF(1100, 1100)), origin, {});
        marqueeEnded(c.view(), c.window(QPointF(1000, 1000)), c.window(QPointF(1100, 1100)), origin);
        QVERIFY(c.state().selectedIDs.isEmpty());
        QVERIFY(!c.state().isBuildingSelection);
        QVERIFY(!c.state().focusedPlacementID);

        // Under three points of pointer movement no band starts.
        QWidget* viewport = c.view().viewport();
        const QPoint empty = c.view().viewportTransform().map(cardLayerOrigin + QPointF(1000, 1000)).toPoint();
        QTest::mousePress(viewport, Qt::LeftButton, {}, empty);
        // 2 across and 2 down is about 2.83 points, under the limit of 3. The next move is exactly
        // 3 from the press and starts the band.
        QTest::mouseMove(viewport, empty + QPoint(2, 2));
        QVERIFY(!c.state().marqueeBase);
        QTest::mouseMove(viewport, empty + QPoint(3, 0));
        QVERIFY(c.state().marqueeBase);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, empty + QPoint(3, 0));
        QVERIFY(!c.state().marqueeBase);
    }

    // Dots are 20 canvas points apart, and 40 once the view is zoomed out below 0.7: 0.7 × 20 =
    // 14, but 0.69 × 40 = 27.6. At 0.1 even the wider spacing would give only 4 screen points, and
    // no dots are drawn.
    void dotGridStep_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("step");  // 0: no dots
        QTest::newRow("1") << 1.0 << 20.0;
        QTest::newRow("0.7") << 0.7 << 14.0;
        QTest::newRow("0.69") << 0.69 << 27.6;
        QTest::newRow("0.15") << 0.15 << 6.0;
        QTest::newRow("0.1") << 0.1 << 0.0;
    }
    // Checks spacing, phase and repetition. For the phase, 10 steps are added before taking the
    // remainder, since `fmod` keeps the sign of a negative value; a remainder just under a full
    // step counts as zero, because rounding can land on either side.
    void dotGridStep() {
        QFETCH(double, zoom);
        QFETCH(double, step);
        const QSizeF size(400, 300);
        // Follows the zoom, so that the canvas zero point shows up at the same place in the view
        // in each row.
        const QPointF offset(29600 * zoom - 3.25, 23600 * zoom - 1.5);
        const QList<QPointF> dots = BoardDotGrid::positions(size, offset, zoom, spaceCanvasOrigin);
        if (step == 0) {
            QVERIFY(dots.isEmpty());
            return;
        }
        QVERIFY(dots.size() > 1);
        // The first two dots are neighbours in one row, so the difference in x is the step.
        QVERIFY(qFuzzyCompare(dots[1].x() - dots[0].x(), step));
        // Canvas point (0, 0) lies on the grid: 3.25 and 1.5 screen points into the view.
        QVERIFY(std::abs(std::fmod(dots[0].x() - 3.25 + 10 * step, step)) < 1e-6 ||
                std::abs(std::fmod(dots[0].x() - 3.25 + 10 * step, step) - step) < 1e-6);
        // Scrolling by one step shows the same dots.
        const QList<QPointF> scrolled =
            BoardDotGrid::positions(size, offset + QPointF(step, step), zoom, spaceCanvasOrigin);
        QCOMPARE(scrolled.size(), dots.size());
        for (qsizetype i = 0; i < dots.size(); ++i) {
            QVERIFY(std::abs(scrolled[i].x() - dots[i].x()) < 1e-6);
            QVERIFY(std::abs(scrolled[i].y() - dots[i].y()) < 1e-6);
        }
    }

    // Compares the painted picture with the computed positions, which do not depend on how the
    // dots are painted. A tile out of phase would leave positions without a dot, or put dots into
    // the gaps.
    void dotGridTiledLooksTheSame() {
        // Far out on a large view the dots come from a tile; they land where the ellipses would.
        const QSize size(1280, 860);
        const double zoom = 0.2;  // a step of 8
        QVERIFY(BoardDotGrid::paintsTiled(QSizeF(size), zoom));
        QVERIFY(!BoardDotGrid::paintsTiled(QSizeF(size), 1.0));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // In its own block, so the painter is finished before the image is saved and read.
            QPainter painter(&image);
            BoardDotGrid::paint(painter, QSizeF(size), QPointF(1.5, 2.5), zoom, spaceCanvasOrigin, Qt::black);
        }
        // For looking at only; the test does not depend on whether saving works.
        image.save(test::outputFolder() + QStringLiteral("/dot_grid_tiled.png"));
        const QList<QPointF> dots = BoardDotGrid::positions(QSizeF(size), QPointF(1.5, 2.5), zoom, spaceCanvasOrigin);
        int dark = 0;
        for (const QPointF& dot : dots) {
            // The darkest pixel the dot's two-point circle touches.
            int darkest = 255;
            // A circle of radius 1 around the dot reaches into the pixels on both sides of it, so
            // the four pixels around the centre are tried. Taking the darkest allows for a circle
            // that is split between pixels.
            for (int dy = -1; dy <= 0; ++dy)
                for (int dx = -1; dx <= 0; ++dx) {
                    const QPoint pixel(int(std::floor(dot.x())) + dx, int(std::floor(dot.y())) + dy);
                    // Dots at the border may have pixels outside the image, which must not be
                    // read.
                    if (QRect(QPoint(0, 0), size).contains(pixel)) darkest = std::min(darkest, qGray(image.pixel(pixel)));
                }
            if (darkest < 160) ++dark;
            // Half way between two dots is blank.
            const QPoint between = (dot + QPointF(4, 4)).toPoint();
            if (QRect(QPoint(0, 0), size).contains(between)) QCOMPARE(qGray(image.pixel(between)), 255);
        }
        // A tenth of the dots may be missing or faint, which leaves room for those cut off at the
        // border.
        QVERIFY(dark > dots.size() * 9 / 10);
    }

    void grabOfADragWithGuides() {
        // A card dragged into line with two others, on a dotted board: the guides show, the card
        // follows the pointer.
        DragCanvas c;
        const SpacePlacement moving = movingCard(0, 0);
        const SpacePlacement left = movingCard(300, 300);
        const SpacePlacement below = movingCard(700, 200, 200, 160);
        c.open({moving, left, below});
        // Changes the inputs after opening, because the board level is set as a folder that has no
        // way out here.
        c.canvas.change([](SpaceViewInputs& in) {
            SpaceFolderLevel board;
            board.name = QStringLiteral("Board");
            board.isBoard = true;
            in.folder = board;
        });
        const QPointF at = c.window(QPointF(50, 50));
        cardDragChanged(*c.layer, {QSizeF(0, 0), at}, moving);
        cardDragChanged(*c.layer, {QSizeF(40, 40), at + QPointF(40, 40)}, moving);
        // Snaps on both axes at once: the left edge from 297 to 300, onto the left edge of one
        // card, and the bottom edge from 204 to 200, onto the top edge of the other. The
        // translation becomes (300, 100).
        cardDragChanged(*c.layer, {QSizeF(297, 104), at + QPointF(297, 104)}, moving);
        QCOMPARE(c.layer->drag().translation(), QSizeF(300, 100));
        QVERIFY(!c.layer->drag().guides().isEmpty());
        // The manual clock stands still by itself, so without this step the guides would not reach
        // full opacity and the picture would miss them.
        clock_.advance(0.2);  // the guides' fade in
        test::Canvas::settle();
        QCOMPARE(c.layer->snapGuides()->shownOpacity(), 1.0);
        test::saveGrab(*c.canvas.window, QStringLiteral("card_drag_guides"));
        // The release gets the pointer's own distance of 297, and the reported x is still the
        // snapped 300.
        cardDragEnded(*c.layer, {QSizeF(297, 104), at + QPointF(297, 104)}, moving);
        QCOMPARE(c.frames.last().value(moving.id).x, 300.0);
    }

    // The index must give the same translation and the same guides as the search through all
    // targets, also where several targets are equally near. Fixed seeds keep the cases the same
    // from run to run of one build.
    void snapIndexMatchesTheFullSnap() {
        QRandomGenerator random(23);
        // Whole numbers around zero, for 400 from -200 to 199. Whole coordinates make equal
        // distances frequent, which is where two searches are most likely to disagree.
        const auto coordinate = [&](int range) { return double(random.bounded(range)) - range / 2; };
        for (int round = 0; round < 200; ++round) {
            QList<QRectF> targets;
            const int count = random.bounded(1, 60);
            for (int i = 0; i < count; ++i)
                targets.append(QRectF(coordinate(400), coordinate(400), random.bounded(1, 120), random.bounded(1, 120)));
            const SpaceSnapIndex index(targets);
            const QRectF box(coordinate(400), coordinate(400), random.bounded(1, 200), random.bounded(1, 200));
            // Quarters are exact in binary, so they bring in fractions without rounding
            // differences between the two searches.
            const QSizeF translation(coordinate(100) + 0.25 * random.bounded(4), coordinate(100));
            const double threshold = 4 + random.bounded(12);
            // The threshold runs from 4 to 15, as the upper bound of `bounded` is not included.
            QCOMPARE(index.snap(box, translation, threshold), SpaceSnapGuide::snap(box, translation, threshold, targets));
        }
    }

    // The session prepares its lookup once per drag, while the model searches the placements for
    // each point. Both have to name the same target, or none, for points over cards, folders,
    // piles and empty canvas.
    void sessionStackTargetMatchesTheModel() {
        QRandomGenerator random(5);
        for (int round = 0; round < 50; ++round) {
            QList<SpacePlacement> placements;
            for (int i = 0; i < 30; ++i) {
                PlacedContent content = random.bounded(8) == 0 ? test::folderContent() : test::noteContent();
                placements.append(movingCard(random.bounded(600), random.bounded(600), 150, 100, content));
            }
            for (int p = 0; p < 3; ++p) addMovingPile(placements, 3, random.bounded(600), random.bounded(600));
            // Done before the session is built, so that both sides work on the same list in its
            // regular order.
            SpacePiles::normalize(placements);
            const QSet<QUuid> moving = {placements[random.bounded(int(placements.size()))].id};
            const SpaceCardDragSession session(placements, moving, SpacePileMembers(placements), std::nullopt);
            // Probes reach up to 799, while loose cards end at 749 at most, so points beyond them
            // are tried as well.
            for (int probe = 0; probe < 20; ++probe) {
                const QPointF point(random.bounded(800), random.bounded(800));
                QCOMPARE(session.stackTargetAt(point), SpacePiles::dropTarget(point, moving, placements));
            }
        }
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the generated moc
// code has to be included at the end, after the class.
QUILLORY_TEST_MAIN(CardMovingTest)
#include "tst_card_moving.moc"
