#pragma once

#include "canvas/ConnectorSession.h"
#include "canvas/cards/ConnectorLineView.h"
#include "model/space/ConnectorGeometry.h"

#include <QColor>
#include <QGraphicsObject>
#include <QGraphicsProxyWidget>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

class ConnectorLabelEditor;

// The card ids a session keeps its target off: the fixed end's card, when it is attached.
QSet<QUuid> connectorSessionFixedIDs(const ConnectorSession& session);
// The line a session stands for: the moving end attached to the target (no side) or free at the pointer.
Connector connectorSessionConnector(const ConnectorSession& session);

// How lines are drawn and re-attached on a board: connection dots on the named cards, end
// handles on the selected line, the preview of a running drag with the card under the pointer
// highlighted, and the label editor's place. It owns nothing: the session and the edited line
// live in the canvas's state and come and go through the bindings; results leave through the
// callbacks. Mark sizes are screen points (divided by the live zoom).
struct ConnectorOverlay {
    static constexpr double dotDiameter = 10;
    static constexpr double dotHitDiameter = 16;
    static constexpr double handleDiameter = 12;
    static constexpr double handleFrame = 18;
    static constexpr double commitDistance = 4;  // canvas points of drag before anything changes

    QList<Connector> connectors;
    QList<ConnectorElement> elements;
    QPointF origin;
    double zoomScale = 1;
    std::optional<QUuid> selectedID;
    std::function<std::optional<QUuid>()> editingID;
    std::function<void(std::optional<QUuid>)> setEditingID;
    std::function<std::optional<ConnectorSession>()> session;
    std::function<void(std::optional<ConnectorSession>)> setSession;
    QSet<QUuid> dotIDs;
    bool isInteracting = false;
    QColor labelBackground;
    std::function<void(const Connector&)> onAdd;
    std::function<void(const Connector&)> onUpdate;
    std::function<void(const QUuid&, const QString&)> onSetLabel;
    std::function<void(const QUuid&, bool)> onDotHover;

    struct Dot {
        QUuid cardID;
        ConnectorSide side;
        QPointF centre;  // layer coordinates
        bool operator==(const Dot&) const = default;
    };
    struct Handle {
        QUuid connectorID;
        bool isEnd;
        QPointF centre;  // layer coordinates
        bool operator==(const Handle&) const = default;
    };

    ConnectorRects rects() const;
    // The cards that show dots, in element order: the named ones, the fixed card and the target.
    QList<QUuid> dotElementIDs() const;
    QList<Dot> dots() const;  // none while interacting
    const Connector* selectedConnector() const;
    QList<Handle> handles() const;  // of the selected line, also while interacting
    std::optional<QRectF> highlight() const;  // the target's rect, layer coordinates
    std::optional<ConnectorLineView> preview() const;
    // The edited line and the middle of its line in layer coordinates.
    std::optional<std::pair<Connector, QPointF>> labelEditorPlace() const;

    // Hit tests in layer coordinates: a dot's 16-point circle, a handle's own 12-point disc.
    std::optional<Dot> dotAt(QPointF layerPoint) const;
    std::optional<Handle> handleAt(QPointF layerPoint) const;

    // The gestures: `location` in layer coordinates, `distance` the drag's whole translation.
    void beginAtDot(QPointF location, const QUuid& cardID, ConnectorSide side) const;
    void beginAtEnd(QPointF location, const Connector& connector, bool isEnd) const;
    void track(QPointF worldPoint) const;
    void finish(double distance) const;
    void finishLabel(const QUuid& id, const QString& text) const;

private:
    double zoom() const { return zoomScale > 0 ? zoomScale : 1; }
};

// The overlay in the canvas's scene: it takes the pointer only on its dots and handles and hosts
// the label editor; everywhere else clicks and hovers reach what lies below.
class ConnectorOverlayItem : public QGraphicsObject {
    Q_OBJECT
public:
    ConnectorOverlayItem();
    ~ConnectorOverlayItem() override;

    void setOverlay(ConnectorOverlay overlay);
    const ConnectorOverlay& overlay() const { return overlay_; }
    ConnectorLabelEditor* labelEditor() const;
    QGraphicsProxyWidget* labelEditorProxy() const { return editorProxy_; }

    QRectF boundingRect() const override { return bounds_; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    struct Grab {
        QPointF start;  // layer coordinates
        std::optional<ConnectorOverlay::Dot> dot;
        std::optional<ConnectorOverlay::Handle> handle;
    };
    void begin(const Grab& grab, QPointF location);
    // A drag that ends without its release (the grab lost, the window left) changes nothing.
    void cancelDrag();
    void setHoveredDotCard(std::optional<QUuid> id);
    void updateLabelEditor();
    void removeLabelEditor();

    ConnectorOverlay overlay_;
    QRectF bounds_;
    std::optional<Grab> grab_;
    std::optional<QUuid> hoveredDotCard_;
    QPointer<QGraphicsProxyWidget> editorProxy_;
    std::optional<QUuid> editorFor_;
};

}  // namespace quillory
