#include "model/Text.h"
#include "model/Uuid.h"
#include "model/note/NoteCharacters.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteNormalizing.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quillory::NoteMarkdown {

namespace {

const QString lineBreak = QStringLiteral("\\\n");

qsizetype longestRun(QStringView text, QChar mark) {
    qsizetype longest = 0, current = 0;
    for (const QChar c : text) {
        current = c == mark ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    return longest;
}

qsizetype longestBacktickRun(QStringView text) { return longestRun(text, u'`'); }

// The runs as a heading normalises them: no other block of a document changes a heading, and
// a heading is never normalised away.
NoteRuns normalizedInHeading(NoteRuns runs) {
    int carriedLevel = -1;
    return normalizedBlock(NoteBlock{NoteBlockKind::heading(1), std::move(runs)}, carriedLevel).runs;
}

void appendInlineMarkdown(QString& out, const NoteRuns& runs);
void appendInlineMarkdown(QString& out, const NoteRuns& runs, bool settled);
void appendEscaped(QString& out, QStringView text);
void appendLinkTarget(QString& out, QStringView address);
void appendCodeSpan(QString& out, QStringView text);
void appendLineStartsEscaped(QString& out, QStringView text);
void escapeLineStartsFrom(QString& out, qsizetype start);

QString imageMarkdown(const NoteBlockKind::Image& image) {
    QString alt = image.alt();
    alt.replace(u'\\', QStringLiteral("\\\\"));
    alt.replace(u']', QStringLiteral("\\]"));
    alt.replace(u'\n', u' ');
    QString width;
    // A width without a whole-number form (not finite, beyond 64 bits) is left out: the image
    // then shows at its natural size instead of the note failing to save.
    if (const auto shown = image.width(); shown && std::isfinite(*shown) && std::abs(*shown) < 9.2e18)
        width = QStringLiteral("?width=") + QString::number(qint64(std::round(*shown)));
    return QStringLiteral("![") + alt + QStringLiteral("](quillory-file://") + uuid::text(image.fileID()) + width + u')';
}

QString headingText(QString text) {
    // A heading is one line: its breaks are tags, or the break character itself where a
    // character beside it would join the tag into one character of its own.
    for (qsizetype at = text.indexOf(lineBreak); at >= 0; at = text.indexOf(lineBreak, at)) {
        const bool fuses = notetext::joinsMarkBefore(QStringView(text).sliced(at + lineBreak.size())) ||
                           notetext::joinsMarkAfter(QStringView(text).first(at));
        const QString written = fuses ? QString(QChar(0x2028)) : QStringLiteral("<br>");
        text.replace(at, lineBreak.size(), written);
        at += written.size();
    }
    // A "#" that a prepended sign takes into its character is no closing run, and a backslash
    // put between them would be taken in instead and read as text.
    if (text.endsWith(u'#') && !notetext::joinsMarkAfter(QStringView(text).chopped(1))) {
        qsizetype backslashes = 0;
        while (backslashes < text.size() - 1 && text[text.size() - 2 - backslashes] == u'\\') ++backslashes;
        if (backslashes % 2 == 0) text.insert(text.size() - 1, u'\\');
    }
    return text;
}

}  // namespace

namespace {

// Escapes one character of `chars`, or appends it as it is; the general path, over
// user-perceived characters.
void appendEscapedCharacters(QString& out, const notetext::Characters& chars) {
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char16_t c = chars.unit(i);
        switch (c) {
        case u'\\': case u'`': case u'*': case u'[': case u']': case u'<': case u'~':
        // "|" too: unescaped, a line after a written line break could start a table.
        case u'|':
            out += u'\\';
            out += QChar(c);
            break;
        case u'_': {
            const bool inWord = i > 0 && i + 1 < chars.size() && notetext::isLetterOrNumber(chars.scalar(i - 1)) &&
                                notetext::isLetterOrNumber(chars.scalar(i + 1));
            out += inWord ? QStringLiteral("_") : QStringLiteral("\\_");
            break;
        }
        case u'=': {
            const bool doubled = (i > 0 && chars.unit(i - 1) == u'=') || (i + 1 < chars.size() && chars.unit(i + 1) == u'=');
            out += doubled ? QStringLiteral("\\=") : QStringLiteral("=");
            break;
        }
        case u'\n':
        case 0x2028:
            out += lineBreak;
            break;
        default:
            out += chars.at(i);
        }
    }
}

void appendEscaped(QString& out, QStringView text) {
    if (!notetext::isSimple(text)) {
        appendEscapedCharacters(out, notetext::Characters(text, false));
        return;
    }
    // Every unit is a character of its own: stretches without a mark are copied whole.
    const QChar* units = text.data();
    const qsizetype size = text.size();
    qsizetype copied = 0;
    const auto escape = [&](qsizetype at, QStringView written) {
        out.append(units + copied, at - copied);
        out += written;
        copied = at + 1;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i].unicode();
        if (c > u'~' && c != 0x2028) continue;
        switch (c) {
        case u'\\': escape(i, u"\\\\"); break;
        case u'`': escape(i, u"\\`"); break;
        case u'*': escape(i, u"\\*"); break;
        case u'[': escape(i, u"\\["); break;
        case u']': escape(i, u"\\]"); break;
        case u'<': escape(i, u"\\<"); break;
        case u'~': escape(i, u"\\~"); break;
        case u'|': escape(i, u"\\|"); break;
        case u'_':
            if (!(i > 0 && i + 1 < size && notetext::isLetterOrNumber(units[i - 1].unicode()) &&
                  notetext::isLetterOrNumber(units[i + 1].unicode())))
                escape(i, u"\\_");
            break;
        case u'=':
            if ((i > 0 && units[i - 1] == u'=') || (i + 1 < size && units[i + 1] == u'=')) escape(i, u"\\=");
            break;
        case u'\n':
        case 0x2028:
            escape(i, lineBreak);
            break;
        default:
            break;
        }
    }
    out.append(units + copied, size - copied);
}

