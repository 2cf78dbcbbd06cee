/*
 * Converts between QDateTime and two stored forms, seconds counted from the start of 2001 in UTC
 * and ISO 8601 text, and lets the JSON reader take dates as such seconds. The parsers check the
 * text's shape with a regular expression, then let QDate and QTime refuse impossible values; bad
 * input gives nullopt, and parsed dates come back in UTC.
 */
#include "model/Dates.h"

#include <QRegularExpression>
#include <cmath>

namespace quillory::dates {

namespace {
const QDateTime& referenceDate() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}
}  // namespace

double referenceSeconds(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch() - referenceDate().toMSecsSinceEpoch()) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds) {
    // Rounds rather than truncates, since 1.005 * 1000 comes out just below 1005 and would lose a
    // millisecond.
    return QDateTime::fromMSecsSinceEpoch(referenceDate().toMSecsSinceEpoch() + qint64(std::llround(seconds * 1000.0)),
                                          Qt::UTC);
}

// Milliseconds are dropped, so a date read back from this text can be up to 999 ms earlier.
QString iso8601(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

std::optional<QDateTime> parseIso8601(QStringView text) {
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    // The match also guarantees the length that the fixed slices below rely on.
    if (!form.match(text.toString()).hasMatch()) return std::nullopt;
    const QDate day = QDate::fromString(text.first(10).toString(), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.sliced(11, 8).toString(), QStringLiteral("HH:mm:ss"));
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

std::optional<QDateTime> parseInternetDateTime(QStringView text) {
    // Groups 1 to 6 are date and time, 7 the fraction (".5" becomes 500 ms), 8 the zone, 9 to 11
    // its sign, hours and minutes.
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]+))?(Z|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate day(number(1), number(2), number(3));
    // Only the milliseconds of a longer fraction are kept, as the services' readers do.
    const int millisecond = match.capturedView(7).isEmpty() ? 0 : match.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(number(4), number(5), number(6), millisecond);
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    int offset = 0;
    if (match.capturedView(8) != u"Z") {
        if (number(10) > 23 || number(11) > 59) return std::nullopt;
        // In seconds east of UTC: "+02:30" gives 9000, so 12:00 there becomes 09:30 UTC.
        offset = (number(10) * 60 + number(11)) * 60 * (match.capturedView(9) == u"-" ? -1 : 1);
    }
    return QDateTime(day, time, Qt::OffsetFromUTC, offset).toUTC();
}

}  // namespace quillory::dates

namespace quillory::json {
std::optional<QDateTime> Reader<QDateTime>::read(const QJsonValue& v) {
    // Infinity and NaN must stop here, because llround has no meaningful result for them.
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
    return dates::fromReferenceSeconds(v.toDouble());
}
}  // namespace quillory::json
