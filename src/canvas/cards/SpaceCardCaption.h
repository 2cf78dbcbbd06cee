#pragma once

#include "canvas/cards/InlineTitleEdit.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QString>
#include <functional>

class QGraphicsTextItem;

namespace quillory {

class KitClock;
class SpaceLiveZoom;

// The line under a card (an imported file's name), hanging from the card's bottom-left corner,
// as wide on screen as the card but never narrower than 160 points, in 12-point type at any
// zoom; at rest it hugs its text. A click starts a rename in place: Return or a click
// elsewhere commits the cleaned name, Escape keeps the old one; a rename that fails keeps the
// field open with its sentence below. Switching windows or opening a popup neither commits nor
// closes the rename. Always plain text.
class SpaceCardCaption : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr double fontSize = 12;  // screen points
    static constexpr double topGap = 4;     // screen points between the card and the caption
    static constexpr double minimumWidth = 160;  // screen points
    static constexpr double sidePadding = 4;
    static constexpr double verticalPadding = 5;

    struct Fields {
        QString title;
        double cardWidth = 0;
        bool isEditing = false;
        std::function<void(bool editing)> setEditing;  // the caption starts and ends its rename
        InlineTitleEdit::Rename onRename;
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
    InlineTitleEdit& edit() const { return *edit_; }
    static QString placeholderText();
    // The widest the caption is on screen at the zoom now.
    double maximumScreenWidth() const;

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
    double width() const;  // in canvas points
    QRectF failureRect() const;
    void openEditor();
    void closeEditor();
    void layoutEditor();
    void editingChanged(bool editing);

    SpaceLiveZoom& zoom_;
    Fields fields_;
    bool light_ = true;
    Editor* editor_ = nullptr;
    InlineTitleEdit* edit_;
    QPointer<KitClock> spinning_;  // holds frames while a rename runs
};

}  // namespace quillory
