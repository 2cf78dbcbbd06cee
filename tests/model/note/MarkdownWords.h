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

// Every text a document holds: run texts and links, list numbers, fence info, callout kinds,
// image alt texts, link cards and table cells.
inline QString documentWords(const NoteDocument& document) {
    QString kept;
    NoteListNumbering numbering;
    for (const NoteBlock& block : document.blocks) {
        const auto* item = block.kind.as<NoteBlockKind::ListItem>();
        if (const auto number = numbering.next(item ? NoteListEntry{item->kind, item->level, item->start} : NoteListEntry{}))
            kept += QString::number(*number) + u' ';
        kept += block.plainText() + u' ';
        for (const NoteRun& run : block.runs)
            if (run.link) kept += run.link->text() + u' ';
        if (const auto* fence = block.kind.as<NoteBlockKind::CodeBlock>()) kept += fence->language.value_or(QString()) + u' ';
        if (const auto* callout = block.kind.as<NoteBlockKind::Callout>()) kept += callout->kind + u' ';
        if (const auto* image = block.kind.as<NoteBlockKind::Image>()) kept += image->alt() + u' ';
        if (const auto* card = block.kind.as<NoteBlockKind::LinkCard>()) kept += card->url.text() + u' ';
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
    const QHash<QString, int> before = markdownWords(file);
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key()) < it.value()) lost.append(it.key());
    lost.sort();
    return lost;
}

}  // namespace quillory::test
