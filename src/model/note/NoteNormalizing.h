#pragma once

#include "model/note/NoteDocument.h"

namespace quillory {

// `NoteDocument::normalized`, block by block in place: a large document just parsed is never
// held twice.
NoteDocument normalizedInPlace(NoteDocument&& document);

}  // namespace quillory
