/*
 * Turns a space into JSON and back, and builds spaces or cards from other data: one container's
 * level, cards for a list of notes, imported cards laid in rows. Both ways of reading meet in
 * decodeObject, which checks the version, then the fields, then repairs the placements.
 * Space::read may cut a large file into pieces, decode them on pool threads and join them in file
 * order. When any step of that route fails, the whole text is decoded from the start instead, so
 * the errors a caller sees come from the whole decode.
 */
#include "model/space/Space.h"

#include "model/space/SpaceCoding.h"
#include "model/space/SpaceFilePieces.h"
#include "model/space/SpaceLayout.h"
#include "model/space/SpacePiles.h"
#include "model/space/SpaceRepairs.h"

#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <iterator>
#include <numeric>

namespace quillory {

using namespace spacecoding;

// write() returns nothing, so a failure met while writing surfaces only from finish().
json::Result<QByteArray> Space::encode() const {
    JsonWriter writer;
    write(writer);
    return writer.finish();
}

void Space::write(JsonWriter& writer) const {
    writer.beginObject()
        .field(u"schemaVersion", schemaVersion)
        .field(u"id", id)
        .field(u"name", name)
        .key(u"placements")
        .beginArray();
    for (const SpacePlacement& placement : placements) placement.write(writer);
    writer.endArray();
    writeOptional(writer, u"viewport", viewport);
    writer.endObject();
}

namespace {

// The space of a file's outer object; its placements are `read` when given (a file read in pieces),
// else decoded from the object.
SpaceResult<Space> decodeObject(const QJsonObject& object, std::optional<QList<SpacePlacement>> read) {
    const QString versionKey = QStringLiteral("schemaVersion");
    QUILLORY_TRY(version, optional<qint64>(object, versionKey));
    // The version is judged before the other fields, so a file of a newer format is reported as
    // such even when its id or name would not decode. A missing version passes; with schemaVersion
    // 3, the values 0 to 3 pass and -1 and 4 are refused.
    if (version && (*version < 0 || *version > Space::schemaVersion))
        return std::unexpected(SpaceDecodeError{SpaceDecodeError::Kind::unsupportedVersion, versionKey, versionKey,
                                                QString::fromUtf16(spacemessages::unsupportedVersion)});

    QUILLORY_TRY(id, required<QUuid>(object, QStringLiteral("id")));
    QUILLORY_TRY(name, required<QString>(object, QStringLiteral("name")));
    const QString placementsKey = QStringLiteral("placements");
    if (read) {
        // The outline's list must be the one emptied for the pieces, not a repeated key's.
        QUILLORY_TRY(outlined, required<QJsonArray>(object, placementsKey));
        if (!outlined.isEmpty()) return std::unexpected(SpaceDecodeError::damage(placementsKey, QString()));
    }
    QUILLORY_TRY(placements, read ? SpaceResult<QList<SpacePlacement>>(std::move(*read))
                                  : requiredList<SpacePlacement>(object, placementsKey));
    Space space{.id = id, .viewport = {}, .name = name, .placements = {}};

    // The order matters: the inner call mends the parents first, so the connector repair, and
    // after it the pile normalising, work on the mended list.
    placements = repairBoardConnectors(repairPlacementParents(std::move(placements)));
    SpacePiles::normalize(placements);
    space.placements = std::move(placements);

    // Unlike the fields above, the viewport is taken without an error check, so it cannot make the
    // decode fail.
    space.viewport = SpaceViewport::decodeUsable(object.value(QStringLiteral("viewport")));
    return space;
}

struct DecodedPieces {
    QList<SpacePlacement> placements;
    qsizetype decoders = 0;
};

// The placements of a file cut in pieces, each piece parsed and decoded on its own; none when a
// piece is not what its cut promised or holds a bad placement (the whole decode then says why).
std::optional<DecodedPieces> decodePieces(const SpaceFilePieces& cut, QThreadPool& pool) {
    // One slot for each piece, made before the threads start. Each call writes only its own index
    // and the lists are neither resized nor shared meanwhile, so no lock is needed. A slot still
    // empty after the map marks a piece that failed.
    QList<std::optional<QList<SpacePlacement>>> decoded(cut.pieces.size());
    QList<Qt::HANDLE> decodedBy(cut.pieces.size(), nullptr);
    QList<qsizetype> pieces(cut.pieces.size());
    std::iota(pieces.begin(), pieces.end(), 0);
    // The map runs on the pool's free threads while this one waits; a thread of the pool lends
    // its place meanwhile, or the pieces would have one thread fewer (on two cores, one).
    const bool inPool = pool.contains(QThread::currentThread());
    if (inPool) pool.releaseThread();
    QtConcurrent::blockingMap(&pool, pieces, [&cut, &decoded, &decodedBy](qsizetype i) {
        decodedBy[i] = QThread::currentThreadId();
        // The piece's copy lives only while it is parsed, so the threads reuse its memory.
        const auto array = [piece = cut.pieces[i]] {
            QByteArray framed;
            // A piece is a run of list elements without the enclosing brackets; the 2 extra bytes
            // are for the brackets that make it an array the parser accepts.
            framed.reserve(piece.size() + 2);
            framed.append('[').append(piece).append(']');
            return json::parseArray(framed);
        }();
        // Returning early leaves the slot empty, which fails the whole cut after the map. The
        // count catches a piece that parses but holds another number of elements than its cut
        // noted.
        if (!array || array->size() != cut.counts[i]) return;
        QList<SpacePlacement> placements;
        placements.reserve(array->size());
        for (const QJsonValue& value : *array) {
            auto placement = SpacePlacement::decode(value);
            if (!placement) return;
            placements.append(std::move(*placement));
        }
        decoded[i] = std::move(placements);
    });
    // Takes back the place lent above, so that the pool's count of active threads is right again
    // when this thread goes on.
    if (inPool) pool.reserveThread();
    qsizetype total = 0;
    for (const auto& piece : std::as_const(decoded)) {
        // This check also makes it valid to dereference each slot in the join below.
        if (!piece) return std::nullopt;
        total += piece->size();
    }
    DecodedPieces result;
    result.placements.reserve(total);
    // Joins by piece index, not by the order in which threads finished, so the stored card order
    // survives.
    for (auto& piece : decoded) std::move(piece->begin(), piece->end(), std::back_inserter(result.placements));
    // Sorting brings equal handles together, since unique drops only neighbouring repeats: handles
    // 7, 5, 7 become 5, 7, 7, then 5, 7, and count as 2 decoders.
    std::ranges::sort(decodedBy);
    result.decoders = std::ranges::distance(decodedBy.begin(), std::ranges::unique(decodedBy).begin());
    return result;
}

}  // namespace

SpaceResult<Space> Space::decode(const QByteArray& json) {
    QUILLORY_TRY(value, parseObject(json));
    return decode(value);
}

SpaceResult<Space> Space::decode(const QJsonValue& value) {
    QUILLORY_TRY(object, asObject(value));
    return decodeObject(object, std::nullopt);
}

SpaceResult<SpaceFileRead> Space::read(const QByteArray& json, QThreadPool* helpers, qsizetype pieceBytes) {
    const auto versionOf = [](const QJsonObject& object) {
        // An unreadable version gives none here instead of an error; this runs only after
        // decodeObject has accepted the same object.
        return json::optional<qint64>(object, QStringLiteral("schemaVersion")).value_or(std::nullopt);
    };
    // The size must exceed the piece size: with the default, a file of 1048576 bytes is read whole
    // and one of 1048577 may be cut. Each condition below that fails falls through to the whole
    // decode.
    if (helpers && json.size() > pieceBytes) {
        if (const auto cut = SpaceFilePieces::cut(json, pieceBytes)) {
            if (const auto outline = json::parseObject(cut->outline)) {
                if (auto decoded = decodePieces(*cut, *helpers)) {
                    auto space = decodeObject(*outline, std::move(decoded->placements));
                    if (space)
                        return SpaceFileRead{std::move(*space), versionOf(*outline), cut->pieces.size(), decoded->decoders};
                }
            }
        }
    }
    QUILLORY_TRY(value, parseObject(json));
    QUILLORY_TRY(space, decode(value));
    return SpaceFileRead{std::move(space), versionOf(value.toObject())};
}

bool sameCardsInOrder(const QList<SpacePlacement>& a, const QList<SpacePlacement>& b) {
    if (a.size() != b.size()) return false;
    // Copies of a QList share their data until one is written to, so equal pointers of lists of
    // equal size mean the same cards without a walk.
    if (a.constData() == b.constData()) return true;
    return std::ranges::equal(a, b, {}, &SpacePlacement::id, &SpacePlacement::id);
}

// Visits follow the order of `now`. A card found only in `old` gets no visit, so a caller must
// detect removals by other means. The pointers lead into `old`, which must not change during the
// calls.
void forEachCardWithItsOld(const QList<SpacePlacement>& old, const QList<SpacePlacement>& now,
                           const std::function<void(const SpacePlacement& card, const SpacePlacement* was)>& visit) {
    if (sameCardsInOrder(old, now)) {
        for (qsizetype i = 0; i < now.size(); ++i) visit(now[i], &old[i]);
        return;
    }
    QHash<QUuid, const SpacePlacement*> before;
    before.reserve(old.size());
    for (const SpacePlacement& card : old)
        if (!before.contains(card.id)) before.insert(card.id, &card);
    for (const SpacePlacement& card : now) visit(card, before.value(card.id, nullptr));
}

bool Space::operator==(const Space& other) const {
    return id == other.id && viewport == other.viewport && sameText(name, other.name) &&
           placements == other.placements;
}

// The cards are copied as they are, so in a container's level each still names that container as
// its parent.
Space Space::containerLevel(const Space& space, const std::optional<QUuid>& container) {
    Space level;
    level.id = space.id;
    level.name = space.name;
    level.viewport = space.viewport;
    // Comparing the optionals covers both cases: without a container, only cards without a parent
    // match.
    const auto onLevel = [&](const SpacePlacement& p) { return p.parentID == container; };
    // A space whose cards all lie on its top level (most do) shares its list rather than copying it.
    if (std::ranges::all_of(space.placements, onLevel)) {
        level.placements = space.placements;
    } else {
        for (const SpacePlacement& p : space.placements)
            if (onLevel(p)) level.placements.append(p);
    }
    if (!container) return level;

    // Only the first card with the id decides. If it is a note, say, neither branch applies and
    // the loop still ends, even if a later folder repeats the id.
    for (const SpacePlacement& p : space.placements) {
        if (p.id != *container) continue;
        if (const Folder* folder = p.content.as<Folder>()) {
            level.id = p.id;
            level.name = folder->name;
            level.viewport = folder->viewport;
        } else if (const Board* board = p.content.as<Board>()) {
            level.id = p.id;
            level.name = board->name;
            level.viewport = board->viewport;
        }
        break;
    }
    return level;
}

Space Space::fromNotes(const QList<QUuid>& noteIDs) {
    Space space;
    space.placements.resize(noteIDs.size());
    for (qsizetype i = 0; i < noteIDs.size(); ++i) {
        SpacePlacement& card = space.placements[i];
        card.content = PlacedContent{PlacedNote{noteIDs[i], NoteCardStyle::document}};
        // Column i % 3, row i / 3: card 4 gets x = 220 + 390 = 610 and y = 180 + 500 = 680,
        // without the shift because 4 is even.
        card.x = 220 + 390 * double(i % 3);
        // Odd indices sit lower, whatever their column, so the rows interlock.
        card.y = 180 + 500 * double(i / 3) + (i % 2 == 1 ? 70 : 0);
        // The size is tied to the steps above. Columns keep 390 - 340 = 50 free; card 1 starts at
        // y 250 and ends at 670, only 10 above card 4, so a card more than 10 taller would overlap
        // the next row.
        card.width = 340;
        card.height = 420;
    }
    return space;
}

void Space::appendPlacementsInRows(const QList<SpacePlacement>& cards, const QList<SpacePlacement>& inside) {
    // The code below reads origins.first(), which needs at least one card.
    if (cards.isEmpty()) return;
    constexpr double rowWidth = 1500;
    constexpr double gap = 30;
    QList<QSizeF> sizes;
    for (const SpacePlacement& card : cards) sizes.append(QSizeF(card.width, card.height));
    const QList<QPointF> origins = SpaceLayout::layoutImportedCards(sizes, QPointF(0, 0), rowWidth, gap);
    // The smallest x and the smallest y are sought separately, as they may belong to different
    // cards.
    double left = origins.first().x();
    double top = origins.first().y();
    for (const QPointF& origin : origins) {
        left = std::min(left, origin.x());
        top = std::min(top, origin.y());
    }
    QList<SpacePlacement> laid = cards;
    for (qsizetype i = 0; i < laid.size(); ++i) {
        // Moves the block as a whole, keeping the distances within it: with `left` at 10, a card
        // laid at 380 lands 370 right of smallestOriginX.
        laid[i].x = origins[i].x() - left + SpaceLayout::smallestOriginX;
        laid[i].y = origins[i].y() - top + SpaceLayout::smallestOriginY;
    }
    // Must run before the appends, while `placements` holds only the earlier cards; otherwise the
    // new ones would be placed beside themselves. Frames are matched by card id and only their
    // position is used; a card without one keeps the place just given.
    const SpaceFrames beside = SpaceLayout::framesBesideTopLevelCards(laid, placements);
    for (SpacePlacement& card : laid) {
        const auto frame = beside.constFind(card.id);
        if (frame == beside.constEnd()) continue;
        card.x = frame->x;
        card.y = frame->y;
    }
    placements.append(inside);
    placements.append(laid);
}

}  // namespace quillory
