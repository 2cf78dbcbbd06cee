/*
 * Draws a board's card: a dot pattern, a small map of the board's elements or a symbol when it has
 * none, and a caption with the item count and name. The board_card functions work out the sizes
 * and places, and paintBoard() draws from them. paint() calls it directly, or through
 * paintStamped() during a zoom, where a key made from the fields and the current colours decides
 * which boards can share a picture.
 */
#include "canvas/cards/SpaceBoardCard.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace quillory {

namespace {
constexpr double cornerRadius = 16;
constexpr double dotSpacing = 14;
constexpr double dotStart = 7;
constexpr double dotDiameter = 1.5;
constexpr double captionInset = 16;
constexpr double captionBottom = 14;
constexpr double captionLineGap = 2;
}  // namespace

namespace board_card {

double blockOpacity(SpaceBoardElement::Kind kind) {
    using Kind = SpaceBoardElement::Kind;
    switch (kind) {
    case Kind::note: return 0.18;
    case Kind::sticky: return 0.12;
    case Kind::media: return 0.3;
    case Kind::link: return 0.16;
    case Kind::text: return 0.1;
    case Kind::container: return 0.24;
    case Kind::shape: return 0.2;
    }
    // Reached only by a value outside the enumerators.
    return 0.18;
}

// 4.5% of the width, held between 11 and 16: a width of 200 gives 9 and so 11, 300 gives 13.5, and
// 400 gives 18 and so 16.
double captionFontSize(double width) { return std::max(std::min(0.045 * width, 16.0), 11.0); }

// The caption keeps 22% of the height but at least 52. A height of 200 leaves 148 for the map, 300
// leaves 234, and anything up to 52 leaves 0.
double mapHeight(double height) { return std::max(height - std::max(0.22 * height, 52.0), 0.0); }

QString itemCountText(int count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

bool showsSymbol(const QList<SpaceBoardElement>& elements) { return elements.isEmpty(); }

// Fits the span of all elements into the map area, centred, with one scale for both axes. For a
// map of 240 by 148 the inner area is 200 by 120; a span of 400 by 200 gives the scale min(0.5,
// 0.6, 1) = 0.5, so it is drawn 200 by 100 with its corner at (20, 30).
QList<QRectF> blocks(const QList<SpaceBoardElement>& elements, QSizeF mapArea) {
    if (elements.isEmpty()) return {};
    // By hand: QRectF::united skips a zero-size frame, yet it still widens the span.
    QRectF bounds = elements.first().frame.normalized();
    for (const SpaceBoardElement& element : elements) {
        const QRectF f = element.frame.normalized();
        bounds.setLeft(std::min(bounds.left(), f.left()));
        bounds.setTop(std::min(bounds.top(), f.top()));
        bounds.setRight(std::max(bounds.right(), f.right()));
        bounds.setBottom(std::max(bounds.bottom(), f.bottom()));
    }
    // A span without width or height has no scale to fit by. Written as negated comparisons, the
    // test also catches NaN.
    if (!(bounds.width() > 0) || !(bounds.height() > 0)) return {};
    // Margins of 20 at the left, top and right and 8 at the bottom; the floor of 1 keeps the scale
    // positive on a tiny card.
    const QRectF inner(20, 20, std::max(mapArea.width() - 40, 1.0), std::max(mapArea.height() - 28, 1.0));
    // The limit of 1 means a small board is centred at its own size, never enlarged.
    const double scale = std::min({inner.width() / bounds.width(), inner.height() / bounds.height(), 1.0});
    const double ox = inner.center().x() - bounds.width() * scale * 0.5;
    const double oy = inner.center().y() - bounds.height() * scale * 0.5;
    QList<QRectF> result;
    result.reserve(elements.size());
    for (const SpaceBoardElement& element : elements) {
        const QRectF& f = element.frame;
        // Tiny elements stay visible at 4 units: a width of 6 at scale 0.5 would be 3 and becomes
        // 4. Such a block can reach past the inner area.
        result.append(QRectF(ox + scale * (f.left() - bounds.left()), oy + scale * (f.top() - bounds.top()),
                             std::max(scale * f.width(), 4.0), std::max(scale * f.height(), 4.0)));
    }
    return result;
}

// A third of the height up to 6: a height of 12 gives 4, and from 18 on the radius stays 6.
double blockRadius(const QRectF& block) { return std::min(block.height() / 3, 6.0); }

}  // namespace board_card

namespace {

// Hashes what paintBoard() reads from the fields. A field that newly affects the drawing must be
// added here, or boards that differ only in it would share one picture during a zoom.
size_t keyOf(const SpaceBoardCard::Fields& fields) {
    size_t key = qHashMulti(0, fields.name, fields.itemCount, fields.elements.size());
    for (const SpaceBoardElement& element : fields.elements) {
        const QRectF& f = element.frame;
        key = qHashMulti(key, int(element.kind), f.x(), f.y(), f.width(), f.height());
    }
    return key;
}

}  // namespace

SpaceBoardCard::SpaceBoardCard(Fields fields, QGraphicsItem* parent)
    : QGraphicsWidget(parent), fields_(std::move(fields)), fieldsKey_(keyOf(fields_)) {
    setAcceptedMouseButtons(Qt::NoButton);
    // The colours are read at paint time, so a repaint is enough to follow a new appearance.
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
}

void SpaceBoardCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QSizeF size = this->size();
    if (size.isEmpty()) return;
    if (!zoomPassesOver(this, *painter)) return paintBoard(*painter);
    // While the zoom passes, boards that look alike share one picture, drawn to scale.
    const Appearance& look = Appearance::current();
    // The colours join the hash in the key below, so a picture drawn in the old appearance is not
    // reused after a change.
    const auto [high, low] = stampedKeyHalves(fieldsKey_);
    paintStamped(*painter, QRectF(QPointF(0, 0), size), 0,
                 {boardStamp, high, low, double(look.primary().rgba()),
                  double(look.secondary().rgba()), double(look.tertiary().rgba()), 0},
                 [this](QPainter& into) { paintBoard(into); }, std::nullopt, true);
}

