#include "model/Uuid.h"

namespace quillory::uuid {

namespace {
bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
}  // namespace

QUuid random() { return QUuid::createUuid(); }

std::optional<QUuid> parse(QStringView text) {
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return std::nullopt;
        } else if (!isHexDigit(c.unicode())) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace quillory::uuid
