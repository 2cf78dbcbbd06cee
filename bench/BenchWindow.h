#pragma once

#include "model/Uuid.h"
#include "platform/AppSettings.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace quillory::bench {

// A library folder of its own, with its settings file and a manual clock, removed at the end.
struct TemporaryLibrary {
    QTemporaryDir folder;
    AppSettings settings{QDir(folder.path()).filePath(QStringLiteral("settings.ini"))};
    ManualClock clock;

    ContentViewEnvironment environment() {
        ContentViewEnvironment environment;
        environment.libraryDirectory = folder.path();
        environment.settings = &settings;
        environment.clock = &clock;
        return environment;
    }
};

// Writes into `folder` a library of one space named "Desk" whose one card shows one note holding
// `markdown`: the card, and where the note's file is.
struct OneNoteLibrary {
    SpacePlacement card;
    QString notePath;
    bool written = false;
};
inline OneNoteLibrary writeOneNoteLibrary(const QString& folder, const QByteArray& markdown) {
    OneNoteLibrary library;
    const QUuid noteID = uuid::random();
    QDir(folder).mkpath(QStringLiteral("Notes"));
    library.notePath = QDir(folder).filePath(QStringLiteral("Notes/") + uuid::text(noteID) + QStringLiteral(".md"));
    QFile note(library.notePath);
    if (!note.open(QIODevice::WriteOnly) || note.write(markdown) < 0) return library;
    note.close();
    Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
    library.card.content = PlacedContent{PlacedNote{noteID, NoteCardStyle::document}};
    library.card.x = 100;
    library.card.y = 100;
    library.card.width = 340;
    library.card.height = 420;
    space.placements.append(library.card);
    const SpaceStorage spaces{folder};
    const SpaceEntry entry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
    SpaceIndex index;
    index.entries.append(entry);
    index.activeID = space.id;
    library.written = spaces.saveSpace(space, entry.file) && spaces.saveIndex(index);
    return library;
}

// Makes `view` a ready library of one empty space named "Desk" (its list written to disk).
inline void loadEmptyDesk(ContentView& view) {
    const Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
    SpaceIndex index;
    index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
    (void)view.spaceStorage().saveIndex(index);
    view.setSpaceIndex(index);
    view.setSpace(space);
    view.setStorageReady(true);
}

// Runs the event loop until the window's library has loaded, for at most a minute; false if it
// did not.
inline bool waitForLibrary(ContentView& view) {
    QElapsedTimer guard;
    guard.start();
    while (!(view.isStorageReady() && !view.isLoadingLibrary()) && guard.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return view.isStorageReady();
}

// Settings of a user past the welcome story, in a folder of their own.
struct BenchSettings {
    QTemporaryDir folder;
    AppSettings settings{QDir(folder.path()).filePath(QStringLiteral("settings.ini"))};
    BenchSettings() {
        ContentViewEnvironment environment;
        environment.settings = &settings;
        ContentView(environment).setHasCompletedOnboarding(true);
    }
};

}  // namespace quillory::bench
