/*
 * Keeps imported files on disk, one folder per asset with the original, its metadata, a thumbnail
 * and PDF extras, and answers through futures. Work runs on the thread of `queue_`, which alone
 * touches the thumbnail and palette caches. Slow PDF and video steps leave that thread and return
 * to it through `whenDoneOn`, so other calls can run in between. An import fills a hidden staging
 * folder and publishes it with one move in `finishImport`. Trashing and restoring move the same
 * folder between Files and Trash/Files.
 */
#include "storage/FileAssetStorage.h"

#include "model/Continuation.h"
#include "model/Text.h"
#include "model/Uuid.h"
#include "storage/ImageDecoding.h"
#include "storage/LibraryFolders.h"
#include "storage/MovieHeader.h"
#include "storage/PDFPageImageCache.h"
#include "storage/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <climits>
#include <mutex>
#include <sys/stat.h>

namespace quillory {

namespace {

// These names are on disk, so changing one cuts off what is already stored. The base name serves
// twice: a staged copy is plain "original" until its type is known, then "original.jpg" or the
// like. The prefixes start with a dot, which hides those folders on Unix-like systems.
constexpr QStringView originalBaseName = u"original";
constexpr QStringView stagingPrefix = u".import-";
constexpr QStringView replacedPrefix = u".replaced-";
constexpr QStringView metadataFile = FileAsset::metadataFileName;
constexpr QStringView thumbnailFile = FileAssetStorage::thumbnailFileName;

QString child(const QString& folder, QStringView name) {
    QString path = folder;
    path += u'/';
    path += name;
    return path;
}

QString originalFile(const QString& extension) { return originalBaseName.toString() + u'.' + extension; }

// root/Trash/Files for the Files folder root/Files.
QString trashFor(const QString& files) {
    // `QFileInfo::path` gives the parent, here the root, as long as `files` has no trailing slash.
    return child(child(QFileInfo(files).path(), LibraryFolders::trash), LibraryFolders::files);
}

// Serves the Files folder and the trash folder alike, since both name an asset's folder by its id.
QString assetFolder(const QString& files, const QUuid& id) { return child(files, uuid::text(id)); }

StorageError asset(AssetError error) { return StorageError::asset(error); }

// Creates one folder whose parent exists; an existing folder is a failure.
StorageResult<void> createNewFolder(const QString& path) {
    // `mkdir` tests for the name and creates it in one step, so a folder that is already there is
    // not taken over. The process's umask narrows the mode.
    if (::mkdir(QFile::encodeName(path).constData(), 0755) == 0) return {};
    // Saved at once, since a later library call may overwrite `errno`. A value not listed below
    // stays `writeUnknown`, and the system's own text follows the path in the message.
    const int error = errno;
    int code = FileError::writeUnknown;
    if (error == EEXIST) code = FileError::writeFileExists;
    else if (error == EACCES || error == EPERM || error == EROFS) code = FileError::writeNoPermission;
    else if (error == ENOENT) code = FileError::noSuchFile;
    else if (error == ENOSPC) code = FileError::writeOutOfSpace;
    return std::unexpected(StorageError::file(code, path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(error))));
}

// Lifts a plain file error into the storage error type. A void result has no value to move out,
// hence the compile-time branch.
template <class T>
StorageResult<T> fileResult(FileResult<T> result) {
    if (!result) return std::unexpected(StorageError::file(result.error()));
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(*result);
}

// A line-break scalar begins one of the name's characters (a CR LF pair is one character).
bool spansLines(QStringView name) {
    // The walk has to end at the first hit, because the next character would overwrite `found`. An
    // empty name gives false.
    bool found = false;
    text::forEachGrapheme(name, [&](QStringView character) {
        const char32_t first = text::firstScalar(character);
        found = (first >= 0x0A && first <= 0x0D) || first == 0x85 || first == 0x2028 || first == 0x2029;
        return !found;
    });
    return found;
}

// Judges by the content, not by a file name. `canRead` is a light check that does not decode the
// whole picture.
bool holdsImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

}  // namespace

// The staging folders of the imports in flight, which a sweep leaves alone.
struct FileAssetStorage::Stagings {
    // Guards `folders`, because the destructor of an Import calls `remove` on whichever thread
    // drops the last reference.
    std::mutex mutex;
    QSet<QString> folders;

    void add(const QString& folder) {
        const std::lock_guard lock(mutex);
        folders.insert(folder);
    }
    void remove(const QString& folder) {
        const std::lock_guard lock(mutex);
        folders.remove(folder);
    }
    bool contains(const QString& folder) {
        const std::lock_guard lock(mutex);
        return folders.contains(folder);
    }
};

