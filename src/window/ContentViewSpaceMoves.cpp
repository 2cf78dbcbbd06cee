/*
 * Moves chosen cards from the open space into another space's file. The target file is written
 * first and the open space is trimmed and saved second, with the target's earlier bytes kept so
 * that a failed second save can be undone. Once the cards to move are known, the library-changing
 * flag is raised, and each later exit lowers it again.
 */
#include "window/ContentView.h"

#include "model/Files.h"
#include "model/Log.h"
#include "model/space/SpaceLayout.h"

#include <algorithm>

namespace quillory {

namespace {

// What a target space file held before a move: its bytes, or nothing when it did not exist.
struct StoredFile {
    QString path;
    std::optional<QByteArray> bytes;
};

// A missing file is a normal answer with empty `bytes`. Other read errors are passed on, so the
// move stops before it writes anything it could not undo.
StorageResult<StoredFile> storedFile(const SpaceStorage& storage, const QString& file) {
    const auto path = storage.spaceFilePath(file);
    if (!path) return std::unexpected(path.error());
    if (const auto bytes = files::read(*path)) return StoredFile{*path, *bytes};
    else if (bytes.error().code == FileError::readNoSuchFile) return StoredFile{*path, std::nullopt};
    else return std::unexpected(StorageError::file(bytes.error()));
}

// Puts the file back exactly as it was, so a failed move leaves no trace in the target.
FileResult<void> restore(const StoredFile& stored) {
    if (stored.bytes) return files::writeAtomically(stored.path, *stored.bytes);
    // The file did not exist before and does not exist now, so there is nothing to remove and that
    // counts as success.
    if (!files::exists(stored.path)) return {};
    return files::remove(stored.path);
}

}  // namespace

bool ContentView::moveCardsToSpace(const QSet<QUuid>& ids, const QUuid& target) {
    if (!canChangeLibrary()) return false;
    if (target == space_.id) return false;
    const auto targetEntry = entry(target);
    if (!targetEntry) return false;
    if (!flushAndSaveIfNeeded()) return false;

    // A chosen folder or board takes everything inside it along, at every depth.
    const QList<SpacePlacement> before = space_.placements;
    QList<SpacePlacement> moving;
    QSet<QUuid> movingIDs;
    for (const SpacePlacement& placement : before) {
        const bool chosen = ids.contains(placement.id) || std::ranges::any_of(ids, [&](const QUuid& container) {
            return SpaceLayout::placementIsWithin(placement.id, container, before);
        });
        if (!chosen) continue;
        moving.append(placement);
        movingIDs.insert(placement.id);
    }
    if (moving.isEmpty()) return false;
    setChangingLibrary(true);

    const auto fail = [this](const QString& error) {
        setStatusMessage(QStringLiteral("Could not move to that space"));
        setSaveFailed(true);
        logLine(QStringLiteral("Could not move to space: ") + error);
        setChangingLibrary(false);
        return false;
    };
    // The bytes must be taken before saveSpace writes to the same file, or the rollback would put
    // back the moved cards too.
    const auto stored = storedFile(spaceStorage_, targetEntry->file);
    if (!stored) return fail(stored.error().text());
    const auto read = readSpace(*targetEntry);
    if (!read) return fail(read.error().text());
    Space arrived = *read;

    // Roots are the moved cards whose parent stays behind. If folder F moves with card C inside
    // it, F is a root while C keeps both its parent and its frame.
    QList<SpacePlacement> roots;
    for (const SpacePlacement& placement : moving) {
        if (!placement.parentID || !movingIDs.contains(*placement.parentID)) roots.append(placement);
    }
    const SpaceFrames beside = SpaceLayout::framesBesideTopLevelCards(roots, arrived.placements);
    for (SpacePlacement placement : moving) {
        if (!placement.parentID || !movingIDs.contains(*placement.parentID)) {
            placement.parentID.reset();
            if (const auto frame = beside.constFind(placement.id); frame != beside.constEnd()) {
                placement.x = frame->x;
                placement.y = frame->y;
                placement.width = frame->width;
                placement.height = frame->height;
            }
        }
        arrived.placements.append(placement);
    }
    // Until this write succeeds the open space is unchanged, so a failure here needs no rollback
    // of `space_`.
    if (const auto written = spaceStorage_.saveSpace(arrived, targetEntry->file); !written)
        return fail(written.error().text());

    const QList<QUuid> openBefore = openFolderIDs_;
    Space remaining = space_;
    remaining.placements.removeIf([&](const SpacePlacement& placement) { return movingIDs.contains(placement.id); });
    setSpace(remaining);
    QList<QUuid> open = openBefore;
    open.removeIf([&](const QUuid& id) { return movingIDs.contains(id); });
    setOpenFolderIDs(open);
    // A folder that is no longer open may not stay revealed, so this set is cut down to the
    // trimmed open list.
    QSet<QUuid> revealed = revealedFolderIDs_;
    revealed.removeIf([&](const QUuid& id) { return !open.contains(id); });
    setRevealedFolderIDs(revealed);

    if (!save()) {
        Space restored = space_;
        restored.placements = before;
        setSpace(restored);
        setOpenFolderIDs(openBefore);
        // The save path has shown its own status; only a failed rewrite of the target adds one,
        // since the cards then lie in both spaces.
        if (const auto rewritten = restore(*stored); !rewritten) {
            setStatusMessage(QStringLiteral("Could not restore the other space"));
            setSaveFailed(true);
            logLine(QStringLiteral("Could not restore space after a failed move: ") + rewritten.error().message);
        }
        setChangingLibrary(false);
        return false;
    }
    // Earlier undo steps may name cards that now lie in the other space.
    resetCanvasUndoHistory();
    setSpaceArrivals(spaceArrivals_ + 1);
    setChangingLibrary(false);
    return true;
}

}  // namespace quillory
