#pragma once

#include "model/Url.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace quillory {

// What copy and paste need of a pasteboard: the system clipboard, a drop's data or one made in
// memory. Types are MIME types ("com.quillory.cards", "image/png", "image/tiff").
class Pasteboard {
public:
    static constexpr char16_t pngType[] = u"image/png";
    static constexpr char16_t tiffType[] = u"image/tiff";

    virtual ~Pasteboard() = default;

    virtual void clearContents() = 0;
    // Adds the bytes under the type, beside what the pasteboard already holds.
    virtual void setData(const QString& type, const QByteArray& bytes) = 0;
    // None when the type is absent.
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    // The URL objects on the pasteboard in order, or only the file URLs among them.
    virtual QList<Url> urls(bool fileURLsOnly) const = 0;
    // The plain text, or none when there is no text.
    virtual std::optional<QString> string() const = 0;
};

// The pasteboard's PNG bytes unchanged; else its TIFF image, when readable, as PNG; else none.
std::optional<QByteArray> pngDataFromPasteboard(const Pasteboard& pasteboard);

}  // namespace quillory