// One import in flight: its id, its staging folder (removed on every way out) and the source.
struct FileAssetStorage::Import {
    QUuid id;
    QString sourcePath;
    QString files;
    QString staging;
    QString stagedFile;
    // True only while the staging folder exists and belongs to this import. It lets
    // `removeStaging` run twice without effect, as happens when `finishImport` fails and the
    // destructor follows.
    bool stagingCreated = false;
    // Shared instead of reached through the storage, so an import still held by a callback can
    // take its folder off the list after the storage is gone.
    std::shared_ptr<Stagings> stagings;

    ~Import() { removeStaging(); }
    void removeStaging() {
        if (!stagingCreated) return;
        (void)files::remove(staging);
        released();
    }
    // The folder is no longer this import's: removed, or become the asset's own.
    void released() {
        stagingCreated = false;
        stagings->remove(staging);
    }
};

FileAssetStorage::FileAssetStorage(std::optional<QString> directory) : FileAssetStorage(std::move(directory), Options()) {}

FileAssetStorage::FileAssetStorage(std::optional<QString> directory, Options options)
    : directory_(std::move(directory)),
      options_(std::move(options)),
      stagings_(std::make_shared<Stagings>()),
      queue_(QStringLiteral("File assets")),
      pdfWorker_(new PdfWorker(options_.pdfWorker, pdfWorkerProcesses)) {
    // A thumbnail costs its size in bytes (see `keepThumbnail`), so this limits memory and not the
    // number of entries.
    thumbnails_.setMaxCost(thumbnailCacheCost);
    // A QObject handles its events on the thread it lives in, so the worker moves to the store's
    // thread before the first request is sent.
    pdfWorker_->moveToThread(queue_.context()->thread());
}

FileAssetStorage::~FileAssetStorage() {
    // Deleted on the store's thread as it stops, which ends the workers.
    pdfWorker_->deleteLater();
}

template <class Done>
void FileAssetStorage::readPDF(const PdfWorkerRequest& request, Done done) {
    // `done` runs on the store's thread and may therefore use the caches. A reply that was
    // cancelled or brought no value becomes `previewFailed`, so `done` has a result to look at and
    // can finish the promise behind it.
    whenDoneOn(pdfWorker_->send(request), queue_.context(),
               [done = std::move(done)](const QFuture<PdfWorker::Result>& reply) mutable {
                   if (reply.isCanceled() || reply.resultCount() == 0)
                       return done(PdfWorker::Result(std::unexpected(StorageError::asset(AssetError::previewFailed))));
                   done(reply.result());
               });
}

// Worked out anew on each call instead of being remembered, so a folder that could not be reached
// earlier can succeed later. Callers may assume that the Files folder exists once this succeeds.
StorageResult<QString> FileAssetStorage::resolveFiles() const {
    auto root = LibraryFolders::resolveRoot(directory_);
    if (!root) return std::unexpected(root.error());
    const QString files = child(*root, LibraryFolders::files);
    if (auto created = files::createFolder(files); !created) return std::unexpected(StorageError::file(created.error()));
    return files;
}

StorageResult<QString> FileAssetStorage::trashFolder() const {
    auto files = resolveFiles();
    if (!files) return files;
    return trashFor(*files);
}

// Derives the path from the record's id and type alone, for example "original.pdf" in the asset's
// folder, then confirms that a file is there. A type without a stored extension fails like a
// missing file.
StorageResult<QString> FileAssetStorage::originalPath(const FileAsset& record) const {
    const auto extension = FileAsset::fileExtension(record.contentType);
    if (!extension) return std::unexpected(asset(AssetError::missingOriginal));
    auto files = resolveFiles();
    if (!files) return files;
    const QString path = child(assetFolder(*files, record.id), originalFile(*extension));
    if (!QFileInfo(path).isFile()) return std::unexpected(asset(AssetError::missingOriginal));
    return path;
}

StorageResult<FileAsset> FileAssetStorage::readRecord(const QString& files, const QUuid& id) const {
    auto bytes = readRegularFile(child(assetFolder(files, id), metadataFile));
    if (!bytes) return std::unexpected(StorageError::file(bytes.error()));
    auto record = FileAsset::decode(*bytes);
    if (!record) return std::unexpected(StorageError::decoding(record.error().text()));
    // The id inside the metadata must match the folder it came from, so a folder copied under
    // another id is not taken for that asset.
    if (record->id != id) return std::unexpected(asset(AssetError::missingOriginal));
    return *record;
}

// Encodes before touching the disk, so a record that cannot be encoded leaves the old metadata in
// place. `rename` and `setNote` hand the returned record on to their callers.
StorageResult<FileAsset> FileAssetStorage::writeRecord(const QString& files, const FileAsset& record) const {
    auto json = record.encode();
    if (!json) return std::unexpected(StorageError::encoding(json.error()));
    const QString path = child(assetFolder(files, record.id), metadataFile);
    if (auto written = files::writeAtomically(path, *json); !written) return std::unexpected(StorageError::file(written.error()));
    return record;
}

void FileAssetStorage::keepThumbnail(const QUuid& id, const QByteArray& png) {
    // QCache owns the copy and may delete it, even at once if it costs more than the whole cache
    // allows, so no code may count on finding it later.
    thumbnails_.insert(uuid::text(id), new QByteArray(png), png.size());
}

