/*
 * Supplies the checklist's texts, converts learned steps to and from their stored string, and
 * works out which steps an edit to a space has just completed. The texts and hints are plain
 * switches over the step. detectLearned compares two states of one space card by card, sending new
 * cards through stepForNewCard and checking known cards for a changed pile or colour. Nothing here
 * keeps state: the result holds just what this one change shows, so adding it to earlier steps is
 * the caller's part.
 */
#include "onboarding/BasicsLearned.h"

#include "model/space/Space.h"
#include "ui/kit/KeyNames.h"

#include <QStringList>
#include <optional>

namespace quillory {

QString stepTitle(BasicsStep step) {
    switch (step) {
    case BasicsStep::note: return QStringLiteral("Create a note");
    case BasicsStep::sticky: return QStringLiteral("Create a sticky");
    case BasicsStep::quickSticky: return QStringLiteral("Jot a sticky from the top of the screen");
    case BasicsStep::title: return QStringLiteral("Add a title");
    case BasicsStep::image: return QStringLiteral("Add an image");
    case BasicsStep::imageNote: return QStringLiteral("Write a note on an image");
    case BasicsStep::color: return QStringLiteral("Give something a color");
    case BasicsStep::folder: return QStringLiteral("Create a folder");
    case BasicsStep::pile: return QStringLiteral("Stack cards into a pile");
    case BasicsStep::search: return QStringLiteral("Search everything");
    case BasicsStep::space: return QStringLiteral("Make another space");
    }
    // Reached just for a value outside the enumerators; with no default label, the compiler can
    // warn when a new step lacks a title.
    return {};
}

// Bold parts need their "**" in pairs, because boldMarkupHtml turns whole pairs into bold. Key
// names go in through %1, so the sentence around them stays the same whatever shortcutText
// returns.
QString stepDetail(BasicsStep step) {
    switch (step) {
    case BasicsStep::note:
        return QStringLiteral("Right-click the space and pick **Note**, or press %1. Notes are for longer writing, "
                              "with headings, lists and images.")
            .arg(shortcutText(u"Ctrl+N"));
    case BasicsStep::sticky:
        return QStringLiteral("Right-click anywhere on the space and pick **Sticky**. Good for short things: a to-do "
                              "list, a quote, something to remember.");
    case BasicsStep::quickSticky:
        return QStringLiteral("Rest the pointer at the top centre of your screen, in any app, and a sticky "
                              "opens. Write, pick a space, and press %1. Don\u2019t want it there? Turn it off in "
                              "**Settings**.")
            .arg(shortcutText(u"Ctrl+Return"));
    case BasicsStep::title:
        return QStringLiteral("Double-click an empty spot on the space and start typing. Titles label a corner of "
                              "your space.");
    case BasicsStep::image:
        return QStringLiteral("Drag an image, PDF or video from your file manager onto the space, or right-click and "
                              "pick **Import\u2026**.");
    case BasicsStep::imageNote:
        return QStringLiteral("Double-click an image to open it, then write in the note under it. The note stays "
                              "with the image wherever it goes.");
    case BasicsStep::color:
        return QStringLiteral("Right-click a sticky or folder and pick **Change Color**. Colors make things look "
                              "grouped or set apart.");
    case BasicsStep::folder:
        return QStringLiteral("Right-click and pick **Folder**, or select a few cards and pick **Group into "
                              "Folder**.");
    case BasicsStep::pile:
        return QStringLiteral("Select a few cards, right-click and pick **Stack into Pile**. Click the pile to "
                              "spread it out again.");
    case BasicsStep::search:
        return QStringLiteral("Press %1 to find any note, sticky or file, in every space.").arg(shortcutText(u"Ctrl+K"));
    case BasicsStep::space:
        return QStringLiteral("Press %1, or use the switcher at the bottom left. Each space keeps its own cards and "
                              "color.")
            .arg(shortcutText(u"Ctrl+Shift+N"));
    }
    return {};
}

// These key strings repeat the ones in stepDetail, so a changed shortcut has to be edited in both
// places. The quick sticky's keys appear in its detail alone, since they finish a sticky and do
// not start one.
std::optional<QString> stepShortcutHint(BasicsStep step) {
    switch (step) {
    case BasicsStep::note: return shortcutText(u"Ctrl+N");
    case BasicsStep::search: return shortcutText(u"Ctrl+K");
    case BasicsStep::space: return shortcutText(u"Ctrl+Shift+N");
    default: return std::nullopt;
    }
}

// A repeated name counts once, because the result is a set. Reading and writing back can therefore
// change the text: unknown names disappear and the rest come out in enum order.
BasicsSteps learnedSet(QStringView stored) {
    BasicsSteps steps;
    for (const QStringView name : stored.split(u',')) {
        if (const auto step = fromRawValue<BasicsStep>(name)) steps.insert(*step);
    }
    return steps;
}

// The set iterates by enum value, so equal sets give equal text whatever order the steps were
// learned in. An empty set gives an empty string, which learnedSet reads back as no steps.
QString learnedString(const BasicsSteps& steps) {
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
    // Every file card counts as the image step, whatever its type, in line with the step's text,
    // which also offers PDFs and videos.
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

// Contents that are neither sticky nor folder give no value, so two of them compare equal in
// detectLearned and do not count as a colour change.
std::optional<QString> cardColor(const PlacedContent& content) {
    if (const auto* sticky = content.as<Sticky>()) return sticky->color;
    if (const auto* folder = content.as<Folder>()) return folder->color;
    return std::nullopt;
}

}  // namespace

BasicsSteps detectLearned(const Space& old, const Space& now) {
    // Cards of two different spaces are unrelated; without this check, switching spaces would make
    // the other space's cards look newly created.
    if (old.id != now.id) return {};
    BasicsSteps steps;
    forEachCardWithItsOld(old.placements, now.placements, [&steps](const SpacePlacement& card, const SpacePlacement* was) {
        // A card with no old counterpart is judged by its kind alone. The early return means a
        // sticky created with a colour, or already in a pile, teaches just the sticky step, and it
        // also keeps the lines below from reading a null `was`.
        if (!was) {
            if (const auto step = stepForNewCard(card.content)) steps.insert(*step);
            return;
        }
        // Joining a pile or moving from one pile to another counts; leaving a pile does not, as
        // pileID is then empty.
        if (card.pileID && card.pileID != was->pileID) steps.insert(BasicsStep::pile);
        if (cardColor(card.content) != cardColor(was->content)) steps.insert(BasicsStep::color);
    });
    return steps;
}

}  // namespace quillory
