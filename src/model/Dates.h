#pragma once

#include "model/Json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace quillory::dates {

// Stored dates are seconds since 2001-01-01T00:00:00Z (fraction kept, earlier dates negative).
double referenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);

// ISO-8601 in UTC with whole seconds: "2026-03-01T09:30:00Z".
QString iso8601(const QDateTime& date);
// Reads exactly that form; none for anything else.
std::optional<QDateTime> parseIso8601(QStringView text);

// An internet date-time as hosted services write it: "2025-05-01T12:34:56Z", with an optional
// fraction of a second (kept to the millisecond) and the zone "Z" or "+hh:mm"/"-hh:mm".
// Anything looser (a bare date, a missing zone, lower-case letters, "+hhmm") is none.
std::optional<QDateTime> parseInternetDateTime(QStringView text);

}  // namespace quillory::dates

namespace quillory::json {
// A stored date field: a JSON number of reference seconds.
template <> struct Reader<QDateTime> { static std::optional<QDateTime> read(const QJsonValue& v); };
}  // namespace quillory::json
