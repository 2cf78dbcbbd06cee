#pragma once

#include "model/Json.h"
#include "model/JsonWriter.h"
#include "model/Text.h"
#include "model/space/SpaceDecodeError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QJsonValue>
#include <array>
#include <optional>

// Pieces shared by the coders of the space file's records: the base field readers with
// errors turned into space decoding errors, nested records with their key paths, and the
// text forms of plain enumerations.

// Ends the calling decoder with the error of a failed step; otherwise binds the value.
#define QUILLORY_TRY(name, expression)                                                  \
    auto name##Result_ = (expression);                                                   \
    if (!name##Result_) return std::unexpected(std::move(name##Result_).error());        \
    auto name = std::move(*name##Result_)

namespace quillory::spacecoding {

template <class T>
SpaceResult<T> required(const QJsonObject& object, const QString& key) {
    auto read = json::required<T>(object, key);
    if (!read) return std::unexpected(SpaceDecodeError::damage(read.error()));
    return std::move(*read);
}

template <class T>
SpaceResult<std::optional<T>> optional(const QJsonObject& object, const QString& key) {
    auto read = json::optional<T>(object, key);
    if (!read) return std::unexpected(SpaceDecodeError::damage(read.error()));
    return std::move(*read);
}

SpaceResult<QJsonObject> asObject(const QJsonValue& value);

SpaceDecodeError unknownCase(const QString& key);

// A folder gradient id read leniently, kept only when it names a preset.
std::optional<QString> presetColor(const QJsonObject& object);

// A nested record under `key`, written only when present.
template <class T>
void writeOptional(JsonWriter& writer, QStringView key, const std::optional<T>& record) {
    if (!record) return;
    writer.key(key);
    record->write(writer);
}

// A record stored under `key` (required), read by its own decoder; its errors name the path.
template <class T>
SpaceResult<T> nested(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value)) return std::unexpected(SpaceDecodeError::damage(json::missingField(key)));
    auto read = T::decode(value);
    if (!read) return std::unexpected(read.error().inside(key));
    return std::move(*read);
}

// A required array of records, each read by its own decoder; the first bad element fails it.
template <class T>
SpaceResult<QList<T>> requiredList(const QJsonObject& object, const QString& key) {
    QUILLORY_TRY(array, required<QJsonArray>(object, key));
    QList<T> records;
    records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto record = T::decode(array[i]);
        if (!record) return std::unexpected(record.error().at(i).inside(key));
        records.append(std::move(*record));
    }
    return records;
}

// The object held by a whole file's bytes.
SpaceResult<QJsonValue> parseObject(const QByteArray& json);

// The case of an enumeration whose text form is `text` (exact spelling).
template <class E, std::size_t N>
std::optional<E> caseNamed(QStringView text, const std::array<E, N>& cases) {
    for (const E c : cases)
        if (textForm(c) == text) return c;
    return std::nullopt;
}

template <class E, std::size_t N>
SpaceResult<E> requiredCase(const QJsonObject& object, const QString& key, const std::array<E, N>& cases) {
    QUILLORY_TRY(name, required<QString>(object, key));
    if (const auto found = caseNamed(name, cases)) return *found;
    return std::unexpected(unknownCase(key));
}

// Texts of the space model compare as canonically equivalent text.
inline bool sameText(const QString& a, const QString& b) { return text::canonicallyEqual(a, b); }
inline bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || text::canonicallyEqual(*a, *b));
}

}  // namespace quillory::spacecoding
