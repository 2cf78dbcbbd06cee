#include "fuzz/FuzzTarget.h"
#include "model/note/LegacyNoteConverter.h"
#include "model/note/NoteMarkdown.h"

using namespace quillory;

QUILLORY_FUZZ_TARGET(legacy_note) {
    const auto note = LegacyNoteConverter::convert(data);
    if (!note) return;
    // A converted note is stored as Markdown at once; it must come back as converted.
    const QString text = NoteMarkdown::markdown(note->document);
    if (NoteMarkdown::parse(text) != note->document) fuzz::fail("legacy_note", "the converted note changes in Markdown");
}
