/*
 * Turns a piece of code into ranges of UTF-16 units, each with a token kind, and gives the colour
 * for each kind. `tokens` asks `grammar` for the rules of the language, then walks the code once
 * from left to right; what it recognises as a comment, string, prefixed name or word is consumed
 * whole, so nothing inside it is looked at again. No state passes from one call to the next: the
 * shared parts are constant tables built on first use. The appearance matters in the one-argument
 * `color` alone, not in the ranges.
 */
#include "notes/editor/NoteCodeHighlighter.h"

#include "model/Text.h"
#include "ui/kit/Appearance.h"

namespace quillory::NoteCodeHighlighter {

namespace {

// Empty parts are skipped, so a stray double space in a list would not put an empty word in the
// set.
QSet<QString> words(const char* list) {
    QSet<QString> set;
    for (const QString& word : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts)) set.insert(word);
    return set;
}

const QSet<QString>& swiftKeywords() {
    // Built on the first call and kept; the grammars take implicitly shared copies, so asking for
    // one does not build the words again.
    static const QSet<QString> set = words(
        "actor any as associatedtype async await break case catch class continue default defer deinit do else "
        "enum extension fallthrough false fileprivate final for func guard if import in init inout internal is "
        "lazy let mutating nil nonisolated open operator override private protocol public repeat rethrows return "
        "self Self some static struct subscript super switch throw throws true try typealias var weak where while");
    return set;
}

const QSet<QString>& pythonKeywords() {
    static const QSet<QString> set = words(
        "False None True and as assert async await break class continue def del elif else except finally for "
        "from global if import in is lambda nonlocal not or pass raise return self try while with yield");
    return set;
}

const QSet<QString>& scriptKeywords() {
    static const QSet<QString> set = words(
        "abstract as async await break case catch class const continue debugger default delete do else enum "
        "export extends false finally for from function if implements import in instanceof interface let new "
        "null of private protected public readonly return static super switch this throw true try type typeof "
        "undefined var void while yield");
    return set;
}

const QSet<QString>& sqlKeywords() {
    // These have to stay lower case: the grammar ignores case by lower-casing the word from the
    // code before it looks here.
    static const QSet<QString> set = words(
        "add all alter and as asc between by case create delete desc distinct drop else end exists false from "
        "full group having in index inner insert into is join left like limit not null offset on or order outer "
        "primary references right select set table then true union update values when where with");
    return set;
}

const QSet<QString>& shellKeywords() {
    static const QSet<QString> set = words(
        "case do done elif else esac export fi for function if in local readonly return select then until while");
    return set;
}

// True for either half of a pair. `isWordUnit` judges a single unit and cannot classify such a
// character, so the scan counts both halves as part of a word.
bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool isWordUnit(char16_t unit) { return unit == u'_' || text::isLetterMarkOrNumber(char32_t(unit)); }
bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// Needs a word that is not empty. The first comparison rules out characters without case, such as
// the underscore of `_Foo`; the second rules out lower-case ones. A surrogate pair is taken as one
// character.
bool isUpperCaseStart(const QString& word) {
    const QString first = word.first(word.front().isHighSurrogate() && word.size() > 1 ? 2 : 1);
    return first.toLower() != first && first.toUpper() == first;
}

}  // namespace

std::optional<NoteCodeGrammar> grammar(const std::optional<QString>& language) {
    if (!language) return std::nullopt;
    const QString name = language->toLower();
    // What a branch leaves unset stays empty or off: JSON, for one, gets no comments, no types and
    // no prefixes.
    NoteCodeGrammar g;
    if (name == u"swift") {
        g.keywords = swiftKeywords();
        g.lineCommentPrefixes = {QStringLiteral("//")};
        g.quoteCharacters = {u'"'};
        g.capitalizedWordsAreTypes = true;
        g.prefixTokens = {{u'@', Token::keyword}};
    } else if (name == u"python" || name == u"py") {
        g.keywords = pythonKeywords();
        g.lineCommentPrefixes = {QStringLiteral("#")};
        g.quoteCharacters = {u'"', u'\''};
        g.capitalizedWordsAreTypes = true;
        g.prefixTokens = {{u'@', Token::keyword}};
    } else if (name == u"javascript" || name == u"js" || name == u"jsx" || name == u"typescript" || name == u"ts" ||
               name == u"tsx") {
        g.keywords = scriptKeywords();
        g.lineCommentPrefixes = {QStringLiteral("//")};
        g.quoteCharacters = {u'"', u'\'', u'`'};
        g.capitalizedWordsAreTypes = true;
    } else if (name == u"json") {
        g.keywords = {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("null")};
        g.quoteCharacters = {u'"'};
    } else if (name == u"sql") {
        g.keywords = sqlKeywords();
        g.lineCommentPrefixes = {QStringLiteral("--")};
        g.quoteCharacters = {u'"', u'\''};
        g.keywordsIgnoreCase = true;
    } else if (name == u"bash" || name == u"sh" || name == u"shell" || name == u"zsh") {
        g.keywords = shellKeywords();
        g.lineCommentPrefixes = {QStringLiteral("#")};
        g.quoteCharacters = {u'"', u'\''};
        // Colours `$HOME` and `${HOME}` as a whole, sign and braces included.
        g.prefixTokens = {{u'$', Token::type}};
    } else {
        return std::nullopt;
    }
    return g;
}

