#include "fuzz/FuzzTarget.h"
#include "model/note/NoteMarkdown.h"

using namespace quillory;

// Note files and pasted text: the block reader, the paste sniffing and the inline reader alone.
QUILLORY_FUZZ_TARGET(markdown_reader) {
    const QString text = QString::fromUtf8(data);
    const NoteDocument document = NoteMarkdown::parse(text);
    (void)document.title();
    (void)document.plainText();
    (void)document.previewSegments();
    (void)NoteMarkdown::looksLikeMarkdown(text);
    (void)NoteMarkdown::parseInline(text);
}
