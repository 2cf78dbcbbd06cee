/*
 * Draws a capsule button with a turning arrow and brings it in or out as a direction appears or
 * clears. A change of the cue starts or cancels a delayed wait; when the wait ends, shown_ turns
 * true, and presentationChanged compares the new presence with wasPresent_ to decide whether an
 * animation starts. Two tweens hold the opacity and the scale, and their changes repaint the
 * button. The widget stays visible through the fade-out and is hidden only once its opacity
 * reaches zero.
 */
#include "canvas/SpaceLostCueView.h"

#include "canvas/SpaceLostCue.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace quillory {

namespace {

constexpr double sideMargin = 16;
constexpr double spacing = 8;
constexpr double enteringScale = 0.96;
constexpr double symbolPointSize = 14;
// The shared motions: the quick ease-out of 0.2 s for showing, the fade-out of 0.12 s for leaving.
constexpr const Animation& showing = appFade;
constexpr const Animation& leaving = appQuick;

QString title() { return QStringLiteral("Back to your cards"); }

}  // namespace

SpaceLostCueView::SpaceLostCueView(SpaceLostCue& cue, std::function<void()> onReturn, QWidget* parent)
    : QAbstractButton(parent),
      clock_(KitClock::current()),
      cue_(&cue),
      onReturn_(std::move(onReturn)),
      opacity_(new Tween(0, this)),
      scale_(new Tween(enteringScale, this)) {
    setText(title());
    setAccessibleName(title());
    setToolTip(QStringLiteral("Show all cards"));
    setFont(appBodyMedium());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // The size is measured with the widget's font, so this must come after setFont.
    resize(sizeHint());
    hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onReturn_) onReturn_();
    });
    connect(&cue, &SpaceLostCue::directionChanged, this, &SpaceLostCueView::directionChanged);
    connect(opacity_, &Tween::valueChanged, this, &SpaceLostCueView::opacityChanged);
    connect(scale_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // A direction set before this view was made sends it no signal, so the cue is read once here
    // and gets its wait as well.
    hadDirection_ = cue.direction().has_value();
    if (hadDirection_) startWait();
}

SpaceLostCueView::~SpaceLostCueView() { cancelWait(); }

void SpaceLostCueView::startWait() {
    // Cancelling first keeps at most one wait running, and a restart counts the full delay again.
    cancelWait();
    wait_ = clock_.after(showDelay, this, [this] {
        // The wait has fired, so its id is spent and a later cancelWait must not use it.
        wait_ = 0;
        setShown(true);
    });
}

void SpaceLostCueView::cancelWait() {
    if (wait_) clock_.cancel(wait_);
    wait_ = 0;
}

bool SpaceLostCueView::isPresent() const { return shown_ && cue_ && cue_->direction(); }

// Canvas y points down, so y is negated to measure from straight up: (0, -1) gives 0, (1, 0) gives
// π/2 and (0, 1) gives π. Without a direction the arrow stays upright.
double SpaceLostCueView::arrowRotation() const {
    const auto direction = cue_ ? cue_->direction() : std::nullopt;
    return direction ? std::atan2(direction->x(), -direction->y()) : 0;
}

double SpaceLostCueView::displayedOpacity() const { return opacity_->value(); }
double SpaceLostCueView::displayedScale() const { return scale_->value(); }

QSize SpaceLostCueView::sizeHint() const {
    const double width = sideMargin + symbolSide(symbolPointSize) + spacing +
                         QFontMetricsF(font()).horizontalAdvance(title()) + sideMargin;
    return {int(std::ceil(width)), capsuleHeight};
}

// Only whether there is a direction starts or ends the wait; a new direction just turns the arrow.
void SpaceLostCueView::directionChanged() {
    const bool hasDirection = cue_ && cue_->direction();
    if (hasDirection != hadDirection_) {
        hadDirection_ = hasDirection;
        if (hasDirection) {
            startWait();
        } else {
            cancelWait();
            setShown(false);
        }
    }
    // When setShown has just run, wasPresent_ is already up to date and this call returns early.
    presentationChanged();
    update();
}

void SpaceLostCueView::setShown(bool shown) {
    shown_ = shown;
    presentationChanged();
}

void SpaceLostCueView::presentationChanged() {
    const bool present = isPresent();
    if (present == wasPresent_) return;
    // Recorded before the tweens move, because opacityChanged reads it: an opacity of 0 at the
    // start of entering must not hide the button.
    wasPresent_ = present;
    const bool reduceMotion = Appearance::current().reduceMotion();
    // While it fades out the button can still be seen, but clicks already go to whatever lies
    // beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !present);
    if (present) {
        show();
        raise();
        if (reduceMotion) {
            scale_->jumpTo(1);
            opacity_->jumpTo(1);
        } else {
            // Leaving animates only the opacity, so the scale has to be set back here. A button
            // caught halfway through its fade-out also starts again from zero opacity.
            scale_->jumpTo(enteringScale);
            opacity_->jumpTo(0);
            scale_->animateTo(1, showing);
            opacity_->animateTo(1, showing);
        }
    } else {
        // Leaving fades, under reduced motion too.
        opacity_->animateTo(0, leaving);
    }
}

void SpaceLostCueView::opacityChanged() {
    if (opacity_->value() <= 0 && !wasPresent_) hide();
    update();
}

void SpaceLostCueView::paintEvent(QPaintEvent*) {
    const double opacity = opacity_->value();
    if (opacity <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    // Grows from its bottom edge, as it rises from the bottom of the canvas.
    const QRectF bounds = rect();
    const double s = scale_->value();
    // Scales about the bottom centre: at 0.96 and a height of 36 the top edge sits 1.44 lower
    // while the bottom edge stays put.
    painter.translate(bounds.center().x(), bounds.bottom());
    painter.scale(s, s);
    painter.translate(-bounds.center().x(), -bounds.bottom());

    GlassLook look;
    look.interactive = true;
    if (isDown()) {
        look.tint = Appearance::current().primary();
        look.tintOpacity = 0.08;
    }
    paintGlass(painter, bounds, bounds.height() / 2, look);

    const QColor ink = Appearance::current().primary();
    const double side = symbolSide(symbolPointSize);
    const QRectF arrowBox(sideMargin, (bounds.height() - side) / 2, side, side);
    painter.save();
    // The origin moves to the middle of the arrow's box and the box is shifted to match, so the
    // arrow turns about its own centre.
    painter.translate(arrowBox.center());
    painter.rotate(arrowRotation() * 180 / std::numbers::pi);
    paintSymbol(painter, arrowBox.translated(-arrowBox.center()), QStringLiteral("arrow.up"), symbolPointSize, ink,
                QFont::Medium);
    painter.restore();

    painter.setFont(font());
    painter.setPen(ink);
    // Uses the same margins and spacing as sizeHint, which leaves the title at least its measured
    // width.
    const QRectF textBox(arrowBox.right() + spacing, 0, bounds.width() - arrowBox.right() - spacing - sideMargin,
                         bounds.height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, title());
}

}  // namespace quillory
