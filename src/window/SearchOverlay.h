#pragma once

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

// Where the palette's shadow falls for a palette at `palette`, and the shadow drawn for bounds of
// `size` at the painter's origin.
QRectF paletteShadowBounds(const QRectF& palette);
void paintPaletteShadow(QPainter& painter, const QSizeF& bounds);

// The Search button at the top leading corner of the canvas.
GlassRoundButton* makeSearchButton(ContentView& view, QWidget* parent);

}  // namespace quillory
