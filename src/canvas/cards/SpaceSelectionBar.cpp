/*
 * Shows one of two contents in a floating capsule over the canvas and fades it in and out.
 * follow() decides from the view's state which content applies, swaps the child widgets, starts a
 * fade only when the shown state flips and then places the bar. The fade's value sets both the
 * opacity and the widget's visibility, so the bar stays visible until it reaches 0.
 */
#include "canvas/cards/SpaceSelectionBar.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceSpreadOverlay.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>

namespace quillory {

namespace {

constexpr double fontSize = 14;

class ClearButton : public PressableButton {
public:
    explicit ClearButton(QWidget* parent) : PressableButton({0.94}, parent) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Clear selection"));
        setAccessibleName(QStringLiteral("Clear selection"));
    }
    QSize sizeHint() const override {
        const int side = int(std::ceil(symbolSide(fontSize)));
        return {side, side};
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        paintSymbol(painter, rect, QStringLiteral("xmark.circle.fill"), fontSize, Appearance::current().secondary());
    }
};

}  // namespace

// selection_ is created before the label and the button because it is their parent.
SpaceSelectionBar::SpaceSelectionBar(SpaceCanvasCardLayer& layer)
    : QWidget(&layer.view()), view_(layer.view()), selection_(new QWidget(this)), count_(new QLabel(selection_)),
      clear_(new ClearButton(selection_)), spread_(new SpaceSpreadOverlay(layer.view(), this)),
      fade_(new Tween(0, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    count_->setFont(systemFont(fontSize, QFont::Medium));
    count_->setTextFormat(Qt::PlainText);
    clear_->setAction([this] { view_.clearSelection(); });
    auto* row = new QHBoxLayout(selection_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(sidePadding, 0, sidePadding, 0);
    bar->addWidget(selection_);
    bar->addWidget(spread_);
    setFixedHeight(height);
    auto* opacity = new QGraphicsOpacityEffect(this);
    opacity->setOpacity(0);
    setGraphicsEffect(opacity);
    // At 0 the widget is hidden, not just transparent, so that it takes no mouse input over the
    // canvas.
    connect(fade_, &Tween::valueChanged, this, [this, opacity] {
        opacity->setOpacity(fade_->value());
        setVisible(fade_->value() > 0);
    });
    hide();
}

QString SpaceSelectionBar::countText(int count) { return QStringLiteral("%1 selected").arg(count); }

QString SpaceSelectionBar::countText() const { return count_->text(); }

void SpaceSelectionBar::follow(bool multiSelecting, int count) {
    const SpaceViewState& state = view_.state();
    const bool visible = view_.inputs().isVisible;
    const bool spread = visible && state.spread.has_value();
    // An open spread wins over a multiple selection.
    const bool selection = visible && !state.spread && multiSelecting;
    const bool shown = spread || selection;
    // A bar on its way out fades with what it said, not as an empty capsule.
    if (shown) {
        if (selection) count_->setText(countText(count));
        selection_->setVisible(selection);
        spread_->setVisible(spread);
    }
    if (shown != shown_) {
        // Runs only on a change, so repeated passes do not restart a running fade. show() comes
        // first because the tween's handler makes the bar visible only once its value is above 0.
        shown_ = shown;
        if (shown) show();
        // Covered (the palette, a page over the canvas), the canvas takes its bar away at once: a
        // picture of what lies under the cover would keep a bar caught mid-fade.
        if (!shown && !visible) fade_->jumpTo(0);
        else fade_->animateTo(shown ? 1 : 0, appFade);  // a fade: kept under reduced motion
    }
    // Placed on every shown pass, since the count's width or the viewport may have changed; a bar
    // fading out stays where it was.
    if (shown) place();
}

void SpaceSelectionBar::place() {
    adjustSize();
    const QSize size = sizeHint();
    const QRect area = view_.viewport()->geometry();
    // A bar 200 wide in a viewport 1000 wide starts 400 from its left edge.
    setGeometry(area.left() + (area.width() - size.width()) / 2, area.top() + topPadding, size.width(), height);
    raise();
}

void SpaceSelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that the edge is not cut: a height of 36 gives a capsule of
    // 35 with a radius of 17.5.
    const QRectF capsuleRect = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintGlass(painter, capsuleRect, capsuleRect.height() / 2);
}

}  // namespace quillory
