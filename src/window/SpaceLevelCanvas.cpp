/*
 * Turns the window's state into what one canvas level shows, and rebuilds that level only when the
 * result differs. A signal from the window schedules an update; the update takes a fresh snapshot,
 * compares it with the last one and, on a difference, hands the canvas new callbacks and inputs,
 * then signals what kind of change it was. User actions travel the other way, from the canvas
 * through the callbacks to the window. The last snapshot and the containers reached by the last
 * placement change are kept between updates.
 */
#include "window/SpaceLevelCanvas.h"

#include "canvas/SpaceView.h"
#include "model/space/PileChange.h"
#include "model/space/SpaceFrame.h"
#include "platform/AnalyticsEvent.h"
#include "window/ConnectorChange.h"
#include "window/ContentView.h"
#include "window/SpaceCardViews.h"
#include "window/UndoStep.h"

#include <QTimer>
#include <QFuture>
#include <algorithm>

namespace quillory {

bool SpaceLevelInputs::operator==(const SpaceLevelInputs& other) const {
    // While both snapshots lie behind the editor, changed notes or cards still compare equal, so
    // typing does not rebuild a covered canvas. Once the editor stops covering it, the flags
    // differ, the full comparison fails and the level catches up.
    if (isBehindEditor && other.isBehindEditor) return spaceID == other.spaceID && containerID == other.containerID;
    return spaceID == other.spaceID && containerID == other.containerID && isBehindEditor == other.isBehindEditor
           && isReady == other.isReady && isShownEarly == other.isShownEarly && isVisible == other.isVisible && hiddenPlacementID == other.hiddenPlacementID
           && revealRequest == other.revealRequest && viewCommand == other.viewCommand && theme == other.theme
           && spaceName == other.spaceName && otherSpaces == other.otherSpaces && placements == other.placements
           && notes == other.notes && fileAssets == other.fileAssets;
}

SpaceLevelPosition spaceLevelPosition(const ContentView& view, const std::optional<QUuid>& container) {
    const QList<QUuid>& open = view.openFolderIDs();
    // With folders [A, B] open, the top level gets depth 0 and hides A, level A gets depth 1 and
    // hides B, and level B gets depth 2, which equals the size: nothing is hidden and it is the
    // front. A container that is not in the list gets depth 0, like the top level.
    const qsizetype index = container ? open.indexOf(*container) : -1;
    const qsizetype depth = index >= 0 ? index + 1 : 0;
    SpaceLevelPosition position;
    if (depth < open.size()) position.hiddenPlacementID = open[depth];
    position.isFront = depth == open.size();
    return position;
}

bool isCanvasCoveredByViewer(const ContentView& view) {
    return view.isShowingEditor() || view.openedFile().has_value();
}

namespace {

// Whether the placements changed from `old` to `now`, and the folders and boards the change
// reaches: those whose cards, or cards below them, changed, and those that changed themselves.
// Every container is reached (none listed) when the cards are not the same in the same order, or
// when so many changed that finding them costs more than a redraw.
struct PlacementChanges {
    bool any = false;
    std::optional<QSet<QUuid>> reached;
};

PlacementChanges placementChanges(const QList<SpacePlacement>& old, const QList<SpacePlacement>& now) {
    constexpr int mostChanged = 64;
    // Copies of a QList share one buffer until one of them is written to, so equal pointers and
    // sizes prove that nothing changed without looking at a single card.
    if (old.size() == now.size() && old.constData() == now.constData()) return {};
    // The loop below pairs old and new cards by index, which only works while both lists hold the
    // same cards in the same order.
    if (!sameCardsInOrder(old, now)) return {true, std::nullopt};
    QSet<QUuid> reached;
    // Collects the card itself if it is a container, then each parent up to the top level. A note
    // in folder B, which sits in folder A, adds B and then A.
    const auto climb = [&reached](const QList<SpacePlacement>& cards, const SpacePlacement& card) {
        if (card.content.isContainer()) reached.insert(card.id);
        // A container met again was climbed from already (and a damaged file may link parents in
        // a ring).
        for (std::optional<QUuid> parent = card.parentID; parent;) {
            const auto found = std::ranges::find(cards, *parent, &SpacePlacement::id);
            // A parent id that no card has ends the climb too.
            if (found == cards.end() || reached.contains(found->id)) break;
            reached.insert(found->id);
            parent = found->parentID;
        }
    };
    int changed = 0;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (now[i] == old[i]) continue;
        // The 64th changed card is still climbed from; the 65th gives up and reports every
        // container as reached.
        if (++changed > mostChanged) return {true, std::nullopt};
        // Both lists are climbed because a card may have changed parents: one moved from folder A
        // to folder B must reach A through its old placement and B through its new one.
        climb(old, old[i]);
        climb(now, now[i]);
    }
    return {changed > 0, std::move(reached)};
}

}  // namespace

