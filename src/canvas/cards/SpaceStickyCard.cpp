/*
 * Draws a sticky's text from a layout that is made on demand and kept while text, width and
 * appearance stay the same. Changes go through relayout(), which settles the placeholder at once
 * and leaves the layout to textLayout(), called from paint() or through recordRowsNow().
 * recordRows() then keeps the checkbox frames in the canvas's register in step with recorded_, the
 * card's own account of what it has sent. The register can differ from scene to scene, so hits_
 * remembers which one holds the rows.
 */
#include "canvas/cards/SpaceStickyCard.h"

#include "canvas/cards/PlayfulPlaceholder.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/StickyChecklistHits.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"

#include <QGraphicsProxyWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {
constexpr double cornerRadius = 16;
constexpr double sideInset = 6;
constexpr double fadeHeight = 8;
constexpr double clearBand = 6;
}  // namespace

SpaceStickyCard::SpaceStickyCard(const Sticky& sticky, const std::optional<QUuid>& placementID, QGraphicsItem* parent)
    : QGraphicsWidget(parent), sticky_(sticky), placementID_(placementID) {
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemClipsChildrenToShape);
    // A new appearance lays the text out again when it is next drawn.
    connect(&Appearance::current(), &Appearance::changed, this, [this] {
        relayout();
        update();
    });
}

// awaitRows() hands the register a pointer to this card, so that has to be withdrawn along with
// the rows before the card goes.
SpaceStickyCard::~SpaceStickyCard() { clearRows(); }

QStringList SpaceStickyCard::placeholderLines() {
    return {QStringLiteral("Write a thought…"), QStringLiteral("Jot it down before it’s gone"),
            QStringLiteral("Quick, before you forget"), QStringLiteral("Any thought counts")};
}

void SpaceStickyCard::setSticky(const Sticky& sticky) {
    if (sticky == sticky_) return;
    sticky_ = sticky;
    // Must be dropped before relayout(): isLaidOut() compares only the width and would take the
    // old text's layout for a current one.
    layout_.reset();
    blank_.reset();
    relayout();
    update();
}

const StickyTextLayout& SpaceStickyCard::textLayout() {
    const double width = size().width();
    if (!layout_ || layoutDark_ != Appearance::current().isDark() || layoutWidth_ != width) {
        const StickyTextColors colors = StickyTextColors::current();
        layout_ = std::make_shared<const StickyTextLayout>(stickyDocument(sticky_), width, colors);
        // A fresh serial goes into the stamp key in paint(), so a picture of an earlier layout is
        // not used for this one.
        layoutSerial_ = newStampedContent();
        layoutDark_ = colors.dark;
        layoutWidth_ = width;
        blank_ = layout_->isBlank();
        // Comes after layoutWidth_ is set, because recordRows() asks isLaidOut() and with the old
        // width would only queue the rows.
        recordRows();
    }
    return *layout_;
}

bool SpaceStickyCard::isLaidOut() const { return layout_ && layoutWidth_ == size().width(); }

bool SpaceStickyCard::isBlank() {
    if (!blank_) {
        // A text whose first visible character is a letter or a digit opens a paragraph, a heading
        // or a list item, read as Markdown or as lines: it is not blank, and a card of a large
        // space knows it without reading its text whole.
        const auto first = std::ranges::find_if(sticky_.text, [](QChar c) { return !c.isSpace(); });
        const bool opensText = first != sticky_.text.cend() && first->isLetterOrNumber();
        // "milk" is settled without parsing, while "- milk" starts with a dash and gets the full
        // reading.
        blank_ = !opensText && stickyDocument(sticky_).isBlank();
    }
    return *blank_;
}

void SpaceStickyCard::resizeEvent(QGraphicsSceneResizeEvent* event) {
    QGraphicsWidget::resizeEvent(event);
    relayout();
}

QVariant SpaceStickyCard::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged) {
        // A sticky going with its card only takes its rows back.
        if (const SpaceCard* card = enclosingSpaceCard(this); card && card->isDropping()) {
            clearRows();
            // With no register left in hits_, the destructor's clearRows() has nothing to call.
            hits_ = nullptr;
        } else {
            recordRows();
        }
    }
    return QGraphicsWidget::itemChange(change, value);
}

void SpaceStickyCard::relayout() {
    const double width = size().width();
    if (isBlank()) {
        if (!placeholder_) placeholder_ = makePlayfulPlaceholder(this, placeholderLines(), systemFont(16));
        placePlayfulPlaceholder(*placeholder_, {StickyTextLayout::horizontalPadding, StickyTextLayout::verticalPadding},
                                width - 2 * StickyTextLayout::horizontalPadding);
    } else if (placeholder_) {
        delete placeholder_;
        placeholder_ = nullptr;
    }
    recordRows();
}

