#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "search/PanelSlices.h"
#include "search/SearchPalette.h"
#include "support/TestSupport.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/WindowBody.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace quillory;

namespace {

// The largest difference of one channel between two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size()) return 256;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            for (const int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((p[column] >> shift) & 0xff) - int((q[column] >> shift) & 0xff)));
        }
    }
    return largest;
}

QImage blank(QSize size, qreal ratio) {
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

// The palette's glass and its shadow are drawn once and laid down in slices at every height the
// panel eases through: each frame shows what drawing them afresh at that height shows, and the
// window's screen, painted piece by piece as rows come and go, equals the window drawn whole.
class PalettePanelLookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void slicesShowTheWholePicture_data() {
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("tolerance");
        // The glass is the same picture; the shadow's blur samples a little differently at each
        // height, by a few levels of its 14 % black.
        QTest::newRow("glass") << false << qreal(1) << 1;
        QTest::newRow("glass, twice the pixels") << false << qreal(2) << 1;
        QTest::newRow("shadow") << true << qreal(1) << 4;
        QTest::newRow("shadow, twice the pixels") << true << qreal(2) << 4;
    }
    void slicesShowTheWholePicture() {
        QFETCH(bool, shadow);
        QFETCH(qreal, ratio);
        QFETCH(int, tolerance);
        const PanelSlices::Draw draw = shadow ? PanelSlices::Draw(paintPaletteShadow) : PanelSlices::Draw(paintPaletteGlass);
        // Every height from a bare header to the tallest list, around the shadow's margins.
        const QRectF tallest = paletteShadowBounds(QRectF(0, 0, SearchPalette::width, 58 + 1 + 364));
        const int width = shadow ? int(tallest.width()) : SearchPalette::width;
        const int reference = shadow ? 200 : 120;
        PanelSlices slices(reference, draw);
        for (int height = 58; height <= int(tallest.height()); height += 7) {
            const QSize size(width, height);
            QImage sliced = blank(size, ratio);
            {
                QPainter painter(&sliced);
                slices.paint(painter, QPointF(), QSizeF(size));
            }
            QImage whole = blank(size, ratio);
            {
                QPainter painter(&whole);
                draw(painter, QSizeF(size));
            }
            const int difference = largestDifference(sliced, whole);
            if (difference > tolerance) QFAIL(qPrintable(QStringLiteral("%1 apart at height %2").arg(difference).arg(height)));
        }
    }

    // Rows leaving and arriving, the panel easing taller and shorter: every frame on screen is
    // the window as a whole drawing of it shows it.
    void screenEqualsTheWindowDrawnWhole() {
        test::OnboardedLibrary library;
        // A steady text cursor: a blinking one would differ between two pictures by the wall clock.
        QApplication::setCursorFlashTime(0);

        // Text cards: rows without miniatures, which arrive in frames of their own.
        Space home{uuid::random(), std::nullopt, QStringLiteral("Home"), {}};
        const QStringList titles{QStringLiteral("Garden plan"), QStringLiteral("Garden tools"), QStringLiteral("Gardening log"),
                                 QStringLiteral("Grocery list"), QStringLiteral("Guest rooms"), QStringLiteral("Harbour walk")};
        for (qsizetype i = 0; i < titles.size(); ++i)
            home.placements.append(test::card({PlacedText{titles[i]}}, std::nullopt, 40 + 280 * double(i)));
        SpaceIndex index;
        index.entries.append(SpaceEntry{home.id, home.name, SpaceEntry::fileName(home.id), std::nullopt, std::nullopt});
        index.activeID = home.id;
        const SpaceStorage storage{library.path()};
        QVERIFY(storage.saveSpace(home, index.entries[0].file).has_value());
        QVERIFY(storage.saveIndex(index).has_value());

        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 700));
        QVERIFY(window);
        SearchPalette* palette = test::openSearchPalette(*window);
        QVERIFY(palette);
        QScreen* screen = window->screen();
        // The screen catches up with what was asked to be painted (the platform paints on its own
        // timer); a part left unpainted never does.
        const auto sameAsWhole = [&](const QString& when) {
            int difference = 0;
            const bool caughtUp = QTest::qWaitFor([&] {
                const QImage shown = screen->grabWindow(window->winId()).toImage();
                difference = largestDifference(shown, window->grab().toImage());
                return difference <= 1;
            });
            if (!caughtUp)
                QFAIL(qPrintable(QStringLiteral("%1: the screen is %2 apart from the window drawn whole").arg(when).arg(difference)));
        };
        QList<qsizetype> counts;
        for (const QString& typed : {QStringLiteral("g"), QStringLiteral("ga"), QStringLiteral("garden t"), QString(),
                                     QStringLiteral("harbour")}) {
            palette->queryField()->selectAll();
            if (typed.isEmpty())
                QTest::keyClick(palette->queryField(), Qt::Key_Backspace);
            else
                QTest::keyClicks(palette->queryField(), typed);
            counts.append(palette->model().rows().size());
            // Sampled while the rows fade and the panel eases, then at rest.
            for (int step = 0; step < 5; ++step) {
                library.clock.advance(0.05);
                sameAsWhole(QStringLiteral("\"%1\", step %2").arg(typed).arg(step));
                if (QTest::currentTestFailed()) return;
            }
        }
        // The rows did come and go.
        QCOMPARE(counts, (QList<qsizetype>{7, 3, 1, 3, 1}));
    }
};

QTEST_MAIN(PalettePanelLookTest)
#include "tst_palette_panel_look.moc"
