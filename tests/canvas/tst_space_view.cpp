/*
 * The tests drive a SpaceView from the outside: a Canvas fixture feeds it spaces and inputs
 * through open and change, changeState puts the view's own state into a given condition, and
 * results are read back from the view or from what the fixture collected, such as viewport
 * reports, drops and counts of handled requests. Time comes from a manual clock that init installs
 * before each test, so delays and fades move just when a test advances it. Canvas::settle lets
 * work run that the view has put off until after the current call. The tests run from pure
 * coordinate functions through taps, backdrop, viewport saving and input handling to saved
 * pictures of the whole canvas.
 */
#include "SpaceViewFixture.h"

#include "canvas/BoardDotGrid.h"
#include "canvas/ScrollOffsetModel.h"
#include "canvas/SpaceFolderCloseButton.h"
#include "canvas/SpaceFolderTitle.h"
#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceNavigationInput.h"
#include "canvas/SpaceView.h"
#include "model/Files.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/KitClock.h"

#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <cmath>
#include <memory>

using namespace quillory;
using test::SpaceCards;

namespace {

using Report = test::ViewportReport;
using test::Canvas;
using test::spaceWith;

// A resize that grows one card by (dw, dh) and leaves the others alone.
class GrowingResize : public SpaceResizePreview {
public:
    GrowingResize(QUuid id, double dw, double dh) : id_(id), dw_(dw), dh_(dh) {}
    // Works on a copy, so the stored placement keeps its size while the resize is under way. The
    // position stays, so the card grows to the right and downwards: 200 x 100 with (40, 10) is
    // shown as 240 x 110.
    SpacePlacement resizedPlacement(const SpacePlacement& placement) const override {
        SpacePlacement shown = placement;
        if (shown.id == id_) {
            shown.width += dw_;
            shown.height += dh_;
        }
        return shown;
    }

private:
    QUuid id_;
    double dw_, dh_;
};

// Both stops of the gradient have the same colour, so the theme is flat and its brightness is the
// same at every point. Without a dots colour the theme has no dot overlay.
SpaceTheme solidTheme(quint32 rgb, std::optional<quint32> dots = std::nullopt) {
    SpaceTheme theme;
    theme.id = QStringLiteral("test");
    theme.layers = {SpaceTheme::Layer{SpaceTheme::Linear{{0, 0}, {1, 1}}, {rgb, rgb}, 1, false}};
    theme.dots = dots;
    return theme;
}

// The caller owns the returned object and has to delete it; drops() holds it in a unique_ptr.
QMimeData* filesAt(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// The tolerance is absolute and inclusive. Checks that go through the scroll bars pass 1 or so,
// because the bars hold whole pixels; a NaN on either side makes the result false.
bool near(double a, double b, double tolerance = 1e-6) { return std::abs(a - b) <= tolerance; }

}  // namespace

class SpaceViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contentSize_data();
    void contentSize();
    void worldPoint_data();
    void worldPoint();
    void changeKeys();
    void newCanvasStartsAtRest();

    void displayedPlacement();
    void connectorReach_data();
    void connectorReach();
    void tapOnBoard();
    void shiftTapKeepsCards();
    void tapClosesStickyEditor();
    void plainFolderNeverSelectsLines();
    void selectionUpkeep();

    void layerGradients();
    void backdropPlans();
    void textOverTheBackdrop_data();
    void textOverTheBackdrop();
    void backdropSpot();
    void dotGrid();
    void themeChangeCrossFades();

    void restoreAppliesScaleThenOffset();
    void restoreFitsInstead_data();
    void restoreFitsInstead();
    void scrollingSavesOnce();
    void hidingFlushesTheSave();
    void bounceIsClamped();
    void staleSaveIsDropped();
    void gridOffsetFollowsOnlyWhereDrawn();

    void drops();
    void navigationLayer();
    void panAndZoom();
    void folderChrome();
    void requests();

    void grabs();

private:
    // Qt Test runs all test functions on one object, so this clock is shared and a test must count
    // in steps from the present time, not from zero.
    ManualClock clock_;
};

// Runs before each test function and each data row, ahead of any Canvas the test creates. Reduced
// motion and the dark override are global, and a failed check leaves its test at once, so a test's
// own reset at its end cannot be relied on; setting both here gives the next one a known start.
void SpaceViewTest::init() {
    KitClock::setCurrent(&clock_);
    Appearance::current().setReduceMotion(false);
    Appearance::current().setDarkOverride(false);
}

// The canvases are local to the test functions, so they are already destroyed when the clock is
// taken away.
void SpaceViewTest::cleanup() {
    Appearance::current().setDarkOverride(std::nullopt);
    KitClock::setCurrent(nullptr);
}

// ---- coordinates

void SpaceViewTest::contentSize_data() {
    QTest::addColumn<double>("rightEdge");  // negative: no cards
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSizeF>("expected");
    // Ten views would be 12000 x 8000, which is less than the least content size of 60000 x 48000,
    // so the least size holds.
    QTest::newRow("no cards") << -1.0 << QSizeF(1200, 800) << 1.0 << QSizeF(60000, 48000);
    QTest::newRow("no cards, small scale") << -1.0 << QSizeF(1200, 800) << 0.1 << QSizeF(60000, 48000);
    // Each axis is decided on its own: 10 x 7000 = 70000 exceeds 60000, and 10 x 5000 = 50000
    // exceeds 48000.
    QTest::newRow("large view: ten views") << -1.0 << QSizeF(7000, 5000) << 1.0 << QSizeF(70000, 50000);
    // World x = 0 lies at 29600 in the content, so the card ends at 69600 and 1400 remain beyond
    // it. The height is not affected, since the card is near the origin.
    QTest::newRow("right edge at 40000") << 40000.0 << QSizeF(1200, 800) << 1.0 << QSizeF(71000, 48000);
    // At this scale the viewport shows 6400 / 0.05 = 128000 units across and 4800 / 0.05 = 96000
    // down, more than ten views would give.
    QTest::newRow("scale 0.05: twenty views") << -1.0 << QSizeF(6400, 4800) << 0.05 << QSizeF(128000, 96000);
}

void SpaceViewTest::contentSize() {
    QFETCH(double, rightEdge);
    QFETCH(QSizeF, view);
    QFETCH(double, scale);
    QFETCH(QSizeF, expected);
    SpaceCards cards;
    // The card is 300 wide and is placed by its right edge: for 40000 it starts at 39700.
    if (rightEdge >= 0) cards.add(rightEdge - 300, 100, 300, 200);
    const QSizeF size = canvasContentSize(cards.placements, view, scale);
    QCOMPARE(size, expected);
    // From scale 0.1 upwards the ten-view minimum already covers what the viewport can show,
    // because 1 / 0.1 is 10. Below that the content has to grow with 1 / scale, or the view would
    // show more than there is.
    QVERIFY(size.width() >= view.width() / scale || scale >= 0.1);
}

void SpaceViewTest::worldPoint_data() {
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("viewportPoint");
    QTest::addColumn<QPointF>("world");
    // The world point is (viewport point + offset) / scale minus the canvas origin. These rows put
    // the origin at (29600, 23600); in the last one (100 + 59200) / 2 - 29600 = 50 and (50 +
    // 47200) / 2 - 23600 = 25.
    QTest::newRow("scale 1") << QPointF(29600, 23600) << 1.0 << QPointF(0, 0) << QPointF(0, 0);
    QTest::newRow("scale 2") << QPointF(59200, 47200) << 2.0 << QPointF(0, 0) << QPointF(0, 0);
    QTest::newRow("scale 2, inside") << QPointF(59200, 47200) << 2.0 << QPointF(100, 50) << QPointF(50, 25);
}

