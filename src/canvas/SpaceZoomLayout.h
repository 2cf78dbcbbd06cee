#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>

class QGraphicsView;

namespace quillory {

class SpaceLiveZoom;

// Lays the canvas content into its graphics view at the live scale: the scene rect is the canvas
// in content points from (0, 0), drawn scaled about its top-left corner, so the scroll content
// measures the canvas size times the scale and follows every change of the live scale. It turns
// the view's own anchors off and aligns small content top-left, because the canvas places its
// scroll offset itself.
class SpaceZoomLayout : public QObject {
    Q_OBJECT
public:
    // Lives as a child of `view` unless given another parent.
    SpaceZoomLayout(QGraphicsView& view, SpaceLiveZoom& zoom, QSizeF canvasSize = {}, QObject* parent = nullptr);

    QSizeF canvasSize() const { return canvasSize_; }
    void setCanvasSize(QSizeF canvasSize);
    // The scroll content in screen points.
    QSizeF contentSize() const;

private:
    void apply();

    QPointer<QGraphicsView> view_;
    QPointer<SpaceLiveZoom> zoom_;
    QSizeF canvasSize_;
};

}  // namespace quillory
