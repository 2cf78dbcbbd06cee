/*
 * Checks what the controls are built on: colours and appearance, fonts, animation curves, the
 * clock and tween, keyboard navigation without widgets, and the drawn symbols. Most expectations
 * are computed independently, from Bezier points, sampled springs or counted pixels. The curves
 * are tested first as plain functions of elapsed seconds; the tween test then runs one of them on
 * a manual clock. Navigation is driven by feeding it items and keys directly, so its rules can be
 * read as short key scripts.
 */
#include "support/TestSupport.h"

#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QFontMetricsF>
#include <QPainter>

using namespace quillory;

// Unlike a class with a shared manual clock, this one lets the tests that need time create a clock
// of their own, starting fresh each time.
class KitFoundationTest : public QObject {
    Q_OBJECT
private slots:
    // The override is global, so it is dropped after each data row, or a forced appearance would
    // carry over into the palette test.
    void cleanup() { Appearance::current().setDarkOverride(std::nullopt); }

    void accentColours_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<QColor>("label");
        QTest::newRow("light") << false << QColor(51, 104, 160) << QColor(255, 255, 255);
        QTest::newRow("dark") << true << QColor(127, 180, 204) << QColor::fromRgbF(0, 0, 0, 0.85f);
    }
    // The accent functions without an argument read the current appearance, so the override has to
    // be set before they are called.
    void accentColours() {
        QFETCH(bool, dark);
        QFETCH(QColor, accent);
        QFETCH(QColor, label);
        Appearance::current().setDarkOverride(dark);
        QCOMPARE(AppAccent(), accent);
        QCOMPARE(AppAccentLabel(), label);
        // The accent is opaque in both rows, while the dark label is a translucent black that lets
        // some of the accent show through.
        QCOMPARE(AppAccent().alpha(), 255);
        // The fixed ones never follow the appearance.
        QCOMPARE(appAccentLight(), QColor(51, 104, 160));
        // Compared in both rows, so the fixed colours are seen to hold under the light and the
        // dark override.
        QCOMPARE(appAccentDark(), QColor(127, 180, 204));
    }

    // Tests the palette rule on its own first, then the live path: an application palette change,
    // the changed signal, and an override that wins over both.
    void appearanceFollowsPaletteUnlessOverridden() {
        QPalette light;
        light.setColor(QPalette::Window, Qt::white);
        light.setColor(QPalette::WindowText, Qt::black);
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
        // White text on a white window: neither the light nor the dark pattern.
        QPalette neither = light;
        neither.setColor(QPalette::WindowText, Qt::white);
        QVERIFY(!isDarkAppearance(light));
        QVERIFY(isDarkAppearance(dark));
        QVERIFY(!isDarkAppearance(neither));  // no clear match counts as light

        const QPalette saved = QGuiApplication::palette();
        // The spy has to be connected before the palette changes, or the signal could be missed.
        QSignalSpy changed(&Appearance::current(), &Appearance::changed);
        QGuiApplication::setPalette(dark);
        // Polls instead of checking once, since a palette change may reach its listeners through
        // the event loop.
        QTRY_VERIFY(Appearance::current().isDark());
        QVERIFY(changed.count() >= 1);
        // The application palette is still dark at this point, so a light answer can only come
        // from the override.
        Appearance::current().setDarkOverride(false);
        QVERIFY(!Appearance::current().isDark());
        // The palette belongs to the whole application and cleanup() does not restore it, so it is
        // put back here.
        QGuiApplication::setPalette(saved);
    }

    // Besides sizes and weights, this checks that digits have equal widths, so that a number that
    // counts up keeps its width.
    void fontsHaveTheirSizesAndDigitsShareOneAdvance() {
        QCOMPARE(appTitle().pixelSize(), 22);
        QCOMPARE(appTitle().weight(), QFont::DemiBold);
        QCOMPARE(appBodyMedium().weight(), QFont::Medium);
        QCOMPARE(appBadge().pixelSize(), 11);
        QCOMPARE(appDisplayLight().weight(), QFont::Light);
        QCOMPARE(appField().pixelSize(), 18);
        QCOMPARE(appDigits().pixelSize(), 12);
        const QFontMetricsF metrics(appDigits());
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)), zero);
        // Single advances would not reveal kerning between neighbouring digits, so whole runs are
        // compared too.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("1111")), metrics.horizontalAdvance(QStringLiteral("8888")));
    }

    // A Bezier easing gives time and progress as two functions of a hidden parameter, whereas
    // progress() takes the time. The test picks the parameter, computes both coordinates and
    // checks that progress() finds its way from the one to the other.
    void easeCurvesAreThePlatformBeziers() {
        // Points on (0, 0, 0.58, 1) and (0.42, 0, 0.58, 1), computed by hand from the parameter.
        const auto bezier = [](double x1, double y1, double x2, double y2, double s) {
            // The curve starts at (0, 0) and ends at (1, 1), so the first term drops out and the
            // last is just s cubed.
            const double r = 1 - s;
            return std::pair(3 * r * r * s * x1 + 3 * r * s * s * x2 + s * s * s, 3 * r * r * s * y1 + 3 * r * s * s * y2 + s * s * s);
        };
        // These values are the curve's parameter, not time. For s = 0.5 the first curve gives x =
        // 0.375 * 0.58 + 0.125 = 0.3425 and y = 0.5, so after 0.0411 s of the 0.12 s progress
        // should be one half.
        for (double s : {0.1, 0.3, 0.5, 0.8}) {
            auto [x, y] = bezier(0, 0, 0.58, 1, s);
            QVERIFY(std::abs(appQuick.progress(x * 0.12) - y) < 1e-5);
            auto [x2, y2] = bezier(0.42, 0, 0.58, 1, s);
            QVERIFY(std::abs(playfulTextChange.progress(x2 * 0.5) - y2) < 1e-5);
        }
        QCOMPARE(appFade.totalDuration(), 0.2);
        QCOMPARE(appQuick.progress(0.12), 1.0);
        QCOMPARE(appQuick.progress(0), 0.0);
        // Qt's own animations get the same shape.
        const QEasingCurve easing = appQuick.easingCurve();
        // The easing curve takes a fraction of the duration where progress() takes seconds, hence
        // the factor 0.12. The tolerance is wider than above because two implementations are
        // compared.
        for (double x : {0.2, 0.5, 0.9})
            QVERIFY(std::abs(easing.valueForProgress(x) - appQuick.progress(x * 0.12)) < 1e-3);
    }

    void springsSettleAndBounceByTheirDamping() {
        // Critically damped springs never pass their target; 0.85 overshoots a little.
        double peakCritical = 0, peakBouncy = 0;
        // Samples each millisecond for 1.5 s, fine enough not to step over a small peak.
        for (double t = 0; t < 1.5; t += 0.001) {
            peakCritical = std::max(peakCritical, appSpring.progress(t));
            peakBouncy = std::max(peakBouncy, appHoverSpring.progress(t));
        }
        QVERIFY(peakCritical <= 1.0);
        // A spring with damping 0.85 overshoots by about 0.6 percent in theory, so the peak should
        // be near 1.006. The lower bound proves that there is an overshoot, the upper one that it
        // stays slight.
        QVERIFY(peakBouncy > 1.001 && peakBouncy < 1.05);
        // A longer response is slower.
        QVERIFY(appSlowSpring.progress(0.2) < appSpring.progress(0.2));
        for (const Animation& spring : {appSpring, appSlowSpring, appSnappySpring, appHoverSpring, Animation::spring(0.4, 0.7)}) {
            const double total = spring.totalDuration();
            QVERIFY(total > spring.response * 0.5 && total < 2.0);
            // A spring only approaches its target, so its duration is where it gets cut off. Just
            // before that point at most about a thousandth may be missing, which keeps the final
            // snap to exactly 1.0 invisible.
            QVERIFY(std::abs(1 - spring.progress(total * 0.999)) <= 0.0011);
            QCOMPARE(spring.progress(total), 1.0);
            const QEasingCurve easing = spring.easingCurve();
            for (double x : {0.05, 0.2, 0.4, 0.7})
                QVERIFY2(std::abs(easing.valueForProgress(x) - spring.progress(x * total)) < 0.01, qPrintable(QString::number(x)));
        }
    }

    // Callbacks are registered out of order and two of them are made void, one by cancelling and
    // one by destroying its context object.
    void manualClockRunsCallbacksInOrderAndOnlyForLiveContexts() {
        ManualClock clock;
        QStringList ran;
        auto context = std::make_unique<QObject>();
        clock.after(0.3, nullptr, [&] { ran << "b"; });
        clock.after(0.1, nullptr, [&] { ran << "a"; });
        clock.after(0.2, context.get(), [&] { ran << "gone"; });
        const int cancelled = clock.after(0.15, nullptr, [&] { ran << "cancelled"; });
        clock.cancel(cancelled);
        // The context dies before its callback is due at 0.2 s; running it anyway would add "gone"
        // to the list.
        context.reset();
        clock.advance(0.25);
        QCOMPARE(ran, QStringList({"a"}));
        // Reaches exactly 0.3 s, so a callback due at the very moment the clock arrives at has to
        // run.
        clock.advance(0.05);
        QCOMPARE(ran, QStringList({"a", "b"}));
        // Wall time has to advance with the same steps as the callbacks, since some users of the
        // clock read now() instead of waiting.
        const QDateTime before = clock.now();
        clock.advance(1.5);
        QCOMPARE(before.msecsTo(clock.now()), 1500);
    }

    void tweenFollowsItsCurveOnTheInjectedClock() {
        ManualClock clock;
        // Installed before the tween is made, so that its animation is driven from here.
        KitClock::setCurrent(&clock);
        Tween tween(1);
        tween.animateTo(0, appQuick);
        QVERIFY(tween.isRunning());
        clock.advance(0.06);
        // The tween runs from 1 down to 0, so its value is one minus the curve's progress.
        QVERIFY(std::abs(tween.value() - (1 - appQuick.progress(0.06))) < 0.02);
        // 0.06 and 0.1 s together exceed the 0.12 s duration, so the tween has to rest exactly on
        // its target and stop running.
        clock.advance(0.1);
        QCOMPARE(tween.value(), 0.0);
        QVERIFY(!tween.isRunning());
        tween.jumpTo(0.5);
        QCOMPARE(tween.value(), 0.5);
        // The clock is a local object, so it must not stay installed after this function returns.
        KitClock::setCurrent(nullptr);
    }

    void menuNavigation_data() {
        // Keys: d down, u up, r Return, e Escape. Each step: key, then the expected answer
        // (h handled, i ignored) and the selection after it ("-" for none).
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QStringList>("selections");
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<int>("closes");
        // The two Escapes both count, so closing needs no items and the navigation does not
        // remember having closed.
        QTest::newRow("empty menu ignores arrows and Return, Escape closes")
            << QStringList() << "duree" << "iiihh" << QStringList({"-", "-", "-", "-", "-"}) << QStringList() << 2;
        QTest::newRow("first down selects the first row")
            << QStringList({"A", "B", "C"}) << "d" << "h" << QStringList({"A"}) << QStringList() << 0;
        QTest::newRow("first up selects the last row")
            << QStringList({"A", "B", "C"}) << "u" << "h" << QStringList({"C"}) << QStringList() << 0;
        // The third Down and the last two Ups change nothing yet are answered with h: there is no
        // wrapping, and the key does not leak to whatever lies outside.
        QTest::newRow("clamps at both ends, consumed")
            << QStringList({"A", "B"}) << "ddduuu" << "hhhhhh" << QStringList({"A", "B", "B", "A", "A", "A"}) << QStringList() << 0;
        QTest::newRow("Return runs the selected row")
            << QStringList({"A", "B"}) << "ddr" << "hhh" << QStringList({"A", "B", "B"}) << QStringList({"B"}) << 0;
        QTest::newRow("Return with nothing selected is ignored")
            << QStringList({"A"}) << "r" << "i" << QStringList({"-"}) << QStringList() << 0;
        QTest::newRow("one row: either arrow selects it")
            << QStringList({"A"}) << "udr" << "hhh" << QStringList({"A", "A", "A"}) << QStringList({"A"}) << 0;
        QTest::newRow("Escape always closes and keeps the selection")
            << QStringList({"A", "B"}) << "de" << "hh" << QStringList({"A", "A"}) << QStringList() << 1;
        // The selection is stored as an id, and a lookup finds the first match. From T at index 1,
        // Down moves to index 2, which is T again, so the next lookup is back at index 1 and Z is
        // never reached. Return runs the first twin for the same reason.
        QTest::newRow("twin ids: Return runs the first, down cannot pass them")
            << QStringList({"A", "T", "T", "Z"}) << "ddddr" << "hhhhh" << QStringList({"A", "T", "T", "T", "T"})
            << QStringList({"T1"}) << 0;
    }
    // Plays one key script. The keys, answers and selections columns run in step and need equal
    // lengths, since each key is checked against the entries at its own index.
    void menuNavigation() {
        QFETCH(QStringList, ids);
        QFETCH(QString, keys);
        QFETCH(QString, answers);
        QFETCH(QStringList, selections);
        QFETCH(QStringList, ran);
        QFETCH(int, closes);
        int closed = 0;
        QStringList actions;
        MenuKeyboardNavigation navigation([&] { ++closed; });
        QList<MenuKeyboardItem> items;
        QHash<QString, int> seen;
        for (const QString& id : ids) {
            const int n = ++seen[id];
            // Ids that occur more than once get a number, so the log tells twins apart: T, T is
            // logged as T1, T2, while a single A stays A.
            const QString name = seen.value(id) > 1 || ids.count(id) > 1 ? id + QString::number(n) : id;
            // The name is captured by value because it ends with this loop pass, while the log is
            // captured by reference so that entries reach the outer list.
            items.append({id, [&actions, name] { actions << name; }});
        }
        navigation.itemsChanged(items);
        for (int i = 0; i < keys.size(); ++i) {
            // Any letter other than d, u and r is taken as Escape, so a typing slip in a row would
            // count as a close.
            const MenuKey key = keys[i] == 'd' ? MenuKey::down : keys[i] == 'u' ? MenuKey::up
                              : keys[i] == 'r' ? MenuKey::returnKey : MenuKey::escape;
            const KeyPressResult result = navigation.handle(key);
            QCOMPARE(result == KeyPressResult::handled ? 'h' : 'i', answers[i].toLatin1());
            QCOMPARE(navigation.selection().value_or("-"), selections[i]);
        }
        QCOMPARE(actions, ran);
        QCOMPARE(closed, closes);
    }

    // Selection is kept by id across new item lists: it follows a row that moves and is dropped
    // when the row disappears.
    void menuNavigationFollowsItemChanges() {
        QStringList ran;
        MenuKeyboardNavigation navigation([] {});
        navigation.itemsChanged({{"A", [&] { ran << "A"; }}, {"B", [&] { ran << "B"; }}});
        navigation.handle(MenuKey::down);
        // The second Down puts the selection on B, at index 1; the next list moves B to index 0.
        navigation.handle(MenuKey::down);
        // The selection follows its id to a new position.
        navigation.itemsChanged({{"B", [&] { ran << "B"; }}, {"C", {}}, {"A", {}}});
        QCOMPARE(navigation.selection(), std::optional<QString>("B"));
        // Same ids, new actions: not a change; Return runs the action delivered with the ids.
        QVERIFY(!navigation.itemsChanged({{"B", [&] { ran << "B2"; }}, {"C", {}}, {"A", {}}}));
        // "B" and not "B2" is expected: a list with the same ids in the same order is reported as
        // no change, and its new actions are not taken over.
        navigation.handle(MenuKey::returnKey);
        QCOMPARE(ran, QStringList({"B"}));
        // The selected row vanishes: nothing is selected, the next down picks the first row.
        navigation.itemsChanged({{"C", {}}, {"A", [&] { ran << "A"; }}});
        QVERIFY(!navigation.selection());
        QCOMPARE(navigation.handle(MenuKey::returnKey), KeyPressResult::ignored);
        // Starts from the top again; the former position of B is not remembered.
        navigation.handle(MenuKey::down);
        QCOMPARE(navigation.selection(), std::optional<QString>("C"));
    }

    // First checks the names the interface relies on, then draws each symbol in the map and looks
    // at its pixels for size, colour and enough ink.
    void symbolMapDrawsEveryNamedSymbol() {
        const QStringList needed = {"xmark", "trash", "square.and.arrow.up", "checkmark", "note.text", "note", "photo",
                                    "doc.richtext", "play.rectangle", "link", "textformat", "folder", "square.grid.2x2",
                                    "square.on.circle", "square.3.layers.3d", "checkmark.circle.fill",
                                    "square.and.arrow.down.fill", "tray.and.arrow.down", "shippingbox.fill", "chevron.left"};
        for (const QString& name : needed) QVERIFY2(hasSymbol(name), qPrintable(name));
        for (const QString& name : symbolNames()) {
            // 24 points at scale 2 give the 48 by 48 pixels checked next.
            const QImage image = symbolImage(name, 24, QColor(200, 30, 30), QFont::Normal, 2);
            QCOMPARE(image.size(), QSize(48, 48));
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Faint pixels at antialiased edges are skipped, because their colour is
                    // rounded too coarsely at low alpha to compare with the requested one.
                    if (pixel.alpha() > 128) {
                        ++inked;
                        QVERIFY2(std::abs(pixel.red() - 200) <= 2 && pixel.green() <= 32, qPrintable(name));
                    }
                }
            // More than 40 of 2304 pixels is a low bar that still catches a symbol drawn empty or
            // outside its image.
            QVERIFY2(inked > 40, qPrintable(name));
        }
        // Heavier weights ink more.
        const auto ink = [](const QImage& image) {
            // Adds up alpha instead of counting pixels, so slightly thicker antialiased strokes
            // register too. Even a fully opaque 48 by 48 image comes to 587,520, far within an
            // int.
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y));
            return n;
        };
        QVERIFY(ink(symbolImage("xmark", 24, Qt::black, QFont::DemiBold)) > ink(symbolImage("xmark", 24, Qt::black, QFont::Light)));
        // An unknown name has to be reported as missing, or the check of the needed names above
        // would prove nothing.
        QVERIFY(!hasSymbol("no.such.symbol"));
    }
};

QUILLORY_TEST_MAIN(KitFoundationTest)
#include "tst_kit_foundation.moc"
