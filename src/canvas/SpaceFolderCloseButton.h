#pragma once

#include "ui/kit/GlassRoundButton.h"

namespace quillory {

class Tween;

// The close button of an open folder or board: a round glass "Close" button at the top-leading
// corner of the canvas, ringed in the accent colour and grown to 1.15 while dragged cards hover
// over it (with the kit's spring; at once under reduced motion).
class SpaceFolderCloseButton : public GlassRoundButton {
    Q_OBJECT
public:
    explicit SpaceFolderCloseButton(QWidget* parent = nullptr);

    bool isDropTarget() const { return dropTarget_; }
    void setDropTarget(bool target);
    void setCloseAction(std::function<void()> action);
    // The scale about the centre as drawn now (without the press and hover of the kit).
    double dropScale() const;
    // Where released cards leave the container: the button grown by 20 on every side, in the
    // canvas viewport, at every zoom and scroll.
    static QRectF dropArea();

protected:
    void paintEvent(QPaintEvent* event) override;
    double extraScale() const override;

private:
    bool dropTarget_ = false;
    Tween* dropScale_;
};

}  // namespace quillory
