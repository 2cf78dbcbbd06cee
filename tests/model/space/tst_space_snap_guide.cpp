/*
 * Checks how a dragged frame snaps to the edges and centre lines of other frames, and which guide
 * lines come back with the snapped translation. Each row of snap_data gives a frame, its raw
 * translation and the other frames, and snap() runs once per row with a threshold of 8. It
 * compares the translation first, then the guides one by one in order. The toString specialisation
 * serves the failure messages of that last step.
 */
#include "model/space/SpaceSnapGuide.h"
#include "support/TestSupport.h"

#include <limits>

using namespace quillory;

using Axis = SpaceSnapGuide::Axis;
using Guides = QList<SpaceSnapGuide>;

Q_DECLARE_METATYPE(SpaceSnapGuide)

namespace QTest {
// QCOMPARE picks this specialisation to print two guides that differ. QTest frees the text with
// delete[], so it has to come from qstrdup, which also copies it before the temporary byte array
// dies.
template <>
char* toString(const SpaceSnapGuide& guide) {
    QStringList marks;
    for (const double m : guide.marks) marks.append(QString::number(m));
    return qstrdup(QStringLiteral("(%1, %2, [%3])")
                       .arg(guide.axis == Axis::vertical ? u"vertical" : u"horizontal")
                       .arg(guide.position)
                       .arg(marks.join(u", "))
                       .toUtf8()
                       .constData());
}
}  // namespace QTest

class SpaceSnapGuideTest : public QObject {
    Q_OBJECT

private slots:
    void snap_data();
    void snap();
};

void SpaceSnapGuideTest::snap_data() {
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QSizeF>("translation");
    QTest::addColumn<QList<QRectF>>("others");
    QTest::addColumn<QSizeF>("snapped");
    // Vertical guides come before horizontal ones, and positions and marks ascend; the comparison
    // depends on that order.
    QTest::addColumn<Guides>("guides");

    const QRectF card(0, 0, 100, 50);
    // The moved right edge is at 303, 3 from the other's left edge at 300, so 203 becomes 200. The
    // marks at 300 are the shared top and bottom, 0 and 50; along the horizontal lines they are
    // the x edges, with the shared 300 listed once.
    QTest::newRow("worked example")
        << card << QSizeF(203, 0) << QList{QRectF(300, 0, 100, 50)} << QSizeF(200, 0)
        << Guides{{Axis::vertical, 300, {0, 50}}, {Axis::horizontal, 0, {200, 300, 400}},
                  {Axis::horizontal, 50, {200, 300, 400}}};
    // Two others supply the same marks: both are kept; the frame's own never repeat one.
    QTest::newRow("marks twice")
        << card << QSizeF(203, 0) << QList{QRectF(300, 0, 100, 50), QRectF(300, 0, 80, 50)} << QSizeF(200, 0)
        << Guides{{Axis::vertical, 300, {0, 0, 50, 50}}, {Axis::horizontal, 0, {200, 300, 300, 380, 400}},
                  {Axis::horizontal, 50, {200, 300, 300, 380, 400}}};
    QTest::newRow("no others") << card << QSizeF(3, 4) << QList<QRectF>{} << QSizeF(3, 4) << Guides{};
    QTest::newRow("everything too far") << card << QSizeF(0, 0) << QList{QRectF(500, 500, 10, 10)} << QSizeF(0, 0)
                                        << Guides{};
    // Exactly at the threshold snaps: the left edge 8 short of the other's right edge at 208.
    QTest::newRow("at the threshold") << card << QSizeF(200, 900) << QList{QRectF(108, 0, 100, 50)}
                                      << QSizeF(208, 900) << Guides{{Axis::vertical, 208, {0, 50, 900, 950}}};
    // The left edge lies 5 from the left edge of A and 5 from the right edge of B: the pair met
    // first wins.
    const QRectF a(300, 0, 100, 50), b(190, 0, 100, 50);
    // The frame is as wide as A, so snapping to 300 also puts its right edge on 400 and gives a
    // second guide.
    QTest::newRow("equal distances, A first")
        << QRectF(0, 0, 100, 10) << QSizeF(295, 900) << QList{a, b} << QSizeF(300, 900)
        << Guides{{Axis::vertical, 300, {0, 50, 900, 910}}, {Axis::vertical, 400, {0, 50, 900, 910}}};
    QTest::newRow("equal distances, B first") << QRectF(0, 0, 100, 10) << QSizeF(295, 900) << QList{b, a}
                                              << QSizeF(290, 900) << Guides{{Axis::vertical, 290, {0, 50, 900, 910}}};
    // Centre lines meet on both axes and no edge lies on another line: one centre guide for each
    // axis. Whether an edge guide exists is decided per axis.
    QTest::newRow("centres only, both axes")
        << QRectF(0, 0, 40, 40) << QSizeF(82, 132) << QList{QRectF(0, 0, 200, 300)} << QSizeF(80, 130)
        << Guides{{Axis::vertical, 100, {150}}, {Axis::horizontal, 150, {100}}};
    // Left edge 199 moves to 200, and centre height 131 + 20 = 151 moves to 150. An edge guide is
    // marked with edges, a centre guide with the two centres, here 100 and 220.
    QTest::newRow("edges on one axis, centre on the other")
        << QRectF(0, 0, 40, 40) << QSizeF(199, 131) << QList{QRectF(0, 0, 200, 300)} << QSizeF(200, 130)
        << Guides{{Axis::vertical, 200, {0, 130, 170, 300}}, {Axis::horizontal, 150, {100, 220}}};
    // Each guide takes marks from the other that lies on its line: 0 and 20 from the first, 40 and
    // 60 from the second.
    QTest::newRow("both edges aligned, no centre guide")
        << QRectF(0, 0, 100, 10) << QSizeF(1, 500) << QList{QRectF(0, 0, 50, 20), QRectF(100, 40, 30, 20)}
        << QSizeF(0, 500) << Guides{{Axis::vertical, 0, {0, 20, 500, 510}}, {Axis::vertical, 100, {40, 60, 500, 510}}};
    QTest::newRow("already aligned still guides")
        << card << QSizeF(0, 100) << QList{QRectF(0, 0, 100, 50)} << QSizeF(0, 100)
        << Guides{{Axis::vertical, 0, {0, 50, 100, 150}}, {Axis::vertical, 100, {0, 50, 100, 150}}};
    QTest::newRow("not a number never snaps")
        << card << QSizeF(std::numeric_limits<double>::quiet_NaN(), 0) << QList{QRectF(300, 300, 1, 1)}
        << QSizeF(std::numeric_limits<double>::quiet_NaN(), 0) << Guides{};
}

void SpaceSnapGuideTest::snap() {
    QFETCH(QRectF, frame);
    QFETCH(QSizeF, translation);
    QFETCH(QList<QRectF>, others);
    QFETCH(QSizeF, snapped);
    QFETCH(Guides, guides);
    const auto result = SpaceSnapGuide::snap(frame, translation, 8, others);
    // NaN is unequal to itself, so comparing the sizes would fail even for the right result.
    if (std::isnan(snapped.width()))
        QVERIFY(std::isnan(result.translation.width()));
    else
        QCOMPARE(result.translation, snapped);
    // A failed QCOMPARE returns at once, which keeps the loop from indexing past a shorter result.
    QCOMPARE(result.guides.size(), guides.size());
    for (qsizetype i = 0; i < guides.size(); ++i) QCOMPARE(result.guides[i], guides[i]);
}

QUILLORY_TEST_CORE_MAIN(SpaceSnapGuideTest)
#include "tst_space_snap_guide.moc"
