#include "canvas/SpaceCameraDriver.h"
#include "support/TestSupport.h"

#include <cmath>
#include <vector>

using namespace quillory;

namespace {

constexpr double frame = 1.0 / 60;

// Records the dt of every call and goes on while told to.
struct StepRecorder {
    std::vector<double> dts;
    bool goOn = true;

    SpaceCameraDriver::Step step() {
        return [this](double dt) {
            dts.push_back(dt);
            return goOn;
        };
    }
};

}  // namespace

class CameraDriverTest : public QObject {
    Q_OBJECT

private slots:
    void frameSteps_data();
    void frameSteps();
    void startReplacesTheRunningMotion();
    void noScreen();
    void noScreenWithoutAGuiApplication();
    void stepEndsTheMotion();
    void stopWhileIdleChangesNothing();
    void stopInsideTheStep();
    void straightCoast();
    void diagonalCoastHitsTheTop();
    void flight();
};

void CameraDriverTest::frameSteps_data() {
    QTest::addColumn<QList<double>>("timestamps");
    QTest::addColumn<QList<double>>("dts");
    QTest::newRow("first frame is one frame long") << QList<double>{100.0} << QList<double>{frame};
    QTest::newRow("then the time between frames") << QList<double>{100.0, 100.02, 100.03}
                                                  << QList<double>{frame, 0.02, 0.01};
    QTest::newRow("a stalled frame counts 0.05 s") << QList<double>{100.0, 100.3} << QList<double>{frame, 0.05};
    QTest::newRow("time going back counts 0") << QList<double>{100.0, 99.0} << QList<double>{frame, 0.0};
}

void CameraDriverTest::frameSteps() {
    QFETCH(QList<double>, timestamps);
    QFETCH(QList<double>, dts);
    SpaceManualFrames frames;
    SpaceCameraDriver driver(frames.factory());
    StepRecorder recorder;
    QVERIFY(driver.start(recorder.step()));
    for (double t : timestamps) frames.frame(t, frame);
    QCOMPARE(int(recorder.dts.size()), int(dts.size()));
    for (int i = 0; i < dts.size(); ++i) QVERIFY(std::abs(recorder.dts[i] - dts[i]) < 1e-9);
}

void CameraDriverTest::startReplacesTheRunningMotion() {
    SpaceManualFrames frames;
    SpaceCameraDriver driver(frames.factory());
    StepRecorder first;
    StepRecorder second;
    QVERIFY(driver.start(first.step()));
    driver.setMotion(SpaceCameraDriver::Motion::flight);
    driver.setDestination(SpaceViewport{1, 2, 1});
    frames.frame(10);
    frames.frame(10.02);

    // The new motion starts fresh: no kinds carried over, and its first dt is one frame, not the
    // time since the earlier motion's last frame.
    QVERIFY(driver.start(second.step()));
    QCOMPARE(frames.liveLinks(), 1);
    QCOMPARE(frames.madeLinks(), 2);
    QVERIFY(!driver.motion());
    QVERIFY(!driver.destination());
    frames.frame(12);
    QCOMPARE(first.dts.size(), size_t(2));
    QCOMPARE(second.dts.size(), size_t(1));
    QVERIFY(std::abs(second.dts[0] - frame) < 1e-9);
}

void CameraDriverTest::noScreen() {
    SpaceManualFrames frames;
    frames.setScreenAvailable(false);
    SpaceCameraDriver driver(frames.factory());
    StepRecorder recorder;
    QVERIFY(!driver.start(recorder.step()));
    QVERIFY(!driver.isRunning());
    QVERIFY(!driver.motion());
    frames.setScreenAvailable(true);
    frames.frame(1);
    QVERIFY(recorder.dts.empty());  // the refused step was not kept
}

void CameraDriverTest::noScreenWithoutAGuiApplication() {
    // This test runs without a GUI application, so the real frame clock has no screen to follow.
    SpaceCameraDriver driver;
    StepRecorder recorder;
    QVERIFY(!driver.start(recorder.step()));
    QVERIFY(!driver.isRunning());
}

