/*
 * Tests the card menu and the two card moves it offers, grouping into a folder and stacking into a
 * pile. The test functions fill a canvas with cards, set the selection, and then either start a
 * move or ask the menu code for its rows, size and place. Moves run in steps on a clock that the
 * test advances by hand, so view state such as departing, stacking and arriving ids can be checked
 * between steps. The host callbacks only record what they are asked to do, with the time for
 * groups and piles, and leave the cards in the space unchanged.
 */
#include "../SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardMenu.h"
#include "model/space/SpaceIcons.h"
#include "canvas/cards/SpaceCardMoves.h"
#include "model/Uuid.h"
#include "model/space/PileChange.h"
#include "platform/HapticFeedback.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QAbstractButton>

using namespace quillory;
using test::SpaceCards;
using test::spaceWith;

namespace {

PlacedContent textContent() { return PlacedContent{PlacedText{QStringLiteral("words")}}; }
PlacedContent shapeContent() { return PlacedContent{DiagramShape{}}; }

// A canvas with the card layer, whose host records groups and piles.
struct MoveCanvas {
    test::Canvas canvas;
    QList<std::pair<double, QSet<QUuid>>> groups;  // when asked, with what
    QList<std::pair<double, PileChange>> piles;
    QList<std::pair<QList<QUuid>, std::optional<QString>>> colors;
    // What the host answers to a group request. Resetting it makes the host refuse, which
    // groupRefusedComesBack uses.
    std::optional<QUuid> newFolder = uuid::random();

    // The callbacks are read, changed and set back, so those already on the view survive apart
    // from the three replaced here. The lambdas capture this, so a MoveCanvas must stay where it
    // was built and must not be copied or moved.
    MoveCanvas() {
        canvas.view->setCardLayer(makeSpaceCardLayer());
        SpaceViewCallbacks calls = canvas.view->callbacks();
        calls.onGroup = [this](const QSet<QUuid>& ids) {
            groups.append({KitClock::current().seconds(), ids});
            return newFolder;
        };
        calls.onPile = [this](const PileChange& change) { piles.append({KitClock::current().seconds(), change}); };
        calls.onChangeFolderColor = [this](const QList<QUuid>& ids, const std::optional<QString>& color) {
            colors.append({ids, color});
        };
        canvas.view->setCallbacks(calls);
    }
    SpaceView& view() { return *canvas.view; }
    // Cards are indexed in the order they were added. The result is a reference, so take a copy
    // when the card is needed across later changes, as stackFiveOntoSixth does with its base.
    const SpacePlacement& card(qsizetype i) { return canvas.view->inputs().space.placements[i]; }
    void select(const QSet<QUuid>& ids) {
        canvas.view->changeState([&](SpaceViewState& s) { s.selectedIDs = ids; });
    }
};

// Comparing the whole list of titles checks the order of the rows and the absence of others, not
// just that a row exists.
QStringList titles(const QList<SpaceCardMenuRow>& rows) {
    QStringList list;
    for (const SpaceCardMenuRow& row : rows) list.append(row.title);
    return list;
}

// The second space carries an icon name that is not a known symbol, a case for which
// shownSpaceIcon gives a fallback.
QList<SpaceEntry> twoSpaces() {
    return {SpaceEntry{uuid::random(), QStringLiteral("Work"), {}, QStringLiteral("briefcase"), {}},
            SpaceEntry{uuid::random(), QStringLiteral("Home"), {}, QStringLiteral("not.a.symbol"), {}}};
}

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each. One object
// serves them all, so the clock and the recorder outlive a single test.
class CardMenuMovesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void steps();
    void groupOne();
    void groupSixNearestFirst();
    void groupRefusedComesBack();
    void groupUnderReducedMotion();
    void stackFiveOntoSixth();

    void menuRows();
    void menuHeightAndPlace();
    void sendToHover();
    void colorPage();

private:
    // Times are compared with a start taken inside the test, never with zero, because this clock
    // is shared by all the tests.
    ManualClock clock_;
    HapticRecorder haptics_;
};

