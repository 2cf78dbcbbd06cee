#include "model/JsonWriter.h"

#include "model/Uuid.h"

#include <QJsonArray>
#include <QJsonObject>
#include <charconv>
#include <cmath>

namespace quillory {

void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_.append(',');
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_.append('{');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_.append('}');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_.append('[');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_.append(']');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(QStringView name) {
    separate();
    appendEscaped(name);
    out_.append(':');
    afterKey_ = true;
    return *this;
}

void JsonWriter::appendEscaped(QStringView text) {
    // Encoded straight into the output, without a UTF-8 copy of each text: a space's file is
    // mostly keys, ids and card texts, and the copies cost as much as the rest of the encoding.
    const qsizetype start = out_.size();
    out_.resize(start + 2 + text.size() * 6);  // "\u001f" is the longest form of one code unit
    char* const begin = out_.data() + start;
    char* p = begin;
    *p++ = '"';
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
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
                if (c < 0x20) p += std::snprintf(p, 7, "\\u%04x", unsigned(c));
                else *p++ = char(c);
            }
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == size || !QChar::isLowSurrogate(text[i + 1].unicode())) {
                // A lone surrogate: the platform's UTF-8 encoder decides what it becomes.
                out_.resize(start);
                appendEscapedSlowly(text);
                return;
            }
            const char32_t u = QChar::surrogateToUcs4(c, text[++i].unicode());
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
    out_.resize(start + (p - begin));
}

void JsonWriter::appendEscapedSlowly(QStringView text) {
    out_.append('"');
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out_.append("\\\""); break;
        case '\\': out_.append("\\\\"); break;
        case '/': out_.append("\\/"); break;
        case '\n': out_.append("\\n"); break;
        case '\r': out_.append("\\r"); break;
        case '\t': out_.append("\\t"); break;
        case '\b': out_.append("\\b"); break;
        case '\f': out_.append("\\f"); break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out_.append(buffer);
            } else {
                out_.append(c);
            }
        }
    }
    out_.append('"');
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
        out_.append('0');
        return *this;
    }
    if (value == 0) value = 0;  // no "-0"
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr - buffer);
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 value) {
    separate();
    out_.append(QByteArray::number(value));
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    out_.append(value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_.append("null");
    return *this;
}

JsonWriter& JsonWriter::uuid(const QUuid& id) { return string(uuid::text(id)); }

JsonWriter& JsonWriter::value(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Bool: return boolean(v.toBool());
    case QJsonValue::Double: {
        const double d = v.toDouble();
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
        const QJsonObject object = v.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            key(it.key());
            value(it.value());
        }
        return endObject();
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return null();
    }
    return *this;
}

JsonWriter& JsonWriter::raw(const QByteArray& json) {
    separate();
    out_.append(json);
    return *this;
}

json::Result<QByteArray> JsonWriter::finish() const {
    if (error_) return std::unexpected(*error_);
    return out_;
}

}  // namespace quillory
