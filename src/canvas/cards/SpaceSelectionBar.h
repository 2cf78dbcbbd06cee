#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace quillory {

class PressableButton;
class SpaceCanvasCardLayer;
class SpaceSpreadOverlay;
class SpaceView;
class Tween;

// The bar at the top centre of the canvas, on a glass capsule 36 high, 16 points below the top:
// "N selected" with a button that clears the selection while several items are selected, or the
// open spread's own header while a pile is spread. It fades in and out and is placed by the card
// layer on every pass.
class SpaceSelectionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 36;
    static constexpr int topPadding = 16;
    static constexpr int sidePadding = 14;
    // Between the views of either content of the capsule.
    static constexpr int spacing = 10;

    explicit SpaceSelectionBar(SpaceCanvasCardLayer& layer);

    // What to show now; `count` is the selected item count.
    void follow(bool multiSelecting, int count);
    bool isShown() const { return shown_; }
    QString countText() const;
    PressableButton* clearButton() const { return clear_; }
    SpaceSpreadOverlay* spreadOverlay() const { return spread_; }

    static QString countText(int count);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    SpaceView& view_;
    QWidget* selection_;
    QLabel* count_;
    PressableButton* clear_;
    SpaceSpreadOverlay* spread_;
    Tween* fade_;
    bool shown_ = false;
};

}  // namespace quillory
