#include "support/BusyPool.h"
#include "support/TestSupport.h"

#include "media/MediaOpeningModel.h"
#include "media/MediaOpeningPieces.h"
#include "ui/kit/KitClock.h"

#include <QtTest>

using namespace quillory;

namespace {

const SpaceCardGeometry card{QRectF(100, 100, 200, 150), 0.5};

// Paints a widget's colour from its paint event: a widget that fills its background itself is
// taken for opaque, and the window would leave what lies below its place unpainted (whatever
// the memory held) while the piece draws it elsewhere.
class PaintsColour : public QObject {
public:
    explicit PaintsColour(QWidget* widget) : QObject(widget) {
        widget->setAutoFillBackground(false);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            QPainter(widget).fillRect(widget->rect(), widget->palette().color(QPalette::Window));
        }
        return false;
    }
};

// A page-sized host with a stage, as the window body holds a media page, and the page flying
// out of the card: a plain colour, so that a picture drawn wrong shows.
struct Flight {
    QWidget window;
    QWidget* page = new QWidget(&window);
    QWidget* content = new QWidget;
    MediaOpeningModel* model;
    MediaHero* hero;
    explicit Flight(QColor colour, double cornerRadius = 12) {
        window.setProperty("previewHost", true);
        window.resize(800, 600);
        page->setGeometry(window.rect());
        new MediaOpeningStage(page);
        window.setAutoFillBackground(true);
        QPalette under = window.palette();
        under.setColor(QPalette::Window, Qt::white);
        window.setPalette(under);
        new PaintsColour(content);
        paint(colour);
        model = new MediaOpeningModel(card, page);
        hero = new MediaHero(model, cornerRadius, content, page);
        hero->setGeometry(0, 0, 800, 600);
    }
    void paint(QColor colour) {
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, colour);
        content->setPalette(palette);
    }
    // The colour at the middle of the flying page, as the window shows it now.
    QRgb middle() { return window.grab().toImage().pixel(hero->mapTo(&window, hero->rect().center()) + hero->look().offset.toPoint()); }
};

}  // namespace

class MediaOpeningPicturesTest : public QObject {
    Q_OBJECT
    ManualClock clock;

private slots:
    void init() { KitClock::setCurrent(&clock); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    // Every frame of the flight draws the page afresh into the pictures it already has: a new
    // page-sized picture at every frame is fresh memory the system hands over page by page, a
    // long frame on a busy machine.
    void aFlyingPageReusesItsPictures() {
        Flight flight(QColor(200, 40, 40));
        flight.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flight.window));
        clock.advance(0.04);
        int frames = 0;
        for (; frames < 8; ++frames) {
            clock.advance(0.03);
            flight.window.repaint();
        }
        const MediaPieceLook mid = flight.hero->look();
        QVERIFY(mid.scale > 0.25 && mid.scale < 1);  // still on its way
        QVERIFY2(flight.hero->picturesMade() <= 2, qPrintable(QString::number(flight.hero->picturesMade())));