void CameraDriverTest::stepEndsTheMotion() {
    SpaceManualFrames frames;
    SpaceCameraDriver driver(frames.factory());
    StepRecorder recorder;
    QVERIFY(driver.start(recorder.step()));
    driver.setMotion(SpaceCameraDriver::Motion::chase);
    recorder.goOn = false;
    frames.frame(1);
    QVERIFY(!driver.isRunning());
    QVERIFY(!driver.motion());
    QCOMPARE(frames.liveLinks(), 0);
    frames.frame(2);
    QCOMPARE(recorder.dts.size(), size_t(1));
}

void CameraDriverTest::stopWhileIdleChangesNothing() {
    SpaceManualFrames frames;
    SpaceCameraDriver driver(frames.factory());
    driver.stop();
    QVERIFY(!driver.isRunning());
    QCOMPARE(frames.madeLinks(), 0);
}

void CameraDriverTest::stopInsideTheStep() {
    // A step's apply can reach code that interrupts the camera; the driver must survive it.
    SpaceManualFrames frames;
    SpaceCameraDriver driver(frames.factory());
    int calls = 0;
    QVERIFY(driver.start([&](double) {
        ++calls;
        driver.stop();
        return true;
    }));
    frames.frame(1);
    frames.frame(2);
    QCOMPARE(calls, 1);
    QVERIFY(!driver.isRunning());
    QCOMPARE(frames.liveLinks(), 0);
}

void CameraDriverTest::straightCoast() {
    SpaceManualFrames frames;
    SpaceCameraDriver driver(frames.factory());
    std::vector<QPointF> applied;
    const auto free = [](QPointF p) { return p; };
    QVERIFY(driver.start(coastStep({100, 40}, {1000, 0}, free, [&](QPointF p) { applied.push_back(p); })));
    double t = 50;
    frames.frame(t);
    double elapsed = frame;
    while (driver.isRunning() && applied.size() < 1000) {
        const QPointF p = applied.back();
        // The exact path of an exponentially decaying velocity, whatever the frame rate.
        QVERIFY(std::abs(p.x() - (100 + 1000 * (1 - std::exp(-3.2 * elapsed)) / 3.2)) < 1e-6);
        QCOMPARE(p.y(), 40.0);
        t += frame;
        elapsed += frame;
        frames.frame(t);
    }
    const double duration = applied.size() * frame;
    QVERIFY2(std::abs(duration - 1.17) < 0.02, qPrintable(QString::number(duration)));
    QVERIFY(applied.back().x() - 100 < 312.5);
    QVERIFY(applied.back().x() - 100 > 300);
}

void CameraDriverTest::diagonalCoastHitsTheTop() {
    SpaceManualFrames frames;
    SpaceCameraDriver driver(frames.factory());
    std::vector<QPointF> applied;
    const auto clampTop = [](QPointF p) { return QPointF(p.x(), std::max(0.0, p.y())); };
    QVERIFY(driver.start(coastStep({0, 5}, {800, -800}, clampTop, [&](QPointF p) { applied.push_back(p); })));
    double t = 0;
    for (int i = 0; i < 10; ++i) frames.frame(t += frame);
    QVERIFY(driver.isRunning());
    QCOMPARE(applied.front().y(), 0.0);  // 5 points of room are used up in the first frame
    for (size_t i = 1; i < applied.size(); ++i) {
        QCOMPARE(applied[i].y(), 0.0);
        QVERIFY(applied[i].x() > applied[i - 1].x());
    }
}

void CameraDriverTest::flight() {
    SpaceManualFrames frames;
    SpaceCameraDriver driver(frames.factory());
    const SpaceCameraFlight plan = cameraFlight({0, 0, 1}, {1234.5, -77.25, 1.5}, QSizeF(1000, 700));
    std::vector<SpaceViewport> shown;
    QVERIFY(driver.start(flightStep(plan, [&](const SpaceViewport& v) { shown.push_back(v); })));
    driver.setMotion(SpaceCameraDriver::Motion::flight);
    driver.setDestination(plan.destination);
    QCOMPARE(driver.destination(), plan.destination);

    double t = 7;
    while (driver.isRunning() && shown.size() < 200) frames.frame(t += frame);
    QCOMPARE(shown.back(), plan.destination);
    QCOMPARE(int(shown.size()), int(std::ceil(plan.duration / frame - 1e-9)));
    QVERIFY(!driver.motion());
    QVERIFY(!driver.destination());
    QCOMPARE(frames.liveLinks(), 0);
}

QUILLORY_TEST_CORE_MAIN(CameraDriverTest)
#include "tst_camera_driver.moc"
