#pragma once

#include "model/note/NoteDocument.h"

#include <QString>

namespace quillory {

struct Sticky;

// The one reading of a sticky's text as a note.

// Plain text: one paragraph per line, with one unstyled run holding the line, or no run for an
// empty line, then normalised. Only a line feed ends a line: a carriage return with the line feed
// after it is one character of the line, and a lone carriage return ends nothing. An empty text
// is one empty line.
NoteDocument plainStickyDocument(const QString& text);

// The sticky's Markdown when it says it is written in Markdown, its plain text otherwise.
NoteDocument stickyDocument(const Sticky& sticky);

}  // namespace quillory
