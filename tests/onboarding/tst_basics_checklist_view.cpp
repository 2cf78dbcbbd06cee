/*
 * Tests the checklist view by clicking its real widgets and reading back its texts, sizes and
 * colours. A click travels from the view through a callback into Host, which changes its own state
 * and hands the view fresh fields, so a check can compare both sides. Animations move only when a
 * test advances the manual clock that init installs before each test and cleanup removes.
 */
#include "onboarding/BasicsChecklistView.h"
#include "support/TestSupport.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/KitClock.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

// Built from the enum's full case list, so a new step joins by itself, but the literal "of 11"
// texts in the tests would then have to change.
BasicsSteps everyStep() {
    const auto cases = allCases<BasicsStep>();
    return BasicsSteps(cases.begin(), cases.end());
}

// Holds the checklist the way the window does: the learned set and the folded flag live here,
// and every change comes back to the view as new fields.
struct Host {
    BasicsChecklistView view;
    BasicsSteps learned;
    bool collapsed = false;
    int closes = 0;
    QList<BasicsStep> toggles;

    explicit Host(BasicsSteps steps, bool folded) : learned(std::move(steps)), collapsed(folded) {
        refresh();
        // Tall enough for the whole list to show without scrolling; longListScrolls lowers it on
        // purpose.
        view.setAvailableHeight(2000);
        view.resize(view.sizeHint());
        // Stands in for the owner's layout: each time the view reports a new preferred size, it is
        // given that size. Height and width checks during animations depend on this.
        QObject::connect(&view, &BasicsChecklistView::preferredSizeChanged, &view, [this] { view.resize(view.sizeHint()); });
        view.show();
    }

    // Passes the current state together with the three callbacks. The fold and toggle callbacks
    // change Host first and then call refresh again, so by the time a click returns the view
    // already holds the new fields.
    void refresh() {
        view.setFields({learned, collapsed, [this](bool folded) {
                            collapsed = folded;
                            refresh();
                        },
                        [this](BasicsStep step) {
                            toggles.append(step);
                            // A toggle in one line: erase returns 1 if the step was learned and it
                            // is now gone, or 0 if it was not, and then it is inserted.
                            if (!learned.erase(step)) learned.insert(step);
                            refresh();
                        },
                        [this] { ++closes; }});
    }
};

// Clicks the centre unless a point is given. QPoint(0, 0) counts as null, so it also means the
// centre. A failed QVERIFY normally returns from this helper alone, and the calling test carries
// on with the failure recorded.
void click(QWidget* widget, QPoint at = {}) {
    QVERIFY(widget && widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

// A point on the row's title, away from its check box.
QPoint onTitle(QWidget* row) { return {row->width() / 2, 18}; }

// One matching pixel is enough. Each channel may differ by up to 11, which leaves room for
// blending at edges, and the pixel must be nearly opaque, so a faint tint does not count.
bool hasColor(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) < 12 && std::abs(pixel.green() - color.green()) < 12
                && std::abs(pixel.blue() - color.blue()) < 12 && pixel.alpha() > 200)
                return true;
        }
    }
    return false;
}

}  // namespace

// Qt Test runs initTestCase once, and init and cleanup around each of the other slots, so no test
// relies on the clock of the one before.
class BasicsChecklistViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void boldMarkup();
    void nothingLearned();
    void everythingLearned();
    void checkBoxTicksWithoutOpening();
    void rowsOpenOneAtATime();
    void foldingMovesOnTheSpring();
    void reduceMotion();
    void longListScrolls();
    void contextMenuHides();
    void darkCanvas();

private:
    std::unique_ptr<ManualClock> clock_;
};

// Pins the light look, so comparisons with AppAccent(false) do not depend on the desktop's theme.
void BasicsChecklistViewTest::initTestCase() { Appearance::current().setDarkOverride(false); }

// Runs before the test body, so a Host built there starts on a fresh clock with motion on, even if
// an earlier test stopped halfway with reduced motion set.
void BasicsChecklistViewTest::init() {
    clock_ = std::make_unique<ManualClock>();
    KitClock::setCurrent(clock_.get());
    Appearance::current().setReduceMotion(false);
}

