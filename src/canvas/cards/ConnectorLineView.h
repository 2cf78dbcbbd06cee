#pragma once

#include "model/space/ConnectorGeometry.h"

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>

class QPainter;

namespace quillory {

// One board line as drawn: a straight line in layer coordinates with an optional closed arrow
// head at `end` and an optional label at its midpoint. Sizes are canvas points: they scale with
// the canvas.
struct ConnectorLineView {
    static constexpr double headLength = 12;
    static constexpr double headWidth = 10;
    static constexpr double labelMaxWidth = 200;
    static constexpr double labelInsetX = 8;
    static constexpr double labelInsetY = 3;
    static constexpr int labelMaxLines = 2;

    QPointF start;
    QPointF end;
    bool hasArrow = true;
    bool isSelected = false;
    QString label;  // drawn unchanged; empty draws none
    QColor labelBackground;

    double lineWidth() const { return isSelected ? 3 : 2; }
    QColor colour() const;  // the accent when selected, else the primary colour at 0.7
    QPainterPath linePath() const;
    // The closed head, tip at `end`, 12 long (the whole line when shorter) and 10 wide; empty
    // without an arrow or for a line of no length.
    QPainterPath headPath() const;
    // The label's background box, hugging the padded text (at most 200 wide, two lines).
    QRectF labelBox() const;
    int labelLineCount() const;
    QRectF boundingRect() const;  // the line's box grown by 40 on every side

    void paint(QPainter& painter) const;

    bool operator==(const ConnectorLineView&) const = default;
};

// Every line of the open board, as the canvas shows them.
struct ConnectorLines {
    QList<Connector> connectors;
    QList<ConnectorElement> elements;
    QPointF origin;
    std::optional<QUuid> selectedID;
    std::optional<QUuid> hiddenID;   // the line being re-attached: its preview stands in
    std::optional<QUuid> editingID;  // the line whose label editor is open: drawn without its label
    QColor labelBackground;

    // The view of one line, or none when it is hidden or does not resolve.
    std::optional<ConnectorLineView> lineView(const Connector& connector, const ConnectorRects& rects) const;
    // The views of every drawable line with their connector ids, in stored order.
    QList<std::pair<QUuid, ConnectorLineView>> lineViews() const;

    bool operator==(const ConnectorLines&) const = default;
};

// The lines of the open board in the canvas's scene. They take no pointer: clicks reach the canvas,
// whose own hit test selects a line.
class ConnectorLinesItem : public QGraphicsItem {
public:
    ConnectorLinesItem();

    void setLines(const ConnectorLines& lines);
    const ConnectorLines& lines() const { return lines_; }
    const QList<std::pair<QUuid, ConnectorLineView>>& views() const { return views_; }

    QRectF boundingRect() const override { return bounds_; }
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    ConnectorLines lines_;
    QList<std::pair<QUuid, ConnectorLineView>> views_;
    QRectF bounds_;
};

}  // namespace quillory
