/*
 * Checks what NoteTableCanvas paints by grabbing real pixels from a shown window and comparing
 * them with positions taken from the measured NoteTableLayout. A test builds a table, measures it
 * into a shared layout, places a canvas through Host, applies a state or a slide, then samples the
 * grabbed image. Colours are compared with small tolerances because blending and antialiasing
 * round. Slides run on a manual clock shared by the tests, so animation frames are computed from
 * exact elapsed times and nothing waits in real time. Appearance and clock are process-wide
 * settings, put in place before each test and undone after it.
 */
#include "notes/tables/NoteTableCanvas.h"
#include "notes/tables/NoteTableLayout.h"
#include "TableFixtures.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/KitClock.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <cmath>
#include <memory>

using namespace quillory;
using quillory::test::emptyTable;
using quillory::test::makeTable;

namespace {

using A = NoteTable::Alignment;
using Layout = std::shared_ptr<const NoteTableLayout>;

// The wide default leaves short cells on one line; seenWorking passes 520 instead so that its long
// cell wraps. The result is shared and const, so one layout can serve several hosts and still be
// read by the test while a canvas draws it.
Layout measure(const NoteTable& table, double width = 2000) {
    return std::make_shared<const NoteTableLayout>(table, nullptr, width);
}

// A canvas on a plain background, sized to its table and shown, as the table block places it.
struct Host {
    // The canvas sits at the window's origin, so a layout coordinate is also a window coordinate,
    // and the tests use it directly as a pixel index, which holds at a device pixel ratio of 1.
    // The 20 spare pixels to the right and below show bare background, which lets a test sample
    // just past the table's edge.
    explicit Host(Layout layout, const std::optional<NoteTableSlide>& slide = std::nullopt, QColor background = Qt::white) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        // Read before `layout` is moved into the canvas below; after the move the pointer is null.
        const QSizeF size = layout->contentSize();
        window.resize(int(std::ceil(size.width())) + 20, int(std::ceil(size.height())) + 20);
        // The window is the parent and deletes the canvas, so the raw pointer is valid only while
        // the canvas stays a child of a living widget.
        canvas = new NoteTableCanvas(std::move(layout), slide, &window);
        canvas->resize(window.size() - QSize(20, 20));
        // Needed for the slide tests: a canvas that isn't visible refuses to animate.
        window.show();
    }
    // Hands back the layout the canvas already holds, so only the state changes. The tests fill
    // State by position: the cell being edited, the cell selection, the row or column being
    // dragged, and last the flag for the tint of a note selection.
    void apply(const NoteTableCanvas::State& state, const std::optional<NoteTableSlide>& slide = std::nullopt) {
        canvas->apply(canvas->layout(), state, slide);
    }
    // A fixed 32-bit format makes whole images comparable with == and gives the same channel
    // layout to each pixel read.
    QImage image() { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    QWidget window;
    NoteTableCanvas* canvas = nullptr;
};

// Flooring maps a fractional point to the pixel that contains it: x = 0.5 reads pixel 0. The point
// must lie inside the image, since pixelColor has no valid colour to return outside it.
QColor pixel(const QImage& image, QPointF at) { return image.pixelColor(int(std::floor(at.x())), int(std::floor(at.y()))); }

// Compares each channel separately and ignores alpha, so a difference of 3 in red, green and blue
// at once still passes with the default tolerance.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// `over` with its alpha composited onto an opaque `base`.
QColor blend(const QColor& over, const QColor& base) {
    // Plain source-over on channels from 0 to 1. Black at alpha 0.1 on white gives 0 * 0.1 + 1 *
    // 0.9 = 0.9 per channel. The alpha of `base` is not read and the result is opaque.
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + base.redF() * (1 - a)), float(over.greenF() * a + base.greenF() * (1 - a)),
                            float(over.blueF() * a + base.blueF() * (1 - a)));
}

bool isAccent(const QColor& color) { return near(color, AppAccent(), 6); }