void SpaceViewTest::worldPoint() {
    QFETCH(QPointF, offset);
    QFETCH(double, scale);
    QFETCH(QPointF, viewportPoint);
    QFETCH(QPointF, world);
    QCOMPARE(spaceWorldPoint(viewportPoint, offset, scale), world);
    Canvas canvas;
    // No space is open, so the scroll bars have no say here: the member must give the same answer
    // as the free function from the cached offset and the live scale.
    canvas.view->boxes().scrollOffsetCache.value = offset;
    canvas.view->liveZoom().setScale(scale);
    QCOMPARE(canvas.view->worldPoint(viewportPoint), world);
}

// Equality of these two types has to notice a change in a single field: a height of 601 instead of
// 600, a scale of 1.5 instead of 1, or a saved viewport where there was none.
void SpaceViewTest::changeKeys() {
    const SpaceViewportSample sample{{10, 20}, {800, 600}};
    // The extra parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments at its commas.
    QVERIFY((sample == SpaceViewportSample{{10, 20}, {800, 600}}));
    QVERIFY(!(sample == SpaceViewportSample{{10, 20}, {800, 601}}));  // only the container differs
    const QUuid id = uuid::random();
    const SpaceViewportLayout layout{id, true, {800, 600}, 1, std::nullopt};
    QVERIFY((layout == SpaceViewportLayout{id, true, {800, 600}, 1, std::nullopt}));
    QVERIFY(!(layout == SpaceViewportLayout{id, true, {800, 600}, 1, SpaceViewport{0, 0, 1}}));
    QVERIFY(!(layout == SpaceViewportLayout{id, true, {800, 600}, 1.5, std::nullopt}));
}

void SpaceViewTest::newCanvasStartsAtRest() {
    Canvas canvas;
    const SpaceView& view = *canvas.view;
    // The committed zoom in the state and the live zoom on screen are separate values that part
    // during a zoom, so both are checked; see panAndZoom.
    QCOMPARE(view.state().zoom.scale, 1.0);
    QCOMPARE(view.liveZoomScale(), 1.0);
    QVERIFY(view.state().selectedIDs.isEmpty());
    QVERIFY(!view.state().cardMenu && !view.state().rightClickPoint && !view.state().linkEntryPoint);
    QCOMPARE(view.boxes().scrollOffsetCache.value, QPointF(0, 0));
    QCOMPARE(canvas.offset(), QPoint(0, 0));
    QVERIFY(canvas.reports.isEmpty());  // nothing reported before inputs arrive
}

// ---- hit tests and taps

void SpaceViewTest::displayedPlacement() {
    // Three cards cover the three cases: one placed by an open pile's spread, one left alone and
    // one being resized.
    Canvas canvas;
    SpaceCards cards;
    const QUuid pileID = uuid::random();
    const QUuid spreadCard = cards.add(0, 0, 200, 100);
    // Changes the card added last, so it must stay directly after that card's add and before the
    // next one.
    cards.placements.last().pileID = pileID;
    const QUuid loose = cards.add(400, 0, 200, 100);
    const QUuid resized = cards.add(800, 0, 200, 100);
    canvas.open(spaceWith(cards));

    SpaceSpreadState spread;
    spread.pileID = pileID;
    // The spread's frame differs from the stored placement in position and size, so the result
    // shows which of the two was used.
    spread.layout.frames.insert(spreadCard, SpaceFrame{-50, 300, 180, 90, std::nullopt});
    canvas.view->changeState([&](SpaceViewState& s) {
        s.spread = spread;
        // A resize that would touch the spread card and one other.
        s.resizeSession = std::make_shared<GrowingResize>(spreadCard, 500, 500);
    });
    // The spread frame wins over the resize: the card is shown at 180 x 90, without the 500 that
    // GrowingResize would add to each side.
    const SpacePlacement shownSpread = canvas.view->displayedPlacement(cards[spreadCard]);
    QCOMPARE(QRectF(shownSpread.x, shownSpread.y, shownSpread.width, shownSpread.height), QRectF(-50, 300, 180, 90));
    QCOMPARE(canvas.view->displayedPlacement(cards[loose]), cards[loose]);

    // Replaces the session but leaves the spread in place, so both are active while another card
    // grows from 200 x 100 to 240 x 110.
    canvas.view->changeState([&](SpaceViewState& s) { s.resizeSession = std::make_shared<GrowingResize>(resized, 40, 10); });
    const SpacePlacement grown = canvas.view->displayedPlacement(cards[resized]);
    QCOMPARE(QSizeF(grown.width, grown.height), QSizeF(240, 110));
    QCOMPARE(canvas.view->displayedPlacement(cards[loose]), cards[loose]);
    // Lines attach to the cards where they are drawn.
    const auto elements = canvas.view->connectorElements();
    // One element per card, in the order the cards were added, which makes index 2 the resized
    // card. Its rectangle must be the grown one, or a line would end at the old edge during the
    // resize.
    QCOMPARE(elements.size(), 3);
    QCOMPARE(elements[2].rect, QRectF(800, 0, 240, 110));
}

namespace {

// A board level with two cards joined by a horizontal line along y = 50.
struct BoardLine {
    SpaceCards cards;
    QUuid left, right;
    Connector line;
    // The line leaves the left card at (100, 50) and reaches the right card at (400, 50), so its
    // middle is (250, 50), well away from both cards. The taps below are measured from that point.
    BoardLine() {
        left = cards.add(0, 0, 100, 100);
        right = cards.add(400, 0, 100, 100);
        line.start = ConnectorEnd::attachedTo(left, ConnectorSide::right);
        line.end = ConnectorEnd::attachedTo(right, ConnectorSide::left);
    }
    // The connector is copied with its id, so tests can compare a hit with line.id. The space is
    // left empty because open takes it separately. With board false the level is a plain folder
    // that holds the same line.
    SpaceViewInputs inputs(bool board = true) const {
        SpaceViewInputs in;
        in.connectors = {line};
        in.folder = SpaceFolderLevel{QStringLiteral("Plans"), board, {}, {}, {}};
        return in;
    }
};

// Content coordinates are world coordinates shifted by the canvas origin, with no scale in them.
// Hit tests and taps take points in this form at every zoom.
QPointF contentPoint(QPointF world) { return world + spaceCanvasOrigin; }

}  // namespace

void SpaceViewTest::connectorReach_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("screenDistance");
    QTest::addColumn<bool>("hit");
    // The reach lies between 7 and 9 screen pixels and has to be the same at each zoom, so a line
    // is as easy to hit when zoomed out as when zoomed in.
    for (const double scale : {0.5, 1.0, 2.0}) {
        QTest::addRow("%g: 7 px", scale) << scale << 7.0 << true;
        QTest::addRow("%g: 9 px", scale) << scale << 9.0 << false;
    }
}

