/*
 * Tests how SpaceNavigationInput turns raw window events into pan, zoom and interrupt calls, and
 * which events it leaves for the canvas. The Fixture sends events to the window's QWindow, so they
 * take the usual way through the application, where the input can claim them before a widget sees
 * them. Claimed events end up in the calls log through the handlers, and the ones let through
 * raise the CanvasWidget's counters. The tests compare the two, usually after waiting for the
 * window to become active, because the input ignores an inactive one.
 */
#include "canvas/SpaceNavigationInput.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <cmath>

using namespace quillory;

namespace {

// The canvas under the navigation input: counts what reaches it.
class CanvasWidget : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;
    int moves = 0;
    int releases = 0;
    int wheels = 0;
    int keys = 0;

protected:
    // Qt delivers these events already accepted, and the handlers leave them so; an event counted
    // here does not travel on to the parent window.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// One handler call: its name and its arguments in order, with any time last and in seconds. A call
// without arguments has an empty list.
struct Call {
    QString name;
    QList<double> values;
};

// A window with the canvas at (100, 50, 400, 300) and a text field below it.
struct Fixture {
    QWidget window;
    CanvasWidget* canvas = new CanvasWidget(&window);
    QLineEdit* field = new QLineEdit(&window);
    // Declared after the window, so it is destroyed first, while the canvas it watches, a child of
    // the window, still exists.
    SpaceNavigationInput input{canvas};
    QList<Call> calls;

    Fixture() {
        window.resize(600, 420);
        canvas->setGeometry(100, 50, 400, 300);
        // The canvas must be able to hold the focus, or the space key that the input lets through
        // would not reach it.
        canvas->setFocusPolicy(Qt::StrongFocus);
        canvas->setMouseTracking(true);
        field->setGeometry(10, 370, 200, 30);
        SpaceNavigationHandlers h;
        h.onInterrupt = [this] { calls.append(Call{"interrupt", {}}); };
        h.onPanBegan = [this] { calls.append(Call{"panBegan", {}}); };
        h.onPan = [this](QSizeF t, double time) { calls.append(Call{"pan", {t.width(), t.height(), time}}); };
        h.onPanEnded = [this](double time) { calls.append(Call{"panEnded", {time}}); };
        h.onZoom = [this](double factor, QPointF p) { calls.append(Call{"zoom", {factor, p.x(), p.y()}}); };
        h.onSmartZoom = [this](QPointF p) { calls.append(Call{"smartZoom", {p.x(), p.y()}}); };
        h.onPointerDown = [this](QPointF p) { calls.append(Call{"pointerDown", {p.x(), p.y()}}); };
        input.setHandlers(h);
        window.show();
        window.activateWindow();
        canvas->setFocus();
    }
    // The QWindow exists only once the widget has been shown, which the constructor takes care of.
    QWindow* handle() { return window.windowHandle(); }

    QStringList names() const {
        QStringList result;
        for (const Call& c : calls) result << c.name;
        return result;
    }
    // Positions are in window coordinates, so canvas coordinates are these less (100, 50). The
    // timestamp is in milliseconds.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons, quint64 ms = 0) {
        QMouseEvent event(type, at, window.mapToGlobal(at), button, buttons, Qt::NoModifier);
        event.setTimestamp(ms);
        QCoreApplication::sendEvent(handle(), &event);
    }
    void press(QPointF at, Qt::MouseButton button = Qt::LeftButton, quint64 ms = 0) {
        mouse(QEvent::MouseButtonPress, at, button, button, ms);
    }
    // A move has no button of its own; the buttons held during it are what tell a left drag from a
    // middle one.
    void drag(QPointF at, Qt::MouseButtons buttons, quint64 ms = 0) {
        mouse(QEvent::MouseMove, at, Qt::NoButton, buttons, ms);
    }
    void release(QPointF at, Qt::MouseButton button = Qt::LeftButton, quint64 ms = 0) {
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, ms);
    }
    void key(QEvent::Type type, Qt::KeyboardModifiers modifiers = {}, bool repeat = false) {
        QKeyEvent event(type, Qt::Key_Space, modifiers, QStringLiteral(" "), repeat);
        QCoreApplication::sendEvent(handle(), &event);
    }
    // The default position (300, 200) is the centre of the canvas, at (200, 150) in its own
    // coordinates.
    void wheel(QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers modifiers,
               Qt::ScrollPhase phase = Qt::NoScrollPhase, QPointF at = {300, 200}) {
        QWheelEvent event(at, window.mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, modifiers, phase, false);
        QCoreApplication::sendEvent(handle(), &event);
    }
};