// Counts text-like pixels by HSV value, the largest of the three channels: below 110 for dark text
// on light, above 170 for light text when `dark` is set. Antialiased edges in between are not
// counted, so results are compared with loose minimums or with zero.
int inkIn(const QImage& image, const QRectF& area, bool dark = false) {
    int count = 0;
    // toAlignedRect grows a fractional area outward to whole pixels, and the intersection keeps
    // the loops inside the image.
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int value = image.pixelColor(x, y).value();
            if (dark ? value > 170 : value < 110) ++count;
        }
    return count;
}

QString colorText(const QColor& c) { return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

}  // namespace

// Qt Test runs each private slot as a test, except that init and cleanup run around every test and
// data row, and a slot ending in _data supplies the rows for its namesake.
class NoteTableCanvasTest : public QObject {
    Q_OBJECT
private slots:
    // Pins the light look and full motion whatever the desktop uses. The clock is never set back
    // between tests, so tests may rely only on the time they advance themselves, not on an
    // absolute reading.
    void init() {
        KitClock::setCurrent(&clock);
        Appearance::current().setDarkOverride(false);
        Appearance::current().setReduceMotion(false);
    }
    // Runs even when a test fails, so a dark or reduced-motion test can't leak its settings into
    // the next. Hosts are locals of the test and are already gone when the clock is taken away.
    void cleanup() {
        KitClock::setCurrent(nullptr);
        Appearance::current().setDarkOverride(std::nullopt);
        Appearance::current().setReduceMotion(false);
    }

