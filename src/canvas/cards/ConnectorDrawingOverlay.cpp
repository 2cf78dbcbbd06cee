/*
 * Turns pointer drags into new or re-attached connector lines and draws the marks, highlight and
 * preview that go with them. ConnectorOverlay works everything out from its lists and from the
 * session read through its callbacks. A drag runs beginAtDot or beginAtEnd on the press and on
 * each move, both of which end in track, and then finish, which clears the session and reports the
 * line. ConnectorOverlayItem feeds it the scene's events, keeps the pressed mark in grab_ and
 * hosts the label editor. Elements and sessions use world points; adding origin gives layer
 * points.
 */
#include "canvas/cards/ConnectorDrawingOverlay.h"

#include "canvas/cards/ConnectorLabelEditor.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardGeometryHelpers.h"
#include "ui/kit/Colors.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quillory {

namespace {

// The edge widths are divided by the zoom where they are used and so keep their size on screen;
// highlightRadius is not, so that corner scales with the canvas.
constexpr double dotEdge = 2;
constexpr double handleEdge = 2.5;
constexpr double highlightEdge = 3;
constexpr double highlightRadius = 12;
constexpr double highlightFill = 0.1;

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// A white disc edged inside in the accent colour.
void paintMark(QPainter& painter, QPointF centre, double diameter, double edge) {
    const double r = diameter / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, r, r);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppAccent(), edge));
    // A pen is centred on its path, so the radius shrinks by half the edge to keep the stroke
    // inside the disc: diameter 10 and edge 2 stroke from radius 3 to 5.
    painter.drawEllipse(centre, r - edge / 2, r - edge / 2);
}

}  // namespace

// A free fixed end gives the empty set, and track then skips no element.
QSet<QUuid> connectorSessionFixedIDs(const ConnectorSession& session) {
    if (const auto* attached = session.fixed.attached()) return {attached->id};
    return {};
}

Connector connectorSessionConnector(const ConnectorSession& session) {
    // The target wins over the pointer, so the line snaps to a card as soon as track finds one.
    const ConnectorEnd moving = session.target ? ConnectorEnd::attachedTo(*session.target)
                                               : ConnectorEnd::freeAt(session.pointer.x(), session.pointer.y());
    Connector connector;
    connector.id = session.id;
    // The moving end stays in its own slot, so dragging the start does not turn the line round or
    // move its arrow head to the other end.
    connector.start = session.movesEnd ? session.fixed : moving;
    connector.end = session.movesEnd ? moving : session.fixed;
    connector.label = session.label;
    connector.hasArrow = session.hasArrow;
    return connector;
}

ConnectorRects ConnectorOverlay::rects() const { return connectorRects(elements); }

QList<QUuid> ConnectorOverlay::dotElementIDs() const {
    // The set merges doubles, such as a target that is also a named card. The walk over elements
    // then gives a stable order and drops ids that have no element.
    QSet<QUuid> wanted = dotIDs;
    if (const auto running = session ? session() : std::nullopt) {
        wanted.unite(connectorSessionFixedIDs(*running));
        if (running->target) wanted.insert(*running->target);
    }
    QList<QUuid> ids;
    for (const ConnectorElement& element : elements)
        if (wanted.contains(element.id)) ids.append(element.id);
    return ids;
}

QList<ConnectorOverlay::Dot> ConnectorOverlay::dots() const {
    // Without dots here, dotAt finds nothing and shape() has no dot areas, so a press cannot pick
    // up a dot while interacting.
    if (isInteracting) return {};
    const ConnectorRects table = rects();
    QList<Dot> dots;
    for (const QUuid& id : dotElementIDs()) {
        const auto rect = table.constFind(id);
        if (rect == table.cend()) continue;
        for (const ConnectorSide side : connectorSides)
            dots.append({id, side, connectorAnchor(*rect, side) + origin});
    }
    return dots;
}

// The result points into connectors and is valid only while that list is left unchanged.
const Connector* ConnectorOverlay::selectedConnector() const {
    if (!selectedID) return nullptr;
    for (const Connector& connector : connectors)
        if (connector.id == *selectedID) return &connector;
    return nullptr;
}

