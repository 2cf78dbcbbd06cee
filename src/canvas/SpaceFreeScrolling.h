#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QAbstractScrollArea;
class QScrollBar;
class QWheelEvent;

namespace quillory {

class SpaceScrollHandle;

// Frees a scroll area from scrolling along one axis at a time: QAbstractScrollArea hands each
// wheel event to the scroll bar of its larger delta only, so a diagonal trackpad movement loses
// one axis. The wheel events that reach the bars (those the scene and its items left alone) are
// taken here and move both bars. Also hands the area to the canvas's scroll handle, and lets go
// of it again when this goes away.
class SpaceFreeScrolling : public QObject {
    Q_OBJECT
public:
    // Lives as a child of `area` unless given another parent.
    SpaceFreeScrolling(QAbstractScrollArea& area, SpaceScrollHandle* handle, QObject* parent = nullptr);
    ~SpaceFreeScrolling() override;

    // Takes a new handle (or none) and looks at the area's scroll bars again.
    void setHandle(SpaceScrollHandle* handle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hookBars();
    void scroll(const QWheelEvent& event);

    QPointer<QAbstractScrollArea> area_;
    QPointer<SpaceScrollHandle> handle_;
    QPointer<QScrollBar> horizontal_;
    QPointer<QScrollBar> vertical_;
    QPointF remainder_;  // fractions of a point left over by notched wheels
};

}  // namespace quillory
