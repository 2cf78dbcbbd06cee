#pragma once

#include "ui/kit/GlassRoundButton.h"

namespace quillory {

// The close button of an open folder or board: a round glass "Close" button at the top-leading
// corner of the canvas, ringed in the accent colour while dragged cards hover over it.
class SpaceFolderCloseButton : public GlassRoundButton {
    Q_OBJECT
public:
    explicit SpaceFolderCloseButton(QWidget* parent = nullptr);

    bool isDropTarget() const { return dropTarget_; }
    void setDropTarget(bool target);
    void setCloseAction(std::function<void()> action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dropTarget_ = false;
};

}  // namespace quillory