void BasicsChecklistViewTest::cleanup() {
    // The current clock is cleared before the object is deleted; the other order would leave
    // KitClock with a dangling pointer for a moment.
    KitClock::setCurrent(nullptr);
    clock_.reset();
}

void BasicsChecklistViewTest::boldMarkup() {
    // Plain text is escaped while the bold tags stay real markup, so "<" turns into an entity but
    // "**c**" becomes a tag.
    QCOMPARE(boldMarkupHtml(QStringLiteral("a < b **c**")), QStringLiteral("a &lt; b <b>c</b>"));
    QCOMPARE(boldMarkupHtml(QStringLiteral("**One** & **two** <i>x</i>")),
             QStringLiteral("<b>One</b> &amp; <b>two</b> &lt;i&gt;x&lt;/i&gt;"));
    // A marker without a partner stays as typed.
    QCOMPARE(boldMarkupHtml(QStringLiteral("a ** b")), QStringLiteral("a ** b"));
}

void BasicsChecklistViewTest::nothingLearned() {
    Host host({}, true);
    BasicsChecklistView& view = host.view;
    QVERIFY(view.pill()->isVisible());
    QVERIFY(!view.card()->isVisible());
    QCOMPARE(view.countText(), QStringLiteral("0 of 11"));
    QCOMPARE(view.pill()->toolTip(), QStringLiteral("Show the checklist"));
    QCOMPARE(view.pill()->height(), 40);
    // An empty ring: the track only, no accent.
    const QImage pill = view.pill()->grab().toImage();
    QVERIFY(!hasColor(pill, AppAccent(false)));
    test::saveGrab(view, QStringLiteral("basics-checklist-pill-empty"));

    click(view.pill());
    // The state flips during the click itself; only the picture needs time, which is why the clock
    // moves after this check.
    QVERIFY(!host.collapsed);
    // One second is far longer than the fold animation takes, so only the final form is left
    // visible.
    clock_->advance(1);
    QVERIFY(view.card()->isVisible() && !view.pill()->isVisible());
    QCOMPARE(view.width(), BasicsChecklistView::cardWidth);
    QCOMPARE(view.subtitle(), QStringLiteral("0 of 11"));
    QCOMPARE(view.headerSymbol(), QStringLiteral("arrow.right"));
    QCOMPARE(view.headerButton()->toolTip(), QStringLiteral("Fold the checklist"));
    test::saveGrab(view, QStringLiteral("basics-checklist-card-empty"));

    click(view.headerButton());
    QVERIFY(host.collapsed);
    // With steps still open the header button folds the card and must not report a close.
    QCOMPARE(host.closes, 0);
    clock_->advance(1);
    QVERIFY(view.pill()->isVisible() && !view.card()->isVisible());
}

void BasicsChecklistViewTest::everythingLearned() {
    Host host(everyStep(), false);
    BasicsChecklistView& view = host.view;
    QVERIFY(view.isComplete());
    QCOMPARE(view.subtitle(), QStringLiteral("You've got the basics."));
    QCOMPARE(view.headerSymbol(), QStringLiteral("checkmark"));
    QCOMPARE(view.headerButton()->toolTip(), QStringLiteral("Close the checklist"));
    test::saveGrab(view, QStringLiteral("basics-checklist-card-complete"));
    // With all steps learned the same button closes instead: the count goes up and the folded flag
    // stays as it was.
    click(view.headerButton());
    QCOMPARE(host.closes, 1);
    QVERIFY(!host.collapsed);

    // Unticking one makes it incomplete again: the button folds.
    click(view.checkBox(BasicsStep::pile));
    QCOMPARE(view.subtitle(), QStringLiteral("10 of 11"));
    QCOMPARE(view.headerButton()->toolTip(), QStringLiteral("Fold the checklist"));
    // Ticks the step again, so the pill checked below is back at 11 of 11.
    click(view.checkBox(BasicsStep::pile));

    // Folded, a full ring and 11 of 11.
    host.collapsed = true;
    // Changing Host's flag does nothing to the view until refresh passes it on.
    host.refresh();
    clock_->advance(1);
    QCOMPARE(view.countText(), QStringLiteral("11 of 11"));
    QVERIFY(hasColor(view.pill()->grab().toImage(), AppAccent(false)));
    test::saveGrab(view, QStringLiteral("basics-checklist-pill-full"));
}

