/*
 * Checks the state kept behind the cards of a canvas: the drag, the hover, the connector and snap
 * guide layers that follow them, and the deletion of cards. The small objects are built on their
 * own and watched through signal spies or callbacks that append to lists. The deletion tests run
 * on a whole SpaceView, built by the Canvas fixture with four placed cards. Time passes only where
 * a test advances the manual clock, so each delay is tested just before and just after it ends.
 */
#include "support/TestSupport.h"

#include "canvas/SpaceDisplayLink.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardDeletion.h"
#include "canvas/cards/SpaceCardDrag.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceConnectorLayer.h"
#include "canvas/cards/SpaceResizeSession.h"
#include "canvas/cards/SpaceSnapGuideLayer.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QPromise>

using namespace quillory;

namespace {

SpaceSnapGuide guide(SpaceSnapGuide::Axis axis, double position, QList<double> marks) {
    return {axis, position, std::move(marks)};
}

// A card layer that only keeps the drag, as the real one does for the canvas's drag reset.
class DragOnlyLayer : public SpaceCardLayer {
public:
    explicit DragOnlyLayer(SpaceCardDrag& drag) : drag_(drag) {}
    void attach(SpaceView&) override {}
    void update() override {}
    // In deletingTheSelection the view knows the drag only through this layer, so this forward is
    // what lets a deletion put its translation and guides back to rest.
    void resetCardDrag() override { drag_.reset(); }

private:
    SpaceCardDrag& drag_;
};

// A canvas level, ready and visible, whose host records every delete and finishes it on request.
struct Canvas {
    // Declared before the view, which gets its links from this object's factory, so that it is
    // destroyed after the view.
    SpaceManualFrames frames;
    std::unique_ptr<SpaceView> view;
    QList<QSet<QUuid>> deletes;
    // One entry for each onDelete call. The promise has to be kept, because a QPromise destroyed
    // unfinished cancels the future that the view is waiting on.
    std::vector<std::unique_ptr<QPromise<void>>> pending;
    QList<QUuid> ids;

