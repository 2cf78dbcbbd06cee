#pragma once

#include "canvas/SpaceCardGeometry.h"
#include "canvas/SpaceResizePolicy.h"
#include "model/Url.h"
#include "model/space/Connector.h"
#include "model/space/DiagramShape.h"
#include "model/space/PileChange.h"
#include "model/space/PlacedContent.h"
#include "model/space/SpaceFrame.h"
#include "model/space/SpacePlacement.h"
#include "model/space/SpaceViewport.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsItem;

namespace quillory {

struct SpaceCardCopy;  // the card clipboard's record, passed through unchanged

// Everything a canvas level asks of its builder, in the order the builder binds them. Points are
// world points unless said otherwise. The asynchronous ones answer with a future that finishes
// on the main thread. An unset callback is simply not called (a query answers its default).
struct SpaceViewCallbacks {
    // The view settled here on the level with id `levelID` (the `space` input's id when it was
    // taken); a report never outlives the level it belongs to.
    std::function<void(const SpaceViewport& viewport, const QUuid& levelID)> onViewportChange;
    std::function<void(const SpacePlacement& placement, const SpaceCardGeometry& geometry)> onOpen;
    std::function<void(NoteCardStyle style, QPointF point)> onCreate;
    std::function<void(QPointF point)> onImportFile;
    // Files dropped at the point, inside the folder or board card `parent` when set.
    std::function<void(const QList<QUrl>& files, QPointF point, const std::optional<QUuid>& parent)> onDropFiles;
    std::function<void(const Url& url, QPointF point)> onCreateLink;
    std::function<std::optional<QUuid>(SpaceContainerKind kind, QPointF point)> onCreateContainer;
    std::function<std::optional<QUuid>(const QSet<QUuid>& ids)> onGroup;
    std::function<void(const QSet<QUuid>& ids, const QUuid& folder)> onMoveToFolder;
    std::function<std::optional<QUuid>(QPointF point)> onCreateSticky;
    std::function<void(const QUuid& id, const QString& text)> onEditSticky;
    std::function<std::optional<QUuid>(QPointF point)> onCreateText;
    std::function<void(const QUuid& id, const QString& text)> onEditText;
    std::function<QFuture<void>(const QSet<QUuid>& ids)> onDelete;
    std::function<void(const QSet<QUuid>& ids)> onCopy;
    std::function<void(const QSet<QUuid>& ids)> onCut;
    std::function<QFuture<QList<QUuid>>(const QSet<QUuid>& ids)> onDuplicate;
    std::function<QFuture<QList<QUuid>>(const SpaceCardCopy& copy, QSizeF offset)> onPasteCards;
    std::function<void(const SpaceFrames& frames)> onUpdateFrames;
    std::function<void(const PileChange& change)> onPile;
    std::function<SpaceResizePolicy(const SpacePlacement& placement)> resizePolicy;
    std::function<QString(const SpacePlacement& placement)> cardTitle;
    // Renames a card's file; the error is a sentence to show.
    std::function<QFuture<std::expected<void, QString>>(const SpacePlacement& placement, const QString& name)> onRename;
    std::function<std::optional<QString>(const SpacePlacement& placement)> cardCaption;
    // True once the cards were moved to the space `target`.
    std::function<QFuture<bool>(const QSet<QUuid>& ids, const QUuid& target)> onMoveToSpace;
    std::function<void()> onRevealHandled;
    std::function<void()> onViewCommandHandled;
    // Sets (a folder gradient id) or clears the colour of the cards.
    std::function<void(const QList<QUuid>& ids, const std::optional<QString>& color)> onChangeFolderColor;
    std::function<std::optional<QUuid>(DiagramShapeKind kind, QPointF point)> onCreateShape;
    std::function<void(const QUuid& id, const QString& text)> onEditShape;
    std::function<void(const QSet<QUuid>& ids)> onExportMarkdown;
    std::function<void(const Connector& connector)> onAddConnector;
    std::function<void(const Connector& connector)> onUpdateConnector;
    std::function<void(const QUuid& id)> onDeleteConnector;
    std::function<void(const QUuid& id, const QString& label)> onSetConnectorLabel;
    // The content of one card, made new for the card layer, which takes ownership.
    std::function<std::unique_ptr<QGraphicsItem>(const SpacePlacement& placement)> cardContent;
};

}  // namespace quillory
