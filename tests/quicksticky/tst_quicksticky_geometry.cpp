#include "platform/DesktopCoordinates.h"
#include "platform/GlobalDragSource.h"
#include "quicksticky/NotchGeometry.h"
#include "quicksticky/QuickStickyController.h"
#include "support/TestSupport.h"

#include <QtTest/QtTest>

using namespace quillory;
using Phase = QuickStickyModel::Phase;

// Lets these types serve as table columns. The macro belongs outside any namespace, hence the full
// type names.
Q_DECLARE_METATYPE(QList<quillory::ScreenDescription>)
Q_DECLARE_METATYPE(quillory::NotchGeometry)
Q_DECLARE_METATYPE(std::optional<quillory::NotchGeometry>)

namespace {

// A 1512 × 982 laptop screen at the origin with a 37-point menu bar.
ScreenDescription laptop(double top = 0, std::optional<QRectF> left = {}, std::optional<QRectF> right = {}) {
    ScreenDescription screen;
    screen.frame = QRectF(0, 0, 1512, 982);
    // The menu bar is cut off at the high end of y: 982 − 945 = 37.
    screen.visibleFrame = QRectF(0, 0, 1512, 945);
    screen.topInset = top;
    screen.auxiliaryTopLeftArea = left;
    screen.auxiliaryTopRightArea = right;
    return screen;
}

// An external 1920 × 1080 screen to the laptop's right, its top edge level with its frame.
ScreenDescription external(double menuBar) {
    ScreenDescription screen;
    screen.frame = QRectF(1512, 0, 1920, 1080);
    // A negative menu bar height makes the visible frame taller than the screen, which one row
    // uses as odd input.
    screen.visibleFrame = QRectF(1512, 0, 1920, 1080 - menuBar);
    return screen;
}

// Ends at x 662 while the right area starts at 850. The gap of 188 between them is the camera
// housing.
const QRectF leftArea(0, 950, 662, 32);
const QRectF rightArea(850, 950, 662, 32);
// The fallback strip of the laptop: 190 wide at mid x − 95, as tall as the menu bar.
const NotchGeometry laptopFallback{QRectF(756 - 95, 982 - 37, 190, 37), false};
// Centred at 661 + 95 = 756 with its top edge at 950 + 32 = 982. The panel and nearness tables
// build on these numbers.
const NotchGeometry restingNotch{QRectF(661, 950, 190, 32), false};

}  // namespace

class QuickStickyGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void notch_data();
    void notch();
    void panelFrame_data();
    void panelFrame();
    void nearTheNotch_data();
    void nearTheNotch();
    void desktopYFlipsBothWays();
    void dragTypes_data();
    void dragTypes();
};

void QuickStickyGeometryTest::notch_data() {
    QTest::addColumn<QList<ScreenDescription>>("screens");
    QTest::addColumn<std::optional<NotchGeometry>>("expected");

    // The real notch fills the gap between the areas: 850 − 662 = 188 wide, and 32 high like the
    // inset, so it starts at 982 − 32 = 950.
    const NotchGeometry real{QRectF(662, 950, 188, 32), true};
    QTest::newRow("housing on the second screen wins") << QList{external(25), laptop(32, leftArea, rightArea)}
                                                       << std::optional(real);
    QTest::newRow("housing on the only screen") << QList{laptop(32, leftArea, rightArea)} << std::optional(real);
    // The inset still decides which screen is chosen, although the strip is then as high as the
    // menu bar, 37, and not the inset, 32.
    QTest::newRow("inset without areas: fallback on that screen")
        << QList{external(25), laptop(32)} << std::optional(laptopFallback);
    QTest::newRow("inset with only the left area") << QList{laptop(32, leftArea)} << std::optional(laptopFallback);
    // Both areas meet at x 662, which leaves a gap of zero width and so no real notch.
    QTest::newRow("touching areas") << QList{laptop(32, leftArea, QRectF(662, 950, 850, 32))}
                                    << std::optional(laptopFallback);
    // Here the gap would be 600 − 662 = −62, and a negative width must not reach the result.
    QTest::newRow("overlapping areas") << QList{laptop(32, leftArea, QRectF(600, 950, 912, 32))}
                                       << std::optional(laptopFallback);
    // Both conditions are needed: areas alone, without a top inset, do not make a real notch.
    QTest::newRow("areas without inset") << QList{laptop(0, leftArea, rightArea)} << std::optional(laptopFallback);
    QTest::newRow("no inset anywhere: the first screen")
        << QList{external(25), laptop()} << std::optional(NotchGeometry{QRectF(1512 + 960 - 95, 1055, 190, 25), false});
    // The middle of the screen is 1512 + 960 = 2472, so x is 2472 − 95 = 2377. With no menu bar to
    // measure, y is 1080 − 32 = 1048.
    QTest::newRow("no menu bar: 32 high") << QList{external(0)}
                                          << std::optional(NotchGeometry{QRectF(2377, 1048, 190, 32), false});
    // The measured height would be 1080 − 1090 = −10, so the fixed height of 32 steps in as it
    // does for zero.
    QTest::newRow("visible frame above the frame: 32 high")
        << QList{external(-10)} << std::optional(NotchGeometry{QRectF(2377, 1048, 190, 32), false});
    QTest::newRow("no screens") << QList<ScreenDescription>{} << std::optional<NotchGeometry>();
}

void QuickStickyGeometryTest::notch() {
    QFETCH(QList<ScreenDescription>, screens);
    QFETCH(std::optional<NotchGeometry>, expected);
    const std::optional<NotchGeometry> computed = NotchGeometry::compute(screens);
    QCOMPARE(computed.has_value(), expected.has_value());
    // Both sides are known to be empty here, so there is nothing to dereference.
    if (!expected) return;
    QCOMPARE(computed->frame, expected->frame);
    QCOMPARE(computed->isReal, expected->isReal);
}

