/*
 * Makes, reads and writes UUIDs in one strict text form. Reading checks the shape of the text
 * before QUuid converts it, and both writers share a template that puts the characters straight
 * into a buffer. An atomic shared by all threads counts the random identifiers.
 */
#include "model/Uuid.h"

#include <atomic>

namespace quillory::uuid {

namespace {
bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

std::atomic<quint64> made{0};
}  // namespace

QUuid random() {
    // Relaxed order is enough: the count guards no other data, and no increment is lost.
    made.fetch_add(1, std::memory_order_relaxed);
    return QUuid::createUuid();
}

quint64 randomMade() { return made.load(std::memory_order_relaxed); }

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

namespace {
template <class Char>
void writeDigits(const QUuid& id, Char* out) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto put = [&](quint64 value, int hexDigits) {
        // Takes the highest digit first: 0x1A with two digits shifts by 4, then by 0, and gives
        // "1", "A".
        for (int shift = (hexDigits - 1) * 4; shift >= 0; shift -= 4) *out++ = Char(digits[(value >> shift) & 0xF]);
    };
    put(id.data1, 8);
    *out++ = Char('-');
    put(id.data2, 4);
    *out++ = Char('-');
    put(id.data3, 4);
    *out++ = Char('-');
    put(id.data4[0], 2);
    put(id.data4[1], 2);
    *out++ = Char('-');
    // The first two bytes of data4 form the fourth group, the other six the last 12 digits.
    for (int i = 2; i < 8; ++i) put(id.data4[i], 2);
}
}  // namespace

QString text(const QUuid& id) {
    // Written directly: the library's files name every card and note by this text, and going
    // through the lower-case form and an upper-casing doubles the cost of a space's encoding.
    QString result(36, Qt::Uninitialized);
    writeDigits(id, reinterpret_cast<char16_t*>(result.data()));
    return result;
}

// The buffer needs room for 36 bytes; no terminator is added.
void writeText(const QUuid& id, char* out) { writeDigits(id, out); }

}  // namespace quillory::uuid
