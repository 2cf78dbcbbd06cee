/*
 * Draws a pill with the zoom percentage and a fading slider pill above it, and turns clicks and
 * drags into callbacks; it sets no scale itself. A new scale arrives as a signal and scaleChanged
 * writes it into label, slider and button; a drag goes the other way, through sliderMoved to
 * onZoom, with syncing_ keeping the two apart. Opening and closing pass through changeOpen, which
 * starts the opacity tween, lays the bar out and restarts the auto-close wait. The tween's values
 * then drive the slider pill's look, and the bar shrinks when the fade out has ended.
 */
#include "canvas/SpaceZoomBar.h"

#include "canvas/SpaceLiveZoom.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KeyNames.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillory {

namespace {

constexpr double symbolPointSize = 14;
constexpr QSizeF toggleSize{40, 28};
constexpr double buttonSide = 28;
constexpr double sliderHeight = 20;  // the small control size

// A button of the bar: a label painted by `paint`, in the pressable style that shrinks to 0.94.
class BarButton final : public PressableButton {
public:
    using Painter = std::function<void(QPainter&, const QRectF&, const QAbstractButton&)>;
    BarButton(QSizeF size, Painter paint, QWidget* parent)
        : PressableButton({0.94}, parent), size_(size.toSize()), paint_(std::move(paint)) {
        setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        resize(size_);
    }
    QSize sizeHint() const override { return size_; }

protected:
    // Passes the button itself along, so that a painter can read its current text, as paintText
    // does.
    void paintLabel(QPainter& painter, const QRectF& rect) override { paint_(painter, rect, *this); }

private:
    QSize size_;
    Painter paint_;
};

void paintText(QPainter& painter, const QRectF& rect, const QAbstractButton& button) {
    painter.setFont(appDigits());
    painter.setPen(Appearance::current().primary());
    painter.drawText(rect, Qt::AlignCenter, button.text());
}

BarButton::Painter symbolPainter(QString symbol) {
    // The colour is looked up at each paint, not captured, so a changed appearance shows at the
    // next repaint.
    return [symbol = std::move(symbol)](QPainter& painter, const QRectF& rect, const QAbstractButton&) {
        paintSymbol(painter, rect, symbol, symbolPointSize, Appearance::current().primary());
    };
}

// "arrow.counterclockwise": an open circle turning left with its head at the top. The kit has no
// drawing of it, so it is stroked here at the weight of the kit's symbols.
void paintCounterclockwiseArrow(QPainter& painter, const QRectF& rect, const QAbstractButton&) {
    const double side = symbolSide(symbolPointSize);
    const QRectF box(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    // At least 1.4 wide; side / 11 takes over once the side exceeds 15.4.
    const double line = std::max(1.4, side / 11);
    const QRectF ring = box.adjusted(side * 0.14, side * 0.14, -side * 0.14, -side * 0.14);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Appearance::current().primary(), line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // From the top, round through the right side, the bottom and the left, stopping short.
    painter.drawArc(ring, 90 * 16, -300 * 16);
    // The arc starts at the top of the ring (90 degrees, in Qt's sixteenths) and runs 300 degrees
    // clockwise, which leaves a gap of 60 degrees at the upper left. The tip sits on that start
    // and both strokes of the head open to the right, so it points left.
    const QPointF tip(ring.center().x(), ring.top());
    const double head = side * 0.22;
    QPainterPath arrow;
    arrow.moveTo(tip + QPointF(head, -head));
    arrow.lineTo(tip);
    arrow.lineTo(tip + QPointF(head, head));
    painter.drawPath(arrow);
    painter.restore();
}

// The slider pill: glass behind the slider and the actual-size button.
class SliderPill final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlass(painter, rect(), height() / 2.0);
    }
};

// 14 * 2 + 160 + 8 + 28 = 224 points.
double sliderPillWidth() {
    return SpaceZoomBar::pillPadding * 2 + SpaceZoomBar::sliderWidth + SpaceZoomBar::spacing + buttonSide;
}
// 14 * 2 + 40 + 8 + 28 = 104 points.
double zoomPillWidth() {
    return SpaceZoomBar::pillPadding * 2 + toggleSize.width() + SpaceZoomBar::spacing + buttonSide;
}

}  // namespace