void SpaceViewTest::connectorReach() {
    QFETCH(double, scale);
    QFETCH(double, screenDistance);
    QFETCH(bool, hit);
    Canvas canvas;
    const BoardLine board;
    canvas.open(spaceWith(board.cards), board.inputs());
    canvas.view->liveZoom().setScale(scale);
    // Turns the screen distance into world units: 7 px are 14 units at scale 0.5 but 3.5 units at
    // scale 2.
    const QPointF point = contentPoint({250, 50 + screenDistance / scale});
    // One comparison serves both outcomes: without a hit the result does not equal the line's id,
    // which is what a false hit column expects.
    QCOMPARE(canvas.view->connectorAt(point) == board.line.id, hit);
}

// A tap on a line and a tap on empty board both clear the card selection; they differ in what
// happens to the line.
void SpaceViewTest::tapOnBoard() {
    Canvas canvas;
    const BoardLine board;
    canvas.open(spaceWith(board.cards), board.inputs());
    canvas.view->changeState([&](SpaceViewState& s) {
        s.selectedIDs = {board.left};
        s.focusedPlacementID = board.left;
    });
    // Two units below the line at scale 1, which is within reach.
    canvas.view->handleCanvasTap(contentPoint({250, 52}));
    const SpaceViewState& state = canvas.view->state();
    QCOMPARE(state.selectedConnectorID, board.line.id);
    QVERIFY(state.selectedIDs.isEmpty());
    QVERIFY(!state.focusedPlacementID);
    QVERIFY(state.isCanvasFocused);

    // Empty board: the line and, without Shift, the cards lose their selection.
    canvas.view->changeState([&](SpaceViewState& s) { s.selectedIDs = {board.right}; });
    // Needs a call of its own after the cards were selected, because selecting cards drops a
    // selected line. In this order both are selected when the tap comes.
    canvas.view->changeState([&](SpaceViewState& s) { s.selectedConnectorID = board.line.id; });
    // The point is 350 units below the line and 300 below the cards, so it hits neither.
    canvas.view->handleCanvasTap(contentPoint({250, 400}));
    QVERIFY(!canvas.view->state().selectedConnectorID);
    QVERIFY(canvas.view->state().selectedIDs.isEmpty());
}

// Shift protects the cards and the selection being built from them, but the line and the focused
// card are let go as with a plain tap.
void SpaceViewTest::shiftTapKeepsCards() {
    Canvas canvas;
    const BoardLine board;
    canvas.open(spaceWith(board.cards), board.inputs());
    canvas.view->changeState([&](SpaceViewState& s) {
        s.selectedIDs = {board.left, board.right};
        s.isBuildingSelection = true;
        s.focusedPlacementID = board.left;
    });
    canvas.view->changeState([&](SpaceViewState& s) { s.selectedConnectorID = board.line.id; });
    // handleCanvasTap gets just a point, so the modifier reaches the view through the fixture's
    // keys.
    canvas.keys = Qt::ShiftModifier;
    canvas.view->handleCanvasTap(contentPoint({250, 400}));
    const SpaceViewState& state = canvas.view->state();
    QCOMPARE(state.selectedIDs, (QSet<QUuid>{board.left, board.right}));
    QVERIFY(state.isBuildingSelection);
    QVERIFY(!state.selectedConnectorID);
    QVERIFY(!state.focusedPlacementID);
}

void SpaceViewTest::tapClosesStickyEditor() {
    Canvas canvas;
    SpaceCards cards;
    // The kind of card decides the outcome, so one card has sticky content and the other has the
    // default content.
    const QUuid sticky = cards.add(0, 0, 200, 200, std::nullopt, test::stickyContent(QStringLiteral("Milk")));
    const QUuid note = cards.add(400, 0);
    canvas.open(spaceWith(cards));
    canvas.view->changeState([&](SpaceViewState& s) {
        s.editingTitleID = sticky;
        s.selectedIDs = {sticky};
    });
    // The cards lie within the first 200 units or start at x = 400 near the top, so this point is
    // on empty canvas. The tap ends the sticky's editing and clears the selection as well.
    canvas.view->handleCanvasTap(contentPoint({1000, 1000}));
    QVERIFY(!canvas.view->state().editingTitleID);
    QVERIFY(canvas.view->state().selectedIDs.isEmpty());

    // The editor of another kind of card stays open.
    canvas.view->changeState([&](SpaceViewState& s) { s.editingTitleID = note; });
    canvas.view->handleCanvasTap(contentPoint({1000, 1000}));
    QCOMPARE(canvas.view->state().editingTitleID, note);
}

void SpaceViewTest::plainFolderNeverSelectsLines() {
    Canvas canvas;
    const BoardLine board;
    canvas.open(spaceWith(board.cards), board.inputs(false));
    // The tap is exactly on the line, so distance cannot be why nothing is selected; the level's
    // board flag is what decides. The canvas does not take the focus either.
    canvas.view->handleCanvasTap(contentPoint({250, 50}));
    QVERIFY(!canvas.view->state().selectedConnectorID);
    QVERIFY(!canvas.view->state().isCanvasFocused);
}

// The view repairs its selection after each kind of change: changeState keeps cards and a line
// from being selected together, and new inputs remove ids that no longer exist. Without that,
// later commands would work on cards or lines that are gone.
void SpaceViewTest::selectionUpkeep() {
    Canvas canvas;
    const BoardLine board;
    canvas.open(spaceWith(board.cards), board.inputs());
    canvas.view->changeState([&](SpaceViewState& s) { s.selectedConnectorID = board.line.id; });
    // Selecting cards drops the line selection.
    canvas.view->changeState([&](SpaceViewState& s) {
        s.selectedIDs = {board.left, board.right};
        s.isBuildingSelection = true;
    });
    QVERIFY(!canvas.view->state().selectedConnectorID);
    // A removed card leaves the selection.
    canvas.change([&](SpaceViewInputs& in) { in.space.placements.removeFirst(); });
    // The left card was added first and is therefore the one removed. The right card stays
    // selected, so the upkeep takes out single ids and does not clear the set.
    QCOMPARE(canvas.view->state().selectedIDs, QSet<QUuid>{board.right});
    // Clearing the selection ends a rubber band in progress.
    canvas.view->clearSelection();
    QVERIFY(!canvas.view->state().isBuildingSelection);
    // A deleted line takes its selection and its label editor along.
    canvas.view->changeState([&](SpaceViewState& s) {
        s.selectedConnectorID = board.line.id;
        s.editingConnectorID = board.line.id;
    });
    // The label editor is tied to the line by its id, so it has to close together with the
    // selection.
    canvas.change([](SpaceViewInputs& in) { in.connectors.clear(); });
    QVERIFY(!canvas.view->state().selectedConnectorID);
    QVERIFY(!canvas.view->state().editingConnectorID);
}

// ---- backdrop

