#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include <QGraphicsWidget>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace quillory {

// One card inside a board as the board card's map draws it.
struct SpaceBoardElement {
    enum class Kind { note, sticky, media, link, text, container, shape };

    QRectF frame;  // canvas points; only the frames' places relative to each other matter
    Kind kind = Kind::note;

    bool operator==(const SpaceBoardElement&) const = default;
};

// The board card's layout for a card W × H (canvas points).
namespace board_card {
double blockOpacity(SpaceBoardElement::Kind kind);
double captionFontSize(double width);  // max(min(0.045 W, 16), 11)
// The map area's height: H − max(0.22 H, 52), never below 0 for a very low card.
double mapHeight(double height);
QString itemCountText(int count);
// The blocks of the map in map-area coordinates, one per element in order; none when the
// elements span no area.
QList<QRectF> blocks(const QList<SpaceBoardElement>& elements, QSizeF mapArea);
double blockRadius(const QRectF& block);  // min(h / 3, 6)
// The map area shows the board symbol instead of blocks.
bool showsSymbol(const QList<SpaceBoardElement>& elements);
}  // namespace board_card

// A closed board on the canvas: a miniature map of its cards as soft blocks over a faint dot
// pattern, with the number of cards and the board's name in the bottom-left corner. It only
// draws: no state, no input. At the fill level it is its card's fill, as a picture is: quiet, it
// can then be drawn by the canvas's batch, and set aside out of the view's reach above it.
class SpaceBoardCard : public QGraphicsWidget, public SpaceFillLook {
    Q_OBJECT
public:
    struct Fields {
        QString name;
        int itemCount = 0;
        QList<SpaceBoardElement> elements;  // drawn in order, later ones on top
        bool operator==(const Fields&) const = default;
    };

    explicit SpaceBoardCard(Fields fields, QGraphicsItem* parent = nullptr);

    const Fields& fields() const { return fields_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void paintBoard(QPainter& painter) const;

    Fields fields_;
    size_t fieldsKey_;  // tells boards that look alike apart from the others, colours aside
};

}  // namespace quillory
