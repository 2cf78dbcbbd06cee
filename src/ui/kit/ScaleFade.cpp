#include "ui/kit/ScaleFade.h"

#include "ui/kit/BoxBlur.h"
#include "ui/kit/GlassBackdrop.h"
#include "ui/kit/PictureMemory.h"
#include "ui/kit/Tween.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace quillory {

ScaleFadeEffect::ScaleFadeEffect(QPointF anchor, QObject* parent) : QGraphicsEffect(parent), anchor_(anchor) {}

// The picture's memory goes to the next motion: it was written through as the picture was drawn.
ScaleFadeEffect::~ScaleFadeEffect() {
    if (block_.memory) picture_memory::keep(std::move(block_));
}

void ScaleFadeEffect::setLook(double scale, double opacity, double blur) {
    if (scale == scale_ && opacity == opacity_ && blur == blur_) return;
    scale_ = scale;
    opacity_ = opacity;
    blur_ = blur;
    update();
}

ScaleFadeEffect* ScaleFadeEffect::of(const QWidget* widget) {
    return widget ? qobject_cast<ScaleFadeEffect*>(widget->graphicsEffect()) : nullptr;
}

QRectF ScaleFadeEffect::boundingRectFor(const QRectF& rect) const {
    // Room for the blur to spread into.
    return blur_ > 0 ? rect.adjusted(-blur_, -blur_, blur_, blur_) : rect;
}

bool partsPlayEffects(const QWidget& widget) {
    const auto parts = widget.findChildren<QWidget*>();
    return std::ranges::any_of(parts, [](const QWidget* part) { return part->graphicsEffect() && part->isVisible(); });
}

bool drawnThroughEffect(const QWidget& widget) {
    for (const QWidget* at = &widget; at; at = at->parentWidget())
        if (at->graphicsEffect()) return true;
    return false;
}

void ScaleFadeEffect::draw(QPainter* painter) {
    // Drawn straight, a part's own effect would want a second painter on the window's picture:
    // through a picture of the widget every part draws.
    if (scale_ == 1 && opacity_ == 1 && blur_ <= 0 && !(widget_ && partsPlayEffects(*widget_))) {
        drawSource(painter);
        return;
    }
    if (opacity_ <= 0) return;
    // The picture is drawn apart from the window: its glass reads what lies behind it here.
    if (widget_) GlassBackdrop::takeWithin(*widget_, *painter);
    QPoint offset;
    QImage picture = widgetPicture(*painter, offset);
    if (blur_ > 0) {
        const double ratio = picture.devicePixelRatio();
        picture = boxBlurred(picture, blur_ * ratio);
        picture.setDevicePixelRatio(ratio);
    }
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF pivot(bounds.left() + bounds.width() * anchor_.x(), bounds.top() + bounds.height() * anchor_.y());
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(pivot);
    painter->scale(scale_, scale_);
    painter->translate(-pivot);
    painter->drawImage(QPointF(offset), picture);
    painter->restore();
}

QImage ScaleFadeEffect::widgetPicture(const QPainter& painter, QPoint& offset) {
    if (!widget_) {
        ++picturesMade_;
        return sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect).toImage();
    }
    // One picture for the whole motion, drawn anew each frame: a fresh one would be fresh memory
    // every frame, and the first touch of its pages costs more than painting a window into it.
    // Memory written through before (kept from an effect or a piece of an opening) serves as well.
    const QRect area = boundingRectFor(QRectF(widget_->rect())).toAlignedRect();
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1;
    const QSize size = (QSizeF(area.size()) * ratio).toSize();
    if (size.isEmpty()) return {};
    const qsizetype stride = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    // Larger than twice the picture, the block is left for a picture it fits better.
    if (block_.bytes < bytes || block_.bytes > 2 * bytes) {
        if (block_.memory) picture_memory::keep(std::exchange(block_, {}));
        block_ = picture_memory::take(bytes);
        if (!block_.memory) {
            // Exactly the picture's size: its first frame writes all of it.
            block_ = picture_memory::fresh(bytes);
            if (!block_.memory) return {};
            ++picturesMade_;
        }
    }
    QImage picture = picture_memory::imageOver(block_, size, stride, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // Drawn from inside this effect, the widget draws itself plainly, its parts' effects included.
    widget_->render(&picture, -area.topLeft(), QRegion(), QWidget::DrawChildren);
    offset = area.topLeft();
    return picture;
}

