#pragma once

#include "model/Url.h"
#include "storage/LinkPreview.h"
#include "storage/SerialExecutor.h"
#include "storage/StorageError.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <memory>
#include <optional>

namespace quillory {

// The link-preview cache: root/LinkPreviews/<sha256 of the link's text>.json, one file per
// link, never expired. Reads and writes run one at a time on the store's own thread; several
// stores may serve one folder, each write replaces a file whole.
class LinkPreviewStorage {
public:
    // `directory` is the library root; none means the application's data folder. The fetcher
    // serves `loadOrFetch`; it is called on the thread that creates the store.
    explicit LinkPreviewStorage(std::optional<QString> directory = std::nullopt,
                                std::shared_ptr<LinkPreviewFetcher> fetcher = nullptr);
    // Waits for the operation running now; queued ones end cancelled.
    ~LinkPreviewStorage();

    LinkPreviewStorage(const LinkPreviewStorage&) = delete;
    LinkPreviewStorage& operator=(const LinkPreviewStorage&) = delete;

    // The cache file's name: the SHA-256 of the link's text exactly as written (UTF-8), as 64
    // lower-case hex digits, + ".json".
    static QString fileName(const Url& url);

    // The cache file's path; creates LinkPreviews (and the root) on every call.
    QFuture<StorageResult<QString>> fileURL(const Url& url);
    // The cached preview; none when the file is missing, unreadable or does not decode.
    QFuture<std::optional<LinkPreview>> load(const Url& url);
    // Replaces the link's file atomically; failures are dropped.
    QFuture<void> save(const LinkPreview& preview, const Url& url);

    // What a link card or block does: the cached preview, else a fetch, saved once it succeeds
    // unless the caller has cancelled the future meanwhile. A failed fetch saves nothing, so
    // the next showing fetches again. Without a fetcher a missing preview fails at once.
    QFuture<LinkFetchResult> loadOrFetch(const Url& url);
    // The fetch and save of loadOrFetch alone, for a caller that has just missed the cache.
    QFuture<LinkFetchResult> fetchAndSave(const Url& url);

private:
    void fetchInto(const Url& url, const std::shared_ptr<QPromise<LinkFetchResult>>& promise);
    StorageResult<QString> cachePath(const Url& url) const;
    std::optional<LinkPreview> read(const Url& url) const;

    std::optional<QString> directory_;
    std::shared_ptr<LinkPreviewFetcher> fetcher_;
    // Lives on the creating thread, where the fetcher is called.
    std::unique_ptr<QObject> home_;
    SerialExecutor queue_;
};

}  // namespace quillory
