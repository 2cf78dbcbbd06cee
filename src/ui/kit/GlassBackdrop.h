#pragma once

#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QRect>

class QPainter;
class QRegion;
class QWidget;

namespace quillory {

// What lies behind a glass widget, blurred, for its glass to show. The window draws what lies
// under a translucent widget before the widget, in every paint that reaches it: the backdrop reads
// those pixels where the widget is about to paint, keeps them, and blurs them again only when they
// changed. A paint with nothing under it (a picture of the widget alone, as a fade draws it) reads
// nothing and keeps what was read before. Kept by the widget, as its child.
class GlassBackdrop : public QObject {
    Q_OBJECT
public:
    // `blurRadius` in points.
    explicit GlassBackdrop(QWidget& widget, double blurRadius = 24);

    // At the start of the widget's paint, before it draws anything: reads what lies under
    // `region` (widget points) from where `painter` paints.
    void take(QPainter& painter, const QRegion& region);
    // Reads for every backdrop of `widget` and its children from `painter`, which paints into the
    // window at `widget`'s place (a fade about to draw its picture of the widget).
    static void takeWithin(QWidget& widget, QPainter& painter);

    // Fills `shape` (widget points) with what lies behind, blurred; false while nothing was read.
    bool paint(QPainter& painter, const QPainterPath& shape);
    bool isKnown() const { return known_; }
    // The blurred picture in device pixels of the widget's rectangle (null while nothing was read).
    QImage blurred();

private:
    QWidget& widget_;
    double radius_;
    QImage behind_;  // device pixels of the widget's rectangle
    QImage blurred_;
    QImage shaped_;  // the blur cut to the shape last painted
    qint64 shapedFrom_ = 0;
    QPainterPath shapedFor_;
    qreal ratio_ = 1;
    bool known_ = false;
    bool stale_ = false;
};

}  // namespace quillory
