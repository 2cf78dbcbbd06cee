// Pieces of a frame drawn a band of rows at a time put the same pixels where drawing them at once
// does, at any pixel ratio, and nothing they draw beyond the area they name is lost.
#include "support/TestSupport.h"

#include "ui/kit/Glass.h"
#include "ui/kit/PaintBands.h"

#include <QLinearGradient>
#include <array>
#include <QPainter>

using namespace quillory;

namespace {


// A canvas-like backdrop under the pieces, so that every blend shows.
QImage backdrop(qreal ratio) {
    QImage image((QSizeF(220, 180) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    QLinearGradient wash(0, 0, 220, 180);
    wash.setColorAt(0, QColor(40, 90, 160));
    wash.setColorAt(1, QColor(230, 220, 200));
    painter.fillRect(QRectF(0, 0, 220, 180), wash);
    return image;
}

QImage picture() {
    QImage image(60, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 40, 60, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(3.5, 2.25, 50, 44));
    return image;
}

// Drawn over `area` (10.3, 12.6, 150 × 120): shapes, a gradient, a wide line, images (one scaled
// smoothly) and a soft shadow reaching past the area.
void shapes(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(10.3, 12.6, 150, 120), 18), QColor(252, 252, 253, 205));
    QLinearGradient sheen(QPointF(10, 12), QPointF(10, 60));
    sheen.setColorAt(0, QColor(255, 255, 255, 120));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillPath(continuousRoundedRect(QRectF(10.3, 12.6, 150, 120), 18), sheen);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 2.5));
    painter.drawPath(continuousRoundedRect(QRectF(20.7, 30.2, 90, 70), 12));
}
void images(QPainter& painter) {
    painter.drawImage(QPointF(14, 20), picture());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.save();
    painter.translate(70.4, 40.7);
    painter.scale(1.37, 1.21);
    painter.drawImage(QPointF(0, 0), picture());
    painter.restore();
}
void glass(QPainter& painter) {
    paintSoftShadow(painter, QRectF(30.5, 20.5, 120, 60), 14, QColor(0, 0, 0, 36), 24, QPointF(0, 12));
    painter.fillPath(continuousRoundedRect(QRectF(30.5, 20.5, 120, 60), 14), QColor(58, 58, 62, 200));
}

}  // namespace

class PaintBandsTest : public QObject {
    Q_OBJECT
private slots:
    void bandsDrawWhatOnePassDraws_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<double>("scale");
        const char* names[] = {"shapes", "images", "glass"};
        for (int drawing = 0; drawing < 3; ++drawing) {
            for (const qreal ratio : {1.0, 1.5, 2.0}) {
                for (const double scale : {1.0, 0.93}) {
                    QTest::addRow("%s at %g, scale %g", names[drawing], ratio, scale) << drawing << ratio << scale;
                }
            }
        }
    }
    void bandsDrawWhatOnePassDraws() {
        QFETCH(int, which);
        void (*const drawing)(QPainter&) = std::array{shapes, images, glass}[std::size_t(which)];
        QFETCH(qreal, ratio);
        QFETCH(double, scale);
        const QRectF area(10.3, 12.6, 150, 120);
        QImage once = backdrop(ratio), banded = backdrop(ratio);
        {
            QPainter painter(&once);
            painter.scale(scale, scale);
            drawing(painter);
        }
        int bands = 0;
        {
            QPainter painter(&banded);
            painter.scale(scale, scale);
            paintInBands(painter, area, [&](QPainter& band) {
                ++bands;
                drawing(band);
            });
        }
        QVERIFY(bands > 1);
        QCOMPARE(banded, once);
    }

    // Past the most bands, or under a painter that turns, the pieces are drawn once.
    void drawnAtOnce_data() {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("angle");
        QTest::newRow("tall") << QRectF(0, 0, 100, 16 * 16 + 1) << 0.0;
        QTest::newRow("turned") << QRectF(0, 0, 100, 100) << 10.0;
        QTest::newRow("one band") << QRectF(0, 0, 100, 15) << 0.0;
    }
    void drawnAtOnce() {
        QFETCH(QRectF, area);
        QFETCH(double, angle);
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.rotate(angle);
        int bands = 0;
        paintInBands(painter, area, [&](QPainter&) { ++bands; });
        QCOMPARE(bands, 1);
    }
};

QUILLORY_TEST_MAIN(PaintBandsTest)
#include "tst_paint_bands.moc"
