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

NoteRuns normalizedInHeading(NoteRuns runs) {
    NoteDocument document{{NoteBlock{NoteBlockKind::heading(1), std::move(runs)}}};
    document = normalizedInPlace(std::move(document));
    return document.blocks.isEmpty() ? NoteRuns() : document.blocks.first().runs;
}

QString inlineMarkdownOf(const NoteRuns& runs);

QString wrapLink(const QString& s, const std::optional<Url>& link) {
    if (!link) return s;
    return u'[' + s + QStringLiteral("](") + linkTarget(link->text()) + u')';
}

QString wrapped(const QString& s, const QString& marker) { return marker + s + marker; }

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

// Whether `rest` starts with a character that would join a tag's closing ">" into one
// user-perceived character: the reader would then not see the tag.
bool joinsTagEnd(QStringView rest) {
    if (rest.isEmpty()) return false;
    const QString probe = u'>' + rest.first(std::min<qsizetype>(rest.size(), 8)).toString();
    return text::graphemeOffset(probe, 1) != 1;
}

QString headingText(QString text) {
    // A heading is one line: its breaks are tags, or the break character itself where a mark
    // follows that would fuse with the tag.
    for (qsizetype at = text.indexOf(lineBreak); at >= 0; at = text.indexOf(lineBreak, at)) {
        const bool fuses = joinsTagEnd(QStringView(text).sliced(at + lineBreak.size()));
        const QString written = fuses ? QString(QChar(0x2028)) : QStringLiteral("<br>");
        text.replace(at, lineBreak.size(), written);
        at += written.size();
    }
    if (text.endsWith(u'#')) {
        qsizetype backslashes = 0;
        while (backslashes < text.size() - 1 && text[text.size() - 2 - backslashes] == u'\\') ++backslashes;
        if (backslashes % 2 == 0) text.insert(text.size() - 1, u'\\');
    }
    return text;
}

}  // namespace

QString escapeText(QStringView text) {
    const notetext::Characters chars(text);
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char16_t c = chars.unit(i);
        switch (c) {
        case u'\\': case u'`': case u'*': case u'[': case u']': case u'<': case u'~':
        // "|" too: unescaped, a line after a written line break could start a table.
        case u'|':
            result += u'\\';
            result += QChar(c);
            break;
        case u'_': {
            const bool inWord = i > 0 && i + 1 < chars.size() && notetext::isLetterOrNumber(chars.scalar(i - 1)) &&
                                notetext::isLetterOrNumber(chars.scalar(i + 1));
            result += inWord ? QStringLiteral("_") : QStringLiteral("\\_");
            break;
        }
        case u'=': {
            const bool doubled = (i > 0 && chars.unit(i - 1) == u'=') || (i + 1 < chars.size() && chars.unit(i + 1) == u'=');
            result += doubled ? QStringLiteral("\\=") : QStringLiteral("=");
            break;
        }
        case u'\n':
        case 0x2028:
            result += lineBreak;
            break;
        default:
            result += chars.at(i);
        }
    }
    return result;
}

QString linkTarget(QStringView address) {
    // The reader ends the address at the ")" that balances the "(" opening it, so parentheses
    // that pair up inside the address are written as they are; only one without a partner
    // would end the link early or keep it open, so it is escaped with a backslash, which the
    // reader drops again (a percent-encoding would change the address). An address holds no
    // white space.
    QString target = address.toString();
    QList<qsizetype> open, unpaired;
    for (qsizetype i = 0; i < target.size(); ++i) {
        if (target[i] == u'(') {
            open.append(i);
        } else if (target[i] == u')') {
            if (open.isEmpty()) unpaired.append(i);
            else open.removeLast();
        }
    }
    unpaired.append(open);
    std::sort(unpaired.begin(), unpaired.end(), std::greater<>());
    for (const qsizetype i : unpaired)
        target.insert(i, u'\\');
    // A backtick could pair with one outside the link and turn the link into code; the reader
    // turns "%60" back into it, and a browser sends it encoded either way.
    target.replace(u'`', QStringLiteral("%60"));
    return target;
}