void appendLinkTarget(QString& out, QStringView address) {
    // The reader ends the address at the ")" that balances the "(" opening it, passing over a
    // parenthesis right after a backslash, and then drops the backslash before each
    // parenthesis. So parentheses that pair up inside the address are written as they are; one
    // without a partner would end the link early or keep it open, and one after a backslash of
    // the address would lose that backslash: each gets a backslash of its own (a percent-encoding
    // would change the address). An address holds no white space.
    const auto marked = [](QChar c) { return c == u'(' || c == u')' || c == u'`'; };
    // A backslash at the end would take the closing ")" for its own, as would a prepended sign
    // into its character, and brackets around the whole address are taken off: such an address
    // goes between brackets of its own.
    const bool wrapped = address.endsWith(u'\\') || notetext::joinsMarkAfter(address) ||
                         (address.startsWith(u'<') && address.endsWith(u'>'));
    if (std::none_of(address.begin(), address.end(), marked) && !wrapped && !address.contains(u"%60")) {
        out += address;
        return;
    }
    QString target = address.toString();
    // The reader pairs only parentheses that are characters of their own: one that a prepended
    // sign before it or a mark after it joins into a character is neither paired nor escaped.
    std::vector<bool> alone;
    if (!notetext::isSimple(address)) {
        const notetext::Characters chars(address, false);
        alone.assign(size_t(address.size()), false);
        for (qsizetype k = 0; k < chars.size(); ++k)
            if (chars.unit(k) != 0) alone[size_t(chars.offset(k))] = true;
    }
    QList<qsizetype> open, escaped;
    for (qsizetype i = 0; i < target.size(); ++i) {
        if (target[i] != u'(' && target[i] != u')') continue;
        // The reader drops a backslash before any parenthesis of the address, alone or not.
        if (i > 0 && target[i - 1] == u'\\') escaped.append(i);
        else if (!alone.empty() && !alone[size_t(i)]) continue;
        else if (target[i] == u'(') open.append(i);
        else if (open.isEmpty()) escaped.append(i);
        else open.removeLast();
    }
    escaped.append(open);
    std::sort(escaped.begin(), escaped.end(), std::greater<>());
    for (const qsizetype i : escaped)
        target.insert(i, u'\\');
    // A backtick could pair with one outside the link and turn the link into code; the reader
    // turns "%60" back into it, and a browser sends it encoded either way. The address's own
    // "%60" is told apart by a backslash, which no address holds after a "%".
    target.replace(QStringLiteral("%60"), QStringLiteral("%\\60"));
    target.replace(u'`', QStringLiteral("%60"));
    if (wrapped) out += u'<';
    out += target;
    if (wrapped) out += u'>';
}

void appendCodeSpan(QString& out, QStringView text) {
    const qsizetype fence = longestBacktickRun(text) + 1;
    // A space on each side, which the reader takes off again, also keeps the backticks apart
    // from an edge character that would take them in (a prepended sign last, a combining mark
    // first): the span would not close or open there.
    const bool padded = text.startsWith(u'`') || text.endsWith(u'`') || text.startsWith(u' ') || text.endsWith(u' ') ||
                        notetext::joinsMarkAfter(text) || notetext::joinsMarkBefore(text);
    out.append(QString(fence, u'`'));
    if (padded) out += u' ';
    out += text;
    if (padded) out += u' ';
    out.append(QString(fence, u'`'));
}