    Canvas() {
        SpaceViewEnvironment environment;
        environment.makeLink = frames.factory();
        view = std::make_unique<SpaceView>(nullptr, environment);
        SpaceViewCallbacks callbacks;
        // The callback captures this, so a Canvas must stay at the address where it was built.
        callbacks.onDelete = [this](const QSet<QUuid>& deleted) {
            deletes.append(deleted);
            pending.push_back(std::make_unique<QPromise<void>>());
            pending.back()->start();
            return pending.back()->future();
        };
        view->setCallbacks(callbacks);
        Space space;
        // Four cards in a row at x = 0, 300, 600 and 900. Each is 240 wide, which leaves a gap of
        // 60, so none overlap; ids[i] is the card at 300 * i.
        for (int i = 0; i < 4; ++i) {
            SpacePlacement placement;
            placement.content.value = PlacedNote{uuid::random(), NoteCardStyle::document};
            placement.x = 300 * i;
            placement.width = 240;
            placement.height = 160;
            space.placements.append(placement);
            ids.append(placement.id);
        }
        SpaceViewInputs inputs;
        inputs.space = space;
        // Deletion needs both flags: deletingIsRefused turns off one at a time and expects nothing
        // to be deleted.
        inputs.isReady = true;
        inputs.isVisible = true;
        view->setInputs(inputs);
    }
    // Finishes the promises of the deletes recorded so far. A continuation can be queued on the
    // event loop, and handling one event can queue another, so several passes are made before the
    // caller looks at the state.
    void finishDeletes() {
        for (auto& promise : pending) promise->finish();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace

class CardStateTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row. Views and guide layers are
    // given no clock by the tests, so the manual one has to be current before a test body builds
    // them. Motion is left on because the fade test expects opacities between 0 and 1.
    void init() {
        KitClock::setCurrent(&clock_);
        Appearance::current().setReduceMotion(false);
    }
    // The clock belongs to this test object, so the global pointer is cleared rather than left
    // pointing at it.
    void cleanup() { KitClock::setCurrent(nullptr); }

    void dragNotifiesOnlyOnChange() {
        SpaceCardDrag drag;
        QSignalSpy translations(&drag, &SpaceCardDrag::translationChanged);
        QSignalSpy guides(&drag, &SpaceCardDrag::guidesChanged);
        QSignalSpy lastGuides(&drag, &SpaceCardDrag::lastGuidesChanged);
        drag.setTranslation({0, 0});
        drag.setGuides({});
        // Counts cannot be negative, so a sum of 0 proves that none of the three signals fired
        // when the values already held were set again.
        QCOMPARE(translations.count() + guides.count() + lastGuides.count(), 0);

        const QList<SpaceSnapGuide> snapped{guide(SpaceSnapGuide::Axis::vertical, 10, {0, 50})};
        drag.setTranslation({4, 5});
        drag.setTranslation({4, 5});
        drag.setGuides(snapped);
        drag.setGuides({guide(SpaceSnapGuide::Axis::vertical, 10, {0, 50})});  // equal, element by element
        QCOMPARE(translations.count(), 1);
        QCOMPARE(guides.count(), 1);
        QCOMPARE(drag.lastGuides(), snapped);

        drag.setGuides({});  // the snap ends: the last guides stay for the fade
        // Two changes: the guides appeared, then went. The equal list set in between did not
        // count.
        QCOMPARE(guides.count(), 2);
        QCOMPARE(drag.lastGuides(), snapped);
        QCOMPARE(lastGuides.count(), 1);

        drag.setGuides(snapped);
        drag.reset();
        QCOMPARE(drag.translation(), QSizeF(0, 0));
        QVERIFY(drag.guides().isEmpty());
        QCOMPARE(drag.lastGuides(), snapped);
        // The spies have already counted earlier changes, so the second reset is measured against
        // this total and not against 0.
        const int before = translations.count() + guides.count();
        drag.reset();  // already at rest
        QCOMPARE(translations.count() + guides.count(), before);
    }

    void dragOffsetFollowsOnlyWhileDragging() {
        SpaceCardDrag drag;
        QList<QSizeF> applied;
        SpaceCardDragOffset offset(drag, [&](QSizeF size) { applied.append(size); });
        drag.setTranslation({10, 0});
        QVERIFY(applied.isEmpty());
        offset.setDragging(true);
        drag.setTranslation({20, 5});
        offset.setDragging(false);
        drag.setTranslation({30, 5});
        // Starting the drag applies the translation already there, {10, 0}. The move to {20, 5}
        // follows, and ending the drag applies {0, 0}. The later {30, 5} is not passed on.
        QCOMPARE(applied, (QList<QSizeF>{{10, 0}, {20, 5}, {0, 0}}));
        QCOMPARE(offset.offset(), QSizeF(0, 0));
    }

    void hoverFlags() {
        SpaceCardHover hover(clock_);
        const QUuid a = uuid::random();
        const QUuid b = uuid::random();
        QSignalSpy ids(&hover, &SpaceCardHover::cardIDChanged);
        hover.setHoveredCard(std::nullopt);  // none while none
        QCOMPARE(ids.count(), 0);

        // The reference is used again after b's flag has been asked for, so adding a flag must not
        // move the ones already handed out.
        SpaceCardHover::Flag& flagA = hover.flag(a);
        QVERIFY(!flagA.isOn());
        QCOMPARE(hover.flags().size(), 1);  // asked for once, kept
        QSignalSpy aChanges(&flagA, &SpaceCardHoverFlag::isOnChanged);
        hover.setHoveredCard(a);
        hover.setHoveredCard(a);
        QCOMPARE(ids.count(), 1);
        QCOMPARE(aChanges.count(), 1);
        hover.setHoveredCard(b);
        QVERIFY(!flagA.isOn());
        QVERIFY(hover.flag(b).isOn());
        // On, then off. Hovering a twice counted once, and moving to b is the second change.
        QCOMPARE(aChanges.count(), 2);
        QCOMPARE(hover.cardID(), std::optional(b));
    }

    void hoverHandOverAndExitDelay() {
        SpaceCardHover hover(clock_);
        const QUuid a = uuid::random();
        const QUuid b = uuid::random();

        hover.cardHoverChanged(a, true);
        hover.cardHoverChanged(a, false);
        hover.cardHoverChanged(b, true);  // straight onto B: at once
        QCOMPARE(hover.cardID(), std::optional(b));
        QVERIFY(!hover.flag(a).isOn());
        // Far longer than the 0.18 s exit delay, so an exit still pending for A would have cleared
        // the hover by now.
        clock_.advance(1);
        QCOMPARE(hover.cardID(), std::optional(b));  // A's exit never ran

        hover.cardHoverChanged(a, false);  // leaving a card that is not hovered
        QVERIFY(!hover.hasPendingExit());

        hover.cardHoverChanged(b, false);  // onto empty canvas
        // 0.17 s is still inside the delay; the further 0.02 s makes 0.19 s, which is past it.
        clock_.advance(0.17);
        QCOMPARE(hover.cardID(), std::optional(b));
        clock_.advance(0.02);
        QCOMPARE(hover.cardID(), std::nullopt);

        hover.cardHoverChanged(b, true);
        hover.cardHoverChanged(b, false);
        clock_.advance(0.1);
        hover.cardHoverChanged(b, true);  // back within 0.18 s
        clock_.advance(0.5);
        QCOMPARE(hover.cardID(), std::optional(b));

        hover.cardHoverChanged(b, false);
        // Drops the pending exit without carrying it out, so b is still the hovered card after the
        // delay has gone by.
        hover.cancelExit();  // the canvas goes away
        clock_.advance(0.5);
        QCOMPARE(hover.cardID(), std::optional(b));
    }

    void hoverReaderSeesItsOwnFlag() {
        SpaceCardHover hover(clock_);
        const QUuid a = uuid::random();
        QList<bool> seen;
        SpaceCardHoverReader reader(hover, a, [&](bool on) { seen.append(on); });
        hover.setHoveredCard(uuid::random());
        hover.setHoveredCard(a);
        hover.setHoveredCard(std::nullopt);
        // Hovering some other card leaves a's flag off as it was, so that step adds no entry of
        // its own between the first false and the true.
        QCOMPARE(seen, (QList<bool>{false, true, false}));
    }

    void connectorLayerMovesDraggedCards() {
        SpaceCardDrag drag;
        SpaceCardHover hover(clock_);
        const ConnectorElement a{uuid::random(), QRectF(0, 0, 100, 100)};
        const ConnectorElement b{uuid::random(), QRectF(200, 0, 100, 100)};
        QList<QList<ConnectorElement>> shown;
        QList<std::optional<QUuid>> hovered;
        SpaceConnectorLayer layer(drag, hover, [&](const QList<ConnectorElement>& elements, std::optional<QUuid> id) {
            shown.append(elements);
            hovered.append(id);
        });
        layer.setElements({a, b});
        drag.setTranslation({10, 10});  // nothing is dragged: not followed
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.last(), (QList<ConnectorElement>{a, b}));

        // The translation of {10, 10} set earlier is picked up as soon as b counts as dragged: b
        // moves from x = 200, y = 0 to 210, 10, while a stays put.
        layer.setDraggingIDs({b.id});
        QCOMPARE(shown.last(), (QList<ConnectorElement>{a, {b.id, QRectF(210, 10, 100, 100)}}));
        drag.setTranslation({0, 0});
        QCOMPARE(shown.last(), (QList<ConnectorElement>{a, b}));
        hover.setHoveredCard(a.id);
        QCOMPARE(hovered.last(), std::optional(a.id));
        // With no dragged IDs the translation of 5, 5 is applied to no element.
        QCOMPARE(connectorLayerElements({a, b}, {}, QSizeF(5, 5)), (QList<ConnectorElement>{a, b}));
    }

