/*
 * Drives the card layer of a real canvas and checks what it draws, what it finds under a point and
 * what it asks of its host. Tests put placements into the canvas, act through mouse, keys,
 * accessibility or the gesture functions, and then read the view's state, the card views and the
 * recorded host calls. The host only records: a reported change does not come back as new
 * placements unless a test changes the inputs itself. Animations run on a manual clock, so a card
 * stays in mid-flight until the test advances the time. Space coordinates and layer coordinates
 * differ by `cardLayerOrigin`, which the expected numbers put at (29600, 23600).
 */
#include "canvas/SpaceViewFixture.h"
#include "canvas/cards/CardPiles.h"

#include "canvas/SpaceLiveZoom.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCanvasGestures.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpacePileLayers.h"
#include "canvas/cards/SpaceResizeSession.h"
#include "canvas/cards/SpaceSnapGuideLayer.h"
#include "canvas/cards/SpaceSpreadOverlay.h"
#include "platform/HapticFeedback.h"
#include "support/TestSupport.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/KitClock.h"

#include <QAccessible>
#include <QGraphicsScene>
#include <QKeyEvent>

using namespace quillory;
using test::SpaceCards;

namespace {

// The placement is taken from the shared `SpaceCards` builder, so it has the same content as other
// canvas tests use. Several expected centres and sizes below rest on the default 240 × 160.
SpacePlacement layerCard(double x, double y, double width = 240, double height = 160) {
    SpaceCards cards;
    cards.add(x, y, width, height);
    return cards.placements.constFirst();
}

// A pile of `count` cards at (x, y), bottom first; the ids come back in pile order.
QList<QUuid> addPile(QList<SpacePlacement>& placements, int count, double x, double y) {
    return test::addPile(placements, count, [&] { return layerCard(x, y); });
}

// A canvas drawing through the card layer, whose host records what the canvas asks of it.
struct LayerCanvas {
    // The callbacks set below capture `this`, so a `LayerCanvas` has to stay where it was built
    // and must not be copied or moved.
    test::Canvas canvas;
    // Not owned here: the view takes the layer over in the constructor, and this pointer only lets
    // the tests look into it.
    SpaceCanvasCardLayer* layer;
    QList<PileChange> piles;
    QList<QPointF> textRequests;
    QList<QUuid> deletedConnectors;
    QList<SpaceFrames> frames;
    // The id the host answers with when text is asked for. Emptying it plays a host that makes no
    // card.
    std::optional<QUuid> newText = uuid::random();

    LayerCanvas() {
        auto made = makeSpaceCardLayer();
        // The pointer has to be read before the layer is moved into the view, because `made` is
        // empty afterwards. The cast is unchecked and relies on the factory making exactly this
        // type.
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        // Starts from the callbacks already set and replaces only some of them, so whatever the
        // canvas fixture installed for the others is kept.
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.onPile = [this](const PileChange& change) { piles.append(change); };
        callbacks.onCreateText = [this](QPointF point) {
            textRequests.append(point);
            return newText;
        };
        callbacks.onDeleteConnector = [this](const QUuid& id) { deletedConnectors.append(id); };
        callbacks.onUpdateFrames = [this](const SpaceFrames& f) { frames.append(f); };
        // Each card has the same title, which is where the accessible name "Open Plan" further
        // down comes from.
        callbacks.cardTitle = [](const SpacePlacement&) { return QStringLiteral("Plan"); };
        // The delete is answered with a future that is already finished, so no test has to wait
        // for a host.
        callbacks.onDelete = [](const QSet<QUuid>&) { return QtFuture::makeReadyFuture(); };
        canvas.view->setCallbacks(callbacks);
    }
    SpaceView& view() { return *canvas.view; }
    void open(const QList<SpacePlacement>& placements, SpaceViewInputs inputs = {}) {
        Space space;
        space.placements = placements;
        canvas.open(space, std::move(inputs));
    }
    // The viewport point that shows a card layer point.
    QPoint at(QPointF layerPoint) { return view().viewportTransform().map(layerPoint).toPoint(); }
    // Changes go through the view rather than into its state directly, so that the layer gets to
    // follow them.
    void state(const std::function<void(SpaceViewState&)>& change) { view().changeState(change); }
};

}  // namespace

class CardLayerTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and puts in the manual clock and the haptic recorder, which `cleanup`
    // takes out again so that nothing keeps pointing at them.
    void init() { test::installTimeAndHaptics(clock_, haptics_, false); }
    void cleanup() { test::removeTimeAndHaptics(); }

    void pileMembersInPileOrder_data() {
        QTest::addColumn<QList<std::optional<qint64>>>("indexes");
        QTest::addColumn<QList<int>>("order");  // positions in the list, bottom first
        using Indexes = QList<std::optional<qint64>>;
        QTest::newRow("by index") << Indexes{2, 0, 1} << QList<int>{1, 2, 0};
        // The missing index ties with the explicit 0, and the tie is settled by list order:
        // position 1, then 2, then the card with index 1.
        QTest::newRow("absent counts as 0") << Indexes{1, std::nullopt, 0} << QList<int>{1, 2, 0};
        QTest::newRow("ties keep list order") << Indexes{1, 1, 0} << QList<int>{2, 0, 1};
    }
    void pileMembersInPileOrder() {
        QFETCH(QList<std::optional<qint64>>, indexes);
        QFETCH(QList<int>, order);
        const QUuid pile = uuid::random();
        // A card outside the pile comes first, so that a lookup that forgets to filter by pile
        // fails.
        QList<SpacePlacement> placements{layerCard(500, 0)};  // not in the pile
        for (const auto& index : indexes) {
            SpacePlacement p = layerCard(0, 0);
            p.pileID = pile;
            p.pileIndex = index;
            placements.append(p);
        }
        QList<QUuid> expected;
        // The positions count pile members only; the one added for the outside card skips it.
        for (int position : order) expected.append(placements[position + 1].id);
        const auto ids = [](const QList<SpacePlacement>& members) {
            QList<QUuid> result;
            for (const SpacePlacement& p : members) result.append(p.id);
            return result;
        };
        QCOMPARE(ids(pileMembers(placements, pile)), expected);
        // The free function and the prepared lookup must agree on the order, as drawing and
        // gestures would otherwise disagree about which card is on top.
        QCOMPARE(ids(SpacePileMembers(placements).members(pile)), expected);
        QVERIFY(SpacePileMembers(placements).members(uuid::random()).isEmpty());
    }

    void closedPileDrawsItsTopCardAndSpreadLiftsAll() {
        LayerCanvas c;
        QList<SpacePlacement> placements{layerCard(600, 0)};
        const QList<QUuid> pile = addPile(placements, 3, 0, 0);
        c.open(placements);
        // Four placements give two card views, the single card and the pile's top card. The
        // covered members have no view of their own and are drawn as layers of the top one.
        QCOMPARE(c.layer->cards().size(), 2);
        SpaceCardView* top = c.layer->card(pile.last());
        QVERIFY(top);
        QVERIFY(!c.layer->card(pile.first()));
        QVERIFY(top->pileLayers());
        QCOMPARE(top->pileLayers()->below().size(), 2);
        QCOMPARE(top->pileLayers()->below().first().id, pile[1]);  // nearest first
        QCOMPARE(top->pileBadge()->count(), 3);
        // Ordinary cards stay within 0 to 1 in z, which leaves room above them for the scrim at
        // 1000, the snap guides at 1500 and the spread cards at 2000.
        QVERIFY(top->zValue() >= 0 && top->zValue() < 1);

        // A selection and a focus are set first, so that the checks below prove that opening a
        // spread clears both.
        c.state([&](SpaceViewState& s) {
            s.selectedIDs = {placements[0].id};
            s.focusedPlacementID = placements[0].id;
        });
        openSpread(c.view(), *placements[1].pileID);
        QVERIFY(c.view().state().selectedIDs.isEmpty());
        QVERIFY(!c.view().state().focusedPlacementID);
        // Each of the three members has its own view now, plus the single card; the pile badge is
        // gone because no card stands for the pile any more.
        QCOMPARE(c.layer->cards().size(), 4);
        QCOMPARE(c.layer->scrim()->zValue(), 1000.0);
        QCOMPARE(c.layer->snapGuides()->zValue(), 1500.0);
        QVERIFY(c.layer->scrim()->isVisible());
        for (const QUuid& id : pile) {
            QCOMPARE(c.layer->card(id)->zValue(), 2000.0);
            QVERIFY(!c.layer->card(id)->pileBadge());
        }
        QVERIFY(c.layer->card(placements[0].id)->zValue() < 1);
        // The scrim's click closes the spread; the pile folds back into one card view, the
        // others gliding under it onto the pile first.
        const auto drawnCards = [&] {
            // Counts the items in the scene and not the layer's own list, since a view that is
            // still gliding away has left that list but is still drawn.
            int n = 0;
            for (QGraphicsItem* item : c.view().scene()->items())
                if (dynamic_cast<SpaceCardView*>(item)) ++n;
            return n;
        };
        closeSpread(c.view());
        // The layer drops the folded members at once, while their views stay in the scene until
        // the glide ends: two in the list against four drawn.
        QCOMPARE(c.layer->cards().size(), 2);
        QCOMPARE(drawnCards(), 4);
        clock_.advance(1);
        // Views removed with `deleteLater` go only when a deferred delete event is delivered. No
        // event loop does that here, so the events are sent by hand before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(drawnCards(), 2);
        closeSpread(c.view());  // nothing open: nothing happens
        QVERIFY(!c.view().state().spread);
    }

    void hintAndHiddenCard() {
        LayerCanvas c;
        Space empty;
        SpaceViewInputs inputs;
        inputs.space = empty;
        c.view().setInputs(inputs);  // not ready yet
        QVERIFY(!c.layer->emptySpaceHint()->isVisible());
        c.canvas.open(empty);
        QGraphicsItem* hint = c.layer->emptySpaceHint();
        QVERIFY(hint->isVisible());
        // The hint has a fixed place in the space, centred on (260, 220), and does not follow the
        // size of the window.
        QCOMPARE(hint->boundingRect().center(), QPointF(260, 220) + cardLayerOrigin);
        QCOMPARE(hint->boundingRect().width(), 420.0);
        QVERIFY(QFile::exists(test::saveGrab(*c.canvas.window, QStringLiteral("card-layer-empty"))));
        c.canvas.change([](SpaceViewInputs& in) { in.folder = SpaceFolderLevel{QStringLiteral("F"), false, {}, {}, {}}; });
        QVERIFY(!hint->isVisible());  // the open level shows its own hint

        const QList<SpacePlacement> placements{layerCard(0, 0), layerCard(400, 0)};
        c.canvas.change([&](SpaceViewInputs& in) {
            in.folder.reset();
            in.space.placements = placements;
            // Hiding leaves the placement in the space and only takes away its view; the hint
            // stays hidden too, as the space is not empty.
            in.hiddenPlacementID = placements[1].id;
        });
        QVERIFY(!hint->isVisible());
        QVERIFY(c.layer->card(placements[0].id));
        QVERIFY(!c.layer->card(placements[1].id));
        // Resetting the id is enough to bring the view back, without touching the placements.
        c.canvas.change([](SpaceViewInputs& in) { in.hiddenPlacementID.reset(); });
        QVERIFY(c.layer->card(placements[1].id));
        QVERIFY(!c.layer->backdrop()->flags().testFlag(QGraphicsItem::ItemIsFocusable));  // no board
    }

    void selectionTakesWholePiles() {
        LayerCanvas c;
        QList<SpacePlacement> placements{layerCard(600, 0)};
        const QList<QUuid> pile = addPile(placements, 3, 0, 0);
        c.open(placements);
        // A marquee drawn with the pointer over part of the pile's top card.
        QTest::mousePress(c.view().viewport(), Qt::LeftButton, {}, c.at(QPointF(29500, 23500)));
        // In space coordinates the drag runs from (-100, -100) to (50, 50), so it covers only a 50
        // × 50 corner of the top card.
        QTest::mouseMove(c.view().viewport(), c.at(QPointF(29650, 23650)));
        QVERIFY(c.view().state().marquee);
        QTest::mouseRelease(c.view().viewport(), Qt::LeftButton, {}, c.at(QPointF(29650, 23650)));
        // All three ids are selected although only the top card is drawn, so that later actions on
        // the selection reach the covered members as well.
        QCOMPARE(c.view().state().selectedIDs, QSet<QUuid>(pile.begin(), pile.end()));
        QVERIFY(!c.view().state().marquee);
        QVERIFY(c.view().state().isBuildingSelection);
        QVERIFY(c.view().state().focusedPlacementID);
        // For counting, a closed pile is one item: three selected ids give 1.
        QCOMPARE(selectedItemCount(c.view().state().selectedIDs, placements, SpacePileMembers(placements),
                                   std::nullopt),
                 1);

        // A press that moves under three points draws nothing and is a tap that clears the selection.
        QTest::mousePress(c.view().viewport(), Qt::LeftButton, {}, c.at(QPointF(29000, 23000)));
        // Two points of movement stay under the threshold, so no marquee appears and the release
        // counts as a click on empty canvas.
        QTest::mouseMove(c.view().viewport(), c.at(QPointF(29002, 23000)));
        QVERIFY(!c.view().state().marquee);
        QTest::mouseRelease(c.view().viewport(), Qt::LeftButton, {}, c.at(QPointF(29002, 23000)));
        QVERIFY(c.view().state().selectedIDs.isEmpty());
    }

    void dropInSpread_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QString>("outcome");
        // The distance is far beyond the floor on both axes, so the card must be stopped at the
        // edge of the space instead of landing where it was dropped.
        QTest::newRow("far upper left leaves") << 3 << QPointF(-90000, -90000) << "leave";
        QTest::newRow("inside reorders") << 3 << QPointF(0, 0) << "reorder";
        // When one of two cards leaves, a single card remains, which is no pile, so the spread has
        // to close.
        QTest::newRow("last but one out closes") << 2 << QPointF(3000, 0) << "close";
    }
    void dropInSpread() {
        QFETCH(int, size);
        QFETCH(QPointF, delta);
        QFETCH(QString, outcome);
        LayerCanvas c;
        QList<SpacePlacement> placements;
        const QList<QUuid> pile = addPile(placements, size, 0, 0);
        c.open(placements);
        openSpread(c.view(), *placements[0].pileID);
        // Copied before the drop, because the drop replaces the layout in the state and the checks
        // compare the two.
        const SpaceSpreadState spread = *c.view().state().spread;
        const QUuid moved = pile.first();
        QPointF by = delta;
        if (outcome == "reorder") {
            // Onto the top card's slot.
            const SpaceFrame from = spread.layout.frames[moved];
            // The slots are known only once the spread is laid out, so this row's delta is worked
            // out here. The extra 5 points make the drop miss the slot slightly; the card must
            // still take it exactly.
            const SpaceFrame to = spread.layout.frames[pile.last()];
            by = QPointF(to.x - from.x + 5, to.y - from.y + 5);
        }
        // The qualifier is needed: this test has the same name as the free function and would hide
        // it, so a plain call would look for the member.
        quillory::dropInSpread(c.view(), moved, by);
        QCOMPARE(c.piles.size(), 1);
        if (outcome == "leave") {
            const auto* leave = std::get_if<PileChange::Leave>(&c.piles[0].value);
            QVERIFY(leave);
            QCOMPARE(leave->id, moved);
            QVERIFY(leave->frame.x >= -29500 && leave->frame.y >= -23500);
            // The left floor for a card's corner, the same -29500 that limits a drag on the open
            // canvas.
            QCOMPARE(leave->frame.x, -29500.0);
            QVERIFY(!leave->frame.textScale);
            // The host has not changed the placements, so the smaller layout comes from the drop
            // itself. The centre is kept, so the remaining cards close up in place.
            QCOMPARE(c.view().state().spread->layout.frames.size(), 2);  // the rest, laid out again
            QCOMPARE(c.view().state().spread->center, spread.center);
        } else if (outcome == "reorder") {
            const auto* reorder = std::get_if<PileChange::Reorder>(&c.piles[0].value);
            QVERIFY(reorder);
            QCOMPARE(reorder->id, moved);
            // Positions count from the bottom, so the top slot is `size - 1`, which is 2 for three
            // cards.
            QCOMPARE(reorder->to, qint64(size - 1));
            // The moved card takes the top card's slot at once.
            QCOMPARE(c.view().state().spread->layout.frames[moved], spread.layout.frames[pile.last()]);
        } else {
            // Closing is not a change of its own: the host still hears of a card leaving, and the
            // closed spread is only view state.
            QVERIFY(std::holds_alternative<PileChange::Leave>(c.piles[0].value));
            QVERIFY(!c.view().state().spread);
        }
    }

    void spreadHeader() {
        LayerCanvas c;
        QList<SpacePlacement> placements;
        const QList<QUuid> pile = addPile(placements, 3, 0, 0);
        c.open(placements);
        SpaceSpreadOverlay header(c.view());
        // With no spread open the header counts 0, so it can be built before there is anything to
        // show.
        QCOMPARE(header.countText(), QStringLiteral("Pile of 0"));
        openSpread(c.view(), *placements[0].pileID);
        QCOMPARE(header.countText(), QStringLiteral("Pile of 3"));
        // Taking a card out through the inputs, as a change from elsewhere would, must reach the
        // open header without the spread being opened again.
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements[0].pileID.reset(); });
        QCOMPARE(header.countText(), QStringLiteral("Pile of 2"));
        QCOMPARE(header.closeButton()->accessibleName(), QStringLiteral("Close pile"));
        header.unstackButton()->click();
        QCOMPARE(c.piles.size(), 1);
        // The frames of the spread as laid out; the host ignores the card no longer in the pile.
        QCOMPARE(std::get<PileChange::Unstack>(c.piles[0].value).frames.size(), 3);
        QVERIFY(!c.view().state().spread);
        // A pile that shrinks below two while spread closes the spread by itself.
        openSpread(c.view(), *placements[1].pileID);
        // Two members are left at this point, just enough for a spread to stay open; taking one
        // more away leaves one, and the spread goes.
        QVERIFY(c.view().state().spread);
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements[1].pileID.reset(); });
        QVERIFY(!c.view().state().spread);
        Q_UNUSED(pile);
    }

    void unstackFromTheCardMenu() {
        LayerCanvas c;
        QList<SpacePlacement> placements;
        const QList<QUuid> pile = addPile(placements, 10, 100, 50);
        c.open(placements);
        c.state([&](SpaceViewState& s) { s.selectedIDs = {pile.last()}; });
        unstackPile(c.view(), *placements[0].pileID);
        // The step gets shorter as the pile grows. The three values fit 220 ms shared among the
        // cards with a limit of 45 ms: 220 / 10 is 22, 220 / 5 is 44, and 220 / 4 would be 55 but
        // is held to 45.
        QCOMPARE(unstackStepMilliseconds(10), 22);
        QCOMPARE(unstackStepMilliseconds(4), 45);
        QCOMPARE(unstackStepMilliseconds(5), 44);
        // The host gets all ten frames in a single change at the start. What follows is only
        // drawing, so stopping the flight would lose no positions.
        QCOMPARE(c.piles.size(), 1);
        QCOMPARE(std::get<PileChange::Unstack>(c.piles[0].value).frames.size(), 10);
        QCOMPARE(haptics_.performed, QList<HapticPattern>{HapticPattern::alignment});
        QVERIFY(c.view().state().selectedIDs.isEmpty());
        QCOMPARE(c.view().state().stackingCorner, QPointF(100, 50));
        // All ten cards are held on the pile's old corner, (100, 50), and are then let go one by
        // one by leaving this set.
        QCOMPARE(c.view().state().stackingIDs.size(), 10);

        // The ids still held mark the flight as running; without that guard a second call would
        // report the unstacking twice.
        unstackPile(c.view(), *placements[0].pileID);  // still flying: nothing
        QCOMPARE(c.piles.size(), 1);

        // Time does not move here, but callbacks that are due now get their turn.
        clock_.advance(0);      // the top card leaves at once
        clock_.advance(0.011);  // half a step on: every look below falls between two departures
        // Departures are 22 ms apart. The looks fall at 11 ms, 33 ms and so on, with one more at
        // 21 ms, 43 ms and so on, just before the next departure; the two advances of 10 and 12 ms
        // add up to one step.
        for (int left = 9; left >= 0; --left) {
            QCOMPARE(c.view().state().stackingIDs.size(), left);
            for (int i = 0; i < 10; ++i)
                QCOMPARE(c.view().state().stackingIDs.contains(pile[i]), i < left);  // top card first
            if (left > 0) {
                clock_.advance(0.010);
                QCOMPARE(c.view().state().stackingIDs.size(), left);
                clock_.advance(0.012);
            }
        }
    }

    void unstackUnderReducedMotion() {
        Appearance::current().setReduceMotion(true);
        LayerCanvas c;
        QList<SpacePlacement> placements;
        addPile(placements, 10, 100, 50);
        c.open(placements);
        // Other parts of the canvas may already be waiting on the clock, so the number is compared
        // with the one before instead of with 0.
        const int pending = clock_.pendingCallbacks();
        unstackPile(c.view(), *placements[0].pileID);
        QCOMPARE(c.piles.size(), 1);
        // The host is told as usual, but no card is held on the corner, no feedback is played and
        // nothing is scheduled.
        QVERIFY(c.view().state().stackingIDs.isEmpty());
        QVERIFY(haptics_.performed.isEmpty());
        QCOMPARE(clock_.pendingCallbacks(), pending);
    }

    void cardLook_data() {
        QTest::addColumn<QString>("moves");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity");
        QTest::newRow("rest") << "" << false << 1.0 << 1.0;
        // A card in both sets takes the departing scale of 0.12 and not the arriving 0.6.
        QTest::newRow("departing and arriving") << "da" << false << 0.12 << 0.0;
        QTest::newRow("arriving") << "a" << false << 0.6 << 0.0;
        // Reduced motion drops the scaling of arriving and removed cards and leaves them to the
        // fade alone. Departing cards keep 0.12 even then, as the next row shows.
        QTest::newRow("arriving, reduced") << "a" << true << 1.0 << 0.0;
        QTest::newRow("departing, reduced") << "d" << true << 0.12 << 0.0;
        QTest::newRow("removing") << "r" << false << 0.85 << 0.0;
        QTest::newRow("removing, reduced") << "r" << true << 1.0 << 0.0;
    }
    void cardLook() {
        QFETCH(QString, moves);
        QFETCH(bool, reduceMotion);
        QFETCH(double, scale);
        QFETCH(double, opacity);
        const SpacePlacement p = layerCard(0, 0);
        SpaceViewState state;
        // The letters in `moves` are independent, so one row can put a card into several sets at
        // once; an empty string leaves it at rest.
        if (moves.contains('d')) state.departingIDs.insert(p.id);
        if (moves.contains('a')) state.arrivingIDs.insert(p.id);
        if (moves.contains('r')) state.removingIDs.insert(p.id);
        const SpaceCardViewLook look = cardViewLook(state, p, false, reduceMotion);
        QCOMPARE(look.scale, scale);
        QCOMPARE(look.opacity, opacity);
        // Half of 240 × 160 added to the layer's origin: 29600 + 120 and 23600 + 80. It is the
        // same in every row, so scaling must not move the centre.
        QCOMPARE(look.center, QPointF(29720, 23680));
    }

    void cardOffsetsAndSelectionLook() {
        SpaceViewState state;
        const SpacePlacement departing = layerCard(100, 50, 200, 100);
        state.departingIDs = {departing.id};
        state.departureTarget = QPointF(-500, 300);
        // A departure is measured from the card's centre: the card at (100, 50), sized 200 × 100,
        // has its centre at (200, 100), and (-500, 300) less that is (-700, 200).
        QCOMPARE(cardViewLook(state, departing, false, false).offset, QPointF(-700, 200));
        const SpacePlacement stacking = layerCard(100, 50);
        state.stackingIDs = {stacking.id};
        state.stackingCorner = QPointF(0, 0);
        // Stacking is measured from corner to corner instead, so the card's size plays no part:
        // (0, 0) less (100, 50).
        QCOMPARE(cardViewLook(state, stacking, false, false).offset, QPointF(-100, -50));

        // Drawn: the card's centre in the layer, and the selection look only with two selected.
        LayerCanvas c;
        const QList<SpacePlacement> placements{layerCard(0, 0), layerCard(400, 0)};
        c.open(placements);
        SpaceCardView* first = c.layer->card(placements[0].id);
        QCOMPARE(first->shownCenter(), QPointF(29720, 23680));
        c.state([&](SpaceViewState& s) { s.selectedIDs = {placements[0].id}; });
        // A single selected card does not get the selection look, and the accessible state agrees
        // with what is drawn. The second card brings the look to both.
        QVERIFY(!first->chrome().cardFlags().isSelected);
        auto* accessible = QAccessible::queryAccessibleInterface(first);
        QVERIFY(accessible);
        QVERIFY(!accessible->state().selected);
        c.state([&](SpaceViewState& s) { s.selectedIDs.insert(placements[1].id); });
        QVERIFY(first->chrome().cardFlags().isSelected);
        QVERIFY(c.layer->card(placements[1].id)->chrome().cardFlags().isSelected);
        // The interface fetched earlier is asked again, so it has to read the card's present state
        // and not one copied when it was made.
        QVERIFY(accessible->state().selected);
    }

    void stackingCardsSpringFromTheCorner() {
        LayerCanvas c;
        const QList<SpacePlacement> placements{layerCard(400, 300)};
        c.open(placements);
        SpaceCardView* view = c.layer->card(placements[0].id);
        c.state([&](SpaceViewState& s) {
            s.stackingCorner = QPointF(0, 0);
            s.stackingIDs = {placements[0].id};
        });
        // A second is enough for the card to reach the corner, so the release below starts from
        // rest.
        clock_.advance(1);
        QCOMPARE(view->pos(), QPointF(29600, 23600));  // on the pile's corner
        c.state([&](SpaceViewState& s) { s.stackingIDs.clear(); });
        // Letting the card go must not move it in the same turn; a jump here would show as a
        // flicker before the spring.
        QCOMPARE(view->pos(), QPointF(29600, 23600));  // the spring starts where the card is
        clock_.advance(0.1);
        // A tenth of a second later it is on its way but has not passed its own place, which is
        // (400, 300) plus the layer's origin.
        QVERIFY(view->pos().x() > 29600 && view->pos().x() < 30000);
        clock_.advance(2);
        QCOMPARE(view->pos(), QPointF(30000, 23900));
    }

    void tintAndReducedMotionSpread() {
        LayerCanvas c;
        QList<SpacePlacement> placements;
        const QList<QUuid> pile = addPile(placements, 2, 0, 0);
        c.open(placements);
        const QColor theme = QColor::fromRgb(QRgb(SpaceTheme::accentColor(c.view().inputs().theme.id)));
        // The snap guides take the theme's accent in the space itself and the app's accent inside
        // a folder level, so the tint has to be renewed when the level changes.
        QCOMPARE(c.layer->snapGuides()->tint(), theme);
        c.canvas.change([](SpaceViewInputs& in) { in.folder = SpaceFolderLevel{QStringLiteral("F"), false, {}, {}, {}}; });
        QCOMPARE(c.layer->snapGuides()->tint(), AppAccent(c.view().isDark()));

        // Under reduced motion a spread opens with its cards already in place.
        Appearance::current().setReduceMotion(true);
        openSpread(c.view(), *placements[0].pileID);
        const SpaceFrame frame = c.view().state().spread->layout.frames[pile[0]];
        // The clock has not moved since the spread was opened, so the cards must have been placed
        // directly and not sent off on an animation.
        QCOMPARE(c.layer->card(pile[0])->pos(), QPointF(frame.x, frame.y) + cardLayerOrigin);
    }

    void hitTestsFindWhatIsDrawn() {
        LayerCanvas c;
        QList<SpacePlacement> placements{layerCard(0, 0)};
        const QList<QUuid> pile = addPile(placements, 3, 100, 0);
        // The cards overlap on purpose: the first spans x from 0 to 240, the pile from 100 to 340
        // and this one from 50 to 290. At x = 60 only the first and this one meet, and at 300 only
        // the pile is left.
        placements.append(layerCard(50, 0));  // above the first card where they overlap
        SpaceViewInputs inputs;
        c.open(placements, inputs);
        const auto at = [&](double x, double y) { return c.layer->cardAt(QPointF(x, y) + cardLayerOrigin); };
        QCOMPARE(at(10, 10), std::optional(placements[0].id));
        QCOMPARE(at(60, 10), std::optional(placements.last().id));
        QCOMPARE(at(300, 10), std::optional(pile.last()));  // never a covered member
        QCOMPARE(at(1000, 1000), std::nullopt);
        c.canvas.change([&](SpaceViewInputs& in) { in.hiddenPlacementID = placements.last().id; });
        // A hidden card must not catch the pointer, so the point falls through to the card below
        // it.
        QCOMPARE(at(60, 10), std::optional(placements[0].id));
        // An open spread is found first, at its displayed frames.
        openSpread(c.view(), *placements[1].pileID);
        const SpaceFrame spreadFrame = c.view().state().spread->layout.frames[pile[0]];
        // One point in from the corner is surely inside the frame. The lowest member is found
        // here, though it could not be hit while the pile was closed.
        QCOMPARE(at(spreadFrame.x + 1, spreadFrame.y + 1), std::optional(pile[0]));
    }

    void doubleClickStartsText() {
        LayerCanvas c;
        // The only card is far away, so the clicks land on empty canvas.
        c.open({layerCard(2000, 2000)});
        const QPoint point = c.at(QPointF(100, 50) + cardLayerOrigin);
        QTest::mouseClick(c.view().viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(c.view().viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(c.view().viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(c.textRequests, QList<QPointF>{QPointF(340, 50)});
        // The id from the host is selected and its title goes into editing in the same turn, so
        // typing can start at once.
        QCOMPARE(c.view().state().selectedIDs, QSet<QUuid>{*c.newText});
        QCOMPARE(c.view().state().editingTitleID, c.newText);

        // With an editor open, nothing is made.
        handleCanvasDoubleTap(c.view(), QPointF(100, 50) + cardLayerOrigin);
        QCOMPARE(c.textRequests.size(), 1);
        // Without a new id, the selection and editing stay as they were.
        c.state([](SpaceViewState& s) { s.editingTitleID.reset(); });
        c.newText.reset();
        createTextAt(c.view(), QPointF(0, 0));
        // The host was asked a second time but gave no id, and the selection still holds the one
        // card from before.
        QCOMPARE(c.textRequests.size(), 2);
        QCOMPARE(c.view().state().selectedIDs.size(), 1);
    }

    void connectorKeys() {
        LayerCanvas c;
        const QList<SpacePlacement> placements{layerCard(0, 0), layerCard(400, 0)};
        Connector line;
        line.start = ConnectorEnd::attachedTo(placements[0].id);
        // Both ends are attached to cards, so the line crosses the gap between them, from x = 240
        // to 400.
        line.end = ConnectorEnd::attachedTo(placements[1].id);
        SpaceViewInputs inputs;
        inputs.folder = SpaceFolderLevel{QStringLiteral("Board"), true, {}, {}, {}};
        inputs.connectors = {line};
        c.open(placements, inputs);
        QGraphicsObject* backdrop = c.layer->backdrop();
        // The backdrop can take the focus only on a board, where it receives the keys meant for a
        // selected connector.
        QVERIFY(backdrop->flags().testFlag(QGraphicsItem::ItemIsFocusable));
        const auto key = [&](int code, bool repeat = false) {
            QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, QString(), repeat);
            // The event goes straight to the backdrop, whatever has the focus. Whether it comes
            // back accepted tells if the key was used or left for others.
            c.view().scene()->sendEvent(backdrop, &event);
            return event.isAccepted();
        };
        c.state([&](SpaceViewState& s) { s.selectedConnectorID = line.id; });
        QVERIFY(key(Qt::Key_Delete));
        QVERIFY(!key(Qt::Key_Delete, true));  // held down: nothing more
        QCOMPARE(c.deletedConnectors, QList<QUuid>{line.id});
        QVERIFY(!c.view().state().selectedConnectorID);

        // The deleted line can be selected again because the recording host did not take it out of
        // the inputs.
        c.state([&](SpaceViewState& s) { s.selectedConnectorID = line.id; });
        QVERIFY(key(Qt::Key_Return));
        QCOMPARE(c.view().state().editingConnectorID, std::optional(line.id));
        QVERIFY(!key(Qt::Key_Return));   // already editing
        QVERIFY(!key(Qt::Key_Delete));   // the key goes to the label field
        // Escape drops the selection but leaves the label being edited; a second Escape finds
        // nothing selected and is passed on.
        QVERIFY(key(Qt::Key_Escape));
        QVERIFY(!c.view().state().selectedConnectorID);
        QCOMPARE(c.view().state().editingConnectorID, std::optional(line.id));
        QVERIFY(!key(Qt::Key_Escape));
        QCOMPARE(c.deletedConnectors.size(), 1);

        // On a board, a double click on a line edits its label instead of making text.
        c.state([](SpaceViewState& s) { s.editingConnectorID.reset(); });
        // (320, 80) is the middle of the gap, half way down both cards, and so a point on the
        // line.
        handleCanvasDoubleTap(c.view(), QPointF(320, 80) + cardLayerOrigin);
        QCOMPARE(c.view().state().editingConnectorID, std::optional(line.id));
        QVERIFY(c.textRequests.isEmpty());
    }

    void canvasOutlineFollowsTheSettledZoom() {
        const SpaceCanvasOutline settled = canvasEdgeOutline(QSizeF(60000, 48000), 2);
        QCOMPARE(settled.radius, 16.0);
        // The line gets thinner in layer units as the zoom grows, so it keeps its width on screen:
        // 0.75 at zoom 2 and 3 at zoom 0.5 both come to 1.5.
        QCOMPARE(settled.lineWidth, 0.75);
        QCOMPARE(settled.rect, QRectF(0, 0, 60000, 48000));
        QCOMPARE(canvasEdgeOutline(QSizeF(1, 1), 0.5).lineWidth, 3.0);
    }

    void accessibleCard() {
        LayerCanvas c;
        const QList<SpacePlacement> placements{layerCard(0, 0)};
        c.open(placements);
        auto* accessible = QAccessible::queryAccessibleInterface(c.layer->card(placements[0].id));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Open Plan"));
        QCOMPARE(accessible->role(), QAccessible::Button);
        auto* actions = accessible->actionInterface();
        QVERIFY(actions);
        // The first action is left out of the comparison; the order of the others is part of the
        // check.
        QCOMPARE(actions->actionNames().mid(1),
                 (QStringList{QStringLiteral("Delete"), QStringLiteral("Increase size"),
                              QStringLiteral("Decrease size")}));
        actions->doAction(QStringLiteral("Increase size"));
        QCOMPARE(c.frames.size(), 1);
        // One step adds 24 to each side, 240 × 160 becoming 264 × 184, and reports a single frame
        // change.
        QCOMPARE(c.frames[0][placements[0].id].width, 264.0);
        QCOMPARE(c.frames[0][placements[0].id].height, 184.0);
        actions->doAction(QStringLiteral("Delete"));
        // Deleting first marks the card as removing, which is what fades it out, so the mark has
        // to be there as soon as the action returns.
        QVERIFY(c.view().state().removingIDs.contains(placements[0].id));
    }

    void cardKeys() {
        LayerCanvas c;
        QList<SpacePlacement> placements{layerCard(0, 0), layerCard(400, 0)};
        addPile(placements, 2, 0, 400);
        c.open(placements);
        const auto key = [&](const QUuid& id, int code, Qt::KeyboardModifiers modifiers = {}) {
            QKeyEvent event(QEvent::KeyPress, code, modifiers);
            // Sent to the card's own item, so the card must have a view: a covered pile member
            // could not be used here.
            c.view().scene()->sendEvent(c.layer->card(id), &event);
            return event.isAccepted();
        };
        const QUuid a = placements[0].id;
        // An arrow without Alt is not accepted, which leaves it free for other uses; with Alt it
        // changes the size by the same 24 points as the accessible action.
        QVERIFY(!key(a, Qt::Key_Right));
        QVERIFY(key(a, Qt::Key_Right, Qt::AltModifier));
        QCOMPARE(c.frames.last()[a].width, 264.0);
        // This is the top card of the closed pile. The key is accepted, so it does not go on to do
        // something else, but no frame is reported and the count stays at 1.
        QVERIFY(key(placements[3].id, Qt::Key_Down, Qt::AltModifier));  // a closed pile's card: no change
        QCOMPARE(c.frames.size(), 1);

        // Escape: the spread first (the selection stays), then a multi-selection shrinks to the card.
        c.state([&](SpaceViewState& s) { s.selectedIDs = {a, placements[1].id}; });
        openSpread(c.view(), *placements[2].pileID);
        // Set a second time because opening the spread cleared it. The card must then lose the
        // spread and the selection in two separate presses.
        c.state([&](SpaceViewState& s) { s.selectedIDs = {a, placements[1].id}; });
        QVERIFY(key(a, Qt::Key_Escape));
        QVERIFY(!c.view().state().spread);
        QCOMPARE(c.view().state().selectedIDs.size(), 2);
        QVERIFY(key(a, Qt::Key_Escape));
        QCOMPARE(c.view().state().selectedIDs, QSet<QUuid>{a});
        // With only this card selected there is nothing left to undo, and the key is passed on.
        QVERIFY(!key(a, Qt::Key_Escape));

        // Return opens the editor of a sticky; with an editor open the keys are ignored.
        c.state([&](SpaceViewState& s) { s.editingTitleID = a; });
        QVERIFY(!key(a, Qt::Key_Return));
        // An open title editor on one card silences the keys of the others too, so typing cannot
        // resize a card.
        QVERIFY(!key(placements[1].id, Qt::Key_Right, Qt::AltModifier));
    }

    void grabOfSpaceWithPileAndSpread() {
        LayerCanvas c;
        QList<SpacePlacement> placements;
        for (int i = 0; i < 50; ++i) {
            // Ten columns and five rows at steps of 110 × 90. The last row ends at 40 + 360 + 72 =
            // 472, which leaves the two piles at y = 520 clear of the grid.
            SpacePlacement p = layerCard(40 + (i % 10) * 110, 40 + (i / 10) * 90, 96, 72);
            if (i % 7 == 3) p.content.value = Sticky{uuid::random(), QStringLiteral("Idea"), false, {}};
            placements.append(p);
        }
        addPile(placements, 4, 40, 520);
        const QList<QUuid> spread = addPile(placements, 3, 400, 520);
        // The helper makes pile cards at 240 × 160; they are made smaller here, before the canvas
        // opens, so that both piles suit the small grid cards.
        for (SpacePlacement& p : placements) {
            if (p.pileID) {
                p.width = 160;
                p.height = 110;
            }
        }
        c.canvas.resize({1200, 800});
        c.open(placements);
        c.view().applyCameraViewport({560, 400, 1});
        // Lets opening animations finish, so that the picture shows the cards at rest. The checks
        // ask only that a picture was written, not what it shows.
        clock_.advance(2);
        c.canvas.settle();
        const QString plain = test::saveGrab(*c.canvas.window, QStringLiteral("card-layer-space"));
        QVERIFY(QFile::exists(plain));
        openSpread(c.view(), *placements.last().pileID);
        clock_.advance(2);
        const QString opened = test::saveGrab(*c.canvas.window, QStringLiteral("card-layer-spread"));
        QVERIFY(QFile::exists(opened));
        QCOMPARE(c.layer->card(spread[0])->zValue(), 2000.0);
        Appearance::current().setDarkOverride(true);
        // The override and the view's own flag are set together, so that the cards and the canvas
        // behind them are both drawn dark.
        c.view().setDarkAppearance(true);
        closeSpread(c.view());
        clock_.advance(2);
        const QString dark = test::saveGrab(*c.canvas.window, QStringLiteral("card-layer-space-dark"));
        // The override reaches beyond this test, so it is taken back before the check: a failing
        // `QVERIFY` returns at once and would leave the following tests dark.
        Appearance::current().setDarkOverride(std::nullopt);
        QVERIFY(QFile::exists(dark));
    }

private:
    // Held by the test object and not by a single test, so the clock and the recorder outlive each
    // canvas that uses them.
    ManualClock clock_;
    HapticRecorder haptics_;
};

QUILLORY_TEST_MAIN(CardLayerTest)
#include "tst_card_layer.moc"
