#pragma once

// The application as a user starts it, for the benches that time what the window shows: the main
// window with its menu bar over a library folder, on the real clock, driven by input events; a
// frame counts when the window has painted it, and a stall is the longest time the window thread
// did not return to its event loop.
#include "BenchMain.h"
#include "app/QuilloryApp.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "model/ThreadTime.h"
#include "platform/AppSettings.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <optional>

namespace quillory::bench {

// The application's settings and caches in a home of the bench's own, never the user's, past the
// welcome story; set up once, before the first window.
inline void useBenchHome() {
    static std::unique_ptr<QTemporaryDir> home;
    if (home) return;
    home = std::make_unique<QTemporaryDir>();
    const QString root = home->path();
    qputenv("HOME", root.toLocal8Bit());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (root + u'/' + QString::fromLatin1(name)).toLocal8Bit());
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    AppSettings().setHasCompletedOnboarding(true);
}

// The window thread's processor time so far, in ms.
inline double threadMilliseconds() { return double(threadCpuNanoseconds()) / 1e6; }

// The `fraction` (0 to 1) percentile of `values`.
inline double percentileOf(QList<double> values, double fraction) {
    if (values.isEmpty()) return 0;
    std::ranges::sort(values);
    return values[std::min(values.size() - 1, qsizetype(fraction * double(values.size() - 1) + 0.5))];
}

// The paints of every widget of the application and the turns of the event loop, on one clock.
class WindowFrames final : public QObject {
public:
    WindowFrames() {
        clock_.start();
        qApp->installEventFilter(this);
    }
    ~WindowFrames() override { qApp->removeEventFilter(this); }

    qint64 now() const { return clock_.nsecsElapsed(); }
    static double ms(qint64 nanoseconds) { return double(nanoseconds) / 1e6; }

    // Runs the loop until a widget has painted after `since` and the turn that painted returned;
    // the time from `since` in ms, or `limit` ms when nothing painted.
    double untilPainted(qint64 since, int limit = 10'000) {
        while (lastPaint_ <= since && now() - since < qint64(limit) * 1'000'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return ms(now() - since);
    }
    // Runs the loop for `milliseconds`, sleeping between events as the application's loop does.
    void runFor(double milliseconds) {
        const qint64 end = now() + qint64(milliseconds * 1e6);
        while (now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            std::max(1, int((end - now()) / 1'000'000)));
    }
    // Runs the loop until `done` holds or `limit` ms passed; whether it holds.
    bool runUntil(const std::function<bool()>& done, int limit = 120'000) {
        const qint64 end = now() + qint64(limit) * 1'000'000;
        while (!done() && now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        return done();
    }
    // Runs the loop until the window thread rests, that is, spends less than a twentieth of
    // `quiet` ms working over that time; when its rest began, on this clock (nanoseconds), or
    // none within `limit` ms.
    std::optional<qint64> untilIdle(int quiet = 1000, int limit = 180'000) {
        struct Sample {
            qint64 at;
            double cpu;
        };
        QList<Sample> samples{{now(), threadMilliseconds()}};
        const qint64 end = now() + qint64(limit) * 1'000'000;
        while (now() < end) {
            runFor(50);
            samples.append({now(), threadMilliseconds()});
            // The latest sample at least `quiet` ms before the last one.
            qsizetype from = samples.size() - 1;
            while (from > 0 && samples.last().at - samples[from].at < qint64(quiet) * 1'000'000) --from;
            if (samples.last().at - samples[from].at < qint64(quiet) * 1'000'000) continue;
            if (samples.last().cpu - samples[from].cpu < quiet / 20.0) return samples[from].at;
        }
        return std::nullopt;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) lastPaint_ = now();
        return false;
    }

private:
    QElapsedTimer clock_;
    qint64 lastPaint_ = -1;
};

// The application over `library`, started as main() starts it (no service, so nobody needs to sign
// in), its window the size of a laptop's and the active window.
class AppWindow {
public:
    explicit AppWindow(const QString& library, QSize size = {1600, 1000}) {
        useBenchHome();
        KitClock::setCurrent(nullptr);
        AppDelegate::Environment environment;
        environment.libraryDirectory = library;
        environment.underTests = true;  // no analytics, updates or notch panel to start
        app_ = std::make_unique<QuilloryApp>(std::move(environment));
        window().resize(size);
        stalls_.emplace();
        app_->start();
        window().activateWindow();
        frames.runUntil([this] { return QGuiApplication::focusWindow() == window().windowHandle(); }, 5000);
    }