// Builds the snapshot that the gate compares. The Qt lists are shared rather than copied card by
// card, so taking one on every update stays cheap, and an unchanged placement list keeps the
// buffer that placementChanges looks for.
SpaceLevelInputs spaceLevelInputs(const ContentView& view, const std::optional<QUuid>& container) {
    const Space& space = view.space();
    const SpaceLevelPosition position = spaceLevelPosition(view, container);
    SpaceLevelInputs inputs;
    inputs.spaceID = space.id;
    inputs.containerID = container;
    inputs.spaceName = space.name;
    inputs.placements = space.placements;
    inputs.notes = view.notes();
    inputs.fileAssets = view.fileAssets();
    inputs.isReady = view.isStorageReady() && !view.isImportingFile();
    // The load shows the space it read before the rest of the notes: placed and drawn, not yet
    // to be edited.
    inputs.isShownEarly = !view.isStorageReady() && view.isLoadingLibrary() && view.savedSpace().has_value();
    // Stricter than takesInput about overlays: an open switcher, menu or search makes the level
    // not visible here but does not stop its pointer input there.
    inputs.isVisible = position.isFront && !isCanvasCoveredByViewer(view) && !view.isSwitcherOpen()
                       && !view.isLibraryMenuOpen() && !view.showRecentlyDeleted() && !view.showSearch()
                       && !view.showingOnboarding() && !view.isCanvasCovered();
    inputs.hiddenPlacementID = position.hiddenPlacementID;
    for (const SpaceEntry& entry : view.spaceIndex().entries)
        if (entry.id != space.id) inputs.otherSpaces.append(entry);
    // Folder and board levels keep this theme. The top level replaces it with the theme of its own
    // index entry, and keeps it too when the index does not list the space.
    inputs.theme = SpaceTheme::named(QStringLiteral("lagoon"));
    if (!container) {
        const auto entry = std::ranges::find(view.spaceIndex().entries, space.id, &SpaceEntry::id);
        if (entry != view.spaceIndex().entries.end()) inputs.theme = entry->theme();
    }
    inputs.revealRequest = view.revealRequest();
    inputs.viewCommand = view.viewCommand();
    // Both conditions are needed: while the editor's surface is still growing, parts of the canvas
    // can be seen, so changes must go on reaching it.
    inputs.isBehindEditor = view.isShowingEditor() && view.noteSurfaceExpanded();
    return inputs;
}

// Mixes the captured snapshot with the window's live state, so call it right after taking the
// snapshot, as update does; otherwise the two halves may describe different moments.
SpaceViewInputs spaceViewInputs(ContentView& view, const SpaceLevelInputs& captured) {
    SpaceViewInputs in;
    in.space = Space::containerLevel(view.space(), captured.containerID);
    in.isReady = captured.isReady;
    in.isShownEarly = captured.isShownEarly;
    in.isVisible = captured.isVisible;
    in.hiddenPlacementID = captured.hiddenPlacementID;
    in.otherSpaces = captured.otherSpaces;
    in.theme = captured.theme;
    in.revealRequest = view.revealRequest();
    in.viewCommand = view.viewCommand();
    // Only a level inside a container gets folder data and a way to move cards out. Connectors are
    // filled in only when the container's card is a board, so a plain folder shows none.
    if (captured.containerID) {
        const auto card = std::ranges::find(view.space().placements, *captured.containerID, &SpacePlacement::id);
        if (card != view.space().placements.end())
            if (const auto* board = card->content.as<Board>()) in.connectors = board->connectors;
        in.folder = view.folderLevel(*captured.containerID);
        in.folder->onMoveOut = [window = &view, container = *captured.containerID](const QSet<QUuid>& ids) {
            window->moveOutOfContainer(ids, container);
        };
    }
    return in;
}