    void guidePath() {
        // At zoom 2 the line is 0.5 canvas points wide with a 1.5 halo; crosses reach 1.5 each way.
        QCOMPARE(snapGuideStrokes(2).lineWidth, 0.5);
        QCOMPARE(snapGuideStrokes(2).haloWidth, 1.5);
        // The marks are out of order on purpose: the line must run from the least to the greatest,
        // not from the first to the last. The origin is added to both the position and the marks.
        const QPainterPath vertical =
            snapGuidePath({guide(SpaceSnapGuide::Axis::vertical, 10, {40, 0, 100})}, QPointF(1000, 2000), 2);
        // The line is at x = 1000 + 10 and runs from y = 2000 to 2100. The crosses add 1.5 on each
        // side, giving 1008.5 with width 3, and 1998.5 with height 100 + 3.
        QCOMPARE(vertical.boundingRect(), QRectF(1008.5, 1998.5, 3, 103));
        QCOMPARE(vertical.elementAt(0), QPointF(1010, 2000));  // from the least mark
        QCOMPARE(vertical.elementAt(1), QPointF(1010, 2100));  // to the greatest
        const QPainterPath horizontal = snapGuidePath({guide(SpaceSnapGuide::Axis::horizontal, 5, {})}, {}, 1);
        QCOMPARE(horizontal.boundingRect(), QRectF(0, 5, 0, 0));  // no marks: a line from 0 to 0
    }