// The slider and the actual-size button are built as children of sliderPill_, so the header must
// declare sliderPill_ before them: members are initialised in declaration order. The last three
// calls fill in colour, scale and geometry, which otherwise change only on a signal or a call.
SpaceZoomBar::SpaceZoomBar(SpaceLiveZoom& zoom, QWidget* parent)
    : QWidget(parent),
      clock_(KitClock::current()),
      zoom_(&zoom),
      sliderPill_(new SliderPill(this)),
      slider_(new QSlider(Qt::Horizontal, sliderPill_)),
      actualSize_(new BarButton(QSizeF(buttonSide, buttonSide), paintCounterclockwiseArrow, sliderPill_)),
      toggle_(new BarButton(toggleSize, paintText, this)),
      showAll_(new BarButton(QSizeF(buttonSide, buttonSide),
                             symbolPainter(QStringLiteral("arrow.up.left.and.arrow.down.right")), this)),
      pillOpacity_(new Tween(0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);

    slider_->setRange(0, sliderSteps);
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setAccessibleName(QStringLiteral("Zoom"));
    slider_->setGeometry(int(pillPadding), int((pillHeight - sliderHeight) / 2), int(sliderWidth), int(sliderHeight));
    actualSize_->move(int(pillPadding + sliderWidth + spacing), int((pillHeight - buttonSide) / 2));
    actualSize_->setAccessibleName(QStringLiteral("Zoom to actual size"));
    actualSize_->setToolTip(QStringLiteral("Actual size (%1)").arg(shortcutText("Ctrl+Shift+0")));
    sliderPill_->resize(int(sliderPillWidth()), int(pillHeight));
    // Starts transparent, matching the tween's start at 0. pillOpacityChanged casts the widget's
    // effect back to this type, so the pill must keep this effect.
    auto* fade = new ScaleFadeEffect(QPointF(0, 1), sliderPill_);
    fade->setLook(1, 0);
    sliderPill_->setGraphicsEffect(fade);
    sliderPill_->hide();

    toggle_->setToolTip(QStringLiteral("Zoom (%1 and %2)").arg(shortcutText("Ctrl+="), shortcutText("Ctrl+-")));
    showAll_->setAccessibleName(QStringLiteral("Show all cards"));
    showAll_->setToolTip(QStringLiteral("Show all cards (%1)").arg(shortcutText("Ctrl+0")));

    connect(slider_, &QSlider::valueChanged, this, &SpaceZoomBar::sliderMoved);
    // The members are typed QAbstractButton because BarButton is local to this source; the casts
    // hold because the constructor makes all three buttons as BarButton.
    static_cast<BarButton*>(actualSize_)->setAction([this] { actualSize(); });
    static_cast<BarButton*>(toggle_)->setAction([this] { toggle(); });
    static_cast<BarButton*>(showAll_)->setAction([this] {
        if (callbacks_.onFit) callbacks_.onFit();
    });
    connect(&zoom, &SpaceLiveZoom::scaleChanged, this, &SpaceZoomBar::scaleChanged);
    connect(pillOpacity_, &Tween::valueChanged, this, &SpaceZoomBar::pillOpacityChanged);
    connect(&Appearance::current(), &Appearance::changed, this, &SpaceZoomBar::tintSlider);

    tintSlider();
    scaleChanged();
    place();
}

SpaceZoomBar::~SpaceZoomBar() {
    // The waiting close captures this, so it must not outlive the bar.
    if (autoClose_) clock_.cancel(autoClose_);
}

int SpaceZoomBar::percent(double scale) { return int(std::round(scale * 100)); }

// This is log(10 * scale) / log(20): 0.1 gives 0, 1.0 gives 2.303 / 2.996 = 0.769 and 2.0 gives 1.
// Scales beyond the range stick to an end, and the floor of 0.0001 keeps the logarithm defined for
// zero or negative input.
double SpaceZoomBar::sliderPosition(double scale) {
    return std::clamp((std::log(std::max(scale, 0.0001)) + std::log(10.0)) / std::log(20.0), 0.0, 1.0);
}

// Equal steps multiply the scale by equal factors: 0.5 gives 0.1 * sqrt(20) = 0.447, shown as 45
// %.
double SpaceZoomBar::scaleAtPosition(double position) { return 0.1 * std::pow(20.0, std::clamp(position, 0.0, 1.0)); }

