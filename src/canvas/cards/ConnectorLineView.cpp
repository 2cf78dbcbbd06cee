/*
 * Draws the board's connectors as straight lines with an optional arrow head and label.
 * ConnectorLines turns stored connectors into ConnectorLineView values in layer coordinates, and
 * ConnectorLinesItem keeps these views with their joint bounds and asks for a repaint when they
 * change. Measuring and painting a label both go through layOutLabel, so the box fits the text
 * drawn in it.
 */
#include "canvas/cards/ConnectorLineView.h"

#include "canvas/cards/SpaceCardChrome.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <memory>
#include <cmath>

namespace quillory {

namespace {

constexpr double labelFontSize = 13;
constexpr double labelRadius = 8;
constexpr double boxMargin = 40;

QFont labelFont() { return systemFont(labelFontSize, QFont::Medium); }

// The label's lines, laid out within the text width and centred in it, at most two.
struct LabelLayout {
    std::unique_ptr<QTextLayout> layout;
    QSizeF size;  // the text's own size
};

LabelLayout layOutLabel(const QString& label) {
    LabelLayout result;
    result.layout = std::make_unique<QTextLayout>(label, labelFont());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    result.layout->setTextOption(option);
    const double textWidth = ConnectorLineView::labelMaxWidth - 2 * ConnectorLineView::labelInsetX;
    result.layout->beginLayout();
    double y = 0;
    double width = 0;
    // Text beyond the second line is never laid out and so is neither measured nor drawn.
    for (int i = 0; i < ConnectorLineView::labelMaxLines; ++i) {
        QTextLine line = result.layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(textWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    result.layout->endLayout();
    // The cap keeps the padded box within its limit: 200 - 2 * 8 = 184 for the text, plus the
    // insets, is 200 again.
    result.size = QSizeF(std::min(width, textWidth), y);
    return result;
}

}  // namespace

QColor ConnectorLineView::colour() const { return isSelected ? AppAccent() : Appearance::current().primary(0.7); }

QPainterPath ConnectorLineView::linePath() const {
    QPainterPath path(start);
    path.lineTo(end);
    return path;
}

QPainterPath ConnectorLineView::headPath() const {
    const double length = std::hypot(end.x() - start.x(), end.y() - start.y());
    // A zero length would divide by zero below; written this way, the test also turns away a
    // length that is not a number.
    if (!hasArrow || !(length > 0)) return {};
    const QPointF u = (end - start) / length;
    const QPointF base = end - std::min(length, headLength) * u;
    const double half = headWidth / 2;
    QPainterPath head(end);
    // (-u.y, u.x) is the direction turned a quarter, so the corners lie half a width to either
    // side of the base: a line from (0, 0) to (100, 0) has its base at (88, 0) and corners at (88,
    // 5) and (88, -5).
    head.lineTo(base.x() - half * u.y(), base.y() + half * u.x());
    head.lineTo(base.x() + half * u.y(), base.y() - half * u.x());
    head.closeSubpath();
    return head;
}

int ConnectorLineView::labelLineCount() const {
    return label.isEmpty() ? 0 : layOutLabel(label).layout->lineCount();
}

QRectF ConnectorLineView::labelBox() const {
    if (label.isEmpty()) return {};
    const QSizeF text = layOutLabel(label).size;
    const QSizeF box(text.width() + 2 * labelInsetX, text.height() + 2 * labelInsetY);
    const QPointF mid = (start + end) / 2;
    return QRectF(mid.x() - box.width() / 2, mid.y() - box.height() / 2, box.width(), box.height());
}

QRectF ConnectorLineView::boundingRect() const {
    // The margin holds the pen width and the arrow head, as a level line alone spans a rect of no
    // height. The label box is added because on a short line it can reach past the margin.
    const QRectF box = QRectF(start, end).normalized().adjusted(-boxMargin, -boxMargin, boxMargin, boxMargin);
    return box.united(labelBox());
}

void ConnectorLineView::paint(QPainter& painter) const {
    const QColor ink = colour();
    painter.setPen(QPen(ink, lineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(linePath());
    if (const QPainterPath head = headPath(); !head.isEmpty()) painter.fillPath(head, ink);
    if (label.isEmpty()) return;
    const LabelLayout text = layOutLabel(label);
    const QRectF box = labelBox();
    // The box is painted over the line and under the text.
    painter.fillPath(cardShape(box, labelRadius), labelBackground);
    painter.setPen(Appearance::current().primary());
    // The lines are centred in the full text width; the box is centred on the midpoint.
    const double textWidth = labelMaxWidth - 2 * labelInsetX;
    // The layout's own x runs from 0 to 184, so it starts 92 left of the box's centre, whatever
    // the width of the text.
    text.layout->draw(&painter, QPointF(box.center().x() - textWidth / 2, box.top() + labelInsetY));
}

std::optional<ConnectorLineView> ConnectorLines::lineView(const Connector& connector, const ConnectorRects& rects) const {
    if (hiddenID && connector.id == *hiddenID) return std::nullopt;
    const auto points = connector.endpoints(rects);
    if (!points) return std::nullopt;
    ConnectorLineView view;
    view.start = points->first + origin;
    view.end = points->second + origin;
    view.hasArrow = connector.hasArrow;
    view.isSelected = selectedID && connector.id == *selectedID;
    // An empty label draws neither text nor box, so nothing shows through the translucent editor.
    view.label = editingID && connector.id == *editingID ? QString() : connector.label;
    view.labelBackground = labelBackground;
    return view;
}

QList<std::pair<QUuid, ConnectorLineView>> ConnectorLines::lineViews() const {
    const ConnectorRects rects = connectorRects(elements);
    QList<std::pair<QUuid, ConnectorLineView>> views;
    // Lines without a view are left out, so positions here need not match those in connectors; the
    // id goes along to tell them apart.
    for (const Connector& connector : connectors)
        if (auto view = lineView(connector, rects)) views.append(std::pair{connector.id, *view});
    return views;
}

ConnectorLinesItem::ConnectorLinesItem() { setAcceptedMouseButtons(Qt::NoButton); }

void ConnectorLinesItem::setLines(const ConnectorLines& lines) {
    if (lines == lines_ && !views_.isEmpty()) return;
    auto views = lines.lineViews();
    // Stored even when the views come out equal, as after moving a card no line touches: lines()
    // is then current without a repaint.
    lines_ = lines;
    if (views == views_) return;
    QRectF bounds;
    // Uniting with the initial null rect gives the other rect; without views the bounds stay null.
    for (const auto& [id, view] : views) bounds = bounds.united(view.boundingRect());
    // Must come before bounds_ changes, since boundingRect() returns it to the scene.
    prepareGeometryChange();
    views_ = std::move(views);
    bounds_ = bounds;
    update();
}

void ConnectorLinesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (const auto& [id, view] : views_) view.paint(*painter);
    painter->restore();
}

}  // namespace quillory
