#pragma once

#include "canvas/SpaceFolderLevel.h"
#include "canvas/SpaceRevealRequest.h"
#include "model/space/Connector.h"
#include "model/space/Space.h"
#include "model/space/SpaceEntry.h"
#include "model/space/SpaceTheme.h"
#include "model/space/SpaceViewCommand.h"

#include <QList>
#include <QUuid>
#include <optional>

namespace quillory {

// Everything a canvas level shows, as its builder hands it over in one value. The canvas never
// changes it: what the user does leaves through the callbacks and comes back as a new value.
struct SpaceViewInputs {
    // The space shown; at a folder or board level the level the window builds for it, whose id is
    // the container's.
    Space space;
    bool isReady = false;    // the library is loaded; most handlers do nothing until then
    // The space is the library's own while the rest of the library still loads: the canvas places
    // its viewport and draws its cards, and still takes no edit until it is ready.
    bool isShownEarly = false;
    bool isVisible = false;  // the level is what the user sees; turning false closes menus
    std::optional<QUuid> hiddenPlacementID;  // drawn hidden while the window shows it elsewhere
    QList<SpaceEntry> otherSpaces;           // the targets of "Send to"
    SpaceTheme theme = SpaceTheme::named(std::nullopt);
    std::optional<SpaceRevealRequest> revealRequest;  // one-shot: bring a card into view
    std::optional<SpaceViewCommand> viewCommand;      // one-shot: zoom, fit, new note
    QList<Connector> connectors;                      // the open board's lines; empty elsewhere
    std::optional<SpaceFolderLevel> folder;           // set inside a folder or board

    bool operator==(const SpaceViewInputs&) const = default;
};

}  // namespace quillory