// The callbacks outlive this call and `captured`, which the next update replaces, so the ids they
// need are copied into them by value. Everything else they ask of the window when they run, so
// they see its current state.
SpaceViewCallbacks spaceViewCallbacks(ContentView& view, const SpaceLevelInputs& captured,
                                      const SpaceLevelCanvas* host) {
    // The window outlives its canvases; only the level and the space are frozen here.
    ContentView* window = &view;
    const std::optional<QUuid> container = captured.containerID;
    const QUuid spaceID = captured.spaceID;
    SpaceViewCallbacks calls;
    // A level is named by its container's id, or by the space's id on the top level. The viewport
    // is stored under the space captured at build, not under whichever one the window shows by
    // then.
    calls.onViewportChange = [window, container, spaceID](const SpaceViewport& viewport, const QUuid& levelID) {
        // The canvas names the level it showed: a report from the space before a switch is dropped.
        if (levelID != container.value_or(spaceID)) return;
        window->recordViewport(viewport, spaceID, container);
    };
    calls.onOpen = [window](const SpacePlacement& placement, const SpaceCardGeometry& geometry) {
        window->openCard(placement, geometry);
    };
    calls.onImportFile = [window, container](QPointF point) { window->beginFileImport(point, container); };
    calls.onDropFiles = [window, container](const QList<QUrl>& files, QPointF point, const std::optional<QUuid>& parent) {
        window->importDroppedFiles(files, point, parent, container);
    };
    calls.onExportMarkdown = [window](const QSet<QUuid>& ids) { window->exportCardsAsMarkdown(ids); };
    calls.resizePolicy = [window](const SpacePlacement& placement) { return window->resizePolicy(placement); };
    calls.cardTitle = [window](const SpacePlacement& placement) { return window->cardTitle(placement); };
    calls.cardCaption = [window](const SpacePlacement& placement) { return window->cardCaption(placement); };
    calls.onMoveToSpace = [window](const QSet<QUuid>& ids, const QUuid& target) {
        // The window answers at once, so its result is wrapped in a future that has already
        // finished.
        return QtFuture::makeReadyFuture(window->moveCardsToSpace(ids, target));
    };
    // Deleting goes to the trash; a paste or duplicate lands in the level's container.
    calls.onDelete = [window](const QSet<QUuid>& ids) {
        // The continuation drops the list of deleted cards: the canvas learns only that the delete
        // has finished.
        return window->deletePlacements(ids, true).then([](const QList<DeletedPlacement>&) {});
    };
    calls.onCopy = [window](const QSet<QUuid>& ids) { window->copyCards(ids); };
    calls.onCut = [window](const QSet<QUuid>& ids) { window->cutCards(ids); };
    calls.onDuplicate = [window, container](const QSet<QUuid>& ids) { return window->duplicateCards(ids, container); };
    calls.onPasteCards = [window, container](const SpaceCardCopy& copy, QSizeF offset) {
        return window->pasteCardCopy(copy, container, QStringLiteral("Paste"), offset);
    };
    // Structural changes: each records one undo step and saves.
    calls.onUpdateFrames = [window](const SpaceFrames& frames) { window->updateFrames(frames); };
    calls.onPile = [window](const PileChange& change) { window->applyPileChange(change); };
    calls.onGroup = [window, container](const QSet<QUuid>& ids) { return window->groupIntoFolder(ids, container); };
    calls.onMoveToFolder = [window](const QSet<QUuid>& ids, const QUuid& target) {
        window->moveIntoFolder(ids, target);
    };
    // Lines live on boards only: on the top level the connector callbacks do nothing.
    if (container) {
        // Binds the container's id once, so that the four callbacks below differ only in the
        // change they build.
        const auto change = [window, board = *container](ConnectorChange::Change edit) {
            window->changeConnectors(board, {std::move(edit)});
        };
        calls.onAddConnector = [change](const Connector& connector) {
            change(ConnectorChange::Append{connector});
            AnalyticsEvent::send(AnalyticsEvent::ConnectorDrawn{});
        };
        calls.onUpdateConnector = [change](const Connector& connector) { change(ConnectorChange::Replace{connector}); };
        calls.onDeleteConnector = [change](const QUuid& id) { change(ConnectorChange::Remove{id}); };
        calls.onSetConnectorLabel = [change](const QUuid& id, const QString& label) {
            change(ConnectorChange::SetLabel{id, label});
        };
    }
    // New cards land in the level's container; edits of a card's content reach it by id.
    calls.onCreate = [window, container](NoteCardStyle style, QPointF point) {
        window->createNote(style, point, container);
    };
    calls.onCreateSticky = [window, container](QPointF point) { return window->createSticky(point, container); };
    calls.onCreateText = [window, container](QPointF point) { return window->createText(point, container); };
    calls.onCreateLink = [window, container](const Url& url, QPointF point) {
        window->createLink(url, point, container);
    };
    calls.onCreateShape = [window, container](DiagramShapeKind kind, QPointF point) {
        return window->createShape(kind, point, container);
    };
    calls.onCreateContainer = [window, container](SpaceContainerKind kind, QPointF point) {
        return window->createContainer(kind, point, container);
    };
    calls.onEditSticky = [window](const QUuid& id, const QString& text) { window->editSticky(id, text); };
    calls.onEditText = [window](const QUuid& id, const QString& text) { window->editText(id, text); };
    calls.onEditShape = [window](const QUuid& id, const QString& text) { window->editShapeText(id, text); };
    calls.onChangeFolderColor = [window](const QList<QUuid>& ids, const std::optional<QString>& color) {
        window->setCardColor(ids, color);
    };
    // Only a file card's title renames something; the error is the sentence the title shows.
    calls.onRename = [window](const SpacePlacement& placement, const QString& name) {
        using Renamed = std::expected<void, QString>;
        const auto* file = placement.content.as<PlacedFile>();
        // Any other card reports success at once and nothing is renamed.
        if (!file) return QtFuture::makeReadyFuture(Renamed());
        return window->renameFile(file->id, name).then([](const StorageResult<void>& renamed) {
            return renamed ? Renamed() : Renamed(std::unexpected(renamed.error().message));
        });
    };
    // Clearing the request keeps the next rebuild from handing the same one to the canvas again;
    // the view command below works the same way.
    calls.onRevealHandled = [window] { window->setRevealRequest(std::nullopt); };
    calls.onViewCommandHandled = [window] { window->setViewCommand(std::nullopt); };
    // The guarded pointer reads as null once the host is destroyed, so a callback that outlives it
    // does not pass on a dangling pointer.
    calls.cardContent = [window, host = QPointer(host)](const SpacePlacement& placement)
        -> std::unique_ptr<QGraphicsItem> { return makeCardContent(*window, placement, host); };
    return calls;
}