QList<ConnectorOverlay::Handle> ConnectorOverlay::handles() const {
    const Connector* connector = selectedConnector();
    if (!connector) return {};
    const auto points = connector->endpoints(rects());
    if (!points) return {};
    // The end handle comes second, and handleAt keeps the last hit, so the end handle wins where
    // the two overlap on a short line.
    return {{connector->id, false, points->first + origin}, {connector->id, true, points->second + origin}};
}

std::optional<QRectF> ConnectorOverlay::highlight() const {
    const auto running = session ? session() : std::nullopt;
    if (!running || !running->target) return std::nullopt;
    const ConnectorRects table = rects();
    const auto rect = table.constFind(*running->target);
    // The target's card may have left elements since the last track; there is then no highlight.
    if (rect == table.cend()) return std::nullopt;
    return rect->translated(origin);
}

std::optional<ConnectorLineView> ConnectorOverlay::preview() const {
    const auto running = session ? session() : std::nullopt;
    if (!running) return std::nullopt;
    const Connector connector = connectorSessionConnector(*running);
    const auto points = connector.endpoints(rects());
    if (!points) return std::nullopt;
    // The fourth value is isSelected: the preview gets the accent colour and width 3, like a
    // selected line.
    return ConnectorLineView{points->first + origin, points->second + origin, running->hasArrow, true, running->label,
                             labelBackground};
}

std::optional<std::pair<Connector, QPointF>> ConnectorOverlay::labelEditorPlace() const {
    const auto editing = editingID ? editingID() : std::nullopt;
    if (!editing) return std::nullopt;
    for (const Connector& connector : connectors) {
        if (connector.id != *editing) continue;
        const auto points = connector.endpoints(rects());
        if (!points) return std::nullopt;
        // This is the point labelBox centres on, so the editor opens where the label was: ends at
        // (0, 0) and (100, 40) give (50, 20) plus origin.
        return std::pair{connector, (points->first + points->second) / 2 + origin};
    }
    return std::nullopt;
}

std::optional<ConnectorOverlay::Dot> ConnectorOverlay::dotAt(QPointF layerPoint) const {
    // Dividing by the zoom keeps the reach constant on screen: at zoom 2 it is 16 / 2 / 2 = 4
    // layer units, which is 8 screen points.
    const double reach = dotHitDiameter / 2 / zoom();
    std::optional<Dot> found;
    for (const Dot& dot : dots())
        if (distance(dot.centre, layerPoint) <= reach) found = dot;  // the last drawn is on top
    return found;
}

std::optional<ConnectorOverlay::Handle> ConnectorOverlay::handleAt(QPointF layerPoint) const {
    const double reach = handleDiameter / 2 / zoom();
    std::optional<Handle> found;
    for (const Handle& handle : handles())
        if (distance(handle.centre, layerPoint) <= reach) found = handle;
    return found;
}

void ConnectorOverlay::beginAtDot(QPointF location, const QUuid& cardID, ConnectorSide side) const {
    const QPointF p = location - origin;
    // This runs for the press and again for each move. Only a call that finds no session creates
    // one, so the new line keeps one id and one fixed side for the whole drag.
    if (!session()) {
        ConnectorSession started;
        started.id = uuid::random();
        started.fixed = ConnectorEnd::attachedTo(cardID, side);
        started.movesEnd = true;
        started.pointer = p;
        started.label = QString();
        started.hasArrow = true;
        setSession(started);
    }
    // track reads the session back through session(), so setSession must have stored it by the
    // time it returns; otherwise this first point is not tracked.
    track(p);
}

void ConnectorOverlay::beginAtEnd(QPointF location, const Connector& connector, bool isEnd) const {
    const QPointF p = location - origin;
    if (!session()) {
        ConnectorSession started;
        started.id = connector.id;
        // existingID marks a moved line: finish then calls onUpdate instead of onAdd, and the
        // check for a release inside the fixed card is skipped.
        started.existingID = connector.id;
        started.fixed = isEnd ? connector.start : connector.end;
        started.movesEnd = isEnd;
        started.pointer = p;
        started.label = connector.label;
        started.hasArrow = connector.hasArrow;
        setSession(started);
    }
    track(p);
}