void SpaceStickyCard::recordRows() {
    StickyChecklistHits* hits = placementID_ ? spaceCardChecklistHits(this) : nullptr;
    // The rows must leave the old register while hits_ still points to it.
    if (hits != hits_) clearRows();
    hits_ = hits;
    if (!hits_) return;
    // Rows not laid out yet are laid out when the record is asked for them.
    if (!isLaidOut()) {
        hits_->awaitRows(*placementID_, this);
        return;
    }
    hits_->leave(*placementID_, this);
    const QMap<int, QRectF> frames = layout_->checkboxFrames();
    // Only differences are sent: with rows 0 and 2 recorded and frames for 0 and 3, row 2 is
    // cleared, row 3 is recorded, and row 0 goes out again only if its frame moved.
    for (auto row = recorded_.cbegin(); row != recorded_.cend(); ++row)
        if (!frames.contains(row.key())) hits_->clear(row.key(), *placementID_);
    // value() gives an empty QRectF for an unknown row, so contains() is what gets a new row with
    // such a frame recorded.
    for (auto row = frames.cbegin(); row != frames.cend(); ++row)
        if (recorded_.value(row.key()) != row.value() || !recorded_.contains(row.key()))
            hits_->record(row.key(), row.value(), *placementID_);
    recorded_ = frames;
}

void SpaceStickyCard::clearRows() {
    if (hits_ && placementID_) hits_->leave(*placementID_, this);
    if (hits_ && placementID_)
        for (auto row = recorded_.cbegin(); row != recorded_.cend(); ++row) hits_->clear(row.key(), *placementID_);
    recorded_.clear();
}

void SpaceStickyCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QSizeF area = size();
    if (area.isEmpty()) return;
    // A card that joined its canvas after it was laid out records its rows now.
    if (placementID_ && spaceCardChecklistHits(this) != hits_) recordRows();
    const StickyTextLayout& layout = textLayout();
    // The placeholder is a child item and draws itself.
    if (layout.isBlank()) return;
    if (!zoomPassesOver(this, *painter)) return paintText(*painter, layout);
    // While the zoom passes, the text is one picture of its layout, drawn to scale.
    paintStamped(*painter, QRectF(QPointF(0, 0), area), 0, {stickyStamp, double(layoutSerial_), 0, 0, 0, 0, 0},
                 [this, &layout](QPainter& into) { paintText(into, layout); }, std::nullopt, true);
}

void SpaceStickyCard::paintText(QPainter& into, const StickyTextLayout& layout) const {
    ++cardDrawings().contents;
    QPainter* painter = &into;
    const QSizeF area = size();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), area), cornerRadius, cornerRadius);
    // On a card 200 high the fade starts at 186: text is whole above that, thins out down to 194,
    // and the last 6 stay clear.
    const double fadeTop = area.height() - clearBand - fadeHeight;
    const QRectF sides(sideInset, 0, std::max(0.0, area.width() - 2 * sideInset), area.height());

    painter->save();
    painter->setClipPath(shape);
    // Intersected, since the default would replace the rounded clip set just above.
    painter->setClipRect(sides.adjusted(0, 0, 0, -(clearBand + fadeHeight)), Qt::IntersectClip);
    layout.paint(*painter, QRectF(0, 0, area.width(), fadeTop));
    painter->restore();
    // Nothing to fade when the text ends above the band, or when a card at most 6 high leaves the
    // band wholly outside.
    if (layout.height() <= fadeTop || fadeTop + fadeHeight <= 0) return;

    // The fade band: drawn into a small picture, its alpha ramped down, then laid on the card.
    const double scale = std::sqrt(std::abs(painter->worldTransform().determinant())) *
                         (painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    const QRectF band(sides.left(), fadeTop, sides.width(), fadeHeight);
    // The scale counts device pixels per unit: zoom 2 at a device ratio of 2 gives 4, so the band
    // is 32 pixels high. At least one pixel each way keeps the image valid.
    const QSize pixels = (band.size() * scale).toSize().expandedTo(QSize(1, 1));
    if (pixels.width() > 8192 || pixels.height() > 8192) return;
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The block ends this painter before the picture is drawn below.
        QPainter inner(&picture);
        inner.scale(scale, scale);
        inner.translate(-band.topLeft());
        layout.paint(inner, band);
        // The ramp is measured in the picture's pixels, not in card units.
        inner.resetTransform();
        // Keeps the text's colours and multiplies their alpha by the ramp's, so halfway down half
        // of it is left.
        inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient ramp(0, 0, 0, pixels.height());
        ramp.setColorAt(0, Qt::black);
        ramp.setColorAt(1, Qt::transparent);
        inner.fillRect(QRect(QPoint(0, 0), pixels), ramp);
    }
    painter->save();
    painter->setClipPath(shape);
    // The pixel size was rounded, so fitting the picture to the band can scale it slightly.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(band, picture);
    painter->restore();
}

}  // namespace quillory