void SpaceBoardCard::paintBoard(QPainter& into) const {
    ++cardDrawings().contents;
    QPainter* painter = &into;
    const QSizeF size = this->size();
    const Appearance& look = Appearance::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Cuts dots and blocks off at the rounded corners.
    painter->setClipPath(cardShape(QRectF(QPointF(0, 0), size), cornerRadius));

    // The dot pattern, from (7, 7) whatever the size.
    if (size.width() > dotStart && size.height() > dotStart) {
        QPainterPath dots;
        for (double y = dotStart; y < size.height(); y += dotSpacing)
            for (double x = dotStart; x < size.width(); x += dotSpacing)
                dots.addEllipse(QRectF(x - dotDiameter / 2, y - dotDiameter / 2, dotDiameter, dotDiameter));
        painter->fillPath(dots, look.primary(0.1));
    }

    const QSizeF map(size.width(), board_card::mapHeight(size.height()));
    if (board_card::showsSymbol(fields_.elements)) {
        if (map.height() > 0)
            paintSymbol(*painter, QRectF(QPointF(0, 0), map), QStringLiteral("point.3.connected.trianglepath.dotted"),
                        34, look.tertiary(), QFont::Light);
    } else {
        const QList<QRectF> blocks = board_card::blocks(fields_.elements, map);
        painter->save();
        // Narrows the rounded clip to the map, keeping blocks that reach past it out of the
        // caption. The inner restore() lifts it again before the caption is drawn.
        painter->setClipRect(QRectF(QPointF(0, 0), map), Qt::IntersectClip);
        // Runs over the blocks, not the elements, because blocks() can return none for a board
        // that has elements. When it does return them, they are in element order, so `i` fits both
        // lists.
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            painter->fillPath(cardShape(blocks[i], board_card::blockRadius(blocks[i])),
                              look.primary(board_card::blockOpacity(fields_.elements[i].kind)));
        }
        painter->restore();
    }

    // The caption: the count over the name, in the bottom-left corner.
    const double fontSize = board_card::captionFontSize(size.width());
    const QFont countFont = systemFont(fontSize);
    const QFont nameFont = systemFont(fontSize, QFont::DemiBold);
    const QFontMetricsF countMetrics(countFont);
    const QFontMetricsF nameMetrics(nameFont);
    const double width = std::max(size.width() - captionInset, 0.0);
    // Placed upward from the bottom edge: with a height of 200, a name line of 16 and a count line
    // of 14, the name starts at 170 and the count at 154.
    const double nameTop = size.height() - captionBottom - nameMetrics.height();
    const double countTop = nameTop - captionLineGap - countMetrics.height();
    painter->setFont(countFont);
    painter->setPen(look.secondary());
    painter->drawText(QRectF(captionInset, countTop, width, countMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      board_card::itemCountText(fields_.itemCount));
    painter->setFont(nameFont);
    painter->setPen(look.primary());
    painter->drawText(QRectF(captionInset, nameTop, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(fields_.name, Qt::ElideRight, width));
    painter->restore();
}

}  // namespace quillory