// Without an override cursor this gives the arrow, so a test that must know that none is set asks
// for overrideCursor() itself.
Qt::CursorShape cursorShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

}  // namespace

class NavigationInputTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void scrollZoom_data();
    void scrollZoom();
    void plainScrollInterrupts();
    void zoomGoesOnThroughMomentum();
    void spaceKeyModifiers_data();
    void spaceKeyModifiers();
    void spaceBarPan();
    void unclaimedSpaceKey();
    void textFieldKeepsTheSpace();
    void panButtonsDoNotMix();
    void pressesOutsideTheCanvas();
    void plainPressInterrupts();
    void inactiveMidPan();
    void otherWindowsPassUntouched();
    void losingFocusReleasesTheSpaceBar();
    void smartZoom();
};

// Override cursors form a stack shared by the whole application, so one left behind by a failed
// test would distort the next test's cursor checks.
void NavigationInputTest::init() {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void NavigationInputTest::scrollZoom_data() {
    QTest::addColumn<QPoint>("pixelDelta");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("exponent");
    const int ctrl = Qt::ControlModifier;
    // Pixel deltas count 0.0025 per point, so 10 gives 0.025. They are held to 40 either way, so
    // 200 gives 0.1.
    QTest::newRow("trackpad +10") << QPoint(0, 10) << QPoint(0, 30) << ctrl << 0.025;
    QTest::newRow("trackpad 200 held to 40") << QPoint(0, 200) << QPoint(0, 600) << ctrl << 0.1;
    QTest::newRow("trackpad -200 held to -40") << QPoint(3, -200) << QPoint(9, -600) << ctrl << -0.1;
    // Without pixel deltas the angle counts, at 0.06 a notch of 120 and at most 5 notches, so 10
    // notches give 0.3 rather than 0.6.
    QTest::newRow("wheel notch -1") << QPoint() << QPoint(0, -120) << ctrl << -0.06;
    QTest::newRow("wheel 10 notches held to 5") << QPoint() << QPoint(0, 1200) << ctrl << 0.3;
    QTest::newRow("meta zooms too") << QPoint(0, 10) << QPoint(0, 30) << int(Qt::MetaModifier) << 0.025;
}

void NavigationInputTest::scrollZoom() {
    QFETCH(QPoint, pixelDelta);
    QFETCH(QPoint, angleDelta);
    QFETCH(int, modifiers);
    QFETCH(double, exponent);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.wheel(pixelDelta, angleDelta, Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, QPointF(130, 90));
    QCOMPARE(f.names(), QStringList{"zoom"});
    // The factor is the exponential of the scroll, so equal scrolls up and down cancel out:
    // exp(0.1) × exp(-0.1) = 1.
    QVERIFY(std::abs(f.calls[0].values[0] - std::exp(exponent)) < 1e-12);
    QCOMPARE(f.calls[0].values[1], 30.0);  // in the canvas's coordinates
    QCOMPARE(f.calls[0].values[2], 40.0);
    QCOMPARE(f.canvas->wheels, 0);  // a zooming scroll does not scroll
}

void NavigationInputTest::plainScrollInterrupts() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.wheel({0, 10}, {0, 30}, Qt::ShiftModifier);
    QCOMPARE(f.names(), QStringList{"interrupt"});
    // The interrupt is only a notice: the same wheel event still goes on to the canvas, which does
    // the scrolling.
    QCOMPARE(f.canvas->wheels, 1);
    f.wheel({0, 10}, {0, 30}, Qt::ControlModifier, Qt::NoScrollPhase, QPointF(50, 200));  // beside the canvas
    // Even with the zoom key held, a scroll beside the canvas adds no call.
    QCOMPARE(f.names(), QStringList{"interrupt"});
}

