#pragma once

#include "model/note/NoteMarkdown.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

// Whether a note read from Markdown keeps its words: the check the tests and the corpus bench
// share.
namespace quillory::test {

// The words of a text: runs of letters, marks and numbers, counted.
inline QHash<QString, int> markdownWords(const QString& text) {
    static const QRegularExpression word(QStringLiteral(R"([\p{L}\p{M}\p{N}]+)"), QRegularExpression::UseUnicodePropertiesOption);
    QHash<QString, int> counts;
    for (auto it = word.globalMatch(text); it.hasNext();) ++counts[it.next().captured()];
    return counts;
}

// Every text a document holds: run texts and links, fence info, callout kinds,
// image alt texts, link cards and table cells.
inline QString documentWords(const NoteDocument& document) {
    QString kept;
    for (const NoteBlock& block : document.blocks) {
        // Run by run: markup between two runs ("`chown`ed") parts words in the file too.
        for (const NoteRun& run : block.runs) kept += run.text + u' ';
        for (const NoteRun& run : block.runs)
            if (run.link) kept += run.link->text() + u' ';
        if (const auto* fence = block.kind.as<NoteBlockKind::CodeBlock>()) kept += fence->language().value_or(QString()) + u' ';
        if (const auto* callout = block.kind.as<NoteBlockKind::Callout>()) kept += callout->kind() + u' ';
        if (const auto* image = block.kind.as<NoteBlockKind::Image>()) kept += image->alt() + u' ';
        if (const auto* card = block.kind.as<NoteBlockKind::LinkCard>()) kept += card->url().text() + u' ';
        if (const auto* table = block.kind.as<NoteBlockKind::Table>()) {
            kept += table->table().header.join(u' ') + u' ';
            for (const QStringList& row : table->table().rows) kept += row.join(u' ') + u' ';
        }
    }
    return kept;
}

// The words of a file that its note, read, saved and read again, holds fewer of.
inline QStringList lostMarkdownWords(const QString& file) {
    const NoteDocument saved = NoteMarkdown::parse(NoteMarkdown::markdown(NoteMarkdown::parse(file)));
    const QHash<QString, int> after = markdownWords(documentWords(saved));
    QStringList lost;
    // The dialect's tags are markup, not words: read, they become styles and line breaks.
    // So are list numbers: a list counts on from its first number, however the file numbered it
    // (the start number itself is checked where lists are read).
    static const QRegularExpression tags(QStringLiteral(R"(</?(?:br|u|b|i|s|mark) ?/?>)"));
    static const QRegularExpression listNumbers(QStringLiteral(R"(^[ \t>]*\d{1,9}[.)](?=[ \t]|$))"),
                                                QRegularExpression::MultilineOption);
    const QHash<QString, int> before =
        markdownWords(QString(file).replace(tags, QStringLiteral(" ")).replace(listNumbers, QStringLiteral(" ")));
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key()) < it.value()) lost.append(it.key());
    lost.sort();
    return lost;
}

}  // namespace quillory::test
