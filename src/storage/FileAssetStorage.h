#pragma once

#include "model/space/ColorPalette.h"
#include "storage/FileAsset.h"
#include "storage/MediaProbe.h"
#include "storage/PDFMark.h"
#include "storage/PdfWorker.h"
#include "storage/PosterFrameProvider.h"
#include "storage/SerialExecutor.h"
#include "storage/StorageError.h"

#include <QByteArray>
#include <QCache>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// The one owner of the imported files on disk: root/Files/<UUID>/ (original.EXT,
// thumbnail.png, metadata.json and whatever other parts of the app keep beside them) and
// root/Trash/Files/<UUID>/. Every operation runs on the store's own thread, one at a time,
// and hands back a future; callers continue on their thread with `thenOn(future, context, ...)`.
// While a movie frame is being made, or a PDF read by a worker process, the store serves other
// calls.
class FileAssetStorage {
public:
    static constexpr qsizetype thumbnailCacheCost = 33'554'432;  // bytes of PNG kept in memory
    static constexpr int highResolutionSize = 2560;
    static constexpr int paletteColorCount = 4;
    static constexpr char16_t thumbnailFileName[] = u"thumbnail.png";
    static constexpr char16_t pdfTextFileName[] = u"text.txt";
    static constexpr qsizetype pdfSearchTextLength = 400'000;  // user-perceived characters
    static constexpr char16_t pdfMarksFileName[] = u"marks.json";
    static constexpr char16_t pdfUnreadableMarksFileName[] = u"marks.unreadable.json";
    static constexpr char16_t pdfReadingFileName[] = u"reading.json";

    struct Options {
        // Makes poster frames of movies; without one no movie can be imported or get a thumbnail.
        std::shared_ptr<PosterFrameProvider> posterFrames;
        // How long one frame may take before it counts as failed.
        std::chrono::milliseconds frameTimeout{std::chrono::seconds(15)};
        // Every read of a PDF (qpdf's check, then the engine's load, render or text) runs in a
        // worker process under these limits; past them it fails with previewFailed, and the
        // store serves other calls meanwhile. The reader opens its documents under them too.
        PdfWorkerOptions pdfWorker{};
    };
    // PDF reads that may run at once, each in a worker of its own, so that one file at its
    // limit holds up no other.
    static constexpr int pdfWorkerProcesses = 2;

    struct TrashedAsset {
        FileAsset asset;
        QString originalPath;
    };

    // `directory` is the library root; none means the application's data folder.
    explicit FileAssetStorage(std::optional<QString> directory = std::nullopt);
    FileAssetStorage(std::optional<QString> directory, Options options);
    // Waits for the operation running now; queued ones end cancelled, PDF workers are ended.
    ~FileAssetStorage();

    const PdfWorkerOptions& pdfWorkerOptions() const { return options_.pdfWorker; }

    FileAssetStorage(const FileAssetStorage&) = delete;
    FileAssetStorage& operator=(const FileAssetStorage&) = delete;

    // root/Files, created when missing.
    QFuture<StorageResult<QString>> filesDirectory();

    // The readable records among `ids`; an id whose record is missing, damaged, names another
    // id, has a type the library does not keep or a size below 1 is left out. Never fails.
    QFuture<QHash<QUuid, FileAsset>> loadAssets(const QList<QUuid>& ids);

    // Copies the file at `path` into the library as a new asset, recognised by its bytes.
    // Either the whole Files/<UUID>/ appears or nothing does. Cancelling the future before the
    // import starts or while a movie or PDF is being measured ends it with nothing left behind.
    QFuture<StorageResult<FileAsset>> importFile(const QString& path);

    // Measures the movie at `path` and makes its poster frame.
    QFuture<StorageResult<MediaProbe>> inspectVideo(const QString& path, const QString& contentType);

    // Path of Files/<UUID>/original.EXT; missingOriginal when it is not there.
    QFuture<StorageResult<QString>> originalURL(const FileAsset& asset);

    // The record's import moment, else the creation time of its folder, else none.
    QFuture<std::optional<QDateTime>> creationDate(const FileAsset& asset);

    // Moves the asset's folder to the trash, replacing an older trashed copy of the same id
    // only once the move has succeeded.
    QFuture<StorageResult<void>> moveToTrash(const QUuid& id);
    // Fails, changing nothing, when the trashed folder is missing or a live one exists.
    QFuture<StorageResult<void>> restoreFromTrash(const QUuid& id);
    QFuture<std::optional<TrashedAsset>> trashedAsset(const QUuid& id);

