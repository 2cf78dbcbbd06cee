#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quillory {

class SpaceView;

// A canvas menu's panel: glass tinted with the window background, radius 20, and its shadow. The
// widget is larger than the panel by `shadowMargin` on every side so the shadow is not cut;
// its centre is the panel's centre.
class SpaceMenuPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int shadowMargin = 36;
    SpaceMenuPanel(int panelWidth, QWidget* parent);

    QVBoxLayout* stack() const { return stack_; }
    QRect panelRect() const;
    // Puts the panel's centre at `center` (parent coordinates).
    void placeCenter(QPointF center);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* stack_;
};

// The creation menu: the shape row inside a board, then Note, Sticky, Text, Import…, Link, Folder
// and Board, under keyboard navigation (Escape closes every canvas menu). Its actions create
// at the creation menu point of a viewport the size the host reports.
class SpaceCreationMenu : public SpaceMenuPanel {
    Q_OBJECT
public:
    static constexpr int panelWidth = 238;
    SpaceCreationMenu(SpaceView& view, bool isBoard, QWidget* parent);
};

}  // namespace quillory
