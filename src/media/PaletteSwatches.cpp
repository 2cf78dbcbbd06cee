/*
 * Shows colours as round buttons that copy their hex code, with a checkmark on the one copied
 * last. The strip holds the copied code and its reset timer; the buttons keep no state of their
 * own about it and compare their colour with the strip's code whenever they paint. So each change
 * of the code has to be followed by a repaint of the buttons. Hiding the strip cancels the timer,
 * and the next show clears a mark left behind.
 */
#include "media/PaletteSwatches.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace quillory {

namespace {

class Swatch : public PressableButton {
public:
    Swatch(RGBColor color, const PaletteSwatches& strip, QWidget* parent)
        : PressableButton({0.94}, parent), color_(color), strip_(strip) {
        const QString hex = color.hex();
        setFixedSize(PaletteSwatches::side, PaletteSwatches::side);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Copy ") + hex);
        setAccessibleName(QStringLiteral("Color ") + hex);
        setAccessibleDescription(tr("Copies the color code"));
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = rect;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(color_.red, color_.green, color_.blue));
        painter.drawEllipse(circle);
        // The ring lies inside the edge, so the circle keeps its size.
        QPainterPath ring;
        // Under the path's default odd-even fill the area inside both ellipses stays empty, so
        // only the band between them is painted: a 40-point circle gets a ring 1.5 points wide
        // around an open middle of 37.
        ring.addEllipse(circle);
        ring.addEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
        painter.setBrush(Appearance::current().primary(0.35));
        painter.drawPath(ring);
        // An unset code equals no colour. Two swatches of the same colour both show the mark,
        // since the code is compared and not the button.
        if (strip_.copiedHex() == color_.hex()) {
            // Halving and then doubling keeps whatever opacity the painter came with: 0.8 goes to
            // 0.4 for the black shadow and back to 0.8 for the white mark.
            painter.setOpacity(painter.opacity() * 0.5);
            paintSymbol(painter, circle.translated(0, 0.5), QStringLiteral("checkmark"), 12, Qt::black, QFont::Bold);
            painter.setOpacity(painter.opacity() * 2);
            paintSymbol(painter, circle, QStringLiteral("checkmark"), 12, Qt::white, QFont::Bold);
        }
    }

private:
    RGBColor color_;
    const PaletteSwatches& strip_;
};

}  // namespace

PaletteSwatches::PaletteSwatches(QList<RGBColor> colors, Qt::Orientation axis, QWidget* parent)
    : QWidget(parent), clock_(KitClock::current()), colors_(std::move(colors)), axis_(axis) {
    const bool vertical = axis_ == Qt::Vertical;
    layout_ = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(vertical ? 16 : 12);
    layout_->setAlignment(Qt::AlignCenter);
    // The strip keeps its 40 points across, also without a colour.
    if (vertical) setFixedWidth(side);
    else setFixedHeight(side);
    rebuild();
}

PaletteSwatches::~PaletteSwatches() { cancelReset(); }

void PaletteSwatches::setColors(QList<RGBColor> colors) {
    // An equal list keeps the present buttons instead of recreating them.
    if (colors == colors_) return;
    colors_ = std::move(colors);
    rebuild();
}

void PaletteSwatches::rebuild() {
    // Deleting a button also takes it out of the layout, so the new ones start from an empty row.
    // The copied code stays, so a new swatch of that colour still shows the mark until the timer
    // ends.
    qDeleteAll(swatches_);
    swatches_.clear();
    for (const RGBColor& color : colors_) {
        auto* swatch = new Swatch(color, *this, this);
        const QString hex = color.hex();
        swatch->setAction([this, hex] { copy(hex); });
        layout_->addWidget(swatch, 0, Qt::AlignCenter);
        swatches_.append(swatch);
    }
}

void PaletteSwatches::copy(const QString& hex) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(hex);
    }
    copiedHex_ = hex;
    // A second copy restarts the time: clicks at 0 s and 1.0 s clear the mark at 2.2 s, where the
    // first timer would have cleared it at 1.2 s.
    cancelReset();
    resetTask_ = clock_.after(checkmarkSeconds, this, [this] {
        // Zero means that no timer is pending, so a later cancel does not reach for a task that
        // has already run.
        resetTask_ = 0;
        copiedHex_.reset();
        for (PressableButton* swatch : std::as_const(swatches_)) swatch->update();
    });
    // Every swatch repaints, because the one marked before has to lose its mark as well.
    for (PressableButton* swatch : std::as_const(swatches_)) swatch->update();
}

void PaletteSwatches::cancelReset() {
    if (resetTask_) clock_.cancel(std::exchange(resetTask_, 0));
}

void PaletteSwatches::hideEvent(QHideEvent* event) {
    // A strip that goes stops its timer: nothing changes after it.
    cancelReset();
    QWidget::hideEvent(event);
}

void PaletteSwatches::showEvent(QShowEvent* event) {
    // Back on screen (a restored window, a layout that showed it again), a checkmark whose timer
    // the hiding stopped would stay lit for good: the strip starts clean instead.
    if (copiedHex_ && !resetTask_) {
        copiedHex_.reset();
        for (PressableButton* swatch : std::as_const(swatches_)) swatch->update();
    }
    QWidget::showEvent(event);
}

}  // namespace quillory
