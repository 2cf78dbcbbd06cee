/*
 * Finds string literals in a tree of C++ sources that are used as symbol names, and says for each
 * how the use was recognised. There is no real parser: each file becomes a flat token list, and
 * the rest works on token indices and bracket matching. The Scanner constructor reads the files,
 * marks class bodies and indexes fields, function parameters and lambdas by simple name. uses()
 * then walks the literals and judges each by its surroundings. Indexing has to be complete first,
 * because the struct or function that explains a literal may be declared in another file.
 */
#include "SymbolNameScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace quillory::test {

namespace {

// ---- tokens

struct Token {
    enum class Kind { identifier, string, number, punctuation };
    Kind kind;
    // For a string this is the content between the quotes, without prefix or quotes, so it can be
    // matched directly against a name pattern.
    QString text;
    // Counted from 1; a raw string over several lines carries the line it opens on.
    int line;
};

bool isIdentifierStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentifierPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The tokens of one C++ file: comments and preprocessor lines left out, string literals read
// with their escapes kept as written, raw strings whole.
QList<Token> tokenize(const QString& source) {
    QList<Token> tokens;
    const qsizetype n = source.size();
    int line = 1;
    // True until something other than blanks is met on a line, so an indented # still starts a
    // preprocessor line while a # further along does not.
    bool lineStart = true;
    // Group 1 is the delimiter, which is needed to build the closing sequence: for R"x(a)x" it is
    // x, and the literal ends at )x" and not at the first quote.
    static const QRegularExpression rawOpen(QStringLiteral(R"(^(?:u8|u|U|L)?R"([^(\s]*)\()"));
    static const QRegularExpression stringOpen(QStringLiteral(R"(^(?:u8|u|U|L)?")"));
    // Joined so that later tests for a single "=", ":" or ">" are not met by "==", "::" or "->".
    // ">>" is left out on purpose of the angle counting: the end of QList<QList<int>> must give
    // two ">" tokens.
    static const QStringList pairs{QStringLiteral("::"), QStringLiteral("->"), QStringLiteral("=="),
                                   QStringLiteral("!="), QStringLiteral("<="), QStringLiteral(">="),
                                   QStringLiteral("&&"), QStringLiteral("||")};
    for (qsizetype i = 0; i < n;) {
        const QChar c = source[i];
        if (c == u'\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\r') {
            ++i;
            continue;
        }
        if (lineStart && c == u'#') {
            while (i < n && source[i] != u'\n') {
                // A backslash before the newline continues the directive, so that newline is
                // counted and stepped over here. The newline that ends the directive is left in
                // place for the branch above, which counts it and sets lineStart again.
                if (source[i] == u'\\' && i + 1 < n && source[i + 1] == u'\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (source.mid(i, 2) == u"//") {
            while (i < n && source[i] != u'\n') ++i;
            continue;
        }
        if (source.mid(i, 2) == u"/*") {
            qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            // A comment that is never closed runs to the end of the source.
            end = end < 0 ? n : end + 2;
            line += int(QStringView(source).mid(i, end - i).count(u'\n'));
            i = end;
            continue;
        }
        // Both patterns are anchored to the start and only look at an opening, so a short window
        // will do and matching does not scan the rest of the file for every token.
        const QStringView ahead = QStringView(source).mid(i, 40);
        // Raw strings go first. The plain string pattern does not know the R, so it would be read
        // as an identifier and the quote after it as an ordinary string that ends too early.
        if (const auto raw = rawOpen.match(ahead); raw.hasMatch()) {
            const QString close = u')' + raw.captured(1) + u'"';
            const qsizetype start = i + raw.capturedLength();
            qsizetype end = source.indexOf(close, start);
            if (end < 0) end = n;
            tokens.append({Token::Kind::string, source.mid(start, end - start), line});
            // Added after the token is stored, so the token keeps its opening line while the
            // tokens behind it are still numbered correctly.
            line += int(QStringView(source).mid(i, end - i).count(u'\n'));
            i = end + close.size();
            continue;
        }
        if (const auto string = stringOpen.match(ahead); string.hasMatch()) {
            qsizetype j = i + string.capturedLength();
            QString text;
            while (j < n && source[j] != u'"') {
                // Takes the backslash along and then the escaped character, so \" does not end the
                // string and both characters stay in the text.
                if (source[j] == u'\\' && j + 1 < n) text += source[j++];
                text += source[j++];
            }
            tokens.append({Token::Kind::string, text, line});
            i = j + 1;
            continue;
        }
        // Numbers take their digit separators along, so a quote here opens a character literal
        // (after its prefix, as in u'.').
        if (c == u'\'') {
            // Character literals are skipped without a token. If they were not, a quote or bracket
            // in one, as in u'"' or u'{', would open a string or upset the bracket depth. A
            // backslash skips two characters, so the inner quote of '\'' does not end it.
            qsizetype j = i + 1;
            while (j < n && source[j] != u'\'') j += source[j] == u'\\' ? 2 : 1;
            i = j + 1;
            continue;
        }
        if (isIdentifierStart(c)) {
            qsizetype j = i;
            while (j < n && isIdentifierPart(source[j])) ++j;
            tokens.append({Token::Kind::identifier, source.mid(i, j - i), line});
            i = j;
            continue;
        }
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (source[j].isLetterOrNumber() || source[j] == u'.' || source[j] == u'\'')) ++j;
            tokens.append({Token::Kind::number, source.mid(i, j - i), line});
            i = j;
            continue;
        }
        const QString two = source.mid(i, 2);
        if (pairs.contains(two)) {
            tokens.append({Token::Kind::punctuation, two, line});
            i += 2;
            continue;
        }
        tokens.append({Token::Kind::punctuation, QString(c), line});
        ++i;
    }
    return tokens;
}

// The kind is checked as well as the text, so a string literal whose content is a bracket does not
// count as one.
bool isOpen(const Token& t) {
    return t.kind == Token::Kind::punctuation && (t.text == u"(" || t.text == u"{" || t.text == u"[");
}
bool isClose(const Token& t) {
    return t.kind == Token::Kind::punctuation && (t.text == u")" || t.text == u"}" || t.text == u"]");
}
bool is(const Token& t, QStringView text) { return t.text == text; }

// `open` must be the index of an opening bracket. All three bracket kinds share one depth, so in
// f(a[0]) the search from token 1 passes the square brackets and returns token 6. An unclosed
// bracket gives the last token, which keeps the result a valid index.
int matchClose(const QList<Token>& toks, int open) {
    int depth = 0;
    for (int j = open; j < toks.size(); ++j) {
        if (isOpen(toks[j])) ++depth;
        else if (isClose(toks[j]) && --depth == 0) return j;
    }
    return int(toks.size()) - 1;
}

// The mirror of matchClose, but -1 when nothing matches, so callers must test the result before
// they look at the tokens in front of it.
int matchOpen(const QList<Token>& toks, int close) {
    int depth = 0;
    for (int j = close; j >= 0; --j) {
        if (isClose(toks[j])) ++depth;
        else if (isOpen(toks[j]) && --depth == 0) return j;
    }
    return -1;
}

// The pieces between `open` and `close` split at top-level commas (angle brackets of template
// arguments counted), as token indices.
QList<QList<int>> splitAtCommas(const QList<Token>& toks, int open, int close) {
    // Each part's position is its argument index. For (const QHash<QString, int>& a, int b) there
    // are two parts, since the first comma lies inside angle brackets.
    QList<QList<int>> parts;
    QList<int> current;
    int depth = 0, angles = 0;
    for (int j = open + 1; j < close; ++j) {
        const Token& t = toks[j];
        if (isOpen(t)) ++depth;
        else if (isClose(t)) --depth;
        else if (depth == 0 && is(t, u"<")) ++angles;
        else if (depth == 0 && is(t, u">") && angles > 0) --angles;
        else if (depth == 0 && angles == 0 && is(t, u",")) {
            parts.append(current);
            current.clear();
            continue;
        }
        current.append(j);
    }
    // Empty brackets give no parts at all, while a piece left empty beside a comma is kept so that
    // the parts after it hold their positions.
    if (!current.isEmpty() || !parts.isEmpty()) parts.append(current);
    return parts;
}

// A declared name and its type, as in a parameter or a data member.
struct Declared {
    QString name;
    QString type;
};

// The name and type of a declaration ("const QString& symbol = {}"); none for what declares
// nothing (an argument of a call).
std::optional<Declared> declaredIn(const QList<Token>& toks, const QList<int>& part) {
    // A default value or initializer is cut off first, or its identifiers would be taken for the
    // name.
    int end = 0;
    while (end < part.size() && !is(toks[part[end]], u"=") && !is(toks[part[end]], u"{")) ++end;
    int last = -1, identifiers = 0;
    for (int k = 0; k < end; ++k)
        if (toks[part[k]].kind == Token::Kind::identifier) {
            last = k;
            ++identifiers;
        }
    // A declaration needs at least a type word and a name. The last identifier is the name and the
    // tokens before it are the type, so "const QString& symbol = {}" gives "symbol" with the type
    // "const QString &". A lone identifier, as in f(x), gives none.
    if (identifiers < 2) return std::nullopt;
    QStringList type;
    for (int k = 0; k < last; ++k) type.append(toks[part[k]].text);
    return Declared{toks[part[last]].text, type.join(u' ')};
}

// `open` and `close` are the token indices of the braces of the body.
struct ClassBody {
    int open, close;
    QString name;
};

struct Source {
    QString file;
    QList<Token> toks;
    QList<ClassBody> classes;

    // The innermost class or struct around token `i`.
    QString owner(int i) const {
        // Of the bodies around the token, the one that opens last is the innermost. The bounds are
        // strict, so asking about a class's own opening brace gives the class around it, which
        // index() uses to find the owner of a nested struct.
        const ClassBody* best = nullptr;
        for (const ClassBody& body : classes)
            if (body.open < i && i < body.close && (!best || body.open > best->open)) best = &body;
        return best ? best->name : QString();
    }
};

using Parameters = QList<std::optional<Declared>>;

// The parameters keep their call positions; a position where no declaration was recognised holds
// nullopt and does not move the others.
struct Function {
    QString file, owner;
    Parameters parameters;
};

struct Struct {
    QString file, owner;
    QList<Declared> fields;
};

// One possible reading of a braced list. `variable` is empty when the list goes into no named
// thing, and `owner` is the class in which structsOf looks first for the type.
struct Typed {
    QString type, variable, owner;
};

// Words that can stand before a "(" without naming a function. index() records no parameters for
// them, and functionOf() climbs past their blocks to the function outside.
const QSet<QString>& keywords() {
    static const QSet<QString> words{QStringLiteral("if"),     QStringLiteral("for"),    QStringLiteral("while"),       QStringLiteral("switch"),     QStringLiteral("catch"),
                                     QStringLiteral("return"), QStringLiteral("sizeof"), QStringLiteral("decltype"),    QStringLiteral("static_cast"), QStringLiteral("const_cast"),
                                     QStringLiteral("alignof"), QStringLiteral("reinterpret_cast"), QStringLiteral("dynamic_cast")};
    return words;
}

// Calls that only wrap a literal into a string.
const QSet<QString>& wrappers() {
    static const QSet<QString> words{QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"), QStringLiteral("QLatin1StringView"),
                                     QStringLiteral("QString"),        QStringLiteral("u"),             QStringLiteral("tr"),
                                     QStringLiteral("QStringView"),    QStringLiteral("QAnyStringView"), QStringLiteral("fromUtf8"),
                                     QStringLiteral("fromLatin1")};
    return words;
}

// The whole name must match: "symbol", "systemImage" and "leadingSymbol" do, "symbolName" does
// not.
bool namesSymbol(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^(symbol|systemImage|[a-z][A-Za-z]*Symbol)$"));
    return pattern.match(name).hasMatch();
}

// "symbols", "spaceIcons", "icons": a list whose items are symbol names.
bool isListOfSymbols(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("(^|[a-z])([Ss]ymbols|[Ii]cons)$"));
    return pattern.match(name).hasMatch();
}

// The pattern is not anchored, so types with qualifiers and references pass, such as "const
// QString &" or "const char *".
bool isStringType(const QString& type) {
    static const QRegularExpression pattern(QStringLiteral("QString|char|QStringView|QAnyStringView|QLatin1String"));
    return pattern.match(type).hasMatch();
}

class Scanner {
public:
    explicit Scanner(const QString& root) {
        const QDir base(root);
        // QDirIterator does not sort, so the order of the findings from different files is not
        // fixed.
        QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // A file that cannot be opened is left out silently; its declarations and literals are
            // then missing from the result.
            if (!file.open(QIODevice::ReadOnly)) continue;
            Source source{base.relativeFilePath(path), tokenize(QString::fromUtf8(file.readAll())), {}};
            // Has to come before index(), which walks source.classes for the fields and asks
            // owner() for the class around each function.
            findClasses(source);
            sources_.append(std::move(source));
        }
        for (const Source& source : sources_) index(source);
    }

    QList<SymbolNameUse> uses() const {
        // Lower-case words and digits joined by single dots: "star.fill" passes, "Star", "a-b" and
        // ".fill" do not. A text such as "1.2" also has this shape, which is why a letter is asked
        // for separately.
        static const QRegularExpression shape(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
        static const QRegularExpression letter(QStringLiteral("[a-z]"));
        QList<SymbolNameUse> found;
        for (const Source& source : sources_) {
            for (int i = 0; i < source.toks.size(); ++i) {
                const Token& t = source.toks[i];
                if (t.kind != Token::Kind::string || !shape.match(t.text).hasMatch() || !letter.match(t.text).hasMatch())
                    continue;
                // An empty reason means the literal is not used as a symbol name. Every accepted
                // place is reported, so a name used twice appears twice.
                if (const QString how = whySymbol(source, i); !how.isEmpty())
                    found.append({t.text, source.file, t.line, how});
            }
        }
        return found;
    }

private:
    static void findClasses(Source& source) {
        const QList<Token>& toks = source.toks;
        for (int i = 0; i + 1 < toks.size(); ++i) {
            if (!is(toks[i], u"struct") && !is(toks[i], u"class")) continue;
            if (toks[i + 1].kind != Token::Kind::identifier) continue;
            // Runs over a base class list to whatever ends the head. Only a "{" makes a body; a
            // ";" is a forward declaration, and a bracket or "=" means the type is merely being
            // used, as in a parameter or a return type.
            int j = i + 2;
            while (j < toks.size() && !is(toks[j], u"{") && !is(toks[j], u";") && !is(toks[j], u"(") &&
                   !is(toks[j], u")") && !is(toks[j], u"="))
                ++j;
            if (j < toks.size() && is(toks[j], u"{")) source.classes.append({j, matchClose(toks, j), toks[i + 1].text});
        }
    }

    // The declared names of one member statement: "QString a, b{}, c = x".
    static QList<Declared> declarators(const QList<Token>& toks, const QList<int>& statement) {
        QList<QList<int>> parts;
        QList<int> current;
        int depth = 0, angles = 0;
        for (int x : statement) {
            const Token& t = toks[x];
            if (isOpen(t)) ++depth;
            else if (isClose(t)) --depth;
            else if (is(t, u"<")) ++angles;
            else if (is(t, u">")) angles = std::max(0, angles - 1);
            if (depth == 0 && angles == 0 && is(t, u",")) {
                parts.append(current);
                current.clear();
                continue;
            }
            current.append(x);
        }
        // Appended without a test, so there is always a first part to read the type from.
        parts.append(current);
        const auto first = declaredIn(toks, parts.constFirst());
        if (!first) return {};
        QList<Declared> names{*first};
        // Later declarators have no type of their own and take the one of the first. In "QString
        // a, b{}, c = x" the first identifier of each part is the name, so the third gives c and
        // not x.
        for (qsizetype k = 1; k < parts.size(); ++k)
            for (int x : parts[k])
                if (toks[x].kind == Token::Kind::identifier) {
                    names.append({toks[x].text, first->type});
                    break;
                }
        return names;
    }

    void index(const Source& source) {
        const QList<Token>& toks = source.toks;
        // A statement that begins with one of these words adds no field. Field positions are later
        // compared with positions in a braced list, so counting a static member or a nested type
        // would shift the fields after it.
        static const QSet<QString> skipped{QStringLiteral("using"),  QStringLiteral("static"),   QStringLiteral("friend"),   QStringLiteral("typedef"),
                                           QStringLiteral("enum"),   QStringLiteral("struct"),   QStringLiteral("class"),    QStringLiteral("template"),
                                           QStringLiteral("explicit"), QStringLiteral("virtual"), QStringLiteral("Q_OBJECT"), QStringLiteral("Q_PROPERTY")};
        static const QSet<QString> access{QStringLiteral("public"), QStringLiteral("private"), QStringLiteral("protected"), QStringLiteral("signals"), QStringLiteral("slots")};
        static const QSet<QString> qualifiers{QStringLiteral("const"), QStringLiteral("override"), QStringLiteral("noexcept"), QStringLiteral("final")};
        // Data members of every class and struct, in declaration order.
        for (const ClassBody& body : source.classes) {
            QList<Declared> fields;
            QList<int> statement;
            QList<bool> bodies;  // for each brace open at the top: a body (true) or an initializer
            int depth = 0;
            for (int k = body.open + 1; k < body.close; ++k) {
                const Token& t = toks[k];
                if (isOpen(t)) ++depth;
                else if (isClose(t)) --depth;
                if (depth == 0 && is(t, u";")) {
                    const QList<int> done = std::exchange(statement, {});
                    if (done.isEmpty() || skipped.contains(toks[done.constFirst()].text)) continue;
                    bool isFunction = false;
                    int angles = 0;
                    for (int x : done) {
                        const Token& w = toks[x];
                        // A "(" reached before any "=" or "{" marks a function declaration, unless
                        // it lies in template arguments: std::function<void(int)> done is a field.
                        // Stopping at the initializer keeps a call inside it from counting.
                        if (is(w, u"<")) ++angles;
                        else if (is(w, u">")) --angles;
                        else if (is(w, u"=") || is(w, u"{")) break;
                        else if (is(w, u"(") && angles <= 0) {
                            isFunction = true;
                            break;
                        }
                    }
                    if (!isFunction) fields += declarators(toks, done);
                    continue;
                }
                // Access labels end in a colon and not a semicolon; without this they would become
                // the first word of the next member's statement. Looking at the last word also
                // covers "public slots:".
                if (depth == 0 && is(t, u":") && !statement.isEmpty() && access.contains(toks[statement.constLast()].text)) {
                    statement.clear();
                    continue;
                }
                if (depth == 1 && is(t, u"{")) {
                    const Token& before = toks[k - 1];
                    // A name, "=" or ">" before the brace means an initializer, as in "QString
                    // a{}", and the statement goes on to its ";". After ")" or a word such as
                    // const it is a function body. A nested struct is taken for an initializer
                    // too, so it runs to its ";" and is dropped there by its first word.
                    const bool initializer = (before.kind == Token::Kind::identifier && !qualifiers.contains(before.text)) ||
                                             is(before, u"=") || is(before, u">");
                    bodies.append(!initializer);
                }
                statement.append(k);
                // A function body has no ";" behind it, so its statement ends at the brace.
                // takeLast() also drops the entry of an initializer, which keeps `bodies` in step
                // with the braces.
                if (depth == 0 && is(t, u"}") && !bodies.isEmpty() && bodies.takeLast()) statement.clear();
            }
            // Different classes may each have a struct of the same name, so the entries are
            // collected in a list and told apart by owner.
            structs_[body.name].append({source.file, source.owner(body.open), fields});
        }
        // Functions, constructors and lambdas with their parameters. Calls are read the same way
        // and declare nothing: their arguments name no parameter.
        for (int i = 1; i < toks.size(); ++i) {
            if (!is(toks[i], u"(")) continue;
            const Token& before = toks[i - 1];
            const int close = matchClose(toks, i);
            Parameters parameters;
            for (const QList<int>& part : splitAtCommas(toks, i, close)) parameters.append(declaredIn(toks, part));
            if (before.kind == Token::Kind::identifier && !keywords().contains(before.text)) {
                QString owner = source.owner(i);
                // For a member defined outside its class, as in Foo::bar(...), the qualifier names
                // the owner.
                if (i >= 3 && is(toks[i - 2], u"::") && toks[i - 3].kind == Token::Kind::identifier)
                    owner = toks[i - 3].text;
                // Declarations, definitions and calls of one name all add an entry, so a lookup
                // has to try each of them.
                functions_[before.text].append({source.file, owner, parameters});
            } else if (is(before, u"]")) {
                const int open = matchOpen(toks, i - 1);
                // Only a lambda assigned to a name can be looked up at a call. The file is part of
                // the key because such names are local; a later lambda of the same name in the
                // same file replaces the earlier one.
                if (open >= 2 && is(toks[open - 1], u"=") && toks[open - 2].kind == Token::Kind::identifier)
                    lambdas_[source.file + u'#' + toks[open - 2].text] = parameters;
            }
        }
    }

    // The innermost bracket open around `i` and the commas before `i` inside it; -1 commas when
    // statements lie between (a block, not a list).
    static std::pair<int, int> enclosing(const QList<Token>& toks, int i) {
        // Walks backwards and skips closed groups by depth. In f(a, g(b, c), "x") the literal
        // gives the bracket of f and 2 commas, because the comma inside g lies deeper. The comma
        // count is thus the argument's index.
        int depth = 0, commas = 0;
        for (int j = i - 1; j >= 0; --j) {
            const Token& t = toks[j];
            if (isClose(t)) {
                ++depth;
            } else if (isOpen(t)) {
                if (depth == 0) return {j, commas};
                --depth;
            } else if (depth == 0 && is(t, u",") && commas >= 0) {
                ++commas;
            } else if (depth == 0 && is(t, u";")) {
                // Once negative it stays so, because commas are only counted from zero up.
                commas = -1;
            }
        }
        return {-1, commas};
    }

    struct FunctionAt {
        QString name, returnType, owner;
    };

    // The named function whose body holds token `i`; nothing inside a lambda.
    static std::optional<FunctionAt> functionOf(const Source& source, int i) {
        const QList<Token>& toks = source.toks;
        static const QSet<QString> qualifiers{QStringLiteral("const"), QStringLiteral("override"), QStringLiteral("noexcept"), QStringLiteral("final"), QStringLiteral("mutable")};
        // Climbs one bracket at a time. A "{" behind the ")" of an if or a for is only a block, so
        // the search goes on outward until a brace follows the parameter list of a named function.
        for (int k = i;;) {
            const int open = enclosing(toks, k).first;
            if (open < 0) return std::nullopt;
            if (is(toks[open], u"{")) {
                int m = open - 1;
                while (m >= 0 && qualifiers.contains(toks[m].text)) --m;
                if (m >= 0 && is(toks[m], u")")) {
                    const int q = matchOpen(toks, m);
                    // A return inside a lambda does not return from the function around it, so the
                    // search ends here.
                    if (q > 0 && is(toks[q - 1], u"]")) return std::nullopt;
                    if (q > 0 && toks[q - 1].kind == Token::Kind::identifier && !keywords().contains(toks[q - 1].text)) {
                        FunctionAt function{toks[q - 1].text, {}, source.owner(q)};
                        int r = q - 2;
                        // For "QString Foo::name()" the owner is Foo; the loop below then steps
                        // over the qualifiers, so that the words left before them are the return
                        // type alone.
                        if (r >= 1 && is(toks[r], u"::")) function.owner = toks[r - 1].text;
                        while (r >= 1 && is(toks[r], u"::") && toks[r - 1].kind == Token::Kind::identifier) r -= 2;
                        QStringList type;
                        while (r >= 0 && !is(toks[r], u";") && !is(toks[r], u"}") && !is(toks[r], u"{") &&
                               !is(toks[r], u":") && !is(toks[r], u")"))
                            type.prepend(toks[r--].text);
                        function.returnType = type.join(u' ');
                        return function;
                    }
                }
            }
            k = open;
        }
    }

    QList<std::pair<QString, Parameters>> parametersOf(const QString& file, const QString& name) const {
        // A lambda of the same file hides functions of that name. Otherwise all functions of the
        // name are returned, whatever their class, since the call's tokens do not tell the type of
        // the object.
        if (const auto lambda = lambdas_.constFind(file + u'#' + name); lambda != lambdas_.constEnd())
            return {{QString(), *lambda}};
        QList<std::pair<QString, Parameters>> found;
        for (const Function& function : functions_.value(name)) found.append({function.owner, function.parameters});
        return found;
    }

    // The structs a type names ("Fields", "ToastSymbol::Fields", "const Description&"), the one of
    // `owner` first when the name alone is ambiguous.
    QList<std::pair<QString, Struct>> structsOf(const QString& type, const QString& owner) const {
        QList<std::pair<QString, Struct>> found;
        // Blanks around "::" are allowed because types are joined from tokens with spaces, as in
        // "ToastSymbol :: Fields".
        static const QRegularExpression qualified(QStringLiteral("([A-Za-z_]\\w*)\\s*::\\s*([A-Za-z_]\\w*)"));
        for (auto it = qualified.globalMatch(type); it.hasNext();) {
            const auto match = it.next();
            for (const Struct& s : structs_.value(match.captured(2)))
                if (s.owner == match.captured(1)) found.append({match.captured(2), s});
        }
        if (!found.isEmpty()) return found;
        static const QRegularExpression word(QStringLiteral("[A-Za-z_]\\w*"));
        QStringList words;
        // Prepended, so the words are tried from right to left and the first known struct decides.
        // In "QString , Description", the arguments of a map, Description is tried before the key
        // type.
        for (auto it = word.globalMatch(type); it.hasNext();) words.prepend(it.next().captured());
        for (const QString& name : words) {
            if (!structs_.contains(name)) continue;
            for (const Struct& s : structs_.value(name))
                if (!owner.isEmpty() && s.owner == owner) found.append({name, s});
            if (found.isEmpty())
                for (const Struct& s : structs_.value(name)) found.append({name, s});
            return found;
        }
        return found;
    }

    // The element type of a container type, or none.
    static std::optional<QString> elementOf(const QString& type) {
        static const QRegularExpression container(
            QStringLiteral("\\b(QList|QVector|QHash|QMap|QSet|vector|array|initializer_list)\\s*<(.*)>"));
        // The match is greedy up to the last ">", so a nested container stays whole: "QList <
        // QList < int > >" gives the inner list type.
        if (const auto match = container.match(type); match.hasMatch()) return match.captured(2);
        if (type.contains(QStringLiteral("QStringList"))) return QStringLiteral("QString");
        return std::nullopt;
    }

    // What the braced list opening at `open` may initialise: its type, the variable it goes
    // into and the class that type is read in.
    QList<Typed> braceTypes(const Source& source, int open, int depth = 0) const {
        const QList<Token>& toks = source.toks;
        // The limit bounds the recursion through nested lists.
        if (depth > 8 || open <= 0) return {};
        const Token& before = toks[open - 1];
        // The declared type before a variable, template arguments (with their commas) included.
        const auto typeBefore = [&](int r) {
            QStringList type;
            // Reads backwards, so ">" opens template arguments and "<" closes them. Inside them a
            // comma does not stop the walk, and "QHash<QString, int> sizes" keeps its full type.
            for (int angles = 0; r >= 0; --r) {
                const Token& t = toks[r];
                if (is(t, u">")) ++angles;
                else if (is(t, u"<")) --angles;
                else if (angles <= 0 && (is(t, u";") || is(t, u"{") || is(t, u"}") || is(t, u"(") || is(t, u",") ||
                                         is(t, u":")))
                    break;
                type.prepend(t.text);
            }
            return type.join(u' ');
        };
        if (is(before, u"return")) {
            const auto function = functionOf(source, open);
            return function ? QList<Typed>{{function->returnType, {}, function->owner}} : QList<Typed>{};
        }
        if (before.kind == Token::Kind::identifier) {
            // In "Fields{...}" the name is the type, in "Fields fields{...}" it is the variable.
            // An identifier in front suggests the second, except for return, new and const, which
            // the tokenizer also reads as identifiers.
            const bool typeName = structs_.contains(before.text) &&
                                  (open < 2 || toks[open - 2].kind != Token::Kind::identifier ||
                                   is(toks[open - 2], u"return") || is(toks[open - 2], u"new") ||
                                   is(toks[open - 2], u"const"));
            if (typeName) {
                const QString type = open >= 3 && is(toks[open - 2], u"::") ? toks[open - 3].text + QStringLiteral("::") + before.text
                                                                            : before.text;
                return {{type, {}, source.owner(open)}};
            }
            return {{typeBefore(open - 2), before.text, source.owner(open)}};
        }
        if (is(before, u"=") && open >= 2 && toks[open - 2].kind == Token::Kind::identifier)
            return {{typeBefore(open - 3), toks[open - 2].text, source.owner(open)}};
        if (is(before, u">")) {
            int q = open - 1, angles = 0;
            for (; q >= 0; --q) {
                if (is(toks[q], u">")) ++angles;
                else if (is(toks[q], u"<") && --angles == 0) break;
            }
            QStringList type;
            // Starts one token before the matching "<" to take in the template's name, as in
            // QList<QString>{...}.
            for (int r = std::max(0, q - 1); r < open; ++r) type.append(toks[r].text);
            return {{type.join(u' '), {}, source.owner(open)}};
        }
        const auto [outer, index] = enclosing(toks, open);
        // No list encloses the brace, or statements lie before it in the same block, so its
        // position means nothing.
        if (outer < 0 || index < 0) return {};
        QList<Typed> found;
        if (is(toks[outer], u"(") && outer > 0 && toks[outer - 1].kind == Token::Kind::identifier) {
            for (const auto& [owner, parameters] : parametersOf(source.file, toks[outer - 1].text))
                if (index < parameters.size() && parameters[index]) found.append({parameters[index]->type, parameters[index]->name, owner});
            return found;
        }
        if (is(toks[outer], u"{")) {
            for (const Typed& list : braceTypes(source, outer, depth + 1)) {
                // The items of a list named for symbols count whatever their type.
                if (!list.variable.isEmpty() && isListOfSymbols(list.variable)) {
                    // The type is left empty and the variable kept, which is enough for whySymbol
                    // to answer "list" for the literals inside.
                    found.append({{}, list.variable, list.owner});
                    continue;
                }
                if (const auto element = elementOf(list.type)) {
                    found.append({*element, list.variable, list.owner});
                    continue;
                }
                // A struct as the outer type: the inner list initialises the field at its own
                // position. A list longer than the fields yields nothing for the surplus.
                for (const auto& [name, s] : structsOf(list.type, list.owner))
                    if (index < s.fields.size()) found.append({s.fields[index].type, s.fields[index].name, s.owner});
            }
        }
        return found;
    }

    // "name" and "value" are too common to count alone, so the struct or its owner must mention a
    // symbol, as ToastSymbol does for its Fields. Leaving out the first letter matches both cases
    // of it.
    static bool fieldTakesSymbol(const QString& owner, const QString& structName, const Declared& field) {
        return namesSymbol(field.name) || ((field.name == u"name" || field.name == u"value") &&
                                           (owner.contains(u"ymbol") || structName.contains(u"ymbol")));
    }

    static bool parameterTakesSymbol(const QString& function, const QString& owner, const std::optional<Declared>& p) {
        // A position without a recognised declaration never counts, and unlike a field the
        // parameter must have a string type.
        if (!p || !isStringType(p->type)) return false;
        return namesSymbol(p->name) || ((p->name == u"name" || p->name == u"value") &&
                                        (function.contains(u"ymbol") || owner.contains(u"ymbol")));
    }

    // The literal with the calls that only make it a string around it.
    static int unwrapped(const QList<Token>& toks, int i) {
        // Moves to the wrapper's name and tries again, so QString(QLatin1String("star")) ends at
        // QString. The callers can then treat that token as if it were the bare literal.
        for (;;) {
            const int open = enclosing(toks, i).first;
            if (open > 0 && is(toks[open], u"(") && wrappers().contains(toks[open - 1].text)) {
                i = open - 1;
                continue;
            }
            return i;
        }
    }

    // Tries the nearest evidence first: an assignment, then a return, then the position in the
    // call or braced list around the literal. The result is the label reported with the use, or
    // empty for none.
    QString whySymbol(const Source& source, int literal) const {
        const QList<Token>& toks = source.toks;
        const int at = unwrapped(toks, literal);
        // An assignment in the same argument or statement: "symbol = ...", ".symbol = ...".
        for (int j = at - 1, depth = 0; j >= 0; --j) {
            const Token& t = toks[j];
            if (isClose(t)) {
                ++depth;
            } else if (isOpen(t)) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && (is(t, u",") || is(t, u";"))) {
                break;
            } else if (depth == 0 && is(t, u"=") && j > 0 && toks[j - 1].kind == Token::Kind::identifier &&
                       namesSymbol(toks[j - 1].text)) {
                return QStringLiteral("assigned");
            }
        }
        // A value returned by a function named for a symbol or an icon, calls around it included.
        static const QRegularExpression givesSymbol(QStringLiteral("ymbol|Icon"));
        for (int j = at - 1, depth = 0; j >= 0; --j) {
            const Token& t = toks[j];
            if (is(t, u")") || is(t, u"]") || is(t, u"}")) {
                ++depth;
            } else if (is(t, u"(") || is(t, u"[")) {
                // An unmatched "(" or "[" is crossed without going below zero, which lets the walk
                // leave the calls around the literal and reach the return. An enclosing "{" ends
                // it, and such a list is judged by its type further down.
                if (depth > 0) --depth;
            } else if (is(t, u"{")) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && is(t, u";")) {
                break;
            } else if (depth == 0 && is(t, u"return")) {
                const auto function = functionOf(source, j);
                if (function && givesSymbol.match(function->name).hasMatch()) return QStringLiteral("returned");
                break;
            }
        }
        const auto [open, index] = enclosing(toks, at);
        if (open < 0 || index < 0) return {};
        if (is(toks[open], u"(") && open > 0 && toks[open - 1].kind == Token::Kind::identifier) {
            const QString& callee = toks[open - 1].text;
            // For these functions the zero-based position of the symbol argument is fixed, and the
            // answer is final: a literal in another position is not looked up among the indexed
            // parameters.
            static const QHash<QString, int> kit{
                {QStringLiteral("paintSymbol"), 2}, {QStringLiteral("symbolImage"), 0}, {QStringLiteral("symbolIcon"), 0}, {QStringLiteral("hasSymbol"), 0}};
            if (const auto call = kit.constFind(callee); call != kit.constEnd())
                return index == *call ? QStringLiteral("kit") : QString();
            // One matching entry is enough, as overloads and functions of the same name in other
            // classes are not told apart.
            for (const auto& [owner, parameters] : parametersOf(source.file, callee))
                if (index < parameters.size() && parameterTakesSymbol(callee, owner, parameters[index]))
                    return QStringLiteral("parameter");
            return {};
        }
        if (is(toks[open], u"{")) {
            for (const Typed& typed : braceTypes(source, open)) {
                if (!typed.variable.isEmpty() && isListOfSymbols(typed.variable)) return QStringLiteral("list");
                // structsOf would find the element's struct in the container's type, and the
                // literal's place in the list would then be mistaken for a field position.
                if (elementOf(typed.type)) continue;
                for (const auto& [name, s] : structsOf(typed.type, typed.owner))
                    if (index < s.fields.size() && fieldTakesSymbol(s.owner, name, s.fields[index]))
                        return QStringLiteral("field");
            }
        }
        return {};
    }

    // Kept after indexing because uses() reads the tokens again. The three maps below are filled
    // by index() and only read afterwards.
    QList<Source> sources_;
    QHash<QString, QList<Function>> functions_;
    QHash<QString, Parameters> lambdas_;  // "file#name"
    QHash<QString, QList<Struct>> structs_;
};

}  // namespace

// Each call reads and indexes the whole tree again; nothing is kept between calls.
QList<SymbolNameUse> scanSymbolNames(const QString& root) { return Scanner(root).uses(); }

}  // namespace quillory::test
