#pragma once

#include "model/Json.h"
#include "model/JsonWriter.h"
#include "model/Uuid.h"
#include "model/space/SpaceDecodeError.h"
#include "model/space/SpacePlacement.h"
#include "model/space/SpaceViewport.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class QThreadPool;

namespace quillory {

struct SpaceFileRead;

// One canvas of the library; a space file holds exactly one.
struct Space {
    // The format version written into every space file; files of versions 0 to 3 are read.
    static constexpr qint64 schemaVersion = 3;

    QUuid id = uuid::random();
    std::optional<SpaceViewport> viewport;  // the saved view of the top level
    QString name = QStringLiteral("My Space");
    QList<SpacePlacement> placements;       // every card, on every level, in stored order

    // The space file's text. Fails, writing nothing, when a number is not finite.
    json::Result<QByteArray> encode() const;
    void write(JsonWriter& writer) const;

    // Reads a space file, repairs its parent links and board lines and normalises its piles.
    // A newer format version gives an error of kind `unsupportedVersion`; anything else
    // unreadable gives `damaged`.
    static SpaceResult<Space> decode(const QByteArray& json);
    static SpaceResult<Space> decode(const QJsonValue& value);
    // As decode, for a whole file; with `helpers`, a file of more than one piece of `pieceBytes`
    // has its placements parsed and decoded a piece at a time on the calling thread and the
    // helpers' free threads. The space (or error) is the same either way.
    static constexpr qsizetype filePieceBytes = qsizetype(1) << 20;
    static SpaceResult<SpaceFileRead> read(const QByteArray& json, QThreadPool* helpers = nullptr,
                                           qsizetype pieceBytes = filePieceBytes);

    // One level of the space as a space of its own: the direct children of the folder or board
    // `container` (of the top level without one), named and viewed as that container. A container
    // id that names no folder or board keeps the space's id, name and viewport.
    static Space containerLevel(const Space& space, const std::optional<QUuid>& container);
    // "My Space" with a document card for each note, in rows of three.
    static Space fromNotes(const QList<QUuid>& noteIDs);

    // Files handed over from outside the window: the new top-level `cards` (only their sizes
    // count) laid out in rows 1500 wide with gaps of 30, the block's top-left corner at
    // (-29500, -23500), or 40 points right of the top-level cards and level with their top when
    // there are any; then `inside` (the cards within new containers) and the cards are appended,
    // in that order. Nothing happens without cards.
    void appendPlacementsInRows(const QList<SpacePlacement>& cards, const QList<SpacePlacement>& inside);

    bool operator==(const Space& other) const;
};

// A space file as read: the space, the format version it names (none in the earliest files) and
// how many pieces its placements were read in (1 when read whole).
struct SpaceFileRead {
    Space space;
    std::optional<qint64> version;
    qsizetype pieces = 1;
    qsizetype decoders = 1;  // the threads that decoded its pieces
};

// Whether two lists hold the same cards in the same order (ids only), as every edit but adding,
// removing or restacking cards leaves them: then a card is found beside itself at its index, and
// comparing two versions of a large space needs no table of its ids.
bool sameCardsInOrder(const QList<SpacePlacement>& a, const QList<SpacePlacement>& b);

// Calls `visit` with each card of `now` and the card of its id in `old` (the first, when a damaged
// file repeats an id), or none when the card is new. The same cards in the same order are paired
// at their indexes, without a table of the ids.
void forEachCardWithItsOld(const QList<SpacePlacement>& old, const QList<SpacePlacement>& now,
                           const std::function<void(const SpacePlacement& card, const SpacePlacement* was)>& visit);

}  // namespace quillory