        // What it shows is what the page is now, frame after frame.
        QCOMPARE(flight.middle(), qRgb(200, 40, 40));
        flight.paint(QColor(40, 40, 200));
        clock.advance(0.03);
        QCOMPARE(flight.middle(), qRgb(40, 40, 200));
        flight.paint(QColor(40, 160, 40));
        clock.advance(0.03);
        QCOMPARE(flight.middle(), qRgb(40, 160, 40));
        QVERIFY(flight.hero->look().scale < 1);
        QVERIFY(flight.hero->picturesMade() <= 2);
    }

    // A page flying out of a small card is drawn at the size it shows: its first frame writes
    // about as much picture memory as the card covers, and the whole flight no more than one
    // picture of the page, while it stands where, and as large as, its look says.
    void aFlyingPageIsDrawnAtTheSizeItShows() {
        Flight flight(QColor(200, 40, 40));
        // Larger than the other flights here: no block a flight let go fits its page.
        flight.window.resize(1200, 900);
        flight.page->setGeometry(flight.window.rect());
        flight.hero->setGeometry(flight.window.rect());
        flight.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flight.window));
        flight.window.repaint();
        const double start = flight.hero->look().scale;
        QVERIFY(start > 0 && start < 0.5);  // over the card, before it flies
        const double ratio = flight.hero->devicePixelRatioF();
        const qint64 whole = qint64(flight.hero->width() * ratio) * qint64(flight.hero->height() * ratio) * 4;
        QVERIFY2(flight.hero->freshPictureBytes() > 0 && flight.hero->freshPictureBytes() <= whole * (start + 0.01),
                 qPrintable(QString::number(flight.hero->freshPictureBytes())));

        clock.advance(0.04);
        QList<double> scales;
        for (int frame = 0; frame < 30 && flight.hero->look().scale < 1; ++frame) {
            clock.advance(1.0 / 60);
            flight.window.repaint();
            const MediaPieceLook look = flight.hero->look();
            scales.append(look.scale);
            if (look.scale < 0.6 || look.scale > 0.8) continue;
            // Mid-flight: the page covers its rectangle scaled about its centre and moved, no more.
            const QRectF at(flight.hero->mapTo(&flight.window, QPoint(0, 0)), QSizeF(flight.hero->size()));
            const QPointF centre = at.center() + look.offset;
            const QSizeF size = at.size() * look.scale;
            const QRectF shown(centre - QPointF(size.width() / 2, size.height() / 2), size);
            const QImage grab = flight.window.grab().toImage();
            const auto pixel = [&](QPointF at) { return grab.pixel((at * ratio).toPoint()); };
            const double inset = look.cornerRadius * look.scale + 3;
            for (const QPointF& inside : {QPointF(shown.left() + 2, centre.y()), QPointF(shown.right() - 2, centre.y()),
                                          QPointF(centre.x(), shown.top() + 2), QPointF(centre.x(), shown.bottom() - 2),
                                          shown.topLeft() + QPointF(inset, inset)})
                QCOMPARE(pixel(inside), qRgb(200, 40, 40));
            for (const QPointF& outside : {QPointF(shown.left() - 3, centre.y()), QPointF(shown.right() + 3, centre.y()),
                                           QPointF(centre.x(), shown.top() - 3)})
                QVERIFY(pixel(outside) != qRgb(200, 40, 40));
        }
        QVERIFY(std::ranges::any_of(scales, [](double s) { return s >= 0.6 && s <= 0.8; }));
        QVERIFY2(flight.hero->freshPictureBytes() <= whole, qPrintable(QString::number(flight.hero->freshPictureBytes())));
    }

    // A frame of the opening draws its pieces on the window's thread: Qt's raster engine hands
    // the lines of a smoothed or curve-clipped picture draw to its global pool and waits, and on
    // a busy machine the window waits for a processor there. The page in flight has its corners
    // cut into its own picture and lands on whole pixels; a piece fading in place is one blend.
    void aFrameOfTheOpeningWaitsOnNoOtherThread_data() {
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<double>("cornerRadius");
        QTest::newRow("the page in flight") << true << 12.0;
        // Corners cut into the picture a few rows of curve at a time.
        QTest::newRow("the page in flight, large corners") << true << 40.0;
        QTest::newRow("a backdrop fading in place") << false << 12.0;
    }
    void aFrameOfTheOpeningWaitsOnNoOtherThread() {
        QFETCH(bool, inFlight);
        QFETCH(double, cornerRadius);
        Flight flight(QColor(200, 40, 40), cornerRadius);
        auto* wash = new QWidget;
        new PaintsColour(wash);
        QPalette palette = wash->palette();
        palette.setColor(QPalette::Window, QColor(40, 40, 200));
        wash->setPalette(palette);
        auto* backdrop = new MediaChrome(flight.model, MediaOpeningModel::Role::background, false, wash, flight.page);
        backdrop->setGeometry(flight.page->rect());
        backdrop->lower();
        if (inFlight) backdrop->hide();
        flight.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flight.window));
        flight.window.repaint();
        clock.advance(0.04);
        const auto midway = [&] {
            const MediaPieceLook hero = flight.hero->look(), wash = backdrop->look();
            return inFlight ? hero.scale > 0.4 && hero.scale < 0.9 && hero.cornerRadius > 0
                            : wash.isInPlace() && wash.opacity > 0.2 && wash.opacity < 0.8;
        };
        for (int frame = 0; frame < 60 && !midway(); ++frame) {
            clock.advance(1.0 / 120);
            flight.window.repaint();
        }
        QVERIFY(midway());

        QImage grab;
        {
            // Every thread of Qt's global pool held, as busy workers hold them on a busy machine.
            const test::BusyPool held(*QThreadPool::globalInstance(), 60'000);
            for (int frame = 0; frame < 3; ++frame) {
                clock.advance(1.0 / 240);
                flight.window.repaint();
            }
            grab = flight.window.grab().toImage();
            QVERIFY2(!held.gaveWay(), "a frame waited for Qt's global pool");
        }
        const double ratio = flight.window.devicePixelRatioF();
        const auto pixel = [&](QPointF at) { return grab.pixel((at * ratio).toPoint()); };
        if (inFlight) {
            // Still the page's own rectangle, its corners cut away.
            const MediaPieceLook look = flight.hero->look();
            const QRectF at(flight.hero->mapTo(&flight.window, QPoint(0, 0)), QSizeF(flight.hero->size()));
            const QPointF centre = at.center() + look.offset;
            const QSizeF size = at.size() * look.scale;
            const QRectF shown(centre - QPointF(size.width() / 2, size.height() / 2), size);
            QCOMPARE(pixel(centre), qRgb(200, 40, 40));
            const double inset = look.cornerRadius * look.scale + 3;
            QCOMPARE(pixel(shown.topLeft() + QPointF(inset, inset)), qRgb(200, 40, 40));
            QCOMPARE(pixel(shown.bottomRight() - QPointF(inset, inset)), qRgb(200, 40, 40));
            QVERIFY(pixel(shown.topLeft() + QPointF(1, 1)) != qRgb(200, 40, 40));
            QVERIFY(pixel(shown.bottomRight() - QPointF(2, 2)) != qRgb(200, 40, 40));
        } else {
            // The wash over the window's own background, partly through.
            const QRgb seen = pixel(QPointF(20, 20));
            QVERIFY2(seen != qRgb(255, 255, 255) && seen != qRgb(40, 40, 200), qPrintable(QString::number(seen, 16)));
        }
    }
};

QTEST_MAIN(MediaOpeningPicturesTest)
#include "tst_media_opening_pictures.moc"
