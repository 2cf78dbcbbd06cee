#pragma once

#include "model/note/NoteDocument.h"

namespace quillory {

// `NoteDocument::normalized`, block by block in place: a large document just parsed is never
// held twice.
NoteDocument normalizedInPlace(NoteDocument&& document);
// The same a block at a time, for a document read in stretches: every block taken in order, then
// the list finished.
class NoteBlockNormalizer {
public:
    // `squeezes`: false leaves the room of the blocks' runs for the caller to free (a packer).
    NoteBlockNormalizer() = default;
    explicit NoteBlockNormalizer(bool squeezes) : squeezes_(squeezes) {}
    void take(NoteBlock& block);
    static void finish(QList<NoteBlock>& blocks);

private:
    bool squeezes_ = true;
    int carriedLevel_ = -1;
    NoteListNumbering numbering_;
};
// One block of it: `carriedLevel` is the list level the block before leaves, -1 before the first.
NoteBlock normalizedBlock(NoteBlock&& block, int& carriedLevel);
// The same in place; `squeeze`: whether the runs' room is freed (`NoteRuns::squeeze`).
void normalizeBlock(NoteBlock& block, int& carriedLevel, bool squeeze);
// Takes `block` into `numbering`: a list item keeps its start only where it begins a numbered
// list. The block's display number, if any.
std::optional<int> settleListStart(NoteBlock& block, NoteListNumbering& numbering);
// Whether a normalised document of these blocks is empty although the blocks are not.
bool isNormalizedAway(const QList<NoteBlock>& blocks);
// Appends a run as the first step of normalisation leaves it: white space at the ends of a
// styled or linked run split off as plain text, joined to the last run when style and link
// are the same, nothing when empty.
void appendSplitAndMerged(NoteRuns& runs, QStringView text, NoteInlineStyle style, const Url* link);

namespace NoteMarkdown {
// `parseInline` with the runs passed through `appendSplitAndMerged`, as the block reader
// stores them: normalisation then finds nothing left to split or merge.
NoteRuns parseInlineSplitAndMerged(const QString& text);
}  // namespace NoteMarkdown

}  // namespace quillory
