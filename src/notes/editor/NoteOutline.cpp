/*
 * Turns a note's heading paragraphs into a flat list, then answers where an offset falls in it,
 * which entries survive when room is short and what text follows a heading. The single walk and
 * the timed walk build entries through one helper, so they follow the same rules. An entry's id is
 * its index in the full list; thinning copies entries unchanged, so their ids still point into
 * that list.
 */
#include "notes/editor/NoteOutline.h"

#include "model/Text.h"
#include "notes/editor/NoteTextAttributes.h"
#include "notes/editor/ParagraphStretch.h"

#include <QTextBlock>
#include <QTextDocument>

namespace quillory {

namespace {

// A paragraph's text as the outline shows it: no attachment characters, trimmed.
QString paragraphTitle(const QTextBlock& block) {
    QString words = block.text();
    words.remove(QChar::ObjectReplacementCharacter);
    return text::trimmed(words);
}

}  // namespace

namespace {

void addOutlineEntry(const QTextBlock& block, QList<NoteOutlineEntry>& outline) {
    const std::optional<int> level = NoteParagraphInfo::ofParagraph(block).heading;
    if (!level) return;
    QString title = paragraphTitle(block);
    if (title.isEmpty()) return;
    // The id is read before the append, so it equals the entry's index. A timed walk must carry
    // the same list from call to call.
    outline.append({int(outline.size()), *level, std::move(title), block.position()});
}

}  // namespace

QList<NoteOutlineEntry> noteOutlineEntries(const QTextDocument& text) {
    QList<NoteOutlineEntry> outline;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) addOutlineEntry(block, outline);
    return outline;
}

bool noteOutlineEntriesFrom(QTextBlock& next, QList<NoteOutlineEntry>& outline, double seconds) {
    return forParagraphsWithin(next, seconds, 256, [&outline](const QTextBlock& block) { addOutlineEntry(block, outline); });
}

std::optional<int> outlineIndexForLocation(const QList<NoteOutlineEntry>& outline, int location) {
    if (outline.isEmpty()) return std::nullopt;
    const auto after = std::upper_bound(outline.begin(), outline.end(), location,
                                        [](int offset, const NoteOutlineEntry& entry) { return offset < entry.location; });
    // With headings at 10, 50 and 90, location 60 stops at the third and gives 1; location 5 stops
    // at the first, and the floor of 1 turns -1 into 0.
    return std::max(int(after - outline.begin()), 1) - 1;
}

QList<NoteOutlineEntry> thinOutlineEntries(const QList<NoteOutlineEntry>& outline, int maximum) {
    const int n = std::max(maximum, 1);
    if (outline.size() <= n) return outline;
    const auto below = [&](int level) {
        QList<NoteOutlineEntry> kept;
        for (const NoteOutlineEntry& entry : outline)
            if (entry.level < level) kept.append(entry);
        return kept;
    };
    QList<NoteOutlineEntry> current = outline;
    for (const int level : {3, 2}) {
        QList<NoteOutlineEntry> shallow = below(level);
        // An outline of level 3 headings alone is left whole for the sampling.
        if (shallow.isEmpty()) continue;
        current = std::move(shallow);
        if (current.size() <= n) return current;
    }
    QList<NoteOutlineEntry> sampled;
    sampled.reserve(n);
    const qint64 count = current.size();
    // Ten entries for four places give indexes 0, 2, 5 and 7. As count exceeds n here, none
    // repeats.
    for (qint64 i = 0; i < n; ++i) sampled.append(current[i * count / n]);
    return sampled;
}

QString noteSectionPreview(int offset, const QTextDocument& text, int maximumLength) {
    const int end = text.characterCount();
    if (offset < 0 || offset >= end) return {};
    QStringList kept;
    qsizetype total = 0;
    int read = 0;
    for (QTextBlock block = text.findBlock(offset).next();
         block.isValid() && maximumLength >= 1 && total < maximumLength && read < 40; block = block.next()) {
        if (NoteParagraphInfo::ofParagraph(block).heading) break;
        ++read;
        const QString words = paragraphTitle(block);
        if (words.isEmpty()) continue;
        // Joining spaces are not counted, so the joined text can run over; the prefix below cuts
        // it.
        total += text::graphemeCount(words);
        kept.append(words);
    }
    return text::graphemePrefix(kept.join(u' '), std::max(maximumLength, 0));
}

}  // namespace quillory
