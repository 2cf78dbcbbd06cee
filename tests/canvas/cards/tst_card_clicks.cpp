/*
 * Checks what a canvas card does when it is clicked, resized, or driven by keys and accessibility
 * actions, looking both at the view state and at what reaches the host. Each test builds a
 * ClickCanvas, opens a few placements and then mostly calls the card functions directly; one test
 * sends real mouse events through the viewport. The host callbacks just append to lists and write
 * nothing back into the space, so a second action still starts from the original frames. Double
 * clicks are timed by a manual clock, which stands still until a test advances it. The analytics
 * client is shared by the whole run, so its events are compared with a count taken beforehand.
 */
#include "canvas/SpaceViewFixture.h"

#include "canvas/SpaceLiveZoom.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardActions.h"
#include "canvas/cards/SpaceCardClicks.h"
#include "canvas/cards/SpaceCardDragging.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "canvas/cards/SpaceCardResizePolicy.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceResizeDrag.h"
#include "canvas/cards/SpaceResizeHandle.h"
#include "canvas/cards/StickyChecklistHits.h"
#include "platform/AnalyticsClient.h"
#include "platform/HapticFeedback.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QAccessible>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QJsonObject>
#include <QKeyEvent>

using namespace quillory;
using test::SpaceCards;
using ContentKind = PlacedContent::Kind;

// QTest::addColumn and QFETCH pass the kind through QVariant, which needs this declaration. It has
// to stand at global scope, outside the anonymous namespace, and before the first use as a column
// type.
Q_DECLARE_METATYPE(quillory::PlacedContent::Kind)

namespace {

// The switch has no default, so a compiler that warns about missing cases can point here when a
// kind is added. The empty return after it is reached just for values outside the enum.
PlacedContent contentOf(ContentKind kind) {
    switch (kind) {
    case ContentKind::note: return test::noteContent();
    case ContentKind::file: return PlacedContent{PlacedFile{uuid::random()}};
    case ContentKind::link: return PlacedContent{PlacedLink{*Url::parse(QStringLiteral("https://example.com"))}};
    case ContentKind::text: return PlacedContent{PlacedText{QStringLiteral("Hello")}};
    // One open and one ticked row, so the toggle tests can check both directions: row 0 becomes
    // ticked and row 1 becomes open.
    case ContentKind::sticky: return test::stickyContent(QStringLiteral("- [ ] one\n- [x] two"), true);
    case ContentKind::folder: return test::folderContent();
    case ContentKind::board: return test::boardContent();
    case ContentKind::shape: return PlacedContent{DiagramShape{}};
    }
    return {};
}

// Places one card in a throwaway SpaceCards and returns a copy of its placement. Tests tell cards
// apart by id, even when two of them share a position, so two calls must not yield the same id.
SpacePlacement clickCard(double x, double y, ContentKind kind = ContentKind::note, double width = 200, double height = 100) {
    SpaceCards cards;
    cards.add(x, y, width, height, std::nullopt, contentOf(kind));
    return cards.placements.constFirst();
}

// A canvas with the card layer whose host records what the cards report.
struct ClickCanvas {
    test::Canvas canvas;
    // Not owned: the view takes the layer over in the constructor, so this pointer is good for as
    // long as the canvas lives.
    SpaceCanvasCardLayer* layer;
    QList<std::pair<SpacePlacement, SpaceCardGeometry>> opened;
    QList<SpaceFrames> frames;
    QList<std::pair<QUuid, QString>> stickyEdits;

