#include "onboarding/BasicsLearned.h"

#include "model/space/Space.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace quillory {

BasicsSteps learnedBasicsSteps(QStringView stored) {
    BasicsSteps steps;
    for (const QStringView name : stored.split(u',')) {
        if (const auto step = fromRawValue<BasicsStep>(name)) steps.insert(*step);
    }
    return steps;
}

QString learnedBasicsText(const BasicsSteps& steps) {
    QStringList names;
    for (const BasicsStep step : steps) names.append(rawValue(step));
    return names.join(u',');
}

}  // namespace quillory

namespace quillory {

namespace {

std::optional<BasicsStep> stepForNewCard(const PlacedContent& content) {
    switch (content.kind()) {
    case PlacedContent::Kind::note: return BasicsStep::note;
    case PlacedContent::Kind::file: return BasicsStep::image;
    case PlacedContent::Kind::text: return BasicsStep::title;
    case PlacedContent::Kind::sticky: return BasicsStep::sticky;
    case PlacedContent::Kind::folder: return BasicsStep::folder;
    case PlacedContent::Kind::link:
    case PlacedContent::Kind::board:
    case PlacedContent::Kind::shape: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> cardColor(const PlacedContent& content) {
    if (const auto* sticky = content.as<Sticky>()) return sticky->color;
    if (const auto* folder = content.as<Folder>()) return folder->color;
    return std::nullopt;
}

}  // namespace

BasicsSteps detectLearnedBasics(const Space& old, const Space& now) {
    if (old.id != now.id) return {};
    QHash<QUuid, const SpacePlacement*> before;
    before.reserve(old.placements.size());
    for (const SpacePlacement& card : old.placements) {
        if (!before.contains(card.id)) before.insert(card.id, &card);
    }

    BasicsSteps steps;
    for (const SpacePlacement& card : now.placements) {
        const auto found = before.constFind(card.id);
        if (found == before.constEnd()) {
            if (const auto step = stepForNewCard(card.content)) steps.insert(*step);
            continue;
        }
        const SpacePlacement& was = **found;
        if (card.pileID && card.pileID != was.pileID) steps.insert(BasicsStep::pile);
        if (cardColor(card.content) != cardColor(was.content)) steps.insert(BasicsStep::color);
    }
    return steps;
}

}  // namespace quillory
