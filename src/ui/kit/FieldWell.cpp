/*
 * Wraps a QLineEdit in a painted well whose ring follows the keyboard focus. The event filter sees
 * the field's focus changes and passes them to setFocused, which sends the tween towards 1 or 0;
 * each new value repaints the well, and paintEvent uses it as the ring's opacity. Presses that
 * reach the well itself are handed on to the field.
 */
#include "ui/kit/FieldWell.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/Tween.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace quillory {

namespace {
constexpr double radius = 12;
constexpr double ringWidth = 1.5;
}  // namespace

FieldWell::FieldWell(double verticalPadding, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), ring_(new Tween(0, this)) {
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setFont(appBody());
    field_->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    const int vertical = qRound(verticalPadding);
    layout->setContentsMargins(12, vertical, 12, vertical);
    layout->addWidget(field_);
    // Focus given to the well, by code or by tabbing, lands in the field.
    setFocusProxy(field_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(ring_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&Appearance::current(), &Appearance::changed, this, &FieldWell::applyAppearance);
    applyAppearance();
}

void FieldWell::applyAppearance() {
    QPalette palette = Appearance::current().palette();
    // The well draws its own fill; the field stays clear.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, Qt::transparent);
    field_->setPalette(palette);
    update();
}

double FieldWell::ringOpacity() const { return ring_->value(); }
double FieldWell::targetRingOpacity() const { return ring_->target(); }

void FieldWell::setFocused(bool focused) {
    // Repeated focus events with the same state must not restart the fade.
    if (focused_ == focused) return;
    focused_ = focused;
    const bool reduceMotion = Appearance::current().reduceMotion();
    ring_->moveTo(focused ? 1 : 0, appQuick, !reduceMotion);
}

bool FieldWell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::FocusIn) setFocused(true);
        else if (event->type() == QEvent::FocusOut) setFocused(false);
    }
    // The filter only observes: returning false lets the field handle its own focus events, which
    // its caret depends on.
    return false;
}

void FieldWell::mousePressEvent(QMouseEvent* event) {
    // The ring and the padding never take the click: the caret goes to the nearest place.
    field_->setFocus(Qt::MouseFocusReason);
    const QRect area = field_->geometry();
    // With a left margin of 12, a press at x 3 is clamped to 12 and becomes x 0 in the field,
    // putting the caret at the near end of the visible text.
    const QPoint inside(std::clamp(event->position().toPoint().x(), area.left(), area.right()),
                        std::clamp(event->position().toPoint().y(), area.top(), area.bottom()));
    const QPointF local = field_->mapFrom(this, inside);
    // The global position is derived from the clamped point too, so both positions in the event
    // agree.
    QMouseEvent forwarded(event->type(), local, field_->mapToGlobal(local), event->button(), event->buttons(),
                          event->modifiers());
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
    QApplication::sendEvent(field_, &forwarded);
    event->accept();
}

void FieldWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(continuousRoundedRect(bounds, radius), Appearance::current().primary(0.05));
    const double opacity = ring_->value();
    if (opacity > 0) {
        // Stroked inside the edge.
        const QRectF ring = bounds.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2);
        painter.setPen(QPen(withOpacity(AppAccent(), opacity), ringWidth));
        painter.setBrush(Qt::NoBrush);
        // The path runs 0.75 inside the edge, so the 1.5 stroke covers 0 to 1.5. Its radius
        // shrinks by the same 0.75, to 11.25, to keep the ring's corners in line with the fill's.
        painter.drawPath(continuousRoundedRect(ring, radius - ringWidth / 2));
    }
}

}  // namespace quillory
