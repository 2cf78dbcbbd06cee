/*
 * Draws a card's miniature into a square. The layout step turns the placement's size and content
 * kind into a scale, a frame and border values without touching a painter, and the painting step
 * follows that result in one of two branches. Cropped files keep their clip and border in the
 * square's coordinates, while cards shown whole do everything in scaled card points. The caller's
 * painter state is saved first and restored at the end.
 */
#include "search/SearchThumbnail.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/StickyTint.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

namespace quillory {

namespace {

constexpr double fileCornerRadius = 8;
constexpr double cardCornerRadius = 16;

}  // namespace

SearchThumbnailLayout searchThumbnailLayout(const SpacePlacement& placement, double side) {
    SearchThumbnailLayout layout;
    // A zero or negative side becomes 1, so the divisions for the scale below stay finite.
    const double w = std::max(placement.width, 1.0);
    const double h = std::max(placement.height, 1.0);
    layout.card = QSizeF(w, h);
    const PlacedContent::Kind kind = placement.content.kind();
    if (kind == PlacedContent::Kind::file) {
        layout.rule = SearchThumbnailLayout::Rule::fillAndCrop;
        // The shorter side fills the square: a 200 × 100 file at side 40 gets scale 0.4, is drawn
        // 80 × 40, and its frame starts at x = -20.
        layout.scale = side / std::min(w, h);
        layout.cornerRadius = fileCornerRadius;
        layout.borderWidth = 1;
        layout.border = true;
    } else {
        layout.rule = SearchThumbnailLayout::Rule::fit;
        // The longer side fits instead: the same 200 × 100 card gets scale 0.2, is drawn 40 × 20
        // and starts at y = 10.
        layout.scale = side / std::max(w, h);
        layout.cornerRadius = cardCornerRadius;
        layout.borderWidth = 1 / layout.scale;
        layout.cardFill = layout.border = kind != PlacedContent::Kind::folder;
    }
    const QSizeF drawn = layout.card * layout.scale;
    layout.frame = QRectF(QPointF((side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn);
    return layout;
}

QColor searchThumbnailFill(bool dark) { return dark ? QColor(19, 26, 35) : QColor(255, 255, 255); }

void paintSearchThumbnail(QPainter& painter, const CardPainter& card, const SpacePlacement& placement, double side) {
    const SearchThumbnailLayout layout = searchThumbnailLayout(placement, side);
    const Appearance& look = Appearance::current();
    const QRectF cardRect(QPointF(0, 0), layout.card);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (layout.rule == SearchThumbnailLayout::Rule::fillAndCrop) {
        const QRectF square(0, 0, side, side);
        const QPainterPath shape = continuousRoundedRect(square, layout.cornerRadius);
        painter.setClipPath(shape);
        painter.fillPath(shape, look.primary(0.05));
        // Limits the scaling to the card's content, so that the border below is stroked in the
        // square's own units.
        painter.save();
        painter.translate(layout.frame.topLeft());
        painter.scale(layout.scale, layout.scale);
        if (card.paint) card.paint(painter, layout.card);
        painter.restore();
        painter.setClipping(false);
        // A stroke is centred on its path, so moving the path in by half the width keeps the whole
        // border inside the square.
        const double inset = layout.borderWidth / 2;
        painter.strokePath(continuousRoundedRect(square.adjusted(inset, inset, -inset, -inset), layout.cornerRadius - inset),
                           QPen(look.primary(0.1), layout.borderWidth));
    } else {
        painter.translate(layout.frame.topLeft());
        painter.scale(layout.scale, layout.scale);
        const QPainterPath shape = continuousRoundedRect(cardRect, layout.cornerRadius);
        if (layout.cardFill) {
            painter.fillPath(shape, searchThumbnailFill(look.isDark()));
            if (const auto tint = stickyTintGradient(placement)) painter.fillPath(shape, *tint);
        }
        painter.setClipPath(shape);
        if (card.paint) card.paint(painter, layout.card);
        painter.setClipping(false);
        if (layout.border) {
            const double inset = layout.borderWidth / 2;
            painter.strokePath(
                continuousRoundedRect(cardRect.adjusted(inset, inset, -inset, -inset), layout.cornerRadius - inset),
                QPen(look.primary(0.1), layout.borderWidth));
        }
    }
    painter.restore();
}

}  // namespace quillory
