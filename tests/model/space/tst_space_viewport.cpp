/*
 * Checks which part of the canvas a space shows: the viewport that fits a set of cards, the choice
 * between a saved viewport and a fitted one, and the scroll offset that centres a canvas point.
 * The cards helper builds placements from bare frames, and restored() uses SpaceViewport::fitting,
 * tested on its own before, as its reference for rejected saved views. The last test covers view
 * commands, where two postings of the same action must differ.
 */
#include "model/space/SpacePlacement.h"
#include "model/space/SpaceViewCommand.h"
#include "model/space/SpaceViewport.h"
#include "support/TestSupport.h"

#include <array>
#include <initializer_list>
#include <limits>

using namespace quillory;

namespace {

// Cards of the given frames (x, y, width, height), appended one by one.
QList<SpacePlacement> cards(std::initializer_list<std::array<double, 4>> frames) {
    QList<SpacePlacement> list;
    for (const auto& [x, y, width, height] : frames) {
        SpacePlacement p;
        // Each card is a note, so rows differ in their frames and nothing else.
        p.content = PlacedContent{PlacedNote{}};
        p.x = x;
        p.y = y;
        p.width = width;
        p.height = height;
        list.append(p);
    }
    return list;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// Shared by restored() and scrollOffset(); fitting() fetches a column of the same name that hides
// it, because one row needs a narrower view.
const QSizeF view(1000, 800);

}  // namespace

class SpaceViewportTest : public QObject {
    Q_OBJECT

private slots:
    void fitting_data();
    void fitting();
    void restored_data();
    void restored();
    void scrollOffset_data();
    void scrollOffset();
    void postingsAreUnequal();
};

void SpaceViewportTest::fitting_data() {
    QTest::addColumn<QList<SpacePlacement>>("cards");
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<SpaceViewport>("expected");
    // With nothing to fit, the result is a fixed viewport at scale 1.
    QTest::newRow("empty level") << QList<SpacePlacement>{} << view << SpaceViewport{260, 220, 1};
    // A frame with a zero side or a coordinate that is not finite is left out, and with none left
    // the result is that of an empty level.
    QTest::newRow("only unusable frames")
        << cards({{0, 0, 0, 10}, {0, 0, 10, 0}, {notANumber, 0, 10, 10}, {0, infinity, 10, 10},
                 {0, 0, notANumber, 10}})
        << view << SpaceViewport{260, 220, 1};
    // The card would fit at a larger scale too, but fitting does not enlarge beyond 1.
    QTest::newRow("one card at actual size") << cards({{0, 0, 340, 420}}) << view << SpaceViewport{170, 210, 1};
    // The union spans 4000 by 500, so its centre is (2000, 250). The width decides the scale: 1000
    // less a total margin of 128 leaves 872 for 4000.
    QTest::newRow("wide union") << cards({{0, 0, 100, 500}, {3900, 0, 100, 100}}) << view
                                << SpaceViewport{2000, 250, 872.0 / 4000};
    // The first frame covers 0 to 340 and 0 to 420 once its negative sides are turned round. The
    // second has no width and is dropped; counted, its height of 5000 would move the centre and
    // shrink the scale.
    QTest::newRow("negative size counts by its size")
        << cards({{340, 420, -340, -420}, {0, 0, 0, 5000}}) << view << SpaceViewport{170, 210, 1};
    // 100 less the margin of 128 is negative, so the available width is held at 1, and 1 / 10
    // gives the scale 0.1.
    QTest::newRow("narrow view keeps an available width of 1")
        << cards({{0, 0, 10, 10}}) << QSizeF(100, 800) << SpaceViewport{5, 5, 0.1};
}

void SpaceViewportTest::fitting() {
    QFETCH(QList<SpacePlacement>, cards);
    QFETCH(QSizeF, view);
    QFETCH(SpaceViewport, expected);
    const SpaceViewport fitted = SpaceViewport::fitting(cards, view);
    // Comparing field by field names the one that is off, and QCOMPARE on doubles tolerates
    // rounding in the scale.
    QCOMPARE(fitted.centerX, expected.centerX);
    QCOMPARE(fitted.centerY, expected.centerY);
    QCOMPARE(fitted.scale, expected.scale);
}

void SpaceViewportTest::restored_data() {
    QTest::addColumn<std::optional<SpaceViewport>>("saved");
    QTest::addColumn<QList<SpacePlacement>>("cards");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("keeps");

    // The saved view shows canvas (0, 0)–(1000, 800).
    const SpaceViewport saved{500, 400, 1};
    const std::array<double, 4> in{100, 100, 100, 100}, out{5000, 5000, 100, 100};
    QTest::newRow("none") << std::optional<SpaceViewport>() << cards({in}) << false << false;
    QTest::newRow("level without cards") << std::optional(saved) << QList<SpacePlacement>{} << false << true;
    // At the top, half of the cards in sight is enough to keep the saved view; in a folder, each
    // card has to be in sight, as the rows below show.
    QTest::newRow("2 of 4 at the top") << std::optional(saved) << cards({in, out, in, out}) << false << true;
    QTest::newRow("1 of 4 at the top") << std::optional(saved) << cards({in, out, out, out}) << false << false;
    QTest::newRow("2 of 3 in a folder") << std::optional(saved) << cards({in, in, out}) << true << false;
    QTest::newRow("3 of 3 in a folder") << std::optional(saved) << cards({in, in, in}) << true << true;
    // At scale 2 the view shows half as much, (250, 200) to (750, 600). One of the two cards lies
    // in it, which is just half.
    QTest::newRow("scale 2 is counted") << std::optional(SpaceViewport{500, 400, 2})
                                        << cards({{400, 300, 10, 10}, out}) << false
                                        << true;
    QTest::newRow("touching the edge counts") << std::optional(saved) << cards({{1000, 800, 50, 50}}) << true
                                              << true;
    // An unusable saved view is handed back as it is; the canvas makes it one it can show.
    QTest::newRow("scale 2.5 is unusable") << std::optional(SpaceViewport{500, 400, 2.5}) << cards({in}) << false
                                           << true;
    QTest::newRow("scale 0 is unusable") << std::optional(SpaceViewport{500, 400, 0}) << QList<SpacePlacement>{}
                                         << false << true;
    // The card is out of sight, which in a folder would mean fitting anew. The saved view is kept
    // all the same, so the check for an unusable one comes before the count.
    QTest::newRow("scale below 0 in a folder") << std::optional(SpaceViewport{500, 400, -1}) << cards({out}) << true
                                               << true;
    // Infinity equals itself and NaN does not, so this row can still compare the result with the
    // saved view.
    QTest::newRow("centre not finite") << std::optional(SpaceViewport{infinity, 400, 1}) << cards({in}) << false << true;
}

void SpaceViewportTest::restored() {
    QFETCH(std::optional<SpaceViewport>, saved);
    QFETCH(QList<SpacePlacement>, cards);
    QFETCH(bool, inside);
    QFETCH(bool, keeps);
    const SpaceViewport result = SpaceViewport::restored(saved, cards, inside, view);
    const SpaceViewport fitted = SpaceViewport::fitting(cards, view);
    if (keeps) {
        QCOMPARE(result, *saved);
    } else {
        QCOMPARE(result, fitted);
        // Guards the row itself: if the fitted view happened to equal the saved one, the
        // comparison above would prove nothing.
        if (saved) QVERIFY(result != *saved);
    }
}

void SpaceViewportTest::scrollOffset_data() {
    QTest::addColumn<QSizeF>("content");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("expected");
    const QSizeF canvas(59200, 47200);
    // The canvas origin lies at (29600, 23600) in the content. The offset is origin plus point,
    // times scale, less half the view: 29600 - 500 = 29100 and 23600 - 400 = 23200.
    QTest::newRow("centre of the canvas") << canvas << QPointF(0, 0) << 1.0 << QPointF(29100, 23200);
    QTest::newRow("zoomed out") << canvas << QPointF(100, -200) << 0.5 << QPointF(14350, 11300);
    QTest::newRow("small content") << QSizeF(500, 400) << QPointF(0, 0) << 1.0 << QPointF(0, 0);
    // The offset stops at content less view, 59200 - 1000 and 47200 - 800, so the view does not
    // run past the canvas.
    QTest::newRow("beyond the far edge") << canvas << QPointF(40000, 40000) << 1.0 << QPointF(58200, 46400);
    QTest::newRow("before the near edge") << canvas << QPointF(-40000, -40000) << 1.0 << QPointF(0, 0);
    QTest::newRow("not a number") << canvas << QPointF(notANumber, notANumber) << 1.0 << QPointF(0, 0);
}

void SpaceViewportTest::scrollOffset() {
    QFETCH(QSizeF, content);
    QFETCH(QPointF, point);
    QFETCH(double, scale);
    QTEST(centeredScrollOffset(view, content, QPointF(29600, 23600), point, scale), "expected");
}

void SpaceViewportTest::postingsAreUnequal() {
    const auto first = SpaceViewCommand::posting(SpaceViewCommand::Action::zoomIn);
    const auto second = SpaceViewCommand::posting(SpaceViewCommand::Action::zoomIn);
    // The token sets two postings of one action apart, so a repeated command still counts as a new
    // value. The next check makes sure that equality can hold at all.
    QVERIFY(first != second);
    QVERIFY(first == first);
    QVERIFY(!first.token.isNull());
}

QUILLORY_TEST_CORE_MAIN(SpaceViewportTest)
#include "tst_space_viewport.moc"
