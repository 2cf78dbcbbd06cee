// A huge level on the canvas keeps card views only for the cards near the view and those the
// pointer, the keys or a gesture needs: the rest are drawn from their placements by the fill
// batch, and found, hit, selected, snapped to and revealed through their placements.
#include "canvas/SpaceViewFixture.h"

#include "canvas/SpaceCardCommands.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpaceShapeCard.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "canvas/cards/SpaceTextCard.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/space/FolderGradient.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/KitClock.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

using namespace quillory;

namespace {

constexpr int columns = 100;
constexpr double pitchX = 260, pitchY = 200;

SpacePlacement placedAt(PlacedContent content, double x, double y, QSizeF size = {240, 160}) {
    SpacePlacement placement;
    placement.id = uuid::random();
    placement.content = std::move(content);
    placement.x = x;
    placement.y = y;
    placement.width = size.width();
    placement.height = size.height();
    return placement;
}

// `count` stickies in rows of 100.
Space stickySpace(int count) {
    Space space{uuid::random(), std::nullopt, QStringLiteral("Huge"), {}};
    space.placements.reserve(count);
    for (int i = 0; i < count; ++i) {
        Sticky sticky;
        sticky.text = QStringLiteral("Card %1").arg(i);
        space.placements.append(placedAt(PlacedContent{sticky}, (i % columns) * pitchX, (i / columns) * pitchY));
    }
    return space;
}

QRectF frameOf(const SpacePlacement& p) { return {p.x, p.y, p.width, p.height}; }

// A canvas drawn by the real card layer, its cards the real card kinds (notes from `notes`).
struct HugeCanvas {
    test::Canvas canvas;
    SpaceCanvasCardLayer* layer;
    QHash<QUuid, Note> notes;
    QList<SpaceFrames> frames;

    HugeCanvas() {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.onUpdateFrames = [this](const SpaceFrames& f) { frames.append(f); };
        callbacks.cardContent = [this](const SpacePlacement& p) -> std::unique_ptr<QGraphicsItem> {
            if (const auto* sticky = p.content.as<Sticky>()) return std::make_unique<SpaceStickyCard>(*sticky, p.id);
            if (const auto* text = p.content.as<PlacedText>())
                return std::make_unique<SpaceTextCard>(text->text, textCardFontSize(p));
            if (const auto* shape = p.content.as<DiagramShape>()) return std::make_unique<SpaceShapeCard>(*shape);
            if (const auto* folder = p.content.as<Folder>()) {
                SpaceFolderCard::Fields fields;
                fields.name = folder->name;
                fields.gradient = folder->gradient();
                return std::make_unique<SpaceFolderCard>(std::move(fields));
            }
            return test::noteCardContents(notes)(p);
        };
        canvas.view->setCallbacks(callbacks);
    }
    SpaceView& view() { return *canvas.view; }
    QWidget* viewport() { return canvas.view->viewport(); }
    // Opens `space` and waits until it is shown, the cards that get views built.
    bool open(const Space& space) {
        canvas.open(space);
        return QTest::qWaitFor([&] { return view().state().restoredSpaceID == space.id && !layer->isBuilding(); });
    }
    // Puts the camera at `viewport` and waits until the cards that get views there have them.
    bool look(const SpaceViewport& viewport) {
        view().applyCameraViewport(viewport);
        view().settleZoomNow();
        test::Canvas::settle();
        return QTest::qWaitFor([&] { return !layer->isBuilding(); });
    }
    // The canvas area in view, in canvas points, and grown by `share` of its size on every side.
    QRectF visible(double share = 0) const {
        const QRectF area = canvas.view->mapToScene(canvas.view->viewport()->rect()).boundingRect().translated(-cardLayerOrigin);
        return area.adjusted(-area.width() * share, -area.height() * share, area.width() * share, area.height() * share);
    }
    QPoint onScreen(const SpacePlacement& p) { return canvas.view->mapFromScene(frameOf(p).center() + cardLayerOrigin); }
    int viewsOf(const QList<SpacePlacement>& placements) const {
        return int(std::ranges::count_if(placements, [&](const SpacePlacement& p) { return layer->card(p.id) != nullptr; }));
    }
    SpaceCardFillBatch* batch() { return SpaceCardFillBatch::forScene(view().scene()); }
};

}  // namespace

class HugeCanvasTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, true); }
    void cleanup() { test::removeTimeAndHaptics(); }

    // With every card in view at the fill level a huge level has no card views at all: the batch
    // draws its cards from their placements. Zoomed in, only the cards in and around the view get
    // views, and a pan takes them along; leaving the level deletes those views and no more.
    void viewsComeOnlyForTheCardsNearTheView() {
        HugeCanvas c;
        const Space space = stickySpace(5000);
        QVERIFY(c.open(space));
        QVERIFY(c.batch()->atFillLevel());
        QVERIFY(c.layer->isCrowded());
        QCOMPARE(c.layer->cards().size(), 0);
        QCOMPARE(c.layer->shownCards(), space.placements.size());
        // The scene holds the layer's own items, not one a card.
        QVERIFY2(c.view().scene()->items().size() < 40, qPrintable(QString::number(c.view().scene()->items().size())));

        // At actual size in the middle: every card in view has a view, none far from it.
        const SpacePlacement& middle = space.placements[2550];
        QVERIFY(c.look({frameOf(middle).center().x(), frameOf(middle).center().y(), 1.0}));
        QVERIFY(!c.layer->isCrowded());
        const auto viewsFollowTheView = [&] {
            const QRectF visible = c.visible(), far = c.visible(0.75);
            for (const SpacePlacement& p : space.placements) {
                if (visible.intersects(frameOf(p))) QVERIFY(c.layer->card(p.id));
                if (!far.intersects(frameOf(p))) QVERIFY(!c.layer->card(p.id));
            }
            QVERIFY(c.layer->card(middle.id) || !visible.intersects(frameOf(middle)));
        };
        viewsFollowTheView();
        const qsizetype near = c.layer->cards().size();
        QVERIFY2(near > 10 && near < 200, qPrintable(QString::number(near)));

        // A pan of a few screens, as a two-finger scroll makes it: the views go with the view.
        const auto scroll = [&](QPoint delta, Qt::ScrollPhase phase) {
            const QPointF at(c.viewport()->width() / 2.0, c.viewport()->height() / 2.0);
            QWheelEvent event(at, c.viewport()->mapToGlobal(at), delta, QPoint(), Qt::NoButton, {}, phase, false);
            QCoreApplication::sendEvent(c.viewport(), &event);
            QCoreApplication::processEvents();
        };
        scroll({}, Qt::ScrollBegin);
        for (int step = 0; step < 12; ++step) scroll(QPoint(-300, -200), Qt::ScrollUpdate);
        scroll({}, Qt::ScrollEnd);
        QVERIFY(QTest::qWaitFor([&] { return !c.layer->isBuilding(); }));
        QVERIFY(!c.layer->card(middle.id));
        viewsFollowTheView();
        QVERIFY(c.layer->cards().size() < 200);

        // Leaving the level: its views go, each once, and nothing else of it.
        int gone = 0;
        const QList<SpaceCardView*> views = c.layer->cards();
        for (SpaceCardView* view : views) QObject::connect(view, &QObject::destroyed, [&] { ++gone; });
        c.canvas.change([](SpaceViewInputs& in) { in.space = stickySpace(3); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(gone, views.size());
    }

    // The pointer over a card at the fill level of a huge level gives that card a view, which
    // takes the hover and the click; the cards away from the pointer get none.
    void thePointerGivesACardAView() {
        HugeCanvas c;
        const Space space = stickySpace(5000);
        QVERIFY(c.open(space));
        QVERIFY(c.layer->isCrowded());
        const SpacePlacement& card = space.placements[1234];
        QTest::mouseMove(c.viewport(), QPoint(1, 1));
        QTest::mouseMove(c.viewport(), c.onScreen(card));
        QVERIFY(c.layer->card(card.id));
        QTRY_VERIFY(c.layer->card(card.id)->chrome().isHovered());
        // Only cards within a few points of the pointer on screen.
        const QRect around(c.onScreen(card) - QPoint(20, 20), QSize(40, 40));
        for (const SpaceCardView* view : c.layer->cards())
            QVERIFY(around.intersects(c.view().mapFromScene(view->sceneBoundingRect()).boundingRect()));
        QVERIFY(c.layer->cards().size() < 30);
        QTest::mouseClick(c.viewport(), Qt::LeftButton, {}, c.onScreen(card));
        test::Canvas::settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(card.id));

        // Away from the cards, the views the pointer made go again; the focused card keeps its own.
        c.view().changeState([](SpaceViewState& s) { s.focusedPlacementID.reset(); });
        QTest::mouseMove(c.viewport(), QPoint(1, 1));
        clock_.advance(SpaceCardHover::exitDelay + 1);
        QTRY_COMPARE(c.layer->cards().size(), 0);
    }

    // A card far from the view, without a view of its own, is still hit where it lies, snapped to,
    // selected with every other card and brought into view with its view when it is revealed.
    void aFarCardIsFoundThroughItsPlacement() {
        HugeCanvas c;
        // The rows below a card alone on its own row, and a card far below them, its left edge on
        // no other card's.
        Space space = stickySpace(3000);
        for (SpacePlacement& p : space.placements) p.y += 400;
        Sticky note;
        note.text = QStringLiteral("Alone");
        const SpacePlacement first = placedAt(PlacedContent{note}, 0, 0);
        note.text = QStringLiteral("Far below");
        const SpacePlacement far = placedAt(PlacedContent{note}, 810.5, 60000);
        space.placements.prepend(first);
        space.placements.append(far);
        QVERIFY(c.open(space));
        QVERIFY(c.look({600, 400, 1.0}));
        QVERIFY(c.layer->card(first.id));
        QVERIFY(!c.layer->card(far.id));
        QCOMPARE(c.layer->cardAt(frameOf(far).center() + cardLayerOrigin), std::optional<QUuid>(far.id));

        // Dragged so that its left edge comes within a few points of the far card's, the first
        // card snaps onto it.
        QWidget* viewport = c.viewport();
        const QPoint from = c.onScreen(first);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        for (const int dx : {20, 200, 500, 808}) QTest::mouseMove(viewport, from + QPoint(dx, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(808, 0));
        test::Canvas::settle();
        QVERIFY(!c.frames.isEmpty());
        QCOMPARE(c.frames.last().value(first.id).x, far.x);
        QVERIFY(!c.layer->card(far.id));

        // Select All takes every card, the far one too, and makes no views for them.
        c.view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.view().window()));
        c.view().setFocus();
        QTest::keyClick(viewport, Qt::Key_A, Qt::ControlModifier);
        test::Canvas::settle();
        QCOMPARE(c.view().state().selectedIDs.size(), space.placements.size());
        QVERIFY(c.view().state().selectedIDs.contains(far.id));
        QVERIFY(!QTest::qWaitFor([&] { return c.layer->cards().size() > 200; }, 200));
        c.view().clearSelection();
        // The pointer leaves the cards it is over (the moved card keeps its view while hovered).
        QTest::mouseMove(viewport, QPoint(2, 2));
        clock_.advance(SpaceCardHover::exitDelay + 1);

        // Revealed, it comes into view with a view of its own that holds the keys.
        c.canvas.change([&](SpaceViewInputs& in) { in.revealRequest = SpaceRevealRequest::posting(far.id); });
        QTRY_VERIFY(c.visible().intersects(frameOf(far)));
        QVERIFY(QTest::qWaitFor([&] { return !c.layer->isBuilding(); }));
        QVERIFY(c.layer->card(far.id));
        QVERIFY(c.layer->card(far.id)->hasFocus());
        QCOMPARE(c.view().state().selectedIDs, QSet<QUuid>{far.id});
        // The card that held the keys before, far behind now, goes once they left it.
        QTRY_VERIFY(!c.layer->card(first.id));
    }

    // At the fill level a crowd drawn from its placements looks as the same cards with views of
    // their own: fills, tints, a free text's block, a shape's outline, a folder's back and pocket
    // with its open button, a note's card.
    // A board whose empty canvas holds the keys lets its many card views go with the canvas, as
    // the window closes, without the canvas hearing of the keys leaving halfway.
    void aBoardHoldingTheKeysClosesWithItsViews() {
        HugeCanvas c;
        // 300 small cards, every one in view at actual size.
        Space space{uuid::random(), std::nullopt, QStringLiteral("Board"), {}};
        for (int i = 0; i < 300; ++i) {
            Sticky sticky;
            sticky.text = QString::number(i);
            space.placements.append(placedAt(PlacedContent{sticky}, (i % 20) * 40, (i / 20) * 30, {30, 20}));
        }
        QVERIFY(c.open(space));
        c.canvas.change([](SpaceViewInputs& in) {
            SpaceFolderLevel board;
            board.name = QStringLiteral("Board");
            board.isBoard = true;
            in.folder = board;
        });
        QVERIFY(c.look({400, 225, 1.0}));
        QCOMPARE(c.layer->cards().size(), space.placements.size());

        // A click on the empty canvas right of the cards gives the board the keys.
        c.view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.view().window()));
        const QPoint empty = c.onScreen(space.placements[19]) + QPoint(120, 0);
        QVERIFY(c.viewport()->rect().contains(empty));
        QVERIFY(!c.layer->cardAt(c.view().mapToScene(empty)));
        QTest::mouseClick(c.viewport(), Qt::LeftButton, {}, empty);
        QTRY_VERIFY(c.layer->backdrop()->hasFocus());

        c.canvas.view.reset();
    }

    void aCrowdLooksAsItsViews_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void aCrowdLooksAsItsViews() {
        QFETCH(bool, dark);
        const QString green = FolderGradient::presets()[3].id;
        QHash<QUuid, Note> notes;
        Space space{uuid::random(), SpaceViewport{1400, 900, 0.1}, QStringLiteral("Kinds"), {}};
        for (int i = 0; i < 120; ++i) {
            const double x = (i % 12) * 260, y = (i / 12) * 200;
            switch (i % 8) {
            case 0: {
                Sticky sticky;
                sticky.text = QStringLiteral("Plain");
                space.placements.append(placedAt(PlacedContent{sticky}, x, y));
                break;
            }
            case 1: {
                Sticky sticky;
                sticky.text = QStringLiteral("Tinted");
                sticky.color = green;
                space.placements.append(placedAt(PlacedContent{sticky}, x, y));
                break;
            }
            case 2: space.placements.append(placedAt(PlacedContent{PlacedText{QStringLiteral("Ideas")}}, x, y)); break;
            case 3: {
                DiagramShape shape;
                shape.kind = DiagramShapeKind::ellipse;
                shape.text = QStringLiteral("Start");
                shape.color = green;
                space.placements.append(placedAt(PlacedContent{shape}, x, y));
                break;
            }
            case 4: {
                DiagramShape shape;
                shape.kind = DiagramShapeKind::diamond;
                space.placements.append(placedAt(PlacedContent{shape}, x, y));
                break;
            }
            case 5: {
                Folder folder;
                folder.name = QStringLiteral("Trips");
                folder.color = green;
                space.placements.append(placedAt(PlacedContent{folder}, x, y));
                break;
            }
            case 6: {
                Folder folder;
                folder.name = QStringLiteral("Receipts");
                space.placements.append(placedAt(PlacedContent{folder}, x, y));
                break;
            }
            default: {
                const Note note{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Note %1\n\nWords.").arg(i))};
                notes.insert(note.id, note);
                space.placements.append(placedAt(PlacedContent{PlacedNote{note.id, NoteCardStyle::document}}, x, y));
            }
            }
        }
        Appearance::current().setDarkOverride(dark);
        const auto shown = [&](int limit, bool crowd) {
            HugeCanvas c;
            c.notes = notes;
            c.layer->setFillViewLimit(limit);
            if (!c.open(space)) return QImage();
            if (c.layer->isCrowded() != crowd || (c.layer->cards().size() == 0) != crowd) return QImage();
            return c.canvas.grab();
        };
        const QImage withViews = shown(1'000'000, false);
        const QImage fromPlacements = shown(0, true);
        Appearance::current().setDarkOverride(std::nullopt);
        QVERIFY(!withViews.isNull() && !fromPlacements.isNull());
        QCOMPARE(fromPlacements, withViews);
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

QTEST_MAIN(HugeCanvasTest)
#include "tst_huge_canvas.moc"
