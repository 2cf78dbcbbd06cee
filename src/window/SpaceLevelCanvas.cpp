#include "window/SpaceLevelCanvas.h"

#include "window/ContentView.h"

#include <algorithm>

namespace quillory {

namespace space_level {

namespace {

const SpacePlacement* containerCard(const Space& space, const QUuid& id) {
    const auto card = std::ranges::find(space.placements, id, &SpacePlacement::id);
    return card != space.placements.end() && card->content.isContainer() ? &*card : nullptr;
}

std::optional<QUuid> innermostLevel(const ContentView& view) {
    if (view.openFolderIDs().isEmpty()) return std::nullopt;
    return view.openFolderIDs().last();
}

}  // namespace

SpaceViewInputs inputs(ContentView& view, const std::optional<QUuid>& container) {
    SpaceViewInputs in;
    in.space = Space::containerLevel(view.space(), container);
    in.isReady = view.isStorageReady();
    in.isVisible = takesInput(view, container) && !view.isCanvasCovered();
    for (const SpaceEntry& entry : view.spaceIndex().entries) {
        if (entry.id != view.space().id) in.otherSpaces.append(entry);
    }
    const auto entry = std::ranges::find(view.spaceIndex().entries, view.space().id, &SpaceEntry::id);
    in.theme = entry != view.spaceIndex().entries.end() ? entry->theme() : SpaceTheme::named(std::nullopt);
    if (innermostLevel(view) == container) {
        in.revealRequest = view.revealRequest();
        in.viewCommand = view.viewCommand();
    }
    if (container) {
        if (const SpacePlacement* card = containerCard(view.space(), *container)) {
            SpaceFolderLevel level;
            if (const auto* board = card->content.as<Board>()) {
                level.name = board->name;
                level.isBoard = true;
                in.connectors = board->connectors;
            } else if (const auto* folder = card->content.as<Folder>()) {
                level.name = folder->name;
            }
            ContentView* window = &view;
            const QUuid id = *container;
            level.onClose = [window] { window->closeFolderLevel(); };
            level.onRename = [window, id](const QString& name) {
                Space space = window->space();
                const auto found = std::ranges::find(space.placements, id, &SpacePlacement::id);
                if (found != space.placements.end() && found->content.renameContainer(name)) window->setSpace(space);
            };
            in.folder = level;
        }
    }
    return in;
}

bool takesInput(const ContentView& view, const std::optional<QUuid>& container) {
    return innermostLevel(view) == container && !view.openedFile() && !view.isImportingFile()
           && !view.isSwitchingSpace();
}

SpaceViewCallbacks callbacks(ContentView& view, const std::optional<QUuid>&) {
    SpaceViewCallbacks calls;
    ContentView* window = &view;
    calls.onViewportChange = [window](const SpaceViewport& viewport, const QUuid& levelID) {
        Space space = window->space();
        if (levelID == space.id) {
            if (space.viewport == viewport) return;
            space.viewport = viewport;
        } else {
            const auto card = std::ranges::find(space.placements, levelID, &SpacePlacement::id);
            if (card == space.placements.end() || !card->content.setContainerViewport(viewport)) return;
        }
        window->setSpace(space);
    };
    calls.onRevealHandled = [window] { window->setRevealRequest(std::nullopt); };
    calls.onViewCommandHandled = [window] { window->setViewCommand(std::nullopt); };
    calls.onOpen = [window](const SpacePlacement& placement, const SpaceCardGeometry&) {
        if (placement.content.isContainer()) window->openFolderLevel(placement.id);
    };
    calls.cardTitle = [](const SpacePlacement& placement) -> QString {
        if (const auto* folder = placement.content.as<Folder>()) return folder->name;
        if (const auto* board = placement.content.as<Board>()) return board->name;
        if (const auto* text = placement.content.as<PlacedText>()) return text->text;
        if (const auto* sticky = placement.content.as<Sticky>()) return sticky->text;
        return {};
    };
    return calls;
}

}  // namespace space_level

}  // namespace quillory
