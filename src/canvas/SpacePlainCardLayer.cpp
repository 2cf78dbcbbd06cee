/*
 * Draws the placements as simple framed items in the view's graphics scene. Each update gathers
 * what the picture depends on into one key and returns early if it equals the last one; otherwise
 * it removes every card and builds the set anew, in list order. Nothing is patched in place, so an
 * item or its content lasts only until the next update that finds a difference.
 */
#include "canvas/SpaceCardLayer.h"

#include "canvas/SpaceView.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <vector>

namespace quillory {

namespace {

constexpr double cornerRadius = 16;
constexpr double titleInset = 14;
constexpr double hairline = 1;   // screen points
constexpr double ringWidth = 3;  // screen points

QString kindTitle(const SpacePlacement& placement) {
    return textForm(placement.content.kind()).toString();
}

// One card drawn as a plain frame: its fill, a hairline, its title and the builder's content.
class PlainCard : public QGraphicsItem {
public:
    // `zoom` is the committed scale: lines keep their screen width while the layer is scaled.
    PlainCard(const SpacePlacement& shown, QString title, bool selected, bool dark, double zoom)
        : frame_(0, 0, shown.width, shown.height), title_(std::move(title)), selected_(selected), dark_(dark),
          sticky_(shown.content.kind() == PlacedContent::Kind::sticky), zoom_(zoom > 0 ? zoom : 1) {
        setPos(shown.x + spaceCanvasOrigin.x(), shown.y + spaceCanvasOrigin.y());
        // Content from the builder is cut off at the rounded outline that shape() returns.
        setFlag(ItemClipsChildrenToShape);
    }

    QRectF boundingRect() const override {
        // The selection ring lies outside the frame, so the bounds must include it or the scene
        // could leave traces of it behind. At zoom 0.5 the reach is 6 canvas points, which is 3 on
        // screen.
        const double reach = ringWidth / zoom_;
        return frame_.adjusted(-reach, -reach, reach, reach);
    }
    QPainterPath shape() const override { return continuousRoundedRect(frame_, cornerRadius); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setRenderHint(QPainter::Antialiasing);
        const QPainterPath outline = continuousRoundedRect(frame_, cornerRadius);
        QColor fill = dark_ ? darkCardFill() : QColor(Qt::white);
        if (sticky_) fill = dark_ ? QColor(58, 52, 30) : QColor(255, 244, 186);
        painter->fillPath(outline, fill);
        painter->setPen(QPen(dark_ ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30), hairline / zoom_));
        painter->drawPath(outline);
        if (selected_) {
            // The ring's path runs half a pen width outside the frame, so its inner edge touches
            // the card and its outer edge ends at the bounds. At zoom 0.5, half is 3 and the pen
            // is 6 wide.
            const double half = ringWidth / zoom_ / 2;
            painter->setPen(QPen(AppAccent(dark_), 2 * half));
            painter->drawPath(continuousRoundedRect(frame_.adjusted(-half, -half, half, half), cornerRadius + half));
        }
        painter->setPen(dark_ ? QColor(255, 255, 255, 220) : QColor(0, 0, 0, 200));
        painter->setFont(appHeadline());
        const QRectF text = frame_.adjusted(titleInset, titleInset, -titleInset, -titleInset);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
    }

private:
    QRectF frame_;
    QString title_;
    bool selected_;
    bool dark_;
    bool sticky_;
    double zoom_;
};

// What the cards were last drawn from: equal keys draw the same picture.
struct Drawn {
    QList<SpacePlacement> shown;
    QSet<QUuid> selected;
    std::optional<QUuid> hidden;
    bool dark = false;
    // Part of the key because the line widths depend on it: a new committed scale rebuilds the
    // cards.
    double zoom = 1;
    bool operator==(const Drawn&) const = default;
};

}  // namespace

struct SpacePlainCardLayer::Private {
    SpaceView* view = nullptr;
    // The scene owns these items while they are in it; removeItem hands them back, so whoever
    // removes one must delete it.
    std::vector<QGraphicsItem*> cards;
    std::optional<Drawn> drawn;
};

SpacePlainCardLayer::SpacePlainCardLayer() : d_(std::make_unique<Private>()) {}

SpacePlainCardLayer::~SpacePlainCardLayer() {
    // The view is held by a plain pointer and read here, so it must outlive this layer once
    // attached.
    if (d_->view && d_->view->scene()) {
        for (QGraphicsItem* card : d_->cards) {
            d_->view->scene()->removeItem(card);
            delete card;
        }
    }
}

void SpacePlainCardLayer::attach(SpaceView& view) { d_->view = &view; }

int SpacePlainCardLayer::cardCount() const { return int(d_->cards.size()); }

void SpacePlainCardLayer::update() {
    SpaceView* view = d_->view;
    if (!view || !view->scene()) return;
    Drawn now{view->displayedPlacements(), view->state().selectedIDs, view->inputs().hiddenPlacementID,
              view->isDark(), view->state().zoom.scale};
    // Before the first update drawn is empty and equals no key, so that update builds the cards
    // even for an empty list.
    if (d_->drawn == now) return;
    d_->drawn = now;
    for (QGraphicsItem* card : d_->cards) {
        view->scene()->removeItem(card);
        delete card;
    }
    d_->cards.clear();
    const auto& callbacks = view->callbacks();
    qreal z = 0;
    for (const SpacePlacement& shown : now.shown) {
        // An empty hidden id matches no placement. A hidden card is not built at all and takes no
        // z value.
        if (shown.id == now.hidden) continue;
        const QString title = callbacks.cardTitle ? callbacks.cardTitle(shown) : kindTitle(shown);
        auto* card = new PlainCard(shown, title, now.selected.contains(shown.id), now.dark, now.zoom);
        // Later placements lie above earlier ones: the first card built gets 0, the next 1.
        card->setZValue(z++);
        if (callbacks.cardContent) {
            if (std::unique_ptr<QGraphicsItem> content = callbacks.cardContent(shown))
                content.release()->setParentItem(card);
        }
        view->scene()->addItem(card);
        d_->cards.push_back(card);
    }
}

}  // namespace quillory
