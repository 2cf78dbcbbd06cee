#pragma once

#include "canvas/SpaceRevealRequest.h"
#include "canvas/SpaceViewCallbacks.h"
#include "canvas/SpaceViewInputs.h"
#include "model/note/NoteDocument.h"
#include "model/space/SpaceEntry.h"
#include "model/space/SpacePlacement.h"
#include "model/space/SpaceTheme.h"
#include "model/space/SpaceViewCommand.h"
#include "storage/FileAsset.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace quillory {

class ContentView;
class SpaceView;

// Everything one canvas level shows, taken from the window's state. It only decides whether the
// level is handed its inputs again: the canvas itself is always built from the current state.
struct SpaceLevelInputs {
    QUuid spaceID;
    std::optional<QUuid> containerID;  // none for the space's top level
    QString spaceName;
    QList<SpacePlacement> placements;  // the whole space's, on every level
    QList<Note> notes;
    QHash<QUuid, FileAsset> fileAssets;
    bool isReady = false;
    bool isShownEarly = false;  // the load has put its space on screen and still reads the rest
    bool isVisible = false;
    std::optional<QUuid> hiddenPlacementID;  // the folder or board opened on top of this level
    QList<SpaceEntry> otherSpaces;
    SpaceTheme theme = SpaceTheme::named(std::nullopt);
    std::optional<SpaceRevealRequest> revealRequest;
    std::optional<SpaceViewCommand> viewCommand;
    bool isBehindEditor = false;  // the note editor's surface has finished covering the canvas

    // The rebuild gate. Behind the editor only the space and the level count; otherwise the cheap
    // fields are compared first and the large collections last.
    bool operator==(const SpaceLevelInputs& other) const;
};

// Where a level sits in the stack of open folders and boards.
struct SpaceLevelPosition {
    std::optional<QUuid> hiddenPlacementID;
    bool isFront = false;
};
SpaceLevelPosition spaceLevelPosition(const ContentView& view, const std::optional<QUuid>& container);

// A note in the editor or a file in its viewer lies over the canvas.
bool isCanvasCoveredByViewer(const ContentView& view);

// The snapshot of the level of `container` (none: the top level).
SpaceLevelInputs spaceLevelInputs(const ContentView& view, const std::optional<QUuid>& container);

// What the level's SpaceView is handed: its inputs from the window's current state, and its
// callbacks bound to the window's commands with the values captured at build.
SpaceViewInputs spaceViewInputs(ContentView& view, const SpaceLevelInputs& captured);
// The card contents look at the library again whenever `host` reports a change.
class SpaceLevelCanvas;
SpaceViewCallbacks spaceViewCallbacks(ContentView& view, const SpaceLevelInputs& captured,
                                      const SpaceLevelCanvas* host = nullptr);

// The host of one canvas level: it watches the window's state and hands the canvas new inputs
// and callbacks only when the level's snapshot changes, and keeps the level's input, visibility
// to assistive technology and colour scheme in step on every update. It lives as a child of
// the canvas it hosts.
class SpaceLevelCanvas : public QObject {
    Q_OBJECT
public:
    // Hosts `canvas` for the level of `container`, once; later calls return the same host.
    static SpaceLevelCanvas* install(ContentView& view, const std::optional<QUuid>& container, SpaceView& canvas);
    static SpaceLevelCanvas* of(const SpaceView& canvas);

    const std::optional<SpaceLevelInputs>& inputs() const { return inputs_; }
    const std::optional<QUuid>& containerID() const { return container_; }
    // How many times the canvas was handed new inputs.
    int buildCount() const { return builds_; }

    // Evaluates the level now (the window calls it on every change it draws).
    void update();
    // Whether the last change of placements reached into the folder or board `container`: a card
    // of it or below it, or itself, changed. Every container is reached when cards came, went or
    // were restacked.
    bool reaches(const QUuid& container) const { return !reached_ || reached_->contains(container); }

    // Whether the level takes pointer input and is seen by assistive technology.
    static bool takesInput(const ContentView& view, const std::optional<QUuid>& container);
    static bool isHiddenFromAccessibility(const ContentView& view, const std::optional<QUuid>& container);

signals:
    // The notes or imported files behind the cards changed with a rebuild (the placements may
    // have changed too): the card contents that show notes, files or other cards check theirs.
    void libraryChanged(bool notes, bool fileAssets, bool placements);
    // Only the placements changed: the folders and boards the change `reaches` check theirs.
    void placementsChanged();

private:
    SpaceLevelCanvas(ContentView& view, const std::optional<QUuid>& container, SpaceView& canvas);
    void scheduleUpdate();

    ContentView& view_;
    std::optional<QUuid> container_;
    SpaceView& canvas_;
    std::optional<SpaceLevelInputs> inputs_;
    std::optional<QSet<QUuid>> reached_;  // none: every container
    int builds_ = 0;
    bool updateScheduled_ = false;
};

}  // namespace quillory
