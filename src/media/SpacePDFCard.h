#pragma once

#include "canvas/cards/SpaceFillLook.h"

#include "storage/FileAsset.h"

#include <QGraphicsWidget>
#include <QPainterPath>
#include <QPointer>
#include <QUuid>
#include <optional>
#include <utility>

namespace quillory {

class AssetImageLoader;
class FileAssetStorage;
class SpaceCard;

// An imported PDF on the canvas: one page, rounded, with a badge of the page count or the page
// it is set to. While the pointer crosses a card of two or more pages, the page follows the
// pointer and a thin accent bar along the bottom edge shows how far into the document it lies.
class SpacePDFCard : public QGraphicsWidget, public SpaceFillLook {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 16;
    static constexpr double barHeight = 3;
    static constexpr double badgePadding = 8;

    SpacePDFCard(const FileAsset& asset, FileAssetStorage& storage, std::optional<qint64> page,
                 std::optional<QUuid> placementID, QGraphicsItem* parent = nullptr);

    // The page under a pointer at `fraction` across a card of `pageCount` pages: the outer
    // tenths show the first and the last page, the middle is divided evenly.
    static qint64 pageForFraction(qint64 pageCount, double fraction);

    // The page under the pointer, while the pointer is over this very card of two or more pages.
    std::optional<qint64> hoveredPage() const;
    qint64 shownPage() const;
    // "10 pages", "p. 4 / 10" or "6 / 10"; none for a document of one page or an unknown count.
    std::optional<QString> pageLabel() const;
    // The bar's track and fill in card coordinates; empty while no page is hovered.
    std::pair<QRectF, QRectF> pageBar() const;
    AssetImageLoader& loader() const { return *loader_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QPainterPath shape() const override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    qint64 pageCount() const;  // at least 1
    void findChrome();
    void refresh();

    FileAsset asset_;
    std::optional<qint64> page_;
    std::optional<QUuid> placementID_;
    AssetImageLoader* loader_;
    QPointer<SpaceCard> chrome_;
    bool hovered_ = false;
    std::optional<qint64> drawnHoveredPage_;
};

}  // namespace quillory
