/*
 * Tests the button that points back to cards that are out of sight. A Scene joins a SpaceLostCue,
 * which holds the direction, to a SpaceLostCueView on a backdrop; setting or clearing the
 * direction starts the wait, the appearance or the fade. These run on one ManualClock that init()
 * installs, so a test sets a direction, advances the clock and reads the view's opacity, scale and
 * rotation at exact moments.
 */
#include "canvas/SpaceLostCue.h"
#include "canvas/SpaceLostCueView.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QPainter>
#include <cmath>
#include <numbers>

using namespace quillory;

namespace {

// A stand-in for the canvas: a soft backdrop with the cue 96 points above its bottom edge.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;
    // Uses the cue's size at the time of the call and does not follow later resizes. With a canvas
    // 240 high and a cue 36 high, the top lands at 240 - 96 - 36 = 108.
    void place(QWidget& cue) {
        cue.move((width() - cue.width()) / 2, height() - 96 - cue.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(196, 222, 236));
        gradient.setColorAt(1, QColor(226, 236, 214));
        painter.fillRect(rect(), gradient);
    }
};

// The cue on its canvas, as the canvas view lays it out; made after the test's clock is in place.
struct Scene {
    // The order matters: members are destroyed from the last to the first, so the view goes before
    // the cue it refers to and the canvas it sits on.
    Backdrop canvas;
    SpaceLostCue cue;
    SpaceLostCueView view;

    explicit Scene(std::function<void()> onReturn = {}) : view(cue, std::move(onReturn), &canvas) {
        canvas.resize(520, 240);
        canvas.place(view);
        canvas.show();
    }
};

}  // namespace

class LostCueTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsAfterTheWait();
    void neverShowsWhenCardsComeBackSooner();
    void hidesAtOnceAndFadesOut();
    void newDirectionOnlyTurnsTheArrow();
    void arrow_data();
    void arrow();
    void reducedMotion();
    void clickReturnsToTheCards();
    void grab();

private:
    // A member of the test object, so it outlives the Scene that a test makes on its stack.
    ManualClock clock_;
};

// Runs before every test function and data row, so the clock is already installed when a Scene is
// built.
void LostCueTest::init() {
    KitClock::setCurrent(&clock_);
    Appearance::current().setReduceMotion(false);
}

// Runs after a failed test too, so reduced motion cannot leak into the next one, and the global
// clock pointer does not outlive clock_.
void LostCueTest::cleanup() {
    Appearance::current().setReduceMotion(false);
    KitClock::setCurrent(nullptr);
}

void LostCueTest::showsAfterTheWait() {
    Scene scene;
    // The names bind to the Scene's members by position, so this line, like its copies below,
    // depends on the order canvas, cue, view.
    auto& [canvas, cue, view] = scene;
    cue.setDirection(QPointF(1, 0));
    clock_.advance(0.59);
    QVERIFY(!view.isShown());
    QVERIFY(!view.isVisible());
    // The clock is now at 0.61 s. Together with the check at 0.59 s, this pins the wait to about
    // 0.6 s.
    clock_.advance(0.02);
    QVERIFY(view.isShown());
    QVERIFY(view.isVisible());
    clock_.advance(0.1);  // half way through the 0.2 s ease-out
    // An ease-out is past its middle value at half time, which is why the opacity must exceed 0.5.
    // The scale grows from 0.96 to 1 over the same time.
    QVERIFY(view.displayedOpacity() > 0.5 && view.displayedOpacity() < 1);
    QVERIFY(view.displayedScale() > 0.96 && view.displayedScale() < 1);
    clock_.advance(0.2);
    QCOMPARE(view.displayedOpacity(), 1.0);
    QCOMPARE(view.displayedScale(), 1.0);
}

void LostCueTest::neverShowsWhenCardsComeBackSooner() {
    Scene scene;
    auto& [canvas, cue, view] = scene;
    bool everVisible = false;
    // The direction is set for 1.5 s in total but never for longer than 0.5 s at a stretch, so the
    // waits must not add up.
    for (int i = 0; i < 3; ++i) {
        cue.setDirection(QPointF(0, 1));
        clock_.advance(0.5);
        everVisible |= view.isVisible();
        cue.setDirection(std::nullopt);
        // A wait that was not cancelled would run out 0.1 s into this advance and show the button.
        clock_.advance(0.5);
        everVisible |= view.isVisible();
    }
    QVERIFY(!everVisible);
    QVERIFY(!view.isShown());
}

