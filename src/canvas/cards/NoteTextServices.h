#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// What the sticky views take from the note text system and its code blocks, kept as small as
// they need until that system has its own home.
namespace quillory {

// The system symbol of a callout kind (compared upper-cased); "info.circle" for any other kind.
QString calloutSymbolName(const QString& kind);

// The background of highlighted text, by appearance.
QColor noteHighlightColor(bool dark);

namespace NoteCodeHighlighter {

enum class Token { keyword, string, comment, number, type };

struct Range {
    qsizetype location = 0;  // UTF-16 units
    qsizetype length = 0;
    Token token = Token::keyword;
    bool operator==(const Range&) const = default;
};

// The coloured pieces of `code` in the grammar of `language`; none for a language without one.
QList<Range> tokens(const QString& code, const std::optional<QString>& language);

}  // namespace NoteCodeHighlighter

QColor noteCodeTokenColor(NoteCodeHighlighter::Token token, bool dark);

}  // namespace quillory