namespace scale_fade {

namespace {

const char* const leavingProperty = "quilloryScaleFadeLeaving";

// A widget's look, drawn in its place while it goes.
class LeavingPicture : public QWidget {
public:
    LeavingPicture(QPixmap look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(rect(), look_); }

private:
    QPixmap look_;
};

// An effect cannot draw a widget whose parts play effects of their own (Qt paints those with a
// second painter on the same picture, and leaves them out): a widget that goes for good leaves
// its look as it stands in its place, and goes at once.
QWidget* pictureInPlaceOf(QWidget* widget) {
    QWidget* parent = widget->parentWidget();
    if (!parent || !partsPlayEffects(*widget)) return widget;
    std::optional<std::tuple<QPointF, double, double>> look;
    if (const ScaleFadeEffect* own = ScaleFadeEffect::of(widget)) look = {own->anchor(), own->scale(), own->opacity()};
    widget->setGraphicsEffect(nullptr);
    auto* picture = new LeavingPicture(widget->grab(), parent);
    picture->setGeometry(widget->geometry());
    picture->stackUnder(widget);
    picture->show();
    if (look) {
        auto* effect = new ScaleFadeEffect(std::get<0>(*look));
        effect->setLook(std::get<1>(*look), std::get<2>(*look));
        picture->setGraphicsEffect(effect);
    }
    widget->hide();
    // Later: it may be the one whose own action sent it away.
    widget->deleteLater();
    return picture;
}

// Gives a widget that was leaving its input back.
void stopLeaving(QWidget* widget) {
    if (!isLeaving(widget)) return;
    widget->setProperty(leavingProperty, QVariant());
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    widget->setEnabled(true);
}

// Runs `animation` from 0 to 1 on a tween owned by the effect, calling `look` on every step and
// `done` at the end.
void play(ScaleFadeEffect* effect, const Animation& animation, std::function<void(double)> look,
          std::function<void()> done) {
    auto* progress = new Tween(0, effect);
    QObject::connect(progress, &Tween::valueChanged, effect, [progress, look, done] {
        look(progress->value());
        if (!progress->isRunning() && progress->value() == 1) done();
    });
    look(0);
    progress->animateTo(1, animation);
}

}  // namespace

bool isLeaving(const QWidget* widget) { return widget && widget->property(leavingProperty).toBool(); }

void enter(QWidget* widget, double fromScale, QPointF anchor, const Animation& animation, std::function<void()> onStep) {
    stopLeaving(widget);
    auto* effect = new ScaleFadeEffect(anchor);
    effect->setWidget(widget);
    widget->setGraphicsEffect(effect);  // replaces (and deletes) an entry still running
    const QPointer<QWidget> target(widget);
    play(
        effect, animation,
        [effect, fromScale, onStep](double t) {
            effect->setLook(fromScale + (1 - fromScale) * t, std::clamp(t, 0.0, 1.0));
            if (onStep) onStep();
        },
        [target, effect, onStep] {
            // Plain drawing again once the widget stands, after the tween's own signal is over.
            QMetaObject::invokeMethod(effect, [target, effect, onStep] {
                if (target && target->graphicsEffect() == effect) target->setGraphicsEffect(nullptr);
                if (onStep) onStep();
            }, Qt::QueuedConnection);
        });
}

void leave(QWidget* widget, const Animation& animation, AfterLeaving after, std::function<void()> onStep) {
    if (after == AfterLeaving::destroy) widget = pictureInPlaceOf(widget);
    widget->setProperty(leavingProperty, true);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setEnabled(false);
    widget->clearFocus();
    const double startOpacity = ScaleFadeEffect::of(widget) ? ScaleFadeEffect::of(widget)->opacity() : 1;
    const double startScale = ScaleFadeEffect::of(widget) ? ScaleFadeEffect::of(widget)->scale() : 1;
    // An entry cut short keeps its pivot, so the panel fades out where it stands.
    const QPointF anchor = ScaleFadeEffect::of(widget) ? ScaleFadeEffect::of(widget)->anchor() : QPointF(0.5, 0.5);
    auto* effect = new ScaleFadeEffect(anchor);
    effect->setWidget(widget);
    widget->setGraphicsEffect(effect);
    const QPointer<QWidget> target(widget);
    play(
        effect, animation,
        [effect, startOpacity, startScale, onStep](double t) {
            effect->setLook(startScale, startOpacity * (1 - t));
            if (onStep) onStep();
        },
        [target, effect, after, onStep] {
            if (!target) return;
            if (after == AfterLeaving::destroy) {
                target->deleteLater();
                return;
            }
            QMetaObject::invokeMethod(effect, [target, effect, onStep] {
                if (!target || target->graphicsEffect() != effect) return;
                target->hide();
                stopLeaving(target);
                target->setGraphicsEffect(nullptr);
                if (onStep) onStep();
            }, Qt::QueuedConnection);
        });
}

void setVisible(QWidget* widget, bool visible, const Animation& animation, bool animated) {
    const bool leaving = isLeaving(widget);
    if (visible == (!widget->isHidden() && !leaving)) return;
    if (visible) {
        widget->show();
        if (animated || leaving) enter(widget, 1, QPointF(0.5, 0.5), animated ? animation : Animation{});
    } else if (animated) {
        leave(widget, animation, AfterLeaving::hide);
    } else {
        widget->hide();
    }
}

}  // namespace scale_fade

}  // namespace quillory
