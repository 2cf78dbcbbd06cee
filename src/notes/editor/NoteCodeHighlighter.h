#pragma once

#include <QChar>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace quillory {

// The rules of one code language. The keyword sets are built once and shared.
struct NoteCodeGrammar {
    enum class Token { keyword, string, comment, number, type };

    QSet<QString> keywords;
    QList<QString> lineCommentPrefixes;
    QSet<char16_t> quoteCharacters;
    bool keywordsIgnoreCase = false;
    bool capitalizedWordsAreTypes = false;
    QHash<char16_t, Token> prefixTokens;
};

// Colours one line of code at a time: comments and strings never run onto the next line.
namespace NoteCodeHighlighter {

using Token = NoteCodeGrammar::Token;

struct Range {
    qsizetype location = 0;  // UTF-16 units of the code passed in
    qsizetype length = 0;
    Token token = Token::keyword;
    bool operator==(const Range&) const = default;
};

// Swift, Python, JavaScript/TypeScript, JSON, SQL or shell by the lower-cased name, untrimmed: a
// fence's info text names its language by its first word (`codeFenceLanguage`), not as a whole.
std::optional<NoteCodeGrammar> grammar(const std::optional<QString>& language);
// The coloured ranges of `code`, in order and not overlapping; empty without a grammar.
QList<Range> tokens(const QString& code, const std::optional<QString>& language);
// The token's colour in the current appearance, or in the one asked for.
QColor color(Token token);
QColor color(Token token, bool dark);

}  // namespace NoteCodeHighlighter

}  // namespace quillory
