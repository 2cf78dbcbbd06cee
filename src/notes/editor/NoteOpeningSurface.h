#pragma once

#include "canvas/SpaceCardGeometry.h"
#include "ui/kit/AnimationCurves.h"

#include <QBrush>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>

class QPainter;

namespace quillory {

class Tween;

// The surface on which a card opens into the note editor. Collapsed it is the card at rest on the
// canvas, at its place and zoom; expanded it is the editor's plain background over the whole
// widget. The host moves `expansion` between the two on its own curve; the card's picture fades
// on a short curve of its own whenever `isExpanded` turns. It takes no pointer events.
class NoteOpeningSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 16;  // canvas points
    static constexpr double borderWidth = 1;
    static constexpr double borderOpacity = 0.07;
    static constexpr double shadowOpacity = 0.12;
    static constexpr double shadowRadius = 16;
    static constexpr QPointF shadowOffset{0, 8};
    static constexpr Animation cardFade = Animation::easeOut(0.16);

    struct Fields {
        SpaceCardGeometry geometry;
        QSizeF cardSize;  // canvas points, before the zoom
        bool isExpanded = false;
        QBrush cardFill;
        QColor editorFill;
        std::function<void(QPainter&)> card;  // draws the card's content at `cardSize`
    };

    // Everything that follows the host's motion, `expansion` of the way from the card (0) to the
    // whole `offered` area (1).
    struct Look {
        QRectF frame;
        double cornerRadius = 0;
        double cardFillOpacity = 1;
        double editorFillOpacity = 0;
        QColor border;  // 1 pt inside the edge
        QColor shadow;  // radius 16, offset (0, 8) on screen at every zoom
    };
    static Look look(const SpaceCardGeometry& geometry, QSizeF offered, double expansion);

    explicit NoteOpeningSurface(Fields fields, QWidget* parent = nullptr);

    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }
    // The host's motion between the looks, 0 to 1.
    void setExpansion(double expansion);
    double expansion() const { return expansion_; }
    // The host's own fade of the whole surface.
    void setSurfaceOpacity(double opacity);
    double cardOpacity() const;
    Look look() const { return look(fields_.geometry, size(), expansion_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields fields_;
    double expansion_ = 0;
    double surfaceOpacity_ = 1;
    Tween* cardOpacity_;
};

}  // namespace quillory
