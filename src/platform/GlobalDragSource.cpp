/*
 * Judges MIME type names alone; a bare "image/" (6 characters, no subtype) does not count.
 */
#include "platform/GlobalDragSource.h"

namespace quillory {

bool offersFileOrImage(const QStringList& mimeTypes) {
    return std::ranges::any_of(mimeTypes, [](const QString& type) {
        return type == u"text/uri-list" || (type.startsWith(u"image/") && type.size() > 6);
    });
}

}  // namespace quillory