void NavigationInputTest::zoomGoesOnThroughMomentum() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.wheel({0, 4}, {0, 12}, Qt::ControlModifier, Qt::ScrollBegin);
    f.wheel({0, 4}, {0, 12}, Qt::ControlModifier, Qt::ScrollUpdate);
    f.wheel({0, 4}, {0, 12}, Qt::NoModifier, Qt::ScrollMomentum);  // the key was let go; the fling goes on
    // The end of the gesture still belongs to the zoom and is reported as one although its deltas
    // are zero; only after it is the zoom over.
    f.wheel({0, 0}, {0, 0}, Qt::NoModifier, Qt::ScrollEnd);
    QCOMPARE(f.names(), (QStringList{"zoom", "zoom", "zoom", "zoom"}));
    QVERIFY(!f.input.isScrollZooming());
    // Momentum without a zoom before it is an ordinary scroll, so it interrupts.
    f.wheel({0, 4}, {0, 12}, Qt::NoModifier, Qt::ScrollMomentum);
    QCOMPARE(f.names().last(), QStringLiteral("interrupt"));

    // A new gesture without the key scrolls, even right after a zoom.
    f.calls.clear();
    f.wheel({0, 4}, {0, 12}, Qt::ControlModifier, Qt::ScrollUpdate);
    // ScrollBegin decides afresh whether the gesture zooms. Without that, the momentum that
    // follows would still count as part of the zoom before it.
    f.wheel({0, 4}, {0, 12}, Qt::NoModifier, Qt::ScrollBegin);
    f.wheel({0, 4}, {0, 12}, Qt::NoModifier, Qt::ScrollMomentum);
    QCOMPARE(f.names(), (QStringList{"zoom", "interrupt", "interrupt"}));
}

void NavigationInputTest::spaceKeyModifiers_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("alone") << int(Qt::NoModifier) << true;
    QTest::newRow("shift") << int(Qt::ShiftModifier) << true;
    QTest::newRow("ctrl") << int(Qt::ControlModifier) << false;
    QTest::newRow("alt") << int(Qt::AltModifier) << false;
    QTest::newRow("meta") << int(Qt::MetaModifier) << false;
}

void NavigationInputTest::spaceKeyModifiers() {
    QFETCH(int, modifiers);
    QFETCH(bool, claimed);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.key(QEvent::KeyPress, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.input.isSpaceDown(), claimed);
    // A claimed press is swallowed, and any other reaches the canvas exactly once.
    QCOMPARE(f.canvas->keys, claimed ? 0 : 1);
}

