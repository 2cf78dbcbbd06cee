/*
 * Turns a corner drag or a proposed size into the size a card may take. resizedSize() converts the
 * drag into both proposed sides and one scale factor, and allowedSize() uses whichever of the two
 * the policy needs. forPlacement() chooses the policy from the kind of content; for free text it
 * carries a function that measures the wrapped text through textCardHeight(), so the height
 * follows the width.
 */
#include "canvas/cards/SpaceCardResizePolicy.h"

#include "storage/FileAsset.h"
#include "ui/kit/Fonts.h"

#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace quillory::SpaceCardResizePolicy {

namespace {

bool isUsableSide(double side) { return std::isfinite(side) && side > 0; }

// The maximum is applied last, so it wins over a minimum above 2400.
double clampedSide(double side, double minimum) { return std::min(std::max(side, minimum), maximumSide); }

}  // namespace

SpaceResizePolicy free(QSizeF minimum) { return {SpaceResizePolicy::Free{minimum}}; }

SpaceResizePolicy width(double minimum, std::function<double(double)> heightForWidth) {
    return {SpaceResizePolicy::Width{
        minimum, std::make_shared<const std::function<double(double)>>(std::move(heightForWidth))}};
}

SpaceResizePolicy proportional() { return {SpaceResizePolicy::Proportional{}}; }

// Both proposals are passed on because only allowedSize() knows the policy. For a 200 × 100 card
// dragged by (50, 0) the factor is 10000 / 50000 + 1 = 1.2, which gives 240 × 120 when
// proportional.
QSizeF resizedSize(const SpaceResizePolicy& policy, double w, double h, double dx, double dy) {
    if (!isUsableSide(w) || !isUsableSide(h) || !std::isfinite(dx) || !std::isfinite(dy)) return {w, h};
    // A proportional resize follows the drag projected on the card's diagonal.
    return allowedSize(policy, w, h, {w + dx, h + dy}, (w * dx + h * dy) / (w * w + h * h) + 1);
}

QSizeF allowedSize(const SpaceResizePolicy& policy, double w, double h, QSizeF proposed, double factor) {
    if (const auto* free = std::get_if<SpaceResizePolicy::Free>(&policy.value))
        return {clampedSide(proposed.width(), free->minimum.width()),
                clampedSide(proposed.height(), free->minimum.height())};
    if (const auto* width = std::get_if<SpaceResizePolicy::Width>(&policy.value)) {
        // The width is clamped before the height is computed, so the height fits the width the
        // card really gets. Without a function the height stays as it was.
        const double newWidth = clampedSide(proposed.width(), width->minimum);
        return {newWidth, width->heightForWidth ? (*width->heightForWidth)(newWidth) : h};
    }
    const double longSide = std::max(w, h);
    // With a long side of 200 the factor cannot go below 0.48; with one of 60 it cannot go below
    // 1, so such a card never shrinks.
    factor = std::max(factor, std::min(longSide, proportionalFloor) / longSide);
    factor = std::min(factor, maximumSide / longSide);
    return {w * factor, h * factor};
}

SpaceResizePolicy forPlacement(const SpacePlacement& placement, const std::optional<QString>& fileContentType) {
    using Kind = PlacedContent::Kind;
    switch (placement.content.kind()) {
    case Kind::note:
        if (placement.content.as<PlacedNote>()->style == NoteCardStyle::sticky) return free({160, 140});
        return free({220, 180});
    case Kind::file:
        // Only a content type that yields a file extension keeps the file's proportions; a missing
        // record falls through to the free policy.
        if (fileContentType && FileAsset::fileExtension(*fileContentType)) return proportional();
        return free({160, 140});
    case Kind::link:
        return free({240, 150});
    case Kind::text: {
        const QString text = placement.content.as<PlacedText>()->text;
        // The font grows with the card from its size at the card's present width.
        const double scale = usableTextScale(placement).value_or(defaultTextFontSize / std::max(placement.width, 1.0));
        // Text and scale are captured by value, so the policy does not depend on the placement
        // staying alive. A card 200 wide without a usable scale gets 40 / 200 = 0.2, so at a width
        // of 300 its text is measured at 60.
        return width(160, [text, scale](double width) { return textCardHeight(text, width, width * scale); });
    }
    case Kind::sticky:
        return free({160, 140});
    case Kind::folder:
        return proportional();
    case Kind::board:
        return free({240, 170});
    case Kind::shape:
        return free({60, 44});
    }
    return free({160, 140});
}

}  // namespace quillory::SpaceCardResizePolicy

namespace quillory {

double textCardHeight(const QString& text, double width, double fontSize) {
    const double inset = fontSize * 8 / 40;
    QString shown = text.isEmpty() ? QStringLiteral("Title") : text;
    // QTextLayout lays out a single paragraph and does not break at a newline character; the line
    // separator forces the break.
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, systemFont(fontSize, QFont::DemiBold));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double lineWidth = std::max(width - 2 * inset, 1.0);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Must be set before height() is read below, or the sum would leave out the leading
        // between lines.
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // At font size 40 the inset is 8, so text 47.2 high needs 16 + 48 = 64.
    return 2 * inset + std::ceil(height);
}

std::optional<double> usableTextScale(const SpacePlacement& placement) {
    if (placement.textScale && std::isfinite(*placement.textScale) && *placement.textScale > 0)
        return placement.textScale;
    return std::nullopt;
}

double textFontSize(double width, std::optional<double> scale) {
    if (!scale || !std::isfinite(*scale) || *scale <= 0) return SpaceCardResizePolicy::defaultTextFontSize;
    // A width of 300 at scale 0.2 gives 60; a width of 20 gives 4, which is raised to 8.
    const double size = std::max(width * *scale, SpaceCardResizePolicy::smallestTextFontSize);
    return std::isfinite(size) ? size : SpaceCardResizePolicy::defaultTextFontSize;
}

}  // namespace quillory
