/*
 * Lays out, paints and describes a calendar of daily additions. setFields stores the data and
 * derives weeks_ from it; painting, hit testing, month names and captions then all read those same
 * columns, so the fields must not change without it. Cells are placed by multiplying by pitch and
 * found again by dividing by it. A pointer move goes through dayAt to setHoveredDay, which asks
 * for a repaint, and the repaint draws the outline and the new caption.
 */
#include "account/ActivityGrid.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegularExpression>
#include <cmath>

namespace quillory {

namespace {

// One element to assistive technology: its name, and the period's caption as its value.
class ActivityGridAccessible : public QAccessibleWidget {
public:
    explicit ActivityGridAccessible(ActivityGrid* grid) : QAccessibleWidget(grid, QAccessible::Chart) {}
    QString text(QAccessible::Text kind) const override {
        // The period's caption, not the one shown: the value stays the same while the pointer
        // wanders over the days.
        if (kind == QAccessible::Value) return static_cast<ActivityGrid*>(widget())->periodCaption();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Qt asks every installed factory about each class name, so anything but the grid must get null
// for the search to go on.
QAccessibleInterface* accessibleActivityGrid(const QString& className, QObject* object) {
    if (className == QLatin1String("quillory::ActivityGrid") && object && object->isWidgetType())
        return new ActivityGridAccessible(static_cast<ActivityGrid*>(object));
    return nullptr;
}

// The locale's long date without its year, with abbreviated month names: "Tuesday, Sep 3".
QString dayFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The separators before the year go with it: "dddd, MMMM d, yyyy" becomes "dddd, MMMM d", and
    // the step below shortens the month to "MMM".
    static const QRegularExpression year(QStringLiteral("[\\s,./-]*y+[年년]?"));
    // A format that starts with its year leaves separators in front: "yyyy. MMMM d" is ". MMMM d"
    // until this removes them.
    static const QRegularExpression leading(QStringLiteral("^[\\s,./-]+"));
    format.remove(year).remove(leading);
    format.replace(QRegularExpression(QStringLiteral("M{3,}")), QStringLiteral("MMM"));
    format = format.trimmed();
    // Formats with a numeric month end up here: "yyyy年M月d日dddd" has no "MMM" left, so the fixed
    // pattern is used.
    if (!format.contains(u'd') || !format.contains(QStringLiteral("MMM"))) return QStringLiteral("dddd, MMM d");
    return format;
}

}  // namespace

ActivityGrid::ActivityGrid(Fields fields, QWidget* parent) : QWidget(parent) {
    // A static local is initialised once, so the factory is installed with the first grid and not
    // again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleActivityGrid);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("activityGrid"));
    setAccessibleName(tr("Activity"));
    // Without tracking, move events come only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    setFields(std::move(fields));
}

void ActivityGrid::setFields(Fields fields) {
    fields_ = std::move(fields);
    weeks_ = weeks(fields_.today, fields_.weekCount, fields_.locale.firstDayOfWeek());
    // The hovered day may not be in the new weeks; the next pointer move finds it afresh.
    hoveredDay_.reset();
    updateGeometry();
    update();
}

QList<QList<QDate>> ActivityGrid::weeks(QDate today, int weekCount, Qt::DayOfWeek firstDay) {
    QList<QList<QDate>> weeks;
    if (!today.isValid() || weekCount <= 0) return weeks;
    // Days back to the week's start: for a Wednesday (3) and weeks from Monday (1), (3 - 1 + 7) %
    // 7 = 2; from Sunday (7) it is 3. Adding 7 keeps the remainder from going negative.
    const QDate thisWeek = today.addDays(-((today.dayOfWeek() - int(firstDay) + 7) % 7));
    const QDate first = thisWeek.addDays(-7 * qint64(weekCount - 1));
    if (!first.isValid()) return weeks;
    for (int w = 0; w < weekCount; ++w) {
        QList<QDate> week;
        for (int d = 0; d < 7; ++d) {
            const QDate day = first.addDays(qint64(w) * 7 + d);
            // At the end of QDate's range a week can come out shorter than seven days, which is
            // why dayAt checks the row against the week's size.
            if (day.isValid()) week.append(day);
        }
        weeks.append(week);
    }
    return weeks;
}

qint64 ActivityGrid::maxCount(const QMap<QDateTime, qint64>& addedPerDay) {
    qint64 most = 1;
    for (const qint64 count : addedPerDay) most = std::max(most, count);
    return most;
}

int ActivityGrid::level(qint64 count, qint64 maxCount) {
    if (count <= 0) return 0;
    // With a busiest day of 10, a count of 1 gives 0.4 and level 1, 5 gives level 2, 6 gives 2.4
    // and level 3, and 10 gives level 4. Rounding up keeps a single addition visible.
    const double share = double(count) / double(std::max<qint64>(1, maxCount)) * 4;
    return std::clamp(int(std::ceil(share)), 1, 4);
}

QList<ActivityGrid::MonthLabel> ActivityGrid::monthLabels(const QList<QList<QDate>>& weeks, const QCalendar& calendar,
                                                          const QLocale& locale) {
    QList<MonthLabel> labels;
    // The size is made signed before the subtraction, so fewer than three weeks simply give no
    // labels.
    for (int i = 0; i < int(weeks.size()) - 2; ++i) {
        const auto first = std::find_if(weeks[i].begin(), weeks[i].end(),
                                        [&](const QDate& day) { return day.day(calendar) == 1; });
        if (first == weeks[i].end()) continue;
        // After a label in column 4, columns 5 and 6 are passed over and 7 is the next that may
        // have one.
        if (!labels.isEmpty() && i - labels.last().column <= 2) continue;
        labels.append({i, locale.standaloneMonthName(first->month(calendar), QLocale::ShortFormat)});
    }
    return labels;
}

// Keys must be built with startOfDay too, since a day does not begin at midnight where a clock
// change skips that hour.
qint64 ActivityGrid::count(QDate day) const { return fields_.addedPerDay.value(day.startOfDay(), 0); }

std::optional<int> ActivityGrid::level(QDate day) const {
    if (day > fields_.today) return std::nullopt;
    return level(count(day), maxCount(fields_.addedPerDay));
}

QColor ActivityGrid::shade(QDate day) const {
    // Indexed by level; the first entry is a placeholder, as level 0 returns before the lookup.
    static constexpr double accentOpacity[] = {0, 0.3, 0.55, 0.8, 1.0};
    const std::optional<int> shade = level(day);
    if (!shade) return Qt::transparent;
    if (*shade == 0) return Appearance::current().primary(0.1);
    return withOpacity(AppAccent(), accentOpacity[*shade]);
}

std::optional<QDate> ActivityGrid::dayAt(QPointF point) const {
    // The grid's right and bottom edges lie outside it, as for any rectangle of points.
    const QRectF grid = gridRect();
    // Negative points are turned away before the division, because int() cuts towards zero and
    // -0.5 would land in column 0.
    if (point.x() < 0 || point.y() < 0 || point.x() >= grid.width() || point.y() >= grid.height()) return std::nullopt;
    // A gap belongs to the cell before it: with a pitch of 10, both x = 27 and x = 28.5 give
    // column 2.
    const int column = int(point.x() / pitch);
    const int row = int(point.y() / pitch);
    if (column < 0 || column >= weeks_.size() || row < 0 || row > 6 || row >= weeks_[column].size())
        return std::nullopt;
    const QDate day = weeks_[column][row];
    if (day > fields_.today) return std::nullopt;
    return day;
}

QString ActivityGrid::periodCaption() const {
    qint64 total = 0;
    // Sums only the days in the columns, whereas maxCount looks at every day given.
    for (const auto& week : weeks_)
        for (const QDate& day : week) total += count(day);
    if (total == 1) return tr("1 thing added in the last six months");
    return tr("%1 things added in the last six months").arg(total);
}

QString ActivityGrid::dayText(QDate day) const { return fields_.locale.toString(day, dayFormat(fields_.locale)); }

QString ActivityGrid::caption() const {
    if (!hoveredDay_) return periodCaption();
    const qint64 added = count(*hoveredDay_);
    const QString what = added == 0 ? tr("Nothing added") : tr("%1 added").arg(added);
    return dayText(*hoveredDay_) + QStringLiteral(" · ") + what;
}

QRectF ActivityGrid::gridRect() const {
    // The last column has no gap after it: 26 weeks give 26 * 10 - 2 = 258. With no weeks this
    // would be -2, hence the floor of zero.
    const double width = std::max(0.0, weeks_.size() * pitch - cellSpacing);
    return QRectF(0, 0, width, 7 * pitch - cellSpacing);
}

QRectF ActivityGrid::cellRect(int week, int day) const { return QRectF(week * pitch, day * pitch, cellSize, cellSize); }

double ActivityGrid::monthRowHeight() const { return QFontMetricsF(appBadge()).height(); }

QSize ActivityGrid::sizeHint() const {
    const QRectF grid = gridRect();
    const double height = grid.height() + spacing + monthRowHeight() + spacing + QFontMetricsF(appDigits()).height();
    // Rounded up, so that fractional font heights do not cut off the caption's last pixel row.
    return QSize(int(std::ceil(grid.width())), int(std::ceil(height)));
}

void ActivityGrid::paintEvent(QPaintEvent*) {
    const Appearance& appearance = Appearance::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int w = 0; w < weeks_.size(); ++w) {
        for (int d = 0; d < weeks_[w].size(); ++d) {
            const QDate day = weeks_[w][d];
            const QPainterPath cell = continuousRoundedRect(cellRect(w, d), 2);
            painter.fillPath(cell, shade(day));
            if (hoveredDay_ == day) {
                painter.setPen(QPen(appearance.primary(), 1));
                painter.setBrush(Qt::NoBrush);
                // Moved in by half the pen's width, so the one-pixel outline stays inside its cell
                // and off the gaps.
                painter.drawPath(continuousRoundedRect(cellRect(w, d).adjusted(0.5, 0.5, -0.5, -0.5), 1.5));
            }
        }
    }

    const double monthTop = gridRect().height() + spacing;
    painter.setFont(appBadge());
    painter.setPen(appearance.tertiary());
    const QFontMetricsF badge(appBadge());
    for (const MonthLabel& label : monthLabels())
        painter.drawText(QPointF(label.column * pitch, monthTop + badge.ascent()), label.title);

    const QFontMetricsF digits(appDigits());
    painter.setFont(appDigits());
    painter.setPen(appearance.secondary());
    const double captionTop = monthTop + monthRowHeight() + spacing;
    painter.drawText(QPointF(0, captionTop + digits.ascent()), digits.elidedText(caption(), Qt::ElideRight, width()));
}

void ActivityGrid::mouseMoveEvent(QMouseEvent* event) {
    setHoveredDay(dayAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void ActivityGrid::leaveEvent(QEvent* event) {
    // No move event follows once the pointer is outside, so the last day would otherwise stay
    // outlined.
    setHoveredDay(std::nullopt);
    QWidget::leaveEvent(event);
}

void ActivityGrid::setHoveredDay(std::optional<QDate> day) {
    // Moves within one cell end here, without a repaint for each.
    if (hoveredDay_ == day) return;
    hoveredDay_ = day;
    update();
}

}  // namespace quillory