void LostCueTest::hidesAtOnceAndFadesOut() {
    Scene scene;
    auto& [canvas, cue, view] = scene;
    cue.setDirection(QPointF(-1, 0));
    clock_.advance(1);
    QVERIFY(view.isPresent());
    cue.setDirection(std::nullopt);
    // The state flips as soon as the direction is cleared, before the clock moves; only the
    // picture lags behind while it fades.
    QVERIFY(!view.isShown());
    QVERIFY(!view.isPresent());
    QVERIFY(view.testAttribute(Qt::WA_TransparentForMouseEvents));  // a fading button takes no clicks
    clock_.advance(0.06);
    QVERIFY(view.displayedOpacity() > 0 && view.displayedOpacity() < 1);
    // Now 0.13 s after the direction was cleared. The fade must be over by then, and the widget is
    // hidden only once it has ended.
    clock_.advance(0.07);
    QCOMPARE(view.displayedOpacity(), 0.0);
    QVERIFY(!view.isVisible());
}

void LostCueTest::newDirectionOnlyTurnsTheArrow() {
    Scene scene;
    auto& [canvas, cue, view] = scene;
    // A new direction during the wait does not start it again.
    cue.setDirection(QPointF(1, 0));
    clock_.advance(0.4);
    cue.setDirection(QPointF(0.6, 0.8));
    // This is 0.61 s after the first direction but only 0.21 s after the second. A wait that
    // started again would last until 1.0 s.
    clock_.advance(0.21);
    QVERIFY(view.isShown());
    clock_.advance(0.5);

    // Shown, the button stays up and only its arrow turns.
    cue.setDirection(QPointF(0, 1));
    QVERIFY(view.isPresent());
    QCOMPARE(view.displayedOpacity(), 1.0);
    QCOMPARE(view.arrowRotation(), std::numbers::pi);
}

// Rotations are in radians, clockwise from an arrow pointing up, and y grows downwards as on
// screen. The rows agree with atan2(x, -y): for (1, 0) that is π/2.
void LostCueTest::arrow_data() {
    QTest::addColumn<QPointF>("direction");
    QTest::addColumn<double>("rotation");
    QTest::newRow("up") << QPointF(0, -1) << 0.0;
    QTest::newRow("right") << QPointF(1, 0) << std::numbers::pi / 2;
    QTest::newRow("down") << QPointF(0, 1) << std::numbers::pi;
    QTest::newRow("left") << QPointF(-1, 0) << -std::numbers::pi / 2;
}

void LostCueTest::arrow() {
    QFETCH(QPointF, direction);
    QFETCH(double, rotation);
    SpaceLostCue cue;
    SpaceLostCueView view(cue, {});
    cue.setDirection(direction);
    // The clock has not moved, so the arrow turns even during the wait. The absolute tolerance
    // also suits the row that expects 0, where a relative comparison is of little use.
    QVERIFY(std::abs(view.arrowRotation() - rotation) < 1e-12);
}

void LostCueTest::reducedMotion() {
    Appearance::current().setReduceMotion(true);
    Scene scene;
    auto& [canvas, cue, view] = scene;
    cue.setDirection(QPointF(1, 0));
    // Only 0.01 s past the wait, when a normal appearance would still be under way.
    clock_.advance(0.61);
    QCOMPARE(view.displayedOpacity(), 1.0);  // up at once, without scale or fade
    QCOMPARE(view.displayedScale(), 1.0);
    cue.setDirection(std::nullopt);
    clock_.advance(0.06);
    QVERIFY(view.displayedOpacity() > 0 && view.displayedOpacity() < 1);  // and still fades out
}

void LostCueTest::clickReturnsToTheCards() {
    int returns = 0;
    Scene scene([&] { ++returns; });
    auto& [canvas, cue, view] = scene;
    cue.setDirection(QPointF(1, 0));
    // One second covers the wait and the ease-in, so the click lands on a button that is fully up.
    clock_.advance(1);
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.rect().center());
    QCOMPARE(returns, 1);
    QCOMPARE(view.accessibleName(), QStringLiteral("Back to your cards"));
    QCOMPARE(view.toolTip(), QStringLiteral("Show all cards"));
}

void LostCueTest::grab() {
    for (const bool dark : {false, true}) {
        Appearance::current().setDarkOverride(dark);
        // A new Scene per pass starts without a direction and is built after the dark or light
        // override is set.
        Scene scene;
        auto& [canvas, cue, view] = scene;
        QCOMPARE(view.height(), 36);
        cue.setDirection(QPointF(0.6, 0.8));
        clock_.advance(1);
        test::saveGrab(canvas, dark ? QStringLiteral("lost-cue-dark") : QStringLiteral("lost-cue-light"));
    }
    // The override is application-wide state that cleanup() does not reset, so it is cleared here.
    Appearance::current().setDarkOverride(std::nullopt);
}

QUILLORY_TEST_MAIN(LostCueTest)
#include "tst_lost_cue.moc"