void SpaceZoomBar::setCallbacks(Callbacks callbacks) {
    callbacks_ = std::move(callbacks);
    // The constructor's place() has already recorded a frame with no callback set; without this
    // reset an unchanged frame would not be told.
    hasToldFrame_ = false;
    reportFrame();
}

QAbstractButton* SpaceZoomBar::zoomToggle() const { return toggle_; }
QAbstractButton* SpaceZoomBar::showAllButton() const { return showAll_; }
QAbstractButton* SpaceZoomBar::actualSizeButton() const { return actualSize_; }
double SpaceZoomBar::sliderPillScale() const {
    constexpr double entryScale = 0.96;
    // Halfway through its entry the pill is drawn at 0.96 + 0.04 * 0.5 = 0.98.
    return pillGrows_ && open_ ? entryScale + (1 - entryScale) * pillOpacity_->value() : 1;
}

double SpaceZoomBar::sliderPillOpacity() const { return showsSliderPill() ? pillOpacity_->value() : 0; }

// ---- what it shows

void SpaceZoomBar::scaleChanged() {
    // zoom_ is a guarded pointer; 1.0 stands in once the live zoom is destroyed.
    const double scale = zoom_ ? zoom_->scale() : 1.0;
    const int p = percent(scale);
    const QString shown = QString::number(p);
    toggle_->setText(shown + u'%');
    toggle_->setAccessibleName(QStringLiteral("Zoom, %1 percent").arg(shown));
    slider_->setAccessibleDescription(QStringLiteral("%1 percent").arg(shown));
    // Goes by the rounded percentage, so 0.996 already counts as actual size.
    actualSize_->setEnabled(p != 100);
    // The live scale moves the thumb without being taken for a move of the user's.
    syncing_ = true;
    // setValue emits valueChanged before it returns, so the flag need only cover this call. A
    // scale of 1.0 lands on step 769.
    slider_->setValue(int(std::round(sliderPosition(scale) * sliderSteps)));
    syncing_ = false;
    toggle_->update();
}

// The slider keeps its colour in its own palette, so it has to be set again whenever the
// appearance changes.
void SpaceZoomBar::tintSlider() {
    QPalette palette = slider_->palette();
    palette.setColor(QPalette::Highlight, AppAccent(Appearance::current().isDark()));
    slider_->setPalette(palette);
    update();
}

void SpaceZoomBar::setFitEnabled(bool enabled) {
    fitEnabled_ = enabled;
    showAll_->setEnabled(enabled);
}

// ---- what it does

void SpaceZoomBar::sliderMoved(int value) {
    if (syncing_) return;
    touch();
    // Step 500 asks for 0.447. The label stays as it is until the live zoom signals a change.
    if (callbacks_.onZoom) callbacks_.onZoom(scaleAtPosition(double(value) / sliderSteps));
}

void SpaceZoomBar::actualSize() {
    touch();
    if (callbacks_.onActualSize) callbacks_.onActualSize();
}

void SpaceZoomBar::toggle() { changeOpen(!open_, true); }

void SpaceZoomBar::setOpen(bool open) { changeOpen(open, false); }

// The one place where open_ changes after construction. `tell` is true for the toggle and the
// auto-close, and false for setOpen, whose caller already knows.
void SpaceZoomBar::changeOpen(bool open, bool tell) {
    // This also ends the round trip in which onOpenChange leads the owner to call setOpen with the
    // same value.
    if (open == open_) return;
    open_ = open;
    toggle_->setAccessibleDescription(open ? QStringLiteral("Hides the zoom slider")
                                           : QStringLiteral("Shows the zoom slider"));
    // Reopening while the pill still fades out finds an opacity above 0, so it carries on at full
    // scale instead of jumping to a smaller one.
    const bool reduceMotion = Appearance::current().reduceMotion();
    if (open) {
        sliderPill_->show();
        // It grows out of the bar as it fades in; under reduced motion it only fades.
        pillGrows_ = !reduceMotion && pillOpacity_->value() == 0;
        pillOpacity_->animateTo(1, appFade);
    } else {
        pillOpacity_->animateTo(0, appQuick);  // leaving fades, under reduced motion too
    }
    // On opening, the bar takes its tall size at once. On closing, it stays tall while the opacity
    // is above 0.
    place();
    activityChanged();
    // Told last, with layout and wait settled, because the callback may call back into the bar.
    if (tell && callbacks_.onOpenChange) callbacks_.onOpenChange(open);
}

