/*
 * Carries cards as a value of their own, from a selection to a paste. fromSelection gathers the
 * selected cards, all that lies inside them and the Markdown of their notes; encode and decode
 * take this through JSON; instantiate makes new placements from it. The caller supplies the maps
 * from old note and file ids to new ones, and a card whose note or file is not mapped is left out
 * together with its contents. Instantiating leaves the copy unchanged, so it can be repeated, with
 * fresh card ids each time.
 */
#include "model/space/SpaceCardCopy.h"

#include "model/JsonWriter.h"
#include "model/Text.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"

#include <QJsonArray>

namespace quillory {

namespace {

const QString placementsKey = QStringLiteral("placements");
const QString notesKey = QStringLiteral("notes");

// Which copied cards can be made: the first of each id whose own kind is mapped, and whose
// parents inside the copy are all containers that can be made, without a loop.
QSet<QUuid> pastableIDs(const QList<SpacePlacement>& placements, const QHash<QUuid, QUuid>& noteIDs,
                        const QHash<QUuid, QUuid>& fileIDs) {
    // A repeated id is judged by its first card, the same one that instantiate keeps.
    QHash<QUuid, const SpacePlacement*> byID;
    for (const SpacePlacement& p : placements)
        if (!byID.contains(p.id)) byID.insert(p.id, &p);

    // instantiate replaces the note or file id of such a card through these maps, so a card
    // without an entry would have nothing to show. The other kinds carry their content themselves.
    const auto ownKindIsMapped = [&](const SpacePlacement& p) {
        if (const auto* note = p.content.as<PlacedNote>()) return noteIDs.contains(note->id);
        if (const auto* file = p.content.as<PlacedFile>()) return fileIDs.contains(file->id);
        return true;
    };

    // Verdicts already reached, so that later walks stop early. For card C in folder F in folder
    // G, one walk judges all three; a walk from another card in F then ends at F.
    QHash<QUuid, bool> pastable;
    for (auto it = byID.cbegin(); it != byID.cend(); ++it) {
        // Walk up to a card already judged or to the top, then judge the whole chain at once.
        QList<QUuid> chain;
        QSet<QUuid> onChain;
        std::optional<bool> verdict;
        const SpacePlacement* card = it.value();
        while (!verdict) {
            if (const auto known = pastable.constFind(card->id); known != pastable.cend()) {
                verdict = *known;
                break;
            }
            if (onChain.contains(card->id)) {
                verdict = false;  // a parent loop
                break;
            }
            chain.append(card->id);
            onChain.insert(card->id);
            if (!ownKindIsMapped(*card)) {
                verdict = false;
                break;
            }
            // A parent that was not copied counts as none, so a card copied out of a folder is a
            // top card of the copy.
            const SpacePlacement* parent = card->parentID ? byID.value(*card->parentID) : nullptr;
            if (!parent) {
                verdict = true;
                break;
            }
            // The parent is not on the chain at this point, so only the cards below it fail. It
            // gets its own verdict and may still be made.
            if (!parent->content.isContainer()) {
                verdict = false;
                break;
            }
            card = parent;
        }
        // A card that can be made makes its descendants on the chain possible; one that cannot
        // takes them with it.
        for (const QUuid& id : chain) pastable.insert(id, *verdict);
    }

    QSet<QUuid> result;
    for (auto it = pastable.cbegin(); it != pastable.cend(); ++it)
        if (it.value()) result.insert(it.key());
    return result;
}

// Rebuilds the lines of a board for the pasted cards. Each line gets a new id and its attached
// ends move to the fresh cards on the same side; a free end stays as it is. A line attached to a
// card that was not made is dropped, since its end would name a card outside the paste.
Board pastedBoard(const Board& board, const QHash<QUuid, QUuid>& freshIDs) {
    Board result = board;
    result.connectors.clear();
    for (const Connector& connector : board.connectors) {
        Connector pasted = connector;
        pasted.id = uuid::random();
        bool keep = true;
        // The pointers lead into `pasted`, so the ends are changed in place. If the start was
        // redirected and the end then fails, the half-changed line is simply not appended.
        for (ConnectorEnd* end : {&pasted.start, &pasted.end}) {
            const auto* attached = end->attached();
            if (!attached) continue;
            const auto fresh = freshIDs.constFind(attached->id);
            if (fresh == freshIDs.cend()) {
                keep = false;
                break;
            }
            *end = ConnectorEnd::attachedTo(*fresh, attached->side);
        }
        if (keep) result.connectors.append(pasted);
    }
    return result;
}

}  // namespace

SpaceCardCopy SpaceCardCopy::fromSelection(const QSet<QUuid>& selected, const QList<SpacePlacement>& placements,
                                           const QList<Note>& notes) {
    // Children by parent id, so that the walk down need not search the whole list for each card.
    QHash<QUuid, QList<QUuid>> children;
    for (const SpacePlacement& p : placements)
        if (p.parentID) children[*p.parentID].append(p.id);

    QSet<QUuid> copied = selected;
    QList<QUuid> pending(selected.cbegin(), selected.cend());
    // Adds the contents of containers at every depth. An id is queued only when it is new to
    // `copied`, which also ends the walk when parents form a loop.
    while (!pending.isEmpty()) {
        const QUuid id = pending.takeLast();
        for (const QUuid& child : children.value(id))
            if (!copied.contains(child)) {
                copied.insert(child);
                pending.append(child);
            }
    }

    SpaceCardCopy copy;
    // Goes through the list and not the set, so the copy keeps the stored order of the cards. A
    // selected id without a placement adds nothing.
    for (const SpacePlacement& p : placements) {
        if (!copied.contains(p.id)) continue;
        copy.placements.append(p);
        const auto* card = p.content.as<PlacedNote>();
        // A note shown on several cards is converted to Markdown once. If the note is not among
        // `notes`, its card is copied all the same, without a text.
        if (!card || copy.notes.contains(card->id)) continue;
        const auto note = std::find_if(notes.cbegin(), notes.cend(), [&](const Note& n) { return n.id == card->id; });
        if (note != notes.cend()) copy.notes.insert(card->id, NoteMarkdown::markdown(note->document));
    }
    return copy;
}

// None when the copy has no cards, or when each card has its parent in the copy, as in a loop.
std::optional<QRectF> SpaceCardCopy::bounds() const {
    QSet<QUuid> ids;
    for (const SpacePlacement& p : placements) ids.insert(p.id);
    std::optional<QRectF> result;
    for (const SpacePlacement& p : placements) {
        // Only the top cards of the copy count, the same ones that instantiate moves by dx and dy.
        if (p.parentID && ids.contains(*p.parentID)) continue;
        // QRectF::united skips empty rectangles; a card of zero size still counts here.
        const double left = p.x, top = p.y, right = p.x + p.width, bottom = p.y + p.height;
        if (!result) {
            result = QRectF(QPointF(left, top), QPointF(right, bottom));
            continue;
        }
        result = QRectF(QPointF(std::min(result->left(), left), std::min(result->top(), top)),
                        QPointF(std::max(result->right(), right), std::max(result->bottom(), bottom)));
    }
    return result;
}

QList<SpacePlacement> SpaceCardCopy::instantiate(const std::optional<QUuid>& parent, const QHash<QUuid, QUuid>& noteIDs,
                                                 const QHash<QUuid, QUuid>& fileIDs, double dx, double dy) const {
    const QSet<QUuid> pastable = pastableIDs(placements, noteIDs, fileIDs);
    // All fresh ids are handed out before the first card is rewritten, because a child or a
    // board's line may refer to a card that comes later in the list.
    QHash<QUuid, QUuid> freshIDs;
    QList<const SpacePlacement*> kept;
    for (const SpacePlacement& p : placements) {
        // The second test keeps only the first card of a repeated id, so no two pasted cards share
        // one.
        if (!pastable.contains(p.id) || freshIDs.contains(p.id)) continue;
        freshIDs.insert(p.id, uuid::random());
        kept.append(&p);
    }

    QList<SpacePlacement> result;
    result.reserve(kept.size());
    for (const SpacePlacement* old : kept) {
        SpacePlacement p = *old;
        p.id = freshIDs.value(old->id);
        // A kept card with a copied parent finds that parent here, since pastableIDs refuses a
        // card whose parent cannot be made. Only top cards go to `parent` and are moved: with dx
        // and dy of 20, a folder at (100, 50) goes to (120, 70) while the cards in it keep their
        // coordinates.
        if (const auto fresh = old->parentID ? freshIDs.constFind(*old->parentID) : freshIDs.cend();
            fresh != freshIDs.cend()) {
            p.parentID = *fresh;
        } else {
            p.parentID = parent;
            p.x += dx;
            p.y += dy;
        }
        // Both look-ups find an entry, as pastableIDs let only mapped notes and files through; a
        // miss would give a null id. A sticky gets an id of its own so that it shares none with
        // the original, and a board needs the complete freshIDs for its lines.
        if (auto* note = p.content.as<PlacedNote>()) note->id = noteIDs.value(note->id);
        else if (auto* file = p.content.as<PlacedFile>()) file->id = fileIDs.value(file->id);
        else if (auto* sticky = p.content.as<Sticky>()) sticky->id = uuid::random();
        else if (auto* board = p.content.as<Board>()) *board = pastedBoard(*board, freshIDs);
        result.append(std::move(p));
    }
    return result;
}

json::Result<QByteArray> SpaceCardCopy::encode() const {
    JsonWriter writer;
    writer.beginObject().key(placementsKey).beginArray();
    for (const SpacePlacement& p : placements) p.write(writer);
    writer.endArray().key(notesKey).beginArray();
    // The notes form one flat list of id, text, id, text, so two notes give four entries.
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) writer.uuid(it.key()).string(it.value());
    writer.endArray().endObject();
    return writer.finish();
}

