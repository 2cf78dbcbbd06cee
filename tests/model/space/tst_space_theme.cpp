/*
 * Checks how a colour name resolves to a theme and an accent, and how a theme's gradient layers
 * turn into a colour at a point and into a luminance. Names go through SpaceEntry::theme,
 * SpaceTheme::named or SpaceTheme::accentColor; the layers found that way, or built by hand, are
 * passed to colorAt and luminance. Colour components run from 0 to 1, so two small helpers
 * translate from byte values and compare with a tolerance.
 */
#include "model/space/SpaceEntry.h"
#include "model/space/SpaceTheme.h"
#include "support/TestSupport.h"

using namespace quillory;

namespace {

// Takes doubles so that an expected value between two bytes, such as 0.8 * 255, needs no rounding.
SpaceTheme::Color bytes(double r, double g, double b) { return {r / 255, g / 255, b / 255}; }

// The tolerance covers rounding in the blend, and the message shows the components on the 0 to 255
// scale. A failure is recorded but returns from this helper alone, so the caller's next
// comparisons still run.
void compareColor(const SpaceTheme::Color& actual, const SpaceTheme::Color& expected) {
    QVERIFY2(std::abs(actual.red - expected.red) < 1e-12 && std::abs(actual.green - expected.green) < 1e-12 &&
                 std::abs(actual.blue - expected.blue) < 1e-12,
             qPrintable(QStringLiteral("(%1, %2, %3)")
                            .arg(actual.red * 255)
                            .arg(actual.green * 255)
                            .arg(actual.blue * 255)));
}

}  // namespace

class SpaceThemeTest : public QObject {
    Q_OBJECT

private slots:
    void entryTheme_data();
    void entryTheme();
    void accent();
    void colorAt();
    void luminance_data();
    void luminance();
};

// Names match exactly, case included; a missing or unmatched name falls back to lagoon.
void SpaceThemeTest::entryTheme_data() {
    QTest::addColumn<std::optional<QString>>("color");
    QTest::addColumn<QString>("theme");
    QTest::newRow("none") << std::optional<QString>() << "lagoon";
    QTest::newRow("cobalt") << std::optional<QString>(QStringLiteral("cobalt")) << "cobalt";
    QTest::newRow("capital C") << std::optional<QString>(QStringLiteral("Cobalt")) << "lagoon";
    QTest::newRow("no preset") << std::optional<QString>(QStringLiteral("plaid")) << "lagoon";
    QTest::newRow("notebook") << std::optional<QString>(QStringLiteral("notebook")) << "notebook";
}

void SpaceThemeTest::entryTheme() {
    QFETCH(std::optional<QString>, color);
    SpaceEntry entry;
    entry.color = color;
    QTEST(entry.theme().id, "theme");
    // These checks do not depend on the row. Adding or removing a preset means changing this
    // count.
    QCOMPARE(SpaceTheme::presets().size(), 11);
    QCOMPARE(SpaceTheme::named(QStringLiteral("notebook")).dots, std::optional(0xC9C9C5u));
    QCOMPARE(SpaceTheme::named(QStringLiteral("paper")).dots, std::nullopt);
}

void SpaceThemeTest::accent() {
    // Themes may share the default accent: lagoon, paper and notebook give the same one as a name
    // that matches no preset.
    for (const char* id : {"lagoon", "paper", "notebook", "plaid", ""})
        QCOMPARE(SpaceTheme::accentColor(QString::fromLatin1(id)), 0x1D5FB8u);
    QCOMPARE(SpaceTheme::accentColor(QStringLiteral("cobalt")), 0xF2B33Du);
    QCOMPARE(SpaceTheme::accentColor(QStringLiteral("Cobalt")), 0x1D5FB8u);
    QCOMPARE(SpaceTheme::accentColor(QStringLiteral("ember")), 0xC21F3Au);
}

void SpaceThemeTest::colorAt() {
    const auto& lagoon = SpaceTheme::named(QStringLiteral("lagoon")).layers;
    compareColor(SpaceTheme::colorAt(lagoon, 0, 0, 1), bytes(0x33, 0x68, 0xA0));
    compareColor(SpaceTheme::colorAt(lagoon, 1, 1, 1), bytes(0xF2, 0xEF, 0xE7));
    // The mean of the two end colours would be (146.5, 171.5, 195.5), so a straight blend between
    // the ends fails here.
    compareColor(SpaceTheme::colorAt(lagoon, 0.5, 0.5, 1), bytes(151, 193, 205));
    // Beyond the gradient the end colours hold.
    compareColor(SpaceTheme::colorAt(lagoon, 3, 3, 1), bytes(0xF2, 0xEF, 0xE7));

    // At the far end of a fading layer it contributes nothing: only the layer below shows.
    const QList<SpaceTheme::Layer> faded{
        {SpaceTheme::Linear{{0, 0}, {1, 0}}, {0x000000, 0x000000}, 1, false},
        {SpaceTheme::Radial{{0, 0}, 0.5}, {0xFFFFFF, 0xFFFFFF}, 0.8, true},
    };
    compareColor(SpaceTheme::colorAt(faded, 1, 1, 1), bytes(0, 0, 0));
    // At the centre the white layer has its full opacity of 0.8 over black, which gives 0.8 in
    // each component.
    compareColor(SpaceTheme::colorAt(faded, 0, 0, 1), bytes(0.8 * 255, 0.8 * 255, 0.8 * 255));
    // Halfway along the radius at an aspect of 2: distance 2 × 0.25 over the longer side 2 × 0.5.
    compareColor(SpaceTheme::colorAt(faded, 0.25, 0, 2), bytes(0.4 * 255, 0.4 * 255, 0.4 * 255));
    // A radius of 0 puts every point at the end.
    const QList<SpaceTheme::Layer> dot{{SpaceTheme::Radial{{0.5, 0.5}, 0}, {0x000000, 0xFFFFFF}, 1, false}};
    // The point is the centre itself, where distance over radius would be 0 / 0; the end colour is
    // expected instead.
    compareColor(SpaceTheme::colorAt(dot, 0.5, 0.5, 1), bytes(255, 255, 255));
}

// Dimming is no fixed factor on the luminance: cobalt keeps about 0.49 of it, paper about 0.45.
void SpaceThemeTest::luminance_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dimmed");
    QTest::addColumn<double>("expected");
    QTest::newRow("cobalt") << "cobalt" << false << 0.0777;
    QTest::newRow("cobalt dimmed") << "cobalt" << true << 0.038;
    QTest::newRow("paper") << "paper" << false << 0.8246;
    QTest::newRow("paper dimmed") << "paper" << true << 0.371;
    QTest::newRow("sage dimmed") << "sage" << true << 0.1913;
}

void SpaceThemeTest::luminance() {
    QFETCH(QString, theme);
    QFETCH(bool, dimmed);
    QFETCH(double, expected);
    const double value = SpaceTheme::luminance(dimmed, SpaceTheme::named(theme).layers, 0.3, 0.7, 1.5);
    // Some expected values have three decimals, so up to 0.0005 of the difference can be their
    // rounding.
    QVERIFY2(std::abs(value - expected) < 0.0006, qPrintable(QString::number(value)));
}

QUILLORY_TEST_CORE_MAIN(SpaceThemeTest)
#include "tst_space_theme.moc"
