#include "support/TestSupport.h"

#include "media/MediaOpeningModel.h"
#include "media/MediaOpeningPieces.h"
#include "ui/kit/KitClock.h"

#include <QtTest>

using namespace quillory;

namespace {

const SpaceCardGeometry card{QRectF(100, 100, 200, 150), 0.5};

// A page-sized host with a stage, as the window body holds a media page, and the page flying
// out of the card: a plain colour, so that a picture drawn wrong shows.
struct Flight {
    QWidget window;
    QWidget* page = new QWidget(&window);
    QWidget* content = new QWidget;
    MediaOpeningModel* model;
    MediaHero* hero;
    explicit Flight(QColor colour) {
        window.setProperty("previewHost", true);
        window.resize(800, 600);
        page->setGeometry(window.rect());
        new MediaOpeningStage(page);
        content->setAutoFillBackground(true);
        paint(colour);
        model = new MediaOpeningModel(card, page);
        hero = new MediaHero(model, 12, content, page);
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
};

QTEST_MAIN(MediaOpeningPicturesTest)
#include "tst_media_opening_pictures.moc"
