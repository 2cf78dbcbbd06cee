#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include "canvas/cards/StickyChecklistHits.h"
#include "canvas/cards/StickyTextLayout.h"
#include "model/space/Sticky.h"

#include <QGraphicsWidget>
#include <QMap>
#include <QUuid>
#include <memory>
#include <optional>

class QGraphicsProxyWidget;

namespace quillory {

class StickyChecklistHits;

// A sticky at rest: its text as formatted blocks, or a cycling placeholder when blank, clipped
// to the card's rounded shape, kept 6 points off the side edges, and faded out over 8 points just
// above a clear 6-point band at the bottom. The layout is made once per text, width and
// appearance, when the card is first drawn at a detail that shows text (or its rows are asked
// for): a card of a large space seen only as a fill never lays out its text. Inside a canvas each
// checkbox records its frame under the placement's id, so a click on the card can tick the row;
// without a placement id nothing is recorded.
class SpaceStickyCard : public QGraphicsWidget, public SpaceFillLook, private StickyChecklistHits::Source {
    Q_OBJECT
public:
    SpaceStickyCard(const Sticky& sticky, const std::optional<QUuid>& placementID, QGraphicsItem* parent = nullptr);
    ~SpaceStickyCard() override;

    const Sticky& sticky() const { return sticky_; }
    void setSticky(const Sticky& sticky);
    // The layout for the current size and appearance (made now if needed).
    const StickyTextLayout& textLayout();
    // Whether a layout for the current size is at hand, without making one.
    bool isLaidOut() const;
    // The blank sticky's placeholder (none while there is text).
    QGraphicsProxyWidget* placeholder() const { return placeholder_; }
    // Rows recorded in the canvas's register now.
    const QMap<int, QRectF>& recordedRows() const { return recorded_; }

    static QStringList placeholderLines();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // The text, size or appearance changed: the placeholder follows now, the layout when asked.
    void relayout();
    bool isBlank();
    void recordRows();
    void recordRowsNow() override { textLayout(); }
    void clearRows();
    void paintText(QPainter& painter, const StickyTextLayout& layout) const;

    Sticky sticky_;
    std::optional<bool> blank_;  // the text's, known once read
    std::optional<QUuid> placementID_;
    std::shared_ptr<const StickyTextLayout> layout_;
    quint64 layoutSerial_ = 0;  // which layout it is, of every one made: what a picture of it shows
    bool layoutDark_ = false;
    double layoutWidth_ = -1;
    QGraphicsProxyWidget* placeholder_ = nullptr;
    StickyChecklistHits* hits_ = nullptr;  // where `recorded_` went
    QMap<int, QRectF> recorded_;
};

}  // namespace quillory