QFuture<StorageResult<QString>> FileAssetStorage::filesDirectory() {
    return queue_.run<StorageResult<QString>>([this](auto&) { return resolveFiles(); });
}

// Loads what it can: an id without a usable record is missing from the hash instead of failing the
// call. The set makes sure a repeated id is read once.
QFuture<QHash<QUuid, FileAsset>> FileAssetStorage::loadAssets(const QList<QUuid>& ids) {
    return queue_.run<QHash<QUuid, FileAsset>>([this, ids](auto&) {
        QHash<QUuid, FileAsset> assets;
        for (const QUuid& id : QSet<QUuid>(ids.begin(), ids.end())) {
            const auto files = resolveFiles();
            if (!files) continue;
            auto record = readRecord(*files, id);
            // `decode` lets other types and sizes through, so the tests for a kept type and for at
            // least 1 by 1 pixel are made here.
            if (!record || !FileAsset::fileExtension(record->contentType) || record->pixelWidth < 1 ||
                record->pixelHeight < 1)
                continue;
            assets.insert(id, *record);
        }
        return assets;
    });
}

QFuture<StorageResult<QString>> FileAssetStorage::originalURL(const FileAsset& record) {
    return queue_.run<StorageResult<QString>>([this, record](auto&) { return originalPath(record); });
}

// The recorded import date wins. Without one the birth time of the asset's folder stands in, and
// the answer is empty on a file system that does not record it.
QFuture<std::optional<QDateTime>> FileAssetStorage::creationDate(const FileAsset& record) {
    return queue_.run<std::optional<QDateTime>>([this, record](auto&) -> std::optional<QDateTime> {
        if (record.importedAt) return record.importedAt;
        const auto files = resolveFiles();
        if (!files) return std::nullopt;
        const QFileInfo folder(assetFolder(*files, record.id));
        if (!folder.isDir()) return std::nullopt;
        const QDateTime born = folder.birthTime();
        if (!born.isValid()) return std::nullopt;
        return born;
    });
}

// Moves the whole folder, so metadata, marks and thumbnail go along with the original. The steps
// run as one task, and no other storage call on the queue comes between them.
QFuture<StorageResult<void>> FileAssetStorage::moveToTrash(const QUuid& id) {
    return queue_.run<StorageResult<void>>([this, id](auto&) -> StorageResult<void> {
        const auto trash = trashFolder();
        if (!trash) return std::unexpected(trash.error());
        if (auto created = files::createFolder(*trash); !created) return std::unexpected(StorageError::file(created.error()));
        const QString trashed = assetFolder(*trash, id);
        // An older trashed copy waits aside until the new one is in, so a failed move loses nothing.
        QString setAside;
        if (files::exists(trashed)) {
            // The random part keeps the name apart from a folder left behind by an earlier
            // interrupted move.
            setAside = child(*trash, replacedPrefix.toString() + uuid::text(id) + u'-' + uuid::text(uuid::random()));
            if (!files::move(trashed, setAside)) {
                (void)files::remove(trashed);
                setAside.clear();
            }
        }
        const auto files = resolveFiles();
        auto moved = files ? fileResult(files::move(assetFolder(*files, id), trashed))
                           : StorageResult<void>(std::unexpected(files.error()));
        // On failure the older copy goes back under its own name; `setAside` is empty when there
        // is none to put back.
        if (!moved) {
            if (!setAside.isEmpty()) (void)files::move(setAside, trashed);
            return moved;
        }
        // The older copy can go only now that the new one is in place.
        if (!setAside.isEmpty()) (void)files::remove(setAside);
        // `serveThumbnail` asks the memory cache before it looks at the folder, so without this it
        // could still answer for a trashed asset.
        thumbnails_.remove(uuid::text(id));
        return {};
    });
}

// Reverses `moveToTrash` for the whole folder. The thumbnail is not put back in memory; the next
// request reads it from the folder.
QFuture<StorageResult<void>> FileAssetStorage::restoreFromTrash(const QUuid& id) {
    return queue_.run<StorageResult<void>>([this, id](auto&) -> StorageResult<void> {
        const auto files = resolveFiles();
        if (!files) return std::unexpected(files.error());
        return fileResult(files::move(assetFolder(trashFor(*files), id), assetFolder(*files, id)));
    });
}

// Describes an asset while it lies in the trash, where `originalPath` does not look. If the
// metadata, a kept type or the original is missing, the answer is empty and gives no reason.
QFuture<std::optional<FileAssetStorage::TrashedAsset>> FileAssetStorage::trashedAsset(const QUuid& id) {
    return queue_.run<std::optional<TrashedAsset>>([this, id](auto&) -> std::optional<TrashedAsset> {
        const auto trash = trashFolder();
        if (!trash) return std::nullopt;
        const QString folder = assetFolder(*trash, id);
        const auto bytes = readRegularFile(child(folder, metadataFile));
        if (!bytes) return std::nullopt;
        const auto record = FileAsset::decode(*bytes);
        if (!record) return std::nullopt;
        const auto extension = FileAsset::fileExtension(record->contentType);
        if (!extension) return std::nullopt;
        const QString original = child(folder, originalFile(*extension));
        if (!QFileInfo(original).isFile()) return std::nullopt;
        return TrashedAsset{*record, original};
    });
}

