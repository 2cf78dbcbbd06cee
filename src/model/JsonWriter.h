#pragma once

#include "model/Json.h"

#include <QByteArray>
#include <QJsonValue>
#include <QStringView>
#include <QUuid>
#include <optional>
#include <vector>

namespace quillory {

// Writes compact JSON in the order the caller gives, which QJsonObject (sorted keys) cannot.
// Output matches the stored files' encoder: no whitespace, every "/" escaped as "\/",
// numbers in their shortest round-trip form, UUIDs upper case. A non-finite number makes
// the whole write fail, so nothing half-valid is ever stored.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();

    // Starts a member of the current object; the next value written is its value.
    JsonWriter& key(QStringView name);

    JsonWriter& string(QStringView text);
    JsonWriter& number(double value);
    JsonWriter& integer(qint64 value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();
    JsonWriter& uuid(const QUuid& id);
    // Any parsed JSON value; objects inside it come out with sorted keys.
    JsonWriter& value(const QJsonValue& value);
    // Bytes that already hold one valid JSON value.
    JsonWriter& raw(const QByteArray& json);

    // Members: key and value in one call; an absent optional writes nothing at all.
    JsonWriter& field(QStringView name, QStringView text) { return key(name).string(text); }
    JsonWriter& field(QStringView name, const QString& text) { return key(name).string(text); }
    JsonWriter& field(QStringView name, const char* text) { return key(name).string(QString::fromUtf8(text)); }
    JsonWriter& field(QStringView name, double v) { return key(name).number(v); }
    JsonWriter& field(QStringView name, int v) { return key(name).integer(v); }
    JsonWriter& field(QStringView name, qint64 v) { return key(name).integer(v); }
    JsonWriter& field(QStringView name, bool v) { return key(name).boolean(v); }
    JsonWriter& field(QStringView name, const QUuid& id) { return key(name).uuid(id); }
    template <class T>
    JsonWriter& field(QStringView name, const std::optional<T>& v) {
        if (v) field(name, *v);
        return *this;
    }

    // The finished text, or an error when a value could not be encoded.
    json::Result<QByteArray> finish() const;

private:
    void separate();
    void appendEscaped(QStringView text);
    void appendEscapedSlowly(QStringView text);
    // The output grows ahead of what is written, so writing a byte is a store, not a call.
    char* room(qsizetype bytes) {
        if (out_.size() - used_ < bytes) grow(bytes);
        return out_.data() + used_;
    }
    void put(char c) { *room(1) = c; ++used_; }
    void put(const char* bytes, qsizetype size);
    void grow(qsizetype bytes);

    QByteArray out_;       // its first used_ bytes are the text
    qsizetype used_ = 0;
    std::vector<char> first_;  // per open container: no member written yet
    bool afterKey_ = false;
    std::optional<json::Error> error_;
};

}  // namespace quillory