    // With this attribute Qt delivers mouse events to the widget beneath, as if the canvas weren't
    // there.
    void neverTakesThePointer() {
        Host host(measure(emptyTable(2, 1)));
        QVERIFY(host.canvas->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // Samples one pixel in from each corner. On the right and bottom the offset is -2 because the
    // far edge is exclusive: a cell from x = 120 to 240 owns pixels 120 to 239, so 121 and 238 are
    // the matching second pixels.
    void selectionCorners() {
        Host host(measure(emptyTable(3, 2)));
        const NoteTableLayout& layout = *host.canvas->layout();
        const QSizeF size = layout.contentSize();
        // Row 0 is the header, so two body rows end at row 2, and {0, 0} to {2, 2} spans the
        // entire table.
        host.apply({std::nullopt, NoteTableSelection{{0, 0}, {2, 2}}, std::nullopt, false});
        QImage image = host.image();
        // The whole table: every corner rounded, the edges drawn.
        for (const QPointF corner : {QPointF(1, 1), QPointF(size.width() - 2, 1), QPointF(1, size.height() - 2),
                                     QPointF(size.width() - 2, size.height() - 2)})
            QVERIFY2(!isAccent(pixel(image, corner)), qPrintable(colorText(pixel(image, corner))));
        QVERIFY(isAccent(pixel(image, {size.width() / 2, 1})));
        QVERIFY(isAccent(pixel(image, {1, size.height() / 2})));

        // A middle cell: square corners, no fill.
        host.apply({std::nullopt, NoteTableSelection{{1, 1}, {1, 1}}, std::nullopt, false});
        image = host.image();
        const QRectF cell = layout.cellRect(1, 1);
        for (const QPointF corner : {cell.topLeft() + QPointF(1, 1), cell.topRight() + QPointF(-2, 1),
                                     cell.bottomLeft() + QPointF(1, -2), cell.bottomRight() + QPointF(-2, -2)})
            QVERIFY2(isAccent(pixel(image, corner)), qPrintable(colorText(pixel(image, corner))));
        // A single selected cell gets only a frame; the fill appears once a selection spans
        // several cells, as selectionsCoverTheirCells checks.
        QCOMPARE(pixel(image, cell.center()), QColor(Qt::white));
    }

    void selectionsCoverTheirCells() {
        Host host(measure(emptyTable(4, 4)));
        const NoteTableLayout& layout = *host.canvas->layout();
        // The first corner lies below and to the right of the second, as after a drag up and to
        // the left. The picture must be identical to the one for the same corners in the other
        // order.
        host.apply({std::nullopt, NoteTableSelection{{3, 2}, {1, 0}}, std::nullopt, false});
        const QImage one = host.image();
        host.apply({std::nullopt, NoteTableSelection{{1, 0}, {3, 2}}, std::nullopt, false});
        QCOMPARE(host.image(), one);
        const QColor fill = blend(withOpacity(AppAccent(), 0.1), Qt::white);
        for (int r = 1; r <= 3; ++r)
            for (int c = 0; c <= 2; ++c) QVERIFY(near(pixel(one, layout.cellRect(r, c).center()), fill));
        // One cell just right of the selection and one just below it catch a range that runs one
        // too far.
        QCOMPARE(pixel(one, layout.cellRect(2, 3).center()), QColor(Qt::white));
        QCOMPARE(pixel(one, layout.cellRect(4, 1).center()), QColor(Qt::white));
    }

    void dropLines_data() {
        // Values are streamed in the order of the columns and must have exactly their types, which
        // is why `at` is written 0.0 and not 0.
        QTest::addColumn<bool>("isColumn");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("at");  // < 0: from the far edge
        QTest::newRow("onto the first column") << true << 2 << 0 << 0.0;
        QTest::newRow("onto the last column from its left") << true << 0 << 3 << -2.0;
        // For rows `at` isn't a distance but picks the expected edge: 1.0 stands for the bottom of
        // row 4, anything else for the top of row 2. A line moved down is marked behind its
        // target, a line moved up in front of it.
        QTest::newRow("row 2 to 4") << false << 2 << 4 << 1.0;
        QTest::newRow("row 4 to 2") << false << 4 << 2 << 2.0;
    }
    void dropLines() {
        QFETCH(bool, isColumn);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, at);
        Host host(measure(emptyTable(4, 6)));
        const NoteTableLayout& layout = *host.canvas->layout();
        const QSizeF size = layout.contentSize();
        host.apply({std::nullopt, std::nullopt, NoteTableReorder{isColumn, from, to}, false});
        const QImage image = host.image();
        double line = 0;
        if (isColumn) line = at < 0 ? size.width() + at : at;
        else if (at == 1) line = layout.cellRect(4, 0).bottom() - 1;  // row 4's bottom edge
        else line = layout.cellRect(2, 0).top() - 1;                   // row 2's top edge
        // The other coordinate runs through the middle of a cell, away from the grid lines that
        // would run alongside the samples.
        const double across = isColumn ? layout.cellRect(2, 0).center().y() : layout.cellRect(0, 1).center().x();
        const auto sample = [&](double along) { return pixel(image, isColumn ? QPointF(along, across) : QPointF(across, along)); };
        // The drop line is exactly two pixels thick: `line` and `line + 1` are accent, the
        // neighbours are not. At the far edge, with -2.0, these are the last two pixels of the
        // table and `line + 2` is already bare window.
        QVERIFY2(isAccent(sample(line)), qPrintable(colorText(sample(line))));
        QVERIFY(isAccent(sample(line + 1)));
        QVERIFY(!isAccent(sample(line + 2)));
        // Skipped for the first column, where the line starts at 0 and the pixel before it would
        // be outside the image.
        if (line >= 1) QVERIFY(!isAccent(sample(line - 1)));
        // The dragged line is tinted.
        const QRectF dragged = isColumn ? layout.cellRect(3, from) : layout.cellRect(from, 2);
        QVERIFY(near(pixel(image, dragged.center()), blend(withOpacity(AppAccent(), 0.1), Qt::white)));
    }

    // The expected tints are spelled out as numbers instead of being taken from the drawing code,
    // so a change of colour there shows up here.
    void noteSelectionTint_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("tint");
        QTest::newRow("light") << false << QColor::fromRgbF(51 / 255.f, 104 / 255.f, 160 / 255.f, 0.28f);
        QTest::newRow("dark") << true << QColor::fromRgbF(127 / 255.f, 180 / 255.f, 204 / 255.f, 0.35f);
    }
    void noteSelectionTint() {
        QFETCH(bool, dark);
        QFETCH(QColor, tint);
        Appearance::current().setDarkOverride(dark);
        Host host(measure(emptyTable(2, 2)));
        const QPointF inside = host.canvas->layout()->cellRect(2, 1).center();
        // Taken before the tint is applied, so the expected colour builds on whatever the cell
        // really shows. In the light case, on white, the blend comes to about (198, 213, 228).
        const QColor plain = pixel(host.image(), inside);
        host.apply({std::nullopt, std::nullopt, std::nullopt, true});
        const QColor tinted = pixel(host.image(), inside);
        QVERIFY2(near(tinted, blend(tint, plain), 2), qPrintable(colorText(tinted) + colorText(blend(tint, plain))));
    }

