// A card's chrome in a window whose canvas lies below a menu bar: the fill, the outline and the
// selection ring are drawn on the card's frame, wherever the canvas sits in the window.
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QImage>
#include <QMenuBar>

using namespace quillory;

namespace {

SpacePlacement cardAt(double x, PlacedContent content) {
    SpacePlacement p;
    p.x = x;
    p.y = 40;
    p.width = 240;
    p.height = 160;
    p.content = std::move(content);
    return p;
}

bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The rows of `column` within `rows` whose pixel is near `colour`, as one span from the first to the
// last. A translucent fill shows the canvas's grain through it: a few levels either way.
std::pair<int, int> spanOf(const QImage& image, int column, std::pair<int, int> rows, QRgb colour) {
    int first = -1, last = -1;
    for (int y = std::max(0, rows.first); y <= std::min(image.height() - 1, rows.second); ++y) {
        if (!near(image.pixel(column, y), colour, 8)) continue;
        if (first < 0) first = y;
        last = y;
    }
    return {first, last};
}

// The smallest rectangle holding every pixel of `area` that differs between `a` and `b`.
QRect changedIn(const QImage& a, const QImage& b, const QRect& area) {
    QRect bounds;
    const QRect inside = area.intersected(a.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

}  // namespace

class ChromeInWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        KitClock::setCurrent(&clock_);
        Appearance::current().setReduceMotion(true);
        Appearance::current().setDarkOverride(false);
    }
    void cleanup() {
        Appearance::current().setReduceMotion(false);
        Appearance::current().setDarkOverride(std::nullopt);
        KitClock::setCurrent(nullptr);
    }

    void chromeLiesOnTheCardFrame_data() {
        QTest::addColumn<PlacedContent>("content");
        QTest::newRow("note") << PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}};
        QTest::newRow("sticky") << PlacedContent{Sticky{uuid::random(), QString(), false, {}}};
        QTest::newRow("board") << PlacedContent{Board{QStringLiteral("Plans"), {}, {}}};
    }
    void chromeLiesOnTheCardFrame() {
        QFETCH(PlacedContent, content);
        test::Canvas canvas{{900, 600}};
        auto made = makeSpaceCardLayer();
        auto* layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        const SpacePlacement card = cardAt(0, content), other = cardAt(400, content);
        Space space;
        space.placements = {card, other};
        canvas.open(space);
        canvas.view->applyCameraViewport({320, 120, 1});
        canvas.view->settleZoomNow();
        clock_.advance(2);
        test::Canvas::settle();

        // The canvas lies below the menu bar, as in the main window.
        const QRect viewport = canvas.viewportInWindow();
        QVERIFY(canvas.window->menuBar()->isVisible());
        QVERIFY(viewport.top() >= canvas.window->menuBar()->height());
        QVERIFY(viewport.top() > 0);
        const auto frameInWindow = [&] {
            const SpaceCardView* view = layer->card(card.id);
            const QRectF scene = view->mapRectToScene(QRectF(0, 0, card.width, card.height));
            return canvas.view->mapFromScene(scene).boundingRect().translated(viewport.topLeft());
        };
        const QRect frame = frameInWindow();
        QVERIFY(viewport.contains(frame.adjusted(-30, -30, 30, 30)));

        // The fill: down the middle of the card, from its top edge to its bottom edge.
        const QImage resting = canvas.grabWindow();
        const int middle = frame.center().x();
        const QRgb fill = resting.pixel(frame.center());
        const auto [top, bottom] = spanOf(resting, middle, {frame.top() - 40, frame.bottom() + 40}, fill);
        QVERIFY2(top >= frame.top() && top <= frame.top() + 2,
                 qPrintable(QStringLiteral("fill from %1, card from %2").arg(top).arg(frame.top())));
        QVERIFY2(bottom <= frame.bottom() && bottom >= frame.bottom() - 3,
                 qPrintable(QStringLiteral("fill to %1, card to %2").arg(bottom).arg(frame.bottom())));

        // The selection ring: what selecting changes lies all round the frame, nothing beyond it.
        canvas.view->changeState([&](SpaceViewState& s) { s.selectedIDs = {card.id, other.id}; });
        test::Canvas::settle();
        const QImage selected = canvas.grabWindow();
        test::saveGrab(*canvas.window, QStringLiteral("chrome-in-window-") + QString::fromLatin1(QTest::currentDataTag()));
        const QRect ring = changedIn(resting, selected, frame.adjusted(-30, -30, 30, 30));
        QVERIFY2(!ring.isEmpty(), "no ring");
        const auto off = [](int a, int b) { return std::abs(a - b) <= 1; };
        QVERIFY2(off(ring.left(), frame.left()) && off(ring.right(), frame.right()) && off(ring.top(), frame.top()) &&
                     off(ring.bottom(), frame.bottom()),
                 qPrintable(QStringLiteral("ring %1,%2 %3x%4 on a card at %5,%6 %7x%8")
                                .arg(ring.x()).arg(ring.y()).arg(ring.width()).arg(ring.height())
                                .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    }

private:
    ManualClock clock_;
};

QUILLORY_TEST_MAIN(ChromeInWindowTest)
#include "tst_chrome_in_window.moc"
