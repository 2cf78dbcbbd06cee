/*
 * Turns a sticky's text into a note document, either through the Markdown parser or by cutting it
 * at line feeds.
 */
#include "model/space/StickyDocument.h"

#include "model/note/NoteMarkdown.h"
#include "model/space/Sticky.h"

namespace quillory {

NoteDocument plainStickyDocument(const QString& text) {
    NoteDocument document;
    qsizetype start = 0;
    // Runs one step past the last character so that the end of the text closes the last line:
    // "a\n" is cut into "a" and an empty line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool endsLine = i == text.size() || (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'));
        if (!endsLine) continue;
        NoteBlock block{NoteBlockKind::paragraph(), {}};
        if (i > start) block.runs.append(NoteRun{text.sliced(start, i - start), {}, std::nullopt});
        document.blocks.append(std::move(block));
        start = i + 1;
    }
    return document.normalized();
}

NoteDocument stickyDocument(const Sticky& sticky) {
    return sticky.usesMarkdown.value_or(false) ? NoteMarkdown::parse(sticky.text) : plainStickyDocument(sticky.text);
}

}  // namespace quillory
