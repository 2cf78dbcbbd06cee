#include "canvas/SpaceCameraFlight.h"
#include "canvas/SpaceCameraMath.h"
#include "canvas/SpacePanTracker.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quillory;

Q_DECLARE_METATYPE(std::optional<QPointF>)

namespace {

bool nearMaths(double a, double b, double tolerance = 1e-9) { return std::abs(a - b) <= tolerance; }

}  // namespace

class CameraMathsTest : public QObject {
    Q_OBJECT

private slots:
    void panTrackerForgetsOldSamples_data();
    void panTrackerForgetsOldSamples();
    void panVelocity_data();
    void panVelocity();
    void flightDuration_data();
    void flightDuration();
    void flightCourse();
    void flightWithoutZoomTerm();
    void chase();
    void rubberBand_data();
    void rubberBand();
    void lostCards_data();
    void lostCards();
};

void CameraMathsTest::panTrackerForgetsOldSamples_data() {
    QTest::addColumn<double>("oldTime");
    QTest::addColumn<double>("newTime");
    QTest::addColumn<int>("kept");
    QTest::newRow("exactly 0.1 s old") << 0.0 << 0.1 << 2;
    QTest::newRow("0.1 s old later on the clock") << 5.2 << 5.3 << 2;
    QTest::newRow("0.1001 s old") << 0.0 << 0.1001 << 1;
    QTest::newRow("the new sample stays even when alone") << 0.0 << 3.0 << 1;
}

void CameraMathsTest::panTrackerForgetsOldSamples() {
    QFETCH(double, oldTime);
    QFETCH(double, newTime);
    QFETCH(int, kept);
    SpacePanTracker tracker;
    tracker.record({1, 1}, oldTime);
    tracker.record({2, 2}, newTime);
    QCOMPARE(int(tracker.samples.size()), kept);
    QCOMPARE(tracker.samples.back().offset, QPointF(2, 2));
}

void CameraMathsTest::panVelocity_data() {
    QTest::addColumn<std::vector<SpacePanTracker::Sample>>("samples");
    QTest::addColumn<double>("now");
    QTest::addColumn<QPointF>("velocity");
    using S = SpacePanTracker::Sample;
    QTest::newRow("none") << std::vector<S>{} << 0.0 << QPointF();
    QTest::newRow("one sample") << std::vector<S>{{0, {5, 5}}} << 0.0 << QPointF();
    QTest::newRow("equal times") << std::vector<S>{{0.2, {0, 0}}, {0.2, {9, 9}}} << 0.2 << QPointF();
    QTest::newRow("two samples asked later") << std::vector<S>{{0, {0, 0}}, {0.05, {10, -5}}} << 0.1
                                             << QPointF(200, -100);
    QTest::newRow("first to last, middle ignored")
        << std::vector<S>{{1.0, {0, 0}}, {1.02, {50, 0}}, {1.04, {8, 4}}} << 1.04 << QPointF(200, 100);
    QTest::newRow("rested 0.08 s") << std::vector<S>{{0, {0, 0}}, {0.05, {10, 0}}} << 0.13 << QPointF(200, 0);
    QTest::newRow("rested longer") << std::vector<S>{{0, {0, 0}}, {0.05, {10, 0}}} << 0.1301 << QPointF();
}

void CameraMathsTest::panVelocity() {
    QFETCH(std::vector<SpacePanTracker::Sample>, samples);
    QFETCH(double, now);
    QFETCH(QPointF, velocity);
    SpacePanTracker tracker;
    for (const auto& s : samples) tracker.record(s.offset, s.time);
    const QPointF v = tracker.velocity(now);
    QVERIFY2(nearMaths(v.x(), velocity.x(), 1e-6) && nearMaths(v.y(), velocity.y(), 1e-6),
             qPrintable(QStringLiteral("%1, %2").arg(v.x()).arg(v.y())));
}

