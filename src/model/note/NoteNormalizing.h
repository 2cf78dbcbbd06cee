#pragma once

#include "model/note/NoteDocument.h"

namespace quillory {

// `NoteDocument::normalized`, block by block in place: a large document just parsed is never
// held twice.
NoteDocument normalizedInPlace(NoteDocument&& document);
// One block of it: `carriedLevel` is the list level the block before leaves, -1 before the first.
NoteBlock normalizedBlock(NoteBlock&& block, int& carriedLevel);
// Whether a normalised document of these blocks is empty although the blocks are not.
bool isNormalizedAway(const QList<NoteBlock>& blocks);

}  // namespace quillory