QString codeSpan(QStringView text) {
    const QString fence(longestBacktickRun(text) + 1, u'`');
    const bool padded = text.startsWith(u'`') || text.endsWith(u'`') || text.startsWith(u' ') || text.endsWith(u' ');
    if (padded) return fence + u' ' + text.toString() + u' ' + fence;
    return fence + text.toString() + fence;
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
    static const std::array<std::pair<NoteInlineStyle, QString>, 5> tags{{
        {NoteInlineStyle::italic, QStringLiteral("i")},
        {NoteInlineStyle::bold, QStringLiteral("b")},
        {NoteInlineStyle::strikethrough, QStringLiteral("s")},
        {NoteInlineStyle::highlight, QStringLiteral("mark")},
        {NoteInlineStyle::underline, QStringLiteral("u")},
    }};
    QString s = run.style.contains(NoteInlineStyle::code) ? codeSpan(run.text) : escapeText(run.text);
    for (const auto& [style, tag] : tags)
        if (run.style.contains(style)) s = u'<' + tag + u'>' + s + QStringLiteral("</") + tag + u'>';
    return wrapLink(s, run.link);
}

QString runMarkdown(const NoteRun& run, bool tagForm) {
    if (run.text.isEmpty()) return {};
    if (tagForm) return taggedRunMarkdown(run);
    const QStringView text = run.text;
    const qsizetype lead = notetext::leadingWhiteSpace(text);
    if (lead == text.size()) return escapeText(text);
    const qsizetype trail = notetext::trailingWhiteSpace(text.sliced(lead));
    const QStringView core = text.sliced(lead, text.size() - lead - trail);
    QString s = run.style.contains(NoteInlineStyle::code) ? codeSpan(core) : escapeText(core);
    const bool bold = run.style.contains(NoteInlineStyle::bold), italic = run.style.contains(NoteInlineStyle::italic);
    if (bold && italic) s = wrapped(s, QStringLiteral("***"));
    else if (bold) s = wrapped(s, QStringLiteral("**"));
    else if (italic) s = wrapped(s, QStringLiteral("*"));
    if (run.style.contains(NoteInlineStyle::strikethrough)) s = wrapped(s, QStringLiteral("~~"));
    if (run.style.contains(NoteInlineStyle::highlight)) s = wrapped(s, QStringLiteral("=="));
    if (run.style.contains(NoteInlineStyle::underline)) s = QStringLiteral("<u>") + s + QStringLiteral("</u>");
    s = wrapLink(s, run.link);
    return escapeText(text.first(lead)) + s + escapeText(text.last(trail));
}

QString inlineMarkdown(const QList<NoteRun>& runs) { return inlineMarkdownOf(runs); }

namespace {

QString inlineMarkdownOf(const NoteRuns& runs) {
    QString plain;
    for (const NoteRun& run : runs) plain += runMarkdown(run, false);
    // The test reads what is really written, line-start escapes included: a "\=" put before a
    // highlight at a line start would otherwise turn it into literal text.
    QString readBack = escapeLineStarts(plain);
    readBack.replace(lineBreak, QString(QChar(0x2028)));
    if (normalizedInHeading(parseInline(readBack)) == normalizedInHeading(runs)) return plain;
    QString tagged;
    for (const NoteRun& run : runs)
        if (!run.text.isEmpty()) tagged += taggedRunMarkdown(run);
    return tagged;
}

}  // namespace

QString escapeLineStart(QStringView line) {
    // The reader drops a line's indentation, so the escape goes before the first character
    // that is not a space or a tab.
    qsizetype p = 0;
    while (p < line.size() && (line[p] == u' ' || line[p] == u'\t')) ++p;
    if (p == line.size()) return line.toString();
    QString result = line.toString();
    switch (line[p].unicode()) {
    case u'#': case u'-': case u'+': case u'>': case u'=':
        result.insert(p, u'\\');
        return result;
    default:
        break;
    }
    const notetext::Characters chars(line.sliced(p));
    qsizetype digits = 0;
    while (digits < chars.size() && digits < 10 && text::isNumeric(chars.scalar(digits))) ++digits;
    if (digits >= 1 && digits <= 9 && digits < chars.size() && (chars.unit(digits) == u'.' || chars.unit(digits) == u')'))
        result.insert(p + chars.offset(digits), u'\\');
    return result;
}

QString escapeLineStarts(QStringView text) {
    QStringList lines;
    for (const QStringView line : text.split(u'\n')) lines.append(escapeLineStart(line));
    return lines.join(u'\n');
}

QString quoted(QStringView text) {
    QStringList lines;
    for (const QStringView line : text.split(u'\n')) lines.append(QStringLiteral("> ") + line.toString());
    return lines.join(u'\n');
}