QFuture<StorageResult<FileAsset>> FileAssetStorage::rename(const QUuid& id, const QString& name) {
    return queue_.run<StorageResult<FileAsset>>([this, id, name](auto&) -> StorageResult<FileAsset> {
        // Stripping comes before the checks, so "Trip.png" is stored as "Trip". A name with
        // nothing left, or with a line break inside, is refused before any disk access.
        const QString cleaned = FileAsset::stripMediaExtension(name);
        if (cleaned.isEmpty() || spansLines(cleaned)) return std::unexpected(asset(AssetError::invalidName));
        const auto files = resolveFiles();
        if (!files) return std::unexpected(files.error());
        auto record = readRecord(*files, id);
        if (!record) return record;
        record->customName = cleaned;
        return writeRecord(*files, *record);
    });
}

QFuture<StorageResult<FileAsset>> FileAssetStorage::setNote(const QUuid& id, const QString& note) {
    return queue_.run<StorageResult<FileAsset>>([this, id, note](auto&) -> StorageResult<FileAsset> {
        const auto files = resolveFiles();
        if (!files) return std::unexpected(files.error());
        auto record = readRecord(*files, id);
        if (!record) return record;
        // Trimming only decides whether the note is blank, and a blank one clears the field. Any
        // other text keeps its outer spaces and is cut to `maxNoteLength` graphemes.
        if (text::trimmed(note).isEmpty()) record->note.reset();
        else record->note = text::graphemePrefix(note, maxNoteLength);
        return writeRecord(*files, *record);
    });
}

// A failed read and a document without text look alike to the caller: both give an empty string.
QFuture<QString> FileAssetStorage::pdfSearchText(const FileAsset& record) {
    // Counted on the caller's thread, before the request is queued, so the counter is atomic. It
    // orders no other data, and relaxed is enough.
    pdfSearchTextsAsked_.fetch_add(1, std::memory_order_relaxed);
    return queue_.start<QString>([this, record](const std::shared_ptr<QPromise<QString>>& promise) {
        if (!record.isPDF()) return finishWith(*promise, QString());
        const auto files = resolveFiles();
        if (!files) return finishWith(*promise, QString());
        const QString textPath = child(assetFolder(*files, record.id), pdfTextFileName);
        // The worker reads the cached text first, so that a file there that never answers (a
        // pipe, a stalled disk) is bound by the same limits as the document; the document is
        // read only when the cache is missing or unreadable. Without an original only the cache
        // can answer.
        const auto original = originalPath(record);
        const PdfWorkerRequest request = PdfWorkerRequest::searchText(original.value_or(QString()), textPath);
        readPDF(request, [promise, textPath](const PdfWorker::Result& read) {
            // A failed read is not kept, so a later search tries again.
            if (!read) return finishWith(*promise, QString());
            // A failed write only loses the shortcut for next time.
            if (!read->textFromCache) (void)files::writeAtomically(textPath, read->text.toUtf8());
            finishWith(*promise, read->text);
        });
    });
}

QFuture<StorageResult<QByteArray>> FileAssetStorage::pdfPageImage(const FileAsset& record, qint64 page, qint64 pixelSize) {
    using Result = StorageResult<QByteArray>;
    return queue_.start<Result>([this, record, page, pixelSize](const std::shared_ptr<QPromise<Result>>& promise) {
        if (!record.isPDF()) return finishWith(*promise, Result(std::unexpected(asset(AssetError::unsupportedFile))));
        const QString key = pdf_page_image_cache::key(record.id, page, pixelSize);
        // Asked before the original is looked up, so a page rendered earlier does not need the
        // file. Only successful renders are inserted below, so a failure is tried again.
        if (auto cached = pdf_page_image_cache::find(key)) return finishWith(*promise, Result(std::move(*cached)));
        const auto original = originalPath(record);
        if (!original) return finishWith(*promise, Result(std::unexpected(original.error())));
        // The ranges are tested on the 64-bit values, before they are narrowed to int. Callers
        // count pages from 1 and the worker counts from 0: page 1 is sent as 0, and page 0 is
        // refused.
        if (page < 1 || page > INT_MAX) return finishWith(*promise, Result(std::unexpected(asset(AssetError::missingOriginal))));
        if (pixelSize < 1 || pixelSize > INT_MAX)
            return finishWith(*promise, Result(std::unexpected(asset(AssetError::previewFailed))));
        readPDF(PdfWorkerRequest::renderPNG(*original, int(page - 1), int(pixelSize)),
                [promise, key](const PdfWorker::Result& rendered) {
                    if (!rendered) return finishWith(*promise, Result(std::unexpected(rendered.error())));
                    pdf_page_image_cache::insert(key, rendered->png);
                    finishWith(*promise, Result(rendered->png));
                });
    });
}

