#pragma once

#include "model/Json.h"

#include <QString>
#include <QStringView>
#include <expected>

namespace quillory {

// Why a space file, one of its records or the library index could not be read. Storage must
// tell the two kinds apart: a file of a newer format is refused and never overwritten, while
// damage sets the file aside.
struct SpaceDecodeError {
    enum class Kind { damaged, unsupportedVersion };

    Kind kind = Kind::damaged;
    QString key;      // the key of the faulty value ("url", "schemaVersion"); empty for a whole value
    QString path;     // keys and array positions leading to it, e.g. "placements[2].content.url"
    QString message;  // a ready sentence

    static SpaceDecodeError damage(const json::Error& error);
    static SpaceDecodeError damage(const QString& key, const QString& message);

    // The same error seen from the object or array that holds the faulty value.
    SpaceDecodeError inside(const QString& key) const;
    SpaceDecodeError at(qsizetype index) const;

    // The message followed by the path, for diagnostics.
    QString text() const;

    bool operator==(const SpaceDecodeError&) const = default;
};

template <class T>
using SpaceResult = std::expected<T, SpaceDecodeError>;

namespace spacemessages {
inline constexpr char16_t unsupportedVersion[] = u"This space uses an unsupported format version.";
inline constexpr char16_t linkNotWeb[] = u"A link must be an http or https address.";
inline constexpr char16_t lineEndNotFinite[] = u"A line end must be a finite point.";
}  // namespace spacemessages

}  // namespace quillory