void ConnectorOverlay::track(QPointF worldPoint) const {
    std::optional<ConnectorSession> running = session();
    if (!running) return;
    running->pointer = worldPoint;
    const QSet<QUuid> skipped = connectorSessionFixedIDs(*running);
    // Cleared on each call, so the end comes free again once the pointer leaves a card.
    running->target.reset();
    // Searched from the back, so of overlapping cards the one listed last becomes the target.
    for (auto it = elements.crbegin(); it != elements.crend(); ++it) {
        // The fixed card is passed over without ending the search: a line cannot get both ends on
        // one card, yet a card beneath the fixed one can still be hit.
        if (skipped.contains(it->id)) continue;
        if (cardRectContains(it->rect, worldPoint)) {
            running->target = it->id;
            break;
        }
    }
    setSession(running);
}

void ConnectorOverlay::finish(double dragDistance) const {
    const std::optional<ConnectorSession> running = session();
    if (!running) return;
    // Cleared before the early returns, so a drag that saves nothing ends its session too. The
    // values below come from the copy in running.
    setSession(std::nullopt);
    // Shorter drags count as clicks: 3 across and 2 down is about 3.6 and saves nothing, while
    // exactly 4 goes on.
    if (dragDistance < commitDistance) return;
    const ConnectorRects table = rects();
    // track never makes the fixed card the target, so a new line released over its own card has
    // none. Without this check it would be saved with a free end inside the card it starts from.
    if (!running->existingID && !running->target) {
        if (const auto* fixed = running->fixed.attached()) {
            const auto rect = table.constFind(fixed->id);
            if (rect != table.cend() && cardRectContains(*rect, running->pointer)) return;
        }
    }
    // Built by the same function as the preview, so both resolve a session to a line in the same
    // way.
    const Connector connector = connectorSessionConnector(*running);
    // A line that cannot be drawn could never be seen nor selected again: nothing is saved.
    if (!connector.endpoints(table)) return;
    if (!running->existingID) {
        if (onAdd) onAdd(connector);
    } else if (onUpdate) {
        onUpdate(connector);
    }
}

void ConnectorOverlay::finishLabel(const QUuid& id, const QString& text) const {
    // Editing ends before the text is reported; either callback may be unset.
    if (setEditingID) setEditingID(std::nullopt);
    if (onSetLabel) onSetLabel(id, text);
}

// ---- the item