void CardMenuMovesTest::init() {
    test::installTimeAndHaptics(clock_, haptics_, false);
}

void CardMenuMovesTest::cleanup() {
    test::removeTimeAndHaptics();
}

// ---- moves

void CardMenuMovesTest::steps() {
    // The step in milliseconds shrinks as more cards leave. The values fit a total of 180 split by
    // whole division and capped at 35: 180 / 5 = 36 gives 35, 180 / 6 = 30, and 180 / 181 = 0, so
    // very large groups leave all at once.
    QCOMPARE(groupDepartureStep(5), 35);
    QCOMPARE(groupDepartureStep(6), 30);
    QCOMPARE(groupDepartureStep(181), 0);
    // The same pattern with a total of 220 and a cap of 45: 220 / 4 = 55 gives 45, 220 / 5 = 44,
    // and 220 / 221 = 0.
    QCOMPARE(stackArrivalStep(4), 45);
    QCOMPARE(stackArrivalStep(5), 44);
    QCOMPARE(stackArrivalStep(221), 0);
}

void CardMenuMovesTest::groupOne() {
    MoveCanvas m;
    SpaceCards cards;
    const QUuid a = cards.add(0, 0);
    m.canvas.open(spaceWith(cards));
    const double start = clock_.seconds();
    // Nothing is selected here, so the card acted on is grouped alone.
    groupIntoFolder(m.view(), m.card(0));
    QCOMPARE(m.view().state().departingIDs, QSet<QUuid>{a});  // at once
    // The two advances bracket the moment the host is asked: nothing at 0.374 s, one request by
    // 0.376 s.
    clock_.advance(0.374);
    QVERIFY(m.groups.isEmpty());
    clock_.advance(0.002);
    QCOMPARE(m.groups.size(), 1);
    QVERIFY(std::abs(m.groups[0].first - start - 0.375) < 0.002);
    QCOMPARE(m.groups[0].second, QSet<QUuid>{a});
    // The folder arrives selected and grows in 0.03 s later, with a tick.
    QVERIFY(m.view().state().departingIDs.isEmpty());
    QCOMPARE(m.view().state().arrivingIDs, QSet<QUuid>{*m.newFolder});
    QCOMPARE(m.view().state().selectedIDs, QSet<QUuid>{*m.newFolder});
    QCOMPARE(m.view().state().focusedPlacementID, m.newFolder);
    clock_.advance(0.04);
    QVERIFY(m.view().state().arrivingIDs.isEmpty());
    QCOMPARE(haptics_.performed, QList<HapticPattern>{HapticPattern::alignment});
}

void CardMenuMovesTest::groupSixNearestFirst() {
    MoveCanvas m;
    SpaceCards cards;
    QList<QUuid> ids;
    // The group frame's centre is the middle of them all: (550, 50).
    ids.append(cards.add(2500, 0, 600, 100));
    for (const double x : {-2000.0, 1400.0, -900.0, 300.0, 0.0}) ids.append(cards.add(x, 0, 200, 100));
    m.canvas.open(spaceWith(cards));
    m.select(QSet<QUuid>(ids.begin(), ids.end()));
    QSet<QUuid> seen;
    QList<QUuid> order;
    groupIntoFolder(m.view(), m.card(0));
    // Stepping one millisecond at a time catches each card as it first appears among the departing
    // ids. Six cards 30 ms apart leave at 0, 30 and so on up to 150 ms, so 200 ms covers them all.
    for (int ms = 0; ms <= 200; ++ms) {
        for (const QUuid& id : m.view().state().departingIDs)
            if (!seen.contains(id)) {
                seen.insert(id);
                order.append(id);
                QCOMPARE(ms, 30 * (order.size() - 1));  // 30 ms apart
            }
        clock_.advance(0.001);
    }
    const QPointF target = m.view().state().departureTarget;
    QCOMPARE(target, QPointF(550, 50));
    // Distances from x = 550 to the card centres are 150, 450, 950, 1350, 2250 and 2450 in this
    // order.
    QCOMPARE(order, (QList<QUuid>{ids[4], ids[5], ids[2], ids[3], ids[0], ids[1]}));
}

