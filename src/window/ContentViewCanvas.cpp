/*
 * Turns the placements of the open space into what the canvas shows, and takes in the actions made
 * there. Notes and file assets are looked up by ID apart from their placements, so a card whose
 * target is missing still gets an "unavailable" content and title. Container cards find their
 * children through a cached parent index, and folder cards build their previews by running the
 * content builder again on the children. A rename or a new space viewport is made on a copy that
 * then goes to setSpace(). Such actions are ignored until storage is ready.
 */
#include "window/ContentView.h"

#include "canvas/cards/SpaceCardResizePolicy.h"
#include "model/Text.h"
#include "window/CardText.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr int folderPreviewCount = 5;
constexpr qsizetype stickyTitleLength = 200;
constexpr qsizetype containerNameLength = 80;

// The pointer leads into the given space's own list, so it holds only while that list is
// unchanged. It is null when no placement has the ID.
const SpacePlacement* firstPlacement(const Space& space, const QUuid& id) {
    const auto found = std::ranges::find(space.placements, id, &SpacePlacement::id);
    return found != space.placements.end() ? &*found : nullptr;
}

QString shapeKindName(DiagramShapeKind kind) {
    switch (kind) {
    case DiagramShapeKind::rectangle: return QStringLiteral("Rectangle");
    case DiagramShapeKind::roundedRectangle: return QStringLiteral("Rounded rectangle");
    case DiagramShapeKind::ellipse: return QStringLiteral("Ellipse");
    case DiagramShapeKind::diamond: return QStringLiteral("Diamond");
    }
    // Reached only by a value outside the four kinds. Leaving out a default label lets the
    // compiler warn when a kind is added without a name.
    return QStringLiteral("Rectangle");
}

}  // namespace

SpaceCardContent::BoardElementKind boardElementKind(const PlacedContent& content) {
    using Kind = SpaceCardContent::BoardElementKind;
    switch (content.kind()) {
    case PlacedContent::Kind::note:
        // kind() has already settled the type, so the result of as() is used without a null check,
        // as in the switches further down. A note in the sticky style counts as a sticky here.
        return content.as<PlacedNote>()->style == NoteCardStyle::sticky ? Kind::sticky : Kind::note;
    case PlacedContent::Kind::sticky: return Kind::sticky;
    case PlacedContent::Kind::file: return Kind::media;
    case PlacedContent::Kind::link: return Kind::link;
    case PlacedContent::Kind::text: return Kind::text;
    case PlacedContent::Kind::folder:
    case PlacedContent::Kind::board: return Kind::container;
    case PlacedContent::Kind::shape: return Kind::shape;
    }
    return Kind::note;
}

// Children come back in the order of space_.placements, and the list is empty for a container
// without any. The pointers lead into that list, so they must not be kept across a call that
// replaces the space.
QList<const SpacePlacement*> ContentView::childrenOf(const QUuid& containerID) const {
    const QList<SpacePlacement>& placements = space_.placements;
    // The index holds its own copy of the list, which Qt shares until one side is written to. An
    // edit to space_.placements therefore moves it to a new buffer, and the differing address
    // forces a rebuild. Holding the copy also keeps the old buffer alive, so its address cannot be
    // reused and make an outdated index look current.
    if (!placementChildren_ || placementChildren_->placements.constData() != placements.constData()
        || placementChildren_->placements.size() != placements.size()) {
        PlacementChildren index{placements, {}};
        // Only placements with a parent are entered. If the parents are none, F, none, F, then
        // byParent[F] is [1, 3].
        for (qsizetype i = 0; i < placements.size(); ++i)
            if (const std::optional<QUuid>& parent = placements[i].parentID) index.byParent[*parent].append(i);
        placementChildren_ = std::move(index);
    }
    QList<const SpacePlacement*> children;
    const auto found = placementChildren_->byParent.constFind(containerID);
    if (found == placementChildren_->byParent.constEnd()) return children;
    children.reserve(found->size());
    for (const qsizetype i : *found) children.append(&placements[i]);
    return children;
}