void appendTaggedRun(QString& out, QStringView text, NoteInlineStyle style, const Url* link) {
    // Outermost first; italic is innermost.
    static const std::array<std::pair<NoteInlineStyle, QStringView>, 5> tags{{
        {NoteInlineStyle::underline, u"u"},
        {NoteInlineStyle::highlight, u"mark"},
        {NoteInlineStyle::strikethrough, u"s"},
        {NoteInlineStyle::bold, u"b"},
        {NoteInlineStyle::italic, u"i"},
    }};
    if (link) out += u'[';
    for (const auto& [member, tag] : tags)
        if (style.contains(member)) {
            out += u'<';
            out += tag;
            out += u'>';
        }
    if (style.contains(NoteInlineStyle::code)) appendCodeSpan(out, text);
    else appendEscaped(out, text);
    for (auto it = tags.rbegin(); it != tags.rend(); ++it)
        if (style.contains(it->first)) {
            out += u"</";
            out += it->second;
            out += u'>';
        }
    if (link) {
        out += u"](";
        appendLinkTarget(out, link->text());
        out += u')';
    }
}

void appendRun(QString& out, QStringView text, NoteInlineStyle style, const Url* link) {
    if (text.isEmpty()) return;
    const qsizetype lead = notetext::leadingWhiteSpace(text);
    if (lead == text.size()) {
        appendEscaped(out, text);
        return;
    }
    const qsizetype trail = notetext::trailingWhiteSpace(text.sliced(lead));
    const QStringView core = text.sliced(lead, text.size() - lead - trail);
    const bool bold = style.contains(NoteInlineStyle::bold), italic = style.contains(NoteInlineStyle::italic);
    const QStringView emphasis = bold && italic ? u"***" : bold ? u"**" : italic ? u"*" : u"";
    const bool struck = style.contains(NoteInlineStyle::strikethrough);
    const bool highlighted = style.contains(NoteInlineStyle::highlight);
    const bool underlined = style.contains(NoteInlineStyle::underline);
    appendEscaped(out, text.first(lead));
    if (link) out += u'[';
    if (underlined) out += u"<u>";
    if (highlighted) out += u"==";
    if (struck) out += u"~~";
    out += emphasis;
    if (style.contains(NoteInlineStyle::code)) appendCodeSpan(out, core);
    else appendEscaped(out, core);
    out += emphasis;
    if (struck) out += u"~~";
    if (highlighted) out += u"==";
    if (underlined) out += u"</u>";
    if (link) {
        out += u"](";
        appendLinkTarget(out, link->text());
        out += u')';
    }
    appendEscaped(out, text.last(trail));
}

}  // namespace

QString escapeText(QStringView text) {
    QString result;
    result.reserve(text.size() + text.size() / 8);
    appendEscaped(result, text);
    return result;
}

QString linkTarget(QStringView address) {
    QString target;
    appendLinkTarget(target, address);
    return target;
}

QString codeSpan(QStringView text) {
    QString span;
    appendCodeSpan(span, text);
    return span;
}

QString codeFence(const QStringList& lines, const std::optional<QString>& language) {
    // A backtick in the info text would make a backtick fence inline code: tildes carry it.
    const QChar mark = language && language->contains(u'`') ? u'~' : u'`';
    qsizetype longest = 0;
    for (const QString& line : lines) longest = std::max(longest, longestRun(line, mark));
    const QString fence(std::max<qsizetype>(3, longest + 1), mark);
    // Info text starting with the fence's own mark would lengthen the fence instead.
    const QString info = !language ? QString() : language->startsWith(mark) ? QString(u' ' + *language) : *language;
    return fence + info + u'\n' + lines.join(u'\n') + u'\n' + fence;
}

QList<NoteRun> normalizedRuns(const QList<NoteRun>& runs) { return normalizedInHeading(runs).toList(); }

QString taggedRunMarkdown(const NoteRun& run) {
    QString s;
    appendTaggedRun(s, run.text, run.style, run.link ? &*run.link : nullptr);
    return s;
}

QString runMarkdown(const NoteRun& run, bool tagForm) {
    QString s;
    if (run.text.isEmpty()) return s;
    if (tagForm) appendTaggedRun(s, run.text, run.style, run.link ? &*run.link : nullptr);
    else appendRun(s, run.text, run.style, run.link ? &*run.link : nullptr);
    return s;
}

