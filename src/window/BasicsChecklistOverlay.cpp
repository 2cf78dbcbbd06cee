/*
 * Hosts the checklist in the window, placing it inside a given area and fading it through a tween.
 * The tween's value drives an opacity effect, and reaching 0 hands control to the callback given
 * to leave. The last area is remembered, so a change of the checklist's size places it again.
 */
#include "window/BasicsChecklistOverlay.h"

#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Tween.h"

#include <QGraphicsOpacityEffect>

namespace quillory {

BasicsChecklistOverlay::BasicsChecklistOverlay(QWidget* parent)
    : QWidget(parent), checklist_(new BasicsChecklistView(this)), opacity_(new Tween(0, this)) {
    setObjectName(QStringLiteral("basicsChecklist"));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(checklist_, &BasicsChecklistView::preferredSizeChanged, this, [this] {
        if (area_.isValid()) setGeometry(placement(area_));
    });
    connect(opacity_, &Tween::valueChanged, this, &BasicsChecklistOverlay::fadeChanged);
    // The tween starts at 0 without a signal, so the first transparent state is set by hand.
    fadeChanged();
}

void BasicsChecklistOverlay::setFields(Fields fields) { checklist_->setFields(std::move(fields)); }

void BasicsChecklistOverlay::setDark(bool dark) { checklist_->setDark(dark); }

void BasicsChecklistOverlay::place(const QRect& area) {
    area_ = area;
    checklist_->setAvailableHeight(std::max(0, area.height() - topPadding - bottomPadding));
    setGeometry(placement(area));
}

QRect BasicsChecklistOverlay::placement(const QRect& area) const {
    const QSize size = checklist_->sizeHint();
    const int height = std::min(size.height(), std::max(0, area.height() - topPadding - bottomPadding));
    // QRect's right edge is one less than left plus width, hence the 1. In an area 1000 wide from
    // 0, a checklist 300 wide starts at 676.
    return {area.right() + 1 - trailingPadding - size.width(), area.top() + topPadding, size.width(), height};
}

void BasicsChecklistOverlay::resizeEvent(QResizeEvent*) { checklist_->setGeometry(rect()); }

void BasicsChecklistOverlay::appear(bool animated) { opacity_->moveTo(1, appFade, animated); }

void BasicsChecklistOverlay::leave(bool animated, std::function<void()> gone) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    gone_ = std::move(gone);
    // A tween already at 0 would send no signal, so the callback has to run here.
    if (opacity_->value() <= 0 && gone_) return std::exchange(gone_, nullptr)();
    opacity_->moveTo(0, appFade, animated);
}

// Only a fade in progress goes through an opacity effect: at rest the checklist draws directly.
void BasicsChecklistOverlay::fadeChanged() {
    const double opacity = opacity_->value();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (opacity >= 1) {
        if (effect) setGraphicsEffect(nullptr);
    } else {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
    // Emptied before it is called, so it runs once even if it leads back here.
    if (opacity <= 0 && gone_) std::exchange(gone_, nullptr)();
}

}  // namespace quillory
