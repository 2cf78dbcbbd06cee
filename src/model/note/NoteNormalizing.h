#pragma once

#include "model/note/NoteCharacters.h"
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
// Whether two runs' links are the same: both none, or equal.
inline bool sameLink(const Url* a, const Url* b) { return a == b || (a && b && *a == *b); }
// The pieces `appendSplitAndMerged` appends for a run, in order, each to `take(text, style,
// link)`; some may be empty.
template <class Take>
void splitAndMergedPieces(QStringView text, NoteInlineStyle style, const Url* link, Take take) {
    if (style.isEmpty() && !link) {
        take(text, NoteInlineStyle(), nullptr);
        return;
    }
    const qsizetype lead = notetext::leadingWhiteSpace(text);
    if (lead == text.size()) {
        take(text, NoteInlineStyle(), nullptr);
        return;
    }
    const QStringView rest = text.sliced(lead);
    const qsizetype trail = notetext::trailingWhiteSpace(rest);
    take(text.first(lead), NoteInlineStyle(), nullptr);
    take(rest.first(rest.size() - trail), style, link);
    take(rest.last(trail), NoteInlineStyle(), nullptr);
}

namespace NoteMarkdown {
// `parseInline` with the runs passed through `appendSplitAndMerged`, as the block reader
// stores them: normalisation then finds nothing left to split or merge.
NoteRuns parseInlineSplitAndMerged(const QString& text);
// The same for a text that is no string of its own yet: it is made one only when it is a
// single plain run.
NoteRuns parseInlineSplitAndMerged(QStringView text);
}  // namespace NoteMarkdown

}  // namespace quillory
