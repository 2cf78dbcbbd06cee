/*
 * Lays out the header of a spread pile and passes its two buttons' presses to unstackSpread() and
 * closeSpread(). It keeps no copy of the pile: whenever the canvas reports a change, refresh()
 * counts the members again from the canvas's current state and inputs. The two local button
 * classes supply a size and a label and leave the rest to PressableButton.
 */
#include "canvas/cards/SpaceSpreadOverlay.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCardPiles.h"
#include "canvas/cards/SpaceSelectionBar.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quillory {

namespace {

constexpr double overlayFontSize = 14;

class TextButton : public PressableButton {
public:
    explicit TextButton(const QString& title, QWidget* parent) : PressableButton({0.94}, parent) {
        setText(title);
        setFont(appBodyMedium());
        setCursor(Qt::PointingHandCursor);
    }
    // Measured from the button's own font and title, with 4 added each way, so the centred text
    // has 2 to spare on every side.
    QSize sizeHint() const override { return QFontMetrics(font()).size(Qt::TextSingleLine, text()) + QSize(4, 4); }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        painter.setFont(font());
        painter.setPen(Appearance::current().primary());
        painter.drawText(rect, Qt::AlignCenter, text());
    }
};

class SymbolButton : public PressableButton {
public:
    SymbolButton(QString symbol, QWidget* parent) : PressableButton({0.94}, parent), symbol_(std::move(symbol)) {
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        // Rounded up, because a whole-number size below the symbol's side would be too small for
        // it: 17.2 would become 18.
        const int side = int(std::ceil(symbolSide(overlayFontSize)));
        return {side, side};
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        paintSymbol(painter, rect, symbol_, overlayFontSize, Appearance::current().secondary());
    }

private:
    QString symbol_;
};

}  // namespace

SpaceSpreadOverlay::SpaceSpreadOverlay(SpaceView& view, QWidget* parent)
    : QWidget(parent), view_(&view), count_(new QLabel(this)),
      unstack_(new TextButton(QStringLiteral("Unstack"), this)),
      close_(new SymbolButton(QStringLiteral("xmark.circle.fill"), this)) {
    count_->setFont(appBodyMedium());
    count_->setTextFormat(Qt::PlainText);
    unstack_->setToolTip(QStringLiteral("Leave the cards where they are and let the pile go"));
    unstack_->setAction([this] {
        // view_ is a QPointer and turns null once the canvas is destroyed, so a press after that
        // does nothing.
        if (view_) unstackSpread(*view_);
    });
    close_->setToolTip(QStringLiteral("Close the pile"));
    close_->setAccessibleName(QStringLiteral("Close pile"));
    close_->setAction([this] {
        if (view_) closeSpread(*view_);
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(SpaceSelectionBar::spacing);
    row->addWidget(count_);
    row->addWidget(unstack_);
    row->addWidget(close_);
    // Both signals are needed: the state says which pile is spread, and the inputs hold the
    // placements that are counted.
    connect(&view, &SpaceView::stateChanged, this, &SpaceSpreadOverlay::refresh);
    connect(&view, &SpaceView::inputsChanged, this, &SpaceSpreadOverlay::refresh);
    refresh();
}

QString SpaceSpreadOverlay::countText() const { return count_->text(); }

void SpaceSpreadOverlay::refresh() {
    // Stays 0 without a canvas or an open spread, and the label then reads "Pile of 0".
    qsizetype members = 0;
    if (view_ && view_->state().spread)
        members = pileMembers(view_->inputs().space.placements, view_->state().spread->pileID).size();
    count_->setText(QStringLiteral("Pile of ") + QString::number(members));
}

}  // namespace quillory