void QuickStickyGeometryTest::panelFrame_data() {
    QTest::addColumn<NotchGeometry>("notch");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QRectF>("expected");
    // A 190 × 32 notch centred at x 756 whose top edge is at y 982.
    QTest::newRow("idle") << restingNotch << Phase::idle << QRectF(756 - 155, 982 - 42, 310, 42);
    // In each phase the frame is centred on the notch and hangs from its top edge, so only width
    // and height vary.
    QTest::newRow("peek") << restingNotch << Phase::peek << QRectF(756 - 155, 982 - 42, 310, 42);
    QTest::newRow("open") << restingNotch << Phase::open << QRectF(756 - 260, 982 - 248, 520, 248);
    QTest::newRow("sending") << restingNotch << Phase::sending << QRectF(756 - 260, 982 - 248, 520, 248);
    // The width is the notch plus 594 and the height the notch plus 4: 190 + 594 = 784 and 32 + 4
    // = 36.
    QTest::newRow("saved") << restingNotch << Phase::saved << QRectF(756 - 392, 982 - 36, 784, 36);
    // 190 + 216 = 406 lies above the minimum of 396, so the notch sets the width. The height is 32
    // + 136 = 168.
    QTest::newRow("dropZone") << restingNotch << Phase::dropZone << QRectF(756 - 203, 982 - 168, 406, 168);
    // Narrow notches keep the drop zone at least 300 + 96 wide; wide ones grow with them.
    const NotchGeometry narrow{QRectF(0, 70, 100, 30), true};
    // 100 + 216 = 316 falls short of the minimum, so 396 applies. The frame may run past x 0,
    // because panelFrame gets no screen to clamp it to.
    QTest::newRow("narrow dropZone") << narrow << Phase::dropZone << QRectF(50 - 198, 100 - 166, 396, 166);
    const NotchGeometry wide{QRectF(0, 70, 500, 30), true};
    // 500 + 216 = 716, half of which is 358.
    QTest::newRow("wide dropZone") << wide << Phase::dropZone << QRectF(250 - 358, 100 - 166, 716, 166);
    QTest::newRow("wide saved") << wide << Phase::saved << QRectF(250 - 547, 100 - 34, 1094, 34);
}

void QuickStickyGeometryTest::panelFrame() {
    QFETCH(NotchGeometry, notch);
    QFETCH(Phase, phase);
    QFETCH(QRectF, expected);
    QCOMPARE(QuickStickyController::panelFrame(phase, notch), expected);
}

void QuickStickyGeometryTest::nearTheNotch_data() {
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("near");
    // The notch spans x 661 … 851 and y 950 … 982: near is x 461 … 1051, y 790 … 982.
    QTest::newRow("lower left corner") << QPointF(461, 790) << true;
    // The bounds themselves count as near. The margin is 200 on either side and 160 below, with
    // none above the notch.
    QTest::newRow("upper right corner") << QPointF(1051, 982) << true;
    QTest::newRow("below the notch") << QPointF(756, 900) << true;
    QTest::newRow("left of the bound") << QPointF(460.9, 900) << false;
    QTest::newRow("right of the bound") << QPointF(1051.1, 900) << false;
    QTest::newRow("below the bound") << QPointF(756, 789.9) << false;
    QTest::newRow("above the screen") << QPointF(756, 982.1) << false;
}

void QuickStickyGeometryTest::nearTheNotch() {
    QFETCH(QPointF, point);
    QFETCH(bool, near);
    QCOMPARE(QuickStickyController::isNear(point, restingNotch), near);
}

void QuickStickyGeometryTest::desktopYFlipsBothWays() {
    // Qt's 310 × 42 strip at the top of a 600-high primary screen hangs from the top edge, y 600.
    const QRectF qt(245, 0, 310, 42);
    const QRectF desktop = flipDesktopY(qt, 600);
    // A rectangle's origin moves to its opposite edge, so the height is subtracted too: 600 − (0 +
    // 42) = 558.
    QCOMPARE(desktop, QRectF(245, 558, 310, 42));
    // The flip is its own inverse, so one function serves both directions.
    QCOMPARE(flipDesktopY(desktop, 600), qt);
    // A point has no height, so its y is simply 600 − 0.
    QCOMPARE(flipDesktopY(QPointF(10, 0), 600), QPointF(10, 600));
    QCOMPARE(flipDesktopY(QPointF(10, 600), 600), QPointF(10, 0));
}

void QuickStickyGeometryTest::dragTypes_data() {
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<bool>("holdsFile");
    // A single matching type is enough, wherever it stands in the list.
    QTest::newRow("files") << QStringList{"TARGETS", "text/uri-list"} << true;
    QTest::newRow("an image") << QStringList{"image/png"} << true;
    QTest::newRow("text only") << QStringList{"text/plain", "UTF8_STRING", "STRING"} << false;
    // A subtype has to follow the slash, so testing for the prefix alone would wrongly accept
    // this.
    QTest::newRow("a bare image prefix") << QStringList{"image/"} << false;
    QTest::newRow("unnamed types skipped") << QStringList{"", "text/uri-list"} << true;
    QTest::newRow("nothing") << QStringList{} << false;
}

void QuickStickyGeometryTest::dragTypes() {
    QFETCH(QStringList, types);
    QFETCH(bool, holdsFile);
    QCOMPARE(offersFileOrImage(types), holdsFile);
}

// The .moc include has to stay after the class, since the generated code refers to its full
// definition.
QUILLORY_TEST_CORE_MAIN(QuickStickyGeometryTest)
#include "tst_quicksticky_geometry.moc"
