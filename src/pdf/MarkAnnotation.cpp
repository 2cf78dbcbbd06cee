/*
 * Converts a stored PDF mark into an annotation and paints annotations onto a view. Corner points
 * are kept relative to the annotation's bounds, four per marked rectangle in the order top left,
 * top right, bottom left, bottom right; the painter adds the origin back and relies on that order.
 * Page coordinates grow upwards, and the caller's toView function maps them to the painter's.
 * Notes carry no corner points and are drawn as a pin filling their bounds.
 */
#include "pdf/MarkAnnotation.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QLineF>
#include <QPolygonF>
#include <algorithm>

namespace quillory {

namespace {
// Applies to highlights only; underlines and note pins keep the opaque colour.
constexpr double highlightAlpha = 0.55;
// Stands in for a missing colour on pins, highlights and underlines alike, and equals the yellow
// mark colour.
const QColor pinFallback = QColor::fromRgbF(1.0f, 0.84f, 0.1f);
}  // namespace

QColor pdfMarkColorValue(PDFMarkColor color) {
    switch (color) {
    case PDFMarkColor::yellow: return QColor::fromRgbF(1.0f, 0.84f, 0.1f);
    case PDFMarkColor::green: return QColor::fromRgbF(0.4f, 0.85f, 0.4f);
    case PDFMarkColor::blue: return QColor::fromRgbF(0.35f, 0.68f, 1.0f);
    case PDFMarkColor::pink: return QColor::fromRgbF(1.0f, 0.45f, 0.7f);
    }
    return pinFallback;
}

// Only the first letter changes. Indexing it requires pdfMarkColorText() to return a non-empty
// name.
QString pdfMarkColorTitle(PDFMarkColor color) {
    QString name = pdfMarkColorText(color);
    name[0] = name[0].toUpper();
    return name;
}

// With bounds starting at (100, 200), a rectangle at (110, 205) sized 50 by 10 gives (10, 15),
// (60, 15), (10, 5) and (60, 5). No rectangles give an empty list.
QList<QPointF> markQuadrilateralPoints(const QList<QRectF>& rects, const QRectF& bounds) {
    QList<QPointF> points;
    points.reserve(rects.size() * 4);
    for (const QRectF& rect : rects) {
        const QRectF r = rect.translated(-bounds.topLeft());
        // User space grows upwards: QRectF's bottom is the top edge.
        points << QPointF(r.left(), r.bottom()) << QPointF(r.right(), r.bottom()) << QPointF(r.left(), r.top())
               << QPointF(r.right(), r.top());
    }
    return points;
}

MarkAnnotation makeMarkAnnotation(const PDFMark& mark) {
    MarkAnnotation annotation;
    annotation.bounds = mark.bounds();
    switch (mark.kind) {
    case PDFMarkKind::highlight: annotation.subtype = MarkAnnotation::Subtype::highlight; break;
    case PDFMarkKind::underline: annotation.subtype = MarkAnnotation::Subtype::underline; break;
    case PDFMarkKind::note: annotation.subtype = MarkAnnotation::Subtype::text; break;
    }
    // The points are relative to annotation.bounds, so the bounds must be set before this step.
    if (mark.kind != PDFMarkKind::note) annotation.quadPoints = markQuadrilateralPoints(mark.rects, annotation.bounds);
    QColor color = pdfMarkColorValue(mark.color);
    if (mark.kind == PDFMarkKind::highlight) color.setAlphaF(float(highlightAlpha));
    annotation.color = color;
    if (!mark.text.isEmpty()) annotation.contents = mark.text;
    annotation.author = QStringLiteral("Quillory");
    annotation.modified = mark.createdDate();
    annotation.printable = true;
    return annotation;
}

// Sizes scale with the width: 22 units wide leaves an 18-wide card after the 2-unit inset. The
// painter's state is restored at the end.
void drawPin(QPainter& painter, const QRectF& bounds, const std::optional<QColor>& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = bounds.width() / 22.0;  // the pin is drawn for 22-point bounds, then scaled
    const QRectF r = bounds.adjusted(2 * unit, 2 * unit, -2 * unit, -2 * unit);
    QPainterPath path;
    path.addRoundedRect(r, 5 * unit, 5 * unit);
    // A soft shadow one point below: a few widening, fading copies stand in for a blur.
    painter.setPen(Qt::NoPen);
    // The widest copy reaches 1.5 units beyond the card on each side. Each has an alpha of about
    // 0.093, so where the three overlap they build up to about 0.25.
    for (int step = 3; step >= 1; --step) {
        const double spread = step * unit;
        QPainterPath shadow;
        shadow.addRoundedRect(r.translated(0, unit).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                              5 * unit + spread / 2, 5 * unit + spread / 2);
        painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, float(0.28 / 3)));
    }
    painter.fillPath(path, color.value_or(pinFallback));
    painter.strokePath(path, QPen(QColor::fromRgbF(0, 0, 0, 0.22f), 0.75 * unit));
    QPen lines(QColor::fromRgbF(0, 0, 0, 0.45f), 1.4 * unit);
    lines.setCapStyle(Qt::RoundCap);
    painter.setPen(lines);
    // Measured from the card's top, as the page's upward y would put them.
    const double left = r.left() + 0.24 * r.width();
    const double right = r.right() - 0.24 * r.width();
    const double shortRight = r.right() - 0.48 * r.width();
    // Takes a fraction of the height from the bottom edge, so 0.78 is the topmost line. The third
    // line stops at 0.52 of the width, where the others reach 0.76.
    const auto y = [&](double fromBottom) { return r.bottom() - fromBottom * r.height(); };
    painter.drawLine(QPointF(left, y(0.78)), QPointF(right, y(0.78)));
    painter.drawLine(QPointF(left, y(0.55)), QPointF(right, y(0.55)));
    painter.drawLine(QPointF(left, y(0.32)), QPointF(shortRight, y(0.32)));
    painter.restore();
}