QFuture<QList<PDFMark>> FileAssetStorage::pdfMarks(const QUuid& id) {
    return queue_.run<QList<PDFMark>>([this, id](auto&) -> QList<PDFMark> {
        const auto files = resolveFiles();
        if (!files) return {};
        const QString folder = assetFolder(*files, id);
        const auto bytes = readRegularFile(child(folder, pdfMarksFileName));
        if (!bytes) return {};
        // When the reader reports the data as not clean, the raw bytes are copied aside at once,
        // because the next `savePDFMarks` replaces or removes the file.
        PDFMarksRead read = readPDFMarks(*bytes);
        // The first damaged version is the one kept: an existing copy is never replaced.
        if (!read.clean) (void)files::writeNew(child(folder, pdfUnreadableMarksFileName), *bytes);
        return std::move(read.marks);
    });
}

QFuture<StorageResult<void>> FileAssetStorage::savePDFMarks(const QList<PDFMark>& marks, const QUuid& id) {
    return queue_.run<StorageResult<void>>([this, marks, id](auto&) -> StorageResult<void> {
        const auto files = resolveFiles();
        if (!files) return std::unexpected(files.error());
        const QString path = child(assetFolder(*files, id), pdfMarksFileName);
        // No marks means no file, which `pdfMarks` reads back as an empty list.
        if (marks.isEmpty()) {
            const QFileInfo existing(path);
            // `exists` follows links, so a link whose target is gone needs the second test to be
            // removed too. Finding nothing counts as success.
            if (!existing.exists() && !existing.isSymLink()) return {};
            return fileResult(files::remove(path));
        }
        const auto json = writePDFMarks(marks);
        if (!json) return std::unexpected(StorageError::encoding(json.error()));
        return fileResult(files::writeAtomically(path, *json));
    });
}

// A position that was never saved or cannot be read gives an empty answer, without a reason.
QFuture<std::optional<PDFReadingPosition>> FileAssetStorage::pdfReadingPosition(const QUuid& id) {
    return queue_.run<std::optional<PDFReadingPosition>>([this, id](auto&) -> std::optional<PDFReadingPosition> {
        const auto files = resolveFiles();
        if (!files) return std::nullopt;
        const auto bytes = readRegularFile(child(assetFolder(*files, id), pdfReadingFileName));
        if (!bytes) return std::nullopt;
        return readPDFReadingPosition(*bytes);
    });
}

// The future carries no result, so a position that cannot be encoded or written is dropped and the
// caller does not learn of it.
QFuture<void> FileAssetStorage::savePDFReadingPosition(const PDFReadingPosition& position, const QUuid& id) {
    return queue_.run<void>([this, position, id](auto&) {
        const auto files = resolveFiles();
        if (!files) return;
        const auto json = writePDFReadingPosition(position);
        if (!json) return;
        (void)files::writeAtomically(child(assetFolder(*files, id), pdfReadingFileName), *json);
    });
}

// Clears staging folders left by imports that never ended, for instance because the program was
// killed.
QFuture<void> FileAssetStorage::sweepStaleImports() {
    return queue_.run<void>([this](auto&) {
        const auto files = resolveFiles();
        if (!files) return;
        const QDir folder(*files);
        // `Hidden` is needed because staging names start with a dot. Links are left out of the
        // listing.
        const QStringList names = folder.entryList({stagingPrefix.toString() + u'*'},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QString& name : names) {
            const QString staging = child(*files, name);
            // An import that waits for the PDF worker or a poster frame has given up the thread,
            // so a sweep can run in the middle of it. Both sides build the path with `child` from
            // the answer of `resolveFiles`, which is why comparing the strings works.
            if (!stagings_->contains(staging)) (void)files::remove(staging);
        }
    });
}

// The work takes its turn among the storage's own tasks and holds up the later ones until it
// returns.
QFuture<void> FileAssetStorage::perform(std::function<void()> work) {
    return queue_.run<void>([work = std::move(work)](auto&) { work(); });
}

// --- Import ---

QFuture<StorageResult<FileAsset>> FileAssetStorage::importFile(const QString& path) {
    // The promise is handed on and may be finished long after this task has returned.
    return queue_.start<StorageResult<FileAsset>>([this, path](const ImportPromise& promise) { startImport(path, promise); });
}

