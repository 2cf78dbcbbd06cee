// Folders and boards in the running window at actual size: out of the view's reach their cards
// have no views (no frame walks them), a pan gives them views as it reaches them and they draw the
// same pixels as the cards drawn from the start; at the fill level a quiet board is its fill, drawn
// by the canvas's batch like every other kind. The scene draws without smooth pixmap transforms,
// with the same pixels.
#include "BodyInWindow.h"
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardOverlays.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "model/space/FolderGradient.h"
#include "window/WindowBody.h"

#include <QImage>
#include <QTest>
#include <QWheelEvent>

using namespace quillory;

namespace {

constexpr double farAway = 6000;

SpacePlacement boardCard(const QString& name, double x) {
    return test::card(PlacedContent{Board{name, std::nullopt, {}}}, {}, x);
}

SpacePlacement folderAt(const QString& name, double x) {
    SpacePlacement placement = test::folderCard(name);
    placement.x = x;
    return placement;
}

}  // namespace

class FarCardsSleepTest : public QObject {
    Q_OBJECT
private slots:
    void init() { KitClock::setCurrent(window_.clock.get()); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void farFoldersAndBoardsHaveNoViewsUntilAPanReachesThem() {
        // A folder and a board in view, and the same two far to the right.
        const QList<SpacePlacement> cards{folderAt(QStringLiteral("Trips"), 40), boardCard(QStringLiteral("Plans"), 320),
                                          folderAt(QStringLiteral("Trips"), 40 + farAway),
                                          boardCard(QStringLiteral("Plans"), 320 + farAway)};
        const auto body = show(cards);
        QVERIFY(body);
        SpaceView& canvas = (*body)->spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        canvas.applyCameraViewport({400, 160, 1.0});
        canvas.settleZoomNow();
        QTRY_COMPARE(canvas.state().zoom.scale, 1.0);
        QTRY_VERIFY(!layer.isBuilding() && layer.cards().size() == 2);
        const auto grab = [&] { return test::grabInWindow(*canvas.viewport()); };
        const QImage start = grab();

        for (int i : {0, 1}) {
            QVERIFY(!layer.card(cards[i].id)->isAsleep());
            QVERIFY(layer.card(cards[i].id)->chrome().isVisible());
        }
        for (int i : {2, 3}) QVERIFY2(!layer.card(cards[i].id), qPrintable(QString::number(i)));

        // A two-finger pan to the far cards, a screen's width at a time.
        const auto scroll = [&](QPoint delta, Qt::ScrollPhase phase) {
            QWidget* area = canvas.viewport();
            const QPointF at(area->width() / 2.0, area->height() / 2.0);
            QWheelEvent event(at, area->mapToGlobal(at), delta, QPoint(), Qt::NoButton, {}, phase, false);
            QCoreApplication::sendEvent(area, &event);
            QCoreApplication::processEvents();
        };
        const double startX = canvas.currentViewport().centerX;
        scroll({}, Qt::ScrollBegin);
        for (int step = 0; step < 12; ++step) {
            scroll(QPoint(-int(farAway) / 12, 0), Qt::ScrollUpdate);
            (void)grab();  // each frame of the pan painted
        }
        scroll({}, Qt::ScrollEnd);
        QCOMPARE(canvas.currentViewport().centerX, startX + farAway);

        // The far two have views now, the first two none.
        QTRY_VERIFY(!layer.isBuilding() && layer.cards().size() == 2);
        for (int i : {2, 3}) {
            QVERIFY(!layer.card(cards[i].id)->isAsleep());
            QVERIFY(layer.card(cards[i].id)->chrome().isVisible());
        }
        for (int i : {0, 1}) QVERIFY(!layer.card(cards[i].id));
        // Where the first two were, the other two draw the same pixels.
        QCOMPARE(grab(), start);
    }

    void aQuietBoardIsDrawnByTheBatchAtTheFillLevel() {
        const QList<SpacePlacement> cards{boardCard(QStringLiteral("Plans"), 40)};
        const auto body = show(cards);
        QVERIFY(body);
        SpaceView& canvas = (*body)->spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        canvas.applyCameraViewport({160, 120, 0.1});
        canvas.settleZoomNow();
        QTRY_COMPARE(canvas.state().zoom.scale, 0.1);
        SpaceCard& chrome = layer.card(cards[0].id)->chrome();
        QTRY_VERIFY(chrome.isBatched());
        QVERIFY(!chrome.isVisible());
        // Its fill shows where it lies.
        const QImage shown = test::grabInWindow(*canvas.viewport());
        const QRect area = canvas.mapFromScene(layer.card(cards[0].id)->sceneBoundingRect()).boundingRect();
        QVERIFY(shown.pixel(area.center()) != shown.pixel(area.center() + QPoint(0, 3 * area.height())));

        // Above the fill level it draws itself again.
        canvas.applyCameraViewport({160, 120, 1.0});
        canvas.settleZoomNow();
        QTRY_VERIFY(!chrome.isBatched());
        QVERIFY(chrome.isVisible());
    }

    // The scene draws without smooth pixmap transforms; every card kind looks as it did with them,
    // at actual size, zoomed in, and at the levels of less detail.
    void everyKindLooksAsWithSmoothPictures() {
        Sticky plain;
        plain.text = QStringLiteral("Call the printer about the posters\nand the flyers");
        Sticky tinted = plain;
        tinted.color = FolderGradient::presets()[3].id;
        DiagramShape ellipse;
        ellipse.kind = DiagramShapeKind::ellipse;
        ellipse.text = QStringLiteral("Start");
        Folder green;
        green.name = QStringLiteral("Trips");
        green.color = FolderGradient::presets()[3].id;
        QList<SpacePlacement> cards{test::card(PlacedContent{plain}, {}, 40), test::card(PlacedContent{tinted}, {}, 300),
                                    test::card(PlacedContent{PlacedText{QStringLiteral("Ideas for the launch")}}, {}, 560),
                                    test::card(PlacedContent{ellipse}, {}, 820), folderAt(QStringLiteral("Receipts"), 40),
                                    test::card(PlacedContent{green}, {}, 300), boardCard(QStringLiteral("Plans"), 560)};
        for (int i = 4; i < cards.size(); ++i) cards[i].y = 240;
        const auto body = show(cards);
        QVERIFY(body);
        SpaceView& canvas = (*body)->spaceLevel();
        const auto drawnAnew = [&] {
            for (QGraphicsItem* item : canvas.scene()->items()) item->update();
            return test::grabInWindow(*canvas.viewport());
        };
        for (const double scale : {1.0, 1.7, 0.62, 0.3}) {
            canvas.applyCameraViewport({560, 280, scale});
            canvas.settleZoomNow();
            QTRY_COMPARE(canvas.state().zoom.scale, scale);
            QVERIFY(!(canvas.renderHints() & QPainter::SmoothPixmapTransform));
            const QImage shipped = drawnAnew();
            canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const QImage smooth = drawnAnew();
            canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
            QVERIFY2(shipped == smooth, qPrintable(QString::number(scale)));
        }
    }

private:
    // The cards in a shown window, once the space is shown with the views it wants built; null if
    // it never is.
    std::unique_ptr<test::BodyInWindow> show(const QList<SpacePlacement>& cards) {
        if (!window_.start(cards)) return nullptr;
        auto body = std::make_unique<test::BodyInWindow>(*window_.view, *window_.library, QSize(900, 600));
        if (!body->exposed()) return nullptr;
        SpaceView& canvas = (*body)->spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        const auto built = [&] {
            return canvas.state().restoredSpaceID == window_.view->space().id &&
                   layer.shownCards() == cards.size() && !layer.isBuilding();
        };
        if (!QTest::qWaitFor([&] { return built() && test::showsRestoredViewport((*body)->spaceLevel()); }, test::workWait))
            return nullptr;
        return body;
    }

    test::LibraryWindow window_;
};

QTEST_MAIN(FarCardsSleepTest)
#include "tst_far_cards_sleep.moc"