void CardMenuMovesTest::groupRefusedComesBack() {
    MoveCanvas m;
    m.newFolder.reset();
    SpaceCards cards;
    const QUuid a = cards.add(0, 0);
    const QUuid b = cards.add(300, 0);
    m.canvas.open(spaceWith(cards));
    m.select({a, b});
    groupIntoFolder(m.view(), m.card(0));
    groupIntoFolder(m.view(), m.card(1));  // a departure runs: nothing
    // One second is well past the 0.375 s after which the host is asked, so a second request would
    // have shown up by now.
    clock_.advance(1);
    QCOMPARE(m.groups.size(), 1);
    QVERIFY(m.view().state().departingIDs.isEmpty());
    // After a refusal the cards are no longer departing, the selection is as before, and no tick
    // is given.
    QCOMPARE(m.view().state().selectedIDs, (QSet<QUuid>{a, b}));
    QVERIFY(haptics_.performed.isEmpty());
}

void CardMenuMovesTest::groupUnderReducedMotion() {
    Appearance::current().setReduceMotion(true);
    MoveCanvas m;
    SpaceCards cards;
    cards.add(0, 0);
    m.canvas.open(spaceWith(cards));
    groupIntoFolder(m.view(), m.card(0));
    // The clock has not moved yet, so the host was asked within the call itself. Only the tick
    // still waits for time to pass.
    QCOMPARE(m.groups.size(), 1);  // at once
    QVERIFY(m.view().state().departingIDs.isEmpty());
    clock_.advance(0.05);
    QCOMPARE(haptics_.performed, QList<HapticPattern>{HapticPattern::alignment});
}

void CardMenuMovesTest::stackFiveOntoSixth() {
    MoveCanvas m;
    SpaceCards cards;
    QList<QUuid> ids;
    for (int i = 0; i < 6; ++i) ids.append(cards.add(i * 250, 0));
    // A closed pile of two among the five: only its top card slides, both are stacked.
    cards.placements[1].pileID = cards.placements[2].pileID = uuid::random();
    cards.placements[1].pileIndex = 0;
    cards.placements[2].pileIndex = 1;
    m.canvas.open(spaceWith(cards));
    m.select(QSet<QUuid>(ids.begin(), ids.end()));
    const SpacePlacement base = m.card(5);
    QVERIFY(canStackIntoPile(m.view(), base));
    const double start = clock_.seconds();
    stackIntoPile(m.view(), base);
    stackIntoPile(m.view(), base);  // a stacking runs: nothing
    QCOMPARE(m.view().state().stackingCorner, QPointF(base.x, base.y));
    QCOMPARE(m.view().state().stackingIDs, QSet<QUuid>{ids[0]});
    clock_.advance(0.045);
    QCOMPARE(m.view().state().stackingIDs.size(), 2);  // four fly, 45 ms apart
    clock_.advance(1);
    QCOMPARE(m.piles.size(), 1);
    // Cards 0, 3 and 4 and one card of the pile make four flights. The host is asked after 4 *
    // 0.045 + 0.38 = 0.56 s.
    QVERIFY(std::abs(m.piles[0].first - start - (4 * 0.045 + 0.38)) < 0.002);
    // The request names all five cards besides the base, including the pile card that did not fly.
    QCOMPARE(m.piles[0].second, (PileChange{PileChange::Stack{QSet<QUuid>(ids.begin(), ids.end() - 1), base.id}}));
    QVERIFY(m.view().state().stackingIDs.isEmpty());
    QCOMPARE(m.view().state().selectedIDs, QSet<QUuid>{base.id});
    QCOMPARE(m.view().state().focusedPlacementID, base.id);
    QCOMPARE(haptics_.performed.size(), 1);

    // A shape in the selection, or too few items, and there is no stacking.
    m.select({ids[1], ids[2]});  // one closed pile counts once
    QVERIFY(!canStackIntoPile(m.view(), m.card(1)));
}

