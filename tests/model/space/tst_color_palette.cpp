/*
 * Checks how the dominant colours are picked out of encoded image data and how the frames of a
 * collage are laid out. Test images are drawn as vertical bands and encoded in memory, so the
 * width of a band sets the share of the image its colour takes. The tables pair such data with the
 * expected colours in order, and item sizes with the expected frames. Colours are compared with a
 * small tolerance for rounding and lossy encoding, frames almost exactly.
 */
#include "model/space/CollageFrames.h"
#include "model/space/ColorPalette.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace quillory;

namespace {

// An image split into vertical bands of the given colours and widths, encoded in `format`.
QByteArray bands(const QList<std::pair<QColor, int>>& parts, int height = 40, const char* format = "PNG") {
    int width = 0;
    for (const auto& part : parts) width += part.second;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Source mode stores a band's colour with its own alpha instead of blending it over what is
    // there, so a band of alpha 127 reaches the encoder with alpha 127.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    int x = 0;
    for (const auto& [color, w] : parts) {
        painter.fillRect(x, 0, w, height, color);
        x += w;
    }
    // Ends painting before the image is saved, while the painter is still in scope.
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class ColorPaletteTest : public QObject {
    Q_OBJECT

private slots:
    void dominantColors_data();
    void dominantColors();
    void largeImages();
    void hex();
    void collage_data();
    void collage();
};

void ColorPaletteTest::dominantColors_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<RGBColor>>("expected");
    const QColor red(200, 30, 30), lighter(220, 40, 40), blue(30, 30, 200);
    QTest::newRow("no image") << QByteArray("not an image") << 4 << QList<RGBColor>{};
    QTest::newRow("empty data") << QByteArray() << 4 << QList<RGBColor>{};
    // Alpha 127 is just under half of 255 and the colour is left out, while alpha 200 in the last
    // row counts.
    QTest::newRow("mostly transparent") << bands({{QColor(200, 30, 30, 127), 40}}) << 4 << QList<RGBColor>{};
    QTest::newRow("flat colour") << bands({{QColor(29, 95, 184), 40}}) << 4 << QList{RGBColor{29, 95, 184}};
    // The result is the colour of the larger band itself, not a mean: weighted by 30 and 20
    // columns, a mean would give 208, 34, 34.
    QTest::newRow("close colours merge") << bands({{red, 30}, {lighter, 20}}) << 4 << QList{RGBColor{200, 30, 30}};
    QTest::newRow("distant colours, larger first") << bands({{blue, 15}, {red, 25}}) << 4
                                                   << QList{RGBColor{200, 30, 30}, RGBColor{30, 30, 200}};
    // Equal areas: the smaller bucket key (red first, then green, then blue) comes first.
    QTest::newRow("equal areas by key") << bands({{red, 20}, {blue, 20}}) << 4
                                        << QList{RGBColor{30, 30, 200}, RGBColor{200, 30, 30}};
    // Five colours with falling widths 12, 10, 8, 6 and 4: a count of 4 drops green, the
    // narrowest.
    QTest::newRow("count limits") << bands({{Qt::black, 12}, {Qt::white, 10}, {red, 8}, {blue, 6}, {Qt::green, 4}})
                                  << 4
                                  << QList{RGBColor{0, 0, 0}, RGBColor{255, 255, 255}, RGBColor{200, 30, 30},
                                           RGBColor{30, 30, 200}};
    QTest::newRow("count 1") << bands({{red, 20}, {blue, 10}}) << 1 << QList{RGBColor{200, 30, 30}};
    // Semi-transparent pixels count with their colour, not their premultiplied darkening.
    QTest::newRow("translucent") << bands({{QColor(200, 100, 40, 200), 40}}) << 4 << QList{RGBColor{200, 100, 40}};
}

void ColorPaletteTest::dominantColors() {
    QFETCH(QByteArray, data);
    QFETCH(int, count);
    QFETCH(QList<RGBColor>, expected);
    const auto colors = ColorPalette::dominantColors(data, count);
    // The sizes must agree before the loop, which indexes expected by the positions of colors.
    QCOMPARE(colors.size(), expected.size());
    for (qsizetype i = 0; i < colors.size(); ++i) {
        // Premultiplying and back may move a translucent channel by one step.
        const RGBColor& c = colors[i];
        const RGBColor& e = expected[i];
        QVERIFY2(std::abs(c.red - e.red) <= 1 && std::abs(c.green - e.green) <= 1 && std::abs(c.blue - e.blue) <= 1,
                 qPrintable(c.hex()));
    }
}

void ColorPaletteTest::largeImages() {
    // Both a format that scales while decoding and one that does not give the same colour.
    for (const char* format : {"JPEG", "PNG"}) {
        const auto colors =
            ColorPalette::dominantColors(bands({{QColor(40, 120, 200), 1500}, {QColor(250, 250, 250), 500}}, 1200, format), 4);
        QCOMPARE(colors.size(), 2);
        QVERIFY2(std::abs(colors[0].red - 40) <= 3 && std::abs(colors[0].blue - 200) <= 3, qPrintable(colors[0].hex()));
    }
}

// Channels are written as two upper-case digits, padded with a zero: 10 becomes 0A.
void ColorPaletteTest::hex() {
    QCOMPARE((RGBColor{29, 95, 184}).hex(), QStringLiteral("#1D5FB8"));
    QCOMPARE((RGBColor{0, 0, 0}).hex(), QStringLiteral("#000000"));
    QCOMPARE((RGBColor{255, 10, 171}).hex(), QStringLiteral("#FF0AAB"));
}

// Frames in a row share one width, and the height follows the item's proportions: in "four", an
// item of 2 by 1 becomes 92 by 46. The row is centred on W: 92 + 8 + 92 = 192 leaves 4 on either
// side. In "five" the lower row takes 3 × 72 + 2 × 8 = 232, more than W, so it starts at -16.
void ColorPaletteTest::collage_data() {
    QTest::addColumn<QList<QSizeF>>("items");
    QTest::addColumn<QList<QRectF>>("expected");
    // W = 200, H = 100 throughout; the gap is 8.
    QTest::newRow("none") << QList<QSizeF>{} << QList<QRectF>{};
    // Centred: (200 - 126) / 2 = 37. The bottom edge lies at -137 + 126 = -11, as it does for the
    // lowest row in the rows below.
    QTest::newRow("one square") << QList{QSizeF(50, 50)} << QList{QRectF(37, -137, 126, 126)};
    // Two a row: items 3 and 4 in the lower row, 1 and 2 above it.
    QTest::newRow("four") << QList{QSizeF(1, 1), QSizeF(2, 1), QSizeF(1, 2), QSizeF(1, 1)}
                          << QList{QRectF(4, -295, 92, 92), QRectF(104, -249, 92, 46),
                                   QRectF(4, -195, 92, 184), QRectF(104, -103, 92, 92)};
    // Three a row: 3, 4 and 5 lowest, 1 and 2 centred above them; a zero width keeps its place.
    QTest::newRow("five") << QList{QSizeF(1, 1), QSizeF(0, 5), QSizeF(1, 1), QSizeF(1, 1), QSizeF(1, 1)}
                          << QList{QRectF(24, -163, 72, 72), QRectF(104, -91, 72, 0), QRectF(-16, -83, 72, 72),
                                   QRectF(64, -83, 72, 72), QRectF(144, -83, 72, 72)};
}

void ColorPaletteTest::collage() {
    QFETCH(QList<QSizeF>, items);
    QFETCH(QList<QRectF>, expected);
    const auto frames = collageFrames(items, 200, 100);
    QCOMPARE(frames.size(), expected.size());
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QRectF& f = frames[i];
        const QRectF& e = expected[i];
        // qFuzzyCompare is relative and of no use near zero, where some expected values lie.
        // Adding 1000 moves both sides well away from it: a height of 0 is compared as 1000 with
        // 1000.
        QVERIFY2(qFuzzyCompare(f.x() + 1000, e.x() + 1000) && qFuzzyCompare(f.y() + 1000, e.y() + 1000) &&
                     qFuzzyCompare(f.width() + 1000, e.width() + 1000) &&
                     qFuzzyCompare(f.height() + 1000, e.height() + 1000),
                 qPrintable(QStringLiteral("item %1: %2 %3 %4 %5")
                                .arg(i)
                                .arg(f.x())
                                .arg(f.y())
                                .arg(f.width())
                                .arg(f.height())));
    }
}

QUILLORY_TEST_MAIN(ColorPaletteTest)
#include "tst_color_palette.moc"
