/*
 * Turns raw bytes into a JSON object or array, and single JSON values into C++ types. Each reader
 * checks the value's JSON type before converting and answers none when it does not fit; the
 * header's field templates turn that none into an error or an absent value. The two parse
 * functions share one step that rejects malformed text, then check what the top level holds.
 */
#include "model/Json.h"

#include "model/Uuid.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace quillory::json {

QString Error::text() const {
    return field.isEmpty() ? message : QStringLiteral("%1 (%2)").arg(message, field);
}

Error missingField(const QString& key) {
    return {key, QStringLiteral("A required value is missing.")};
}

Error wrongType(const QString& key) {
    return {key, QStringLiteral("A value has the wrong type.")};
}

std::optional<QString> Reader<QString>::read(const QJsonValue& v) {
    // toString() gives an empty string for other types, so without this check a number would read
    // as empty text.
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<double> Reader<double>::read(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

std::optional<qint64> Reader<qint64>::read(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    // Converting an out-of-range double to an integer is undefined behaviour, so the checks above
    // must come before this cast.
    return qint64(d);
}

// The 64-bit reader does the whole-number check, then the result is narrowed: 3000000000 passes
// there but exceeds 2147483647, so it is none here.
std::optional<int> Reader<int>::read(const QJsonValue& v) {
    const auto wide = Reader<qint64>::read(v);
    if (!wide || *wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*wide);
}

std::optional<bool> Reader<bool>::read(const QJsonValue& v) {
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
}

std::optional<QUuid> Reader<QUuid>::read(const QJsonValue& v) {
    if (!v.isString()) return std::nullopt;
    return uuid::parse(v.toString());
}

std::optional<QJsonObject> Reader<QJsonObject>::read(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    return v.toObject();
}

std::optional<QJsonArray> Reader<QJsonArray>::read(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    return v.toArray();
}

namespace {
// The error's field stays empty because the failure concerns the whole text, not one key.
Result<QJsonDocument> parseDocument(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(Error{{}, QStringLiteral("The data is not valid JSON.")});
    return document;
}
}  // namespace

Result<QJsonObject> parseObject(const QByteArray& bytes) {
    auto document = parseDocument(bytes);
    if (!document) return std::unexpected(document.error());
    if (!document->isObject())
        return std::unexpected(Error{{}, QStringLiteral("The data is not a JSON object.")});
    return document->object();
}

Result<QJsonArray> parseArray(const QByteArray& bytes) {
    auto document = parseDocument(bytes);
    if (!document) return std::unexpected(document.error());
    if (!document->isArray())
        return std::unexpected(Error{{}, QStringLiteral("The data is not a JSON array.")});
    return document->array();
}

}  // namespace quillory::json
