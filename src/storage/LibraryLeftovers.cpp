/*
 * Clears the library of the temporaries that interrupted writes left behind. The sweep takes its
 * root from the held lock and visits the folders the library writes to, pairing each with a test
 * for the file names that belong there. A temporary goes only when the name it was meant to become
 * passes that test, so a stranger's files stay even if they look like temporaries.
 */
#include "storage/LibraryLeftovers.h"

#include "model/Files.h"
#include "model/Uuid.h"
#include "model/note/NoteStorage.h"
#include "model/space/SpaceEntry.h"
#include "storage/FileAsset.h"
#include "storage/FileAssetStorage.h"
#include "storage/LibraryFolders.h"
#include "storage/LibraryLock.h"
#include "storage/SpaceStorage.h"
#include "storage/TrashStorage.h"

#include <QDirIterator>

namespace quillory {

namespace {

// Whether `name` is exactly the name `naming` gives the id it holds between `prefix` and `suffix`.
bool isNamedByID(QStringView name, QStringView prefix, QStringView suffix, QString (*naming)(const QUuid&)) {
    // The size test keeps the sliced length below from going negative if prefix and suffix
    // overlap. For "space-X.json", 12 characters, the slice starts at 6 and is 12 - 6 - 5 = 1
    // long.
    if (!name.startsWith(prefix) || !name.endsWith(suffix) || name.size() < prefix.size() + suffix.size()) return false;
    const auto id = uuid::parse(name.sliced(prefix.size(), name.size() - prefix.size() - suffix.size()));
    // Building the name again from the parsed id and comparing refuses any other spelling of the
    // same id that the parser may accept.
    return id && naming(*id) == name;
}

bool isRootFile(QStringView name) {
    return name == QStringView(SpaceStorage::indexFileName) || name == QStringView(SpaceStorage::legacySpaceFileName) ||
           name == QStringView(SpaceStorage::pendingQuickStickiesFileName) ||
           isNamedByID(name, u"space-", u".json", &SpaceEntry::fileName);
}

bool isNoteFile(QStringView name) { return isNamedByID(name, u"", u".md", &NoteStorage::fileName); }

bool isTrashRecord(QStringView name) { return isNamedByID(name, u"", u".json", &TrashStorage::recordFileName); }

bool isAssetFile(QStringView name) {
    for (const QStringView own : {QStringView(FileAsset::metadataFileName), QStringView(FileAssetStorage::thumbnailFileName),
                                  QStringView(FileAssetStorage::pdfTextFileName),
                                  QStringView(FileAssetStorage::pdfMarksFileName),
                                  QStringView(FileAssetStorage::pdfReadingFileName)})
        if (name == own) return true;
    return false;
}

bool isLinkPreview(QStringView name) {
    // A SHA-256 in lower-case hex, as the link-preview store names its files.
    constexpr qsizetype digits = 64;
    // 64 digits and the 5 characters of ".json" make 69; the exact size also makes the
    // first(digits) below valid.
    if (name.size() != digits + 5 || !name.endsWith(u".json")) return false;
    for (const QChar c : name.first(digits))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

bool isAssetFolder(QStringView name) { return isNamedByID(name, u"", u"", &uuid::text); }

QString join(const QString& folder, QStringView name) {
    QString path = folder;
    path += u'/';
    path += name;
    return path;
}

// Removes from `folder` the temporaries of the files that `isOwn` names.
void sweepFolder(const QString& folder, bool (*isOwn)(QStringView)) {
    // Lists this one folder without descending, and passes over symbolic links. A folder that does
    // not exist yields no entries.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (entries.hasNext()) {
        entries.next();
        const auto target = files::interruptedWriteTarget(entries.fileName());
        // A file that cannot be removed is left where it is and the sweep goes on.
        if (target && isOwn(*target)) (void)files::remove(entries.filePath());
    }
}

}  // namespace

void LibraryLeftovers::sweep(const LibraryLock& lock) {
    // The root comes from the lock, not from resolving the directory again, so the folder swept is
    // the one that is locked.
    const auto root = lock.heldFolder();
    if (!root) return;
    sweepFolder(*root, &isRootFile);
    sweepFolder(join(*root, LibraryFolders::notes), &isNoteFile);
    const QString trash = join(*root, LibraryFolders::trash);
    sweepFolder(join(trash, LibraryFolders::records), &isTrashRecord);
    sweepFolder(join(*root, LibraryFolders::linkPreviews), &isLinkPreview);
    // Assets in use and trashed ones have the same layout, one folder for each id, so the files
    // lie one level deeper than in the folders above.
    for (const QString& assets : {join(*root, LibraryFolders::files), join(trash, LibraryFolders::files)}) {
        QDirIterator folders(assets, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        while (folders.hasNext()) {
            folders.next();
            if (isAssetFolder(folders.fileName())) sweepFolder(folders.filePath(), &isAssetFile);
        }
    }
}

}  // namespace quillory