// ---- the card menu

void CardMenuMovesTest::menuRows() {
    MoveCanvas m;
    SpaceCards cards;
    const QUuid text = cards.add(0, 0, 200, 100, std::nullopt, textContent());
    const QUuid folder = cards.add(300, 0, 200, 100, std::nullopt, test::folderContent());
    QList<QUuid> notes{cards.add(0, 300), cards.add(300, 300), cards.add(600, 300)};
    const QUuid shape = cards.add(900, 300, 100, 100, std::nullopt, shapeContent());
    SpaceViewInputs inputs;
    inputs.otherSpaces = twoSpaces();
    m.canvas.open(spaceWith(cards), inputs);

    m.select({text});
    QCOMPARE(titles(cardMenuRows(m.view(), m.card(0))),
             (QStringList{"Edit", "Group into Folder", "Duplicate", "Send to", "Delete"}));
    m.select({folder});
    QCOMPARE(titles(cardMenuRows(m.view(), m.card(1))),
             (QStringList{"Open", "Group into Folder", "Duplicate", "Change Color", "Send to", "Delete Folder"}));
    m.select(QSet<QUuid>(notes.begin(), notes.end()));
    QCOMPARE(titles(cardMenuRows(m.view(), m.card(2))),
             (QStringList{"Stack into Pile", "Group into Folder", "Duplicate", "Export 3 as Markdown", "Send to",
                          "Delete 3 Items"}));
    // With a shape selected the stack row is gone. The export row counts only the note and so
    // shows no number, while the delete row counts both items.
    m.select({notes[0], shape});
    QCOMPARE(titles(cardMenuRows(m.view(), m.card(2))),
             (QStringList{"Group into Folder", "Duplicate", "Export as Markdown", "Send to", "Delete 2 Items"}));

    // Inside a board the remove row stands in for "Send to"; no other spaces and no level: neither.
    m.canvas.change([](SpaceViewInputs& in) { in.folder = SpaceFolderLevel{QStringLiteral("B"), true, {}, {}, {}}; });
    m.select({text});
    const auto rows = cardMenuRows(m.view(), m.card(0));
    QCOMPARE(rows[3].title, QStringLiteral("Remove from Board"));
    QCOMPARE(rows[3].symbol, QStringLiteral("rectangle.badge.minus"));
    m.canvas.change([](SpaceViewInputs& in) {
        in.folder.reset();
        in.otherSpaces.clear();
    });
    QCOMPARE(titles(cardMenuRows(m.view(), m.card(0))), (QStringList{"Edit", "Group into Folder", "Duplicate", "Delete"}));
}

void CardMenuMovesTest::menuHeightAndPlace() {
    MoveCanvas m;
    SpaceCards cards;
    cards.add(0, 0, 200, 100, std::nullopt, test::stickyContent(QStringLiteral("s")));
    SpaceViewInputs inputs;
    inputs.folder = SpaceFolderLevel{QStringLiteral("F"), false, {}, {}, {}};
    m.canvas.open(spaceWith(cards), inputs);
    m.select({m.card(0).id});
    // 4 + the level + the colour + the export row.
    QCOMPARE(cardMenuHeight(m.view(), m.card(0)), 7 * 40.0 + 12);
    const QSizeF size(1200, 800);
    // The centre lies 142 right of and 112 below the point: 100 + 142 = 242 and 100 + 112 = 212.
    QCOMPARE(cardMenuCenter(QPointF(100, 100), size, 100), QPointF(242, 212));
    // Near the far corner the centre is held 142 and 112 inside the edges instead: 1200 - 142 =
    // 1058 and 800 - 112 = 688.
    QCOMPARE(cardMenuCenter(QPointF(1180, 790), size, 100), QPointF(1058, 688));
    // Opened 20 points from the right edge, the list goes to the left.
    QVERIFY(sendToOpensLeft(cardMenuCenter(QPointF(1180, 100), size, 100).x(), size.width()));
    QVERIFY(!sendToOpensLeft(cardMenuCenter(QPointF(100, 100), size, 100).x(), size.width()));
    QCOMPARE(shownSpaceIcon(QStringLiteral("not.a.symbol")), QStringLiteral("square.3.layers.3d"));
    QCOMPARE(shownSpaceIcon(QStringLiteral("house")), QStringLiteral("house"));
}