    void guideLayerFadesWithTheLastGuides() {
        SpaceCardDrag drag;
        SpaceSnapGuideLayer layer(drag, {29600, 23600}, 1, Qt::blue);
        QCOMPARE(layer.shownOpacity(), 0.0);
        drag.setGuides({guide(SpaceSnapGuide::Axis::vertical, 0, {0, 100})});
        clock_.advance(0.2);
        QCOMPARE(layer.shownOpacity(), 1.0);
        const QRectF drawn = layer.boundingRect();
        // Halfway along the guide: the layer's origin plus position 0 across and 50 down.
        QVERIFY(drawn.contains(QPointF(29600, 23650)));
        drag.reset();
        // 0.06 s falls inside the fade out; with the 0.1 s below, 0.16 s is enough to end it.
        clock_.advance(0.06);
        QVERIFY(layer.shownOpacity() > 0 && layer.shownOpacity() < 1);
        QCOMPARE(layer.boundingRect(), drawn);  // still the last guides while fading
        clock_.advance(0.1);
        QCOMPARE(layer.shownOpacity(), 0.0);
    }

    void deletingTheSelection() {
        Canvas canvas;
        SpaceCardHover hover(clock_);
        SpaceCardDrag drag;
        canvas.view->setCardLayer(std::make_unique<DragOnlyLayer>(drag));
        const QUuid a = canvas.ids[0], b = canvas.ids[1], c = canvas.ids[2];
        // Every field is given a value other than its resting one, so the checks after the
        // deletion can show that each was cleared.
        canvas.view->changeState([&](SpaceViewState& s) {
            s.selectedIDs = {a, b};
            s.focusedPlacementID = a;
            s.draggingIDs = {a};
            s.dropTargetID = c;
            s.isExitTargeted = true;
        });
        drag.setTranslation({30, 40});
        drag.setGuides({guide(SpaceSnapGuide::Axis::horizontal, 0, {0, 10})});
        hover.setHoveredCard(a);

        // b is part of the selection, so deleting it takes a along too.
        deleteCard(*canvas.view, hover, b);
        const SpaceViewState& state = canvas.view->state();
        QCOMPARE(state.removingIDs, (QSet<QUuid>{a, b}));
        QVERIFY(state.selectedIDs.isEmpty());
        QCOMPARE(state.focusedPlacementID, std::nullopt);
        QVERIFY(state.draggingIDs.isEmpty());
        QCOMPARE(state.dropTargetID, std::nullopt);
        QVERIFY(!state.isExitTargeted);
        QCOMPARE(drag.translation(), QSizeF(0, 0));
        QVERIFY(drag.guides().isEmpty());
        QCOMPARE(hover.cardID(), std::nullopt);

        clock_.advance(0.119);
        QVERIFY(canvas.deletes.isEmpty());  // never before the cards had 0.12 s to leave
        // 0.119 + 0.002 = 0.121 s, just past the wait.
        clock_.advance(0.002);
        QCOMPARE(canvas.deletes, (QList<QSet<QUuid>>{{a, b}}));
        QCOMPARE(canvas.view->state().removingIDs, (QSet<QUuid>{a, b}));  // until the host is done
        canvas.finishDeletes();
        QVERIFY(canvas.view->state().removingIDs.isEmpty());
    }

