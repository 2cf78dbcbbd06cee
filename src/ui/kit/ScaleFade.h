#pragma once

#include "ui/kit/AnimationCurves.h"
#include "ui/kit/PictureMemory.h"

#include <QGraphicsEffect>
#include <QPointF>
#include <QPointer>
#include <functional>

class QWidget;

namespace quillory {

class Tween;

// Draws a widget, children included, scaled about an anchor and faded: the entries and exits
// that Qt widgets cannot play themselves. The widget keeps its geometry and its input.
class ScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // `anchor` is a fraction of the widget's rectangle: (1, 1) is its bottom-trailing corner.
    explicit ScaleFadeEffect(QPointF anchor, QObject* parent = nullptr);
    ~ScaleFadeEffect() override;
    // The widget it draws: its glass reads what lies behind it from the window as the effect draws
    // its picture apart.
    void setWidget(QWidget* widget) { widget_ = widget; }

    double scale() const { return scale_; }
    double opacity() const { return opacity_; }
    QPointF anchor() const { return anchor_; }
    double blur() const { return blur_; }
    // `blur`: a radius in points; one effect does all three, since Qt cannot draw an effect
    // inside another's picture.
    void setLook(double scale, double opacity, double blur = 0);

    // The effect on `widget`, if it is one of these.
    static ScaleFadeEffect* of(const QWidget* widget);
    // Pictures of the widget this effect has made memory for (memory kept from a motion before,
    // large enough, is not made anew).
    int picturesMade() const { return picturesMade_; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    // The widget and its parts as they stand, at `offset` in the widget's coordinates.
    QImage widgetPicture(const QPainter& painter, QPoint& offset);

    QPointF anchor_;
    PictureBlock block_;  // the picture's memory
    int picturesMade_ = 0;
    QPointer<QWidget> widget_;
    double scale_ = 1;
    double opacity_ = 1;
    double blur_ = 0;
};

// Whether a visible part of `widget` plays an effect of its own. An effect on the widget must then
// draw it through a picture (sourcePixmap): drawn straight, Qt would give the part's effect a
// second painter on the window's picture, refused, and leave the part out.
bool partsPlayEffects(const QWidget& widget);
// Whether `widget` or a widget it lies within plays an effect: it is drawn into the effect's
// picture, apart from the window.
bool drawnThroughEffect(const QWidget& widget);

// A widget's entry and exit on the kit's clock, through a ScaleFadeEffect that is removed once
// the entry is over.
namespace scale_fade {

// The widget, shown and placed, grows from `fromScale` (1 for a fade alone) about `anchor`
// while it fades in. An exit still running on it is called off. `onStep` follows every step
// (something drawn outside the widget that goes with it).
void enter(QWidget* widget, double fromScale, QPointF anchor, const Animation& animation,
           std::function<void()> onStep = {});

enum class AfterLeaving { destroy, hide };
// The widget fades out, taking no input, and then is deleted or hidden.
void leave(QWidget* widget, const Animation& animation, AfterLeaving after = AfterLeaving::destroy,
           std::function<void()> onStep = {});
// Whether the widget is on its way out.
bool isLeaving(const QWidget* widget);

// Shows the widget with a fade in, or fades it out and hides it; at once when not `animated`.
// A widget already on its way there is left alone.
void setVisible(QWidget* widget, bool visible, const Animation& animation, bool animated);

}  // namespace scale_fade

}  // namespace quillory