void SpaceZoomBar::touch() {
    ++touches_;
    activityChanged();
}

void SpaceZoomBar::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    activityChanged();
}

// Every change of open, hover or use starts the wait again; resting on the bar holds it open.
void SpaceZoomBar::activityChanged() {
    // Cancelling first keeps at most one close waiting.
    if (autoClose_) clock_.cancel(autoClose_);
    autoClose_ = 0;
    // Using the slider while hovering starts no wait; leaving the bar then starts a full one
    // through setHovering.
    if (!open_ || hovering_) return;
    autoClose_ = clock_.after(autoCloseDelay, this, [this] {
        // This wait has fired, so its id is dropped before changeOpen reaches activityChanged,
        // which would cancel it.
        autoClose_ = 0;
        changeOpen(false, true);
    });
}

// ---- layout and looks

bool SpaceZoomBar::showsSliderPill() const { return open_ || pillOpacity_->value() > 0; }

// 104 x 36 with the slider pill gone, else 224 x 80: two pills of 36 and the gap of 8.
QSize SpaceZoomBar::sizeHint() const {
    if (!showsSliderPill()) return QSizeF(zoomPillWidth(), pillHeight).toSize();
    return QSizeF(std::max(sliderPillWidth(), zoomPillWidth()), pillHeight * 2 + spacing).toSize();
}

// Measured from the bottom edge, so the pill keeps its place in the parent as the bar grows: its
// top is 0 at height 36 and 44 at height 80.
QRectF SpaceZoomBar::zoomPillRect() const {
    return {0, height() - pillHeight, zoomPillWidth(), pillHeight};
}

QRectF SpaceZoomBar::sliderPillRect() const { return {0, 0, sliderPillWidth(), pillHeight}; }

void SpaceZoomBar::setAnchor(QPointF bottomLeft) {
    anchor_ = bottomLeft;
    place();
}

// The geometry comes first because zoomPillRect reads height(). With the anchor at y 576, a bar 80
// high starts at 496.
void SpaceZoomBar::place() {
    const QSize size = sizeHint();
    setGeometry(int(std::round(anchor_.x())), int(std::round(anchor_.y())) - size.height(), size.width(),
                size.height());
    const QRectF pill = zoomPillRect();
    toggle_->move(QPointF(pill.left() + pillPadding, pill.top() + (pillHeight - toggleSize.height()) / 2).toPoint());
    showAll_->move(QPointF(pill.left() + pillPadding + toggleSize.width() + spacing,
                           pill.top() + (pillHeight - buttonSide) / 2)
                       .toPoint());
    sliderPill_->move(sliderPillRect().topLeft().toPoint());
    // Qt holds back the move and resize events of a hidden widget until it is shown, so the frame
    // is also told from here; a repeat is dropped.
    reportFrame();
}

void SpaceZoomBar::pillOpacityChanged() {
    const double opacity = pillOpacity_->value();
    static_cast<ScaleFadeEffect*>(sliderPill_->graphicsEffect())->setLook(sliderPillScale(), opacity);
    // The opacity can also be 0 as the pill begins to enter, so open_ is checked too.
    if (opacity <= 0 && !open_) {
        sliderPill_->hide();
        place();  // the bar shrinks once the pill has faded
    }
}

void SpaceZoomBar::reportFrame() {
    const QWidget* top = window();
    // A bar that is its own window uses pos(), since mapping to itself would give (0, 0).
    const QRectF frame(top && top != this ? QPointF(mapTo(top, QPoint(0, 0))) : QPointF(pos()), QSizeF(size()));
    if (hasToldFrame_ && frame == toldFrame_) return;
    hasToldFrame_ = true;
    // Recorded before the call, so a nested report of the same frame returns early.
    toldFrame_ = frame;
    if (callbacks_.onFrameChange) callbacks_.onFrameChange(frame);
}

void SpaceZoomBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the lower pill is painted here; the upper one is a child with its own glass, so its
    // effect fades glass and controls together.
    paintGlass(painter, zoomPillRect(), pillHeight / 2);
}

void SpaceZoomBar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void SpaceZoomBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void SpaceZoomBar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    reportFrame();
}

void SpaceZoomBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reportFrame();
}

}  // namespace quillory