ConnectorOverlayItem::ConnectorOverlayItem() {
    // Other buttons go to the items below. Without hover events neither onDotHover nor the tooltip
    // would work.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

// The editor is dismissed before the base class deletes the child proxy, so losing focus during
// the teardown reports no text.
ConnectorOverlayItem::~ConnectorOverlayItem() { removeLabelEditor(); }

ConnectorLabelEditor* ConnectorOverlayItem::labelEditor() const {
    return editorProxy_ ? qobject_cast<ConnectorLabelEditor*>(editorProxy_->widget()) : nullptr;
}

void ConnectorOverlayItem::setOverlay(ConnectorOverlay overlay) {
    overlay_ = std::move(overlay);
    QRectF bounds;
    const double zoom = overlay_.zoomScale > 0 ? overlay_.zoomScale : 1;
    // The larger size, 18, has room for both kinds of mark: at zoom 0.5 each gets a square of 36
    // layer units.
    const double mark = std::max(ConnectorOverlay::dotHitDiameter, ConnectorOverlay::handleFrame) / zoom;
    for (const auto& dot : overlay_.dots()) bounds |= QRectF(dot.centre - QPointF(mark, mark) / 2, QSizeF(mark, mark));
    for (const auto& handle : overlay_.handles())
        bounds |= QRectF(handle.centre - QPointF(mark, mark) / 2, QSizeF(mark, mark));
    if (const auto rect = overlay_.highlight()) bounds |= *rect;
    if (const auto line = overlay_.preview()) bounds |= line->boundingRect();
    // Qt must be told before boundingRect() changes its answer, or the scene's index and repaint
    // areas go stale.
    if (bounds != bounds_) prepareGeometryChange();
    bounds_ = bounds;
    // The dot the pointer rests on may be gone.
    if (hoveredDotCard_ && !overlay_.dotElementIDs().contains(*hoveredDotCard_) && !grab_) setHoveredDotCard(std::nullopt);
    // Opens, moves or removes the editor according to what editingID now returns.
    updateLabelEditor();
    update();
}

QPainterPath ConnectorOverlayItem::shape() const {
    QPainterPath hits;
    const double zoom = overlay_.zoomScale > 0 ? overlay_.zoomScale : 1;
    // These are the radii dotAt and handleAt use, so the scene offers a press where they would
    // find a mark. The highlight and preview are left out and take no pointer.
    const double dot = ConnectorOverlay::dotHitDiameter / 2 / zoom;
    const double handle = ConnectorOverlay::handleDiameter / 2 / zoom;
    for (const auto& d : overlay_.dots()) hits.addEllipse(d.centre, dot, dot);
    for (const auto& h : overlay_.handles()) hits.addEllipse(h.centre, handle, handle);
    // Under the default odd-even rule the overlap of two circles would count as outside and take
    // no press.
    hits.setFillRule(Qt::WindingFill);
    return hits;
}

void ConnectorOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const double zoom = overlay_.zoomScale > 0 ? overlay_.zoomScale : 1;
    // Painted from bottom to top: highlight, preview, dots, handles.
    if (const auto rect = overlay_.highlight()) {
        const double edge = highlightEdge / zoom;
        QPainterPath fill;
        fill.addRoundedRect(*rect, highlightRadius, highlightRadius);
        painter->fillPath(fill, withOpacity(AppAccent(), highlightFill));
        strokeCardShapeInside(*painter, *rect, AppAccent(), edge, highlightRadius);
    }
    if (const auto line = overlay_.preview()) line->paint(*painter);
    for (const auto& dot : overlay_.dots())
        paintMark(*painter, dot.centre, ConnectorOverlay::dotDiameter / zoom, dotEdge / zoom);
    // The handles stay in place but vanish while any drag runs.
    if (!overlay_.session || !overlay_.session())
        for (const auto& handle : overlay_.handles())
            paintMark(*painter, handle.centre, ConnectorOverlay::handleDiameter / zoom, handleEdge / zoom);
    painter->restore();
}

void ConnectorOverlayItem::begin(const Grab& grab, QPointF location) {
    // A copy: the session change below hands this item a new overlay while the call runs.
    const ConnectorOverlay overlay = overlay_;
    // If the line is no longer listed, this call does nothing and leaves any session as it was.
    if (grab.handle) {
        // The connector as it is now, found again: the list may have changed since the press.
        for (const Connector& connector : overlay.connectors)
            if (connector.id == grab.handle->connectorID) {
                overlay.beginAtEnd(location, connector, grab.handle->isEnd);
                return;
            }
    } else if (grab.dot) {
        overlay.beginAtDot(location, grab.dot->cardID, grab.dot->side);
    }
}

void ConnectorOverlayItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Scene points serve as layer points throughout, which holds only while this item's own
    // coordinates match the scene's; it must not be moved or scaled by itself.
    const QPointF p = event->scenePos();
    Grab grab{p, std::nullopt, overlay_.handleAt(p)};
    // Handles are painted over dots, so they also win the press.
    if (!grab.handle) grab.dot = overlay_.dotAt(p);
    if (!grab.handle && !grab.dot) {
        // An ignored press is offered to the item below, and the drag that follows does not come
        // here.
        event->ignore();
        return;
    }
    event->accept();
    // Set before begin, whose session change can lead straight to setOverlay; a set grab_ keeps
    // the hovered dot's card from being cleared there.
    grab_ = grab;
    begin(grab, p);
}

void ConnectorOverlayItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (grab_) begin(*grab_, event->scenePos());
}

void ConnectorOverlayItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!grab_) return;
    // The straight distance from press to release counts, not the path: a drag out and back to its
    // start gives 0 and saves nothing.
    const QPointF moved = event->scenePos() - grab_->start;
    // Qt sends UngrabMouse after the release as well; with grab_ already empty, cancelDrag then
    // returns at once.
    grab_.reset();
    const ConnectorOverlay overlay = overlay_;
    overlay.finish(std::hypot(moved.x(), moved.y()));
}

bool ConnectorOverlayItem::sceneEvent(QEvent* event) {
    if (event->type() == QEvent::UngrabMouse) cancelDrag();
    return QGraphicsObject::sceneEvent(event);
}

void ConnectorOverlayItem::cancelDrag() {
    // Tested and emptied in one step, so a nested call set off by setSession finds no grab and
    // stops.
    if (!std::exchange(grab_, std::nullopt)) return;
    // The moved line shows again where it was, and the next drag starts a session of its own.
    if (overlay_.session && overlay_.session() && overlay_.setSession) overlay_.setSession(std::nullopt);
}

void ConnectorOverlayItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    const auto dot = overlay_.dotAt(event->scenePos());
    setHoveredDotCard(dot ? std::optional(dot->cardID) : std::nullopt);
    if (overlay_.handleAt(event->scenePos()))
        setToolTip(QStringLiteral("Drag to move this end"));
    else
        setToolTip(QString());
}

void ConnectorOverlayItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { setHoveredDotCard(std::nullopt); }

void ConnectorOverlayItem::setHoveredDotCard(std::optional<QUuid> id) {
    // Moving between two dots of one card keeps the same id and so causes no callback.
    if (id == hoveredDotCard_) return;
    // The new id is stored before the callbacks run, so a setOverlay they set off sees the current
    // state. Going from card A to card B reports A false, then B true.
    const std::optional<QUuid> left = std::exchange(hoveredDotCard_, id);
    if (left && overlay_.onDotHover) overlay_.onDotHover(*left, false);
    if (id && overlay_.onDotHover) overlay_.onDotHover(*id, true);
}

void ConnectorOverlayItem::updateLabelEditor() {
    const auto place = overlay_.labelEditorPlace();
    if (!place) {
        removeLabelEditor();
        return;
    }
    // An editor already open for this line is kept and only placed again, so a new overlay
    // arriving in mid-typing loses neither text nor focus.
    if (!editorProxy_ || editorFor_ != place->first.id) {
        removeLabelEditor();
        const QUuid id = place->first.id;
        const QPointer<ConnectorOverlayItem> self(this);
        auto* editor = new ConnectorLabelEditor(place->first.label, [self, id](const QString& text) {
            if (!self) return;
            // Copied because setEditingID inside finishLabel can replace overlay_ while the call
            // is still using it.
            const ConnectorOverlay overlay = self->overlay_;
            overlay.finishLabel(id, text);
        });
        editorProxy_ = new QGraphicsProxyWidget(this);
        // The proxy takes ownership of the editor, so deleting the proxy deletes both.
        editorProxy_->setWidget(editor);
        editorFor_ = id;
        editorProxy_->setFocus(Qt::OtherFocusReason);  // the user types at once
    }
    const double height = editorProxy_->widget()->sizeHint().height();
    editorProxy_->resize(ConnectorLabelEditor::width, height);
    // setPos takes the top left corner: for a midpoint of (200, 100) and a height of 30 it is
    // (110, 85).
    editorProxy_->setPos(place->second - QPointF(ConnectorLabelEditor::width / 2, height / 2));
}

void ConnectorOverlayItem::removeLabelEditor() {
    editorFor_.reset();
    if (!editorProxy_) return;
    QGraphicsProxyWidget* proxy = editorProxy_;
    // Cleared before the teardown, so a nested call finds no proxy and returns.
    editorProxy_.clear();
    // Taken away by the canvas: the editor reports nothing more; it may be in its own signal now.
    if (auto* editor = qobject_cast<ConnectorLabelEditor*>(proxy->widget())) editor->dismiss();
    proxy->hide();
    // Deletion waits for the event loop, since the editor's own finish may be on the stack: it
    // calls finishLabel, whose setEditingID can lead through setOverlay back here.
    proxy->deleteLater();
}

}  // namespace quillory