QString inlineMarkdown(const QList<NoteRun>& runs) {
    QString s;
    appendInlineMarkdown(s, runs);
    return s;
}

namespace {

constexpr NoteInlineStyle writtenStyles{NoteInlineStyle::bold,          NoteInlineStyle::italic,
                                        NoteInlineStyle::underline,     NoteInlineStyle::strikethrough,
                                        NoteInlineStyle::code,          NoteInlineStyle::highlight};

bool isMarked(NoteInlineStyle style, const std::optional<Url>& link) {
    return link || !(style & writtenStyles).isEmpty();
}

// A block's characters, each with the style and link of the run its first unit lies in: the
// marks of the written form stand where these change.
class StyledCharacters {
public:
    explicit StyledCharacters(QList<NoteRun> runs) : runs_(std::move(runs)) {
        for (const NoteRun& run : std::as_const(runs_)) text_ += run.text;
        // A code span's padding and closing backticks part its last character from the one after
        // it (a prepended sign ending the code is kept from taking that one in), also where
        // another code span follows: the characters are found apart on each side of a code
        // span's end.
        const auto isCodeRun = [this](qsizetype r) { return runs_[r].style.contains(NoteInlineStyle::code); };
        qsizetype from = 0, to = 0;
        for (qsizetype r = 0; r < runs_.size(); ++r) {
            to += runs_[r].text.size();
            if (r + 1 < runs_.size() && !isCodeRun(r)) continue;
            const notetext::Characters stretch(QStringView(text_).sliced(from, to - from), false);
            for (qsizetype i = 0; i < stretch.size(); ++i) offsets_.push_back(from + stretch.offset(i));
            from = to;
        }
        offsets_.push_back(text_.size());
        owners_.reserve(size_t(size()));
        qsizetype owner = 0, ownerEnd = runs_.isEmpty() ? 0 : runs_.first().text.size();
        for (qsizetype i = 0; i < size(); ++i) {
            while (offsets_[size_t(i)] >= ownerEnd) ownerEnd += runs_[++owner].text.size();
            owners_.push_back(owner);
        }
    }
    StyledCharacters(const StyledCharacters&) = delete;
    StyledCharacters& operator=(const StyledCharacters&) = delete;

    qsizetype size() const { return qsizetype(offsets_.size()) - 1; }
    QStringView at(qsizetype i) const {
        return QStringView(text_).sliced(offsets_[size_t(i)], offsets_[size_t(i) + 1] - offsets_[size_t(i)]);
    }
    bool marked(qsizetype i) const { return isMarked(run(i).style, run(i).link); }
    bool sameAt(qsizetype i, qsizetype j) const { return run(i).style == run(j).style && run(i).link == run(j).link; }
    // Character i takes the style and link of character j.
    void take(qsizetype i, qsizetype j) { owners_[size_t(i)] = owners_[size_t(j)]; }
    // Whether marks right after (before) character i would join it. A code span's own padding
    // keeps its characters apart from any mark outside it.
    bool joinsAfter(qsizetype i) const { return !isCode(i) && notetext::joinsMarkAfter(at(i)); }
    bool joinsBefore(qsizetype i) const { return !isCode(i) && notetext::joinsMarkBefore(at(i)); }

    // Where the marks of the change of style before character i can stand without a character
    // taking them in: there, or anywhere in the plain white space beside it, which normalising
    // gives back to the plain text on whichever side of the marks it is written.
    std::optional<qsizetype> markPlace(qsizetype i) const {
        if (isFree(i)) return i;
        if (!marked(i - 1))
            for (qsizetype p = i - 1; p > 0 && isSpaceOf(p, i - 1); --p)
                if (isFree(p)) return p;
        if (!marked(i))
            for (qsizetype p = i + 1; p < size() && isSpaceOf(p - 1, i); ++p)
                if (isFree(p)) return p;
        return std::nullopt;
    }