QList<Range> tokens(const QString& code, const std::optional<QString>& language) {
    const std::optional<NoteCodeGrammar> g = grammar(language);
    QList<Range> result;
    if (!g) return result;
    const qsizetype n = code.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(code.utf16());
    qsizetype i = 0;
    // Every pass either ends the loop or moves `i` forward by at least one unit, past whatever it
    // appended. This is what keeps the ranges in order and apart.
    while (i < n) {
        const char16_t c = units[i];
        const qsizetype start = i;
        const QStringView rest = QStringView(code).sliced(i);
        bool isComment = false;
        // Tested before anything else at each position. A prefix inside a string is not met here,
        // as the string was already skipped whole: `"a//b"` stays one string in Swift.
        for (const QString& prefix : g->lineCommentPrefixes) {
            if (rest.startsWith(prefix)) {
                isComment = true;
                break;
            }
        }
        if (isComment) {
            // Takes all that is left, line breaks too, so the caller has to pass one line at a
            // time.
            result.append({start, n - start, Token::comment});
            break;
        }
        if (!isSurrogate(c)) {
            if (g->quoteCharacters.contains(c)) {
                qsizetype j = start + 1;
                while (j < n) {
                    if (units[j] == c) break;
                    // A backslash takes the next unit with it, so an escaped quote does not close
                    // the string. In `"a\"b"` the index goes 1, 2, 4, 5 and the range is 6 units
                    // long.
                    j += units[j] == u'\\' ? 2 : 1;
                }
                // Without a closing quote `j` ends at `n`, or at `n + 1` after a final backslash;
                // the minimum keeps the range inside the code. `"ab` gives 3 units.
                const qsizetype end = std::min(n, j + 1);
                result.append({start, end - start, Token::string});
                i = end;
                continue;
            }
            if (!g->prefixTokens.isEmpty()) {
                const auto prefixed = g->prefixTokens.constFind(c);
                if (prefixed != g->prefixTokens.cend()) {
                    qsizetype k = start + 1;
                    // A prefix counts when a word or an opening brace follows directly. A lone `@`
                    // or `$` falls through to the test below and gets no colour.
                    const bool opens = k < n && (isSurrogate(units[k]) || isWordUnit(units[k]) || units[k] == u'{');
                    if (opens) {
                        while (k < n && (isSurrogate(units[k]) || isWordUnit(units[k]) || units[k] == u'{' ||
                                         units[k] == u'}'))
                            ++k;
                        result.append({start, k - start, *prefixed});
                        i = k;
                        continue;
                    }
                }
            }
            if (!isWordUnit(c)) {
                i = start + 1;
                continue;
            }
        }
        qsizetype k = start + 1;
        // A leading digit decides for the whole run, and a dot continues numbers but not words:
        // `3.14` and `0xFF` are one number each, while `a.b` is two words.
        const bool numeric = isDigit(c);
        while (k < n && (isSurrogate(units[k]) || isWordUnit(units[k]) || (units[k] == u'.' && numeric))) ++k;
        if (numeric) {
            result.append({start, k - start, Token::number});
        } else {
            const QString word = code.sliced(start, k - start);
            // Keywords go before the capital letter test, so `Self` in Swift and `None` in Python
            // are keywords and not types. A word that is neither gets no range.
            if (g->keywords.contains(g->keywordsIgnoreCase ? word.toLower() : word))
                result.append({start, k - start, Token::keyword});
            else if (g->capitalizedWordsAreTypes && isUpperCaseStart(word))
                result.append({start, k - start, Token::type});
        }
        i = k;
    }
    return result;
}

QColor color(Token token, bool dark) {
    // Indexed by the value of the token, so the rows must follow the order of the `Token`
    // enumerators, and a new enumerator needs a row here.
    static const struct {
        QColor light, dark;
    } colors[] = {
        {QColor(0x9B, 0x23, 0x93), QColor(0xFC, 0x5F, 0xA3)},  // keyword
        {QColor(0xC4, 0x1A, 0x16), QColor(0xFC, 0x6A, 0x5D)},  // string
        {QColor(0x5D, 0x6C, 0x79), QColor(0x7F, 0x8C, 0x98)},  // comment
        {QColor(0x1C, 0x00, 0xCF), QColor(0xD0, 0xBF, 0x69)},  // number
        {QColor(0x0B, 0x4F, 0x79), QColor(0x5D, 0xD8, 0xFF)},  // type
    };
    const auto& pair = colors[int(token)];
    return dark ? pair.dark : pair.light;
}

// Reads the appearance at each call and keeps nothing, so a colour obtained earlier does not
// follow a later change between light and dark.
QColor color(Token token) { return color(token, Appearance::current().isDark()); }

}  // namespace quillory::NoteCodeHighlighter