    MainWindow& window() { return app_->mainWindow(); }
    ContentView& view() { return window().contentView(); }
    SpaceView& canvas() { return window().body().spaceLevel(); }
    SpaceCanvasCardLayer& layer() { return static_cast<SpaceCanvasCardLayer&>(canvas().cardLayer()); }
    QWidget& canvasArea() { return *canvas().viewport(); }

    // The longest stall since the window was made or since the last restart, in ms.
    double longestStall() const { return stalls_->longest(); }
    void restartStalls() { stalls_.emplace(); }

    // Runs the loop until the library is loaded, `cards` cards of the space are on the canvas and
    // each card that gets a view has it.
    bool waitForCards(qsizetype cards, int limit = 120'000) {
        return frames.runUntil(
            [&] {
                return view().isStorageReady() && !view().isLoadingLibrary() && layer().shownCards() >= cards &&
                       !layer().isBuilding() &&
                       canvas().state().restoredSpaceID == view().space().id;
            },
            limit);
    }

    // The camera put at `viewport` and settled there, as a view command does, and painted.
    double look(const SpaceViewport& viewport) {
        // Where it is already, nothing is painted again.
        const SpaceViewport now = canvas().currentViewport();
        if (canvas().state().zoom.scale == viewport.scale && std::abs(now.centerX - viewport.centerX) < 0.5 &&
            std::abs(now.centerY - viewport.centerY) < 0.5)
            return 0;
        const qint64 at = frames.now();
        canvas().applyCameraViewport(viewport);
        canvas().settleZoomNow();
        return frames.untilPainted(at);
    }

    // A two-finger scroll over the middle of the canvas by `delta` screen points, as the window
    // system delivers it.
    void scroll(QPoint delta, Qt::ScrollPhase phase = Qt::ScrollUpdate, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF at = canvasPoint(0.5, 0.5);
        QWheelEvent event(at, window().mapToGlobal(at), delta, QPoint(0, 0), Qt::NoButton, modifiers, phase, false);
        QCoreApplication::sendEvent(window().windowHandle(), &event);
    }
    // One step of a pinch about the middle of the canvas (`value`: the change of magnification),
    // to the canvas's area, the widget under the fingers that the window hands gestures to.
    void pinch(Qt::NativeGestureType type, double value = 0) {
        const QPointF at(canvasArea().width() / 2.0, canvasArea().height() / 2.0);
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  canvasArea().mapToGlobal(at), value, {});
        QCoreApplication::sendEvent(&canvasArea(), &event);
    }
    // A right click at `at` (window coordinates), as the window system delivers it.
    void rightClick(QPointF at) {
        const QPointF global = window().mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window().windowHandle(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window().windowHandle(), &release);
    }
    // A key pressed and released, to whatever has the keyboard.
    void key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window().windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window().windowHandle(), &release);
    }
    // A point of the canvas in window coordinates, as fractions of its width and height.
    QPointF canvasPoint(double x, double y) {
        QWidget& area = canvasArea();
        return QPointF(area.mapTo(&window(), QPoint(0, 0))) + QPointF(area.width() * x, area.height() * y);
    }

    WindowFrames frames;

private:
    std::unique_ptr<QuilloryApp> app_;
    std::optional<EventLoopStalls> stalls_;
};

}  // namespace quillory::bench