    // Sets the custom name, cleaned of surrounding space and one media extension; a name
    // that is empty or spans lines fails with invalidName. Returns the record as stored.
    QFuture<StorageResult<FileAsset>> rename(const QUuid& id, const QString& name);
    // A note of only white space removes the note; a longer one keeps its first 20,000
    // user-perceived characters. Returns the record as stored.
    QFuture<StorageResult<FileAsset>> setNote(const QUuid& id, const QString& note);

    // The asset's PNG thumbnail from memory, from thumbnail.png, or rebuilt from the original
    // and written back. `highResolution` asks an image for a fresh 2560-pixel one, which is
    // neither kept nor written. Cancelling the future before it is served ends it.
    QFuture<StorageResult<QByteArray>> thumbnailData(const FileAsset& asset, bool highResolution);

    // The thumbnail's four dominant colours, computed once per asset and kept in memory.
    QFuture<StorageResult<QList<RGBColor>>> palette(const FileAsset& asset);

    // A PDF's text for search: its "text.txt" beside the document when that is a regular file
    // of UTF-8, else the document's text cut to `pdfSearchTextLength` characters and written
    // there atomically. Empty for a file that is not a PDF or a document that cannot be read.
    QFuture<QString> pdfSearchText(const FileAsset& asset);
    // How many PDF search texts this store was asked for.
    int pdfSearchTextsAsked() const { return pdfSearchTextsAsked_.load(std::memory_order_relaxed); }
    // One page (1-based) as PNG, its longer side `pixelSize` pixels, from the process-wide page
    // cache or rendered into it. unsupportedFile for a file that is no PDF, missingOriginal for
    // a document that does not open or a page it does not have.
    QFuture<StorageResult<QByteArray>> pdfPageImage(const FileAsset& asset, qint64 page, qint64 pixelSize);

    // The marks kept beside a PDF, read leniently; a marks.json that did not read cleanly is
    // first set aside as marks.unreadable.json, unless an earlier one already was. Never fails.
    QFuture<QList<PDFMark>> pdfMarks(const QUuid& id);
    // Replaces marks.json; an empty list removes it. The asset folder is never created.
    QFuture<StorageResult<void>> savePDFMarks(const QList<PDFMark>& marks, const QUuid& id);
    // None when reading.json is missing or unreadable.
    QFuture<std::optional<PDFReadingPosition>> pdfReadingPosition(const QUuid& id);
    // Replaces reading.json; a failure keeps the previous one and is not reported.
    QFuture<void> savePDFReadingPosition(const PDFReadingPosition& position, const QUuid& id);
    // Removes the staging folders Files/.import-<UUID> that imports of an ended run left behind
    // (a crash mid-import); those of this store's imports in flight stay.
    QFuture<void> sweepStaleImports();

    // Runs `work` on the store's thread between its other operations, for neighbours that
    // must touch the asset folders themselves (the trash purge removes Trash/Files/<UUID>).
    QFuture<void> perform(std::function<void()> work);

    static constexpr int maxNoteLength = 20000;

private:
    using ImportPromise = std::shared_ptr<QPromise<StorageResult<FileAsset>>>;
    struct Import;
    struct Stagings;

    StorageResult<QString> resolveFiles() const;
    StorageResult<QString> trashFolder() const;
    StorageResult<QString> originalPath(const FileAsset& asset) const;
    StorageResult<FileAsset> readRecord(const QString& files, const QUuid& id) const;
    StorageResult<FileAsset> writeRecord(const QString& files, const FileAsset& asset) const;

    void startImport(const QString& path, const ImportPromise& promise);
    void finishImport(const std::shared_ptr<Import>& import, StorageResult<MediaProbe> probe,
                      const ImportPromise& promise);
    QFuture<StorageResult<MediaProbe>> measureVideo(const QString& path, const QString& contentType);
    void serveThumbnail(const FileAsset& asset, bool highResolution,
                        const std::shared_ptr<QPromise<StorageResult<QByteArray>>>& promise);
    // The worker's reply on the store's thread; called there.
    template <class Done>
    void readPDF(const PdfWorkerRequest& request, Done done);
    void keepThumbnail(const QUuid& id, const QByteArray& png);

    std::optional<QString> directory_;
    Options options_;
    // Both are touched only on the store's thread.
    QCache<QString, QByteArray> thumbnails_;
    QHash<QUuid, QList<RGBColor>> palettes_;
    std::shared_ptr<Stagings> stagings_;
    SerialExecutor queue_;
    // Lives on the store's thread.
    PdfWorker* pdfWorker_;
    std::atomic<int> pdfSearchTextsAsked_{0};
};

}  // namespace quillory