    // One run for each stretch of characters of one run, not normalised: white space moved to a
    // run stays apart from the run before, as its own tags, so that the reader splits it off
    // again even where both runs have one style.
    QList<NoteRun> runs() const {
        QList<NoteRun> result;
        for (qsizetype i = 0; i < size(); ++i) {
            if (i == 0 || owners_[size_t(i - 1)] != owners_[size_t(i)])
                result.append(NoteRun{QString(), run(i).style, run(i).link});
            result.last().text += at(i);
        }
        return result;
    }

private:
    const NoteRun& run(qsizetype i) const { return runs_[owners_[size_t(i)]]; }
    bool isCode(qsizetype i) const { return run(i).style.contains(NoteInlineStyle::code); }
    // Whether marks written before character p stand apart from both neighbours.
    bool isFree(qsizetype p) const {
        return !(p > 0 && joinsAfter(p - 1)) && !(p < size() && joinsBefore(p));
    }
    bool isSpaceOf(qsizetype p, qsizetype of) const {
        return sameAt(p, of) && notetext::isWhiteSpace(text::firstScalar(at(p)));
    }

    QList<NoteRun> runs_;
    QString text_;
    std::vector<qsizetype> offsets_;  // of each character, and the text's end
    std::vector<qsizetype> owners_;
};

}  // namespace

namespace {

NoteRuns nearestMarkableRuns(const NoteRuns& normal) {
    StyledCharacters chars(normal.toList());
    for (qsizetype i = 1; i < chars.size(); ++i) {
        if (chars.sameAt(i - 1, i) || chars.markPlace(i)) continue;
        // A prepended sign goes with what follows it, a combining mark with what it sits on.
        if (notetext::joinsMarkAfter(chars.at(i - 1))) chars.take(i - 1, i);
        else chars.take(i, i - 1);
    }
    return normalizedInHeading(chars.runs());
}

}  // namespace

NoteRuns markableRuns(const NoteRuns& runs) {
    QList<NoteRun> written = runs.toList();
    for (NoteRun& run : written) run.style = run.style & writtenStyles;
    NoteRuns normal = normalizedInHeading(written);
    if (notetext::isSimple(normal.text())) return normal;
    // A code run whose every character went to another run no longer parts its neighbours with
    // its backticks: they may now make one character and move again. Each round only joins
    // characters, so a few reach the runs that stay.
    for (int round = 0; round < 8; ++round) {
        NoteRuns nearer = nearestMarkableRuns(normal);
        if (nearer == normal) break;
        normal = std::move(nearer);
    }
    return normal;
}