void SpaceViewTest::layerGradients() {
    // The gradient is followed by its colours, the layer's opacity and whether it fades out. Start
    // and end are in unit coordinates and run from top to bottom here.
    SpaceTheme::Layer fading{SpaceTheme::Linear{{0, 0}, {0, 1}}, {0x336699, 0xFFCC00}, 0.8, true};
    const QGradient linear = SpaceThemeGradient::layerGradient(fading, {1200, 800});
    QCOMPARE(linear.stops().size(), 2);
    QCOMPARE(linear.stops().first().second, QColor(0x33, 0x66, 0x99));
    QCOMPARE(linear.stops().last().first, 1.0);
    QCOMPARE(linear.stops().last().second.alpha(), 0);  // fades: ends transparent
    // QColor::rgb() sets the alpha byte to 255, so the mask leaves the plain colour. The
    // transparent end keeps its own hue and does not turn into transparent black.
    QCOMPARE(linear.stops().last().second.rgb() & 0xFFFFFF, QRgb(0xFFCC00));

    SpaceTheme::Layer radial{SpaceTheme::Radial{{0.25, 0.5}, 0.5}, {0x000000, 0x808080, 0xFFFFFF}, 1, false};
    const QGradient round = SpaceThemeGradient::layerGradient(radial, {1200, 800});
    QCOMPARE(round.type(), QGradient::RadialGradient);
    const auto& shape = static_cast<const QRadialGradient&>(round);
    // The unit centre (0.25, 0.5) is scaled by each side: 0.25 x 1200 = 300 and 0.5 x 800 = 400.
    // The radius uses one side for both directions, so the shape stays a circle.
    QCOMPARE(shape.center(), QPointF(300, 400));
    QCOMPARE(shape.radius(), 600.0);  // half the longer side
    // Colours are spread evenly, so three of them sit at 0, 0.5 and 1. This layer does not fade,
    // and its last stop stays opaque.
    QCOMPARE(round.stops()[1].first, 0.5);
    QCOMPARE(round.stops().last().second.alpha(), 255);
}

// The three flags of make say, in this order, whether a folder is open, whether it is a board and
// whether the appearance is dark. Each plan below changes one or two of them to show which part of
// the backdrop depends on it.
void SpaceViewTest::backdropPlans() {
    const QColor primary(0, 0, 0, 217);
    using Overlay = SpaceCanvasBackdropPlan::Overlay;
    const SpaceTheme plain = solidTheme(0x88AACC);
    const SpaceTheme dotted = solidTheme(0xFAFAF9, 0xC9C9C5);

    const auto light = SpaceCanvasBackdropPlan::make(plain, false, false, false, primary);
    QVERIFY(light.themeGradient);
    QCOMPARE(light.darkening, 0.0);
    QCOMPARE(light.overlay, Overlay::grain);  // no dots: the grain tiles
    const auto dark = SpaceCanvasBackdropPlan::make(plain, false, false, true, primary);
    // Dark mode keeps the theme's gradient and dims it, where the light plan has a darkening of 0.
    QCOMPARE(dark.darkening, 0.3);
    const auto dots = SpaceCanvasBackdropPlan::make(dotted, false, false, false, primary);
    QCOMPARE(dots.overlay, Overlay::dots);
    QCOMPARE(dots.dotColor, QColor(0xC9, 0xC9, 0xC5));

    // Uses the dotted theme on purpose: an open plain folder replaces the theme entirely, its dots
    // included, and is filled with the card colour instead.
    const auto folder = SpaceCanvasBackdropPlan::make(dotted, true, false, true, primary);
    QVERIFY(!folder.themeGradient);
    QCOMPARE(folder.fill, darkCardFill());
    QCOMPARE(folder.overlay, Overlay::none);
    const auto board = SpaceCanvasBackdropPlan::make(plain, true, true, false, primary);
    QCOMPARE(board.overlay, Overlay::dots);
    // A board's dots come from the primary text colour and not from the theme: 217 / 255 is about
    // 0.85, and 16 percent of that is about 0.136. The tolerance allows for rounding of the stored
    // alpha.
    QVERIFY(near(board.dotColor.alphaF(), primary.alphaF() * 0.16, 0.01));

    // The grain tile repeats without seams: it is noise of its own size.
    const QImage& grain = spaceGrainImage();
    QVERIFY(!grain.isNull());
    QCOMPARE(grain.width(), grain.height());
    // At least one neighbour of the corner pixel must differ from it, which rules out an image of
    // a single flat colour.
    QVERIFY(grain.pixel(0, 0) != grain.pixel(1, 0) || grain.pixel(0, 0) != grain.pixel(0, 1));
}

void SpaceViewTest::textOverTheBackdrop_data() {
    QTest::addColumn<int>("grey");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("light");
    // sRGB 118 has a luminance of about 0.181, 117 of about 0.178.
    QTest::newRow("just above 0.18") << 118 << false << true;
    QTest::newRow("just below 0.18") << 117 << false << false;
    QTest::newRow("white") << 255 << false << true;
    // Dimming by 0.3 leaves white at about 178, a luminance of about 0.45, which is still well
    // above the threshold.
    QTest::newRow("white, dimmed in dark mode") << 255 << true << true;
    // Grey 140 has a luminance of about 0.26 and would count as light, but dimmed by 0.3 it
    // becomes 98 with about 0.12. The darkening therefore has to be applied before the comparison.
    QTest::newRow("above, but dimmed in dark mode") << 140 << true << false;
}

void SpaceViewTest::textOverTheBackdrop() {
    QFETCH(int, grey);
    QFETCH(bool, dark);
    QFETCH(bool, light);
    // Repeats the grey in all three colour bytes: 118 is 0x76 and becomes 0x767676.
    const quint32 rgb = quint32(grey) * 0x010101u;
    Canvas canvas;
    canvas.view->setDarkAppearance(dark);
    SpaceViewInputs inputs;
    inputs.theme = solidTheme(rgb);
    canvas.open(Space{}, inputs);
    QCOMPARE(canvas.view->backdropIsLight(), light);
    // The theme is flat, so a small rectangle must get the same answer as the whole backdrop.
    QCOMPARE(canvas.view->backdropIsLight(QRectF(0, 0, 100, 100)), light);
    // Inside a folder the window's scheme stands.
    canvas.change([](SpaceViewInputs& in) { in.folder = SpaceFolderLevel{QStringLiteral("F"), false, {}, {}, {}}; });
    // The theme no longer counts here: grey 117 was dark in light mode, yet inside the folder the
    // same canvas reports a light backdrop.
    QCOMPARE(canvas.view->backdropIsLight(), !dark);
}

// A spot is a position in the view from 0 to 1 on each axis, followed by the view's width divided
// by its height. In the caption case the view is scrolled 100 to the left of the origin, so the
// frame's bottom-left corner is seen at (100, 200) in a 1000 x 1000 view, which gives 0.1 and 0.2.
// The far-off frame would give -5 and about 18 and is held to 0 and 1.
void SpaceViewTest::backdropSpot() {
    // Without a frame the centre of the view is used; 1200 / 800 gives the 1.5.
    QCOMPARE(spaceBackdropSpot(std::nullopt, {1200, 800}, {}, 1), (SpaceBackdropSpot{0.5, 0.5, 1.5}));
    // A view without a size cannot be divided by, so the centre and a ratio of 1 stand in, even
    // though a frame is given.
    QCOMPARE(spaceBackdropSpot(QRectF(0, 0, 10, 10), {0, 0}, {}, 1), (SpaceBackdropSpot{0.5, 0.5, 1}));
    // A caption's corner: the frame's bottom-left as seen on screen.
    QCOMPARE(spaceBackdropSpot(QRectF(0, 0, 100, 200), {1000, 1000}, spaceCanvasOrigin - QPointF(100, 0), 1),
             (SpaceBackdropSpot{0.1, 0.2, 1}));
    // Far off screen: held to the nearest edge.
    QCOMPARE(spaceBackdropSpot(QRectF(-5000, 9000, 10, 10), {1000, 500}, spaceCanvasOrigin, 1),
             (SpaceBackdropSpot{0, 1, 2}));
}

