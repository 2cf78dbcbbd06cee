#pragma once

#include <QList>
#include <QString>
#include <QTextBlock>
#include <optional>

class QTextDocument;

namespace quillory {

// One heading of a note's outline.
struct NoteOutlineEntry {
    int id = 0;        // position in the outline
    int level = 1;     // 1 is the top level
    QString title;     // never empty
    int location = 0;  // offset of the heading paragraph's first character

    bool operator==(const NoteOutlineEntry&) const = default;
};

// The headings of a note text in order; a heading holding only media or white space has no entry.
QList<NoteOutlineEntry> noteOutlineEntries(const QTextDocument& text);
// The same entries found over several calls, for a text too long to walk at once: each call
// goes on from `next` for about `seconds` and says whether the text's end was reached.
bool noteOutlineEntriesFrom(QTextBlock& next, QList<NoteOutlineEntry>& outline, double seconds);
// The last entry at or before `location`, the first when it precedes them all; none when empty.
std::optional<int> outlineIndexForLocation(const QList<NoteOutlineEntry>& outline, int location);
// At most `maximum` (at least 1) entries: the shallow levels first, then evenly sampled.
QList<NoteOutlineEntry> thinOutlineEntries(const QList<NoteOutlineEntry>& outline, int maximum);
// The text under the heading at `offset` up to the next heading, in at most `maximumLength`
// user-perceived characters, its paragraphs joined by spaces; at most 40 paragraphs are read.
QString noteSectionPreview(int offset, const QTextDocument& text, int maximumLength);

}  // namespace quillory