namespace {

// The runs of `markableRuns` as the tag form writes them: plain white space moved inside the
// marks where a character beside them would join them, and a line break put inside the marks
// at an edge of the block, where there is no such space. Normalising gives the same runs.
QList<NoteRun> guardedRuns(const NoteRuns& runs) {
    StyledCharacters chars(normalizedInHeading(runs).toList());
    if (chars.size() == 0) return {};
    for (qsizetype i = 1; i < chars.size(); ++i) {
        if (chars.sameAt(i - 1, i)) continue;
        const qsizetype place = chars.markPlace(i).value_or(i);
        for (qsizetype k = place; k < i; ++k) chars.take(k, i);
        for (qsizetype k = i; k < place; ++k) chars.take(k, i - 1);
        i = std::max(i, place);
    }
    const qsizetype last = chars.size() - 1;
    const bool breakFirst = chars.marked(0) && chars.joinsBefore(0);
    const bool breakLast = chars.marked(last) && chars.joinsAfter(last);
    QList<NoteRun> guarded = chars.runs();
    if (breakFirst) guarded.first().text.prepend(QChar(0x2028));
    if (breakLast) guarded.last().text.append(QChar(0x2028));
    return guarded;
}

// Appends the runs' Markdown: marks where they read back as the same runs, else tags. `settled`:
// the runs are as `markableRuns` leaves them.
void appendInlineMarkdown(QString& out, const NoteRuns& runs, bool settled) {
    const qsizetype start = out.size();
    bool marked = false;
    for (const NoteRuns::View& run : runs.views()) {
        appendRun(out, run.text, run.style, run.link);
        marked = marked || run.link || !(run.style & writtenStyles).isEmpty();
    }
    // Runs without a mark are written the same in both forms.
    if (!marked) return;
    // The test reads what is really written, line-start escapes included: a "\=" put before a
    // highlight at a line start would otherwise turn it into literal text.
    QString readBack;
    appendLineStartsEscaped(readBack, QStringView(out).sliced(start));
    if (readBack.contains(u'\n')) readBack.replace(lineBreak, QString(QChar(0x2028)));
    const NoteRuns normal = normalizedInHeading(runs);
    if (normalizedInHeading(parseInlineSplitAndMerged(readBack)) == normal) return;
    out.truncate(start);
    // Text in which every unit is a character of its own joins no mark: its tags stand as they
    // are (the common case, so without a copy of the runs).
    const bool joinsNothing = notetext::isSimple(normal.text());
    const NoteRuns::Views views = runs.views();
    const bool stylesWritten = std::all_of(views.begin(), views.end(), [](const NoteRuns::View& run) {
        return (run.style & writtenStyles) == run.style;
    });
    // Runs that no form carries are written as the nearest runs that one does, and in the form
    // those runs get themselves: a second save writes the same text.
    if (!settled && !(joinsNothing && stylesWritten)) {
        const NoteRuns markable = markableRuns(runs);
        if (markable != normal) {
            appendInlineMarkdown(out, markable, true);
            return;
        }
    }
    if (joinsNothing) {
        for (const NoteRuns::View& run : views)
            if (!run.text.isEmpty()) appendTaggedRun(out, run.text, run.style, run.link);
        return;
    }
    for (const NoteRun& run : guardedRuns(runs))
        if (!run.text.isEmpty()) appendTaggedRun(out, run.text, run.style, run.link ? &*run.link : nullptr);
}

void appendInlineMarkdown(QString& out, const NoteRuns& runs) { appendInlineMarkdown(out, runs, false); }

// Where a backslash keeps the line's start from reading as a mark; -1 where none is needed.
qsizetype lineStartEscapeAt(QStringView line) {
    // The reader drops a line's indentation, so the escape goes before the first character
    // that is not a space or a tab.
    qsizetype p = 0;
    while (p < line.size() && (line[p] == u' ' || line[p] == u'\t')) ++p;
    if (p == line.size()) return -1;
    const char16_t first = line[p].unicode();
    switch (first) {
    case u'#': case u'-': case u'+': case u'>': case u'=':
        return p;
    case u'~':
    case u'`': {
        // Three in a row open a fence: a struck text can begin with a tilde that a mark on it
        // keeps from being escaped. A backtick fence takes no backtick after it.
        qsizetype run = p;
        while (run < line.size() && line[run] == first) ++run;
        const bool opensFence = run - p >= 3 && !(first == u'`' && line.sliced(run).contains(u'`'));
        return opensFence ? p : -1;
    }
    default:
        break;
    }
    // Only a digit can begin a list marker, and an ASCII character other than 0-9 is none.
    if (first < 0x80 && (first < u'0' || first > u'9')) return -1;
    const notetext::Characters chars(line.sliced(p));
    qsizetype digits = 0;
    while (digits < chars.size() && digits < 10 && text::isNumeric(chars.scalar(digits))) ++digits;
    if (digits >= 1 && digits <= 9 && digits < chars.size() && (chars.unit(digits) == u'.' || chars.unit(digits) == u')'))
        return p + chars.offset(digits);
    return -1;
}

// Escapes the line starts of what `out` holds from `start` on, in place.
void escapeLineStartsFrom(QString& out, qsizetype start) {
    QList<qsizetype> escapes;
    for (qsizetype from = start;;) {
        const qsizetype end = out.indexOf(u'\n', from);
        const QStringView line = QStringView(out).sliced(from, (end < 0 ? out.size() : end) - from);
        if (const qsizetype at = lineStartEscapeAt(line); at >= 0) escapes.append(from + at);
        if (end < 0) break;
        from = end + 1;
    }
    if (escapes.isEmpty()) return;
    if (escapes.size() == 1) {
        out.insert(escapes.first(), u'\\');
        return;
    }
    QString escaped;
    escaped.reserve(out.size() + escapes.size());
    qsizetype copied = 0;
    for (const qsizetype at : std::as_const(escapes)) {
        escaped += QStringView(out).sliced(copied, at - copied);
        escaped += u'\\';
        copied = at;
    }
    escaped += QStringView(out).sliced(copied);
    out = std::move(escaped);
}

void appendLineStartsEscaped(QString& out, QStringView text) {
    const qsizetype start = out.size();
    out += text;
    escapeLineStartsFrom(out, start);
}

// Appends each line of the text after "> ".
void appendQuoted(QString& out, QStringView text) {
    for (qsizetype from = 0;;) {
        const qsizetype end = text.indexOf(u'\n', from);
        out += u"> ";
        if (end < 0) {
            out += text.sliced(from);
            return;
        }
        out += text.sliced(from, end - from + 1);
        from = end + 1;
    }
}

}  // namespace

QString escapeLineStart(QStringView line) {
    QString result = line.toString();
    if (const qsizetype at = lineStartEscapeAt(line); at >= 0) result.insert(at, u'\\');
    return result;
}

QString escapeLineStarts(QStringView text) {
    QString result;
    result.reserve(text.size());
    appendLineStartsEscaped(result, text);
    return result;
}