// MARK: The host

SpaceLevelCanvas::SpaceLevelCanvas(ContentView& view, const std::optional<QUuid>& container, SpaceView& canvas)
    : QObject(&canvas), view_(view), container_(container), canvas_(canvas) {
    setObjectName(QStringLiteral("spaceLevelCanvas"));
    const auto watch = [this](auto signal) { connect(&view_, signal, this, &SpaceLevelCanvas::scheduleUpdate); };
    // Each window value read by spaceLevelInputs, takesInput or the colour scheme needs its signal
    // here. A new field in the snapshot without one would stay stale until some other signal
    // happened to arrive.
    for (auto signal : {&ContentView::spaceChanged, &ContentView::notesChanged, &ContentView::fileAssetsChanged,
                        &ContentView::isStorageReadyChanged, &ContentView::isImportingFileChanged,
                        &ContentView::isLoadingLibraryChanged, &ContentView::savedSpaceChanged,
                        &ContentView::openFolderIDsChanged, &ContentView::isShowingEditorChanged,
                        &ContentView::noteSurfaceExpandedChanged, &ContentView::openedFileChanged,
                        &ContentView::isSwitcherOpenChanged, &ContentView::isLibraryMenuOpenChanged,
                        &ContentView::showRecentlyDeletedChanged, &ContentView::showSearchChanged,
                        &ContentView::showingOnboardingChanged, &ContentView::isCanvasCoveredChanged,
                        &ContentView::isSwitchingSpaceChanged, &ContentView::revealRequestChanged,
                        &ContentView::viewCommandChanged, &ContentView::spaceIndexChanged,
                        &ContentView::appearanceChanged})
        watch(signal);
}

