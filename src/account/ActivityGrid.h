#pragma once

#include <QCalendar>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QWidget>
#include <optional>

namespace quillory {

// The additions per day as small squares, one column per week (oldest first) and one row per
// weekday, shaded by how busy each day was against the busiest day of all; month names under
// the grid and a caption that sums up the period or names the day under the pointer. To
// assistive technology it is one element, "Activity", whose value is the period's caption.
class ActivityGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr double cellSize = 8;
    static constexpr double cellSpacing = 2;
    static constexpr double pitch = cellSize + cellSpacing;  // one cell and its gap
    static constexpr double spacing = 4;                     // grid, month row and caption

    struct Fields {
        QMap<QDateTime, qint64> addedPerDay{};  // key: the start of a local day
        int weekCount = 26;
        QDate today = QDate::currentDate();
        QCalendar calendar{};
        QLocale locale{};  // first weekday, month and weekday names
    };
    struct MonthLabel {
        int column = 0;
        QString title;
        bool operator==(const MonthLabel&) const = default;
    };

    explicit ActivityGrid(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }

    // Oldest week first, each from its first weekday; the last one holds today and the days after.
    static QList<QList<QDate>> weeks(QDate today, int weekCount, Qt::DayOfWeek firstDay);
    // The busiest day's count over every day given, shown or not; at least 1.
    static qint64 maxCount(const QMap<QDateTime, qint64>& addedPerDay);
    // 1 to 4 by the day's share of the busiest day; 0 for no additions.
    static int level(qint64 count, qint64 maxCount);
    // At most one per week, never two within three columns, never in the last two columns.
    static QList<MonthLabel> monthLabels(const QList<QList<QDate>>& weeks, const QCalendar& calendar,
                                         const QLocale& locale);

    const QList<QList<QDate>>& weeks() const { return weeks_; }
    QList<MonthLabel> monthLabels() const { return monthLabels(weeks_, fields_.calendar, fields_.locale); }
    qint64 count(QDate day) const;
    // None for a day after today (drawn clear), else its level 0 to 4.
    std::optional<int> level(QDate day) const;
    QColor shade(QDate day) const;

    // The day a pointer at `point` (the widget's own coordinates) hovers, if any.
    std::optional<QDate> dayAt(QPointF point) const;
    const std::optional<QDate>& hoveredDay() const { return hoveredDay_; }
    // The caption shown now, and the one that sums up the period.
    QString caption() const;
    QString periodCaption() const;
    // The hovered day as the caption names it: weekday, month and day in the user's locale.
    QString dayText(QDate day) const;

    QRectF gridRect() const;
    QRectF cellRect(int week, int day) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHoveredDay(std::optional<QDate> day);
    double monthRowHeight() const;

    Fields fields_;
    QList<QList<QDate>> weeks_;
    std::optional<QDate> hoveredDay_;
};

}  // namespace quillory
