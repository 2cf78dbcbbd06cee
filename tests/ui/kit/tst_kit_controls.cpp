/*
 * Builds the kit's controls one by one, drives them with simulated mouse, key and hover input, and
 * reads back the state they report instead of comparing pixels. Animation time comes from one
 * manual clock, installed before each test function or data row, so a transition can be stopped
 * halfway by advancing a chosen number of seconds. That clock is a member and keeps its time
 * between tests, so they measure elapsed steps or set the time themselves. Global clock and
 * appearance settings are put back after each run. Functions ending in _data feed rows to their
 * namesakes.
 */
#include "support/TestSupport.h"
#include "ui/kit/KitTestSupport.h"

#include "ui/kit/AccentPill.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/BackButtonHover.h"
#include "ui/kit/CardBadge.h"
#include "ui/kit/Colors.h"
#include "ui/kit/DimmedPanel.h"
#include "ui/kit/FieldWell.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/LoadingWash.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/NumberedMenuRow.h"
#include "ui/kit/Pill.h"
#include "ui/kit/PlayfulText.h"
#include "ui/kit/Toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace quillory;

namespace {

// A plain pressable button with the general press scale.
class PlainButton : public PressableButton {
public:
    // Fixes a size by hand, so that a click at the centre has an area to land in.
    PlainButton() { resize(40, 40); }
protected:
    // Draws nothing, because the scale and opacity under test come from PressableButton and not
    // from the label.
    void paintLabel(QPainter&, const QRectF&) override {}
};

using test::hover;

// Receives the keys a menu lets through.
class KeyCatcher : public QWidget {
public:
    // Key codes in order of arrival, so a test can tell a consumed key (no new entry) from one
    // passed outward.
    QList<int> keys;
protected:
    // The event stays accepted, as key events are by default, so a key that bubbles up from a
    // child stops here.
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

}  // namespace

// Qt Test finds the tests through the private slots, and treats init, cleanup and names ending in
// _data specially. A new test therefore has to be a private slot too, or it is not run.
class KitControlsTest : public QObject {
    Q_OBJECT
    ManualClock clock;

private slots:
    // Has to run before a control is built, so that the control's animations start on the manual
    // clock and not on real time.
    void init() { KitClock::setCurrent(&clock); }
    // Runs after each data row, including a row that failed. Without it a row that turns on
    // reduced motion or forces dark colours would change the results of the rows after it, since
    // Appearance::current() is shared.
    void cleanup() {
        KitClock::setCurrent(nullptr);
        Appearance::current().setReduceMotion(false);
        Appearance::current().setDarkOverride(std::nullopt);
    }

