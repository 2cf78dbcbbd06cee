#pragma once

#include <QDateTime>
#include <QString>

namespace quillory {

// `date` told relative to `now` in whole units of the largest calendar unit that fits (years,
// months, weeks, days, hours, minutes, seconds), rounded down: "2 hours ago", "1 week ago",
// "in 3 minutes". Calendar units are counted in `now`'s time zone. Equal moments read
// "0 seconds ago".
QString relativeTimeText(const QDateTime& date, const QDateTime& now);

}  // namespace quillory
