// Creating cards on a canvas level and editing what a card itself holds.
#include "window/ContentView.h"

#include "model/Continuation.h"
#include "model/Text.h"
#include "model/WebUrl.h"
#include "model/space/FolderGradient.h"
#include "platform/AnalyticsEvent.h"
#include "platform/EditingSessions.h"
#include "storage/FileAssetStorage.h"
#include "window/CardText.h"
#include "window/UndoStep.h"

#include <QSizeF>
#include <algorithm>

namespace quillory {

namespace {

// Width comes first, then height, in the units of the canvas level that the card is placed on.
constexpr QSizeF documentNoteSize{340, 420};
constexpr QSizeF stickySize{230, 250};
// Only the width of a text card is fixed; createText and editText measure the height from the
// text.
constexpr double textCardWidth = 480;
constexpr QSizeF linkSize{320, 220};
constexpr QSizeF shapeSize{160, 100};
constexpr QSizeF diamondSize{160, 120};
constexpr QSizeF folderSize{300, 240};
constexpr QSizeF boardSize{360, 260};

// Whether newCard may move a card to keep its top left corner within the canvas minimums.
enum class Clamp { origin, none };

// Builds an unsaved card centred on the point. A 160 by 100 shape dropped at (500, 300) gets its
// corner at x = 500 - 80 = 420 and y = 300 - 50 = 250. The parent id is stored as given, without
// checking that such a container exists.
SpacePlacement newCard(PlacedContent content, QSizeF size, QPointF point, const std::optional<QUuid>& parentID,
                       Clamp clamp = Clamp::origin) {
    SpacePlacement card;
    card.content = std::move(content);
    card.width = size.width();
    card.height = size.height();
    card.x = point.x() - size.width() / 2;
    card.y = point.y() - size.height() / 2;
    if (clamp == Clamp::origin) {
        // Near the top or left edge the corner is pushed back to the minimum, so the card is then
        // no longer centred on the point.
        card.x = std::max(card.x, ContentView::cardOriginMinimumX);
        card.y = std::max(card.y, ContentView::cardOriginMinimumY);
    }
    card.parentID = parentID;
    return card;
}

// Changes a copy of the space and hands it back through setSpace. Nothing is saved here, so the
// caller has to call save() itself.
void append(ContentView& view, const SpacePlacement& card) {
    Space space = view.space();
    space.placements.append(card);
    view.setSpace(space);
}

QUuid appendAndSave(ContentView& view, const SpacePlacement& card) {
    append(view, card);
    view.save();
    return card.id;
}

// A note under a fresh random id whose document is a single level 1 heading, so it already has
// some text when the editor shows it.
Note newNote() {
    NoteBlock heading;
    heading.kind = NoteBlockKind::heading(1);
    heading.runs.append(NoteRun{QStringLiteral("New Note"), NoteInlineStyle(), std::nullopt});
    return Note{uuid::random(), NoteDocument{{heading}}};
}

// The first card with that id in a copy of the space, for an edit written back afterwards.
SpacePlacement* findCard(Space& space, const QUuid& id) {
    const auto found = std::ranges::find(space.placements, id, &SpacePlacement::id);
    return found != space.placements.end() ? &*found : nullptr;
}

// The content of kind T of the first card with that id, in a copy of the space.
template <class T>
T* contentIn(Space& space, const QUuid& id) {
    SpacePlacement* card = findCard(space, id);
    return card ? card->content.as<T>() : nullptr;
}

// Points at the colour inside the content, so that setCardColor can write through it; the pointer
// lasts only as long as that content stays in place. A null result means the kind has no colour,
// while a colour without a value means none is set.
std::optional<QString>* colorOf(PlacedContent& content) {
    if (auto* sticky = content.as<Sticky>()) return &sticky->color;
    if (auto* shape = content.as<DiagramShape>()) return &shape->color;
    if (auto* folder = content.as<Folder>()) return &folder->color;
    return nullptr;
}

}  // namespace

// MARK: Creating

std::optional<QUuid> ContentView::createPDFPageCard(const QUuid& fileID, qint64 page, QSizeF size, QPointF point,
                                                    const std::optional<QUuid>& parentID) {
    // Pages count from 1, and the file must already have a record in this window.
    if (!isStorageReady_ || isImportingFile_ || !fileAssets().contains(fileID) || page < 1) return std::nullopt;
    // Written as a negated comparison so that a size that is not a number is refused along with
    // zero and negative ones.
    if (!(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
    SpacePlacement card = newCard({PlacedFile{fileID}}, size, point, parentID);
    card.page = page;
    const QUuid id = appendAndSave(*this, card);
    // The step names the new card by its id, so undoing takes away just this one.
    pushUndoStep(UndoAction{UndoAction::Remove{{id}}}, QStringLiteral("Add Page"));
    return id;
}

void ContentView::createNote(NoteCardStyle style, QPointF point, const std::optional<QUuid>& parentID) {
    if (!isStorageReady_) return;
    // The note that is open now has to be settled first, because setNote below replaces it. When
    // that fails, no note or card is created.
    if (!settleOpenNote()) return;
    const Note created = newNote();
    const QSizeF size = style == NoteCardStyle::document ? documentNoteSize : stickySize;
    const SpacePlacement card = newCard({PlacedNote{created.id, style}}, size, point, parentID);

    // An empty saved form makes the next save write the new note's file.
    setNote(created);
    setSavedNote(Note{created.id, {}});
    startNoteSession(created);
    AnalyticsEvent::send(AnalyticsEvent::NoteOpened{style, true});
    // Not saved yet: the save at the end covers the new note and its card together, once the
    // editor state is in place.
    append(*this, card);

    // The editor shows at once in its final state: there is no card to grow from.
    setNoteTransition(noteTransition_ + 1);
    // No card counts as opened, so these must be cleared in case an earlier note was opened from
    // one.
    setOpenedPlacement(std::nullopt);
    setOpenedCard(std::nullopt);
    setNoteSurfaceExpanded(true);
    setNoteSurfaceOpacity(1.0);
    setShowEditorContent(true);
    setShowingEditor(true);
    save();
}

// A sticky is placed without the clamp, so it stays centred on the point even when its corner
// falls below the canvas minimums.
std::optional<QUuid> ContentView::createSticky(QPointF point, const std::optional<QUuid>& parentID) {
    if (!isStorageReady_) return std::nullopt;
    Sticky sticky;
    sticky.usesMarkdown = true;
    return appendAndSave(*this, newCard({sticky}, stickySize, point, parentID, Clamp::none));
}

std::optional<QUuid> ContentView::createText(QPointF point, const std::optional<QUuid>& parentID) {
    if (!isStorageReady_ || isImportingFile_) return std::nullopt;
    // An empty label is as high as its placeholder.
    const double height = textCardHeightAtScale(QString(), textCardWidth, std::nullopt);
    return appendAndSave(*this, newCard({PlacedText{}}, {textCardWidth, height}, point, parentID));
}

// Returns nothing, so a refused address leaves the space as it was without telling the caller.
void ContentView::createLink(const Url& url, QPointF point, const std::optional<QUuid>& parentID) {
    if (!isStorageReady_ || isImportingFile_ || !isWebURL(url)) return;
    appendAndSave(*this, newCard({PlacedLink{url}}, linkSize, point, parentID));
}

std::optional<QUuid> ContentView::createShape(DiagramShapeKind kind, QPointF point,
                                              const std::optional<QUuid>& parentID) {
    if (!isStorageReady_ || isImportingFile_) return std::nullopt;
    DiagramShape shape;
    shape.kind = kind;
    // A diamond is 20 units higher than the other shapes, at the same width.
    const QSizeF size = kind == DiagramShapeKind::diamond ? diamondSize : shapeSize;
    return appendAndSave(*this, newCard({shape}, size, point, parentID));
}

// A folder keeps its default fields, while a board starts with a visible name. Any kind other than
// folder ends up as a board.
std::optional<QUuid> ContentView::createContainer(SpaceContainerKind kind, QPointF point,
                                                  const std::optional<QUuid>& parentID) {
    if (!isStorageReady_ || isImportingFile_) return std::nullopt;
    if (kind == SpaceContainerKind::folder) return appendAndSave(*this, newCard({Folder{}}, folderSize, point, parentID));
    Board board;
    board.name = QStringLiteral("Untitled Board");
    return appendAndSave(*this, newCard({board}, boardSize, point, parentID));
}

// MARK: Editing

void ContentView::editSticky(const QUuid& id, const QString& text) {
    if (!isStorageReady_) return;
    Space changed = space_;
    Sticky* sticky = contentIn<Sticky>(changed, id);
    if (!sticky || sticky->text == text) return;
    sticky->text = text;
    sticky->usesMarkdown = true;
    setSpace(changed);
}

// Ends the editing of a label: the text is trimmed, then stored with a newly measured height, and
// an empty result removes the card. Unlike editSticky, it saves at once.
void ContentView::editText(const QUuid& id, const QString& text) {
    if (!isStorageReady_) return;
    Space changed = space_;
    SpacePlacement* card = findCard(changed, id);
    PlacedText* label = card ? card->content.as<PlacedText>() : nullptr;
    if (!label) return;
    // Kept whole, however long: what the user typed is never cut away.
    const QString kept = text::trimmed(text);
    if (kept.isEmpty()) {
        // A label emptied by its writer is gone for good: there is nothing to restore.
        changed.placements.removeIf([&](const SpacePlacement& placement) { return placement.id == card->id; });
        setSpace(changed);
        save();
        return;
    }
    // Compared after trimming, so typing "Plan " over a stored "Plan" changes nothing and saves
    // nothing.
    if (kept == label->text) return;
    label->text = kept;
    // The width and the text scale stay as they are; only the height follows the new text.
    card->height = textCardHeightAtScale(kept, card->width, card->textScale);
    setSpace(changed);
    save();
}

void ContentView::editShapeText(const QUuid& id, const QString& text) {
    if (!isStorageReady_) return;
    Space changed = space_;
    DiagramShape* shape = contentIn<DiagramShape>(changed, id);
    if (!shape || shape->text == text) return;
    // Shape text has a limit, unlike a text label, and the cut is made by graphemes.
    shape->text = text::graphemePrefix(text, cardTextLimit);
    setSpace(changed);
}

// A colour without a value clears the colour; any other has to be one of the folder presets, or no
// card is touched. Ids that are not in the space and cards of kinds without a colour are passed
// over, and the space is replaced once for the whole list.
void ContentView::setCardColor(const QList<QUuid>& ids, const std::optional<QString>& color) {
    if (!isStorageReady_) return;
    if (color && !FolderGradient::preset(color)) return;
    Space changed = space_;
    for (const QUuid& id : ids) {
        SpacePlacement* card = findCard(changed, id);
        if (std::optional<QString>* current = card ? colorOf(card->content) : nullptr) *current = color;
    }
    setSpace(changed);
}

void ContentView::setContainerViewport(const QUuid& id, const SpaceViewport& viewport) {
    Space changed = space_;
    SpacePlacement* card = findCard(changed, id);
    // The content reports whether it took the viewport; on false the space is left alone.
    if (card && card->content.setContainerViewport(viewport)) setSpace(changed);
}

QFuture<StorageResult<FileAsset>> ContentView::importImage(const QString& path) {
    return thenOn(assetStorage_->importFile(path), this, [this](const StorageResult<FileAsset>& imported) {
        if (imported) {
            // Read when the import finishes, not when it starts, so records added during the wait
            // are kept. A failed import adds no record and reaches the caller as it is.
            FileAssets assets = fileAssets_;
            assets.insert(imported->id, *imported);
            setFileAssets(assets);
        }
        return imported;
    });
}

}  // namespace quillory