QString quoted(QStringView text) {
    QString result;
    appendQuoted(result, text);
    return result;
}

namespace {

// The block reader tells a written line break by the backslashes that end a line, counting one
// that a prepended sign takes into its character, which the inline reader reads as text with
// the sign. Where such a backslash begins a line's last backslashes, the line's break is written
// as a tag instead, and the block's last line gets a break tag, which the reader trims off as
// the block's trailing white space (a list item's line is trimmed before it is counted).
void keepJoinedBackslashesApart(QString& out, qsizetype start) {
    qsizetype end = out.size();
    while (end > start) {
        qsizetype first = end;
        while (first > start && out[first - 1] == u'\\') --first;
        // A break's own backslash may be the one taken in: the count then comes out right.
        const bool isBreak = end < out.size();
        const bool miscounted = (end - first) % 2 == (isBreak ? 0 : 1);
        if (first < end && first > start && miscounted &&
            notetext::joinsMarkAfter(QStringView(out).sliced(start, first - start))) {
            // A mark after the tag would take its ">" in: the break character itself stands there.
            if (isBreak)
                out.replace(end - 1, 2,
                            notetext::joinsMarkBefore(QStringView(out).sliced(end + 1)) ? QString(QChar(0x2028))
                                                                                         : QStringLiteral("<br>"));
            else out.insert(end, QStringLiteral("<br>"));
        }
        if (first == start) break;
        end = out.lastIndexOf(u'\n', first - 1);
        if (end < start) break;
    }
}

// Appends the text of a block of text: its runs' Markdown with line starts escaped.
void appendBlockText(QString& out, const NoteRuns& runs) {
    const qsizetype start = out.size();
    appendInlineMarkdown(out, runs);
    escapeLineStartsFrom(out, start);
    keepJoinedBackslashesApart(out, start);
}

void appendBlock(QString& out, const NoteBlock& block, std::optional<int> listNumber) {
    using K = NoteBlockKind;
    const K& kind = block.kind;
    if (const auto* code = kind.as<K::CodeBlock>()) {
        out += codeFence({block.plainText()}, code->language());
        return;
    }
    if (const auto* image = kind.as<K::Image>()) {
        out += imageMarkdown(*image);
        return;
    }
    if (const auto* card = kind.as<K::LinkCard>()) {
        out += u'<';
        out += card->url().text();
        out += u'>';
        return;
    }
    if (const auto* table = kind.as<K::Table>()) {
        out += table->table().markdown();
        return;
    }
    if (kind.is<K::Divider>()) {
        out += u"---";
        return;
    }
    if (const auto* item = kind.as<K::ListItem>()) {
        out += QString(4 * item->level, u' ');
        switch (item->kind) {
        case NoteListKind::bullet: out += u'-'; break;
        // Past nine digits a marker reads as text; the reader takes only a list's first number.
        case NoteListKind::numbered:
            out += QString::number(std::min(listNumber.value_or(1), largestListNumber));
            out += u'.';
            break;
        case NoteListKind::checklist: out += item->isChecked ? u"- [x]" : u"- [ ]"; break;
        }
        out += u' ';
        const qsizetype start = out.size();
        appendBlockText(out, block.runs);
        if (out.size() == start) out.chop(1);
        return;
    }
    if (kind.is<K::Paragraph>()) {
        if (block.runs.isEmpty()) out += u"<br>";
        else appendBlockText(out, block.runs);
        return;
    }
    QString text;
    appendBlockText(text, block.runs);
    if (const auto* heading = kind.as<K::Heading>()) {
        const QString body = headingText(text);
        out += QString(heading->level, u'#');
        if (!body.isEmpty()) {
            out += u' ';
            out += body;
        }
        return;
    }
    if (const auto* callout = kind.as<K::Callout>()) {
        out += u"> [!";
        out += callout->kind();
        out += u']';
        if (!block.runs.isEmpty()) {
            out += u'\n';
            appendQuoted(out, text);
        }
        return;
    }
    if (kind.is<K::Quote>()) {
        if (block.runs.isEmpty()) out += u"> <br>";
        // A link text starting with "!" would make the quote's first line a callout header.
        else appendQuoted(out, text.startsWith(u"[!") ? text.insert(1, u'\\') : text);
        return;
    }
    if (block.runs.isEmpty()) out += u"<br>";
    else out += text;
}

}  // namespace

QString blockMarkdown(const NoteBlock& block, std::optional<int> listNumber) {
    QString s;
    appendBlock(s, block, listNumber);
    return s;
}

