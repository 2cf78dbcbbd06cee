#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;

namespace quillory {

// "Created on " and the date's month and day, with its year only when that differs from the
// year of `now`; written the way `locale` orders and punctuates dates, in local time.
QString createdOnCaption(const QDateTime& date, const QDateTime& now, const QLocale& locale = QLocale());

// The label and value rows that describe a file beside its media (resolution, duration, file
// name, ...), as a 220-point column or side by side; all of it shows in upper case and can be
// selected and copied.
class AssetInfoPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 220;

    struct Row {
        QString label;
        QString value;
        bool operator==(const Row&) const = default;
    };

    AssetInfoPanel(QList<Row> rows, Qt::Orientation axis, QWidget* parent = nullptr);

    void setRows(QList<Row> rows);
    void setAxis(Qt::Orientation axis);
    const QList<Row>& rows() const { return rows_; }
    Qt::Orientation axis() const { return axis_; }
    // The value labels, in the rows' order.
    QList<QLabel*> valueLabels() const;
    // Loads the fonts the rows are set in, which the first panel of a process otherwise loads in
    // the turn it is made in.
    static void loadFonts();

private:
    void rebuild();
    void applyAxis();

    QList<Row> rows_;
    Qt::Orientation axis_;
    QBoxLayout* layout_;
    QList<QWidget*> rowWidgets_;
};

}  // namespace quillory
