/*
 * Compares two values of the same space and derives the usage events from the differences. One
 * walk pairs each present card with its former self, and the events are gathered by sort so that
 * their order does not depend on the order of the cards. Sending is a separate step, which leaves
 * the comparison free of side effects.
 */
#include "platform/SpaceChangeEvents.h"

namespace quillory {

namespace {

using E = AnalyticsEvent;

// The switch has no default, so a compiler can warn when a content kind is added without a
// mapping. Text cards are reported as titles.
E::CardKind cardKind(const PlacedContent& content) {
    switch (content.kind()) {
    case PlacedContent::Kind::note: return E::CardKind::note;
    case PlacedContent::Kind::file: return E::CardKind::file;
    case PlacedContent::Kind::link: return E::CardKind::link;
    case PlacedContent::Kind::text: return E::CardKind::title;
    case PlacedContent::Kind::sticky: return E::CardKind::sticky;
    case PlacedContent::Kind::folder: return E::CardKind::folder;
    case PlacedContent::Kind::board: return E::CardKind::board;
    case PlacedContent::Kind::shape: return E::CardKind::shape;
    }
    return E::CardKind::note;
}

// Looks the parent up among the space's placements. A parent that is not found, or is neither a
// folder nor a board, counts as the space itself.
E::CardContainer container(const Space& space, const std::optional<QUuid>& parentID) {
    if (!parentID) return E::CardContainer::space;
    for (const auto& placement : space.placements) {
        if (placement.id != *parentID) continue;
        if (placement.content.kind() == PlacedContent::Kind::folder) return E::CardContainer::folder;
        if (placement.content.kind() == PlacedContent::Kind::board) return E::CardContainer::board;
        return E::CardContainer::space;
    }
    return E::CardContainer::space;
}

}  // namespace

QList<AnalyticsEvent> spaceChangeEvents(const Space& old, const Space& now) {
    QList<AnalyticsEvent> events;
    if (old.id != now.id) return events;
    // One walk over the cards; the new cards' events come first, then the recolourings, then
    // the grouping.
    QList<AnalyticsEvent> colored;
    int joined = 0;
    forEachCardWithItsOld(old.placements, now.placements, [&](const SpacePlacement& card, const SpacePlacement* was) {
        // A card without an earlier self is new and yields a creation event alone: its colour and
        // pile are not reported as changes as well.
        if (!was) {
            events.append(E::CardCreated{cardKind(card.content), container(now, card.parentID)});
            return;
        }
        // Moving from one pile to another counts as joining, leaving a pile does not. Two loose
        // cards put into one pile make `joined` 2 and later a single event.
        if (card.pileID && was->pileID != card.pileID) ++joined;
        const auto* sticky = card.content.as<Sticky>();
        // The colours are compared when the card was a sticky before and still is. A colour that
        // was taken away is reported as "plain".
        const Sticky* before = sticky ? was->content.as<Sticky>() : nullptr;
        if (before && sticky->color != before->color)
            colored.append(E::StickyColored{sticky->color.value_or(QStringLiteral("plain"))});
    });
    events += colored;
    if (joined > 0) events.append(E::CardsGrouped{true, joined});
    return events;
}

void sendEventsForSpaceChange(const Space& old, const Space& now) {
    for (const auto& event : spaceChangeEvents(old, now)) AnalyticsEvent::send(event);
}

}  // namespace quillory
