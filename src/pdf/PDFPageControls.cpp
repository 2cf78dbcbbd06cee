/*
 * Shows the page the reader is on and lets the user step or type to another. Requests go to the
 * model's goToPage(), and the answer comes back through its page and document signals, which run
 * refresh(). While the number field has the focus refresh() leaves it alone, so commit() writes
 * the field itself and then gives up the focus.
 */
#include "pdf/PDFPageControls.h"

#include "pdf/PDFReaderModel.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>

namespace quillory {

// A chevron in a 24 × 32 frame that dims while it cannot step.
class PageStepButton : public PressableButton {
public:
    PageStepButton(const QString& symbol, const QString& label, QWidget* parent)
        : PressableButton(PressableButtonStyle{0.94}, parent), symbol_(symbol) {
        setFixedSize(24, 32);
        setToolTip(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        // palette() answers for the widget's present state, so a disabled button takes the
        // Disabled group's text colour; that is the dimming.
        paintSymbol(painter, rect, symbol_, 12, palette().color(QPalette::WindowText), QFont::DemiBold);
    }

private:
    QString symbol_;
};

PDFPageControls::PDFPageControls(PDFReaderModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    previous_ = new PageStepButton(QStringLiteral("chevron.up"), tr("Previous page"), this);
    previous_->setAction([this] { model_.goToPage(qint64(model_.currentPage()) - 1); });
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setFont(withMonospacedDigits(systemFont(12)));
    field_->setFixedWidth(36);
    field_->setAccessibleName(tr("Page number"));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = field_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(clear);
    count_ = new QLabel(this);
    count_->setFont(withMonospacedDigits(systemFont(12)));
    count_->setForegroundRole(QPalette::PlaceholderText);
    next_ = new PageStepButton(QStringLiteral("chevron.down"), tr("Next page"), this);
    next_->setAction([this] { model_.goToPage(qint64(model_.currentPage()) + 1); });
    for (QWidget* item : std::initializer_list<QWidget*>{previous_, field_, count_, next_})
        row->addWidget(item, 0, Qt::AlignVCenter);

    connect(field_, &QLineEdit::returnPressed, this, &PDFPageControls::commit);
    connect(&model_, &PDFReaderModel::currentPageChanged, this, &PDFPageControls::refresh);
    connect(&model_, &PDFReaderModel::documentChanged, this, &PDFPageControls::refresh);
    refresh();
}

QAbstractButton* PDFPageControls::previousButton() const { return previous_; }
QAbstractButton* PDFPageControls::nextButton() const { return next_; }

void PDFPageControls::refresh() {
    const int page = model_.currentPage();
    const int count = model_.pageCount();
    // Pages count from 1. On page 1 of 10 only next is on, on page 10 only previous; on page 1
    // with a count of 0 both are off.
    previous_->setEnabled(page >= 2);
    next_->setEnabled(page < count);
    count_->setText(QStringLiteral("/ %1").arg(count));
    // Typing is never overwritten by the pages going by.
    if (!field_->hasFocus()) field_->setText(QString::number(page));
}

std::optional<qint64> PDFPageControls::parsePageNumber(const QString& text) {
    qsizetype start = 0, end = text.size();
    // A tab is a control character, not a space separator, so it has its own test. A line break is
    // not trimmed and makes the text invalid.
    const auto trimmed = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (start < end && trimmed(text[start])) ++start;
    while (end > start && trimmed(text[end - 1])) --end;
    const QStringView number = QStringView(text).mid(start, end - start);
    qsizetype digits = 0;
    // The sign is skipped in the digit check only; the conversion below still reads it. "+7" gives
    // 7, while a lone "-" has no digits left and gives nothing.
    if (!number.isEmpty() && (number[0] == QLatin1Char('+') || number[0] == QLatin1Char('-'))) digits = 1;
    if (digits >= number.size()) return std::nullopt;
    for (qsizetype i = digits; i < number.size(); ++i)
        if (number[i] < QLatin1Char('0') || number[i] > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    // Fails when the number does not fit 64 bits, as with twenty nines. "-3" passes, and
    // goToPage() clamps it.
    const qint64 value = number.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Text that is no number moves nothing. The current page is written back either way, so on page 4
// "abc" turns back into 4. The focus goes last; from then on refresh() updates the field again.
void PDFPageControls::commit() {
    if (const auto page = parsePageNumber(field_->text())) model_.goToPage(*page);
    field_->setText(QString::number(model_.currentPage()));
    field_->clearFocus();
}

}  // namespace quillory
