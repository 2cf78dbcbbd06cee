#pragma once

#include "platform/FloatingPanel.h"

#include <QWidget>

namespace quillory {

// The floating panel as a top-level tool window: frameless, above others, translucent, shown
// without activation. Joining every desktop and staying above are hints that the window manager
// may or may not honour.
class X11FloatingPanel final : public QWidget, public FloatingPanel {
    Q_OBJECT
public:
    explicit X11FloatingPanel(const QString& title);

    QRectF frame() const override;
    void setFrame(const QRectF& frame) override;
    void showWithoutActivating() override;
    void hide() override;
    bool isVisible() const override;
    bool isKey() const override;
    void makeKey() override;
    void setIgnoresMouse(bool ignores) override;
    QWidget* contentHost() override { return this; }
    void setVisibleShape(const QPainterPath& shape) override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void askForEveryDesktop();
    // Whether a compositing manager draws windows' transparency; asked each time the panel shows.
    static bool desktopComposites();

    bool ignoresMouse_ = false;
    bool composited_ = true;
};

}  // namespace quillory
