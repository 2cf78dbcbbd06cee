#pragma once

#include "model/note/NoteDocument.h"
#include "model/note/NoteTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The note's Markdown dialect: its only stored and exchanged form.
namespace quillory::NoteMarkdown {

// Writer: the document is normalised first; the text ends with one "\n" unless it is empty.
QString markdown(const NoteDocument& document);
// The same as UTF-8, as it is stored, without the whole text in between.
QByteArray markdownUtf8(const NoteDocument& document);
// The same handed to `write` in pieces of whole blocks, in order, so a long note is never held
// written whole; once `write` answers false the rest is not handed over.
void writeMarkdownUtf8(const NoteDocument& document, const std::function<bool(QByteArrayView)>& write);
// Markdown of copied blocks, or none when plain text carries everything.
std::optional<QString> markdownForPasteboard(const QList<NoteBlock>& blocks);

// Reader: any text gives a normalised document; unrecognised lines are paragraph text.
NoteDocument parse(const QString& text);
NoteDocument parse(QString&& text);
// A stored file's bytes, decoded line by line: strict UTF-8 (none when not valid), a leading
// byte-order mark dropped. The whole text is never held decoded beside its bytes.
std::optional<NoteDocument> parseUtf8(QByteArrayView bytes);
// As above, releasing the bytes once they are read, before the blocks are finished.
std::optional<NoteDocument> parseUtf8(QByteArray&& bytes);
// A text read in place of the bytes from `from` to `to` (its line breaks end lines as theirs
// do): `from` is where a line starts and `to` is at a line break or the end.
struct LineReplacement {
    qsizetype from = 0;
    qsizetype to = 0;
    QString text;
};
// As above, with each of `replaced` (in order, apart) read in place of its bytes.
std::optional<NoteDocument> parseUtf8(QByteArray&& bytes, const QList<LineReplacement>& replaced);
// Whether pasted plain text should be read as Markdown.
bool looksLikeMarkdown(const QString& text);

// Inline reader: one block's text (lines joined, U+2028 for line breaks) to runs, unmerged.
QList<NoteRun> parseInline(QStringView text);

// Pieces of the writer, for callers that write single blocks or runs.
QString blockMarkdown(const NoteBlock& block, std::optional<int> listNumber);
QString inlineMarkdown(const QList<NoteRun>& runs);
QString runMarkdown(const NoteRun& run, bool tagForm);
QString taggedRunMarkdown(const NoteRun& run);
QString escapeText(QStringView text);
QString codeSpan(QStringView text);
QString codeFence(const QStringList& lines, const std::optional<QString>& language);
QList<NoteRun> normalizedRuns(const QList<NoteRun>& runs);
// The runs as the written form can carry them: normalised, with the written styles only, and
// every change of style or link moved off a character that would take its marks in (inside a
// character, a prepended sign before it, a combining mark after it) where nothing leaves the
// marks room. What the writer writes reads back as these runs.
NoteRuns markableRuns(const NoteRuns& runs);
QString escapeLineStarts(QStringView text);
QString escapeLineStart(QStringView line);
QString quoted(QStringView text);
// A link's address as the writer puts it between "(" and ")": as it is, except for the forms
// the link syntax cannot carry as they are (a parenthesis without a partner or after a
// backslash, a backtick, a backslash at the end), which are written so that the reader
// takes them back.
QString linkTarget(QStringView address);

// Table lines (the table's own writer is NoteTable::markdown).
bool containsTablePipe(QStringView line);
QStringList tableCells(QStringView line);
std::optional<QList<NoteTable::Alignment>> tableDelimiterRow(QStringView line);
// label: "column widths" or "row heights"
std::optional<QList<std::optional<double>>> tableSizeComment(QStringView label, QStringView line);
std::optional<QList<QList<NoteTable::Alignment>>> tableCellAlignmentsComment(QStringView line);

}  // namespace quillory::NoteMarkdown
