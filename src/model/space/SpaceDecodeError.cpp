/*
 * Builds a decoding error and extends its path from the inside out, one step per enclosing object
 * or array. An error on "url" becomes "content.url" through inside, "[2].content.url" through
 * at(2) and "placements[2].content.url" through inside again.
 */
#include "model/space/SpaceDecodeError.h"

namespace quillory {

SpaceDecodeError SpaceDecodeError::damage(const json::Error& error) {
    return damage(error.field, error.message);
}

SpaceDecodeError SpaceDecodeError::damage(const QString& key, const QString& message) {
    return {Kind::damaged, key, key, message};
}

SpaceDecodeError SpaceDecodeError::inside(const QString& containerKey) const {
    SpaceDecodeError result = *this;
    // The innermost key stays; an error on a whole value takes the first key that encloses it.
    if (result.key.isEmpty()) result.key = containerKey;
    if (path.isEmpty())
        result.path = containerKey;
    else
        result.path = containerKey + (path.startsWith(u'[') ? QString() : QStringLiteral(".")) + path;
    return result;
}

SpaceDecodeError SpaceDecodeError::at(qsizetype index) const {
    SpaceDecodeError result = *this;
    const QString position = QStringLiteral("[%1]").arg(index);
    if (path.isEmpty() || path.startsWith(u'['))
        result.path = position + path;
    else
        result.path = position + u'.' + path;
    return result;
}

QString SpaceDecodeError::text() const {
    return path.isEmpty() ? message : QStringLiteral("%1 (%2)").arg(message, path);
}

}  // namespace quillory
