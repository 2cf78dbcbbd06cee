// Every kind of card at the fill level: a quiet sticky, text, shape or folder is drawn by the
// canvas's batch with the note cards, in its own colours, and draws itself again as soon as it is
// hovered or the zoom leaves the fill level.
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceCardOverlays.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpaceShapeCard.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "canvas/cards/SpaceTextCard.h"
#include "model/space/FolderGradient.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/KitClock.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

using namespace quillory;

namespace {

SpacePlacement placed(PlacedContent content, int column) {
    SpacePlacement placement;
    placement.content = std::move(content);
    placement.x = column * 300;
    placement.y = 0;
    placement.width = 240;
    placement.height = 160;
    return placement;
}

// A card of 1600 × 1100 at (`x`, `y`): a few points at the fill level.
SpacePlacement large(PlacedContent content, double x, double y) {
    SpacePlacement placement = placed(std::move(content), 0);
    placement.x = x;
    placement.y = y;
    placement.width = 1600;
    placement.height = 1100;
    return placement;
}

// A canvas whose cards are the real card kinds.
struct KindsCanvas {
    test::Canvas canvas{{900, 600}};
    SpaceCanvasCardLayer* layer;

    KindsCanvas() {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.cardContent = [](const SpacePlacement& p) -> std::unique_ptr<QGraphicsItem> {
            if (const auto* sticky = p.content.as<Sticky>()) return std::make_unique<SpaceStickyCard>(*sticky, p.id);
            if (const auto* text = p.content.as<PlacedText>())
                return std::make_unique<SpaceTextCard>(text->text, textCardFontSize(p));
            if (const auto* shape = p.content.as<DiagramShape>()) return std::make_unique<SpaceShapeCard>(*shape);
            if (const auto* folder = p.content.as<Folder>()) {
                SpaceFolderCard::Fields fields;
                fields.name = folder->name;
                fields.gradient = FolderGradient::preset(folder->color);
                return std::make_unique<SpaceFolderCard>(std::move(fields));
            }
            return nullptr;
        };
        canvas.view->setCallbacks(callbacks);
    }
    SpaceView& view() { return *canvas.view; }
    void zoom(double scale) {
        view().applyCameraViewport({600, 80, scale});
        view().settleZoomNow();
        test::Canvas::settle();
    }
    QImage grab() { return canvas.grab(); }
    // `space` on the canvas at 10 %, and the batch that draws it there.
    SpaceCardFillBatch* openAtTheFillLevel(const Space& space) {
        canvas.open(space);
        zoom(0.1);
        return SpaceCardFillBatch::forScene(view().scene());
    }
    // A two-finger scroll by `delta` over the middle of the view.
    void pan(QPoint delta) {
        QWidget* viewport = view().viewport();
        const QPointF at(450, 300);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), delta, QPoint(), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        test::Canvas::settle();
    }
    QRect onScreen(const QUuid& id) {
        const SpaceCardView* card = layer->card(id);
        return view().mapFromScene(card->mapRectToScene(QRectF(0, 0, 240, 160))).boundingRect();
    }
    SpaceCard& chrome(const QUuid& id) { return layer->card(id)->chrome(); }
};

// The colour most pixels of the middle of `area` have.
QRgb middleColour(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect middle = area.adjusted(area.width() / 3, area.height() / 3, -area.width() / 3, -area.height() / 3);
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) std::tie(best, most) = std::pair(it.key(), it.value());
    return best;
}

}  // namespace

class FillKindsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, true); }
    void cleanup() { test::removeTimeAndHaptics(); }

    void everyKindJoinsTheBatch() {
        KindsCanvas c;
        const QString green = FolderGradient::presets()[3].id;
        Sticky plain;
        plain.text = QStringLiteral("Buy stamps");
        Sticky coloured = plain;
        coloured.color = green;
        DiagramShape ellipse;
        ellipse.kind = DiagramShapeKind::ellipse;
        ellipse.text = QStringLiteral("Start");
        ellipse.color = green;
        Folder folder;
        folder.name = QStringLiteral("Trips");
        folder.color = green;
        const QList<SpacePlacement> cards{placed({plain}, 0), placed({coloured}, 1),
                                          placed({PlacedText{QStringLiteral("Ideas")}}, 2), placed({ellipse}, 3),
                                          placed({folder}, 4)};
        Space space;
        space.placements = cards;
        c.canvas.open(space);
        QImage empty;
        {
            KindsCanvas none;
            none.canvas.open(Space{});
            none.zoom(0.1);
            empty = none.grab();
        }

        c.zoom(0.1);
        for (const SpacePlacement& card : cards) {
            QVERIFY2(c.chrome(card.id).isBatched(), qPrintable(QString::number(card.x)));
            QVERIFY(!c.chrome(card.id).isVisible());
        }
        const QImage far = c.grab();
        // Each card shows where it is, and the coloured ones in their colours.
        for (const SpacePlacement& card : cards) {
            const QRect area = c.onScreen(card.id);
            QVERIFY2(middleColour(far, area) != middleColour(empty, area), qPrintable(QString::number(card.x)));
        }
        const QRgb plainFill = middleColour(far, c.onScreen(cards[0].id));
        for (const int i : {1, 3, 4}) QVERIFY(middleColour(far, c.onScreen(cards[i].id)) != plainFill);

        // Hovered, a card draws itself; left alone again, it goes back into the batch.
        QWidget* viewport = c.view().viewport();
        QTest::mouseMove(viewport, QPoint(1, 1));
        QTest::mouseMove(viewport, c.onScreen(cards[3].id).center());
        QTRY_VERIFY(c.chrome(cards[3].id).isHovered());
        QVERIFY(!c.chrome(cards[3].id).isBatched());
        QVERIFY(c.chrome(cards[3].id).isVisible());
        QTest::mouseMove(viewport, QPoint(2, 2));
        test::Canvas::settle();
        clock_.advance(SpaceCardHover::exitDelay + 0.01);
        QVERIFY(!c.chrome(cards[3].id).isHovered());
        clock_.advance(1);  // its look fades back to rest first
        QVERIFY(c.chrome(cards[3].id).isBatched());

        // Recoloured in place, the shape shows its new colour in the next frame.
        SpaceViewInputs inputs = c.view().inputs();
        ellipse.color = FolderGradient::presets()[7].id;
        inputs.space.placements[3].content = PlacedContent{ellipse};
        c.view().setInputs(inputs);
        test::Canvas::settle();
        QVERIFY(c.chrome(cards[3].id).isBatched());
        const QImage recoloured = c.grab();
        QVERIFY(middleColour(recoloured, c.onScreen(cards[3].id)) != middleColour(far, c.onScreen(cards[3].id)));
        QCOMPARE(middleColour(recoloured, c.onScreen(cards[4].id)), middleColour(far, c.onScreen(cards[4].id)));

        // Above the fill level every card draws itself.
        c.zoom(0.5);
        for (const SpacePlacement& card : cards) QVERIFY(!c.chrome(card.id).isBatched());
        c.zoom(0.1);
        for (const SpacePlacement& card : cards) QVERIFY(c.chrome(card.id).isBatched());
    }

    // A folder's open button at rest is drawn in its card's stamp, as it draws itself, and takes no
    // part in the scene's drawing; it still takes the pointer, and hovered it draws itself again.
    void folderOpenButtonRestsInTheStamp() {
        KindsCanvas c;
        Folder plain;
        plain.name = QStringLiteral("Receipts");
        Folder green = plain;
        green.color = FolderGradient::presets()[3].id;
        const QList<SpacePlacement> cards{placed({plain}, 0), placed({green}, 1)};
        Space space;
        space.placements = cards;
        QList<QUuid> opened;
        SpaceViewCallbacks callbacks = c.view().callbacks();
        callbacks.onOpen = [&](const SpacePlacement& p, const SpaceCardGeometry&) { opened.append(p.id); };
        c.view().setCallbacks(callbacks);
        c.canvas.open(space);
        c.zoom(0.1);
        const auto button = [&](int i) { return c.layer->card(cards[i].id)->overlays().openButton(); };
        for (int i = 0; i < 2; ++i) {
            QVERIFY(c.chrome(cards[i].id).isBatched());
            QVERIFY(button(i) && SpaceCardView::showsOnCanvas(button(i)));
            QVERIFY(button(i)->flags() & QGraphicsItem::ItemHasNoContents);
        }
        const QImage stamped = c.grab();
        // The same canvas with the buttons drawing themselves over the batch.
        for (int i = 0; i < 2; ++i) button(i)->joinFill(nullptr);
        for (int i = 0; i < 2; ++i) QVERIFY(!(button(i)->flags() & QGraphicsItem::ItemHasNoContents));
        const QImage apart = c.grab();
        for (int i = 0; i < 2; ++i) {
            const QRect circle = c.view().mapFromScene(button(i)->sceneBoundingRect()).boundingRect();
            // The button shows over the folder, in the same pixels either way.
            QVERIFY(apart.pixel(circle.center()) != apart.pixel(circle.center() + QPoint(0, circle.height())));
            for (int y = circle.top(); y <= circle.bottom(); ++y)
                for (int x = circle.left(); x <= circle.right(); ++x) {
                    const QColor a = stamped.pixelColor(x, y), b = apart.pixelColor(x, y);
                    const int off = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                              std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
                    QVERIFY2(off <= 2, qPrintable(QStringLiteral("folder %1 at %2,%3").arg(i).arg(x).arg(y)));
                }
        }
        for (int i = 0; i < 2; ++i) button(i)->joinFill(&c.chrome(cards[i].id));
        QVERIFY(button(0)->flags() & QGraphicsItem::ItemHasNoContents);
        QCOMPARE(c.grab(), stamped);

        // Hovered, the card and its button draw themselves; left, both go back into the stamp.
        QWidget* viewport = c.view().viewport();
        const QPoint centre = c.view().mapFromScene(button(1)->sceneBoundingRect().center());
        QTest::mouseMove(viewport, QPoint(1, 1));
        QTest::mouseMove(viewport, centre);
        QTRY_VERIFY(button(1)->isHovering());
        QVERIFY(!c.chrome(cards[1].id).isBatched());
        QVERIFY(!(button(1)->flags() & QGraphicsItem::ItemHasNoContents));
        QTest::mouseMove(viewport, QPoint(2, 2));
        test::Canvas::settle();
        clock_.advance(SpaceCardHover::exitDelay + 0.01);
        clock_.advance(1);
        QVERIFY(c.chrome(cards[1].id).isBatched());
        QVERIFY(button(1)->flags() & QGraphicsItem::ItemHasNoContents);
        QCOMPARE(c.grab(), stamped);

        // It still opens its folder.
        QTest::mouseMove(viewport, centre);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(opened, QList<QUuid>{cards[1].id});
    }

    // Panned at the fill level, the picture moves with the view and only what it uncovers is drawn:
    // the same pixels as a whole new picture, with cards overlapping the new strips.
    void aPanMovesThePicture() {
        KindsCanvas c;
        Space space;
        // Large cards over the whole view and past it, each overlapping its neighbours.
        for (int i = 0; i < 49; ++i) {
            Sticky sticky;
            sticky.text = QStringLiteral("Note %1").arg(i);
            if (i % 3 == 0) sticky.color = FolderGradient::presets()[i % 8].id;
            Folder folder;
            folder.name = QStringLiteral("Folder %1").arg(i);
            const PlacedContent content = i % 4 == 1 ? PlacedContent{folder} : PlacedContent{sticky};
            space.placements.append(large(content, (i % 7) * 1500 - 4700, (i / 7) * 1000 - 3400));
        }
        auto* batch = c.openAtTheFillLevel(space);
        QVERIFY(batch);
        (void)c.grab();
        for (const QPoint delta : {QPoint(37, 0), QPoint(0, -23), QPoint(-51, 19), QPoint(3, 4)}) {
            const int made = batch->picturesMade();
            const int patched = batch->picturesPatched();
            c.pan(delta);
            const QImage panned = c.grab();
            QCOMPARE(batch->picturesMade(), made);
            QVERIFY(batch->picturesPatched() > patched);
            batch->cardChanged();  // a whole new picture
            const QImage whole = c.grab();
            QCOMPARE(batch->picturesMade(), made + 1);
            QCOMPARE(panned, whole);
        }
    }

    // Two overlapping cards stacked anew at the fill level: the next frame shows the new order (it
    // showed the old one until something else changed), and so does every frame a pan then patches.
    void aCardStackedAnewPansInItsNewPlace() {
        KindsCanvas c;
        Space space;
        for (int i = 0; i < 2; ++i) {
            Sticky sticky;
            sticky.color = FolderGradient::presets()[i * 3].id;
            space.placements.append(large(PlacedContent{sticky}, i * 800, 0));
        }
        auto* batch = c.openAtTheFillLevel(space);
        QVERIFY(batch);
        const QPointF world = c.layer->card(space.placements[1].id)->mapToScene(QPointF(400, 550));
        const QPoint overlap = c.view().mapFromScene(world);
        const QRgb before = c.grab().pixel(overlap);
        c.canvas.change([](SpaceViewInputs& in) { std::swap(in.space.placements[0], in.space.placements[1]); });
        const QImage stacked = c.grab();
        QVERIFY(stacked.pixel(overlap) != before);
        batch->cardChanged();  // a whole new picture
        QCOMPARE(stacked, c.grab());
        for (const QPoint delta : {QPoint(37, 0), QPoint(0, -23)}) {
            const int patched = batch->picturesPatched();
            c.pan(delta);
            const QImage panned = c.grab();
            QVERIFY(batch->picturesPatched() > patched);
            batch->cardChanged();  // a whole new picture
            QCOMPARE(panned, c.grab());
        }
    }

    // Two overlapping cards, one of them changed while the view is above the fill level, in view
    // or set aside out of its reach: back at the fill level the batch draws them as a canvas opened
    // with the change does. With nothing changed, the picture made before the zoom left is kept.
    void aCardChangedAboveTheFillLevelShowsChangedBackAtIt_data() {
        QTest::addColumn<QPointF>("away");
        QTest::addColumn<QString>("change");
        for (const QString& change : {QStringLiteral("restacked"), QStringLiteral("moved"),
                                      QStringLiteral("recoloured"), QStringLiteral("removed"), QStringLiteral("none")}) {
            QTest::addRow("%s in view", qPrintable(change)) << QPointF(600, 80) << change;
            QTest::addRow("%s set aside", qPrintable(change)) << QPointF(20000, 20000) << change;
        }
    }
    void aCardChangedAboveTheFillLevelShowsChangedBackAtIt() {
        QFETCH(QPointF, away);
        QFETCH(QString, change);
        Space space;
        for (int i = 0; i < 2; ++i) {
            Sticky sticky;
            sticky.color = FolderGradient::presets()[i * 3].id;
            space.placements.append(large(PlacedContent{sticky}, i * 800, 0));
        }
        const auto changed = [&change](Space& space) {
            QList<SpacePlacement>& placements = space.placements;
            if (change == u"restacked") std::swap(placements[0], placements[1]);
            if (change == u"moved") placements[1].y += 300;
            if (change == u"recoloured") {
                Sticky sticky = *placements[1].content.as<Sticky>();
                sticky.color = FolderGradient::presets()[1].id;
                placements[1].content = PlacedContent{sticky};
            }
            if (change == u"removed") placements.removeLast();
        };
        KindsCanvas c;
        SpaceCardFillBatch* batch = c.openAtTheFillLevel(space);
        QVERIFY(batch);
        const QImage before = c.grab();
        const int made = batch->picturesMade();
        c.view().applyCameraViewport({away.x(), away.y(), 1.0});
        c.view().settleZoomNow();
        test::Canvas::settle();
        c.canvas.change([&](SpaceViewInputs& in) { changed(in.space); });
        c.zoom(0.1);
        const QImage after = c.grab();

        KindsCanvas fresh;
        changed(space);
        QVERIFY(fresh.openAtTheFillLevel(space));
        QCOMPARE(after, fresh.grab());
        if (change == u"none")
            QCOMPARE(batch->picturesMade(), made);
        else
            QVERIFY(after != before);
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

QTEST_MAIN(FillKindsTest)
#include "tst_fill_kinds.moc"