// Folders call this again for their previews, and a folder inside a folder does the same, so
// parent links must not form a cycle. Boards only record the kind and frame of their children and
// do not recurse.
SpaceCardContent ContentView::cardContent(const SpacePlacement& placement) const {
    using Content = SpaceCardContent;
    const PlacedContent& content = placement.content;
    switch (content.kind()) {
    case PlacedContent::Kind::note: {
        const PlacedNote& placed = *content.as<PlacedNote>();
        if (const Note* note = findNote(placed.id)) return {Content::NoteCard{*note, placed.style}};
        return {Content::UnavailableCard{QStringLiteral("Note unavailable"), QStringLiteral("note.text")}};
    }
    case PlacedContent::Kind::file: {
        const auto asset = fileAssets_.constFind(content.as<PlacedFile>()->id);
        if (asset == fileAssets_.constEnd())
            return {Content::UnavailableCard{QStringLiteral("File unavailable"), QStringLiteral("doc")}};
        if (asset->contentType == QStringView(contenttypes::pdf))
            return {Content::PDFCard{*asset, placement.page, placement.id}};
        if (FileAsset::videoContentTypes().contains(asset->contentType))
            return {Content::VideoCard{*asset, placement.id}};
        return {Content::ImageCard{*asset}};
    }
    case PlacedContent::Kind::link: return {Content::LinkCard{content.as<PlacedLink>()->url}};
    case PlacedContent::Kind::text:
        return {Content::TextCard{content.as<PlacedText>()->text,
                                  textCardLayout(placement.width, placement.textScale).fontSize}};
    case PlacedContent::Kind::sticky: return {Content::StickyCard{*content.as<Sticky>(), placement.id}};
    case PlacedContent::Kind::folder: {
        const Folder& folder = *content.as<Folder>();
        const QList<const SpacePlacement*> children = childrenOf(placement.id);
        Content::FolderCard card{placement.id, folder.name, int(children.size()), {}, folder.gradient()};
        // Previews are taken from the end of the list. With 8 children, indexes 7 down to 3 are
        // added while the card's count still says 8. The signed index lets an empty folder start
        // at -1 and skip the loop.
        for (qsizetype i = children.size() - 1; i >= 0 && card.previews.size() < folderPreviewCount; --i) {
            const SpacePlacement& child = *children[i];
            // The nested content sits behind a shared pointer because a content value cannot
            // directly contain another of its own type.
            card.previews.append({child.id, QSizeF(child.width, child.height),
                                  std::make_shared<const Content>(cardContent(child))});
        }
        return {card};
    }
    case PlacedContent::Kind::board: {
        const QList<const SpacePlacement*> children = childrenOf(placement.id);
        Content::BoardCard card{content.as<Board>()->name, int(children.size()), {}};
        // Unlike a folder, a board lists every child, in list order and with its stored position
        // and size.
        for (const SpacePlacement* child : children)
            card.elements.append({QRectF(child->x, child->y, child->width, child->height),
                                  boardElementKind(child->content)});
        return {card};
    }
    case PlacedContent::Kind::shape: return {Content::ShapeCard{*content.as<DiagramShape>()}};
    }
    return {Content::UnavailableCard{QStringLiteral("Note unavailable"), QStringLiteral("note.text")}};
}

QString ContentView::cardTitle(const SpacePlacement& placement) const {
    const PlacedContent& content = placement.content;
    switch (content.kind()) {
    case PlacedContent::Kind::note: {
        const Note* note = findNote(content.as<PlacedNote>()->id);
        if (!note) return QStringLiteral("unavailable note");
        const std::optional<QString> title = note->document.title();
        // A missing title and an empty one are treated alike.
        return title && !title->isEmpty() ? *title : QStringLiteral("Untitled Note");
    }
    case PlacedContent::Kind::file: {
        const auto asset = fileAssets_.constFind(content.as<PlacedFile>()->id);
        return asset != fileAssets_.constEnd() ? asset->displayName() : QStringLiteral("unavailable file");
    }
    case PlacedContent::Kind::link: {
        const Url& url = content.as<PlacedLink>()->url;
        const std::optional<QString> host = url.host();
        // A URL without a usable host is titled by its whole text.
        return host && !host->isEmpty() ? *host : url.text();
    }
    case PlacedContent::Kind::text: {
        const QString& text = content.as<PlacedText>()->text;
        return text.isEmpty() ? QStringLiteral("empty title") : text;
    }
    case PlacedContent::Kind::sticky: {
        const QString& text = content.as<Sticky>()->text;
        // The cut counts graphemes rather than code units, so an emoji or accented letter at the
        // limit is not split.
        return text.isEmpty() ? QStringLiteral("empty sticky") : text::graphemePrefix(text, stickyTitleLength);
    }
    case PlacedContent::Kind::folder: return content.as<Folder>()->name;
    case PlacedContent::Kind::board: return content.as<Board>()->name;
    case PlacedContent::Kind::shape: {
        const DiagramShape& shape = *content.as<DiagramShape>();
        // A shape without text is named by its kind in lower case, such as "rounded rectangle".
        return shape.text.isEmpty() ? shapeKindName(shape.kind).toLower() : shape.text;
    }
    }
    return {};
}

// A file whose asset is missing gets no caption, just like a card that is not a file; only
// cardTitle() reports it as unavailable.
std::optional<QString> ContentView::cardCaption(const SpacePlacement& placement) const {
    const auto* file = placement.content.as<PlacedFile>();
    if (!file) return std::nullopt;
    const auto asset = fileAssets_.constFind(file->id);
    if (asset == fileAssets_.constEnd()) return std::nullopt;
    return asset->displayName();
}

