#pragma once

#include "platform/AnalyticsClient.h"
#include "support/AnalyticsTestSupport.h"
#include "support/ProcessWait.h"
#include "platform/AppSettings.h"
#include "canvas/SpaceView.h"
#include "model/Uuid.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/LibraryActions.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>

namespace quillory::test {

// Whether the canvas shows its space where it was left: until then a camera set by hand would be
// replaced by the space's own.
inline bool showsRestoredViewport(const SpaceView& canvas) {
    return canvas.state().restoredSpaceID == canvas.inputs().space.id && !canvas.state().pendingViewport;
}

// A 240 × 160 card at (x, 40), on the top level or inside `parent`.
inline SpacePlacement card(PlacedContent content, std::optional<QUuid> parent = std::nullopt, double x = 40) {
    SpacePlacement placement;
    placement.content = std::move(content);
    placement.x = x;
    placement.y = 40;
    placement.width = 240;
    placement.height = 160;
    placement.parentID = parent;
    return placement;
}

inline SpacePlacement folderCard(const QString& name, std::optional<QUuid> parent = std::nullopt) {
    Folder folder;
    folder.name = name;
    return card({folder}, parent);
}

// Makes `view` a loaded library of one empty space named "Desk", written to its folder (the
// space file and the list); false when a write failed.
inline bool loadOneSpace(ContentView& view) {
    const Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
    SpaceIndex index;
    index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
    index.activeID = space.id;
    if (!view.spaceStorage().saveSpace(space, index.entries[0].file) || !view.spaceStorage().saveIndex(index))
        return false;
    view.setSpaceIndex(index);
    view.setSpace(space);
    view.setSavedSpace(space);
    view.setStorageReady(true);
    return true;
}

// Writes `count` spaces named "Space 1", "Space 2", … holding `placements`, and their index with
// the first one active, into `folder`; none when a write failed. No spaces write no index.
inline std::optional<QList<Space>> writeSpaces(const QString& folder, int count,
                                               const QList<SpacePlacement>& placements = {}) {
    const SpaceStorage storage{folder};
    SpaceIndex index;
    QList<Space> spaces;
    for (int i = 0; i < count; ++i) {
        Space space{uuid::random(), std::nullopt, QStringLiteral("Space %1").arg(i + 1), placements};
        if (!storage.saveSpace(space, SpaceEntry::fileName(space.id))) return std::nullopt;
        index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        spaces.append(space);
    }
    if (spaces.isEmpty()) return spaces;
    index.activeID = spaces.first().id;
    if (!storage.saveIndex(index)) return std::nullopt;
    return spaces;
}

// Writes a library of the one space, active, into `folder`; false when a write failed.
inline bool writeOneSpaceLibrary(const QString& folder, const Space& space) {
    SpaceIndex index;
    index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
    index.activeID = space.id;
    const SpaceStorage storage{folder};
    return storage.saveSpace(space, index.entries[0].file).has_value() && storage.saveIndex(index).has_value();
}

// Writes `count` notes, the i-th holding `text(i)`, and a library of one active space holding a
// card of each, into `folder`; false when a write failed.
inline bool writeOneSpaceOfNotes(const QString& folder, int count, const std::function<QString(int)>& text) {
    if (!QDir(folder).mkpath(QStringLiteral("Notes"))) return false;
    QList<SpacePlacement> cards;
    for (int i = 0; i < count; ++i) {
        const QUuid id = uuid::random();
        QFile file(QDir(folder).filePath(QStringLiteral("Notes/") + uuid::text(id) + QStringLiteral(".md")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text(i).toUtf8()) < 0) return false;
        cards.append(card({PlacedNote{id, NoteCardStyle::document}}, std::nullopt, 40 + 10 * i));
    }
    return writeOneSpaceLibrary(folder, Space{uuid::random(), std::nullopt, QStringLiteral("Desk"), cards});
}

// Stands in for the library actions: counts calls and answers as told.
class FakeLibraryActions : public LibraryActions {
public:
    bool flushAndSaveIfNeeded() override {
        ++flushes;
        return flushSucceeds;
    }
    void flushEditor() override { ++editorFlushes; }
    bool save() override {
        ++saves;
        return saveSucceeds;
    }
    bool hasUnsavedChanges() const override { return unsaved; }
    void resetCanvasUndoHistory() override { ++undoResets; }

    bool flushSucceeds = true;
    bool saveSucceeds = true;
    int editorFlushes = 0;
    bool unsaved = false;
    int flushes = 0;
    int saves = 0;
    int undoResets = 0;
};

// A window over a temporary library folder with onboarding done, a manual clock and the real
// library actions.
struct LibraryWindow {
    QTemporaryDir folder;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ManualClock> clock = std::make_unique<ManualClock>();
    std::unique_ptr<ContentView> view;
    std::unique_ptr<WindowLibrary> library;

    LibraryWindow() {
        settings = std::make_unique<AppSettings>(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
        settings->setHasCompletedOnboarding(true);
        ContentViewEnvironment environment;
        environment.libraryDirectory = folder.path();
        environment.settings = settings.get();
        environment.clock = clock.get();
        view = std::make_unique<ContentView>(environment);
        library = std::make_unique<WindowLibrary>(*view, clock.get());
    }
    ~LibraryWindow() {
        library.reset();
        view.reset();
    }

    // Loads the empty library and puts these cards into its space, saved; false when that failed.
    bool start(const QList<SpacePlacement>& placements) {
        QFuture<void> loading = library->loadLibrary();
        if (!QTest::qWaitFor([&] { return loading.isFinished(); }, workWait) || !view->isStorageReady()) return false;
        Space space = view->space();
        space.placements = placements;
        view->setSpace(space);
        return view->save();
    }

    // The first card with that id; `exists` first.
    const SpacePlacement& placement(const QUuid& id) const {
        return *std::ranges::find(view->space().placements, id, &SpacePlacement::id);
    }
    bool exists(const QUuid& id) const {
        return std::ranges::find(view->space().placements, id, &SpacePlacement::id) != view->space().placements.end();
    }
};

}  // namespace quillory::test
