#include "media/AssetInfoPanel.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimeZone>

namespace quillory {

QString createdOnCaption(const QDateTime& date, const QDateTime& now, const QLocale& locale) {
    const QDate day = date.toLocalTime().date();
    const bool sameYear = day.year() == now.toLocalTime().date().year();
    // Qt has no date skeletons: the locale's long format without its weekday (and its year,
    // within the year) keeps the locale's own order and punctuation of month and day.
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4,}[^dMy']*"));
    format.remove(weekday);
    if (sameYear) {
        static const QRegularExpression year(QStringLiteral("[^dMy']*y+[^dM']*"));
        format.remove(year);
    }
    format = format.trimmed();
    static const QRegularExpression trailing(QStringLiteral("[\\s,.]+$"));
    // A day ending in "d." keeps its dot (German: "5. März").
    if (!format.endsWith(QLatin1String("d."))) format.remove(trailing);
    return QStringLiteral("Created on ") + locale.toString(day, format);
}

namespace {

// The rows' fonts: a label's and a value's.
QFont labelFont() { return monospacedFont(13, QFont::Bold); }
QFont valueFont() { return monospacedFont(13); }

// A value cut in the middle to the width it is given, the whole text still copyable.
class ValueLabel : public QLabel {
public:
    ValueLabel(QString text, bool oneLine, QWidget* parent) : QLabel(parent), full_(std::move(text)), oneLine_(oneLine) {
        setText(full_);
        setWordWrap(!oneLine);
    }
    void setFull(QString text) {
        if (text == full_) return;
        full_ = std::move(text);
        setText(oneLine_ ? QFontMetricsF(font()).elidedText(full_, Qt::ElideMiddle, width()) : full_);
        updateGeometry();
    }
    QSize sizeHint() const override {
        if (!oneLine_) return QLabel::sizeHint();
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(full_))) + 1, int(std::ceil(metrics.height()))};
    }
    QSize minimumSizeHint() const override { return oneLine_ ? QSize(0, sizeHint().height()) : QLabel::minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        if (oneLine_) setText(QFontMetricsF(font()).elidedText(full_, Qt::ElideMiddle, width()));
    }

private:
    QString full_;
    bool oneLine_;
};

}  // namespace

AssetInfoPanel::AssetInfoPanel(QList<Row> rows, Qt::Orientation axis, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), axis_(axis) {
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void AssetInfoPanel::setRows(QList<Row> rows) {
    if (rows == rows_) return;
    const bool sameLabels = std::ranges::equal(rows, rows_, [](const Row& a, const Row& b) { return a.label == b.label; });
    rows_ = std::move(rows);
    if (!sameLabels) return rebuild();
    // Only values changed (a date known a moment later): each selectable text is a document laid
    // out when made, so the rows stay and only their values are written.
    const QList<QLabel*> values = valueLabels();
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        static_cast<ValueLabel*>(values[i])->setFull(rows_[i].value.toUpper());
        rowWidgets_[i]->setAccessibleName(rows_[i].label + QStringLiteral(", ") + rows_[i].value);
    }
}

void AssetInfoPanel::loadFonts() {
    for (const QFont& font : {labelFont(), valueFont()})
        (void)QFontMetricsF(font).horizontalAdvance(QStringLiteral("PAGES 0"));
}

void AssetInfoPanel::setAxis(Qt::Orientation axis) {
    if (axis == axis_) return;
    axis_ = axis;
    rebuild();
}

QList<QLabel*> AssetInfoPanel::valueLabels() const {
    QList<QLabel*> labels;
    for (QWidget* row : rowWidgets_) labels.append(row->findChild<QLabel*>(QStringLiteral("value")));
    return labels;
}

void AssetInfoPanel::rebuild() {
    qDeleteAll(rowWidgets_);
    rowWidgets_.clear();
    while (layout_->count() > 0) delete layout_->takeAt(0);
    const bool vertical = axis_ == Qt::Vertical;
    const Appearance& look = Appearance::current();
    for (const Row& row : rows_) {
        auto* widget = new QWidget(this);
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        // The stored strings stay as they are; only the shown text is upper case.
        auto* label = new QLabel(row.label.toUpper(), widget);
        label->setObjectName(QStringLiteral("label"));
        label->setFont(labelFont());
        auto* value = new ValueLabel(row.value.toUpper(), !vertical, widget);
        value->setObjectName(QStringLiteral("value"));
        value->setFont(valueFont());
        QPalette secondary = value->palette();
        secondary.setColor(QPalette::WindowText, look.secondary());
        value->setPalette(secondary);
        for (QLabel* text : {label, static_cast<QLabel*>(value)}) {
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            column->addWidget(text);
        }
        widget->setAccessibleName(row.label + QStringLiteral(", ") + row.value);
        rowWidgets_.append(widget);
    }
    applyAxis();
}

void AssetInfoPanel::applyAxis() {
    const bool vertical = axis_ == Qt::Vertical;
    layout_->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout_->setSpacing(vertical ? 24 : 28);
    // Across the whole column, so that a value wraps at its width instead of being cut.
    for (QWidget* row : rowWidgets_) layout_->addWidget(row, 0, vertical ? Qt::Alignment() : Qt::AlignTop);
    layout_->addStretch(1);
    if (vertical) setFixedWidth(columnWidth);
    else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

}  // namespace quillory