// Copies the source into a staging folder and probes the copy: first for a PDF, then for a movie,
// and whatever remains is tried as an image. Once the folder exists, each path ends in
// `finishImport`, except a cancelled video probe, which cleans up by itself.
void FileAssetStorage::startImport(const QString& path, const ImportPromise& promise) {
    using Result = StorageResult<FileAsset>;
    if (promise->isCanceled()) return promise->finish();

    // Shared with the callbacks below. When the last holder lets go, the destructor removes
    // whatever is still staged.
    auto import = std::make_shared<Import>();
    import->id = uuid::random();
    import->sourcePath = path;
    const auto files = resolveFiles();
    if (!files) return finishWith(*promise, Result(std::unexpected(files.error())));
    import->files = *files;
    import->staging = child(*files, stagingPrefix.toString() + uuid::text(import->id));
    import->stagings = stagings_;
    // Registered before the folder exists, so there is no moment when a sweep could find it on
    // disk and take it for stale.
    stagings_->add(import->staging);
    if (auto created = createNewFolder(import->staging); !created) {
        // `stagingCreated` is still false, so the destructor would not take the name off the list.
        stagings_->remove(import->staging);
        return finishWith(*promise, Result(std::unexpected(created.error())));
    }
    import->stagingCreated = true;

    import->stagedFile = child(import->staging, originalBaseName);
    // The probes and the stored original all use this copy, so changes to the source during a slow
    // probe have no effect on the import.
    if (auto copied = files::copy(path, import->stagedFile); !copied)
        return finishImport(import, std::unexpected(StorageError::file(copied.error())), promise);

    const auto isPDF = MediaProbe::isPDFFile(import->stagedFile);
    if (!isPDF) return finishImport(import, std::unexpected(isPDF.error()), promise);
    if (*isPDF) {
        // The queue serves other calls while the worker reads; they never look at staging folders.
        readPDF(PdfWorkerRequest::inspect(import->stagedFile),
                [this, import, promise](const PdfWorker::Result& read) {
                    if (!read) return finishImport(import, std::unexpected(read.error()), promise);
                    const QSize page = read->firstPageSize;
                    // Refuses a PDF without pages or with an empty first page, because
                    // `loadAssets` would leave out a record smaller than 1 by 1. The first page's
                    // size stands for the whole document.
                    if (page.width() < 1 || page.height() < 1 || read->pageCount < 1)
                        return finishImport(import, std::unexpected(asset(AssetError::unsupportedFile)), promise);
                    finishImport(import,
                                 MediaProbe{QStringView(contenttypes::pdf).toString(), page.width(), page.height(),
                                            read->pageCount, std::nullopt, read->png},
                                 promise);
                });
        // The task ends here while the import goes on: the callback holds both the promise and the
        // staging folder's owner.
        return;
    }

    // The answer has two layers: an error means the file could not be examined, and an empty value
    // means it is not a movie and goes on to the image check.
    const auto movieType = MediaProbe::movieContentType(import->stagedFile);
    if (!movieType) return finishImport(import, std::unexpected(movieType.error()), promise);
    if (!*movieType) return finishImport(import, MediaProbe::inspectImage(import->stagedFile), promise);

    // The extension is used without a test, so `movieContentType` may only name types that
    // `fileExtension` knows. A name such as "original.mp4" is already the final one, which saves
    // `finishImport` the rename.
    const QString movieFile = import->stagedFile + u'.' + *FileAsset::fileExtension(**movieType);
    if (auto renamed = files::move(import->stagedFile, movieFile); !renamed)
        return finishImport(import, std::unexpected(StorageError::file(renamed.error())), promise);
    import->stagedFile = movieFile;
    // The queue serves other calls while the frame is being made; they never look at staging folders.
    whenDoneOn(measureVideo(movieFile, **movieType), queue_.context(),
               [this, import, promise](const QFuture<StorageResult<MediaProbe>>& probe) {
                   // A cancelled future has no result to read, so the import is dropped here and
                   // its promise finishes without a value.
                   if (probe.isCanceled()) {
                       import->removeStaging();
                       promise->finish();
                       return;
                   }
                   finishImport(import, probe.result(), promise);
               });
}