    void editedCellIsLeftToTheEditor() {
        Host host(measure(makeTable({u"Head"_qs, u"Other"_qs}, {{u"WWWWW"_qs, u"x"_qs}})));
        const NoteTableLayout& layout = *host.canvas->layout();
        const QRectF text = layout.textRect(1, 0);
        // Proves that the text is normally visible here; otherwise the zero further down would
        // pass for a cell that never drew anything.
        QVERIFY(inkIn(host.image(), text) > 20);
        host.apply({NoteTableCellPosition{1, 0}, std::nullopt, std::nullopt, false});
        const QImage image = host.image();
        QCOMPARE(inkIn(image, text), 0);
        // Only the edited cell loses its text; the header in the same column keeps its own.
        QVERIFY(inkIn(image, layout.textRect(0, 0)) > 0);
        const QRectF cell = layout.cellRect(1, 0);
        QVERIFY(isAccent(pixel(image, cell.topLeft() + QPointF(1, 1))));
    }

    void markers() {
        const NoteTable table = makeTable({u"Head"_qs}, {{u"- milk"_qs}, {u"10. ten"_qs}, {u"[x] done"_qs}, {u"[ ]"_qs}});
        Host host(measure(table));
        const NoteTableLayout& layout = *host.canvas->layout();
        const QImage image = host.image();

        const QPointF bullet = layout.markerAnchor(1, 0);
        // The anchor is where the cell's text begins on its baseline, so the bullet's dot is
        // looked for to its left and slightly above.
        QVERIFY(pixel(image, bullet + QPointF(-12, -5)).value() < 110);

        // "10." ends 8 points before the anchor, on its baseline.
        const QPointF number = layout.markerAnchor(2, 0);
        const double ascent = QFontMetricsF(layout.defaultCellFont()).ascent();
        // Stays -1 if no marker is drawn, which then fails the lower bound below.
        int rightmost = -1;
        for (int x = int(layout.cellRect(2, 0).left()); x < int(number.x()); ++x)
            for (int y = int(number.y() - ascent); y < int(number.y()); ++y)
                if (image.pixelColor(x, y).value() < 200) rightmost = std::max(rightmost, x);
        // The range of four pixels allows for the blank margin in the glyph of the full stop,
        // which varies with the font.
        QVERIFY2(rightmost <= number.x() - 8 && rightmost >= number.x() - 12, qPrintable(QString::number(rightmost)));

        const QRectF ticked = layout.checkboxRect(3, 0);
        QVERIFY(isAccent(pixel(image, ticked.topLeft() + QPointF(2, 2))));
        // An empty checklist cell still shows its box.
        const QRectF empty = layout.checkboxRect(4, 0);
        // The left border is checked halfway down, away from the corners, and the centre must stay
        // white because nothing is ticked.
        QVERIFY(pixel(image, empty.topLeft() + QPointF(0.5, 7)).value() < 230);
        QCOMPARE(pixel(image, empty.center()), QColor(Qt::white));
    }

