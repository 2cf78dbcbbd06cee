/*
 * Builds JSON text by appending to one buffer that is grown ahead of use. Each value or key first
 * passes through separate(), which decides from the innermost open container and the last key
 * whether a comma is due, so callers only state the structure in order. Begin and end calls must
 * pair up, and a key must be followed by one value. An unencodable number is remembered while
 * writing goes on, and surfaces in finish().
 */
#include "model/JsonWriter.h"

#include "model/Uuid.h"

#include <QJsonArray>
#include <QJsonObject>
#include <array>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quillory {

namespace {
// The units written as they are: printable ASCII but the three that are escaped.
constexpr auto plainUnits = [] {
    // Covers ASCII only, so a unit must be checked to be below 0x80 before it is used as an index.
    std::array<bool, 128> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\' && c != '/';
    return plain;
}();
}  // namespace

void JsonWriter::grow(qsizetype bytes) {
    // Doubling keeps repeated growth cheap, while the second term covers a request larger than
    // that: an empty buffer asked for 1 byte becomes 1025. Resizing can move the data, so a
    // pointer from an earlier room() call must not be used afterwards.
    out_.resize(std::max(out_.size() * 2, used_ + bytes + 1024));
}

void JsonWriter::put(const char* bytes, qsizetype size) {
    std::memcpy(room(size), bytes, size);
    used_ += size;
}

// For [1,2] the array pushes true; 1 finds it, writes no comma and clears it; 2 then finds false
// and writes one. A value right after a key takes no comma, since the key already dealt with it.
// Outside any container nothing is written.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) put(',');
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    put('{');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    put('}');
    // The parent's flag was cleared when this object began, so the next sibling gets its comma.
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    put('[');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    put(']');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(QStringView name) {
    separate();
    appendEscaped(name);
    put(':');
    afterKey_ = true;
    return *this;
}

void JsonWriter::appendEscaped(QStringView text) {
    // Encoded straight into the output, without a UTF-8 copy of each text: a space's file is
    // mostly keys, ids and card texts, and the copies cost as much as the rest of the encoding.
    char* const begin = room(2 + text.size() * 6);  // "\u001f" is the longest form of one code unit
    // Bytes are stored through p without further bounds checks, relying on the room reserved
    // above. used_ moves only at the end, so until then nothing written here counts as output.
    char* p = begin;
    *p++ = '"';
    const qsizetype size = text.size();
    const char16_t* const units = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x80 && plainUnits[c]) {
            *p++ = char(c);
        } else if (c < 0x80) {
            switch (c) {
            case '"': *p++ = '\\'; *p++ = '"'; break;
            case '\\': *p++ = '\\'; *p++ = '\\'; break;
            case '/': *p++ = '\\'; *p++ = '/'; break;
            case '\n': *p++ = '\\'; *p++ = 'n'; break;
            case '\r': *p++ = '\\'; *p++ = 'r'; break;
            case '\t': *p++ = '\\'; *p++ = 't'; break;
            case '\b': *p++ = '\\'; *p++ = 'b'; break;
            case '\f': *p++ = '\\'; *p++ = 'f'; break;
            default:
                // Six characters plus a terminating zero, hence 7. After the last unit of a text
                // made up of such escapes, the zero lands in the byte kept for the closing quote,
                // which then overwrites it.
                if (c < 0x20) p += std::snprintf(p, 7, "\\u%04x", unsigned(c));
                else *p++ = char(c);
            }
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == size || !QChar::isLowSurrogate(units[i + 1])) {
                // A lone surrogate: the platform's UTF-8 encoder decides what it becomes.
                appendEscapedSlowly(text);
                // used_ has not moved, so the slow path starts at the same position and overwrites
                // the partial text.
                return;
            }
            // Consumes the low half too: D83D DE00 is U+1F600 and becomes F0 9F 98 80, well inside
            // the 12 bytes reserved for two units.
            const char32_t u = QChar::surrogateToUcs4(c, units[++i]);
            *p++ = char(0xF0 | (u >> 18));
            *p++ = char(0x80 | ((u >> 12) & 0x3F));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    *p++ = '"';
    used_ += p - begin;
}

// Works on UTF-8 bytes rather than UTF-16 units. The escaped characters are all ASCII, which never
// occurs inside a multi-byte sequence, so other bytes can be copied singly.
void JsonWriter::appendEscapedSlowly(QStringView text) {
    put('"');
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': put("\\\"", 2); break;
        case '\\': put("\\\\", 2); break;
        case '/': put("\\/", 2); break;
        case '\n': put("\\n", 2); break;
        case '\r': put("\\r", 2); break;
        case '\t': put("\\t", 2); break;
        case '\b': put("\\b", 2); break;
        case '\f': put("\\f", 2); break;
        default:
            // Where char is signed, bytes from 0x80 up are negative and would pass as control
            // characters without the cast.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                put(buffer, qsizetype(std::strlen(buffer)));
            } else {
                put(c);
            }
        }
    }
    put('"');
}

JsonWriter& JsonWriter::string(QStringView text) {
    separate();
    appendEscaped(text);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    separate();
    if (!std::isfinite(value)) {
        if (!error_) error_ = json::Error{{}, QStringLiteral("A number is not finite and cannot be stored.")};
        // A placeholder that keeps the structure intact for later calls; finish() returns the
        // error instead of the text.
        put('0');
        return *this;
    }
    if (value == 0) value = 0;  // no "-0"
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    put(buffer, result.ptr - buffer);
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 value) {
    separate();
    // The longest value, -9223372036854775808, takes 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    put(buffer, result.ptr - buffer);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    if (value) put("true", 4);
    else put("false", 5);
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    put("null", 4);
    return *this;
}

JsonWriter& JsonWriter::uuid(const QUuid& id) {
    // Ids are most of a space's file: written as bytes, with nothing to escape.
    separate();
    // 36 characters of id and two quotes; the id's text must fill p[1] to p[36] exactly.
    char* const p = room(38);
    p[0] = '"';
    uuid::writeText(id, p + 1);
    p[37] = '"';
    used_ += 38;
    return *this;
}

JsonWriter& JsonWriter::value(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Bool: return boolean(v.toBool());
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Below 2^53 a whole double converts exactly. Going through integer() keeps 100000 as
        // written, where the shortest form of the double would be 1e+05.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) return integer(qint64(d));
        return number(d);
    }
    case QJsonValue::String: return string(v.toString());
    case QJsonValue::Array: {
        beginArray();
        for (const QJsonValue& item : v.toArray()) value(item);
        return endArray();
    }
    case QJsonValue::Object: {
        beginObject();
        // Held in a local so that begin() and end() belong to the same living object.
        const QJsonObject object = v.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            key(it.key());
            value(it.value());
        }
        return endObject();
    }
    // Undefined has no JSON form, so it is stored as null.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return null();
    }
    return *this;
}

// The bytes are copied unparsed; only the comma before them is handled here.
JsonWriter& JsonWriter::raw(const QByteArray& json) {
    separate();
    put(json.constData(), json.size());
    return *this;
}

json::Result<QByteArray> JsonWriter::finish() const {
    if (error_) return std::unexpected(*error_);
    // The buffer's tail beyond used_ is spare room with no defined content, so it must be cut off.
    return out_.first(used_);
}

}  // namespace quillory
