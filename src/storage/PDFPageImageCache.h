#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

namespace quillory {

// Rendered PDF pages as PNG bytes, shared by every store in the process and safe from any
// thread. Entries cost their byte count; beyond the budget the oldest unused go first. Nothing
// is ever invalidated: a page of an imported file never changes.
namespace pdf_page_image_cache {

inline constexpr qsizetype costLimit = 50'331'648;

// "<UUID>#<page>#<pixel size>"
QString key(const QUuid& asset, qint64 page, qint64 pixelSize);

std::optional<QByteArray> find(const QString& key);
void insert(const QString& key, const QByteArray& png);

}  // namespace pdf_page_image_cache
}  // namespace quillory
