#include "canvas/cards/NoteTextServices.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace quillory {

QString calloutSymbolName(const QString& kind) {
    static const QHash<QString, QString> symbols{
        {QStringLiteral("TIP"), QStringLiteral("lightbulb")},
        {QStringLiteral("HINT"), QStringLiteral("lightbulb")},
        {QStringLiteral("IMPORTANT"), QStringLiteral("exclamationmark.bubble")},
        {QStringLiteral("WARNING"), QStringLiteral("exclamationmark.triangle")},
        {QStringLiteral("ATTENTION"), QStringLiteral("exclamationmark.triangle")},
        {QStringLiteral("CAUTION"), QStringLiteral("exclamationmark.octagon")},
        {QStringLiteral("DANGER"), QStringLiteral("exclamationmark.octagon")},
        {QStringLiteral("ERROR"), QStringLiteral("exclamationmark.octagon")},
        {QStringLiteral("QUESTION"), QStringLiteral("questionmark.circle")},
        {QStringLiteral("TODO"), QStringLiteral("checklist")},
    };
    return symbols.value(kind.toUpper(), QStringLiteral("info.circle"));
}

QColor noteHighlightColor(bool dark) { return dark ? QColor(255, 214, 10, 90) : QColor(255, 204, 0, 110); }

namespace NoteCodeHighlighter {

namespace {

// One grammar: its keywords and how a line comment starts.
struct Grammar {
    QSet<QString> keywords;
    QString lineComment;
    bool blockComments = true;
};

QSet<QString> words(const char* list) {
    QSet<QString> set;
    for (const QString& word : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts)) set.insert(word);
    return set;
}

const Grammar* grammar(const QString& language) {
    static const QHash<QString, Grammar> grammars = [] {
        const QString slashes = QStringLiteral("//");
        const QString hash = QStringLiteral("#");
        const Grammar c{words("auto break case char const continue default do double else enum extern float for goto "
                              "if inline int long register return short signed sizeof static struct switch typedef "
                              "union unsigned void volatile while bool true false nullptr class namespace template "
                              "typename public private protected virtual override using new delete this"),
                        slashes};
        const Grammar js{words("break case catch class const continue debugger default delete do else export extends "
                               "finally for function if import in instanceof let new return super switch this throw "
                               "try typeof var void while with yield async await true false null undefined of "
                               "interface type enum implements"),
                         slashes};
        const Grammar swift{words("associatedtype class deinit enum extension fileprivate func import init inout "
                                  "internal let open operator private protocol public rethrows static struct "
                                  "subscript typealias var break case continue default defer do else fallthrough "
                                  "for guard if in repeat return switch where while as catch false is nil self "
                                  "Self super throw throws true try async await some any"),
                            slashes};
        const Grammar python{words("False None True and as assert async await break class continue def del elif "
                                   "else except finally for from global if import in is lambda nonlocal not or "
                                   "pass raise return try while with yield self"),
                             hash, false};
        const Grammar go{words("break case chan const continue default defer else fallthrough for func go goto if "
                               "import interface map package range return select struct switch type var true false "
                               "nil"),
                         slashes};
        const Grammar rust{words("as break const continue crate else enum extern false fn for if impl in let loop "
                                 "match mod move mut pub ref return self Self static struct super trait true type "
                                 "unsafe use where while async await dyn"),
                           slashes};
        const Grammar shell{words("if then else elif fi case esac for while until do done in function return "
                                  "export local echo exit"),
                            hash, false};
        QHash<QString, Grammar> all;
        for (const char* name : {"c", "h", "cpp", "c++", "cc", "hpp", "objc", "java", "kotlin", "csharp", "cs"})
            all.insert(QString::fromLatin1(name), c);
        for (const char* name : {"js", "javascript", "ts", "typescript", "jsx", "tsx"})
            all.insert(QString::fromLatin1(name), js);
        all.insert(QStringLiteral("swift"), swift);
        all.insert(QStringLiteral("python"), python);
        all.insert(QStringLiteral("py"), python);
        all.insert(QStringLiteral("go"), go);
        all.insert(QStringLiteral("rust"), rust);
        all.insert(QStringLiteral("rs"), rust);
        for (const char* name : {"sh", "bash", "zsh", "shell"}) all.insert(QString::fromLatin1(name), shell);
        return all;
    }();
    const auto found = grammars.constFind(language.toLower());
    return found == grammars.cend() ? nullptr : &*found;
}

}  // namespace

QList<Range> tokens(const QString& code, const std::optional<QString>& language) {
    const Grammar* g = language ? grammar(*language) : nullptr;
    if (!g) return {};
    QList<Range> ranges;
    const qsizetype n = code.size();
    qsizetype i = 0;
    const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    while (i < n) {
        const QChar c = code[i];
        if (code.sliced(i).startsWith(g->lineComment)) {
            qsizetype end = i;
            while (end < n && code[end] != u'\n' && code[end] != QChar(0x2028)) ++end;
            ranges.append({i, end - i, Token::comment});
            i = end;
        } else if (g->blockComments && code.sliced(i).startsWith(QLatin1String("/*"))) {
            const qsizetype close = code.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            ranges.append({i, end - i, Token::comment});
            i = end;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            qsizetype end = i + 1;
            while (end < n && code[end] != c && code[end] != u'\n' && code[end] != QChar(0x2028))
                end += code[end] == u'\\' ? 2 : 1;
            end = std::min(n, end + 1);
            ranges.append({i, end - i, Token::string});
            i = end;
        } else if (c.isDigit() && (i == 0 || !isWord(code[i - 1]))) {
            qsizetype end = i;
            while (end < n && (code[end].isLetterOrNumber() || code[end] == u'.' || code[end] == u'_')) ++end;
            ranges.append({i, end - i, Token::number});
            i = end;
        } else if (isWord(c)) {
            qsizetype end = i;
            while (end < n && isWord(code[end])) ++end;
            const QString word = code.sliced(i, end - i);
            if (g->keywords.contains(word))
                ranges.append({i, end - i, Token::keyword});
            else if (word.front().isUpper())
                ranges.append({i, end - i, Token::type});
            i = end;
        } else {
            ++i;
        }
    }
    return ranges;
}

}  // namespace NoteCodeHighlighter

QColor noteCodeTokenColor(NoteCodeHighlighter::Token token, bool dark) {
    using Token = NoteCodeHighlighter::Token;
    switch (token) {
    case Token::keyword: return dark ? QColor(252, 95, 163) : QColor(173, 61, 164);
    case Token::string: return dark ? QColor(252, 106, 93) : QColor(196, 26, 22);
    case Token::comment: return dark ? QColor(127, 140, 152) : QColor(93, 108, 121);
    case Token::number: return dark ? QColor(208, 191, 105) : QColor(39, 42, 216);
    case Token::type: return dark ? QColor(93, 216, 255) : QColor(11, 79, 121);
    }
    return {};
}

}  // namespace quillory
