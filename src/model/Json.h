#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

// Field readers for stored JSON. Each field of a record is read in one of three ways:
//  - required:        missing, null or of the wrong type fails the record;
//  - strict optional: missing or null is absent, the wrong type fails;
//  - lenient optional: anything unreadable is absent (or the caller's default), never fails.
namespace quillory::json {

struct Error {
    QString field;    // the key (or path) that could not be read; may be empty for the whole value
    QString message;  // a ready sentence
    QString text() const;
    bool operator==(const Error&) const = default;
};

template <class T>
using Result = std::expected<T, Error>;

// How a JSON value becomes a T. Integers accept integral numbers written with a fraction
// part (2.0), as the stored files' original encoder did; 2.5 is the wrong type.
template <class T>
struct Reader;

template <> struct Reader<QString> { static std::optional<QString> read(const QJsonValue& v); };
template <> struct Reader<double> { static std::optional<double> read(const QJsonValue& v); };
template <> struct Reader<qint64> { static std::optional<qint64> read(const QJsonValue& v); };
template <> struct Reader<int> { static std::optional<int> read(const QJsonValue& v); };
template <> struct Reader<bool> { static std::optional<bool> read(const QJsonValue& v); };
template <> struct Reader<QUuid> { static std::optional<QUuid> read(const QJsonValue& v); };
template <> struct Reader<QJsonObject> { static std::optional<QJsonObject> read(const QJsonValue& v); };
template <> struct Reader<QJsonArray> { static std::optional<QJsonArray> read(const QJsonValue& v); };

inline bool isAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

Error missingField(const QString& key);
Error wrongType(const QString& key);

template <class T>
Result<T> required(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value)) return std::unexpected(missingField(key));
    if (auto read = Reader<T>::read(value)) return *read;
    return std::unexpected(wrongType(key));
}

template <class T>
Result<std::optional<T>> optional(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value)) return std::optional<T>();
    if (auto read = Reader<T>::read(value)) return read;
    return std::unexpected(wrongType(key));
}

template <class T>
std::optional<T> lenient(const QJsonObject& object, const QString& key) {
    return Reader<T>::read(object.value(key));
}

// Reads a record's fields into their members one after another; the first failure is kept
// and every later read is skipped, so a decoder states its fields once, in order.
class FieldCollector {
public:
    template <class R, class M>
    void take(R&& result, M& member) {
        if (error_) return;
        if (result)
            member = std::move(*result);
        else
            error_ = result.error();
    }
    void fail(Error error) {
        if (!error_) error_ = std::move(error);
    }
    bool failed() const { return error_.has_value(); }
    const std::optional<Error>& error() const { return error_; }

private:
    std::optional<Error> error_;
};

// Parses bytes that must hold one JSON object.
Result<QJsonObject> parseObject(const QByteArray& bytes);
// Parses bytes that must hold one JSON array.
Result<QJsonArray> parseArray(const QByteArray& bytes);

}  // namespace quillory::json
