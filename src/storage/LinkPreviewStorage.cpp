/*
 * Keeps link previews on disk as one JSON file per link and fills the gaps through a fetcher. File
 * work is posted to queue_, while fetches and continuations run on the thread of home_. A lookup
 * goes from a queued read to fetchInto on a miss, then to a queued save and the caller's promise.
 * The promise is shared between the callbacks, so it outlives the call that created it.
 */
#include "storage/LinkPreviewStorage.h"

#include "model/Continuation.h"
#include "model/Files.h"
#include "storage/LibraryFolders.h"

#include <QCryptographicHash>
#include <QDir>

namespace quillory {

LinkPreviewStorage::LinkPreviewStorage(std::optional<QString> directory, std::shared_ptr<LinkPreviewFetcher> fetcher)
    : directory_(std::move(directory)),
      fetcher_(std::move(fetcher)),
      home_(std::make_unique<QObject>()),
      queue_(QStringLiteral("LinkPreviewStorage")) {}

// Members go in reverse order of declaration, so queue_ ends first, while the directory_ its tasks
// read through `this` still exists. Destroying home_ then drops calls still posted to it.
LinkPreviewStorage::~LinkPreviewStorage() = default;

QString LinkPreviewStorage::fileName(const Url& url) {
    // Hashed as written: QUrl would lower-case the scheme and host and give two spellings one file.
    const QByteArray digest = QCryptographicHash::hash(url.text().toUtf8(), QCryptographicHash::Sha256);
    // The 32-byte digest gives 64 hex digits, so a name has 69 characters however long the link
    // is.
    return QString::fromLatin1(digest.toHex()) + QStringLiteral(".json");
}

StorageResult<QString> LinkPreviewStorage::cachePath(const Url& url) const {
    const auto root = LibraryFolders::resolveRoot(directory_);
    if (!root) return root;
    const QString folder = QDir(*root).filePath(QString::fromUtf16(LibraryFolders::linkPreviews));
    // The folder is made before a path is handed out, so a caller can write to the path at once.
    if (auto created = files::createFolder(folder); !created) return std::unexpected(StorageError::file(created.error()));
    return QDir(folder).filePath(fileName(url));
}

std::optional<LinkPreview> LinkPreviewStorage::read(const Url& url) const {
    const auto path = cachePath(url);
    // A lookup goes through cachePath too, so even a miss creates the folder. A folder that cannot
    // be made counts as a miss.
    if (!path) return std::nullopt;
    const auto bytes = files::read(*path);
    if (!bytes) return std::nullopt;
    return LinkPreview::decode(*bytes);
}

QFuture<StorageResult<QString>> LinkPreviewStorage::fileURL(const Url& url) {
    return queue_.run<StorageResult<QString>>([this, url](const QPromise<StorageResult<QString>>&) { return cachePath(url); });
}

QFuture<std::optional<LinkPreview>> LinkPreviewStorage::load(const Url& url) {
    return queue_.run<std::optional<LinkPreview>>([this, url](const QPromise<std::optional<LinkPreview>>&) { return read(url); });
}

QFuture<void> LinkPreviewStorage::save(const LinkPreview& preview, const Url& url) {
    // Preview and link are captured by value because the task runs after this call has returned.
    return queue_.run<void>([this, preview, url](QPromise<void>&) {
        const auto path = cachePath(url);
        const auto bytes = preview.encode();
        if (path && bytes) (void)files::writeAtomically(*path, *bytes);
    });
}

QFuture<LinkFetchResult> LinkPreviewStorage::loadOrFetch(const Url& url) {
    auto promise = std::make_shared<QPromise<LinkFetchResult>>();
    QFuture<LinkFetchResult> future = promise->future();
    promise->start();
    thenOn(load(url), home_.get(), [this, url, promise](const std::optional<LinkPreview>& cached) {
        if (cached) return finishWith(*promise, LinkFetchResult(*cached));
        fetchInto(url, promise);
    });
    return future;
}

QFuture<LinkFetchResult> LinkPreviewStorage::fetchAndSave(const Url& url) {
    auto promise = std::make_shared<QPromise<LinkFetchResult>>();
    QFuture<LinkFetchResult> future = promise->future();
    promise->start();
    // Started from the store's home thread, where the fetcher lives.
    QMetaObject::invokeMethod(home_.get(), [this, url, promise] { fetchInto(url, promise); });
    return future;
}

void LinkPreviewStorage::fetchInto(const Url& url, const std::shared_ptr<QPromise<LinkFetchResult>>& promise) {
    if (!fetcher_) {
        return finishWith(*promise, LinkFetchResult(std::unexpected(LinkFetchError{
                                        LinkFetchError::Kind::failed, QStringLiteral("Link previews cannot be fetched here.")})));
    }
    thenOn(fetcher_->fetch(url), home_.get(), [this, url, promise](const LinkFetchResult& fetched) {
        // The save is not waited for, so the caller may get the preview before its file exists.
        // Cancelling is looked at here, once the fetch has answered, and keeps the result off the
        // disk.
        if (fetched && !promise->isCanceled()) save(*fetched, url);
        finishWith(*promise, fetched);
    });
}

}  // namespace quillory