SpaceLevelCanvas* SpaceLevelCanvas::install(ContentView& view, const std::optional<QUuid>& container,
                                            SpaceView& canvas) {
    // When the canvas has a host already, `view` and `container` are ignored: a host keeps the
    // level it was made for.
    if (SpaceLevelCanvas* host = of(canvas)) return host;
    // The canvas becomes the QObject parent and deletes the host with itself.
    auto* host = new SpaceLevelCanvas(view, container, canvas);
    // There is no earlier snapshot, so this first update passes the gate and the canvas has its
    // inputs before install returns.
    host->update();
    return host;
}

SpaceLevelCanvas* SpaceLevelCanvas::of(const SpaceView& canvas) {
    // Searching direct children only avoids finding the host of another canvas nested deeper
    // inside this one. The result is null when no host was installed.
    return canvas.findChild<SpaceLevelCanvas*>(QString(), Qt::FindDirectChildrenOnly);
}

bool SpaceLevelCanvas::takesInput(const ContentView& view, const std::optional<QUuid>& container) {
    return spaceLevelPosition(view, container).isFront && !isCanvasCoveredByViewer(view) && !view.isImportingFile()
           && !view.isSwitchingSpace();
}

// An import or a space switch blocks pointer input in takesInput but does not hide the level here.
bool SpaceLevelCanvas::isHiddenFromAccessibility(const ContentView& view, const std::optional<QUuid>& container) {
    return !spaceLevelPosition(view, container).isFront || isCanvasCoveredByViewer(view);
}

void SpaceLevelCanvas::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    // A zero timer fires once control is back in the event loop, so a burst of signals from one
    // command leads to one update that sees the final state. With `this` as context, it does not
    // fire after the host is gone.
    QTimer::singleShot(0, this, [this] {
        // A direct call to update clears the flag, which leaves the pending timer nothing to do.
        if (updateScheduled_) update();
    });
}

void SpaceLevelCanvas::update() {
    updateScheduled_ = false;
    // These three settings are applied before the gate because they depend on state the snapshot
    // does not hold, such as a running space switch or the colour scheme. After the early return
    // they would be missed.
    canvas_.setAttribute(Qt::WA_TransparentForMouseEvents, !takesInput(view_, container_));
    canvas_.setHiddenFromAccessibility(isHiddenFromAccessibility(view_, container_));
    // Levels inside a container pass none; the top level passes true or false.
    canvas_.setDarkAppearance(container_ ? std::nullopt
                                         : std::optional(view_.canvasColorScheme() == ContentView::ColorScheme::dark));
    SpaceLevelInputs next = spaceLevelInputs(view_, container_);
    if (inputs_ && *inputs_ == next) return;
    // The comparisons must come before `next` is moved into inputs_, while the old snapshot is
    // still there.
    const bool notes = !inputs_ || inputs_->notes != next.notes;
    const bool fileAssets = !inputs_ || inputs_->fileAssets != next.fileAssets;
    // One walk over the placements says both whether they changed and what the change reaches.
    PlacementChanges changes = inputs_ ? placementChanges(inputs_->placements, next.placements)
                                       : PlacementChanges{true, std::nullopt};
    const bool placements = changes.any;
    // Left alone when only notes or files changed, so it goes on describing the last change of
    // placements.
    if (placements) reached_ = std::move(changes.reached);
    inputs_ = std::move(next);
    ++builds_;
    // Titles come from the card's own placement, its note or its file's record.
    canvas_.setCallbacks(spaceViewCallbacks(view_, *inputs_, this), notes || fileAssets);
    canvas_.setInputs(spaceViewInputs(view_, *inputs_));
    // Every card of a large space listens: a moved card calls on the containers only.
    if (notes || fileAssets) emit libraryChanged(notes, fileAssets, placements);
    else if (placements) emit placementsChanged();
}

}  // namespace quillory