    // Column 2 holds a ticked box; the move brings it to the front.
    void slideMovesPictures() {
        const NoteTable table = makeTable({u"A"_qs, u"B"_qs, u"C"_qs}, {{u"a"_qs, u"WWWW"_qs, u"[x] c"_qs}});
        // Both layouts are needed: the slide starts from the places in `before` and ends at those
        // in `after`.
        const Layout before = measure(table), after = measure(table.movingColumn(2, 0));
        Host host(before);
        const NoteTableSlide slide{{true, 2, 0}, QUuid::createUuid()};
        host.canvas->apply(after, {}, slide);
        QVERIFY(host.canvas->isSliding());
        // The id is remembered as soon as the slide starts, not when it ends.
        QCOMPARE(host.canvas->lastSlide(), std::optional(slide.id));

        clock.advance(0.03);
        QVERIFY(host.canvas->isSliding());
        const QImage image = host.image();
        // Cubic ease-out over 0.3 seconds: a tenth of the time gives 1 - 0.9³ = 0.271, so the
        // motion is already over a quarter done.
        const double progress = 1 - std::pow(1 - 0.03 / 0.3, 3);
        // Columns here are 120 wide. The moved one travels from 240 to 0 and is at about 175; the
        // middle one makes room from 120 to 240 and is at about 152.5, so the two strips overlap
        // at this moment.
        const double movedX = 240 * (1 - progress), otherX = 120 + 120 * progress;
        // The moved strip is drawn at its place of the moment, over the others.
        const QRectF box = before->checkboxRect(1, 2).translated(movedX - 240, 0);
        QVERIFY2(isAccent(pixel(image, box.topLeft() + QPointF(2, 2))), qPrintable(colorText(pixel(image, box.topLeft() + QPointF(2, 2)))));
        const QRectF line = before->textRect(1, 1);
        // From about 164.5, where the middle column's text starts after its padding of 12, up to
        // 175 the text is still uncovered. The next check looks just right of 175, where the moved
        // strip's own empty padding must hide the rest of that text.
        QVERIFY(inkIn(image, QRectF(otherX + 12, line.top(), movedX - otherX - 12, line.height())) > 0);
        QCOMPARE(inkIn(image, QRectF(movedX + 1, line.top(), 11, line.height())), 0);

        // Well past the end, 0.33 seconds in all, so the final picture must be the new layout with
        // nothing left at the old place.
        clock.advance(0.3);
        QVERIFY(!host.canvas->isSliding());
        const QImage done = host.image();
        QVERIFY(isAccent(pixel(done, after->checkboxRect(1, 0).topLeft() + QPointF(2, 2))));
        QVERIFY(!isAccent(pixel(done, before->checkboxRect(1, 2).topLeft() + QPointF(2, 2))));
    }

    void slideNeedsTheSameShapeAndAPlace() {
        const NoteTable table = makeTable({u"A"_qs, u"B"_qs}, {{u"a"_qs, u"b"_qs}});
        const Layout before = measure(table);
        // Each call makes a new id, so a refusal can't come from the canvas having seen the slide
        // before.
        const auto slide = [] { return NoteTableSlide{{true, 0, 1}, QUuid::createUuid()}; };
        {
            Host host(before);
            // The extra row gives the two layouts different shapes, so the strips of one have no
            // counterpart in the other. The new layout is simply shown.
            host.canvas->apply(measure(table.insertingRow(1)), {}, slide());
            QVERIFY(!host.canvas->isSliding());
            host.canvas->apply(before, {}, NoteTableSlide{{true, 0, 2}, QUuid::createUuid()});
            QVERIFY(!host.canvas->isSliding());
        }
        {
            // Never shown and without a parent, but given a size, so that being hidden is the only
            // obstacle to sliding.
            NoteTableCanvas hidden(before, std::nullopt);
            hidden.resize(200, 100);
            hidden.apply(measure(table.movingColumn(0, 1)), {}, slide());
            QVERIFY(!hidden.isSliding());
        }
        {
            Host host(before);
            // Visible but empty: there is no area to animate in.
            host.canvas->resize(0, 0);
            host.canvas->apply(measure(table.movingColumn(0, 1)), {}, slide());
            QVERIFY(!host.canvas->isSliding());
        }
    }