void NavigationInputTest::spaceBarPan() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.key(QEvent::KeyPress);
    // Auto-repeat may send releases while the key is still down. Taking one for a real release
    // would end the hold early.
    f.key(QEvent::KeyRelease, {}, true);  // repeats, as some platforms send them
    f.key(QEvent::KeyPress, {}, true);
    QVERIFY(f.input.isSpaceDown());
    QCOMPARE(f.canvas->keys, 0);
    QCOMPARE(cursorShape(), Qt::OpenHandCursor);

    f.press({200, 100}, Qt::LeftButton, 1000);
    QCOMPARE(f.names(), (QStringList{"pointerDown", "panBegan"}));
    QCOMPARE(f.calls[0].values, (QList<double>{100, 50}));
    QCOMPARE(cursorShape(), Qt::ClosedHandCursor);
    f.drag({230, 80}, Qt::LeftButton, 1016);
    f.drag({590, 10}, Qt::LeftButton, 1032);  // outside the canvas still pans
    f.release({590, 10}, Qt::LeftButton, 1040);
    QCOMPARE(f.names(), (QStringList{"pointerDown", "panBegan", "pan", "pan", "panEnded"}));
    // A pan reports the whole distance from the press, not the step since the last move: (230, 80)
    // - (200, 100) is (30, -20), and the next move gives (390, -90). The 1016 ms timestamp arrives
    // as 1.016 s.
    QCOMPARE(f.calls[2].values, (QList<double>{30, -20, 1.016}));
    QCOMPARE(f.calls[3].values, (QList<double>{390, -90, 1.032}));
    QCOMPARE(f.calls[4].values, (QList<double>{1.04}));
    // From press to release the pan is kept from the canvas, which would otherwise treat it as a
    // drag of its own.
    QCOMPARE(f.canvas->presses + f.canvas->moves + f.canvas->releases, 0);
    QCOMPARE(cursorShape(), Qt::OpenHandCursor);  // the space bar is still held

    f.key(QEvent::KeyRelease);
    QVERIFY(!f.input.isSpaceDown());
    // The override must be gone altogether, not just set to an arrow, or it would hide the cursors
    // that widgets set for themselves.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(f.canvas->keys, 0);
}

void NavigationInputTest::unclaimedSpaceKey() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    // The space bar now belongs to the canvas, so the left press below is a plain one: it
    // interrupts and reaches the canvas, and the drag starts no pan.
    f.input.setClaimsSpaceKey(false);
    f.key(QEvent::KeyPress);
    QCOMPARE(f.canvas->keys, 1);
    f.press({200, 100});
    f.drag({220, 100}, Qt::LeftButton);
    f.release({220, 100});
    QCOMPARE(f.names(), (QStringList{"pointerDown", "interrupt"}));
    QCOMPARE(f.canvas->presses, 1);

    f.calls.clear();
    // The middle button pans without the space bar, so giving up the key does not affect it.
    f.press({200, 100}, Qt::MiddleButton);
    f.drag({210, 120}, Qt::MiddleButton);
    f.release({210, 120}, Qt::MiddleButton);
    QCOMPARE(f.names(), (QStringList{"pointerDown", "panBegan", "pan", "panEnded"}));
}

void NavigationInputTest::textFieldKeepsTheSpace() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    // The input goes by the focused widget: while a text field has the focus, the space is typed
    // rather than held for panning.
    f.field->setFocus();
    f.key(QEvent::KeyPress);
    QVERIFY(!f.input.isSpaceDown());
    QCOMPARE(f.field->text(), QStringLiteral(" "));

    // A focused control that takes no text does not keep it.
    auto* button = new QPushButton(QStringLiteral("Go"), &f.window);
    button->setFocusPolicy(Qt::StrongFocus);
    button->show();
    button->setFocus();
    f.key(QEvent::KeyPress);
    QVERIFY(f.input.isSpaceDown());
}

void NavigationInputTest::panButtonsDoNotMix() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.press({200, 100}, Qt::MiddleButton);
    // Only the button that began a pan can move or end it. This move and the left release after it
    // add no calls, so the log shows a single pan.
    f.drag({210, 100}, Qt::LeftButton);  // a left drag during a middle pan
    f.release({210, 100}, Qt::LeftButton);
    QVERIFY(f.input.isPanning());
    f.drag({220, 110}, Qt::MiddleButton);
    f.release({220, 110}, Qt::MiddleButton);
    QCOMPARE(f.names(), (QStringList{"pointerDown", "panBegan", "pan", "panEnded"}));

    f.calls.clear();
    f.key(QEvent::KeyPress);
    f.press({200, 100}, Qt::LeftButton);
    f.drag({210, 100}, Qt::MiddleButton);
    f.release({210, 100}, Qt::MiddleButton);
    QVERIFY(f.input.isPanning());
    f.release({210, 100}, Qt::LeftButton);
    // No pan is logged between start and end, because the only move was made with the middle
    // button.
    QCOMPARE(f.names(), (QStringList{"pointerDown", "panBegan", "panEnded"}));
}

