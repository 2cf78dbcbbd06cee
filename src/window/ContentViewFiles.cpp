// An imported file's name and note, as the card's title and the viewer change them.
#include "window/ContentView.h"

#include "model/Continuation.h"
#include "model/Text.h"
#include "storage/FileAssetStorage.h"

namespace quillory {

namespace {

// The card and the open viewer show the stored record from now on.
void keepRecord(ContentView& view, const FileAsset& stored) {
    ContentView::FileAssets assets = view.fileAssets();
    assets.insert(stored.id, stored);
    view.setFileAssets(assets);
    if (view.openedFile() && view.openedFile()->id == stored.id) view.setOpenedFile(stored);
}

}  // namespace

QFuture<StorageResult<void>> ContentView::renameFile(const QUuid& id, const QString& name) {
    setRenamingFile(true);
    return thenOn(assetStorage_->rename(id, name), this, [this](const StorageResult<FileAsset>& renamed) {
        if (renamed) keepRecord(*this, *renamed);
        setRenamingFile(false);
        return renamed ? StorageResult<void>() : StorageResult<void>(std::unexpected(renamed.error()));
    });
}

QFuture<StorageResult<void>> ContentView::setFileNote(const QUuid& id, const QString& note) {
    // Stored trimmed: the note editor ends its Markdown with a line break.
    const QString trimmed = text::trimmed(note);
    const bool written = !trimmed.isEmpty();
    return thenOn(assetStorage_->setNote(id, trimmed), this, [this, written](const StorageResult<FileAsset>& stored) {
        if (!stored) return StorageResult<void>(std::unexpected(stored.error()));
        keepRecord(*this, *stored);
        if (written) markBasicsStepsDone({BasicsStep::imageNote});
        return StorageResult<void>();
    });
}

}  // namespace quillory
