#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <optional>

class QScreen;

namespace quillory {

// One screen as the notch panel sees it, in desktop points with y growing upward (see
// DesktopCoordinates.h).
struct ScreenDescription {
    QRectF frame;
    // The frame less the system's bars; the menu bar's height is the gap at the top.
    QRectF visibleFrame;
    // How far a camera housing reaches down from the top edge; 0 on screens without one.
    double topInset = 0;
    // The usable strips left and right of the housing, where the screen reports them.
    std::optional<QRectF> auxiliaryTopLeftArea;
    std::optional<QRectF> auxiliaryTopRightArea;

    bool operator==(const ScreenDescription&) const = default;
};

// The screens of the desktop and a signal when their arrangement or sizes change.
class ScreenInfo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // In the system's order; the first one is where a panel without a notch goes.
    virtual QList<ScreenDescription> screens() const = 0;

signals:
    void screensChanged();
};

// Qt's screens: geometry and available geometry, no inset and no auxiliary areas (no Linux
// desktop reports a camera housing), the screen under the pointer first.
class QtScreenInfo final : public ScreenInfo {
    Q_OBJECT
public:
    explicit QtScreenInfo(QObject* parent = nullptr);
    QList<ScreenDescription> screens() const override;

private:
    void watch(QScreen* screen);
};

}  // namespace quillory