// Completes the staging folder and then publishes it. Original, thumbnail and metadata are in
// place before the final move, so an import does not show up half filled. It has to run on the
// store's thread because it fills the thumbnail cache.
void FileAssetStorage::finishImport(const std::shared_ptr<Import>& import, StorageResult<MediaProbe> probe,
                                    const ImportPromise& promise) {
    using Result = StorageResult<FileAsset>;
    const auto fail = [&](const StorageError& error) {
        import->removeStaging();
        finishWith(*promise, Result(std::unexpected(error)));
    };
    if (!probe) return fail(probe.error());

    FileAsset record;
    record.id = import->id;
    // Taken from the source path, since the staged copy is merely called "original".
    record.originalName = QFileInfo(import->sourcePath).fileName();
    record.contentType = probe->contentType;
    record.pixelWidth = probe->pixelWidth;
    record.pixelHeight = probe->pixelHeight;
    record.pageCount = probe->pageCount;
    record.duration = probe->duration;
    record.importedAt = QDateTime::currentDateTimeUtc();

    const auto extension = FileAsset::fileExtension(record.contentType);
    if (!extension) return fail(asset(AssetError::unsupportedFile));
    const QString original = child(import->staging, originalFile(*extension));
    // A PDF or an image is still plain "original" and gets its extension now; a movie got it
    // before it was measured and skips this.
    if (import->stagedFile != original) {
        if (auto renamed = files::move(import->stagedFile, original); !renamed) return fail(StorageError::file(renamed.error()));
        import->stagedFile = original;
    }
    const QString thumbnail = child(import->staging, thumbnailFile);
    if (auto written = files::writeAtomically(thumbnail, probe->thumbnail); !written)
        return fail(StorageError::file(written.error()));
    // Fails for a duration that is not finite, and `fail` then removes the folder with everything
    // written so far.
    auto json = record.encode();
    if (!json) return fail(StorageError::encoding(json.error()));
    if (auto written = files::writeAtomically(child(import->staging, metadataFile), *json);
        !written)
        return fail(StorageError::file(written.error()));

    // The last point where cancelling undoes the import. After the move below the asset exists and
    // stays.
    if (promise->isCanceled()) {
        import->removeStaging();
        return promise->finish();
    }
    // This one move makes the import visible. The folder then belongs to the asset, and `released`
    // keeps the destructor away from the old staging path.
    if (auto moved = files::move(import->staging, assetFolder(import->files, import->id)); !moved)
        return fail(StorageError::file(moved.error()));
    import->released();
    keepThumbnail(import->id, probe->thumbnail);
    finishWith(*promise, Result(record));
}

// Lets callers outside the queue use `measureVideo`: the work starts on the store's thread, and
// its result or cancellation is passed on unchanged.
QFuture<StorageResult<MediaProbe>> FileAssetStorage::inspectVideo(const QString& path, const QString& contentType) {
    return queue_.start<StorageResult<MediaProbe>>(
        [this, path, contentType](const std::shared_ptr<QPromise<StorageResult<MediaProbe>>>& promise) {
            whenDoneOn(measureVideo(path, contentType), queue_.context(),
                       [promise](const QFuture<StorageResult<MediaProbe>>& probe) {
                           if (probe.isCanceled()) promise->finish();
                           else finishWith(*promise, probe.result());
                       });
        });
}

// Reads the header on the calling thread, then gets the poster frame without blocking. Early
// errors come back in a future that is already finished, so callers deal with one kind of answer.
QFuture<StorageResult<MediaProbe>> FileAssetStorage::measureVideo(const QString& path, const QString& contentType) {
    using Result = StorageResult<MediaProbe>;
    const auto header = MovieHeader::read(path);
    if (!header) return QtFuture::makeReadyFuture(Result(std::unexpected(header.error())));
    const QSize size = header->uprightSize();
    // `isfinite` turns away NaN and infinity, and the last test turns away zero and negative
    // durations.
    if (!header->videoTrack || size.width() < 1 || size.height() < 1 || !std::isfinite(header->duration) ||
        !(header->duration > 0))
        return QtFuture::makeReadyFuture(Result(std::unexpected(asset(AssetError::unsupportedFile))));
    const double duration = header->duration;
    // A failed poster frame fails the whole probe, so a video that yields no picture is not
    // imported.
    return thenOn(posterFramePNG(options_.posterFrames, queue_.context(),
                                 {path, duration, header->videoTrack->transform}, options_.frameTimeout),
                  queue_.context(), [contentType, size, duration](StorageResult<QByteArray> poster) -> Result {
                      if (!poster) return std::unexpected(poster.error());
                      return MediaProbe{contentType, size.width(), size.height(), std::nullopt, duration, *poster};
                  });
}

// --- Thumbnails ---

QFuture<StorageResult<QByteArray>> FileAssetStorage::thumbnailData(const FileAsset& record, bool highResolution) {
    return queue_.start<StorageResult<QByteArray>>(
        [this, record, highResolution](const std::shared_ptr<QPromise<StorageResult<QByteArray>>>& promise) {
            serveThumbnail(record, highResolution, promise);
        });
}