void CameraMathsTest::flightDuration_data() {
    QTest::addColumn<SpaceViewport>("start");
    QTest::addColumn<SpaceViewport>("destination");
    QTest::addColumn<double>("duration");
    const SpaceViewport home{0, 0, 1};
    QTest::newRow("identical") << home << home << 0.3;
    QTest::newRow("one viewport length") << home << SpaceViewport{1000, 0, 1} << 0.38;
    QTest::newRow("distance at the smaller scale") << SpaceViewport{0, 0, 2} << SpaceViewport{0, 2000, 0.5}
                                                   << 0.3 + 0.08 + 0.16;
    QTest::newRow("ten lengths and a factor of 8 are capped") << home << SpaceViewport{10000, 0, 8} << 0.78;
    QTest::newRow("start scale 0 has no zoom term") << SpaceViewport{0, 0, 0} << SpaceViewport{0, 0, 2} << 0.3;
}

void CameraMathsTest::flightDuration() {
    QFETCH(SpaceViewport, start);
    QFETCH(SpaceViewport, destination);
    QFETCH(double, duration);
    const SpaceCameraFlight flight = cameraFlight(start, destination, QSizeF(1000, 800));
    QVERIFY2(nearMaths(flight.duration, duration), qPrintable(QString::number(flight.duration, 'g', 17)));
    QCOMPARE(flight.start, start);
    QCOMPARE(flight.destination, destination);
}

void CameraMathsTest::flightCourse() {
    const SpaceViewport start{-100, 50, 0.5};
    const SpaceViewport destination{300, -150, 2};
    const SpaceCameraFlight flight = cameraFlight(start, destination, QSizeF(800, 600));

    QCOMPARE(cameraFlightViewport(flight, -1), start);
    QCOMPARE(cameraFlightViewport(flight, 0), start);
    QCOMPARE(cameraFlightViewport(flight, flight.duration), destination);
    QCOMPARE(cameraFlightViewport(flight, flight.duration + 5), destination);

    const SpaceViewport middle = cameraFlightViewport(flight, flight.duration / 2);
    QVERIFY(nearMaths(middle.centerX, 100));
    QVERIFY(nearMaths(middle.centerY, -50));
    QVERIFY(nearMaths(middle.scale, 1));  // the geometric mean of 0.5 and 2

    // Eased in and out: a quarter of the time covers 1/16 of the way, three quarters 15/16.
    QVERIFY(nearMaths(cameraFlightViewport(flight, flight.duration / 4).centerX, -100 + 400.0 / 16));
    QVERIFY(nearMaths(cameraFlightViewport(flight, flight.duration * 3 / 4).centerX, -100 + 400.0 * 15 / 16));
}

void CameraMathsTest::flightWithoutZoomTerm() {
    const SpaceCameraFlight flight = cameraFlight({0, 0, 0}, {0, 0, 2}, QSizeF(800, 600));
    QVERIFY(nearMaths(cameraFlightViewport(flight, flight.duration / 2).scale, 1));  // linear, not geometric
    QVERIFY(nearMaths(cameraFlightViewport(flight, flight.duration / 4).scale, 2.0 / 16));
}

void CameraMathsTest::chase() {
    QCOMPARE(chaseZoomScale(1, 2, 0), 1.0);
    QCOMPARE(chaseZoomScale(0, 2, 0.016), 2.0);
    QCOMPARE(chaseZoomScale(1, -1, 0.016), -1.0);

    // One time constant covers 1 − 1/e of the way in log scale.
    const double oneConstant = chaseZoomScale(1, std::exp(1.0), 0.07);
    QVERIFY(nearMaths(std::log(oneConstant), 1 - std::exp(-1.0)));

    // Within a log ratio of 0.0005 the target itself comes back; just outside it does not.
    QCOMPARE(chaseZoomScale(2 * std::exp(0.0009), 2, 0.07), 2.0);
    const double outside = chaseZoomScale(2 * std::exp(0.0009), 2, 0.01);
    QVERIFY(outside != 2.0 && outside > 2.0);

    // The chase arrives in a finite number of frames and never overshoots.
    double scale = 0.4;
    int frames = 0;
    while (scale != 1.6 && frames < 1000) {
        const double next = chaseZoomScale(scale, 1.6, 1.0 / 60);
        QVERIFY(next > scale && next <= 1.6);
        scale = next;
        ++frames;
    }
    QVERIFY(frames < 60);
}