QString blockMarkdown(const NoteBlock& block, std::optional<int> listNumber) {
    using K = NoteBlockKind;
    const K& kind = block.kind;
    if (const auto* code = kind.as<K::CodeBlock>()) return codeFence({block.plainText()}, code->language);
    if (const auto* image = kind.as<K::Image>()) return imageMarkdown(*image);
    if (const auto* card = kind.as<K::LinkCard>()) return u'<' + card->url.text() + u'>';
    if (const auto* table = kind.as<K::Table>()) return table->table().markdown();
    if (kind.is<K::Divider>()) return QStringLiteral("---");

    const QString text = escapeLineStarts(inlineMarkdownOf(block.runs));
    if (const auto* heading = kind.as<K::Heading>()) {
        const QString body = headingText(text);
        return QString(heading->level, u'#') + (body.isEmpty() ? QString() : u' ' + body);
    }
    if (const auto* item = kind.as<K::ListItem>()) {
        QString marker;
        switch (item->kind) {
        case NoteListKind::bullet: marker = QStringLiteral("-"); break;
        // Past nine digits a marker reads as text; the reader takes only a list's first number.
        case NoteListKind::numbered:
            marker = QString::number(std::min(listNumber.value_or(1), largestListNumber)) + u'.';
            break;
        case NoteListKind::checklist: marker = item->isChecked ? QStringLiteral("- [x]") : QStringLiteral("- [ ]"); break;
        }
        return QString(4 * item->level, u' ') + marker + (text.isEmpty() ? QString() : u' ' + text);
    }
    if (const auto* callout = kind.as<K::Callout>()) {
        const QString header = QStringLiteral("> [!") + callout->kind + u']';
        return block.runs.isEmpty() ? header : header + u'\n' + quoted(text);
    }
    if (kind.is<K::Quote>()) {
        if (block.runs.isEmpty()) return QStringLiteral("> <br>");
        // A link text starting with "!" would make the quote's first line a callout header.
        return quoted(text.startsWith(u"[!") ? QString(text).insert(1, u'\\') : text);
    }
    return block.runs.isEmpty() ? QStringLiteral("<br>") : text;
}

namespace {

// Writes the document piece by piece, normalising one block at a time: a long note is never
// held a second time, neither as a normalised copy nor as all of its text at once.
void writeMarkdown(const NoteDocument& document, const std::function<void(const QString&)>& sink) {
    using K = NoteBlockKind;
    bool wroteAny = false;
    const auto write = [&](const QString& piece) {
        wroteAny = wroteAny || !piece.isEmpty();
        sink(piece);
    };
    const QList<NoteBlock>& blocks = document.blocks;
    if (isNormalizedAway(blocks)) return;
    int carriedLevel = -1;
    const auto normalizedAt = [&](qsizetype i) { return normalizedBlock(NoteBlock(blocks[i]), carriedLevel); };
    NoteListNumbering numbering;
    const auto listNumber = [&numbering](NoteBlock& block) { return settleListStart(block, numbering); };

    std::optional<NoteBlock> next;
    if (!blocks.isEmpty()) next = normalizedAt(0);
    bool previousItem = false, previousQuote = false;
    qsizetype i = 0;
    while (next) {
        NoteBlock block = *std::exchange(next, std::nullopt);  // shares the block's text
        const bool isItem = block.kind.is<K::ListItem>(), isQuote = block.kind.is<K::Quote>();
        if (i > 0) {
            if (previousQuote && isQuote) write(QStringLiteral("\n>\n"));
            else if (previousItem && isItem) write(QStringLiteral("\n"));
            else write(QStringLiteral("\n\n"));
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
            write(codeFence(lines, block.kind.as<K::CodeBlock>()->language));
            previousItem = previousQuote = false;
            continue;
        }
        write(blockMarkdown(block, number));
        previousItem = isItem;
        previousQuote = isQuote;
    }
    if (wroteAny) write(QStringLiteral("\n"));
}

}  // namespace

QString markdown(const NoteDocument& document) {
    QString output;
    writeMarkdown(document, [&output](const QString& piece) { output += piece; });
    return output;
}

QByteArray markdownUtf8(const NoteDocument& document) {
    QByteArray output;
    // Whole blocks at a time, so no surrogate pair is ever split between two pieces.
    writeMarkdown(document, [&output](const QString& piece) { output += piece.toUtf8(); });
    return output;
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