SpaceResizePolicy ContentView::resizePolicy(const SpacePlacement& placement) const {
    if (const auto* text = placement.content.as<PlacedText>()) {
        // The font keeps its size per point of width, so the text reflows as the card widens.
        const double scale = usableTextScale(placement).value_or(40 / std::max(placement.width, 1.0));
        // The callback is kept by the policy and may run after this call, so it captures copies of
        // the text and scale instead of the pointer into the placement.
        return SpaceCardResizePolicy::width(SpaceCardResizePolicy::reflowMinimumWidth,
                                            [text = text->text, scale](double width) {
                                                return textCardHeightAtScale(text, width, scale);
                                            });
    }
    std::optional<QString> contentType;
    if (const auto* file = placement.content.as<PlacedFile>()) {
        const auto asset = fileAssets_.constFind(file->id);
        if (asset != fileAssets_.constEnd()) contentType = asset->contentType;
    }
    // The type stays unset both for cards that are not files and for files whose asset is missing.
    return SpaceCardResizePolicy::forPlacement(placement, contentType);
}

void ContentView::renameContainer(const QUuid& id, const QString& name) {
    if (!isStorageReady_) return;
    // Trimming comes before the cut, so leading spaces do not use up the 80 graphemes. A name of
    // nothing but spaces ends up empty and leaves the old one in place.
    const QString kept = text::graphemePrefix(text::trimmed(name), containerNameLength);
    if (kept.isEmpty()) return;
    Space changed = space_;
    const auto found = std::ranges::find(changed.placements, id, &SpacePlacement::id);
    // The edit touches the copy alone, so an unknown ID or a card that refuses the name leaves the
    // space as it was and never reaches setSpace().
    if (found == changed.placements.end() || !found->content.renameContainer(kept)) return;
    setSpace(changed);
}

void ContentView::recordViewport(const SpaceViewport& viewport, const QUuid& spaceID,
                                 const std::optional<QUuid>& containerID) {
    if (!isStorageReady_) return;
    // NaN compares false with both bounds and would slip past them, hence the finite checks. A
    // scale of 2.0 is still accepted, while 0 is not.
    if (!std::isfinite(viewport.centerX) || !std::isfinite(viewport.centerY) || !std::isfinite(viewport.scale)
        || viewport.scale <= 0 || viewport.scale > 2.0)
        return;
    // A report can name a space that is no longer the open one; storing it would overwrite the
    // position of the space now shown.
    if (spaceID != space_.id) return;
    if (!containerID) {
        Space changed = space_;
        changed.viewport = viewport;
        setSpace(changed);
    } else {
        setContainerViewport(*containerID, viewport);
    }
}

void ContentView::beginFileImport(QPointF point, const std::optional<QUuid>& containerID) {
    // Refusing a second import while one runs keeps the centre and parent set for the first from
    // being replaced. Both are set before the importer is shown.
    if (!isStorageReady_ || isImportingFile_) return;
    setFileImportCenter(point);
    setFileImportParent(containerID);
    setShowingFileImporter(true);
}

// The name stays "Untitled" when the card is gone or is no container. The callbacks capture the ID
// and not the card, so a rename looks the card up afresh, but this view must outlive the level.
// onClose closes whichever level is last in the path, not necessarily this one.
SpaceFolderLevel ContentView::folderLevel(const QUuid& containerID) {
    SpaceFolderLevel level;
    level.name = QStringLiteral("Untitled");
    if (const SpacePlacement* card = firstPlacement(space_, containerID)) {
        if (const auto* folder = card->content.as<Folder>()) level.name = folder->name;
        if (const auto* board = card->content.as<Board>()) {
            level.name = board->name;
            level.isBoard = true;
        }
    }
    level.onRename = [this, containerID](const QString& name) { renameContainer(containerID, name); };
    level.onClose = [this] { closeFolderLevel(); };
    return level;
}

void ContentView::openFolderCardItem(const QUuid& itemID, const SpacePlacement& folder) {
    if (!isStorageReady_) return;
    // The item must still be a direct child of this folder, so a preview that has since been moved
    // or deleted opens nothing.
    const auto item = std::ranges::find_if(space_.placements, [&](const SpacePlacement& placement) {
        return placement.id == itemID && placement.parentID == folder.id;
    });
    if (item == space_.placements.end()) return;
    const SpacePlacement opened = *item;  // the changes below may replace the space
    if (!opened.content.isContainer()) {
        openCard(opened, std::nullopt);
        return;
    }
    // An inner container needs its folder beneath it in the path. Opening B from the preview in A
    // first makes the path [A], then [A, B]. A is marked revealed at once, without a transition of
    // its own, so that it can be closed after B; closeFolderLevel() refuses a level that is not
    // revealed.
    if (!openFolderIDs_.contains(folder.id)) {
        setOpenFolderIDs(openFolderIDs_ + QList<QUuid>{folder.id});
        QSet<QUuid> revealed = revealedFolderIDs_;
        revealed.insert(folder.id);
        setRevealedFolderIDs(revealed);
    }
    openFolderLevel(opened.id);
}

}  // namespace quillory