    void slidesSeenBeforeNeverAnimate() {
        const NoteTable table = makeTable({u"A"_qs, u"B"_qs}, {{u"a"_qs, u"b"_qs}});
        const Layout before = measure(table), after = measure(table.movingColumn(0, 1));
        const NoteTableSlide old{{true, 0, 1}, QUuid::createUuid()};
        // A slide passed to the constructor counts as seen. A canvas created after a move thus
        // shows the result at once and doesn't replay it.
        Host host(before, old);
        QCOMPARE(host.canvas->lastSlide(), std::optional(old.id));
        host.canvas->apply(after, {}, old);
        QVERIFY(!host.canvas->isSliding());

        const NoteTableSlide next{{true, 1, 0}, QUuid::createUuid()};
        host.canvas->apply(before, {}, next);
        QVERIFY(host.canvas->isSliding());
        // Exactly the full duration already counts as finished.
        clock.advance(0.3);
        QVERIFY(!host.canvas->isSliding());
        // Applying no slide must not clear the remembered id, or the same slide would play again
        // on the next call.
        host.canvas->apply(after, {}, std::nullopt);
        host.canvas->apply(after, {}, next);
        QVERIFY(!host.canvas->isSliding());
        QCOMPARE(host.canvas->lastSlide(), std::optional(next.id));
    }

    void leavingStopsTheSlide() {
        const NoteTable table = makeTable({u"A"_qs, u"B"_qs}, {{u"a"_qs, u"b"_qs}});
        const Layout before = measure(table), after = measure(table.movingColumn(0, 1));
        Host host(before);
        host.canvas->apply(after, {}, NoteTableSlide{{true, 0, 1}, QUuid::createUuid()});
        QVERIFY(host.canvas->isSliding());
        // Hiding ends the slide at once, without the clock advancing. Showing the canvas again and
        // applying a slide with a new id starts afresh.
        host.canvas->hide();
        QVERIFY(!host.canvas->isSliding());

        host.canvas->show();
        host.canvas->apply(before, {}, NoteTableSlide{{true, 1, 0}, QUuid::createUuid()});
        QVERIFY(host.canvas->isSliding());
        QWidget elsewhere;
        // setParent also hides the widget, so moving it to another parent stops the slide as well.
        host.canvas->setParent(&elsewhere);
        QVERIFY(!host.canvas->isSliding());
        // `elsewhere` is destroyed before `host` and would delete the canvas as its child, so
        // ownership goes back to the host's window first.
        host.canvas->setParent(&host.window);
    }

    void reducedMotionFadesTheOldTable() {
        // With reduced motion nothing moves: the new table is in place at once and the old picture
        // fades out above it.
        Appearance::current().setReduceMotion(true);
        const NoteTable table = makeTable({u"A"_qs, u"B"_qs, u"C"_qs}, {{u"a"_qs, u"b"_qs, u"[x] c"_qs}});
        const Layout before = measure(table), after = measure(table.movingColumn(2, 0));
        Host plain(after);
        const QPointF spot = before->checkboxRect(1, 2).topLeft() + QPointF(2, 2);
        // Read from a second host that shows only the new table, because this pixel is what the
        // fading accent is blended onto.
        const QColor newPixel = pixel(plain.image(), spot);

        Host host(before);
        host.canvas->apply(after, {}, NoteTableSlide{{true, 2, 0}, QUuid::createUuid()});
        QVERIFY(host.canvas->isSliding());
        clock.advance(0.15);
        // The old picture's remaining opacity: halfway through it is 0.5³ = 0.125, so one eighth
        // of the old box's accent still lies over the new pixel.
        const double eased = std::pow(1 - 0.15 / 0.3, 3);
        QColor faded = AppAccent();
        faded.setAlphaF(float(eased));
        const QColor seen = pixel(host.image(), spot);
        QVERIFY2(near(seen, blend(faded, newPixel), 4), qPrintable(colorText(seen) + colorText(blend(faded, newPixel))));
        clock.advance(0.15);
        QVERIFY(!host.canvas->isSliding());
        QCOMPARE(pixel(host.image(), spot), newPixel);
    }

