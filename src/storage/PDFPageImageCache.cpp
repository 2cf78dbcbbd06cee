/*
 * Keeps byte arrays in one process-wide cache bounded by total cost: callers build a string with
 * key() and pass it to find() and insert(), which both hold the same mutex throughout their
 * access.
 */
#include "storage/PDFPageImageCache.h"

#include "model/Uuid.h"

#include <QCache>
#include <mutex>

namespace quillory::pdf_page_image_cache {

namespace {

struct Shared {
    std::mutex mutex;
    QCache<QString, QByteArray> pages{costLimit};
};

Shared& shared() {
    static Shared cache;
    return cache;
}

}  // namespace

QString key(const QUuid& asset, qint64 page, qint64 pixelSize) {
    return uuid::text(asset) + u'#' + QString::number(page) + u'#' + QString::number(pixelSize);
}

std::optional<QByteArray> find(const QString& key) {
    Shared& cache = shared();
    const std::lock_guard lock(cache.mutex);
    // Looking up also marks the entry as recently used, so reading changes the cache too. The
    // value is copied out under the lock because a later insert may delete the stored array.
    if (const QByteArray* png = cache.pages.object(key)) return *png;
    return std::nullopt;
}

void insert(const QString& key, const QByteArray& png) {
    Shared& cache = shared();
    const std::lock_guard lock(cache.mutex);
    // An entry dearer than the whole budget is simply not kept (QCache drops it).
    cache.pages.insert(key, new QByteArray(png), png.size());
}

}  // namespace quillory::pdf_page_image_cache
