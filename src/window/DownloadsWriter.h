#pragma once

#include "model/Files.h"
#include "model/note/NoteExporter.h"
#include "storage/SafeFileNames.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quillory {

// The file work of the exports into the Downloads folder: finding it, choosing names that never
// replace what is there, copying stored files and writing a whole space's folder tree. Every
// function runs on the calling thread.
namespace DownloadsWriter {

// The names moved down to storage so that the PDF reader can use them too.
using ::quillory::fileNameBase;
using ::quillory::freeName;
using ::quillory::safeFileName;
using ::quillory::userDownloadsFolder;

// Copies `source` into `folder` under a free safe form of `fileName`; the copy's path. Refuses a
// name that would land anywhere but directly in `folder`.
FileResult<QString> copyIntoFolder(const QString& source, const QString& folder, const QString& fileName);

// "Saved “Trip” to Downloads" for one written path, "Saved 3 files to Downloads" otherwise.
QString savedMessage(const QStringList& paths);

// One space export, gathered on the main thread and written off it.
struct SpaceExportWork {
    struct Documents {
        QStringList folder;
        QList<ExportDocument> documents;
    };
    struct FileCopy {
        QStringList folder;
        QString fileName;
        QString source;
    };
    struct LinkList {
        QStringList folder;
        QString text;  // the whole "Links.md"
    };
    QString folder;  // the export folder; made by the write
    QList<Documents> documents;
    QList<FileCopy> copies;
    QList<LinkList> links;
};

// The export folder's sub-folder for `path`, made with its parents.
FileResult<QString> exportFolder(const QString& root, const QStringList& path);

// Writes the link lists, the documents and the file copies, then makes the export folder itself;
// the first failure ends it. The link lists go first, so a document titled "Links" takes the next
// free name beside them instead of being replaced.
FileResult<void> writeSpaceExport(const SpaceExportWork& work);

}  // namespace DownloadsWriter

}  // namespace quillory
