#pragma once

#include "ui/kit/GlassBackdrop.h"

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;

namespace quillory {

class ContentView;
class GlassRoundButton;
class PanelSlices;
class SearchPalette;

// The search palette over a lightly dimmed window: a click on the dim closes it. The palette
// is padded 72 points from the top and 24 from the sides.
class SearchOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int topInset = 72;
    static constexpr int sideInset = 24;

    SearchOverlay(ContentView& view, std::function<void()> openSettings, QWidget* parent = nullptr);
    ~SearchOverlay() override;

    SearchPalette& palette() const { return *palette_; }
    // Hands the palette the window's entries and commands as they are now.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePalette();

    ContentView& view_;
    std::function<void()> openSettings_;
    SearchPalette* palette_;
    std::unique_ptr<PanelSlices> shadow_;
};

// What the window drew below the search layer, kept as a still picture while the layer is open
// and laid down again in its place, right under the layer: the layer's motions and the palette's
// keys then draw nothing of the canvas and the rest below. Taken at its first paint that draws the
// window under all of it afresh; taken again after it moves, changes size, the look changes or a
// canvas below shows other cards or another view of them. What else changes below meanwhile
// (a card's picture arriving) shows once the layer goes, and with it this picture.
class SearchUnderlay : public QWidget {
    Q_OBJECT
public:
    explicit SearchUnderlay(QWidget* parent);

    bool keepsPicture() const { return picture_.isKept(); }
    // Drops the picture: the window below is drawn afresh at the next paint, and taken again.
    void forget();

signals:
    // It keeps a picture now, or no longer: what lies below stands still while it does.
    void keptChanged(bool kept);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    KeptPixels picture_;
};

// Where the palette's shadow falls for a palette at `palette`, and the shadow drawn for bounds of
// `size` at the painter's origin.
QRectF paletteShadowBounds(const QRectF& palette);
void paintPaletteShadow(QPainter& painter, const QSizeF& bounds);

// The Search button at the top leading corner of the canvas.
GlassRoundButton* makeSearchButton(ContentView& view, QWidget* parent);

}  // namespace quillory
