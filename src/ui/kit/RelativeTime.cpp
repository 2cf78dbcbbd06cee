/*
 * Phrases the gap between two moments by putting them in order, then trying calendar months,
 * calendar days and elapsed seconds in turn. The first unit with a whole count returns, and
 * seconds catch what is left, zero included.
 */
#include "ui/kit/RelativeTime.h"

#include <QTimeZone>

namespace quillory {

namespace {

QString phrase(qint64 count, const char* unit, bool future) {
    QString amount = QString::number(count) + u' ' + QLatin1String(unit);
    if (count != 1) amount += u's';
    return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

}  // namespace

QString relativeTimeText(const QDateTime& date, const QDateTime& now) {
    const QDateTime other = date.toTimeZone(now.timeZone());
    const bool future = other > now;
    const QDateTime& earlier = future ? now : other;
    const QDateTime& later = future ? other : now;

    // Whole calendar months first, so that month lengths and DST come out as a calendar counts them.
    int months = (later.date().year() - earlier.date().year()) * 12 + later.date().month() - earlier.date().month();
    // The subtraction above ignores day and time. January 31 to March 1 gives 2, but two months on
    // is March 31, past the later moment, so 1 remains.
    if (months > 0 && earlier.addMonths(months) > later) --months;
    if (months >= 12) return phrase(months / 12, "year", future);
    if (months >= 1) return phrase(months, "month", future);

    qint64 days = earlier.date().daysTo(later.date());
    // Crossing midnight counts as a day: 23:00 to 01:00 gives 1, which drops to 0 here and reads
    // as 2 hours.
    if (days > 0 && earlier.addDays(days) > later) --days;
    if (days >= 7) return phrase(days / 7, "week", future);
    if (days >= 1) return phrase(days, "day", future);

    const qint64 seconds = earlier.secsTo(later);
    if (seconds >= 3600) return phrase(seconds / 3600, "hour", future);
    if (seconds >= 60) return phrase(seconds / 60, "minute", future);
    return phrase(seconds, "second", future);
}

}  // namespace quillory
