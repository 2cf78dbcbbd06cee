/*
 * Checks what the canvas draws on and around its cards, from resize zones, drop rings and captions
 * to the selection bar, hints and folder title, and how cards fly off when sent to another space.
 * Most tests open a list of placements in an OverlayCanvas, change the view state through state(),
 * and then read back the overlays of a card. Others call the rule functions directly and need no
 * canvas. A manual clock, installed before each test and removed after it, moves timed effects on
 * by exact amounts. The fixture's callbacks append what they receive to lists, so a test can check
 * both the values and how often they arrived.
 */
#include "canvas/SpaceViewFixture.h"
#include "canvas/cards/CardPiles.h"

#include "canvas/SpaceFolderCloseButton.h"
#include "canvas/SpaceFolderTitle.h"
#include "canvas/SpaceSendToSpace.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCanvasHints.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardCaption.h"
#include "canvas/cards/SpaceCardDragging.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceCardOverlays.h"
#include "canvas/cards/SpaceCardPointer.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpaceResizeHandle.h"
#include "canvas/cards/SpaceSelectionBar.h"
#include "canvas/cards/SpaceSpreadOverlay.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/CardBadge.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PlayfulText.h"
#include "ui/kit/PressableButton.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QPromise>

using namespace quillory;

namespace {

// Each call draws a new random id, so cards with equal arguments are still different cards. Later
// expectations rest on the default size: a caption at y 160 is the card's height, and a strip 96
// wide is 40% of 240.
SpacePlacement overlayCard(double x, double y, PlacedContent content = {}, double width = 240, double height = 160) {
    SpacePlacement p;
    p.id = uuid::random();
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.content = std::move(content);
    return p;
}

PlacedContent overlayTextContent() { return {PlacedText{QStringLiteral("Words")}}; }
// Without an argument the folder has no colour; tests pass a string to try a known or an unknown
// preset id.
PlacedContent folderContent(std::optional<QString> colour = std::nullopt) {
    Folder folder;
    folder.name = QStringLiteral("Trip");
    folder.color = std::move(colour);
    return {folder};
}
PlacedContent fileContent() { return {PlacedFile{uuid::random()}}; }

// The lambda runs for the pile's cards, which all start at the same spot. The tests take the last
// returned id as the top card of the pile.
QList<QUuid> addOverlayPile(QList<SpacePlacement>& placements, int count, double x, double y) {
    return test::addPile(placements, count, [&] { return overlayCard(x, y); });
}

// A canvas drawing through the card layer, recording renames and moves.
struct OverlayCanvas {
    test::Canvas canvas;
    // Not owned: the view takes the layer over in the constructor, so this pointer is good only as
    // long as the canvas keeps that layer.
    SpaceCanvasCardLayer* layer;
    QList<QString> renames;
    QList<QSet<QUuid>> moves;
    // The promise behind the latest move. A test finishes it by hand to decide when the move ends
    // and with which result; a further move replaces it, and a QPromise destroyed unfinished
    // cancels its future.
    std::shared_ptr<QPromise<bool>> pendingMove;

    // The callbacks installed here capture this, so an OverlayCanvas must stay where it was built
    // and must not be copied or moved.
    OverlayCanvas() {
        auto made = makeSpaceCardLayer();
        // The raw pointer has to be taken before the next line moves the layer away, since made is
        // empty afterwards.
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        // Starts from the callbacks already set and replaces three of them, so the others stay as
        // the base fixture left them.
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.cardCaption = [](const SpacePlacement& p) -> std::optional<QString> {
            // Only files have a caption text here. Notes, folders and other kinds return nothing,
            // which the caption test uses to show that no caption is built for them.
            if (p.content.kind() != PlacedContent::Kind::file) return std::nullopt;
            return QStringLiteral("Report.pdf");
        };
        callbacks.onRename = [this](const SpacePlacement&, const QString& name) {
            renames.append(name);
            // The future is already finished and successful, so a rename never waits in these
            // tests.
            return QtFuture::makeReadyFuture(std::expected<void, QString>());
        };
        callbacks.onMoveToSpace = [this](const QSet<QUuid>& ids, const QUuid&) {
            moves.append(ids);
            pendingMove = std::make_shared<QPromise<bool>>();
            // Started but not finished: the sender sees a move in progress until the test adds a
            // result.
            pendingMove->start();
            return pendingMove->future();
        };
        canvas.view->setCallbacks(callbacks);
    }
    SpaceView& view() { return *canvas.view; }
    void open(const QList<SpacePlacement>& placements, SpaceViewInputs inputs = {}) {
        Space space;
        space.placements = placements;
        canvas.open(space, std::move(inputs));
    }
    // Settles after the change so that the overlays have caught up before the caller reads them.
    void state(const std::function<void(SpaceViewState&)>& change) {
        view().changeState(change);
        test::Canvas::settle();
    }
    // Dereferences the card without a check, so the id must belong to a card on the canvas.
    SpaceCardOverlays& overlays(const QUuid& id) { return layer->card(id)->overlays(); }
};

// Takes null as well: an overlay that was never built counts as not shown. Tests that need to tell
// "absent" from "hidden" check the pointer itself.
bool shown(const QGraphicsItem* item) { return item && item->isVisible(); }

}  // namespace

class CardOverlaysTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test and each data row. Reduced motion is shared state, so it
    // is set back here in case a test stopped while it was on.
    void init() {
        KitClock::setCurrent(&clock_);
        Appearance::current().setReduceMotion(false);
    }
    // The installed clock is a member of this object, so the pointer to it is withdrawn when a
    // test ends.
    void cleanup() { KitClock::setCurrent(nullptr); }

    void handleRule_data() {
        QTest::addColumn<SpaceCardLayerFlags>("flags");
        QTest::addColumn<bool>("zones");
        SpaceCardLayerFlags ready;
        ready.isReady = true;
        ready.isHovered = true;
        QTest::newRow("hovered") << ready << true;
        // This copy carries over to the next two rows, so their order matters: "focused" and "own
        // resize" both run with the hover off, which shows that each flag alone is enough.
        SpaceCardLayerFlags f = ready;
        f.isHovered = false;
        QTest::newRow("at rest") << f << false;
        f.isFocused = true;
        QTest::newRow("focused") << f << true;
        f.isFocused = false;
        // A fast drag can leave the card behind the pointer; the zones must stay while its own
        // handle is doing the resizing.
        f.isResizedByOwnHandle = true;
        QTest::newRow("own resize, pointer gone") << f << true;
        // From here each row starts again from the hovered, ready card and changes one flag, so
        // that flag alone must hide the zones despite the hover.
        f = ready;
        f.isReady = false;
        QTest::newRow("not ready") << f << false;
        f = ready;
        f.isEditingAny = true;
        QTest::newRow("editing") << f << false;
        f = ready;
        f.isDragged = true;
        QTest::newRow("dragged") << f << false;
        f = ready;
        f.isInClosedPile = true;
        QTest::newRow("closed pile") << f << false;
    }
    void handleRule() {
        QFETCH(SpaceCardLayerFlags, flags);
        QFETCH(bool, zones);
        QCOMPARE(showsResizeZones(flags), zones);
    }

    void layerSizes() {
        // The strip takes 40% of the card's width but at least 30: a width of 50 would give 20 and
        // is raised to 30, 75 gives exactly 30, and 200 gives 80.
        QCOMPARE(textBottomStripWidth(50), 30.0);
        QCOMPARE(textBottomStripWidth(75), 30.0);
        QCOMPARE(textBottomStripWidth(200), 80.0);
        QCOMPARE(dropTargetRingWidth(0.5), 6.0);
        SpaceResizeHandle corner(0.5);
        QCOMPARE(corner.side(), 60.0);
        QCOMPARE(dropTargetBadgeText(PlacedContent{}, false), std::optional(QStringLiteral("Stack")));
        QCOMPARE(dropTargetBadgeText(PlacedContent{}, true), std::optional(QStringLiteral("Add to pile")));
        // Folders and boards get no badge text, and the flag that turns "Stack" into "Add to pile"
        // makes no difference for a board.
        QVERIFY(!dropTargetBadgeText(folderContent(), false));
        QVERIFY(!dropTargetBadgeText(PlacedContent{Board{}}, true));
        QVERIFY(isColoredFolder(folderContent(FolderGradient::presets().constFirst().id)));
        // A colour id that matches no preset counts as no colour at all.
        QVERIFY(!isColoredFolder(folderContent(QStringLiteral("no-such-preset"))));
    }

    void zonesAndButtonsOnTheCanvas() {
        OverlayCanvas c;
        const SpacePlacement note = overlayCard(0, 0);
        const SpacePlacement text = overlayCard(400, 0, overlayTextContent());
        const SpacePlacement folder = overlayCard(0, 400, folderContent(), 300, 240);
        const SpacePlacement board = overlayCard(400, 400, PlacedContent{Board{}});
        c.open({note, text, folder, board});
        // Nothing is focused or hovered yet, so the card is at rest and its zone must be out of
        // sight.
        QVERIFY(!shown(c.overlays(note.id).cornerZone()));
        c.state([&](SpaceViewState& s) { s.focusedPlacementID = note.id; });
        QVERIFY(shown(c.overlays(note.id).cornerZone()));
        // The bottom strip belongs to text cards; a focused note gets the corner without it.
        QVERIFY(!shown(c.overlays(note.id).bottomStrip()));
        QVERIFY(c.overlays(note.id).cornerZone()->cursor().shape() == Qt::ArrowCursor);
        c.state([&](SpaceViewState& s) { s.focusedPlacementID = text.id; });
        QVERIFY(!shown(c.overlays(note.id).cornerZone()));
        // Kept across the state changes below, so the check after the title edit reads the same
        // overlays that were visible here.
        SpaceCardOverlays& textLayers = c.overlays(text.id);
        QVERIFY(shown(textLayers.cornerZone()) && shown(textLayers.bottomStrip()) && shown(textLayers.edgeStrip()));
        QCOMPARE(textLayers.bottomStrip()->boundingRect().width(), 96.0);

        // The folder is neither focused nor hovered: its open button shows at rest, unlike the
        // resize zones.
        QVERIFY(shown(c.overlays(folder.id).openButton()));
        // Checks for null rather than hidden, because a board must not have the button at all.
        QVERIFY(!c.overlays(board.id).openButton());
        // The text card keeps the focus while another card's title is edited. An edit anywhere
        // hides the zones and the folder button.
        c.state([&](SpaceViewState& s) { s.editingTitleID = note.id; });
        QVERIFY(!shown(textLayers.cornerZone()));
        QVERIFY(!shown(c.overlays(folder.id).openButton()));
        // The edit is ended in the same step as the drag starts. Otherwise the button would still
        // be hidden by the edit and the check would say nothing about dragging.
        c.state([&](SpaceViewState& s) {
            s.editingTitleID.reset();
            s.draggingIDs = {folder.id};
        });
        QVERIFY(!shown(c.overlays(folder.id).openButton()));
    }

    void pilesAndDropTargets() {
        OverlayCanvas c;
        QList<SpacePlacement> placements;
        const QList<QUuid> seven = addOverlayPile(placements, 7, 0, 0);
        const QList<QUuid> two = addOverlayPile(placements, 2, 600, 0);
        const SpacePlacement free = overlayCard(0, 500);
        const SpacePlacement folder = overlayCard(600, 500, folderContent());
        placements << free << folder;
        c.open(placements);
        const SpaceCardView* top = c.layer->card(seven.last());
        QCOMPARE(top->shown().pileCount, 7);
        // The cards under the top one, nearest first. Of the six below, only four are listed,
        // while pileCount still reports all seven.
        const QList<QUuid> below{seven[5], seven[4], seven[3], seven[2]};
        QList<QUuid> shownBelow;
        for (const SpacePlacement& p : top->shown().pileBelow) shownBelow.append(p.id);
        QCOMPARE(shownBelow, below);
        QCOMPARE(c.layer->card(two.last())->shown().pileBelow.size(), 1);
        QCOMPARE(c.layer->card(two.last())->shown().pileCount, 2);

        // Makes a card the drop target, gives the ring 0.2 s to appear, and reports one of three
        // outcomes: "no ring", the badge's text, or a null string for a ring without a badge.
        const auto badgeOn = [&](const QUuid& id) -> QString {
            c.state([&](SpaceViewState& s) { s.dropTargetID = id; });
            clock_.advance(0.2);
            SpaceCardOverlays& layers = c.overlays(id);
            if (!shown(layers.dropRing())) return QStringLiteral("no ring");
            return layers.dropBadge()->isVisible() ? layers.dropBadge()->fields().text : QString();
        };
        QCOMPARE(badgeOn(free.id), QStringLiteral("Stack"));
        QCOMPARE(badgeOn(seven.last()), QStringLiteral("Add to pile"));
        // A folder takes the ring but no badge, which is a different answer from "no ring".
        QCOMPARE(badgeOn(folder.id), QString());
        QVERIFY(!shown(c.overlays(free.id).dropRing()));  // the ring left the card it left
        QVERIFY(QFile::exists(test::saveGrab(*c.canvas.window, QStringLiteral("card-chrome-pile"))));
    }

    void caption() {
        OverlayCanvas c;
        const SpacePlacement file = overlayCard(0, 0, fileContent());
        const SpacePlacement other = overlayCard(400, 0, fileContent());
        const SpacePlacement note = overlayCard(0, 400);
        c.open({file, other, note});
        // At rest a file shows no caption, even though it has caption text.
        QVERIFY(!shown(c.overlays(file.id).caption()));
        c.state([&](SpaceViewState& s) { s.focusedPlacementID = note.id; });
        QVERIFY(!c.overlays(note.id).caption());  // no caption text: never one
        c.state([&](SpaceViewState& s) { s.focusedPlacementID = file.id; });
        SpaceCardCaption* caption = c.overlays(file.id).caption();
        QVERIFY(shown(caption));
        QCOMPARE(caption->opacity(), 1.0);  // a focused card's caption does not fade in
        QCOMPARE(caption->shownText(), QStringLiteral("Report.pdf"));
        // The caption starts at the card's bottom left corner: the position is relative to the
        // card, which is 160 high.
        QCOMPARE(caption->pos(), QPointF(0, 160));

        caption->fields().setEditing(true);
        test::Canvas::settle();
        // Starting the edit in the caption has to reach the view state, because other overlays
        // look there to learn that a rename is running.
        QCOMPARE(c.view().state().editingTitleID, file.id);
        QVERIFY(caption->editor());
        // Hovering brings up the second file's caption while the first is still being edited, so
        // there is a caption to find disabled.
        c.layer->hover().setHoveredCard(other.id);
        test::Canvas::settle();
        QVERIFY(!c.overlays(other.id).caption()->isEnabled());  // another rename runs

        // Switching windows keeps the rename open; Return commits once, trimmed.
        caption->editor()->setPlainText(QStringLiteral("  Q3 report  "));
        // Sent straight to the editor through the scene, so the test needs no second window to
        // take the focus.
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        c.view().scene()->sendEvent(caption->editor(), &away);
        QVERIFY(caption->editor());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        c.view().scene()->sendEvent(caption->editor(), &enter);
        test::Canvas::settle();
        // One entry with the outer spaces gone: neither the earlier loss of focus nor the closing
        // of the editor added another.
        QCOMPARE(c.renames, QList<QString>{QStringLiteral("Q3 report")});
        QVERIFY(!c.view().state().editingTitleID);
    }

    void selectionCountAndBar() {
        OverlayCanvas c;
        QList<SpacePlacement> placements;
        const QList<QUuid> pile = addOverlayPile(placements, 5, 0, 0);
        const SpacePlacement free = overlayCard(600, 0);
        placements << free;
        c.open(placements);
        const SpacePileMembers piles(placements);
        QSet<QUuid> all(pile.cbegin(), pile.cend());
        all.insert(free.id);
        // A fully selected pile counts as one item, so five piled cards and one free card make 2.
        QCOMPARE(selectedItemCount(all, placements, piles, std::nullopt), 2);
        // Two of five cards do not select the pile, and piled cards are not counted singly, hence
        // 0.
        QCOMPARE(selectedItemCount({pile[0], pile[1]}, placements, piles, std::nullopt), 0);
        // An id with no placement belongs to no pile and counts as one item.
        QCOMPARE(selectedItemCount({uuid::random()}, placements, piles, std::nullopt), 1);

        SpaceSelectionBar* bar = c.layer->selectionBar();
        QVERIFY(!bar->isShown());
        c.state([&](SpaceViewState& s) { s.selectedIDs = all; });
        // Gives the bar time to come in before its visibility is checked.
        clock_.advance(0.3);
        QVERIFY(bar->isShown() && bar->isVisible());
        QCOMPARE(bar->countText(), QStringLiteral("2 selected"));
        QCOMPARE(bar->geometry().top(), SpaceSelectionBar::topPadding);
        // Clearing works through the view state: the button empties the selection, and the bar
        // goes because nothing is selected.
        bar->clearButton()->click();
        test::Canvas::settle();
        QVERIFY(c.view().state().selectedIDs.isEmpty());
        QVERIFY(!bar->isShown());
        // An open spread shows its own header in the bar's place.
        openSpread(c.view(), *placements.constFirst().pileID);
        test::Canvas::settle();
        // The selection is empty by now, so it is the open spread alone that keeps the bar up.
        QVERIFY(bar->isShown() && bar->spreadOverlay()->isVisible());
        QCOMPARE(bar->spreadOverlay()->countText(), QStringLiteral("Pile of 5"));
    }

    void hoverPointer() {
        // A width of 200 puts the pointer at x 50 a quarter of the way across, 50 / 200 = 0.25.
        SpacePlacement file = overlayCard(0, 0, fileContent(), 200, 100);
        // Less than one unit wide: the divisor is held at 1, so x 0.25 gives 0.25 and not 0.5.
        SpacePlacement thin = overlayCard(0, 0, fileContent(), 0.5, 100);
        SpaceCardPointer& pointer = SpaceCardPointer::shared();
        trackCardPointer(overlayCard(0, 0), overlayCard(0, 0), QPointF(50, 10));  // not a file: nothing
        // The tracker is shared by the whole process and may still hold a card from an earlier
        // test, so this checks only that the file was not recorded.
        QVERIFY(pointer.cardID() != std::optional(file.id));
        trackCardPointer(file, file, QPointF(50, 10));
        QCOMPARE(pointer.fractionForCard(file.id), std::optional(0.25));
        trackCardPointer(thin, thin, QPointF(0.25, 10));
        QCOMPARE(pointer.fractionForCard(thin.id), std::optional(0.25));  // divided by 1
        trackCardPointer(file, file, std::nullopt);                       // left long ago: the neighbour stays
        QCOMPARE(pointer.cardID(), std::optional(thin.id));
        // Leaving clears the tracker only when it comes from the card that is currently recorded,
        // as here.
        trackCardPointer(thin, thin, std::nullopt);
        QVERIFY(!pointer.cardID());
    }

    void hints_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<SpaceHintLines>("lines");
        // The hours sit at the changes between greetings: 4 is still night and 5 is morning, 11 is
        // still morning and 12 is afternoon, and evening has begun by 17.
        QTest::newRow("11") << 11 << SpaceHintLines::morning;
        QTest::newRow("12") << 12 << SpaceHintLines::afternoon;
        QTest::newRow("17") << 17 << SpaceHintLines::evening;
        QTest::newRow("4") << 4 << SpaceHintLines::night;
        QTest::newRow("5") << 5 << SpaceHintLines::morning;
    }
    void hints() {
        QFETCH(int, hour);
        QFETCH(SpaceHintLines, lines);
        QCOMPARE(greetingLines(hour), lines);
    }

    void hintsOnTheCanvas() {
        OverlayCanvas c;
        c.open({});
        SpaceCanvasHint& space = c.layer->emptySpaceHintView();
        QCOMPARE(space.lines().size(), 3);
        QCOMPARE(space.instruction(), SpaceCanvasHint::instructionText());
        QVERIFY(space.playfulText()->fields().isActive);
        QVERIFY(QFile::exists(test::saveGrab(*c.canvas.window, QStringLiteral("card-chrome-empty-space"))));
        // Drawing a selection rectangle on the empty canvas must stop the moving text without
        // taking the hint away.
        c.state([](SpaceViewState& s) { s.marquee = QRectF(0, 0, 10, 10); });
        QVERIFY(!space.playfulText()->fields().isActive);  // lines hold still, the hint stays
        QVERIFY(c.layer->emptySpaceHint()->isVisible());
        c.state([](SpaceViewState& s) { s.marquee.reset(); });

        // The same canvas now shows an empty level inside a folder, which has a hint view of its
        // own, separate from the empty space's.
        c.canvas.change([](SpaceViewInputs& in) { in.folder = SpaceFolderLevel{QStringLiteral("Ideas"), true, {}, {}, {}}; });
        QVERIFY(c.layer->emptyLevelHint()->isVisible());
        QCOMPARE(c.layer->emptyLevelHintView().lines(), hintLines(SpaceHintLines::board));
        QCOMPARE(c.layer->emptyLevelHint()->boundingRect().width(), double(SpaceCanvasHint::levelWidth));
        QVERIFY(QFile::exists(test::saveGrab(*c.canvas.window, QStringLiteral("card-chrome-empty-board"))));
    }

    // The greeting's column is narrow for its font: a phrase that wraps must get the rows it
    // wraps to, at every time of day, or its lines are cut off top and bottom.
    void greetingLinesFitTheirColumn_data() {
        QTest::addColumn<int>("hour");
        // One hour from inside each of the four greetings, so that the lines of all of them are
        // measured.
        QTest::newRow("morning") << 8;
        QTest::newRow("afternoon") << 14;
        QTest::newRow("evening") << 19;
        QTest::newRow("night") << 2;
    }
    void greetingLinesFitTheirColumn() {
        QFETCH(int, hour);
        // Set before the canvas is built, so the hint finds this hour when it picks its greeting.
        clock_.setNow(QDateTime(QDate(2026, 12, 15), QTime(hour, 0)));
        OverlayCanvas c;
        c.open({});
        SpaceCanvasHint& space = c.layer->emptySpaceHintView();
        const PlayfulText& text = *space.playfulText();
        QCOMPARE(space.lines(), hintLines(greetingLines(hour)));
        const QFontMetricsF metrics(text.fields().font);
        for (const QString& line : space.lines()) {
            // Measures with the widget's own font, width and alignment. The rectangle is 100000
            // high so that only the width limits the text and the result is the full height of the
            // wrapped rows.
            const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, text.width(), 100000),
                                                        int(text.fields().alignment) | Qt::TextWordWrap, line);
            QVERIFY2(wrapped.height() <= text.height(), qPrintable(line));
        }
        // The column on the canvas holds the text and the instruction under it.
        const QRectF column = c.layer->emptySpaceHint()->boundingRect();
        QVERIFY(column.height() >= space.height());
        const QList<QLabel*> labels = space.findChildren<QLabel*>();
        // The instruction is found among the child labels by its text, so its position can be
        // compared with the greeting's.
        const auto instruction = std::find_if(labels.begin(), labels.end(), [](QLabel* label) {
            return label->text() == SpaceCanvasHint::instructionText();
        });
        QVERIFY(instruction != labels.end());
        QVERIFY(text.geometry().bottom() < (*instruction)->geometry().top());
    }

    void sendToSpaceFliesAndComesBack() {
        OverlayCanvas c;
        const SpacePlacement a = overlayCard(0, 0), b = overlayCard(400, 0);
        c.open({a, b});
        // An id with no card on the canvas: it cannot fly, but it must still be handed to the move
        // callback.
        const QUuid stranger = uuid::random();
        const QSizeF viewport = c.view().state().viewportSize;
        QFuture<void> done = sendToSpace(c.view(), {a.id, stranger}, uuid::random());
        QCOMPARE(c.view().state().departingIDs, QSet<QUuid>{a.id});
        // The target is a fixed point in the view, 188 from the left and 42 above the bottom,
        // converted to world coordinates so that it is right at the current pan and zoom.
        QCOMPARE(c.view().state().departureTarget, c.view().worldPoint(QPointF(188, viewport.height() - 42)));
        clock_.advance(0.3);
        QVERIFY(c.moves.isEmpty());  // still flying
        // Brings the total to 0.35 s. The move is asked for between 0.3 and 0.35 s, once the
        // flight is over.
        clock_.advance(0.05);
        QCOMPARE(c.moves, (QList<QSet<QUuid>>{{a.id, stranger}}));  // the caller's ids
        // A result of false means that the cards did not move, so they must come back to this
        // canvas.
        c.pendingMove->addResult(false);
        c.pendingMove->finish();
        test::Canvas::settle();
        QVERIFY(c.view().state().departingIDs.isEmpty());
        // The returned future covers flight and move together and is finished only now that the
        // callback's future has a result.
        QVERIFY(done.isFinished());
        // It grows back over 0.2 s.
        const SpaceCardView* view = c.layer->card(a.id);
        // Halfway through the return, so the scale must lie strictly between the small size of the
        // flight and full size.
        clock_.advance(0.1);
        QVERIFY(view->shownScale() > 0.12 && view->shownScale() < 1);
        clock_.advance(0.15);
        QCOMPARE(view->shownScale(), 1.0);
        QCOMPARE(view->opacity(), 1.0);

        // Under reduced motion nothing flies; the callback still runs.
        Appearance::current().setReduceMotion(true);
        sendToSpace(c.view(), {b.id}, uuid::random());
        QVERIFY(c.view().state().departingIDs.isEmpty());
        // Checked with no clock step and no settling: without a flight the callback runs during
        // the call itself.
        QCOMPARE(c.moves.size(), 2);
        Appearance::current().setReduceMotion(false);
    }

    void levelTitle() {
        OverlayCanvas c;
        QStringList renames;
        // The callback records the name but does not change the level, so the title goes on
        // showing "Trip" after each rename.
        SpaceFolderLevel level{QStringLiteral("Trip"), false, [&](const QString& n) { renames << n; }, {}, {}};
        c.open({overlayCard(0, 0), overlayCard(300, 60, folderContent(), 300, 240)}, SpaceViewInputs{});
        c.canvas.change([&](SpaceViewInputs& in) { in.folder = level; });
        // The title reacts to focus and keys, so the window must really be active before it is
        // clicked.
        c.view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.view().window()));
        SpaceFolderTitle& title = *c.view().folderTitle();
        QVERIFY(!title.isEditing());
        QCOMPARE(title.shownName(), QStringLiteral("Trip"));

        // Clicks into the title, types a name and presses a key; key 0 leaves the edit open for
        // the caller to end. A failed check in here leaves only the lambda, so the test continues
        // after it.
        const auto edit = [&](const QString& typed, int key) {
            QTest::mouseClick(&title, Qt::LeftButton);
            QVERIFY(title.isEditing());
            QCOMPARE(title.text(), QStringLiteral("Trip"));  // each edit starts from the name
            title.setText(typed);
            if (key) QTest::keyClick(&title, Qt::Key(key));
        };
        // None of these three may rename: a blank name, the old name with spaces around it, and an
        // edit dropped with Escape.
        edit(QStringLiteral(" \t "), Qt::Key_Return);
        edit(QStringLiteral(" Trip "), Qt::Key_Return);
        edit(QStringLiteral("Paris"), Qt::Key_Escape);
        QVERIFY(renames.isEmpty());
        // Switching windows does not commit; Return then the loss of focus renames once.
        edit(QStringLiteral("  Rome \n"), 0);
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(&title, &away);
        QVERIFY(title.isEditing());
        QTest::keyClick(&title, Qt::Key_Return);
        // Return has already ended the edit, so this loss of focus has nothing left to commit and
        // must not add a second "Rome".
        QFocusEvent clickedElsewhere(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(&title, &clickedElsewhere);
        QCOMPARE(renames, QStringList{QStringLiteral("Rome")});
        // A click elsewhere commits.
        edit(QStringLiteral("Oslo"), 0);
        QCoreApplication::sendEvent(&title, &clickedElsewhere);
        QCOMPARE(renames, (QStringList{QStringLiteral("Rome"), QStringLiteral("Oslo")}));

        // The close button's drop area stays put at every zoom.
        QCOMPARE(SpaceFolderCloseButton::dropArea(), QRectF(4, 4, 76, 76));
        // The button's own area and the area used for exit targeting must be the same rectangle,
        // or cards would drop beside what lights up.
        QCOMPARE(SpaceFolderCloseButton::dropArea(), exitTargetArea);
        c.state([](SpaceViewState& s) { s.isExitTargeted = true; });
        // One second is ample for the growth to end, so the scale can be compared with its final
        // value of 1.15.
        clock_.advance(1);
        QVERIFY(qFuzzyCompare(c.view().folderCloseButton()->dropScale(), 1.15));
        QVERIFY(QFile::exists(test::saveGrab(*c.canvas.window, QStringLiteral("card-chrome-open-level"))));
    }

private:
    // One clock serves the whole run. init() installs it again for each test but does not reset
    // its time, so tests should count on the time they add and set the hour themselves where it
    // matters.
    ManualClock clock_;
};

QUILLORY_TEST_MAIN(CardOverlaysTest)
#include "tst_card_overlays.moc"
