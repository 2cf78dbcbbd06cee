/*
 * Measures and paints a capsule label from one set of fields, as a widget or through static
 * functions for views that draw it themselves. The widget's size hint and paint event call those
 * same functions, so both uses share font, padding and colours. New fields renew the accessible
 * name, the layout and the picture together.
 */
#include "ui/kit/CardBadge.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quillory {

namespace {
constexpr double paddingX = 8;
constexpr double paddingY = 4;
constexpr double spacing = 4;
constexpr double fontSize = 11;

// Digits of equal width keep the badge's size steady when a number changes from 11 to 12.
QFont badgeFont() { return withMonospacedDigits(appBadge()); }
}  // namespace

CardBadge::CardBadge(Fields fields, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    setFields(std::move(fields));
}

void CardBadge::setFields(Fields fields) {
    fields_ = std::move(fields);
    setAccessibleName(fields_.text);
    updateGeometry();
    update();
}

QColor CardBadge::textColor(const Fields& fields) {
    return fields.isProminent ? AppAccentLabel() : QColor(Qt::white);
}
QColor CardBadge::fillColor(const Fields& fields) {
    return fields.isProminent ? AppAccent() : QColor::fromRgbF(0, 0, 0, 0.55f);
}

QSizeF CardBadge::size(const Fields& fields) {
    const QFontMetricsF metrics(badgeFont());
    double width = metrics.horizontalAdvance(fields.text) + 2 * paddingX;
    // The same side and spacing shift the text in `paint`; if the two differ, the text no longer
    // fits its capsule.
    if (fields.symbol) width += symbolSide(fontSize) + spacing;
    return QSizeF(width, metrics.height() + 2 * paddingY);
}

QSize CardBadge::sizeHint() const {
    const QSizeF exact = size(fields_);
    // Rounded up so that the text keeps its full room: a width of 40.2 asks for 41.
    return QSize(int(std::ceil(exact.width())), int(std::ceil(exact.height())));
}

void CardBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), fields_);
}

void CardBadge::paint(QPainter& painter, const QRectF& bounds, const Fields& fields) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(bounds), fillColor(fields));
    // Only the sides are inset, since symbol and text centre themselves in the full height.
    QRectF content = bounds.adjusted(paddingX, 0, -paddingX, 0);
    if (fields.symbol) {
        const double side = symbolSide(fontSize);
        paintSymbol(painter, QRectF(content.left(), bounds.top(), side, bounds.height()), *fields.symbol, fontSize,
                    textColor(fields), QFont::Medium);
        content.setLeft(content.left() + side + spacing);
    }
    painter.setFont(badgeFont());
    painter.setPen(textColor(fields));
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, fields.text);
    painter.restore();
}

}  // namespace quillory
