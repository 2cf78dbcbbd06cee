/*
 * Lays out and paints a small glass notice, and a symbol that bounces when it is shown. The toast
 * holds its widgets in one row and takes its palette from the current appearance. The symbol's
 * tween runs from 0 to 1, repaints on each change, and bounceScale turns its value into a size at
 * paint time.
 */
#include "ui/kit/Toast.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillory {

namespace {
constexpr int toastHeight = 36;
constexpr int padding = 16;
constexpr Animation bounceMotion = Animation::easeOut(0.6);
}  // namespace

Toast::Toast(const QList<QWidget*>& content, QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(padding, 6, padding, 6);
    layout_->setSpacing(12);
    layout_->setAlignment(Qt::AlignVCenter);
    setMinimumHeight(toastHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(appBodyMedium());
    const auto applyPalette = [this] {
        setPalette(Appearance::current().palette());
        update();
    };
    applyPalette();
    connect(&Appearance::current(), &Appearance::changed, this, applyPalette);
    for (QWidget* widget : content) addContent(widget);
}

void Toast::addContent(QWidget* widget) { layout_->addWidget(widget, 0, Qt::AlignVCenter); }

// The width of 0 leaves the layout's own width alone and raises only the height.
QSize Toast::sizeHint() const { return QWidget::sizeHint().expandedTo(QSize(0, toastHeight)); }

void Toast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The radius stops growing at 18: a toast 36 high is a capsule, and one 60 high keeps corners
    // of 18.
    paintGlass(painter, rect(), std::min(height(), toastHeight) / 2.0);
}

ToastSymbol::ToastSymbol(Fields fields, QWidget* parent) : QWidget(parent), bounce_(new Tween(1, this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(bounce_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    setFields(std::move(fields));
}

void ToastSymbol::setFields(Fields fields) {
    fields_ = std::move(fields);
    updateGeometry();
    update();
}

double ToastSymbol::pointSize() const {
    const QFont f = font();
    // A font set in points reports a pixel size of -1, so it is converted: 12 points at 96 dpi are
    // 16 pixels.
    return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * logicalDpiY() / 72.0;
}

QSize ToastSymbol::sizeHint() const {
    const int side = int(std::ceil(symbolSide(pointSize())));
    return QSize(side, side);
}

bool ToastSymbol::isBouncing() const { return bounce_->isRunning(); }

double ToastSymbol::bounceScale() const {
    // Up to 1.2 and back, with a small dip before it settles.
    const double p = bounce_->value();
    // The two half sine waves meet at 1 when p is 0.55. The first peaks at 1.2 near p 0.275, the
    // second dips to 0.95 near p 0.775.
    if (p >= 1) return 1;
    if (p < 0.55) return 1 + 0.2 * std::sin(std::numbers::pi * p / 0.55);
    return 1 - 0.05 * std::sin(std::numbers::pi * (p - 0.55) / 0.45);
}

void ToastSymbol::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restored window, and do not count
    // as a new arrival.
    if (event->spontaneous() || arrived_) return;
    arrived_ = true;
    if (Appearance::current().reduceMotion()) return;
    // The tween rests at 1, so without this jump the call below would find its target already
    // reached.
    bounce_->jumpTo(0);
    bounce_->animateTo(1, bounceMotion);
}

void ToastSymbol::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Taken off screen by the caller: the next showing is a new arrival.
    if (!event->spontaneous()) {
        arrived_ = false;
        bounce_->jumpTo(1);
    }
}

void ToastSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    const double scale = bounceScale();
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    paintSymbol(painter, bounds, fields_.name, pointSize(), fields_.style, QFont::Medium);
}

}  // namespace quillory
