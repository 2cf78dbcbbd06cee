/*
 * Breaks plain text into lines with QTextLayout and paints no more than maxLines_ of them. linesAt
 * does the wrapping and the cutting, and heightForWidth, sizeHint and paintEvent go through it, so
 * the height asked for matches what is drawn. No layout is kept: each call starts again from text_
 * and the widget's font.
 */
#include "ui/kit/ClampedText.h"

#include "ui/kit/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace quillory {

ClampedText::ClampedText(const QFont& font, int maxLines, QWidget* parent) : QWidget(parent), maxLines_(maxLines) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void ClampedText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedText::setColor(const QColor& color) {
    color_ = color;
    update();
}

// maxLines_ must be at least 1, because the cut reads line maxLines_ - 1 and replaces the last
// line collected.
QStringList ClampedText::linesAt(int width) const {
    QString text = text_;
    // One character replaces one, so positions in the layout also index text_.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        // With maxLines_ 2, a valid third line proves that text is left over; the second line is
        // then rebuilt from its start to the end of the text.
        if (lines.size() == maxLines_) {
            // More follows: the last line shown takes an ellipsis.
            const QFontMetricsF metrics(font());
            const QString last = text_.mid(layout.lineAt(maxLines_ - 1).textStart()).replace(u'\n', u' ');
            QString cut = metrics.elidedText(last, Qt::ElideRight, width);
            // Short lines joined by spaces can fit the width whole and come back without an
            // ellipsis, so one is forced onto the last line.
            if (!cut.endsWith(QChar(0x2026))) cut = metrics.elidedText(lines.last() + QChar(0x2026), Qt::ElideRight, width);
            lines.last() = cut;
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const {
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * std::max<qsizetype>(1, linesAt(width).size())));
}

QSize ClampedText::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The text is measured unwrapped and capped at 400; anything longer gets its height from
    // wrapping at that width.
    const int width = int(std::ceil(std::min(metrics.horizontalAdvance(text_), 400.0)));
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const { return {20, int(std::ceil(QFontMetricsF(font()).lineSpacing()))}; }

void ClampedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_.isValid() ? color_ : Appearance::current().primary());
    const double spacing = QFontMetricsF(font()).lineSpacing();
    double y = 0;
    for (const QString& line : linesAt(width())) {
        painter.drawText(QRectF(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += spacing;
    }
}

}  // namespace quillory
