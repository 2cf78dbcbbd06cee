#pragma once

#include "storage/FileAsset.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class QTextDocument;

namespace quillory {

class FileAssetStorage;
class LinkPreviewStorage;
class NoteAttachment;
struct NoteTable;

// What every attachment of one editor shares with that editor and its window. Made per editor,
// held strongly by each attachment; the slots are replaced at run time by the party that owns
// them (the editor controller installs its edits, a table block its `keepTyping`). A slot that an
// editor installs holds the editor by QPointer and does nothing once it is gone.
class NoteMediaContext {
public:
    NoteMediaContext(std::shared_ptr<FileAssetStorage> assetStorage, std::shared_ptr<LinkPreviewStorage> linkStorage)
        : assetStorage(std::move(assetStorage)), linkStorage(std::move(linkStorage)) {}

    QHash<QUuid, FileAsset> assets;
    const std::shared_ptr<FileAssetStorage> assetStorage;
    const std::shared_ptr<LinkPreviewStorage> linkStorage;
    std::function<void(const FileAsset&)> openImage = [](const FileAsset&) {};
    std::function<void(NoteAttachment*)> removeAttachment = [](NoteAttachment*) {};
    std::function<void(NoteAttachment*, const NoteTable&)> setTable = [](NoteAttachment*, const NoteTable&) {};
    // The text whose undo steps the editor records.
    std::function<QTextDocument*()> undoManager = [] { return static_cast<QTextDocument*>(nullptr); };
    std::function<void()> keepTyping = [] {};
    std::function<void(NoteAttachment*)> tableSizeChanged = [](NoteAttachment*) {};
    std::function<void(NoteAttachment*)> typeAfter = [](NoteAttachment*) {};
    // A refused change of a block, as one sentence for the user; the editor shows it as its own.
    std::function<void(const QString&)> onError = [](const QString&) {};
    QPointer<NoteAttachment> movingAttachment;
    std::function<void(NoteAttachment*, double width, bool final)> resizeImage = [](NoteAttachment*, double, bool) {};
};

}  // namespace quillory
