/*
 * Builds expected note values in a few words and lets Qt Test print and store them. The block
 * builders all go through the two `block` overloads, one taking finished runs and one taking plain
 * text, and `doc` gathers their blocks. The `toString` specializations at the end hand a value to
 * `describe`, whose text then appears when a comparison fails.
 */
#pragma once

#include "model/Url.h"
#include "model/note/NoteDocument.h"
#include "support/TestMetaTypes.h"

#include <QtTest/QtTest>

// Short builders for note values in tests, and readable failure output.
namespace quillory::test {

// Styles combine in braces: `run(text, {B, I})` is both bold and italic.
inline constexpr auto B = NoteInlineStyle::bold;
inline constexpr auto I = NoteInlineStyle::italic;
inline constexpr auto U = NoteInlineStyle::underline;
inline constexpr auto S = NoteInlineStyle::strikethrough;
inline constexpr auto C = NoteInlineStyle::code;
inline constexpr auto H = NoteInlineStyle::highlight;

// The parse result is dereferenced unchecked, so the text must be a URL that parses.
inline Url url(const QString& text) { return *Url::parse(text); }

inline NoteRun run(const QString& text, NoteInlineStyle style = {}, std::optional<Url> link = {}) {
    return NoteRun{text, style, std::move(link)};
}

inline NoteBlock block(NoteBlockKind kind, QList<NoteRun> runs = {}) { return NoteBlock{std::move(kind), std::move(runs)}; }
// Empty text gives a block with no runs, not one holding an empty run. A blank line is therefore
// written `paragraph(u""_qs)`, and a fence with nothing in it `code({})`.
inline NoteBlock block(NoteBlockKind kind, const QString& text) {
    return NoteBlock{std::move(kind), text.isEmpty() ? QList<NoteRun>{} : QList<NoteRun>{run(text)}};
}
inline NoteBlock paragraph(const QString& text) { return block(NoteBlockKind::paragraph(), text); }
inline NoteBlock paragraph(QList<NoteRun> runs) { return block(NoteBlockKind::paragraph(), std::move(runs)); }
inline NoteBlock heading(int level, const QString& text) { return block(NoteBlockKind::heading(level), text); }
inline NoteBlock item(NoteListKind kind, int level, const QString& text, bool checked = false) {
    return block(NoteBlockKind::listItem(kind, level, checked), text);
}
inline NoteBlock bullet(int level, const QString& text) { return item(NoteListKind::bullet, level, text); }
inline NoteBlock numbered(int level, const QString& text) { return item(NoteListKind::numbered, level, text); }
inline NoteBlock checklist(int level, const QString& text, bool checked) {
    return item(NoteListKind::checklist, level, text, checked);
}
inline NoteBlock callout(const QString& kind, const QString& text) { return block(NoteBlockKind::callout(kind), text); }
inline NoteBlock quote(const QString& text) { return block(NoteBlockKind::quote(), text); }
inline NoteBlock code(const QString& text, std::optional<QString> language = {}) {
    return block(NoteBlockKind::codeBlock(std::move(language)), text);
}
inline NoteBlock divider() { return block(NoteBlockKind::divider()); }
inline NoteBlock image(const QUuid& id, const QString& alt = {}, std::optional<double> width = {}) {
    return block(NoteBlockKind::image(id, alt, width));
}

inline NoteDocument doc(QList<NoteBlock> blocks) { return NoteDocument{std::move(blocks)}; }

QString describe(const NoteRun& run);
QString describe(const NoteBlock& block);
QString describe(const NoteDocument& document);
QString describe(const QList<NoteRun>& runs);

}  // namespace quillory::test

namespace QTest {
// Qt Test frees the returned text with `delete[]`, which is why it is copied by `qstrdup`. These
// specializations must be seen before the first comparison of their type, so they belong in the
// header.
template <>
inline char* toString(const quillory::NoteDocument& d) { return qstrdup(quillory::test::describe(d).toUtf8().constData()); }
template <>
inline char* toString(const quillory::NoteBlock& b) { return qstrdup(quillory::test::describe(b).toUtf8().constData()); }
template <>
inline char* toString(const QList<quillory::NoteRun>& r) {
    return qstrdup(quillory::test::describe(r).toUtf8().constData());
}
// Goes through a plain list, so a block's own runs print just like a `QList` of runs.
template <>
inline char* toString(const quillory::NoteRuns& r) {
    return qstrdup(quillory::test::describe(r.toList()).toUtf8().constData());
}
}  // namespace QTest

// Lets these types travel in a `QVariant`, as the columns of a data-driven test do. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(quillory::NoteBlock)
Q_DECLARE_METATYPE(QList<quillory::NoteRun>)