void CardMenuMovesTest::sendToHover() {
    MoveCanvas m;
    SpaceCards cards;
    cards.add(0, 0);
    SpaceViewInputs inputs;
    inputs.otherSpaces = twoSpaces();
    m.canvas.open(spaceWith(cards), inputs);
    // Sets the hovered title directly in the view state, with no pointer events. An empty value
    // means the pointer is over no row.
    const auto hover = [&](std::optional<QString> title) {
        m.view().changeState([&](SpaceViewState& s) { s.hoveredCreationTitle = title; });
    };
    m.view().changeState([&](SpaceViewState& s) { s.cardMenu = SpaceCardMenu{m.card(0), QPointF(100, 100)}; });
    hover(QStringLiteral("Send to"));
    QVERIFY(m.view().state().isShowingSendTo);
    hover(QStringLiteral("Work"));
    QVERIFY(m.view().state().isShowingSendTo);
    // The list stays open over nothing, so the pointer can cross between the row and the list.
    // Only hovering a different menu row closes it.
    hover(std::nullopt);
    QVERIFY(m.view().state().isShowingSendTo);
    hover(QStringLiteral("Duplicate"));
    QVERIFY(!m.view().state().isShowingSendTo);
    m.view().closeMenus();
}

void CardMenuMovesTest::colorPage() {
    MoveCanvas m;
    SpaceCards cards;
    const QUuid a = cards.add(0, 0, 200, 100, std::nullopt, test::stickyContent(QStringLiteral("s")));
    const QUuid b = cards.add(300, 0, 200, 100, std::nullopt, test::stickyContent(QStringLiteral("t")));
    m.canvas.open(spaceWith(cards));
    m.select({a, b});
    m.view().changeState([&](SpaceViewState& s) {
        s.cardMenu = SpaceCardMenu{m.card(0), QPointF(100, 100)};
        s.isChoosingColor = true;
    });
    auto* menu = m.view().findChild<SpaceCardMenuHost*>();
    QVERIFY(menu && menu->panel());
    QList<QAbstractButton*> swatches;
    // Being checkable is what tells the swatches from the other buttons on the panel.
    for (QAbstractButton* button : menu->panel()->findChildren<QAbstractButton*>())
        if (button->isCheckable()) swatches.append(button);
    QCOMPARE(swatches.size(), 11);
    QCOMPARE(swatches[0]->accessibleName(), QStringLiteral("Default"));
    QVERIFY(swatches[0]->isChecked());  // no colour yet
    QCOMPARE(swatches[1]->accessibleName(), QStringLiteral("Sunset"));
    QVERIFY(!swatches[1]->isChecked());
    // The picture is taken before the click because choosing a colour closes the menu.
    test::saveGrab(*m.canvas.view, "card-menu-colors");
    swatches[1]->click();
    QCOMPARE(m.colors.size(), 1);
    // Compared as sets, since the order of the ids in the request does not matter.
    QCOMPARE(QSet<QUuid>(m.colors[0].first.begin(), m.colors[0].first.end()), (QSet<QUuid>{a, b}));
    QCOMPARE(m.colors[0].second, QStringLiteral("sunset"));
    QVERIFY(!m.view().state().cardMenu && !m.view().state().isChoosingColor);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it for the test to link.
QUILLORY_TEST_MAIN(CardMenuMovesTest)
#include "tst_card_menu_moves.moc"