    void printedRowsAreLight() {
        Appearance::current().setDarkOverride(true);
        const NoteTable table = makeTable({u"Head"_qs, u"Two"_qs}, {{u"WWWW"_qs, u"[x] a"_qs}, {u"x"_qs, u"y"_qs}});
        const Layout layout = measure(table);
        Host host(layout, std::nullopt, Qt::black);
        QVERIFY(inkIn(host.image(), layout->textRect(1, 0), true) > 10);

        const QList<QImage> rows = layout->printImage();
        // One picture for each row, the header included: 1 + 2 = 3. Sizes are compared in
        // device-independent units because the pictures may be rendered at a higher pixel density.
        QCOMPARE(rows.size(), 3);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(rows[r].deviceIndependentSize(), QSizeF(layout->contentSize().width(), layout->rowHeights[r]));
        // Dark text on the light look, though the application is dark.
        QImage row = rows[1].convertToFormat(QImage::Format_ARGB32);
        int darkInk = 0;
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width() / 2; ++x) {
                const QColor c = row.pixelColor(x, y);
                // A transparent pixel reads as black, so without the alpha test the empty
                // background would count as dark text.
                if (c.alpha() > 180 && c.value() < 90) ++darkInk;
            }
        QVERIFY(darkInk > 10);
        // Printing must leave the application's appearance as it was, both in the setting and in
        // what the window draws next.
        QVERIFY(Appearance::current().isDark());
        // And the window keeps drawing the dark look.
        QVERIFY(inkIn(host.image(), layout->textRect(1, 0), true) > 10);
    }

    // A layout made in one appearance and drawn in the other shows the other's colours.
    void coloursFollowTheAppearanceAtDrawing() {
        // Measured while init's light look is in force, then drawn by two hosts without measuring
        // again. Colours stored at measuring time would make the dark host show the light accent.
        const Layout layout = measure(makeTable({u"Head"_qs}, {{u"[link](https://example.com)"_qs}}));
        // Counts pixels close to one accent. The tolerance of 12 is wider than elsewhere because
        // thin link text has few pixels at its full colour.
        const auto linkInk = [&](Host& host, const QColor& colour) {
            const QImage image = host.image();
            const QRect area = layout->textRect(1, 0).toAlignedRect();
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (near(image.pixelColor(x, y), colour, 12)) ++count;
            return count;
        };
        Host light(layout);
        QVERIFY(linkInk(light, AppAccent(false)) > 0);
        Appearance::current().setDarkOverride(true);
        Host dark(layout, std::nullopt, Qt::black);
        QVERIFY(linkInk(dark, AppAccent(true)) > 0);
        QCOMPARE(linkInk(dark, AppAccent(false)), 0);
    }

    void seenWorking_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Mainly makes one picture per appearance for looking at, with markers, bold text, a link,
    // wrapping, centring and a selection together.
    void seenWorking() {
        QFETCH(bool, dark);
        Appearance::current().setDarkOverride(dark);
        NoteTable table = makeTable({u"Task"_qs, u"Steps"_qs, u"Done"_qs},
                                    {{u"Pack the **car**"_qs, u"- bullet point"_qs, u"[x] ticked"_qs},
                                     {u"Read [the guide](https://example.com)"_qs, u"10. tenth step"_qs, u"[ ] open"_qs},
                                     {u"A longer cell that wraps onto a second line in its column"_qs, u"x"_qs, u"y"_qs}});
        table = table.settingColumnAlignment(2, A::center);
        Host host(measure(table, 520), std::nullopt, Appearance::current().windowBackground());
        host.apply({std::nullopt, NoteTableSelection{{2, 0}, {3, 1}}, std::nullopt, false});
        const QImage image = host.image();
        const NoteTableLayout& layout = *host.canvas->layout();
        // Only asks that header and body backgrounds differ. Both points are in column 2, outside
        // the selection, so its fill can't cause the difference, and they keep 4 pixels from the
        // edge to miss the grid lines.
        QVERIFY(pixel(image, {layout.cellRect(0, 2).center().x(), 4}) != pixel(image, {layout.cellRect(3, 2).center().x(), layout.cellRect(3, 2).bottom() - 4}));
        test::saveGrab(host.window, dark ? u"note-table-dark"_qs : u"note-table-light"_qs);
    }

private:
    // Outlives each test's hosts because it belongs to the test object, while KitClock is handed
    // only a pointer to it.
    ManualClock clock;
};

// The class uses Q_OBJECT inside a source file, so its generated meta-object code has to be
// included at the end, after the class is complete.
QUILLORY_TEST_MAIN(NoteTableCanvasTest)
#include "tst_note_table_canvas.moc"
