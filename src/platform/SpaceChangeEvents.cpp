#include "platform/SpaceChangeEvents.h"

#include <QHash>
#include <QSet>

namespace quillory {

namespace {

using E = AnalyticsEvent;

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

void appendCardCreated(QList<E>& events, const Space& old, const Space& now) {
    QSet<QUuid> known;
    for (const auto& placement : old.placements) known.insert(placement.id);
    for (const auto& placement : now.placements) {
        if (known.contains(placement.id)) continue;
        events.append(E::CardCreated{cardKind(placement.content), container(now, placement.parentID)});
    }
}

void appendStickyColored(QList<E>& events, const Space& old, const Space& now) {
    QHash<QUuid, const Sticky*> oldStickies;
    QSet<QUuid> seen;
    for (const auto& placement : old.placements) {
        // The first placement of a repeated UUID stands for it, whatever it shows.
        if (seen.contains(placement.id)) continue;
        seen.insert(placement.id);
        if (const auto* sticky = placement.content.as<Sticky>()) oldStickies.insert(placement.id, sticky);
    }
    for (const auto& placement : now.placements) {
        const auto* sticky = placement.content.as<Sticky>();
        const Sticky* before = sticky ? oldStickies.value(placement.id) : nullptr;
        if (!before || sticky->color == before->color) continue;
        events.append(E::StickyColored{sticky->color.value_or(QStringLiteral("plain"))});
    }
}

void appendPiled(QList<E>& events, const Space& old, const Space& now) {
    QHash<QUuid, std::optional<QUuid>> oldPiles;
    for (const auto& placement : old.placements) {
        if (!oldPiles.contains(placement.id)) oldPiles.insert(placement.id, placement.pileID);
    }
    int joined = 0;
    for (const auto& placement : now.placements) {
        const auto before = oldPiles.constFind(placement.id);
        if (before != oldPiles.cend() && placement.pileID && *before != placement.pileID) ++joined;
    }
    if (joined > 0) events.append(E::CardsGrouped{true, joined});
}

// The same cards in the same order (a move, a resize, a recolour): each card is compared with
// itself at its index.
void appendInPlaceChanges(QList<E>& events, const Space& old, const Space& now) {
    int joined = 0;
    for (qsizetype i = 0; i < now.placements.size(); ++i) {
        const SpacePlacement& card = now.placements[i];
        const SpacePlacement& was = old.placements[i];
        if (card.pileID && card.pileID != was.pileID) ++joined;
        const auto* sticky = card.content.as<Sticky>();
        const auto* before = sticky ? was.content.as<Sticky>() : nullptr;
        if (before && sticky->color != before->color)
            events.append(E::StickyColored{sticky->color.value_or(QStringLiteral("plain"))});
    }
    if (joined > 0) events.append(E::CardsGrouped{true, joined});
}

}  // namespace

QList<AnalyticsEvent> spaceChangeEvents(const Space& old, const Space& now) {
    QList<AnalyticsEvent> events;
    if (old.id != now.id) return events;
    if (sameCardsInOrder(old.placements, now.placements)) {
        appendInPlaceChanges(events, old, now);
        return events;
    }
    appendCardCreated(events, old, now);
    appendStickyColored(events, old, now);
    appendPiled(events, old, now);
    return events;
}

void sendEventsForSpaceChange(const Space& old, const Space& now) {
    for (const auto& event : spaceChangeEvents(old, now)) AnalyticsEvent::send(event);
}

}  // namespace quillory
