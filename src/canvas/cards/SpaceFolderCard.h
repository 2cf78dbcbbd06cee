#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include "model/space/FolderGradient.h"

#include <QGraphicsObject>
#include <QGraphicsWidget>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

class SpaceCard;
class Tween;

// One card inside a folder as its folder card shows it: the card's id, its frame size in canvas
// points and a maker of its own view (a live view, or a picture of it deeper down).
struct SpaceFolderPreview {
    QUuid id;
    QSizeF size;
    std::function<QGraphicsItem*()> content;
};

// The folder card's geometry for a card W × H (canvas points).
namespace folder_card {
double cornerRadius(double width);                   // min(0.09 W, 26); 1.2 × it rounds the pocket
double lip(double height);                           // the pocket's top edge
double rise(double height, bool hovered);            // how far resting miniatures stand out
QPainterPath backShape(QSizeF size);                 // the back panel with its tab
// The slot of miniature `index` (0 is frontmost) of a preview `previewSize`, in card coordinates.
QRectF collapsedSlot(int index, QSizeF card, QSizeF previewSize, bool hovered);
// The slots of the miniatures spread out above the card, indexed like the miniatures.
QList<QRectF> expandedSlots(const QList<QSizeF>& previewSizes, QSizeF card);
double openButtonDiameter(double cardWidth);
QPointF openButtonCenter(QSizeF card);
QString itemCountText(int count);
// The previews that get a miniature: positive sizes only, at most five, in order.
QList<SpaceFolderPreview> visiblePreviews(const QList<SpaceFolderPreview>& previews);
}  // namespace folder_card

// A folder on the canvas: a back panel with a tab, up to five live miniatures of its cards
// peeking out of a front pocket that carries the count and the name. Hovering lifts the
// miniatures; while the card is expanded (focused and not dragged) they spread in rows above it,
// where each can be selected, opened with a double click or dragged out. It changes no model:
// both actions leave through its closures. Hover and expansion are read from the enclosing chrome.
class SpaceFolderCard : public QGraphicsWidget, public SpaceFillLook {
    Q_OBJECT
public:
    // Its back and its pocket in its colours, without the miniatures, the shadow and the words.
    quint64 fillLookKey() const override;
    void paintFillLook(QPainter& painter, const QSizeF& size) const override;
    // The same of any folder in `gradient`, with or without its card.
    static quint64 fillLookKeyIn(const std::optional<FolderGradient>& gradient);
    static void paintFillLookIn(QPainter& painter, const QSizeF& size, const std::optional<FolderGradient>& gradient);
    static constexpr double dragDistance = 4;

    struct Fields {
        QString name;
        int itemCount = 0;
        QList<SpaceFolderPreview> previews;  // the first one frontmost
        std::optional<FolderGradient> gradient;
        std::function<void(const QUuid& id, QPointF centre)> onDragOut;  // centre in card coordinates
        std::function<void(const QUuid& id)> onOpenItem;
    };

    explicit SpaceFolderCard(Fields fields, QGraphicsItem* parent = nullptr);
    ~SpaceFolderCard() override;

    const Fields& fields() const { return fields_; }
    bool isExpanded() const { return expanded_; }
    bool isHovering() const { return hovering_; }
    std::optional<QUuid> selectedID() const { return selectedID_; }
    std::optional<QUuid> draggingID() const { return dragging_ ? std::optional(dragging_->id) : std::nullopt; }

    // The miniatures, frontmost first, and where each is drawn now (card coordinates).
    int miniatureCount() const { return int(miniatures_.size()); }
    QGraphicsObject* miniature(int index) const;
    QRectF miniatureFrame(int index) const;

    // Sets the environment directly (a card outside a chrome, for pictures).
    void setEnvironment(bool expanded, bool hovering);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    class Miniature;
    class Pocket;
    friend class Miniature;

    struct Drag {
        QUuid id;
        QSizeF translation;
    };
    struct Tap {
        QUuid id;
        double time = 0;
    };

    void followChrome();
    void readChrome();
    void layoutMiniatures();
    void pressMiniature(int index);
    void moveMiniature(int index, QSizeF translation);
    void releaseMiniature(int index, QSizeF translation);

    Fields fields_;
    QList<Miniature*> miniatures_;
    Pocket* pocket_;
    QPointer<SpaceCard> chrome_;
    bool expanded_ = false;
    bool hovering_ = false;
    Tween* hover_;   // 0 ... 1: resting rise to hovered rise
    Tween* expand_;  // 0 ... 1: pocket slots to spread slots
    std::optional<Drag> dragging_;
    std::optional<QUuid> selectedID_;
    std::optional<Tap> lastTap_;
};

// The round button that opens a folder, centred on its card with its top 21 % down the pocket.
class SpaceFolderOpenButton : public QGraphicsObject, public SpaceFillCompanion {
    Q_OBJECT
public:
    SpaceFolderOpenButton(QSizeF cardSize, bool isColored, std::function<void()> action,
                          QGraphicsItem* parent = nullptr);
    ~SpaceFolderOpenButton() override;

    // The chrome of the card the button lies over: at the fill level its stamp draws the button at rest.
    void joinFill(SpaceCard* chrome);
    bool restsInFill() const override;
    quint64 fillCompanionKey() const override;
    void paintInFill(QPainter& painter) const override;
    // The same of the button of any folder card of `cardSize`, coloured or not.
    static quint64 fillCompanionKeyOf(bool isColored);
    static void paintAtRest(QPainter& painter, QSizeF cardSize, bool isColored);
    void setDrawnByFill(bool drawn) override;
    bool isDrawnByFill() const { return drawnByFill_; }

    void setCard(QSizeF cardSize, bool isColored);
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // The button's accessible name, also its tooltip.
    static QString accessibleLabel() { return QStringLiteral("Open folder"); }
    double diameter() const { return folder_card::openButtonDiameter(size_.width()); }
    bool isHovering() const { return hovering_; }
    void click();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void setPressed(bool pressed);
    void paintButton(QPainter& painter, double hover, bool pressed) const;
    static void paintButton(QPainter& painter, QSizeF cardSize, bool isColored, bool enabled, double hover, bool pressed);
    // Tells the chrome when the button comes to rest or leaves it.
    void restMayHaveChanged();

    QSizeF size_;
    bool colored_;
    QPointer<SpaceCard> chrome_;
    bool drawnByFill_ = false;
    bool rested_ = false;  // restsInFill as last told
    std::function<void()> action_;
    bool hovering_ = false;
    bool pressed_ = false;
    Tween* hover_;
};

}  // namespace quillory