    // The raw layer pointer is read before the unique_ptr is moved away, since made is empty
    // afterwards. The callbacks are copied from the view, changed and set again, which keeps those
    // the fixture installed. They capture this, so a ClickCanvas must stay where it was built and
    // not be copied or moved.
    ClickCanvas() {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.onOpen = [this](const SpacePlacement& p, const SpaceCardGeometry& g) { opened.append({p, g}); };
        callbacks.onUpdateFrames = [this](const SpaceFrames& f) { frames.append(f); };
        callbacks.onEditSticky = [this](const QUuid& id, const QString& text) { stickyEdits.append({id, text}); };
        // The same free policy applies to every card whatever its content, so width and height can
        // change separately: Alt+Left takes a card from 200 x 100 to 176 x 100.
        callbacks.resizePolicy = [](const SpacePlacement&) { return SpaceCardResizePolicy::free({40, 40}); };
        callbacks.cardTitle = [](const SpacePlacement&) { return QStringLiteral("Groceries"); };
        canvas.view->setCallbacks(callbacks);
    }
    SpaceView& view() { return *canvas.view; }
    const SpaceViewState& state() { return canvas.view->state(); }
    void open(const QList<SpacePlacement>& placements) {
        Space space;
        space.placements = placements;
        space.viewport = SpaceViewport{300, 300, 1};
        canvas.open(space);
    }
    // Turns a canvas point into a window point in three steps: add the layer's origin to get a
    // scene point, map that through the viewport transform, then add where the viewport lies in
    // the window. The origin has to be added before the mapping, because the transform also
    // carries the zoom.
    QPointF window(QPointF canvasPoint) {
        return view().viewportTransform().map(canvasPoint + cardLayerOrigin) + state().viewportOrigin;
    }
    // A press and release on the card without movement, at a canvas point.
    void click(const SpacePlacement& placement, std::optional<QPointF> at = std::nullopt) {
        // The default point lies 20 right of and 80 below the stored top-left corner, which is
        // inside a 200 x 100 card. A card shown elsewhere, as in an open spread, needs its point
        // passed in.
        const QPointF point = at.value_or(QPointF(placement.x + 20, placement.y + 80));
        // A click is a drag that ends with no translation. The layer decides here whether it
        // selects, opens, spreads a pile or ticks a row.
        cardDragEnded(*layer, {QSizeF(0, 0), window(point)}, placement);
    }
};

// An empty queue gives an empty object, so a comparison on it fails in the normal way instead of
// reading past the end of the list.
QJsonObject lastEvent() {
    const auto& events = AnalyticsClient::shared().pendingEvents();
    return events.isEmpty() ? QJsonObject() : events.constLast();
}

}  // namespace

class CardClicksTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole class because the client is shared. The flush threshold of 1000 is
    // far more than these tests queue, so the events stay in pendingEvents() where
    // checklistRowToggles counts them.
    void initTestCase() {
        AnalyticsConfiguration configuration;
        configuration.projectKey = QStringLiteral("test-key-") + QString(42, u'k');
        configuration.host = QUrl(QStringLiteral("http://127.0.0.1:9"));
        configuration.flushInterval = {};
        configuration.flushAt = 1000;
        AnalyticsClient::shared().setup(configuration);
    }
    // Runs before every data row too. The clock is a member and is not set back, so tests should
    // rely on the time between two points and not on its absolute value.
    void init() { test::installTimeAndHaptics(clock_, haptics_, true); }
    void cleanup() { test::removeTimeAndHaptics(); }

    // Opening a card

    void openCardByKind_data() {
        // The kinds fall into two groups: text, sticky and shape are edited on the canvas through
        // editingTitleID, and the other five are handed to the host through onOpen.
        QTest::addColumn<ContentKind>("kind");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("text") << ContentKind::text << true;
        QTest::newRow("sticky") << ContentKind::sticky << true;
        QTest::newRow("shape") << ContentKind::shape << true;
        QTest::newRow("note") << ContentKind::note << false;
        QTest::newRow("file") << ContentKind::file << false;
        QTest::newRow("link") << ContentKind::link << false;
        QTest::newRow("folder") << ContentKind::folder << false;
        QTest::newRow("board") << ContentKind::board << false;
    }
    void openCardByKind() {
        QFETCH(ContentKind, kind);
        QFETCH(bool, inPlace);
        ClickCanvas c;
        const SpacePlacement p = clickCard(0, 0, kind);
        c.open({p});
        activateCard(c.view(), p);
        // Both arms are spelled as optionals so that QCOMPARE gets one type. Stickies and shapes
        // use editingTitleID as well, despite its name.
        QCOMPARE(c.state().editingTitleID, inPlace ? std::optional<QUuid>(p.id) : std::nullopt);
        QCOMPARE(c.opened.size(), inPlace ? 0 : 1);
        // Activating a card leaves the selection alone; selecting is part of the click path in
        // cardDragEnded.
        QVERIFY(c.state().selectedIDs.isEmpty());
        if (!inPlace) QCOMPARE(c.opened.constFirst().first, p);
    }

    // The numbers stand for the set-ups in the test body: 0 and 1 change the view's inputs, while
    // 2 to 4 change its state.
    void openCardRefused_data() {
        QTest::addColumn<int>("refusal");
        QTest::newRow("not ready") << 0;
        QTest::newRow("not visible") << 1;
        QTest::newRow("editor open") << 2;
        QTest::newRow("resizing") << 3;
        QTest::newRow("resize session") << 4;
    }
    void openCardRefused() {
        QFETCH(int, refusal);
        ClickCanvas c;
        const SpacePlacement folder = clickCard(0, 0, ContentKind::folder);
        const SpacePlacement sticky = clickCard(300, 0, ContentKind::sticky);
        const SpacePlacement other = clickCard(600, 0, ContentKind::text);
        c.open({folder, sticky, other});
        if (refusal == 0) c.canvas.change([](SpaceViewInputs& in) { in.isReady = false; });
        if (refusal == 1) c.canvas.change([](SpaceViewInputs& in) { in.isVisible = false; });
        c.view().changeState([&](SpaceViewState& s) {
            if (refusal == 2) s.editingTitleID = other.id;
            if (refusal == 3) s.isResizing = true;
            // The session belongs to a third card, so a resize anywhere on the canvas blocks
            // opening, not just one on the card being activated.
            if (refusal == 4) s.resizeSession = std::make_shared<SpaceResizeSession>(makeResizeSession(c.view(), other, 1, {}));
        });
        // A folder and a sticky are both tried because they open by different routes, one through
        // the host and one in place. Each route has to refuse.
        activateCard(c.view(), folder);
        activateCard(c.view(), sticky);
        QVERIFY(c.opened.isEmpty());
        // In the row with an open editor, that editor must also stay on its own card and not move
        // to the sticky.
        QCOMPARE(c.state().editingTitleID, refusal == 2 ? std::optional<QUuid>(other.id) : std::nullopt);
    }

    // The offset shrinks with the zoom: 29600 * 0.5 = 14800 and 23600 * 0.5 = 11800. Canvas point
    // 0, 0 therefore stays at the viewport's top-left corner in both rows, and just the card's
    // size changes, from 300 x 200 to 150 x 100.
    void cardGeometryFollowsZoomAndScroll_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("zoom 1") << 1.0 << QPointF(29600, 23600) << QRectF(0, 0, 300, 200);
        QTest::newRow("zoom 0.5") << 0.5 << QPointF(14800, 11800) << QRectF(0, 0, 150, 100);
    }
    void cardGeometryFollowsZoomAndScroll() {
        QFETCH(double, zoom);
        QFETCH(QPointF, offset);
        QFETCH(QRectF, frame);
        ClickCanvas c;
        const SpacePlacement p = clickCard(0, 0, ContentKind::note, 300, 200);
        c.open({p});
        // Zoom and offset are set directly after open(), so the result can come only from these
        // live values and not from the viewport stored in the space, whose zoom is 1.
        c.view().liveZoom().setScale(zoom);
        c.view().boxes().scrollOffsetCache.value = offset;
        const SpaceCardGeometry geometry = cardGeometry(c.view(), p);
        // In the window, where the canvas lies below the menu bar.
        QCOMPARE(geometry.frame, frame.translated(c.canvas.viewportInWindow().topLeft()));
        QCOMPARE(geometry.scale, zoom);
    }

    // A spread card keeps its stored placement in the pile and is drawn elsewhere. Activation gets
    // the stored placement and has to report the frame on screen, so that the host opens the card
    // from where the user sees it.
    void spreadCardOpensFromItsSpreadFrame() {
        ClickCanvas c;
        QList<SpacePlacement> pile{clickCard(0, 0), clickCard(0, 0)};
        const QUuid pileID = uuid::random();
        for (int i = 0; i < pile.size(); ++i) {
            pile[i].pileID = pileID;
            pile[i].pileIndex = i;
        }
        c.open(pile);
        openSpread(c.view(), pileID);
        QVERIFY(c.state().spread);
        const SpacePlacement shown = c.view().displayedPlacement(pile[0]);
        // Guards the last check: had the spread left this card in place, the stored and the shown
        // geometry would be equal and the comparison would prove nothing.
        QVERIFY(shown.x != pile[0].x || shown.y != pile[0].y);
        activateCard(c.view(), pile[0]);
        QCOMPARE(c.opened.size(), 1);
        QCOMPARE(c.opened.constFirst().second, cardGeometry(c.view(), shown));
    }

    // Clicks

    void secondClickOpens_data() {
        // This split is not the one in openCardByKind. A text card is edited in place yet opens on
        // the first click, while a folder goes to the host yet needs two.
        QTest::addColumn<ContentKind>("kind");
        QTest::addColumn<bool>("onFirst");
        QTest::newRow("sticky") << ContentKind::sticky << false;
        QTest::newRow("folder") << ContentKind::folder << false;
        QTest::newRow("shape") << ContentKind::shape << false;
        QTest::newRow("note") << ContentKind::note << true;
        QTest::newRow("file") << ContentKind::file << true;
        QTest::newRow("link") << ContentKind::link << true;
        QTest::newRow("text") << ContentKind::text << true;
        QTest::newRow("board") << ContentKind::board << true;
    }
    void secondClickOpens() {
        QFETCH(ContentKind, kind);
        QFETCH(bool, onFirst);
        ClickCanvas c;
        const SpacePlacement p = clickCard(0, 0, kind);
        const SpacePlacement other = clickCard(400, 0);
        c.open({p, other});
        // Another card starts out selected, so the check after the click shows that a plain click
        // replaces the selection instead of adding to it.
        c.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {other.id}; });
        // Adds up both ways of opening, so one number serves all kinds: host calls, plus one if an
        // editor is open.
        auto openings = [&] { return c.opened.size() + (c.state().editingTitleID ? 1 : 0); };
        c.click(p);
        QCOMPARE(c.state().selectedIDs, QSet<QUuid>{p.id});
        QCOMPARE(openings(), onFirst ? 1 : 0);
        if (onFirst) return;
        QCOMPARE(c.state().focusedPlacementID, std::optional<QUuid>(p.id));
        // Too late: the second click starts a new pair, which the third completes.
        clock_.advance(cardDoubleClickInterval() + 0.05);
        c.click(p);
        QCOMPARE(openings(), 0);
        // With an interval of D, the clicks fall at 0, D + 0.05 and 2D. The third is D - 0.05
        // after the second, so it opens the card only if the late second click was stored as a new
        // first one.
        clock_.advance(cardDoubleClickInterval() - 0.05);
        c.click(p);
        QCOMPARE(openings(), 1);
        // Opening uses up the pair, so one more click would begin a new one. Folders and shapes
        // are tracked in lastStickyClick too.
        QVERIFY(!c.state().lastStickyClick);
    }

    // The clock does not move between the clicks, so they are well within the double-click time
    // and nothing but the differing ids keeps b from opening. The click on b then takes the place
    // of the one on a.
    void clicksOnTwoStickiesOpenNothing() {
        ClickCanvas c;
        const SpacePlacement a = clickCard(0, 0, ContentKind::sticky);
        const SpacePlacement b = clickCard(400, 0, ContentKind::sticky);
        c.open({a, b});
        c.click(a);
        c.click(b);
        QVERIFY(!c.state().editingTitleID);
        QCOMPARE(c.state().lastStickyClick->id, b.id);
    }

    // A closed pile acts as one unit. With Shift, the selection goes from both pile cards, to
    // those plus the third card, to the third card alone, although each pile click lands on the
    // top card.
    void pileClicks() {
        ClickCanvas c;
        QList<SpacePlacement> placements{clickCard(0, 0), clickCard(0, 0), clickCard(400, 0)};
        const QUuid pileID = uuid::random();
        for (int i = 0; i < 2; ++i) {
            placements[i].pileID = pileID;
            placements[i].pileIndex = i;
        }
        c.open(placements);
        const SpacePlacement& top = placements[1];
        const QSet<QUuid> pile{placements[0].id, placements[1].id};
        c.canvas.keys = Qt::ShiftModifier;
        c.click(top);
        QCOMPARE(c.state().selectedIDs, pile);
        c.click(placements[2]);
        QCOMPARE(c.state().selectedIDs, pile | QSet<QUuid>{placements[2].id});
        c.click(top);
        QCOMPARE(c.state().selectedIDs, QSet<QUuid>{placements[2].id});
        QVERIFY(!c.state().spread);
        c.canvas.keys = {};
        // A plain click on a closed pile spreads it and clears the selection. The top card is a
        // note, which would open on a first click if it lay alone.
        c.click(top);
        QVERIFY(c.state().spread);
        QCOMPARE(c.state().spread->pileID, pileID);
        QVERIFY(c.state().selectedIDs.isEmpty());
        QVERIFY(c.opened.isEmpty());
    }

    // Control extends the selection in the way Shift does. Taking the focused card out moves the
    // focus to a card that is still selected; taking out the last one leaves no focus at all.
    void shiftClickOnFocusedCardMovesTheFocus() {
        ClickCanvas c;
        const SpacePlacement a = clickCard(0, 0);
        const SpacePlacement b = clickCard(400, 0);
        c.open({a, b});
        c.view().changeState([&](SpaceViewState& s) {
            s.selectedIDs = {a.id, b.id};
            s.focusedPlacementID = a.id;
        });
        c.canvas.keys = Qt::ControlModifier;
        c.click(a);
        QCOMPARE(c.state().focusedPlacementID, std::optional<QUuid>(b.id));
        c.click(b);
        QVERIFY(c.state().selectedIDs.isEmpty());
        QVERIFY(!c.state().focusedPlacementID);
        QVERIFY(c.opened.isEmpty());
    }

    // The click is dropped as a whole while another card's editor is open: it neither opens the
    // note nor selects it.
    void clickWithEditorOpenDoesNothing() {
        ClickCanvas c;
        const SpacePlacement note = clickCard(0, 0);
        const SpacePlacement text = clickCard(400, 0, ContentKind::text);
        c.open({note, text});
        c.view().changeState([&](SpaceViewState& s) { s.editingTitleID = text.id; });
        c.click(note);
        QVERIFY(c.opened.isEmpty());
        QVERIFY(c.state().selectedIDs.isEmpty());
    }

    // Checklist rows

    void checklistRowToggles_data() {
        QTest::addColumn<QPointF>("inRow");  // from the row's top-left corner
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("inside first") << QPointF(10, 10) << Qt::KeyboardModifiers() << 0 << true;
        // The recorded rows start at x = 20, so -6 gives x = 14, which still counts as the row,
        // and -7 gives x = 13, which no longer does. The reach to the left is 6 points.
        QTest::newRow("6 left of second") << QPointF(-6, 10) << Qt::KeyboardModifiers() << 1 << true;
        QTest::newRow("7 left is a click") << QPointF(-7, 10) << Qt::KeyboardModifiers() << 0 << false;
        QTest::newRow("shift") << QPointF(10, 10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << false;
    }
    void checklistRowToggles() {
        QFETCH(QPointF, inRow);
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(int, row);
        QFETCH(bool, toggles);
        ClickCanvas c;
        const SpacePlacement p = clickCard(0, 0, ContentKind::sticky, 200, 200);
        c.open({p});
        // Rows are recorded by hand in card coordinates, at y 20 to 40 and y 50 to 70, so the hit
        // points do not depend on fonts or text layout.
        c.layer->checklistHits().record(0, QRectF(20, 20, 150, 20), p.id);
        c.layer->checklistHits().record(1, QRectF(20, 50, 150, 20), p.id);
        // Makes the coming click the second of a pair. A row hit must win over opening the editor,
        // and a miss has to open it, which is what the plain row at -7 checks.
        c.view().changeState([&](SpaceViewState& s) { s.lastStickyClick = SpaceStickyClick{p.id, clock_.seconds()}; });
        const auto eventsBefore = AnalyticsClient::shared().pendingEvents().size();
        c.canvas.keys = keys;
        // The rows are 30 apart, so row 1 starts at y = 50. The case "6 left of second" thus
        // clicks at 14, 60.
        c.click(p, QPointF(20, 20 + 30 * row) + inRow);
        if (!toggles) {
            QVERIFY(c.stickyEdits.isEmpty());
            QCOMPARE(AnalyticsClient::shared().pendingEvents().size(), eventsBefore);
            // A Shift-click selects; a plain click next to the rows is the sticky's second click.
            QVERIFY(c.state().selectedIDs.contains(p.id));
            QCOMPARE(c.state().editingTitleID.has_value(), !keys);
            return;
        }
        // Just the clicked row changes. The text is written anew from the document, which is why
        // it ends in a newline that the original text does not have.
        const QString flipped = row == 0 ? QStringLiteral("- [x] one\n- [x] two\n") : QStringLiteral("- [ ] one\n- [ ] two\n");
        QCOMPARE(c.stickyEdits.size(), 1);
        QCOMPARE(c.stickyEdits.constFirst().first, p.id);
        QCOMPARE(c.stickyEdits.constFirst().second, flipped);
        QCOMPARE(AnalyticsClient::shared().pendingEvents().size(), eventsBefore + 1);
        QCOMPARE(lastEvent()[u"event"].toString(), QStringLiteral("quillory_sticky_item_checked"));
        // The event carries the state after the click: row 0 was open and is now checked, row 1
        // was checked and is now open.
        QCOMPARE(lastEvent()[u"properties"].toObject()[u"checked"].toBool(), row == 0);
        // The toggle clears the stored click, so a quick next click on the sticky starts a new
        // pair and does not open the editor.
        QVERIFY(!c.state().lastStickyClick);
        QCOMPARE(c.state().selectedIDs, QSet<QUuid>{p.id});
        QCOMPARE(c.state().focusedPlacementID, std::optional<QUuid>(p.id));
        QVERIFY(!c.state().editingTitleID);
    }

    void checklistClickInSpreadUsesTheShownFrame() {
        ClickCanvas c;
        QList<SpacePlacement> pile{clickCard(0, 0, ContentKind::sticky, 200, 200), clickCard(0, 0, ContentKind::sticky, 200, 200)};
        const QUuid pileID = uuid::random();
        for (int i = 0; i < pile.size(); ++i) {
            pile[i].pileID = pileID;
            pile[i].pileIndex = i;
        }
        c.open(pile);
        openSpread(c.view(), pileID);
        const SpacePlacement shown = c.view().displayedPlacement(pile[0]);
        c.layer->checklistHits().record(0, QRectF(20, 20, 150, 20), pile[0].id);
        c.layer->checklistHits().record(1, QRectF(20, 50, 150, 20), pile[0].id);
        // 30, 60 inside the card as shown, which falls in row 1: x 20 to 170, y 50 to 70.
        const QPointF at(shown.x + 30, shown.y + 60);
        // Read against the stored frame, the point would hit no row.
        QVERIFY(!c.layer->checklistHits().rowIndex(pile[0].id, at - QPointF(pile[0].x, pile[0].y), 200));
        // The stored placement goes in along with a point on the shown card, so the layer has to
        // look up the displayed frame itself before it searches for a row.
        c.click(pile[0], at);
        QCOMPARE(c.stickyEdits.size(), 1);
        QCOMPARE(c.stickyEdits.constFirst().second, QStringLiteral("- [ ] one\n- [ ] two\n"));
    }

    // Resize drag session

    void resizeCommitsOnceWithTheChangedCards() {
        ClickCanvas c;
        SpacePlacement a = clickCard(0, 0);
        a.textScale = 0.2;  // not text: never reported
        SpacePlacement text = clickCard(400, 0, ContentKind::text);
        text.textScale = 0.2;
        // Selected as well, but so large that the drag leaves its frame as it was. It must be
        // missing from the commit, since only changed frames are sent.
        const SpacePlacement full = clickCard(800, 0, ContentKind::note, 2400, 2400);
        const SpacePlacement unselected = clickCard(0, 400);
        c.open({a, text, full, unselected});
        c.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {a.id, text.id, full.id}; });
        // The first call starts the session and focuses the dragged card, even with no movement
        // yet. Later calls pass the whole translation since the press, not the step since the last
        // call.
        resizeDragChanged(c.view(), QSizeF(0, 0), a, false);
        QCOMPARE(c.state().focusedPlacementID, std::optional<QUuid>(a.id));
        resizeDragChanged(c.view(), QSizeF(50, 50), a, false);
        QCOMPARE(c.view().displayedPlacement(a).width, 250.0);
        resizeDragChanged(c.view(), QSizeF(100, 100), a, false);
        QVERIFY(c.frames.isEmpty());
        // The release counts with its own translation, not the last one reported: 200 + 200 = 400
        // wide and 100 + 100 = 200 high. This is also the one moment when frames go to the host.
        resizeDragEnded(c.view(), QSizeF(200, 100));
        QCOMPARE(c.frames.size(), 1);
        const SpaceFrames& frames = c.frames.constFirst();
        QCOMPARE(QSet<QUuid>(frames.keyBegin(), frames.keyEnd()), (QSet<QUuid>{a.id, text.id}));
        // The text scale stays empty for the note although its placement carries 0.2; the text
        // card's frame does report one.
        QCOMPARE(frames.value(a.id), (SpaceFrame{0, 0, 400, 200, std::nullopt}));
        QCOMPARE(frames.value(text.id).width, 400.0);
        QVERIFY(frames.value(text.id).textScale);
        QVERIFY(!c.state().resizeSession);
    }

    void resizeWithoutChangeSendsNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("press and release") << false;
        QTest::newRow("escape, then release") << true;
    }
    void resizeWithoutChangeSendsNothing() {
        QFETCH(bool, escape);
        ClickCanvas c;
        const SpacePlacement p = clickCard(0, 0);
        c.open({p});
        resizeDragChanged(c.view(), QSizeF(0, 0), p, false);
        QVERIFY(c.state().resizeSession);
        if (escape) {
            // The drag would make the card 260 wide. Escape puts it back to 200 and the session
            // stays, marked as cancelled, so that further movement up to the release is ignored.
            resizeDragChanged(c.view(), QSizeF(60, 0), p, false);
            QVERIFY(handleCardEscapeKey(c.view(), p, false));
            QCOMPARE(c.view().displayedPlacement(p).width, 200.0);
            resizeDragChanged(c.view(), QSizeF(90, 0), p, false);
            QCOMPARE(c.view().displayedPlacement(p).width, 200.0);
        }
        resizeDragEnded(c.view(), QSizeF(escape ? 90 : 0, 0));
        QVERIFY(c.frames.isEmpty());
        QVERIFY(!c.state().resizeSession);
    }

    // Keys and accessibility

    void optionArrowsResize_data() {
        // One press changes one side by 24: 200 - 24 = 176, 200 + 24 = 224, 100 - 24 = 76, 100 +
        // 24 = 124. Shift does not change the step. Without Alt the key is reported as not
        // handled, and the size in that row is not read.
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QSizeF>("size");
        const Qt::KeyboardModifiers alt(Qt::AltModifier);
        QTest::newRow("left") << int(Qt::Key_Left) << alt << true << QSizeF(176, 100);
        QTest::newRow("right") << int(Qt::Key_Right) << alt << true << QSizeF(224, 100);
        QTest::newRow("up") << int(Qt::Key_Up) << alt << true << QSizeF(200, 76);
        QTest::newRow("down") << int(Qt::Key_Down) << alt << true << QSizeF(200, 124);
        QTest::newRow("shift right") << int(Qt::Key_Right) << (alt | Qt::ShiftModifier) << true << QSizeF(224, 100);
        QTest::newRow("plain right") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << false << QSizeF();
    }
    void optionArrowsResize() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(bool, handled);
        QFETCH(QSizeF, size);
        ClickCanvas c;
        const SpacePlacement p = clickCard(0, 0);
        c.open({p});
        QCOMPARE(handleCardArrowKey(c.view(), p, key, keys), handled);
        QCOMPARE(c.frames.size(), handled ? 1 : 0);
        if (handled) QCOMPARE(QSizeF(c.frames[0].value(p.id).width, c.frames[0].value(p.id).height), size);
    }

    // Returning true without sending frames means the key is used up here, so the caller does not
    // go on to treat it as some other command.
    void optionArrowOnClosedPileIsHandledAndChangesNothing() {
        ClickCanvas c;
        QList<SpacePlacement> pile{clickCard(0, 0), clickCard(0, 0)};
        const QUuid pileID = uuid::random();
        for (int i = 0; i < pile.size(); ++i) {
            pile[i].pileID = pileID;
            pile[i].pileIndex = i;
        }
        c.open(pile);
        QVERIFY(handleCardArrowKey(c.view(), pile[1], Qt::Key_Right, Qt::AltModifier));
        // The second case uses a card outside any pile, so it is the running interaction and not a
        // pile that stops the resize.
        c.view().changeState([](SpaceViewState& s) { s.isCardInteracting = true; });
        QVERIFY(handleCardArrowKey(c.view(), clickCard(0, 0), Qt::Key_Right, Qt::AltModifier));
        QVERIFY(c.frames.isEmpty());
    }

    // Each Escape undoes one level: first the open spread, then the running resize, then the
    // selection of several cards, which shrinks to this card. With nothing left, the key is
    // reported as not handled.
    void escapeLadder() {
        ClickCanvas c;
        QList<SpacePlacement> placements{clickCard(0, 0), clickCard(0, 0), clickCard(400, 0), clickCard(800, 0)};
        const QUuid pileID = uuid::random();
        for (int i = 0; i < 2; ++i) {
            placements[i].pileID = pileID;
            placements[i].pileIndex = i;
        }
        c.open(placements);
        const SpacePlacement& a = placements[2];
        const SpacePlacement& b = placements[3];
        openSpread(c.view(), pileID);
        c.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {a.id, b.id}; });
        resizeDragChanged(c.view(), QSizeF(30, 0), a, false);
        // A lambda, so that isMultiSelecting() is read afresh on each press; the selection changes
        // along the way.
        auto escape = [&] { return handleCardEscapeKey(c.view(), a, c.layer->isMultiSelecting()); };
        QVERIFY(escape());
        QVERIFY(!c.state().spread);
        QVERIFY(!static_cast<const SpaceResizeSession&>(*c.state().resizeSession).isCancelled);
        QCOMPARE(c.state().selectedIDs.size(), 2);
        QVERIFY(escape());
        QVERIFY(static_cast<const SpaceResizeSession&>(*c.state().resizeSession).isCancelled);
        // A cancelled session lasts until the release. Ending it here lets the next Escape get to
        // the selection.
        resizeDragEnded(c.view(), QSizeF(30, 0));
        QVERIFY(escape());
        QCOMPARE(c.state().selectedIDs, QSet<QUuid>{a.id});
        QVERIFY(!escape());
        QVERIFY(c.frames.isEmpty());
    }

    // Escape reaches the focused card while a handle of that card holds the pointer.
    void escapeReachesTheCardDuringAHandleDrag() {
        ClickCanvas c;
        const SpacePlacement p = clickCard(0, 0);
        c.open({p});
        SpaceCardView* view = c.layer->card(p.id);
        QVERIFY(view);
        // A child of the card view, which deletes it. At 170, 70 it sits near the bottom-right
        // corner of the 200 x 100 card.
        auto* handle = new SpaceResizeHandle(1, view);
        handle->setPos(170, 70);
        handle->onDrag = [&](QSizeF translation, bool ended) {
            if (ended)
                resizeDragEnded(c.view(), translation);
            else
                resizeDragChanged(c.view(), translation, p, false);
        };
        // The point is taken inside the handle and mapped through the scene to the viewport, so
        // the press hits it wherever the canvas is scrolled.
        const QPoint press = c.view().mapFromScene(handle->mapToScene(QPointF(10, 10)));
        QTest::mousePress(c.view().viewport(), Qt::LeftButton, {}, press);
        QCOMPARE(c.view().scene()->mouseGrabberItem(), handle);
        QVERIFY(c.state().isResizing);
        QTest::mouseMove(c.view().viewport(), press + QPoint(40, 0));
        QCOMPARE(c.view().displayedPlacement(p).width, 240.0);
        // The handle has grabbed the mouse, but keys follow the focus, so Escape has to find its
        // way to the card. The width drops from 240 to 200 while the button is still down.
        QTest::keyClick(c.view().viewport(), Qt::Key_Escape);
        QCOMPARE(c.view().displayedPlacement(p).width, 200.0);
        QTest::mouseRelease(c.view().viewport(), Qt::LeftButton, {}, press + QPoint(60, 0));
        QVERIFY(c.frames.isEmpty());
        QVERIFY(!c.state().isResizing);
        QVERIFY(!c.state().resizeSession);
    }

    void accessibilityActions() {
        ClickCanvas c;
        const SpacePlacement p = clickCard(0, 0);
        c.open({p});
        QAccessibleInterface* card = QAccessible::queryAccessibleInterface(c.layer->card(p.id));
        QVERIFY(card);
        QCOMPARE(card->text(QAccessible::Name), QStringLiteral("Open Groceries"));
        QAccessibleActionInterface* actions = card->actionInterface();
        QVERIFY(actions);
        // The first action is the one that opens the card; it is left out here and run at the end
        // of the test.
        const QStringList named = actions->actionNames().mid(1);
        QCOMPARE(named, (QStringList{QStringLiteral("Delete"), QStringLiteral("Increase size"),
                                     QStringLiteral("Decrease size")}));
        actions->doAction(named[1]);
        actions->doAction(named[2]);
        QCOMPARE(c.frames.size(), 2);
        // Both sizes are counted from 200 x 100, with 24 added to or taken from each side. The
        // decrease gives 176 x 76 and not 200 x 100 because the recording host did not store the
        // enlarged frame.
        QCOMPARE(c.frames[0].value(p.id), (SpaceFrame{0, 0, 224, 124, std::nullopt}));
        QCOMPARE(c.frames[1].value(p.id), (SpaceFrame{0, 0, 176, 76, std::nullopt}));
        actions->doAction(actions->actionNames().constFirst());
        QCOMPARE(c.opened.size(), 1);
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included at
// the end, where the class is complete.
QUILLORY_TEST_MAIN(CardClicksTest)
#include "tst_card_clicks.moc"