void paintMarkAnnotation(QPainter& painter, const MarkAnnotation& annotation,
                         const std::function<QPointF(QPointF)>& toView) {
    const QPointF origin = annotation.bounds.topLeft();
    if (annotation.subtype == MarkAnnotation::Subtype::text) {
        // The upward page axis can swap top and bottom in the view; normalized() restores a
        // positive width and height, which drawPin() scales by.
        const QRectF view = QRectF(toView(annotation.bounds.topLeft()), toView(annotation.bounds.bottomRight())).normalized();
        drawPin(painter, view, annotation.color);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = annotation.color.value_or(pinFallback);
    // An incomplete group at the end is ignored: ten points draw two shapes.
    for (qsizetype i = 0; i + 3 < annotation.quadPoints.size(); i += 4) {
        const QPointF topLeft = toView(origin + annotation.quadPoints[i]);
        const QPointF topRight = toView(origin + annotation.quadPoints[i + 1]);
        const QPointF bottomLeft = toView(origin + annotation.quadPoints[i + 2]);
        const QPointF bottomRight = toView(origin + annotation.quadPoints[i + 3]);
        if (annotation.subtype == MarkAnnotation::Subtype::highlight) {
            // Multiplied over the page, as a marker pen would be, so the text stays dark.
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // The last two corners are swapped from their stored order so the outline runs round
            // the shape and does not cross itself.
            painter.drawPolygon(QPolygonF({topLeft, topRight, bottomRight, bottomLeft}));
        } else {
            // Measured along the left edge in view units, so the line thickens with zoom: a height
            // of 20 gives 1.4, while 10 would give 0.7 and is raised to 1.
            const double height = QLineF(topLeft, bottomLeft).length();
            QPen pen(color, std::max(1.0, height * 0.07));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(bottomLeft, bottomRight);
        }
    }
    painter.restore();
}

}  // namespace quillory