namespace {

// Writes the document into `out`, normalising one block at a time: a long note is never held a
// second time as a normalised copy. `flush`, when given, is handed the text written so far
// now and then between blocks, to take it and leave `out` empty; the whole text is then never
// held at once either.
void writeMarkdown(const NoteDocument& document, QString& out, const std::function<void(QString&)>& flush) {
    using K = NoteBlockKind;
    constexpr qsizetype flushAt = 64 * 1024;
    const QList<NoteBlock>& blocks = document.blocks;
    if (isNormalizedAway(blocks)) return;
    bool flushed = false;
    const auto flushIfLong = [&] {
        if (!flush || out.size() < flushAt) return;
        flush(out);
        flushed = true;
    };
    int carriedLevel = -1;
    const auto normalizedAt = [&](qsizetype i) { return normalizedBlock(NoteBlock(blocks[i]), carriedLevel); };
    NoteListNumbering numbering;
    const auto listNumber = [&numbering](NoteBlock& block) { return settleListStart(block, numbering); };

    std::optional<NoteBlock> next;
    if (!blocks.isEmpty()) next = normalizedAt(0);
    // A lone paragraph of white space normalises to an empty one, which is no note at all.
    if (blocks.size() == 1 && next->kind.is<K::Paragraph>() && next->runs.isEmpty()) return;
    bool previousItem = false, previousQuote = false;
    qsizetype i = 0;
    while (next) {
        NoteBlock block = *std::exchange(next, std::nullopt);  // shares the block's text
        const bool isItem = block.kind.is<K::ListItem>(), isQuote = block.kind.is<K::Quote>();
        if (i > 0) {
            if (previousQuote && isQuote) out += u"\n>\n";
            else if (previousItem && isItem) out += u'\n';
            else out += u"\n\n";
        }
        const std::optional<int> number = listNumber(block);
        ++i;
        if (i < blocks.size()) next = normalizedAt(i);
        if (block.kind.is<K::CodeBlock>()) {
            // Code blocks of one language in a row are one fence.
            QStringList lines{block.plainText()};
            while (next && next->kind == block.kind) {
                (void)listNumber(*next);
                lines.append(next->plainText());
                next.reset();
                if (++i < blocks.size()) next = normalizedAt(i);
            }
            out += codeFence(lines, block.kind.as<K::CodeBlock>()->language());
            previousItem = previousQuote = false;
        } else {
            appendBlock(out, block, number);
            previousItem = isItem;
            previousQuote = isQuote;
        }
        flushIfLong();
    }
    if (flushed || !out.isEmpty()) out += u'\n';
    if (flush) flush(out);
}

}  // namespace

QString markdown(const NoteDocument& document) {
    QString output;
    writeMarkdown(document, output, {});
    return output;
}

QByteArray markdownUtf8(const NoteDocument& document) {
    QByteArray output;
    writeMarkdownUtf8(document, [&output](QByteArrayView piece) {
        output += piece;
        return true;
    });
    return output;
}

void writeMarkdownUtf8(const NoteDocument& document, const std::function<bool(QByteArrayView)>& write) {
    QString pending;
    bool writing = true;
    // Whole blocks at a time, so no surrogate pair is ever split between two pieces.
    writeMarkdown(document, pending, [&](QString& text) {
        if (writing) writing = write(text.toUtf8());
        text.resize(0);
    });
}

std::optional<QString> markdownForPasteboard(const QList<NoteBlock>& blocks) {
    using K = NoteBlockKind;
    QList<NoteBlock> kept;
    for (const NoteBlock& block : blocks)
        if (!block.kind.is<K::Image>() && !(block.kind.is<K::Paragraph>() && block.runs.isEmpty())) kept.append(block);
    if (kept.isEmpty()) return std::nullopt;
    if (kept.size() == 1 && !kept.first().kind.is<K::LinkCard>() && !kept.first().kind.is<K::Table>() &&
        !kept.first().kind.is<K::Divider>())
        kept.first().kind = K::paragraph();
    const bool plain = std::all_of(kept.begin(), kept.end(), [](const NoteBlock& block) {
        return block.kind.is<K::Paragraph>() && std::all_of(block.runs.begin(), block.runs.end(), [](const NoteRun& run) {
                   return run.style.isEmpty() && !run.link;
               });
    });
    if (plain) return std::nullopt;
    QString text = markdown(NoteDocument{kept});
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == u'\n') ++begin;
    while (end > begin && text[end - 1] == u'\n') --end;
    return text.sliced(begin, end - begin);
}

}  // namespace quillory::NoteMarkdown
