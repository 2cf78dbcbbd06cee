#pragma once

#include "model/note/NoteDocument.h"
#include "model/note/NoteNormalizing.h"
#include "notes/editor/NoteEditorController.h"

#include <QTextCursor>
#include <algorithm>
#include <array>
#include <limits>

namespace quillory {

// A long note on its way into the text: its first part written at once, the rest a slice of
// blocks per turn of the event loop where the loaded part ends, each slice styled and read back
// as it goes in.
struct NoteEditorController::SlicedLoad {
    // The note's blocks as given (shared with the note, never changed here), the next to go in
    // and the normaliser they pass through on their way, as writing the whole note would.
    QList<NoteBlock> source;
    qsizetype next = 0;
    NoteBlockNormalizer normalizer;
    // Where the loaded part ends. It moves with edits before it and stays before text typed
    // right at it, so the rest of the note goes in before that text, never after it.
    QTextCursor end;
    // The loaded part read back as each slice went in: what the finished load reads as.
    QList<NoteBlock> read;
    NoteBlockNormalizer readNormalizer;
    // The characters of the next slice, adapted to the work a slice takes, layout included.
    qsizetype sliceCharacters = 8 * 1024;
    // Seconds a character of each of the last slices took, the latest last.
    std::array<double, 4> recentCosts{};
    // Records the cost a character of a slice just in took; the dearest of the last few then.
    double dearestRecentCost(double perCharacter) {
        std::ranges::rotate(recentCosts, recentCosts.begin() + 1);
        recentCosts.back() = perCharacter;
        return std::ranges::max(recentCosts);
    }
    // A flush handed the note out while it went in: its owner holds that, not the text as loaded.
    bool handedOut = false;

    bool isDone() const { return next >= source.size(); }
    // The next blocks of about `characters` (at least one, at most `paragraphs`), normalised,
    // taken off the source.
    QList<NoteBlock> take(qsizetype characters, qsizetype paragraphs = std::numeric_limits<qsizetype>::max()) {
        QList<NoteBlock> blocks;
        qsizetype taken = 0;
        while (next < source.size() && (blocks.isEmpty() || (taken < characters && blocks.size() < paragraphs)))
            taken += appendNormalized(blocks, normalizer, source.at(next++)).runs.textLength() + 1;
        return blocks;
    }
    // A copy of the block, normalised after those before it, appended.
    static const NoteBlock& appendNormalized(QList<NoteBlock>& blocks, NoteBlockNormalizer& normalizer, NoteBlock block) {
        normalizer.take(block);
        blocks.append(std::move(block));
        return blocks.constLast();
    }
};

}  // namespace quillory