void CameraMathsTest::rubberBand_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("least");  // the result lies in (least, most]
    QTest::addColumn<double>("most");
    const double band = std::exp(0.18);
    QTest::newRow("inside") << 1.3 << 0.1 << 2.0 << 1.3 - 1e-12 << 1.3;
    QTest::newRow("on the upper bound") << 2.0 << 0.1 << 2.0 << 2.0 - 1e-12 << 2.0;
    QTest::newRow("over") << 3.0 << 0.1 << 2.0 << 2.0 << 2 * band;
    QTest::newRow("far over") << 1e9 << 0.1 << 2.0 << 2.0 << 2 * band;
    QTest::newRow("under") << 0.05 << 0.1 << 2.0 << 0.1 / band - 1e-12 << 0.1;
    QTest::newRow("no value") << 0.0 << 0.1 << 2.0 << 0.1 - 1e-12 << 0.1;
    QTest::newRow("no lower bound") << 1.0 << 0.0 << 2.0 << -1e-12 << 0.0;
}

void CameraMathsTest::rubberBand() {
    QFETCH(double, value);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, least);
    QFETCH(double, most);
    const double shown = rubberBandZoomScale(value, lower, upper);
    QVERIFY2(shown > least && shown <= most, qPrintable(QString::number(shown, 'g', 17)));
}

void CameraMathsTest::lostCards_data() {
    QTest::addColumn<QList<QRectF>>("frames");
    QTest::addColumn<std::optional<QPointF>>("direction");
    // The visible rectangle is (0, 0, 100, 100) with its centre at (50, 50).
    QTest::newRow("no cards") << QList<QRectF>{} << std::optional<QPointF>();
    QTest::newRow("only zero-sized cards")
        << QList<QRectF>{{500, 50, 0, 10}, {500, 50, 10, 0}} << std::optional<QPointF>();
    QTest::newRow("non-finite card") << QList<QRectF>{{qInf(), 0, 10, 10}} << std::optional<QPointF>();
    QTest::newRow("one card overlapping") << QList<QRectF>{{500, 0, 10, 10}, {90, 90, 50, 50}}
                                          << std::optional<QPointF>();
    QTest::newRow("straight right") << QList<QRectF>{{400, 0, 50, 100}} << std::optional<QPointF>(QPointF(1, 0));
    QTest::newRow("straight below") << QList<QRectF>{{0, 300, 100, 40}} << std::optional<QPointF>(QPointF(0, 1));
    QTest::newRow("diagonal to the corner")
        << QList<QRectF>{{-200, -250, 100, 100}} << std::optional<QPointF>(QPointF(-0.6, -0.8));
    QTest::newRow("nearest wins") << QList<QRectF>{{-600, 0, 50, 100}, {0, 300, 100, 50}}
                                  << std::optional<QPointF>(QPointF(0, 1));
    QTest::newRow("a tie goes to the first") << QList<QRectF>{{0, -300, 100, 100}, {300, 0, 50, 100}}
                                             << std::optional<QPointF>(QPointF(0, -1));
    QTest::newRow("touching edge is not overlap")
        << QList<QRectF>{{100, 0, 50, 100}} << std::optional<QPointF>(QPointF(1, 0));
}

void CameraMathsTest::lostCards() {
    QFETCH(QList<QRectF>, frames);
    QFETCH(std::optional<QPointF>, direction);
    // The answer is the same wherever the search for a card in view starts, the remembered card
    // being out of view now or beyond the list.
    const QRectF visible(0, 0, 100, 100);
    const bool anyInView =
        std::any_of(frames.cbegin(), frames.cend(), [&](const QRectF& frame) { return frame.intersects(visible); });
    for (std::size_t start = 0; start <= std::size_t(frames.size()); ++start) {
        std::size_t inView = start;
        const std::optional<QPointF> found = lostCardsOffset(frames, visible, &inView);
        QCOMPARE(found.has_value(), direction.has_value());
        if (direction) {
            QVERIFY2(nearMaths(found->x(), direction->x()) && nearMaths(found->y(), direction->y()),
                     qPrintable(QStringLiteral("%1, %2").arg(found->x()).arg(found->y())));
        } else if (anyInView) {
            QVERIFY(frames[qsizetype(inView)].intersects(visible));
        }
    }
}

QUILLORY_TEST_CORE_MAIN(CameraMathsTest)
#include "tst_camera_maths.moc"