// Tries memory first, then the stored file, and only then rebuilds from the original. Has to be
// called on the store's thread; the PDF and video branches finish the promise later, from their
// callbacks.
void FileAssetStorage::serveThumbnail(const FileAsset& record, bool highResolution,
                                      const std::shared_ptr<QPromise<StorageResult<QByteArray>>>& promise) {
    using Result = StorageResult<QByteArray>;
    if (promise->isCanceled()) return promise->finish();
    // The flag changes nothing for a video: its branch makes the same poster frame either way, so
    // the stored one will do.
    const bool bypass = highResolution && !record.isVideo();
    const QString key = uuid::text(record.id);
    if (!bypass) {
        // The pointer belongs to the cache and may dangle after the next insert, so the bytes go
        // into the result at once.
        if (const QByteArray* cached = thumbnails_.object(key)) return finishWith(*promise, Result(*cached));
    }
    const auto files = resolveFiles();
    if (!files) return finishWith(*promise, Result(std::unexpected(files.error())));
    const QString folder = assetFolder(*files, record.id);
    const QString thumbnailPath = child(folder, thumbnailFile);
    if (!bypass) {
        // A stored file that is missing or is no image is passed over, and the rebuild below
        // writes a new one in its place.
        if (const auto stored = readRegularFile(thumbnailPath); stored && holdsImage(*stored)) {
            keepThumbnail(record.id, *stored);
            return finishWith(*promise, Result(*stored));
        }
    }

    // Keeps a rebuilt thumbnail: written (a failed write is only a lost shortcut) and cached.
    const auto store = [this, id = record.id, thumbnailPath](const QByteArray& png) {
        (void)files::writeAtomically(thumbnailPath, png);
        keepThumbnail(id, png);
    };

    if (record.isPDF()) {
        const auto original = originalPath(record);
        if (!original) return finishWith(*promise, Result(std::unexpected(original.error())));
        readPDF(PdfWorkerRequest::renderPNG(*original, 0, MediaProbe::thumbnailSize),
                [promise, store](const PdfWorker::Result& rendered) {
                    if (!rendered) return finishWith(*promise, Result(std::unexpected(rendered.error())));
                    store(rendered->png);
                    finishWith(*promise, Result(rendered->png));
                });
        return;
    }

    if (record.isVideo()) {
        const auto original = originalPath(record);
        if (!original) return finishWith(*promise, Result(std::unexpected(original.error())));
        const auto header = MovieHeader::read(*original);
        // Unlike an import, a rebuild goes on without a readable header. The recorded duration
        // comes first, then the header's, then 0, and a missing transform becomes the identity.
        const double duration = record.duration ? *record.duration : header ? header->duration : 0;
        const QTransform transform = header && header->videoTrack ? header->videoTrack->transform : QTransform();
        whenDoneOn(posterFramePNG(options_.posterFrames, queue_.context(), {*original, duration, transform},
                                  options_.frameTimeout),
                   queue_.context(), [promise, store](const QFuture<Result>& made) {
                       if (made.isCanceled()) return promise->finish();
                       Result png = made.result();
                       // An error is passed on without being stored, so the next request tries
                       // again.
                       if (png) store(*png);
                       finishWith(*promise, std::move(png));
                   });
        return;
    }

    // What remains is an image, which is decoded and scaled right here, so the store's thread is
    // busy until it is done.
    const auto extension = FileAsset::fileExtension(record.contentType);
    if (!extension) return finishWith(*promise, Result(std::unexpected(asset(AssetError::missingOriginal))));
    const QString original = child(folder, originalFile(*extension));
    if (!QFileInfo(original).isFile()) return finishWith(*promise, Result(std::unexpected(asset(AssetError::missingOriginal))));
    QImageReader reader(original);
    prepareImageReader(reader);
    auto png = thumbnailPNG(reader, bypass ? highResolutionSize : MediaProbe::thumbnailSize);
    // The large version is not stored, because both the cache key and the file belong to the asset
    // alone and it would then be served as the ordinary thumbnail.
    if (png && !bypass) store(*png);
    finishWith(*promise, std::move(png));
}

// Works from the thumbnail instead of the original and remembers the colours per asset in memory.
// `palettes_` is only touched on the store's thread here, so it has no lock.
QFuture<StorageResult<QList<RGBColor>>> FileAssetStorage::palette(const FileAsset& record) {
    using Result = StorageResult<QList<RGBColor>>;
    return queue_.start<Result>([this, record](const std::shared_ptr<QPromise<Result>>& promise) {
        if (const auto known = palettes_.constFind(record.id); known != palettes_.constEnd())
            return finishWith(*promise, Result(*known));
        // An inner promise lets this method reuse `serveThumbnail` and wait for it without
        // blocking the thread it runs on. If it were dropped unfinished, QPromise would cancel its
        // future, and the callback would then finish the outer promise without a value.
        auto thumbnail = std::make_shared<QPromise<StorageResult<QByteArray>>>();
        thumbnail->start();
        whenDoneOn(thumbnail->future(), queue_.context(),
                   [this, id = record.id, promise](const QFuture<StorageResult<QByteArray>>& made) {
                       if (made.isCanceled()) return promise->finish();
                       const StorageResult<QByteArray> png = made.result();
                       // A failure is passed on but not remembered, so a later call starts again.
                       if (!png) return finishWith(*promise, Result(std::unexpected(png.error())));
                       // Another request may have finished first while the thumbnail was being made.
                       if (!palettes_.contains(id))
                           palettes_.insert(id, ColorPalette::dominantColors(*png, paletteColorCount));
                       finishWith(*promise, Result(palettes_.value(id)));
                   });
        // Called last, when the callback is already attached. False asks for the ordinary
        // thumbnail, which may come from memory or from the stored file.
        serveThumbnail(record, false, thumbnail);
    });
}

}  // namespace quillory