void NavigationInputTest::pressesOutsideTheCanvas() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.key(QEvent::KeyPress);
    // The press is at x = 50, left of the canvas, so it is not even reported as a pointer press,
    // although the space bar is down.
    f.press({50, 100});
    f.release({50, 100});
    f.press({300, 200}, Qt::RightButton);
    f.release({300, 200}, Qt::RightButton);
    QVERIFY(f.calls.isEmpty());
    QCOMPARE(f.canvas->presses, 1);  // the secondary click reached the canvas
}

void NavigationInputTest::plainPressInterrupts() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.press({120, 60}, Qt::LeftButton);
    f.release({120, 60}, Qt::LeftButton);
    // A side button is handled like a plain left press: it is reported, interrupts and goes on to
    // the canvas.
    f.press({120, 60}, Qt::BackButton);
    QCOMPARE(f.names(), (QStringList{"pointerDown", "interrupt", "pointerDown", "interrupt"}));
    QCOMPARE(f.calls[0].values, (QList<double>{20, 10}));
    QCOMPARE(f.canvas->presses, 2);
}

void NavigationInputTest::inactiveMidPan() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.key(QEvent::KeyPress);
    f.press({200, 100});
    // Switching off in the middle of a pan drops the pan, the held space bar and the cursor at
    // once. No panEnded follows, so whoever switches the input off must not wait for one.
    f.input.setActive(false);
    QVERIFY(!f.input.isPanning() && !f.input.isSpaceDown());
    QVERIFY(!QGuiApplication::overrideCursor());
    f.drag({230, 100}, Qt::LeftButton);
    f.release({230, 100});
    f.wheel({0, 10}, {0, 30}, Qt::ControlModifier);
    QCOMPARE(f.names(), (QStringList{"pointerDown", "panBegan"}));
    // While the input is off, even a scroll with the zoom key goes to the canvas as an ordinary
    // wheel event.
    QCOMPARE(f.canvas->wheels, 1);

    f.input.setActive(true);
    f.wheel({0, 10}, {0, 30}, Qt::ControlModifier);
    QCOMPARE(f.names().last(), QStringLiteral("zoom"));
}

void NavigationInputTest::otherWindowsPassUntouched() {
    Fixture f;
    QWidget other;
    auto* otherField = new QLineEdit(&other);
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    // The other window has to be active before the events are sent, since that is what makes the
    // input let its own window's events pass.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    otherField->setFocus();

    // Our window is not active: its input passes.
    f.wheel({0, 10}, {0, 30}, Qt::ControlModifier);
    f.key(QEvent::KeyPress);
    QVERIFY(f.calls.isEmpty());
    QCOMPARE(f.canvas->wheels, 1);
    QVERIFY(!f.input.isSpaceDown());

    // The active window's input is not ours either.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(other.windowHandle(), &space);
    QCOMPARE(otherField->text(), QStringLiteral(" "));
    QVERIFY(!f.input.isSpaceDown());
}

void NavigationInputTest::losingFocusReleasesTheSpaceBar() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.key(QEvent::KeyPress);
    QVERIFY(f.input.isSpaceDown());
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The key's release would go to the window that is now active, so the hold must end when focus
    // is lost or it would last forever.
    QVERIFY(!f.input.isSpaceDown());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void NavigationInputTest::smartZoom() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    const auto gesture = [&](QPointF at) {
        QNativeGestureEvent event(Qt::SmartZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  f.window.mapToGlobal(at), 1, QPointF());
        QCoreApplication::sendEvent(f.handle(), &event);
    };
    gesture({150, 75});
    gesture({20, 20});  // beside the canvas
    QCOMPARE(f.names(), QStringList{"smartZoom"});
    // Only the gesture over the canvas is reported, in canvas coordinates: (150, 75) less (100,
    // 50) is (50, 25).
    QCOMPARE(f.calls[0].values, (QList<double>{50, 25}));
}

QUILLORY_TEST_MAIN(NavigationInputTest)
#include "tst_navigation_input.moc"