void BasicsChecklistViewTest::checkBoxTicksWithoutOpening() {
    Host host({}, false);
    BasicsChecklistView& view = host.view;
    // The pointer is used across both toggles, so the view has to keep its check boxes when new
    // fields arrive rather than rebuild them.
    QAbstractButton* box = view.checkBox(BasicsStep::note);
    QCOMPARE(box->accessibleName(), QStringLiteral("Mark Create a note as done"));
    click(box);
    QCOMPARE(host.toggles, QList<BasicsStep>{BasicsStep::note});
    QVERIFY(host.learned.contains(BasicsStep::note));
    // The box sits on a row that opens when clicked, so this proves the click was not also taken
    // as a click on the row.
    QVERIFY(!view.expanded());
    QCOMPARE(box->accessibleName(), QStringLiteral("Mark Create a note as not done"));
    QCOMPARE(view.subtitle(), QStringLiteral("1 of 11"));
    click(box);
    QVERIFY(host.learned.empty());
    QVERIFY(!view.expanded());
    QCOMPARE(box->accessibleName(), QStringLiteral("Mark Create a note as done"));
}

void BasicsChecklistViewTest::rowsOpenOneAtATime() {
    Host host({BasicsStep::sticky}, false);
    BasicsChecklistView& view = host.view;
    QAbstractButton* note = view.row(BasicsStep::note);
    QAbstractButton* search = view.row(BasicsStep::search);
    QCOMPARE(note->accessibleDescription(), QStringLiteral("Shows how"));
    // Both heights are taken before any click, as the baseline for growth and for the return to
    // closed size.
    const int closedHeight = note->height();
    const int viewHeight = view.height();

    click(note, onTitle(note));
    QCOMPARE(view.expanded(), std::optional(BasicsStep::note));
    QCOMPARE(note->accessibleDescription(), QStringLiteral("Hides how"));
    // Halfway through the 0.2 s ease-out the row is part open, and the card grows with it.
    clock_->advance(0.1);
    QVERIFY(view.openness(BasicsStep::note) > 0.3 && view.openness(BasicsStep::note) < 1);
    QVERIFY(note->height() > closedHeight);
    // Brings the total to 0.3 s, past the 0.2 s the opening takes, so openness must be exactly 1.
    clock_->advance(0.2);
    QCOMPARE(view.openness(BasicsStep::note), 1.0);
    QVERIFY(view.height() > viewHeight);
    test::saveGrab(view, QStringLiteral("basics-checklist-card-open-row"));

    // Another row takes the detail over.
    click(search, onTitle(search));
    QCOMPARE(view.expanded(), std::optional(BasicsStep::search));
    QCOMPARE(note->accessibleDescription(), QStringLiteral("Shows how"));
    // One advance covers both movements, since the old row closes while the new one opens.
    clock_->advance(0.3);
    QCOMPARE(view.openness(BasicsStep::note), 0.0);
    QCOMPARE(view.openness(BasicsStep::search), 1.0);
    QCOMPARE(note->height(), closedHeight);

    // Folding keeps the open row.
    click(view.headerButton());
    // The fold has to finish before the next click, because click requires a visible pill; the
    // second advance lets the card settle again.
    clock_->advance(1);
    click(view.pill());
    clock_->advance(1);
    QCOMPARE(view.expanded(), std::optional(BasicsStep::search));

    // A tap on the open row closes it.
    click(search, onTitle(search));
    QVERIFY(!view.expanded());
    QCOMPARE(search->accessibleDescription(), QStringLiteral("Shows how"));
}

