#pragma once

#include <QGraphicsObject>
#include <QPointer>
#include <QString>
#include <functional>

class QGraphicsTextItem;

namespace quillory {

class SpaceLiveZoom;

// The line under a card (an imported file's name), hanging from the card's bottom-left corner
// and no wider than the card, in screen-constant caption type. A click starts a rename in place:
// Return or a click elsewhere hands the trimmed new name on, Escape keeps the old one. Switching
// windows or opening a popup neither commits nor closes the rename. Always plain text.
class SpaceCardCaption : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double fontSize = 12;  // screen points
    static constexpr double topGap = 4;     // screen points between the card and the text

    struct Fields {
        QString title;
        double cardWidth = 0;
        bool isEditing = false;
        std::function<void(bool editing)> setEditing;  // the caption starts and ends its rename
        std::function<void(const QString& name)> onRename;
        std::function<void(bool hovered)> onHover;      // keeps the card hovered over its caption
    };

    SpaceCardCaption(SpaceLiveZoom& zoom, QGraphicsItem* parent = nullptr);
    ~SpaceCardCaption() override;

    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }
    // Dark text over a light backdrop, light text over a dark one.
    void setLight(bool light);
    // Shown text as drawn (elided); the editor while renaming.
    QString shownText() const;
    QGraphicsTextItem* editor() const;
    // Ends a running rename: with commit the trimmed text is handed on when new and not empty.
    void finish(bool commit);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    class Editor;
    double unit() const;  // canvas points per screen point
    void openEditor();
    void closeEditor();
    void layoutEditor();

    SpaceLiveZoom& zoom_;
    Fields fields_;
    bool light_ = true;
    Editor* editor_ = nullptr;
};

}  // namespace quillory
