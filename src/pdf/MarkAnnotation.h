#pragma once

#include "storage/PDFMark.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

namespace quillory {

// How a mark shows on its page and travels in a written copy: a PDF annotation as a value.
// Bounds and quadrilateral points are in the page's user space (points, origin at the bottom
// left); the points are relative to the bounds.
struct MarkAnnotation {
    enum class Subtype { highlight, underline, text };

    Subtype subtype = Subtype::highlight;
    QRectF bounds;
    QList<QPointF> quadPoints;  // four per line: top left, top right, bottom left, bottom right
    std::optional<QColor> color;
    std::optional<QString> contents;
    QString author;
    QDateTime modified;
    bool printable = true;

    bool operator==(const MarkAnnotation&) const = default;
};

// The sRGB colour of a mark at alpha 1.
QColor pdfMarkColorValue(PDFMarkColor color);
// Its name as the menus and swatches show it: "Yellow", "Green"…
QString pdfMarkColorTitle(PDFMarkColor color);

MarkAnnotation makeMarkAnnotation(const PDFMark& mark);
QList<QPointF> markQuadrilateralPoints(const QList<QRectF>& rects, const QRectF& bounds);

// Draws the annotation over its page. `toView` maps a point of the page's user space to the
// painter's coordinates (already scaled), so the marks follow the page's rotation and zoom.
void paintMarkAnnotation(QPainter& painter, const MarkAnnotation& annotation,
                         const std::function<QPointF(QPointF)>& toView);
// The note pin: a small card with three short lines, in `bounds` given in painter coordinates
// with y growing downwards (the lines run from the card's top).
void drawPin(QPainter& painter, const QRectF& bounds, const std::optional<QColor>& color);

}  // namespace quillory
