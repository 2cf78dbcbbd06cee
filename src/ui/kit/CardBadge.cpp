#include "ui/kit/CardBadge.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quillory {

namespace {
constexpr double paddingX = 8;
constexpr double paddingY = 4;
constexpr double spacing = 4;
constexpr double fontSize = 11;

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

QColor CardBadge::textColor() const { return fields_.isProminent ? AppAccentLabel() : QColor(Qt::white); }
QColor CardBadge::fillColor() const { return fields_.isProminent ? AppAccent() : QColor::fromRgbF(0, 0, 0, 0.55f); }

QSize CardBadge::sizeHint() const {
    const QFontMetricsF metrics(badgeFont());
    double width = metrics.horizontalAdvance(fields_.text) + 2 * paddingX;
    if (fields_.symbol) width += symbolSide(fontSize) + spacing;
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.height() + 2 * paddingY)));
}

void CardBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(capsule(bounds), fillColor());
    QRectF content = bounds.adjusted(paddingX, 0, -paddingX, 0);
    if (fields_.symbol) {
        const double side = symbolSide(fontSize);
        paintSymbol(painter, QRectF(content.left(), bounds.top(), side, bounds.height()), *fields_.symbol, fontSize,
                    textColor(), QFont::Medium);
        content.setLeft(content.left() + side + spacing);
    }
    painter.setFont(badgeFont());
    painter.setPen(textColor());
    painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, fields_.text);
}

}  // namespace quillory