void SpaceViewTest::dotGrid() {
    QCOMPARE(BoardDotGrid::step(1), 20.0);
    QCOMPARE(BoardDotGrid::step(0.7), 14.0);
    QVERIFY(near(BoardDotGrid::step(0.69), 27.6));
    // Dots stay on world points: the first dot sits where world x = 0 mod 20 lands on screen.
    const QPointF phase = BoardDotGrid::phase(spaceCanvasOrigin + QPointF(5, 25), 1, spaceCanvasOrigin);
    // Scrolled by (5, 25) from the origin, the next multiple of 20 is 15 pixels away on both axes:
    // 20 - 5 and 40 - 25.
    QCOMPARE(phase, QPointF(15, 15));
    // Scrolling by one whole step more, 20 on each axis, must give the same phase, or the pattern
    // would jump.
    QCOMPARE(BoardDotGrid::phase(spaceCanvasOrigin + QPointF(25, 45), 1, spaceCanvasOrigin), phase);
}

// Runs the same change twice, with and without reduced motion. A transition of 0 means the old
// backdrop still shows and 1 means the new one has fully replaced it.
void SpaceViewTest::themeChangeCrossFades() {
    for (const bool reduceMotion : {false, true}) {
        Appearance::current().setReduceMotion(reduceMotion);
        Canvas canvas;
        SpaceViewInputs inputs;
        inputs.theme = SpaceTheme::named(QStringLiteral("dusk"));
        canvas.open(Space{}, inputs);
        canvas.view->viewport()->repaint();  // the old backdrop is on screen
        canvas.change([](SpaceViewInputs& in) { in.theme = SpaceTheme::named(QStringLiteral("meadow")); });
        if (reduceMotion) {
            QCOMPARE(canvas.view->backdropTransition(), 1.0);  // at once
            continue;
        }
        // The clock has not moved since the change, so the fade has started but made no progress.
        QCOMPARE(canvas.view->backdropTransition(), 0.0);
        clock_.advance(0.1);
        QVERIFY(canvas.view->backdropTransition() > 0 && canvas.view->backdropTransition() < 1);
        clock_.advance(2);
        QCOMPARE(canvas.view->backdropTransition(), 1.0);
        // Inside a folder the theme does not show: nothing fades.
        canvas.change([](SpaceViewInputs& in) { in.folder = SpaceFolderLevel{QStringLiteral("F"), false, {}, {}, {}}; });
        canvas.view->viewport()->repaint();
        canvas.change([](SpaceViewInputs& in) { in.theme = SpaceTheme::named(QStringLiteral("dusk")); });
        // Dusk replaces meadow while the folder covers it, so the transition must read as finished
        // without the clock being advanced.
        QCOMPARE(canvas.view->backdropTransition(), 1.0);
    }
    Appearance::current().setReduceMotion(false);
}

// ---- viewport tracking

void SpaceViewTest::restoreAppliesScaleThenOffset() {
    // The scale has to come first because a scroll offset is in pixels and stands for a different
    // world point at each scale. Applied the other way round, the offset would be held to the old
    // content size and the view would end up elsewhere.
    Canvas canvas;
    SpaceCards cards;
    cards.add(0, 0, 300, 200);
    cards.add(400, 100, 300, 200);
    const SpaceViewport saved{350, 150, 1.5};
    QStringList order;
    // Connected before the space opens, so the very first signals of the restore are recorded in
    // their order.
    QObject::connect(&canvas.view->liveZoom(), &SpaceLiveZoom::scaleChanged,
                     [&](double scale) { order << QStringLiteral("scale %1").arg(scale); });
    QObject::connect(canvas.view->horizontalScrollBar(), &QScrollBar::valueChanged,
                     [&] { order << QStringLiteral("offset"); });
    canvas.open(spaceWith(cards, saved));

    QVERIFY(!order.isEmpty());
    QCOMPARE(order.first(), QStringLiteral("scale 1.5"));
    QVERIFY(order.contains(QStringLiteral("offset")));
    QCOMPARE(canvas.view->state().zoom.scale, 1.5);
    QCOMPARE(canvas.reports.size(), 1);  // reported at once
    const SpaceViewport reported = canvas.reports.first().viewport;
    QCOMPARE(reported.scale, 1.5);
    // Scroll bars hold whole pixels, and at scale 1.5 a pixel is about 0.67 world units, so the
    // centre can be off by less than one unit.
    QVERIFY(near(reported.centerX, 350, 1) && near(reported.centerY, 150, 1));
    QCOMPARE(canvas.reports.first().levelID, canvas.view->inputs().space.id);
    QCOMPARE(canvas.view->state().restoredSpaceID, canvas.view->inputs().space.id);
    // A restored space is remembered by its id and the waiting viewport is used up.
    QVERIFY(!canvas.view->state().pendingViewport);
}

void SpaceViewTest::restoreFitsInstead_data() {
    QTest::addColumn<SpaceViewport>("saved");
    // (A saved scale the camera cannot show is kept and brought down to 2: tst_canvas_fit_two.)
    QTest::newRow("shows no card") << SpaceViewport{20000, 20000, 1};
}

void SpaceViewTest::restoreFitsInstead() {
    QFETCH(SpaceViewport, saved);
    Canvas canvas;
    SpaceCards cards;
    cards.add(0, 0, 300, 200);
    cards.add(400, 100, 300, 200);
    canvas.open(spaceWith(cards, saved));
    QCOMPARE(canvas.reports.size(), 1);
    // The size has to match the viewport of a default Canvas, since the fitting scale depends on
    // it.
    const SpaceViewport fit = SpaceViewport::fitting(cards.placements, {1200, 800});
    QVERIFY(near(canvas.reports.first().viewport.scale, fit.scale));
    QVERIFY(near(canvas.reports.first().viewport.centerX, fit.centerX, 1));
    QVERIFY(near(canvas.reports.first().viewport.centerY, fit.centerY, 1));
}

// A save is due 0.3 s after the last movement, and each new movement starts the wait again. One
// long scroll therefore ends in a single report.
void SpaceViewTest::scrollingSavesOnce() {
    Canvas canvas;
    SpaceCards cards;
    cards.add(0, 0, 300, 200);
    // Not ready yet: scrolling reports nothing, now or later.
    SpaceViewInputs waiting;
    waiting.space = spaceWith(cards);
    waiting.isVisible = true;
    // Goes past open, because this canvas has to stay visible but not ready.
    canvas.view->setInputs(waiting);
    Canvas::settle();
    canvas.scrollTo({29000, 23000});
    clock_.advance(1);
    QVERIFY(canvas.reports.isEmpty());

    canvas.change([](SpaceViewInputs& in) { in.isReady = true; });
    QCOMPARE(canvas.reports.size(), 1);  // the restore
    const QPoint start = canvas.offset();
    // Each step comes 0.05 s after the one before, well inside the delay, so no report may appear
    // during the whole scroll.
    for (int step = 1; step <= 40; ++step) {  // two seconds of scrolling
        canvas.scrollTo(start + QPoint(step * 5, step * 3));
        clock_.advance(0.05);
    }
    QCOMPARE(canvas.reports.size(), 1);
    // The loop advanced the clock by 0.05 after its last scroll, so 0.24 more makes 0.29. The 0.02
    // that follow bring it to 0.31, past the delay.
    clock_.advance(0.24);  // 0.29 s after the last sample
    QCOMPARE(canvas.reports.size(), 1);
    clock_.advance(0.02);
    QCOMPARE(canvas.reports.size(), 2);
    const SpaceViewport last = canvas.reports.last().viewport;
    // Forty steps of (5, 3) add up to (200, 120), and (600, 400) is the middle of the 1200 x 800
    // viewport. The report must describe the final position and not one from along the way.
    const QPointF centre = spaceWorldPoint({600, 400}, QPointF(start + QPoint(200, 120)), 1);
    QCOMPARE(QPointF(last.centerX, last.centerY), centre);
    clock_.advance(5);
    QCOMPARE(canvas.reports.size(), 2);
}

