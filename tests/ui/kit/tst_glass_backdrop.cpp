// A pane of glass over lines of words in a window below a menu bar: the pane shows what lies
// behind it blurred, reads it again where it changes (and repaints as far as the blur carries the
// change), and keeps it through a fade that draws the pane apart from the window.
#include "support/PixelTestSupport.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/ScaleFade.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <memory>
#include <optional>
#include <utility>

using namespace quillory;

namespace {

// Lines of dark words on white; within `changed` (if any), other words.
class Words : public QWidget {
public:
    QRect changed;
    QString other = QStringLiteral("Quiet winter harbour lamps");

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont font;
        font.setPixelSize(18);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (int y = 20; y < height(); y += 26) painter.drawText(10, y, QStringLiteral("Pick up the garden chairs and paint the fence"));
        if (changed.isEmpty()) return;
        painter.setClipRect(changed);
        painter.fillRect(changed, Qt::white);
        painter.drawText(changed.left(), changed.bottom() - 6, other);
    }
};

// Nothing but the glass's picture of what lies behind it.
class Pane : public QWidget {
public:
    explicit Pane(QWidget* parent) : QWidget(parent), backdrop(new GlassBackdrop(*this)) {}
    GlassBackdrop* backdrop;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        backdrop->take(painter, event->region());
        QPainterPath whole;
        whole.addRect(rect());
        backdrop->paint(painter, whole);
    }
};

struct Window {
    QMainWindow window;
    Words* words = new Words;
    Pane* pane;

    Window() {
        window.menuBar()->setNativeMenuBar(false);
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.setCentralWidget(words);
        pane = new Pane(words);
        pane->setGeometry(60, 40, 300, 160);
        window.resize(480, 320);
        window.show();
    }
    QRect paneInWindow() const { return QRect(pane->mapTo(&window, QPoint(0, 0)), pane->size()); }
    QImage screen() const { return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32); }
    QImage whole() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// What the words look like at `size`, as a window would hold them under a pane.
QImage wordsPicture(QSize size) {
    Words words;
    words.resize(size);
    return words.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

double meanGrey(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) sum += qGray(image.pixel(x, y));
    return sum / (double(area.width()) * area.height());
}

}  // namespace

class GlassBackdropTest : public QObject {
    Q_OBJECT
    ManualClock clock_;

private slots:
    void init() {
        KitClock::setCurrent(&clock_);
        Appearance::current().setReduceMotion(false);
    }
    void cleanup() { KitClock::setCurrent(nullptr); }

