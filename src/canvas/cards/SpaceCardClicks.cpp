/*
 * Decides what a click on a card does. cardClicked offers the click to a sticky's checklist first,
 * and only when no row was toggled does handleCardClick select the card, spread its pile or
 * activate it. Both paths write the selection through view.changeState. The first click on a card
 * that needs two is kept in lastStickyClick, so the pairing lives in the view state and not here.
 */
#include "canvas/cards/SpaceCardClicks.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardActions.h"
#include "canvas/cards/SpaceCardDragging.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "canvas/cards/StickyChecklistHits.h"
#include "platform/AnalyticsEvent.h"
#include "ui/kit/KitClock.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace quillory {

namespace {

bool opensOnSecondClick(const SpacePlacement& placement) {
    const auto kind = placement.content.kind();
    return kind == PlacedContent::Kind::sticky || kind == PlacedContent::Kind::folder ||
           kind == PlacedContent::Kind::shape;
}

}  // namespace

// Qt gives milliseconds; 400 becomes 0.4, the unit of KitClock's seconds().
double cardDoubleClickInterval() { return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0; }

bool toggleStickyChecklistRow(SpaceCanvasCardLayer& layer, const SpacePlacement& placement, QPointF location) {
    SpaceView& view = layer.view();
    const Sticky* sticky = placement.content.as<Sticky>();
    // With Shift or Control held the click belongs to the selection, even on a checklist row.
    if (!sticky || view.modifiers().testAnyFlags(extendKeys)) return false;
    // The card as drawn: in an open spread its rows stand at the spread frame, not the stored one.
    const SpacePlacement shown = view.displayedPlacement(placement);
    // Window point to canvas point, then to card-local: (130, 90) on a card shown at (100, 40)
    // gives (30, 50).
    const QPointF p = view.worldPoint(location - view.state().viewportOrigin);
    const std::optional<int> row =
        layer.checklistHits().rowIndex(placement.id, p - QPointF(shown.x, shown.y), shown.height);
    if (!row) return false;
    const std::optional<QString> text = toggledChecklistText(*sticky, *row);
    if (!text) return false;
    if (const auto& onEditSticky = view.callbacks().onEditSticky) onEditSticky(placement.id, *text);
    const NoteDocument before = stickyDocument(*sticky);
    // The event carries the new state, so an item that was unchecked reports true.
    if (*row < before.blocks.size())
        if (const auto* item = before.blocks[*row].kind.as<NoteBlockKind::ListItem>())
            AnalyticsEvent::send(AnalyticsEvent::StickyItemChecked{!item->isChecked});
    view.clearSelection();
    view.changeState([&](SpaceViewState& s) {
        s.selectedIDs = {placement.id};
        s.focusedPlacementID = placement.id;
        // A tick must not count as the first click of a pair, or the next click on the card could
        // open it.
        s.lastStickyClick.reset();
    });
    return true;
}

void handleCardClick(SpaceCanvasCardLayer& layer, const SpacePlacement& placement) {
    SpaceView& view = layer.view();
    const bool extends = view.modifiers().testAnyFlags(extendKeys);
    const bool closedPile = isInClosedPile(placement, view.state().spread);
    if (closedPile && !extends) {
        openSpread(view, *placement.pileID);
        return;
    }
    if (extends) {
        // The clicked card decides for its whole closed pile: with only B of A, B, C selected,
        // clicking A adds all three and clicking B removes all three.
        QSet<QUuid> ids{placement.id};
        if (closedPile)
            for (const SpacePlacement& member : pileMembers(view.inputs().space.placements, *placement.pileID))
                ids.insert(member.id);
        view.changeState([&](SpaceViewState& s) {
            s.isBuildingSelection = true;
            if (!s.selectedIDs.contains(placement.id)) {
                s.selectedIDs |= ids;
                return;
            }
            s.selectedIDs -= ids;
            // Focus may not stay on the card just deselected; it passes to some remaining one, as
            // QSet has no defined order.
            if (s.focusedPlacementID == placement.id)
                s.focusedPlacementID =
                    s.selectedIDs.isEmpty() ? std::nullopt : std::optional<QUuid>(*s.selectedIDs.cbegin());
        });
        return;
    }
    view.clearSelection();
    view.changeState([&](SpaceViewState& s) { s.selectedIDs = {placement.id}; });
    if (!opensOnSecondClick(placement)) {
        view.changeState([](SpaceViewState& s) { s.lastStickyClick.reset(); });
        activateCard(view, placement);
        return;
    }
    const double now = KitClock::current().seconds();
    const auto& last = view.state().lastStickyClick;
    // With an interval of 0.4, clicks at 10.0 and 10.3 pair up; a click at 10.5 instead starts a
    // new pair.
    const bool second = last && last->id == placement.id && now - last->time <= cardDoubleClickInterval();
    view.changeState([&](SpaceViewState& s) {
        // Cleared after a pair, so a third quick click counts as a first one.
        s.lastStickyClick = second ? std::nullopt : std::optional<SpaceStickyClick>(SpaceStickyClick{placement.id, now});
        s.focusedPlacementID = placement.id;
    });
    if (second) activateCard(view, placement);
}

void cardClicked(SpaceCanvasCardLayer& layer, const SpacePlacement& placement, QPointF location) {
    if (!toggleStickyChecklistRow(layer, placement, location)) handleCardClick(layer, placement);
}

}  // namespace quillory