// Hiding the canvas does not wait for the delay: a save that is due is reported immediately, so
// the last position is kept even if the canvas is not shown again.
void SpaceViewTest::hidingFlushesTheSave() {
    Canvas canvas;
    SpaceCards cards;
    cards.add(0, 0, 300, 200);
    canvas.open(spaceWith(cards));
    QCOMPARE(canvas.reports.size(), 1);
    canvas.scrollTo(canvas.offset() + QPoint(40, 0));
    // Leaves 0.2 s of the delay, so the report after hiding cannot come from the wait having run
    // out.
    clock_.advance(0.1);
    canvas.change([](SpaceViewInputs& in) { in.isVisible = false; });
    QCOMPARE(canvas.reports.size(), 2);  // at once
    clock_.advance(1);
    // The flush also ends the wait; otherwise the same position would be reported a second time.
    QCOMPARE(canvas.reports.size(), 2);
    // Hidden: scrolling is not saved.
    canvas.scrollTo(canvas.offset() + QPoint(40, 0));
    clock_.advance(1);
    QCOMPARE(canvas.reports.size(), 2);
}

void SpaceViewTest::bounceIsClamped() {
    Canvas canvas;
    canvas.open(Space{});
    // Removes what opening reported, so the count below covers the sample alone.
    canvas.reports.clear();
    const QSizeF content = canvas.view->contentSize();
    // Past the bottom-right end of the content, as a bounce would carry it.
    canvas.view->sampleViewport({QPointF(content.width() + 500, -300), QSizeF(1200, 800)});
    clock_.advance(0.3);
    QCOMPARE(canvas.reports.size(), 1);
    const SpaceViewport v = canvas.reports.first().viewport;
    // The offset is held to content width - 1200, and the middle of the view is 600 further on.
    // With the empty canvas of 60000 that is 59400 - 29600 = 29800.
    QCOMPARE(v.centerX, content.width() - 600 - spaceCanvasOrigin.x());
    // The offset of -300 is held to 0, so the centre is 400 below the top of the content, at world
    // y = -23200.
    QCOMPARE(v.centerY, 400 - spaceCanvasOrigin.y());
}

// A save still waiting when another space arrives is dropped and not flushed as it is on hiding.
// Reported late, the old position could end up under the new space's id.
void SpaceViewTest::staleSaveIsDropped() {
    Canvas canvas;
    SpaceCards cards;
    cards.add(0, 0, 300, 200);
    const Space first = spaceWith(cards);
    canvas.open(first);
    canvas.scrollTo(canvas.offset() + QPoint(80, 0));
    // Another space comes on screen before the save is due.
    Space second = spaceWith(cards);
    // The new id alone makes this another space; the cards are the same.
    second.id = uuid::random();
    canvas.change([&](SpaceViewInputs& in) { in.space = second; });
    clock_.advance(1);
    // Each report must carry the id of one of the two spaces.
    for (const Report& report : canvas.reports) {
        if (report.levelID == second.id) continue;
        QCOMPARE(report.levelID, first.id);
    }
    // Only the first space's restore and the second's restore were reported.
    QCOMPARE(canvas.reports.size(), 2);
    QCOMPARE(canvas.reports.last().levelID, second.id);
}

// The grid's offset is updated just where dots are drawn. It stays at its old value in a plain
// folder and takes up the scroll position again with the first scroll after the level becomes a
// board.
void SpaceViewTest::gridOffsetFollowsOnlyWhereDrawn() {
    Canvas canvas;
    const BoardLine board;
    canvas.open(spaceWith(board.cards), board.inputs(false));
    const QPointF before = canvas.view->gridOffset().value();
    canvas.scrollTo(canvas.offset() + QPoint(30, 30));
    QCOMPARE(canvas.view->gridOffset().value(), before);  // a plain folder draws no grid

    canvas.change([](SpaceViewInputs& in) { in.folder->isBoard = true; });
    canvas.scrollTo(canvas.offset() + QPoint(30, 30));
    QCOMPARE(canvas.view->gridOffset().value(), QPointF(canvas.offset()));
}

// ---- body

void SpaceViewTest::drops() {
    Canvas canvas;
    SpaceCards cards;
    // The cards overlap so that stacking matters: the folder covers 0 to 400 on both axes, the
    // note lies inside it, and the board covers 300 to 700, above the folder's corner.
    const QUuid folder = cards.add(0, 0, 400, 400, std::nullopt, test::folderContent());
    cards.add(100, 100, 100, 100);  // a note over the folder: not a parent
    const QUuid board = cards.add(300, 300, 400, 400, std::nullopt, test::boardContent());
    // A dropped file must exist to be imported.
    const QString dropped = test::outputFolder() + QStringLiteral("/a.png");
    QVERIFY(files::writeAtomically(dropped, "png").has_value());
    const std::unique_ptr<QMimeData> files(filesAt({dropped}));

    SpaceViewInputs inputs;
    inputs.space = spaceWith(cards);
    inputs.isVisible = true;
    canvas.view->setInputs(inputs);  // not ready
    // Being visible is not enough, and after the next change being ready is not enough either.
    QVERIFY(!canvas.view->handleDrop(*files, {10, 10}));
    canvas.change([](SpaceViewInputs& in) {
        in.isReady = true;
        in.isVisible = false;
    });
    QVERIFY(!canvas.view->handleDrop(*files, {10, 10}));
    // Deferred work gets a chance to run, so an empty list proves that the refused drops left
    // nothing queued.
    Canvas::settle();
    QVERIFY(canvas.drops.isEmpty());
    canvas.change([](SpaceViewInputs& in) { in.isVisible = true; });

    QMimeData textOnly;
    textOnly.setText(QStringLiteral("hello"));
    QVERIFY(!canvas.view->handleDrop(textOnly, {10, 10}));

    // Viewport points for world points through the current offset.
    const auto at = [&](QPointF world) {
        // The reverse of spaceWorldPoint: shift by the origin, scale, then subtract the offset. It
        // reads the current values at each call, so it stays right if the canvas moves between
        // drops.
        return (world + spaceCanvasOrigin) * canvas.view->liveZoomScale() - canvas.view->boxes().scrollOffsetCache.value;
    };
    canvas.view->changeState([](SpaceViewState& s) { s.rightClickPoint = QPointF(5, 5); });
    QVERIFY(canvas.view->handleDrop(*files, at({150, 150})));
    QVERIFY(!canvas.view->state().rightClickPoint);  // menus close
    QVERIFY(canvas.drops.isEmpty());                 // handed over after the drop
    Canvas::settle();
    QCOMPARE(canvas.drops.size(), 1);
    QCOMPARE(std::get<2>(canvas.drops[0]), folder);
    // The point went to viewport coordinates and back, so it is compared with a small tolerance
    // and not exactly.
    QVERIFY((std::get<1>(canvas.drops[0]) - QPointF(150, 150)).manhattanLength() < 1e-6);
    QVERIFY(canvas.view->handleDrop(*files, at({350, 350})));
    QVERIFY(canvas.view->handleDrop(*files, at({2000, 2000})));
    Canvas::settle();
    QCOMPARE(std::get<2>(canvas.drops[1]), board);  // the later container wins
    // Nothing lies at (2000, 2000), so the drop is handed over without a parent.
    QCOMPARE(std::get<2>(canvas.drops[2]), std::nullopt);
    QCOMPARE(std::get<0>(canvas.drops[2]), QList<QUrl>{QUrl::fromLocalFile(dropped)});

    // The highlight shows only while hovering over a ready, visible canvas.
    canvas.view->changeState([](SpaceViewState& s) { s.isDropTargeted = true; });
    // Half a second is enough for the highlight to fade in fully, and below for it to fade out.
    clock_.advance(0.5);
    QCOMPARE(canvas.view->dropHighlightOpacity(), 1.0);
    // The drop flag in the state is still set, so the highlight goes away because the canvas is
    // not ready.
    canvas.change([](SpaceViewInputs& in) { in.isReady = false; });
    clock_.advance(0.5);
    QCOMPARE(canvas.view->dropHighlightOpacity(), 0.0);
}