    void deletingAnUnselectedCardKeepsTheSelection() {
        Canvas canvas;
        SpaceCardHover hover(clock_);
        const QUuid a = canvas.ids[0], b = canvas.ids[1], c = canvas.ids[2];
        canvas.view->changeState([&](SpaceViewState& s) { s.selectedIDs = {a, b}; });
        // c lies outside the selection, so it goes alone and a and b stay selected.
        deleteCard(*canvas.view, hover, c);
        QCOMPARE(canvas.view->state().selectedIDs, (QSet<QUuid>{a, b}));
        deleteCard(*canvas.view, hover, a);  // a second removal runs beside the first
        clock_.advance(0.2);
        // Two calls in the order of the removals, not one merged set, although both waits were
        // running at once.
        QCOMPARE(canvas.deletes, (QList<QSet<QUuid>>{{c}, {a, b}}));
    }

    // Each row sets up a single obstacle on an otherwise deletable canvas, so a failing row names
    // the condition that was not respected.
    void deletingIsRefused_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("not ready") << "ready";
        QTest::newRow("hidden") << "visible";
        QTest::newRow("inline editor open") << "editing";
        QTest::newRow("resize gesture") << "resizing";
        QTest::newRow("resize session") << "session";
    }
    void deletingIsRefused() {
        QFETCH(QString, why);
        Canvas canvas;
        SpaceCardHover hover(clock_);
        const QUuid a = canvas.ids[0];
        if (why == "ready" || why == "visible") {
            SpaceViewInputs inputs = canvas.view->inputs();
            (why == "ready" ? inputs.isReady : inputs.isVisible) = false;
            canvas.view->setInputs(inputs);
        }
        canvas.view->changeState([&](SpaceViewState& s) {
            s.selectedIDs = {a};
            if (why == "editing") s.editingTitleID = canvas.ids[3];
            if (why == "resizing") s.isResizing = true;
            if (why == "session") {
                auto session = std::make_shared<SpaceResizeSession>();
                session->start = canvas.view->inputs().space.placements.first();
                s.resizeSession = session;
            }
        });
        deleteCard(*canvas.view, hover, a);
        // Well past the 0.12 s wait, so a deletion that was only delayed would show up here.
        clock_.advance(1);
        QVERIFY(canvas.deletes.isEmpty());
        QVERIFY(canvas.view->state().removingIDs.isEmpty());
        // A refusal leaves the selection as it was, unlike a deletion, which clears it.
        QCOMPARE(canvas.view->state().selectedIDs, QSet<QUuid>{a});
    }

    void removalOutlivesItsCanvas() {
        auto canvas = std::make_unique<Canvas>();
        SpaceCardHover hover(clock_);
        QList<QSet<QUuid>> deletes;
        SpaceViewCallbacks callbacks;
        // Replaces the fixture's callback, which writes into the Canvas and so could not be called
        // once that is gone. This one records into a local list that outlives it.
        callbacks.onDelete = [&](const QSet<QUuid>& ids) {
            deletes.append(ids);
            return QtFuture::makeReadyFuture();
        };
        canvas->view->setCallbacks(callbacks);
        const QUuid a = canvas->ids[0];
        deleteCard(*canvas->view, hover, a);
        // Destroys the view while the wait is still running; the host must be told of the delete
        // all the same.
        canvas.reset();
        clock_.advance(0.2);
        QCOMPARE(deletes, (QList<QSet<QUuid>>{{a}}));
    }

private:
    // Shared by all the tests and not set back between them, so they advance it by amounts and
    // never rely on an absolute time.
    ManualClock clock_;
};

QUILLORY_TEST_MAIN(CardStateTest)
#include "tst_card_state.moc"