    // The kind column picks the class to build, and pressedScale is the scale expected while the
    // button is held. A scale of 1.0 means no shrinking, either by the control's design or because
    // motion is reduced.
    void pressFeedback_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<double>("pressedScale");
        QTest::newRow("general button") << "plain" << false << 0.94;
        QTest::newRow("pill") << "pill" << false << 0.96;
        QTest::newRow("accent pill") << "accent" << false << 0.96;
        QTest::newRow("round glass button: dims only") << "round" << false << 1.0;
        QTest::newRow("reduced motion never scales") << "plain" << true << 1.0;
        QTest::newRow("pill, reduced motion") << "pill" << true << 1.0;
    }
    // Walks one button through press, release and disabling. Dimming to 0.8 is expected in each
    // row, also where the scale stays at 1.0, so a press remains visible under reduced motion.
    void pressFeedback() {
        QFETCH(QString, kind);
        QFETCH(bool, reduceMotion);
        QFETCH(double, pressedScale);
        // Set before the button exists, so construction and press both see the same setting.
        Appearance::current().setReduceMotion(reduceMotion);
        // The kind has to match one of the four branches below. A new row with another name would
        // leave this pointer null, and the resize would then dereference it.
        std::unique_ptr<PressableButton> button;
        int clicks = 0;
        if (kind == "plain") button = std::make_unique<PlainButton>();
        if (kind == "pill") button = std::make_unique<Pill>(Pill::Fields{.title = "Restore", .action = [&] { ++clicks; }});
        if (kind == "accent") button = std::make_unique<AccentPill>(AccentPill::Fields{"Continue", [&] { ++clicks; }});
        if (kind == "round")
            button = std::make_unique<GlassRoundButton>(GlassRoundButton::Fields{.symbol = "xmark", .label = "Close", .action = [&] { ++clicks; }});
        // Raises a size hint that is too small in either direction to at least 40 by 30, so the
        // centre lies well inside the button.
        button->resize(button->sizeHint().expandedTo(QSize(40, 30)));
        button->show();
        const QPoint centre = button->rect().center();
        // Press and release are sent separately, because a single mouseClick would leave no moment
        // to inspect the held state.
        QTest::mousePress(button.get(), Qt::LeftButton, {}, centre);
        // Pressing shows at once.
        QCOMPARE(button->displayedScale(), pressedScale);
        QCOMPARE(button->displayedOpacity(), 0.8);
        QTest::mouseRelease(button.get(), Qt::LeftButton, {}, centre);
        // Releasing eases back over 0.12 s.
        clock.advance(0.05);
        // Only 0.05 s of the 0.12 s have passed, so the opacity has to lie strictly between the
        // pressed and the resting value.
        QVERIFY(button->displayedOpacity() > 0.8 && button->displayedOpacity() < 1);
        // Brings the total to 0.13 s, just past the end of the easing.
        clock.advance(0.08);
        QCOMPARE(button->displayedScale(), 1.0);
        QCOMPARE(button->displayedOpacity(), 1.0);
        // PlainButton was given no action, so it has nothing to count. For the others, press and
        // release together make exactly one click.
        if (kind != "plain") QCOMPARE(clicks, 1);
        // The clock is not advanced here, so the disabled opacity has to apply at once, without
        // easing.
        button->setEnabled(false);
        QCOMPARE(button->displayedOpacity(), 0.4);
    }

    // Hovering adds 0.08 to either style: 0.08 becomes 0.16 and 0.14 becomes 0.22.
    void pillLevels_data() {
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<double>("resting");
        QTest::addColumn<double>("hovered");
        QTest::newRow("quiet") << false << 0.08 << 0.16;
        QTest::newRow("prominent") << true << 0.14 << 0.22;
    }
    // Hovers and leaves without advancing the clock, so the level has to follow the pointer
    // immediately and return to exactly its resting value.
    void pillLevels() {
        QFETCH(bool, prominent);
        QFETCH(double, resting);
        QFETCH(double, hovered);
        Pill pill({.title = "Empty…", .isProminent = prominent, .action = {}});
        QCOMPARE(pill.sizeHint().height(), 30);
        QCOMPARE(pill.backgroundLevel(), resting);
        hover(&pill, true);
        QCOMPARE(pill.backgroundLevel(), hovered);
        hover(&pill, false);
        QCOMPARE(pill.backgroundLevel(), resting);
    }