// Pan and zoom input is taken just while nothing else needs it. A viewport waiting to be applied,
// a resize and each of the open editors turn it off, and it must come back once the cause is gone.
void SpaceViewTest::navigationLayer() {
    Canvas canvas;
    QVERIFY(!canvas.view->navigation().isActive());  // not ready
    SpaceCards cards;
    cards.add(0, 0);
    canvas.open(spaceWith(cards));
    QVERIFY(canvas.view->navigation().isActive());
    QVERIFY(canvas.view->navigation().claimsSpaceKey());

    canvas.view->changeState([](SpaceViewState& s) { s.pendingViewport = SpaceViewport{0, 0, 1}; });
    QVERIFY(!canvas.view->navigation().isActive());
    Canvas::settle();  // the pending viewport is applied
    QVERIFY(canvas.view->navigation().isActive());

    canvas.view->changeState([](SpaceViewState& s) { s.isResizing = true; });
    QVERIFY(!canvas.view->navigation().isActive());
    // While a card is resized the canvas does not scroll.
    const QPoint before = canvas.offset();
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(0, -40), QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    // sendEvent delivers the wheel event before it returns, so the offset can be compared right
    // away.
    QCoreApplication::sendEvent(canvas.view->viewport(), &wheel);
    QCOMPARE(canvas.offset(), before);
    canvas.view->changeState([](SpaceViewState& s) { s.isResizing = false; });
    QVERIFY(canvas.view->navigation().isActive());

    for (const auto& open : std::initializer_list<std::function<void(SpaceViewState&)>>{
             [](SpaceViewState& s) { s.editingTitleID = uuid::random(); },
             [](SpaceViewState& s) { s.linkEntryPoint = QPointF(1, 1); },
             [](SpaceViewState& s) { s.editingConnectorID = uuid::random(); }}) {
        // Each editor is opened alone and all three fields are cleared afterwards, so one cannot
        // hide that another fails to block navigation. The random ids show that a set field is
        // enough.
        canvas.view->changeState(open);
        QVERIFY(!canvas.view->navigation().isActive());
        canvas.view->changeState([](SpaceViewState& s) {
            s.editingTitleID.reset();
            s.linkEntryPoint.reset();
            s.editingConnectorID.reset();
        });
    }
    canvas.view->changeState([](SpaceViewState& s) { s.focusedPlacementID = uuid::random(); });
    QVERIFY(canvas.view->navigation().isActive());
    // A focused card takes away just the claim to the Space key; navigation itself stays on.
    QVERIFY(!canvas.view->navigation().claimsSpaceKey());
}

void SpaceViewTest::panAndZoom() {
    Canvas canvas;
    SpaceCards cards;
    cards.add(0, 0, 300, 200);
    canvas.open(spaceWith(cards));
    SpaceView& view = *canvas.view;
    const QPoint start = canvas.offset();

    view.beginPan();
    // The content follows the pointer, so moving it by (100, 50) lowers the scroll offset by the
    // same amount. The last argument is the time of the movement, which has to increase from call
    // to call.
    view.panBy({100, 50}, 1.0);
    QCOMPARE(canvas.offset(), start - QPoint(100, 50));
    view.panBy({1e6, 1e6}, 1.01);  // held at the content's corner
    QCOMPARE(canvas.offset(), QPoint(0, 0));
    view.endPan(1.02);
    QVERIFY(view.camera().motion() == SpaceCameraDriver::Motion::coast);
    // The pan left the canvas coasting. It has to be stopped before the offset is set, or the
    // remaining motion would carry the canvas away from the start.
    view.stopCamera();

    // A zoom step eases in about its anchor, then commits.
    view.setScrollOffset(QPointF(start));
    const QPointF anchor(300, 200);
    // Taken before the zoom, because this world point has to stay under the anchor while the scale
    // changes.
    const QPointF world = view.worldPoint(anchor);
    view.scrollZoom(1.25, anchor);
    QVERIFY(view.camera().motion() == SpaceCameraDriver::Motion::chase);
    // Plays up to two seconds of frames at 60 per second. The upper bound makes the checks below
    // fail instead of the loop running on if the camera does not come to rest.
    for (int frame = 1; frame <= 120 && view.camera().isRunning(); ++frame) canvas.frames.frame(frame / 60.0);
    QCOMPARE(view.liveZoomScale(), 1.25);
    QVERIFY((view.worldPoint(anchor) - world).manhattanLength() < 2);
    // The frames change the live scale, but the state follows after a pause measured on the clock.
    // Until the clock is advanced it still holds 1.0.
    QCOMPARE(view.state().zoom.scale, 1.0);
    clock_.advance(0.2);
    QCOMPARE(view.state().zoom.scale, 1.25);
    // At 2.0 a further step stays at 2.0.
    view.scrollZoom(10, anchor);
    // Frame numbers go on from 200 so that the times stay later than those of the first zoom. A
    // factor of 10 would take 1.25 to 12.5, and the limit of 2.0 stops it.
    for (int frame = 200; frame <= 400 && view.camera().isRunning(); ++frame) canvas.frames.frame(frame / 60.0);
    QCOMPARE(view.liveZoomScale(), 2.0);
}

