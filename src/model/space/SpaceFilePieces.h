#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

namespace quillory {

// The text of a space file cut at its placements, so that a large file is parsed a piece at a
// time on several threads: the file with an empty placement list, and the placements' text in
// pieces of at least `pieceBytes` (the last may be less), each the elements of a JSON array of
// whole placements without its brackets. The pieces are views of the text, which must outlive
// them: a copy of a large file is made a piece at a time by the thread that parses it.
struct SpaceFilePieces {
    QByteArray outline;
    QList<QByteArrayView> pieces;
    QList<qsizetype> counts;  // the placements each piece holds, when it is valid JSON

    // None unless the text is an object with one plainly written "placements" array that makes
    // more than one piece; such a text is read whole, as is any piece that turns out invalid.
    static std::optional<SpaceFilePieces> cut(const QByteArray& text, qsizetype pieceBytes);
};

}  // namespace quillory