void BasicsChecklistViewTest::foldingMovesOnTheSpring() {
    Host host({BasicsStep::note}, false);
    BasicsChecklistView& view = host.view;
    const int cardWidth = view.width();
    click(view.headerButton());
    QVERIFY(host.collapsed);
    // Mid-flight both forms show, the card fading out; the frame is between the two sizes.
    clock_->advance(0.08);
    // Unfolding is 1 for the card and 0 for the pill, so while folding it falls from 1 towards 0.
    const double t = view.unfolding();
    QVERIFY2(t > 0.05 && t < 0.95, qPrintable(QString::number(t)));
    QVERIFY(view.pill()->isVisible() && view.card()->isVisible());
    QVERIFY(view.width() < cardWidth && view.width() > view.pill()->width());
    // The spring of response 0.28 and damping 0.85 at 0.08 s.
    QVERIFY(std::abs(t - (1 - appSnappySpring.progress(0.08))) < 0.02);
    clock_->advance(1);
    QCOMPARE(view.unfolding(), 0.0);
    QVERIFY(!view.card()->isVisible());
    // At rest the view shrinks to exactly the pill, leaving no empty margin around it.
    QCOMPARE(view.size(), view.pill()->size());

    // Unfolding from the owner's side moves too.
    host.collapsed = false;
    // No click is involved here: the new field alone has to start the animation.
    host.refresh();
    clock_->advance(0.08);
    QVERIFY(view.unfolding() > 0.05 && view.unfolding() < 0.95);
    clock_->advance(1);
    QCOMPARE(view.unfolding(), 1.0);
    QCOMPARE(view.width(), cardWidth);
}

// The clock is never advanced in this test, so each value must reach its end within the click
// itself.
void BasicsChecklistViewTest::reduceMotion() {
    Appearance::current().setReduceMotion(true);
    Host host({}, false);
    BasicsChecklistView& view = host.view;
    click(view.row(BasicsStep::pile), onTitle(view.row(BasicsStep::pile)));
    QCOMPARE(view.openness(BasicsStep::pile), 1.0);
    click(view.headerButton());
    QCOMPARE(view.unfolding(), 0.0);
    QVERIFY(view.pill()->isVisible() && !view.card()->isVisible());
    click(view.pill());
    QCOMPARE(view.unfolding(), 1.0);
    Appearance::current().setReduceMotion(false);
}

void BasicsChecklistViewTest::longListScrolls() {
    Host host({}, false);
    BasicsChecklistView& view = host.view;
    QVERIFY(!view.listScrolls());
    // The full height with ample room, compared again once the limit is lifted.
    const int natural = view.height();
    view.setAvailableHeight(300);
    // The new height applies at once, with no clock step, because fitting to the available space
    // is not animated here.
    QCOMPARE(view.height(), 300);
    QVERIFY(view.listScrolls());
    // The bar is hidden by policy, but its value still tracks the scroll position and is read
    // below.
    QCOMPARE(view.stepList()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!view.stepList()->verticalScrollBar()->isVisible());
    // The wheel reaches the last rows.
    QWheelEvent wheel(QPointF(100, 100), view.stepList()->viewport()->mapToGlobal(QPointF(100, 100)), {}, {0, -600},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives wheel input. A delta of -600 is five
    // standard notches of 120 downwards.
    QApplication::sendEvent(view.stepList()->viewport(), &wheel);
    QVERIFY(view.stepList()->verticalScrollBar()->value() > 0);
    view.setAvailableHeight(2000);
    QCOMPARE(view.height(), natural);
    QVERIFY(!view.listScrolls());
}

void BasicsChecklistViewTest::contextMenuHides() {
    Host host({}, false);
    BasicsChecklistView& view = host.view;
    QWidget* row = view.row(BasicsStep::color);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10), row->mapToGlobal(QPoint(20, 10)));
    // Delivery is synchronous, so the menu must open without blocking; a menu run with its own
    // event loop would hold up this line.
    QApplication::sendEvent(row, &event);
    // Finding the menu this way requires it to be a descendant of the view.
    QMenu* menu = view.findChild<QMenu*>();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Hide Checklist"));
    menu->actions().first()->trigger();
    QCOMPARE(host.closes, 1);
    // Triggering the action from code does not dismiss the popup as a user's click would, so it is
    // closed by hand.
    menu->close();
}

void BasicsChecklistViewTest::darkCanvas() {
    Host host({BasicsStep::note, BasicsStep::title}, false);
    // Sets the look on this view alone while the application-wide override stays light, so finding
    // the dark accent shows that the view's own setting wins.
    host.view.setDark(true);
    QVERIFY(hasColor(host.view.card()->grab().toImage(), AppAccent(true)));
    test::saveGrab(host.view, QStringLiteral("basics-checklist-card-dark"));
}

// Supplies the program's entry point. The test class has Q_OBJECT inside a .cpp file, so the
// generated .moc must be included after its definition.
QUILLORY_TEST_MAIN(BasicsChecklistViewTest)
#include "tst_basics_checklist_view.moc"
