#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;

namespace quillory {

class SpaceCreationMenu;
class SpaceView;

// The round + button in the canvas's bottom-trailing corner, 24 points in, and the + menu that
// stands 12 points above it while `isCreationMenuPresented` holds. The button turns its plus by
// 45 degrees while the menu is open; it cannot be pressed while the canvas is not ready or an
// inline editor is open.
class SpaceCreationCluster : public QObject {
    Q_OBJECT
public:
    static constexpr double inset = 24;
    static constexpr double spacing = 12;

    explicit SpaceCreationCluster(SpaceView& view);
    ~SpaceCreationCluster() override;

    QAbstractButton& button() const { return *button_; }
    SpaceCreationMenu* menu() const;
    // How far the plus has turned, in degrees: 0 closed, 45 open, between while it turns.
    double plusTurn() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void place();

    SpaceView& view_;
    QAbstractButton* button_;
    QPointer<SpaceCreationMenu> menu_;
    bool menuIsBoard_ = false;
};

}  // namespace quillory