// The first fault ends the decode with an error; a partly read copy is never returned.
SpaceResult<SpaceCardCopy> SpaceCardCopy::decode(const QByteArray& json) {
    const auto object = json::parseObject(json);
    if (!object) return std::unexpected(SpaceDecodeError::damage(object.error()));
    const auto placements = json::required<QJsonArray>(*object, placementsKey);
    if (!placements) return std::unexpected(SpaceDecodeError::damage(placements.error()));
    const auto notes = json::required<QJsonArray>(*object, notesKey);
    if (!notes) return std::unexpected(SpaceDecodeError::damage(notes.error()));
    if (notes->size() % 2 != 0)
        return std::unexpected(SpaceDecodeError::damage(notesKey, QStringLiteral("The notes must come in pairs of an id and a text.")));

    SpaceCardCopy copy;
    for (qsizetype i = 0; i < placements->size(); ++i) {
        auto placement = SpacePlacement::decode(placements->at(i));
        // The path of the error is built from the inside out: the card's index first, then the key
        // of the list.
        if (!placement) return std::unexpected(placement.error().at(i).inside(placementsKey));
        copy.placements.append(std::move(*placement));
    }
    // The even length checked above keeps i + 1 within the list.
    for (qsizetype i = 0; i < notes->size(); i += 2) {
        const QJsonValue id = notes->at(i), text = notes->at(i + 1);
        const auto noteID = id.isString() ? uuid::parse(id.toString()) : std::nullopt;
        // Names the entry at fault: in the pair starting at 2, a bad id is reported at 2, and a
        // text of the wrong type at 3. If both are bad, the id is named.
        if (!noteID || !text.isString())
            return std::unexpected(SpaceDecodeError::damage(json::wrongType(notesKey)).at(noteID ? i + 1 : i));
        copy.notes.insert(*noteID, text.toString());  // a repeated id: the later pair wins
    }
    return copy;
}

bool SpaceCardCopy::operator==(const SpaceCardCopy& other) const {
    // With equal sizes, finding each id of this copy in the other proves that both have the same
    // ids, so no second pass is needed.
    if (placements != other.placements || notes.size() != other.notes.size()) return false;
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        const auto match = other.notes.constFind(it.key());
        if (match == other.notes.cend() || !text::canonicallyEqual(it.value(), *match)) return false;
    }
    return true;
}

// The ids come in card order, and a note shown on two cards is listed twice.
QList<QUuid> noteIDsOfPlacements(const QList<SpacePlacement>& placements) {
    QList<QUuid> ids;
    for (const SpacePlacement& p : placements)
        if (const auto* note = p.content.as<PlacedNote>()) ids.append(note->id);
    return ids;
}

// Repeats stay in here too, so a caller that wants each file once must drop them.
QList<QUuid> fileIDsOfPlacements(const QList<SpacePlacement>& placements) {
    QList<QUuid> ids;
    for (const SpacePlacement& p : placements)
        if (const auto* file = p.content.as<PlacedFile>()) ids.append(file->id);
    return ids;
}

}  // namespace quillory
