#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace quillory {

class PressableButton;
class SpaceView;

// The header of an open pile spread, three views in a row: "Pile of " and the pile's size, an
// "Unstack" text button that lets the cards go where they lie, and a button that closes the
// spread. It follows its canvas; the canvas overlays place it.
class SpaceSpreadOverlay : public QWidget {
    Q_OBJECT
public:
    explicit SpaceSpreadOverlay(SpaceView& view, QWidget* parent = nullptr);

    QString countText() const;
    PressableButton* unstackButton() const { return unstack_; }
    PressableButton* closeButton() const { return close_; }

private:
    void refresh();

    QPointer<SpaceView> view_;
    QLabel* count_;
    PressableButton* unstack_;
    PressableButton* close_;
};

}  // namespace quillory