    // The hit area follows the drawn shape, not the widget's rectangle. With a height of 30 the
    // rounded end has a radius of 15 around (15, 15); the point (1, 1) is about 19.8 away from
    // that centre and so falls outside.
    void pillTakesClicksOnlyInsideItsCapsuleAndNotWhenDisabled() {
        int clicks = 0;
        Pill pill({.title = "Cancel", .action = [&] { ++clicks; }});
        pill.resize(pill.sizeHint());
        pill.show();
        QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(1, 1));  // the clear corner
        QCOMPARE(clicks, 0);
        QTest::mouseClick(&pill, Qt::LeftButton, {}, pill.rect().center());
        QCOMPARE(clicks, 1);
        // The count has to stay at 1, which shows that the centre click that worked before is now
        // refused.
        pill.setEnabled(false);
        QTest::mouseClick(&pill, Qt::LeftButton, {}, pill.rect().center());
        QCOMPARE(clicks, 1);
    }

    // Hover, an explicit highlight and a keyboard selection are three separate reasons for the
    // same 0.1 level. They do not add up: a row both hovered and selected stays at 0.1 and not
    // 0.2. A dash in the selection column stands for no selection.
    void menuRowLevels_data() {
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<double>("level");
        QTest::newRow("rest") << false << false << "-" << 0.0;
        QTest::newRow("hovered") << true << false << "-" << 0.1;
        QTest::newRow("told to highlight") << false << true << "-" << 0.1;
        QTest::newRow("keyboard-selected") << false << false << "New Note" << 0.1;
        QTest::newRow("hovered and selected: one level") << true << false << "New Note" << 0.1;
        QTest::newRow("other row selected") << false << false << "New Sticky" << 0.0;
        QTest::newRow("exact title match only") << false << false << "new note" << 0.0;
    }
    void menuRowLevels() {
        QFETCH(bool, hovered);
        QFETCH(bool, highlighted);
        QFETCH(QString, selection);
        QFETCH(double, level);
        // Turns the dash into an empty optional, so "no selection" stays distinct from a selection
        // whose title matches no row.
        const std::optional<QString> selected = selection == "-" ? std::nullopt : std::optional(selection);
        // Calls the static rule directly, so no widget, hover event or container is needed to
        // cover the combinations.
        QCOMPARE(MenuRow::highlightLevel(hovered, highlighted, selected, "New Note"), level);
    }

    // Contrasts two meanings of isDimmed. A dimmed MenuRow leaves the keyboard's list but still
    // reacts to the mouse and runs its action, while a dimmed NumberedMenuRow is disabled
    // outright.
    void rowsShowPressedLevelAndDimming() {
        int runs = 0;
        MenuRow row({.title = "Delete", .isDimmed = true, .action = [&] { ++runs; }});
        row.resize(240, 36);
        row.show();
        QCOMPARE(row.sizeHint().height(), 36);
        QVERIFY(row.menuKeyboardItems().isEmpty());  // a dimmed row publishes no item
        hover(&row, true);
        QCOMPARE(row.highlightLevel(), 0.1);        // but still shows the hover highlight
        QTest::mousePress(&row, Qt::LeftButton, {}, row.rect().center());
        // The pressed level replaces the hover level and is not added to it; after the release the
        // pointer is still over the row, so the level falls back to 0.1 and not to 0.
        QCOMPARE(row.backgroundLevel(), 0.14);
        QTest::mouseRelease(&row, Qt::LeftButton, {}, row.rect().center());
        QCOMPARE(row.backgroundLevel(), 0.1);
        QCOMPARE(runs, 1);                          // and still runs when clicked

        MenuRow compact({.title = "Small", .isCompact = true, .action = {}});
        QCOMPARE(compact.sizeHint().height(), 28);
        // An empty action does not keep a row out of the keyboard's list; dimming does.
        QCOMPARE(compact.menuKeyboardItems().size(), 1);

        NumberedMenuRow numbered({.number = "2", .title = "Heading 2", .notation = "##", .isDimmed = true, .action = [&] { ++runs; }});
        numbered.resize(240, 36);
        numbered.show();
        hover(&numbered, true);
        QCOMPARE(numbered.highlightLevel(), 0.0);   // dimmed: no hover highlight
        QVERIFY(!numbered.isEnabled());
        QTest::mouseClick(&numbered, Qt::LeftButton, {}, numbered.rect().center());
        // Still the one run made by the dimmed MenuRow above, so the click on the disabled row
        // added nothing.
        QCOMPARE(runs, 1);
        QVERIFY(numbered.menuKeyboardItems().isEmpty());
        // The static rule knows nothing of dimming and still answers 0.1 for a hover; the 0.0
        // above comes from the disabled row itself.
        QCOMPARE(NumberedMenuRow::highlightLevel(true, false, std::nullopt, "x"), 0.1);
        QCOMPARE(NumberedMenuRow::highlightLevel(false, true, std::optional<QString>("x"), "x"), 0.1);

        // The checked state mirrors isSelected; a click never toggles it.
        NumberedMenuRow selected({.number = "1", .title = "Body", .notation = "", .isSelected = true, .isDimmed = false, .action = {}});
        selected.resize(240, 36);
        selected.show();
        // A click on an ordinary checkable button would flip it to unchecked. Here isSelected
        // belongs to the caller, so the check mark has to survive the click.
        QTest::mouseClick(&selected, Qt::LeftButton, {}, selected.rect().center());
        QVERIFY(selected.isChecked());
    }

    // Sends real key events through a container of rows and follows them to the host's selection,
    // the rows' highlight and the actions. Keys the menu does not handle bubble up to the
    // KeyCatcher that is its parent.
    void menuKeysDriveTheRowsOfAContainer() {
        KeyCatcher outside;
        auto* menu = new QWidget(&outside);
        auto* layout = new QVBoxLayout(menu);
        QStringList ran;
        int closes = 0;
        auto* first = new MenuRow({.title = "New Note", .symbol = "note.text", .action = [&] { ran << "note"; }});
        auto* dimmed = new MenuRow({.title = "Paste", .isDimmed = true, .action = [&] { ran << "paste"; }});
        auto* last = new MenuRow({.title = "New Sticky", .symbol = "note", .action = [&] { ran << "sticky"; }});
        for (auto* row : {first, dimmed, last}) layout->addWidget(row);
        // Called after the rows are in the layout; the host then collects the items the rows
        // publish, and the callback is what Escape runs.
        MenuKeyboardHost* host = menuKeyboardNavigation(menu, [&] { ++closes; });
        outside.resize(260, 160);
        menu->resize(260, 160);
        outside.show();
        QVERIFY(QTest::qWaitForWindowExposed(&outside));
        // Lets queued events through before the collected items are counted. The same is done
        // after hiding a row further down.
        QCoreApplication::processEvents();
        // Two items for three rows, because the dimmed "Paste" publishes none.
        QCOMPARE(host->navigation().items().size(), 2);

        QTest::keyClick(menu, Qt::Key_Return);               // nothing selected: goes on outward
        QCOMPARE(outside.keys, QList<int>({Qt::Key_Return}));
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(host->selection(), std::optional<QString>("New Note"));
        // The row reads the container's selection by its own title, so the highlight moves without
        // the test touching the row.
        QCOMPARE(first->highlightLevel(), 0.1);
        QTest::keyClick(menu, Qt::Key_Down);                 // skips the dimmed row
        QCOMPARE(host->selection(), std::optional<QString>("New Sticky"));
        QCOMPARE(first->highlightLevel(), 0.0);
        // The catcher's count staying at 1 is the proof that Down was consumed at the end of the
        // list and did not leak to the parent.
        QTest::keyClick(menu, Qt::Key_Down);                 // stays on the last, consumed
        QCOMPARE(outside.keys.size(), 1);
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(ran, QStringList({"sticky"}));
        // The catcher's count grows from one to two, so the menu passes on keys outside its own
        // set.
        QTest::keyClick(menu, Qt::Key_Tab);                  // not a menu key
        QCOMPARE(outside.keys.size(), 2);

        // The selected row goes away: nothing is selected; the next down picks the first row.
        last->hide();
        QCoreApplication::processEvents();
        QVERIFY(!host->selection());
        // "New Sticky" is hidden and "Paste" is dimmed, so "New Note" is the first item and also
        // the last one left.
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(host->selection(), std::optional<QString>("New Note"));
        QTest::keyClick(menu, Qt::Key_Escape);
        QCOMPARE(closes, 1);
        // Outside any navigated container a row never shows the keyboard highlight.
        MenuRow loose({.title = "New Note", .action = {}});
        // The title equals that of a row in the menu above, so this also shows that a selection
        // belongs to its container and is not looked up globally by title.
        QVERIFY(!menuKeyboardSelection(&loose));
    }

    // Covers the two sizes, the tooltip rule, the circular hit area and the hover lift of the
    // glass button.
    void roundButtonSizesTooltipsHitAreaAndLift() {
        int clicks = 0;
        GlassRoundButton regular({.symbol = "xmark", .label = "Close", .help = "Close (Esc)", .size = GlassRoundButton::Size::regular,
                                  .action = [&] { ++clicks; }});
        GlassRoundButton small({.symbol = "xmark", .label = "Close", .help = std::nullopt, .size = GlassRoundButton::Size::small,
                                .action = {}});
        QCOMPARE(regular.circleRect().width(), 36.0);
        QCOMPARE(small.circleRect().width(), 28.0);
        QCOMPARE(GlassRoundButton::symbolPointSize(GlassRoundButton::Size::regular), 14.0);
        QCOMPARE(GlassRoundButton::symbolPointSize(GlassRoundButton::Size::small), 12.0);
        QCOMPARE(regular.toolTip(), QString("Close (Esc)"));
        QCOMPARE(regular.accessibleName(), QString("Close"));
        // With no help text the label serves as the tooltip. When there is one, as on the regular
        // button, the accessible name still stays the plain label.
        QCOMPARE(small.toolTip(), QString("Close"));

        regular.resize(regular.sizeHint());
        regular.show();
        // Inside the circle's bounding square but outside the circle: with a radius of 18 the
        // point is 16 away from the centre in both directions, about 22.6 in a straight line.
        const QPointF corner = regular.circleRect().topLeft() + QPointF(2, 2);
        QTest::mouseClick(&regular, Qt::LeftButton, {}, corner.toPoint());
        QCOMPARE(clicks, 0);
        QTest::mouseClick(&regular, Qt::LeftButton, {}, regular.rect().center());
        QCOMPARE(clicks, 1);

        hover(&regular, true);
        // The target changes as soon as the pointer enters, while the displayed scale needs time
        // to reach it; the full second afterwards lets the animation settle.
        QCOMPARE(regular.hoverLift().targetScale(), 1.08);
        clock.advance(1.0);
        QCOMPARE(regular.hoverLift().scale(), 1.08);
        hover(&regular, false);
        clock.advance(1.0);
        QCOMPARE(regular.hoverLift().scale(), 1.0);
        Appearance::current().setReduceMotion(true);
        hover(&regular, true);
        QCOMPARE(regular.hoverLift().scale(), 1.0);
    }

    void badgeColoursAndLayout_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // Runs once per appearance. The quiet badge keeps white on translucent black in both, whereas
    // the prominent one takes the accent pair that belongs to the appearance.
    void badgeColoursAndLayout() {
        QFETCH(bool, dark);
        // Forced before the badges are built, so the result does not depend on the theme of the
        // machine running the test.
        Appearance::current().setDarkOverride(dark);
        CardBadge quiet({.text = "12", .symbol = std::nullopt, .isProminent = false});
        CardBadge prominent({.text = "12", .symbol = "square.3.layers.3d", .isProminent = true});
        QCOMPARE(quiet.textColor(), QColor(Qt::white));
        QCOMPARE(quiet.fillColor(), QColor::fromRgbF(0, 0, 0, 0.55f));
        QCOMPARE(prominent.textColor(), AppAccentLabel(dark));
        QCOMPARE(prominent.fillColor(), AppAccent(dark));
        // Without a symbol there is no leading gap: the text and its padding only.
        const int text = int(std::ceil(QFontMetricsF(withMonospacedDigits(appBadge())).horizontalAdvance("12")));
        // The text width is rounded up to whole pixels before the 16 pixels of padding are added.
        // Digits measuring 13.2, for example, count as 14 and give a badge 30 wide.
        QCOMPARE(quiet.sizeHint().width(), text + 16);
        QVERIFY(prominent.sizeHint().width() > quiet.sizeHint().width() + 4);
    }

    // The Return key is typed into the line edit, so the pill has to answer as the window's
    // default action without having the focus itself.
    void accentPillAnswersReturnInItsWindow() {
        int runs = 0;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit(&window);
        auto* pill = new AccentPill({"Continue", [&] { ++runs; }}, &window);
        layout->addWidget(field);
        layout->addWidget(pill);
        QCOMPARE(pill->sizeHint().height(), 38);
        window.show();
        window.activateWindow();
        // Focus and window-wide keys depend on an active window, so the test waits for activation
        // before it sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(runs, 1);
        // A disabled pill has to let go of Return as well as of clicks, so the count stays at 1.
        pill->setEnabled(false);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(runs, 1);
    }

    // A spinner appears only after 0.3 s, so quick loads do not flash one. The test covers a wash
    // removed too early, one that stays, and one given a symbol.
    void loadingWashWaitsBeforeItsSpinner() {
        {
            // Removed before 0.3 s: never a spinner.
            auto wash = std::make_unique<LoadingWash>();
            wash->resize(120, 80);
            wash->show();
            clock.advance(0.29);
            QVERIFY(!wash->showsSpinner());
            // Destroys the wash while its delay is still running, then moves the clock past the
            // due time. A callback that outlived the widget would run on a destroyed object here.
            wash.reset();
            clock.advance(1);
        }
        LoadingWash slow;
        slow.resize(120, 80);
        slow.show();
        clock.advance(0.29);
        QVERIFY(!slow.isSlow());
        // 0.29 and 0.02 make 0.31 s, just past the delay, so the spinner exists but has had at
        // most 0.01 s of its fade.
        clock.advance(0.02);
        QVERIFY(slow.showsSpinner());
        QVERIFY(slow.spinnerOpacity() < 0.5);                // fading in over 0.2 s
        clock.advance(0.2);
        QCOMPARE(slow.spinnerOpacity(), 1.0);
        // Being slow is a one-way state: hiding the wash does not clear it.
        slow.hide();
        QVERIFY(slow.isSlow());                               // never turns back

        // A wash given a symbol never turns to a spinner, however long it waits.
        LoadingWash symbol(QString("photo"));
        symbol.resize(120, 80);
        symbol.show();
        QVERIFY(!symbol.showsSpinner());
        clock.advance(1);
        QVERIFY(!symbol.showsSpinner());
        QCOMPARE(symbol.spinnerOpacity(), 0.0);
    }

    // A period number is the count of whole intervals since the reference instant, rounded down. A
    // day of 86,400,000 ms divided by 3600 gives 24000, and 3599 ms still gives 0. One second
    // before the reference gives -1, where truncating would give 0 and make the period around the
    // reference twice as long. An interval of zero yields 0 instead of a division by zero.
    void playfulPeriods_data() {
        QTest::addColumn<qint64>("unixMs");
        QTest::addColumn<double>("interval");
        QTest::addColumn<qint64>("period");
        QTest::newRow("reference instant") << qint64(978'307'200'000) << 3.6 << qint64(0);
        QTest::newRow("just before the first boundary") << qint64(978'307'203'599) << 3.6 << qint64(0);
        QTest::newRow("on the boundary") << qint64(978'307'203'600) << 3.6 << qint64(1);
        QTest::newRow("a day later") << qint64(978'393'600'000) << 3.6 << qint64(24000);
        QTest::newRow("before the reference rounds down") << qint64(978'307'199'000) << 3.6 << qint64(-1);
        QTest::newRow("non-positive interval") << qint64(1'800'000'000'000) << 0.0 << qint64(0);
    }
    void playfulPeriods() {
        QFETCH(qint64, unixMs);
        QFETCH(double, interval);
        QFETCH(qint64, period);
        // The instant is built in UTC from a count of milliseconds, so the machine's time zone has
        // no influence on it.
        QCOMPARE(PlayfulText::periodNumber(QDateTime::fromMSecsSinceEpoch(unixMs, Qt::UTC), interval), period);
    }

    // Each row has one reason not to move: no phrase, a single phrase, or reduced motion. Reduced
    // motion shows the first phrase.
    void playfulTextStaysStillWhenItShould_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no phrases") << QStringList() << false << "";
        QTest::newRow("one phrase") << QStringList({"Clean slate"}) << false << "Clean slate";
        QTest::newRow("reduced motion") << QStringList({"Clean slate", "Nothing to rescue"}) << true << "Clean slate";
    }
    void playfulTextStaysStillWhenItShould() {
        QFETCH(QStringList, lines);
        QFETCH(bool, reduceMotion);
        QFETCH(QString, shown);
        Appearance::current().setReduceMotion(reduceMotion);
        // The text is active in each row, so the stillness has to come from the phrases or the
        // motion setting and not from being paused.
        PlayfulText text({.lines = lines, .font = appHeadline(), .color = std::nullopt, .alignment = Qt::AlignCenter,
                          .interval = 3.6, .isActive = true});
        text.show();
        QVERIFY(!text.isAnimated());
        // More than five intervals of 3.6 s, so a running text would have changed several times.
        clock.advance(20);
        QCOMPARE(text.displayedLine(), shown);
        QCOMPARE(clock.pendingCallbacks(), 0);               // no timeline
    }

    // Two texts shown a second apart have to change at the same boundaries of one common timeline,
    // and each change moves on by exactly one phrase, however many boundaries were missed.
    void playfulTextTakesTurnsOnTheSharedTimeline() {
        // 2 s before a boundary of the 3.6 s timeline.
        const qint64 boundary = 978'307'200'000 + qint64(500'000) * 3600;
        clock.setNow(QDateTime::fromMSecsSinceEpoch(boundary - 2000, Qt::UTC));
        const PlayfulText::Fields fields{.lines = {"One", "Two", "Three"}, .font = appHeadline(), .color = std::nullopt,
                                         .alignment = Qt::AlignLeft, .interval = 3.6, .isActive = true};
        PlayfulText a(fields), b(fields);
        a.show();
        clock.advance(1);
        b.show();
        // The period number here is 499,999, which leaves 1 when divided by three. The text still
        // opens with its first phrase, so the phrase is not simply picked by period number.
        QCOMPARE(a.displayedLine(), QString("One"));
        clock.advance(1.01);                                  // the boundary passes
        QCOMPARE(a.displayedLine(), QString("Two"));
        QCOMPARE(b.displayedLine(), QString("Two"));          // together
        // The boundary passed only 0.01 s ago, so the change has barely begun; another half second
        // completes it.
        QVERIFY(a.transitionProgress() < 0.1);
        clock.advance(0.5);
        QCOMPARE(a.transitionProgress(), 1.0);
        // From here the clock stands 0.51 s past a boundary, so each further 3.6 s crosses exactly
        // one more.
        clock.advance(3.6);
        QCOMPARE(a.displayedLine(), QString("Three"));
        clock.advance(3.6);
        QCOMPARE(a.displayedLine(), QString("One"));          // wraps

        // Held while inactive; the next change after that moves on by one.
        auto held = fields;
        held.isActive = false;
        a.setFields(held);
        // Two boundaries pass while the text is held. Together with the next one, catching up
        // would mean three steps and lead back to "One", so the "Two" expected below proves a
        // single step.
        clock.advance(7.2);
        QCOMPARE(a.displayedLine(), QString("One"));
        a.setFields(fields);
        clock.advance(3.6);
        QCOMPARE(a.displayedLine(), QString("Two"));

        // Time jumps far ahead (the window was hidden): still one step.
        clock.setNow(clock.now().addSecs(3600));
        // Together with the jump, 1001 boundaries have been crossed. Taking them all would be two
        // steps in effect, since 1001 leaves 2 when divided by three, and would end on "One"; a
        // single step gives "Three".
        clock.advance(3.6);
        QCOMPARE(a.displayedLine(), QString("Three"));
    }

    // The focus ring belongs to the well but follows the focus of the line edit inside it. Real
    // focus is needed, so the window has to be active first.
    void fieldWellRingFollowsFocus() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* well = new FieldWell(12, &window);
        auto* other = new QLineEdit(&window);
        layout->addWidget(well);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Moves the focus elsewhere, so the ring starts from zero whatever received the focus when
        // the window opened.
        other->setFocus();
        QCOMPARE(well->targetRingOpacity(), 0.0);
        // A click on the ring (the well's edge) still focuses the field.
        QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(1, well->height() / 2));
        // The click went to the well itself, so the well has to hand the focus on to its inner
        // field.
        QVERIFY(well->field()->hasFocus());
        QVERIFY(well->isFocused());
        clock.advance(0.13);
        QCOMPARE(well->ringOpacity(), 1.0);
        other->setFocus();
        // Half of the 0.12 s fade, so the ring is neither full nor gone; the next 0.07 s carry it
        // past the end.
        clock.advance(0.06);
        QVERIFY(well->ringOpacity() > 0 && well->ringOpacity() < 1);  // fades out over 0.12 s
        clock.advance(0.07);
        QCOMPARE(well->ringOpacity(), 0.0);
        // The clock is not advanced after the focus change, so a full ring here means that no
        // animation was used.
        Appearance::current().setReduceMotion(true);
        well->field()->setFocus();
        QCOMPARE(well->ringOpacity(), 1.0);                   // at once
    }

    // Checks the placement against the inset, and that a click outside the panel dismisses while
    // one on the panel does not.
    void dimmedPanelPlacesItsPanelAndDismissesFromTheBackdrop() {
        int dismissals = 0;
        auto* panel = new QWidget;
        panel->setFixedSize(200, 100);
        DimmedPanel dimmed({.alignment = Qt::AlignTop | Qt::AlignRight, .inset = 24, .onDismiss = [&] { ++dismissals; }}, panel);
        dimmed.resize(600, 400);
        dimmed.show();
        QCOMPARE(panel->geometry(), QRect(600 - 24 - 200, 24, 200, 100));
        QTest::mouseClick(&dimmed, Qt::LeftButton, {}, QPoint(10, 390));
        QCOMPARE(dismissals, 1);
        // The point is in the panel's own coordinates, (386, 34) in the backdrop's. A plain
        // QWidget passes unhandled mouse events to its parent, so the backdrop has to tell such a
        // click from one of its own.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(dismissals, 1);
        // New fields have to move the panel without a resize. Centred, it spans x 200 to 399 and y
        // 150 to 249; QRect::center() rounds down, hence 299 and 199.
        dimmed.setFields({.alignment = Qt::AlignCenter, .inset = 24, .onDismiss = {}});
        QCOMPARE(panel->geometry().center(), QPoint(299, 199));
    }

    // The width is the content plus 32 of padding, and the symbol's bounce is tied to being shown,
    // not to being created or updated.
    void toastIsACapsuleAndItsSymbolBouncesOncePerShowing() {
        auto* label = new QLabel("Imported 3 files");
        Toast toast({label});
        toast.adjustSize();
        QCOMPARE(toast.height(), 36);
        QCOMPARE(toast.width(), label->sizeHint().width() + 32);

        Toast withSymbol;
        auto* symbol = new ToastSymbol({"checkmark.circle.fill", QColor(52, 199, 89)});
        withSymbol.addContent(symbol);
        withSymbol.addContent(new QLabel("Saved"));
        // Adding the symbol to a hidden toast must not start the bounce, or it would be over
        // before anyone sees it.
        QVERIFY(!symbol->hasArrived());
        withSymbol.show();
        QVERIFY(symbol->hasArrived());
        QVERIFY(symbol->isBouncing());
        // Catches the bounce while the symbol is clearly enlarged; one more second is enough for
        // it to settle at exactly 1.0.
        clock.advance(0.2);
        QVERIFY(symbol->bounceScale() > 1.05);
        clock.advance(1);
        QVERIFY(!symbol->isBouncing());
        QCOMPARE(symbol->bounceScale(), 1.0);
        symbol->setFields({"checkmark.circle.fill", QColor(52, 199, 89)});  // text changes: no new bounce
        QVERIFY(!symbol->isBouncing());
        // Hiding rearms the symbol, so a toast that is used again bounces again.
        withSymbol.hide();
        withSymbol.show();                                    // shown again: bounces again
        QVERIFY(symbol->isBouncing());
    }
};

// The .moc include has to stay, because Q_OBJECT is used on a class declared in a source file and
// moc's code for it is pulled in from there.
QUILLORY_TEST_MAIN(KitControlsTest)
#include "tst_kit_controls.moc"
