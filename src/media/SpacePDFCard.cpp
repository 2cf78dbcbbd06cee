/*
 * Shows one page of a PDF and lets the pointer leaf through the others. Pointer and chrome signals
 * all end in refresh(), which works out the hovered page and, only if it changed, gives the loader
 * the new page and asks for a repaint. The shown page, the badge and the bar are derived from the
 * hovered page on every call, so they agree with each other. The enclosing card is looked up again
 * whenever the parent or the scene changes.
 */
#include "media/SpacePDFCard.h"

#include "media/MediaOpeningPieces.h"

#include "media/SpaceImageCard.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardPointer.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/CardBadge.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Glass.h"

#include <QColor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace quillory {

SpacePDFCard::SpacePDFCard(const FileAsset& asset, FileAssetStorage& storage, std::optional<qint64> page,
                           std::optional<QUuid> placementID, QGraphicsItem* parent)
    : QGraphicsWidget(parent),
      asset_(asset),
      page_(page),
      placementID_(placementID),
      loader_(new AssetImageLoader(asset, storage, AssetImageLoader::PDFPage{1}, this)) {
    setAcceptedMouseButtons(Qt::NoButton);
    // Nothing is hovered yet, so this is the page the card is set to, or the first.
    loader_->setPage(shownPage());
    connect(loader_, &AssetImageLoader::changed, this, [this] { update(); });
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
    const SpaceCardPointer& pointer = SpaceCardPointer::shared();
    connect(&pointer, &SpaceCardPointer::cardIDChanged, this, &SpacePDFCard::refresh);
    connect(&pointer, &SpaceCardPointer::fractionChanged, this, &SpacePDFCard::refresh);
}

qint64 SpacePDFCard::pageForFraction(qint64 pageCount, double fraction) {
    if (pageCount < 2) return 1;
    // With 10 pages, a fraction of 0.5 gives t = 0.4 / 0.8 = 0.5 and page 5 + 1 = 6. A fraction of
    // 0.05 falls below 0 and is clamped to page 1.
    double t = (fraction - 0.1) / 0.8;
    // NaN passes through clamp unchanged and has no defined integer value, so it is turned into 0
    // first.
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
    // At t = 1 the sum is one past the end, 11 of 10, and the minimum brings it back to 10.
    return std::min(qint64(t * double(pageCount)) + 1, pageCount);
}

qint64 SpacePDFCard::pageCount() const { return std::max<qint64>(asset_.pageCount.value_or(1), 1); }

std::optional<qint64> SpacePDFCard::hoveredPage() const {
    if (!hovered_ || !asset_.pageCount || *asset_.pageCount < 2 || !placementID_) return std::nullopt;
    const auto fraction = SpaceCardPointer::shared().fractionForCard(*placementID_);
    if (!fraction) return std::nullopt;
    return pageForFraction(*asset_.pageCount, *fraction);
}

qint64 SpacePDFCard::shownPage() const {
    if (const auto hovered = hoveredPage()) return *hovered;
    // A set page counts only when the page count is known: page 40 of 10 becomes 10, while with an
    // unknown count the first page is shown.
    if (page_ && asset_.pageCount) return std::clamp<qint64>(*page_, 1, pageCount());
    return 1;
}

std::optional<QString> SpacePDFCard::pageLabel() const {
    const qint64 count = pageCount();
    if (count < 2) return std::nullopt;
    if (const auto hovered = hoveredPage()) return QStringLiteral("%1 / %2").arg(*hovered).arg(count);
    if (page_) return QStringLiteral("p. %1 / %2").arg(shownPage()).arg(count);
    return QStringLiteral("%1 pages").arg(count);
}

std::pair<QRectF, QRectF> SpacePDFCard::pageBar() const {
    if (!hoveredPage()) return {};
    const QRectF track(0, size().height() - barHeight, size().width(), barHeight);
    // Page 6 of 10 on a card 200 wide fills 120. The first page already fills 20, and the last
    // fills the whole track.
    const double fraction = double(shownPage()) / double(pageCount());
    return {track, QRectF(track.topLeft(), QSizeF(track.width() * fraction, barHeight))};
}

void SpacePDFCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF area(QPointF(0, 0), size());
    if (area.isEmpty()) return;
    // Drawn means shown: cards off screen never load.
    loader_->appear();
    // The canvas may draw its cards into pictures of its own: the window is the view's.
    if (QThread::currentThread() == thread() && scene() && !scene()->views().isEmpty())
        readyPDFOpening(scene()->views().constFirst()->viewport(), area.size());
    paintCardPicture(*painter, this, *loader_, area, cornerRadius);
    if (const auto [track, fill] = pageBar(); !track.isEmpty()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipPath(continuousRoundedRect(area, cornerRadius), Qt::IntersectClip);
        painter->fillRect(track, QColor::fromRgbF(0, 0, 0, 0.18f));
        painter->fillRect(fill, AppAccent());
        painter->restore();
    }
    if (const auto text = pageLabel()) {
        const CardBadge::Fields fields{*text, std::nullopt, false};
        const QSizeF badge = CardBadge::size(fields);
        CardBadge::paint(*painter,
                         QRectF(QPointF(badgePadding, area.bottom() - badgePadding - badge.height()), badge), fields);
    }
}

// The rounded outline also decides hits, so a point in a cut-off corner is not on this item.
QPainterPath SpacePDFCard::shape() const { return continuousRoundedRect(QRectF(QPointF(0, 0), size()), cornerRadius); }

QVariant SpacePDFCard::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged && !value.value<QGraphicsScene*>()) loader_->disappear();
    if (change == ItemParentHasChanged || change == ItemSceneHasChanged) findChrome();
    return QGraphicsWidget::itemChange(change, value);
}

void SpacePDFCard::findChrome() {
    SpaceCard* chrome = enclosingSpaceCard(this);
    if (chrome == chrome_) return;
    // Only this card's connections to the old chrome are dropped; left in place, they would keep
    // calling refresh() for a card that no longer encloses it.
    if (chrome_) disconnect(chrome_, nullptr, this, nullptr);
    chrome_ = chrome;
    if (chrome_) connect(chrome_, &SpaceCard::environmentChanged, this, &SpacePDFCard::refresh);
    refresh();
}

void SpacePDFCard::refresh() {
    // Must come first, as hoveredPage() reads this flag.
    hovered_ = spaceCardIsHovered(this);
    // Every pointer move over any file card lands here; only a change of page redraws.
    const auto page = hoveredPage();
    if (page == drawnHoveredPage_) return;
    // The hovered page is remembered rather than the shown one: when the pointer leaves page 4 of
    // a card set to page 4, the page stays but the badge goes from "4 / 10" to "p. 4 / 10" and the
    // bar disappears, so a redraw is still due.
    drawnHoveredPage_ = page;
    loader_->setPage(shownPage());
    update();
}

}  // namespace quillory