    // The pane shows the words behind it as a soft wash of their own shade.
    void showsWhatLiesBehindBlurred() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY(w.pane->backdrop->isKnown());
        const QImage shown = w.whole();
        const QRect pane = w.paneInWindow();
        // Beside the pane the words are sharp; on it, no step is.
        QVERIFY(test::sharpestStep(shown, pane.translated(0, pane.height() + 10).intersected(shown.rect())) > 100);
        QVERIFY2(test::sharpestStep(shown, pane.adjusted(4, 4, -4, -4)) <= 6, qPrintable(QString::number(test::sharpestStep(shown, pane))));
        // The wash is the words' own: as dark on average as they are behind it.
        w.pane->hide();
        const QImage behind = w.whole();
        w.pane->show();
        const QRect middle = pane.adjusted(30, 30, -30, -30);
        QVERIFY(std::abs(meanGrey(shown, middle) - meanGrey(behind, middle)) < 6);
        QVERIFY(meanGrey(shown, middle) < 250);
    }

    // A pane whose glass is its whole rectangle (a backdrop behind a page) keeps one picture of
    // its size and the small one it spreads, and makes no mask to cut nothing out.
    void aWholePaneKeepsNoMask() {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY(w.pane->backdrop->isKnown());
        w.pane->repaint();
        const qreal ratio = w.window.devicePixelRatio();
        const qsizetype picture = qsizetype(w.pane->width() * ratio) * qsizetype(w.pane->height() * ratio) * 4;
        QVERIFY2(w.pane->backdrop->heldBytes() < 2 * picture,
                 qPrintable(QStringLiteral("%1 bytes for a %2-byte picture").arg(w.pane->backdrop->heldBytes()).arg(picture)));
    }

    void readsAgainWhereThingsChange_data() {
        QTest::addColumn<bool>("ahead");
        QTest::newRow("blurred as it paints") << false;
        QTest::newRow("blurred on a worker") << true;
    }

    // Other words behind a small part of the pane: the screen, painted only where things changed,
    // shows what the whole window drawn afresh shows, the blur's spread past the change included.
    // A pane whose blurs are made on a worker gets there a moment later, and blurs nothing itself.
    void readsAgainWhereThingsChange() {
        QFETCH(bool, ahead);
        Window w;
        w.pane->backdrop->setBlursAhead(ahead);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QTRY_VERIFY(!w.pane->backdrop->blurred().isNull());
        const QRect pane = w.paneInWindow();
        QTRY_COMPARE(test::largestDifference(w.screen(), w.whole(), pane), 0);
        const QImage before = w.screen();
        // One line under the pane's middle; only its band is painted again.
        const QRect band(w.pane->geometry().left(), 20 + 26 * 3 - 18, 80, 24);
        w.words->changed = band;
        w.words->update(band);
        QTRY_VERIFY(test::largestDifference(before, w.screen(), pane) > 0);
        int apart = 0;
        const bool same = QTest::qWaitFor([&] {
            apart = test::largestDifference(w.screen(), w.whole(), pane);
            return apart == 0;
        });
        QVERIFY2(same, qPrintable(QStringLiteral("the screen is %1 apart from the window drawn whole").arg(apart)));
        // The change reached past the band repainted.
        const QRect beyondBand = QRect(w.words->mapTo(&w.window, band.topRight()) + QPoint(4, 0), QSize(20, band.height()));
        QVERIFY(test::largestDifference(before, w.screen(), beyondBand) > 0);
        if (ahead) {
            QVERIFY2(w.pane->backdrop->blursMadeAhead() >= 2, qPrintable(QStringLiteral("%1 of %2").arg(w.pane->backdrop->blursMadeAhead()).arg(w.pane->backdrop->blursMade())));
            QCOMPARE(w.pane->backdrop->blursMade(), w.pane->backdrop->blursMadeAhead());
        }
    }

    // Fading in, the pane is drawn as a picture apart from the window: it reads what lies behind
    // it from the window all the same, from the first frame, and a picture of it alone (with
    // nothing behind) leaves what it read.
    void fadeReadsFromTheWindow() {
        Window w;
        w.pane->hide();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const QImage behind = w.whole();
        w.pane->show();
        scale_fade::enter(w.pane, 0.96, QPointF(0.5, 0.5), appFade);
        clock_.advance(0.05);
        QCoreApplication::processEvents();
        QVERIFY(ScaleFadeEffect::of(w.pane));
        QVERIFY(ScaleFadeEffect::of(w.pane)->opacity() > 0 && ScaleFadeEffect::of(w.pane)->opacity() < 1);
        (void)w.whole();
        QVERIFY(w.pane->backdrop->isKnown());
        const QImage read = w.pane->backdrop->blurred();
        QVERIFY(std::abs(meanGrey(read, read.rect().adjusted(30, 30, -30, -30)) -
                         meanGrey(behind, w.paneInWindow().adjusted(30, 30, -30, -30))) < 6);
        (void)w.pane->grab();
        QCOMPARE(w.pane->backdrop->blurred(), read);
    }

    // A blur made on a worker from what was read is the blur a read on the window thread makes,
    // and while it is on its way nothing else blurs the same reading.
    void aBlurMadeAheadIsTheBlurMadeInPlace() {
        QImage canvas = wordsPicture(QSize(300, 160));
        const QRectF surface(QPointF(), QSizeF(canvas.size()));
        QPainter painter(&canvas);
        BlurredBackdrop inPlace;
        (void)inPlace.take(painter, surface, QRegion(canvas.rect()));
        QCOMPARE(inPlace.blursMade(), 1);

        BlurredBackdrop ahead;
        std::optional<BlurredBackdrop::Blurring> job = ahead.readAhead(painter, surface, QRegion(canvas.rect()));
        QVERIFY(job);
        QVERIFY(ahead.isKnown() && ahead.picture().isNull());
        // The same reading again: its blur is on its way.
        QVERIFY(!ahead.readAhead(painter, surface, QRegion(canvas.rect())));
        (void)ahead.take(painter, surface, QRegion(canvas.rect()));
        QCOMPARE(ahead.blursMade(), 0);
        QThread* worker = QThread::create([&] { BlurredBackdrop::blur(*job); });
        worker->start();
        QVERIFY(worker->wait(QDeadlineTimer(test::workWait)));
        delete worker;
        QVERIFY(ahead.land(*job));
        QCOMPARE(ahead.blursMade(), 1);
        QCOMPARE(ahead.blursMadeAhead(), 1);
        QCOMPARE(ahead.picture(), inPlace.picture());
        // Shown whole, it draws the picture the worker spread, as the one made in place draws its own.
        QImage drawnAhead(canvas.size(), QImage::Format_ARGB32_Premultiplied), drawnInPlace = drawnAhead;
        QPainterPath whole;
        whole.addRect(surface);
        for (auto [backdrop, into] : {std::pair{&ahead, &drawnAhead}, std::pair{&inPlace, &drawnInPlace}}) {
            into->fill(Qt::transparent);
            QPainter onto(into);
            QVERIFY(backdrop->paint(onto, surface, whole));
        }
        QCOMPARE(drawnAhead, drawnInPlace);
        // Both wrote their samples afresh here; only the one made in place its picture as well.
        const qint64 samples = qint64(canvas.width() / 2) * (canvas.height() / 2) * 4;
        QCOMPARE(ahead.freshPictureBytes(), samples);
        QCOMPARE(inPlace.freshPictureBytes(), samples + qint64(canvas.sizeInBytes()));
    }

    // What lies behind changes while a blur is on its way: the window thread blurs the new
    // reading as it comes, and the blur of the old one is refused when it lands.
    void aBlurOfWhatChangedSinceIsRefused() {
        QImage canvas = wordsPicture(QSize(300, 160));
        const QRectF surface(QPointF(), QSizeF(canvas.size()));
        BlurredBackdrop ahead;
        std::optional<BlurredBackdrop::Blurring> job;
        {
            QPainter painter(&canvas);
            job = ahead.readAhead(painter, surface, QRegion(canvas.rect()));
        }
        QVERIFY(job);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.fillRect(QRect(0, 0, 150, 160), Qt::black);
        (void)ahead.take(painter, surface, QRegion(canvas.rect()));
        QCOMPARE(ahead.blursMade(), 1);
        const QImage current = ahead.picture();
        BlurredBackdrop::blur(*job);
        QVERIFY(!ahead.land(*job));
        QCOMPARE(ahead.blursMadeAhead(), 0);
        QCOMPARE(ahead.picture(), current);
        // Left black, right white, softened between.
        QVERIFY(qGray(current.pixel(10, 80)) < 20 && qGray(current.pixel(290, 80)) > 235);
    }
};

QUILLORY_TEST_MAIN(GlassBackdropTest)
#include "tst_glass_backdrop.moc"