// Title, close button and hint exist just while a folder is open, so the accessors return null on
// the top level before and after.
void SpaceViewTest::folderChrome() {
    Canvas canvas;
    canvas.open(Space{});
    QVERIFY(!canvas.view->folderTitle() && !canvas.view->folderCloseButton() && !canvas.view->levelHint());

    QStringList renames;
    int closes = 0;
    SpaceFolderLevel level{QStringLiteral("Trip"), false, [&](const QString& n) { renames << n; }, [&] { ++closes; },
                           {}};
    canvas.change([&](SpaceViewInputs& in) { in.folder = level; });
    QVERIFY(canvas.view->folderTitle() && canvas.view->folderCloseButton() && canvas.view->levelHint());
    QCOMPARE(canvas.view->folderTitle()->placeholderText(), QStringLiteral("Folder name"));
    QCOMPARE(canvas.view->folderTitle()->text(), QStringLiteral("Trip"));
    QCOMPARE(canvas.view->levelHint()->text(), QStringLiteral("Start a note or drop something in"));
    QCOMPARE(canvas.view->folderCloseButton()->geometry().topLeft(), QPoint(24, 24));
    canvas.view->folderCloseButton()->click();
    QCOMPARE(closes, 1);

    // Renaming: trimmed, and only a new, non-empty name.
    SpaceFolderTitle& title = *canvas.view->folderTitle();
    // Typed one after the other: blank text, the present name with spaces around it, and a new
    // name. The first two must not call the rename callback, which leaves Rome as the single
    // entry.
    for (const QString& typed : {QStringLiteral("  \t "), QStringLiteral(" Trip "), QStringLiteral("  Rome \n")}) {
        title.setFocus();
        title.setText(typed);
        QTest::keyClick(&title, Qt::Key_Return);
    }
    QCOMPARE(renames, QStringList{QStringLiteral("Rome")});
    title.setText(QStringLiteral("Paris"));
    QTest::keyClick(&title, Qt::Key_Escape);
    QCOMPARE(renames.size(), 1);
    // Escape discards the typed text and shows the level's name again. That is still Trip, because
    // the callback just records the name and the inputs were not changed.
    QCOMPARE(title.text(), QStringLiteral("Trip"));

    canvas.change([&](SpaceViewInputs& in) { in.folder->isBoard = true; });
    QCOMPARE(canvas.view->folderTitle()->placeholderText(), QStringLiteral("Board name"));
    // Dragging a card over the exit is a state of the view, and the close button has to show it as
    // a drop target.
    canvas.view->changeState([](SpaceViewState& s) { s.isExitTargeted = true; });
    QVERIFY(canvas.view->folderCloseButton()->isDropTarget());

    canvas.change([](SpaceViewInputs& in) { in.folder.reset(); });
    QVERIFY(!canvas.view->folderTitle() && !canvas.view->levelHint());
}

void SpaceViewTest::requests() {
    Canvas canvas;
    SpaceCards cards;
    cards.add(0, 0, 300, 200);
    // The card spans x from 5000 to 6040, so its middle is 5520. It is far from the first card,
    // which a fit of all cards would have included at another scale.
    const QUuid far = cards.add(5000, 3000, 1040, 400);
    // A reveal that comes before the canvas is visible waits as the pending viewport.
    SpaceViewInputs inputs;
    inputs.space = spaceWith(cards);
    inputs.isReady = true;
    canvas.view->setInputs(inputs);
    canvas.change([&](SpaceViewInputs& in) { in.revealRequest = SpaceRevealRequest::posting(far); });
    // The reveal is acknowledged and the card selected and focused while the canvas is still
    // hidden; just the movement has to wait.
    QCOMPARE(canvas.revealsHandled, 1);
    QCOMPARE(canvas.view->state().selectedIDs, QSet<QUuid>{far});
    QCOMPARE(canvas.view->state().focusedPlacementID, far);
    canvas.change([](SpaceViewInputs& in) { in.isVisible = true; });
    // The waiting reveal decides where the canvas opens, ahead of the usual restore.
    QCOMPARE(canvas.reports.last().viewport.scale, 0.5);  // 520 / 1040
    QVERIFY(near(canvas.reports.last().viewport.centerX, 5520, 1));

    // A command is acknowledged only while ready and visible; the same action again is new.
    canvas.change([](SpaceViewInputs& in) {
        in.isVisible = false;
        in.viewCommand = SpaceViewCommand::posting(SpaceViewCommand::Action::actualSize);
    });
    QCOMPARE(canvas.viewCommandsHandled, 0);
    canvas.change([](SpaceViewInputs& in) { in.isVisible = true; });
    canvas.change([](SpaceViewInputs& in) {
        in.viewCommand = SpaceViewCommand::posting(SpaceViewCommand::Action::actualSize);
    });
    // Two commands with the same action were posted, one while hidden and one while visible, and
    // they count as one acknowledgement.
    QCOMPARE(canvas.viewCommandsHandled, 1);
    // Taking the command away is a change of the inputs too, but it must not count as a command.
    canvas.change([](SpaceViewInputs& in) { in.viewCommand.reset(); });
    QCOMPARE(canvas.viewCommandsHandled, 1);
}

// ---- looks

void SpaceViewTest::grabs() {
    const auto themedSpace = [] {
        SpaceCards cards;
        cards.add(-260, -160, 240, 160);
        cards.add(20, -160, 240, 160, std::nullopt, test::stickyContent(QStringLiteral("Milk, eggs")));
        cards.add(-260, 40, 520, 180, std::nullopt, test::folderContent(QStringLiteral("Trip to Rome")));
        // The cards span -260 to 260 across and -160 to 220 down, so a centre of (0, 30) puts them
        // in the middle of the picture.
        return spaceWith(cards, SpaceViewport{0, 30, 1});
    };
    for (const bool dark : {false, true}) {
        Appearance::current().setDarkOverride(dark);
        Canvas canvas({900, 600});
        // Starts from the callbacks already set and replaces the card title alone, so the
        // fixture's other callbacks keep working.
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.cardTitle = [](const SpacePlacement& p) {
            if (const auto* folder = p.content.as<Folder>()) return folder->name;
            if (const auto* sticky = p.content.as<Sticky>()) return sticky->text;
            return QStringLiteral("Reading list");
        };
        canvas.view->setCallbacks(callbacks);
        SpaceViewInputs inputs;
        inputs.theme = SpaceTheme::named(QStringLiteral("dusk"));
        canvas.open(themedSpace(), inputs);
        canvas.view->changeState([](SpaceViewState& s) { s.isDropTargeted = true; });
        clock_.advance(0.5);
        test::saveGrab(*canvas.window, dark ? QStringLiteral("space_view_dusk_dark")
                                          : QStringLiteral("space_view_dusk_light"));

        // A dotted theme and a board level.
        canvas.view->changeState([](SpaceViewState& s) { s.isDropTargeted = false; });
        canvas.change([](SpaceViewInputs& in) { in.theme = SpaceTheme::named(QStringLiteral("notebook")); });
        // Gives the cross-fade between the two themes and the fading highlight time to finish.
        clock_.advance(1);
        test::saveGrab(*canvas.window, dark ? QStringLiteral("space_view_notebook_dark")
                                          : QStringLiteral("space_view_notebook_light"));
        const BoardLine board;
        Space level = spaceWith(board.cards);
        level.id = uuid::random();
        // Space, lines and folder arrive in one change, so the lines do not meet a space that
        // lacks the cards they are attached to.
        canvas.change([&](SpaceViewInputs& in) {
            in.space = level;
            in.connectors = board.inputs().connectors;
            in.folder = board.inputs().folder;
        });
        test::saveGrab(*canvas.window, dark ? QStringLiteral("space_view_board_dark")
                                          : QStringLiteral("space_view_board_light"));
    }
    Appearance::current().setDarkOverride(false);
}

// The test class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included
// after it in this same file.
QUILLORY_TEST_MAIN(SpaceViewTest)
#include "tst_space_view.moc"
