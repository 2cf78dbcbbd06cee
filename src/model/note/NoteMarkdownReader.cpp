#include "model/Text.h"
#include "model/Uuid.h"
#include "model/WebUrl.h"
#include "model/note/NoteCharacters.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteNormalizing.h"
#include "model/note/NoteUnitBuffer.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quillory::NoteMarkdown {

namespace {

using notetext::trimmedHorizontal;

struct Indented {
    int width = 0;
    QStringView content;
};

// Leading spaces count 1 and tabs 4; content that is only white space is empty.
Indented splitIndent(QStringView line) {
    Indented result;
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        if (line[i] == u' ') result.width += 1;
        else if (line[i] == u'\t') result.width += 4;
        else break;
    }
    result.content = line.sliced(i);
    if (notetext::leadingWhiteSpace(result.content) == result.content.size()) result.content = QStringView();
    return result;
}

bool isLineBreakTag(QStringView text) { return text == u"<br>" || text == u"<br/>" || text == u"<br />"; }

// The lines of a paragraph or list item joined as they come, into room kept from one block to
// the next: each line trimmed, with a space between lines, or a line break after a line ending
// in an odd run of backslashes (that one dropped) or two spaces. The last line is kept as read,
// for a table's header row.
class JoinedLines {
public:
    bool isEmpty() const { return count_ == 0; }
    qsizetype size() const { return count_; }
    QStringView text() const { return text_.view(); }
    QStringView last() const { return last_.view(); }

    void append(QStringView line) {
        if (count_++ > 0) {
            textBeforeLast_ = text_.size();
            text_ += separator_;
        } else {
            textBeforeLast_ = 0;
        }
        last_.reset(0);
        last_ += line;
        qsizetype backslashes = 0;
        while (backslashes < line.size() && line[line.size() - 1 - backslashes] == u'\\') ++backslashes;
        bool hardBreak = false;
        if (backslashes % 2 == 1) {
            hardBreak = true;
            line.chop(1);
        } else {
            hardBreak = line.endsWith(u"  ");
        }
        text_ += trimmedHorizontal(line);
        separator_ = hardBreak ? char16_t(0x2028) : u' ';
    }
    // Only once after an `append`.
    void removeLast() {
        text_.truncate(--count_ == 0 ? 0 : textBeforeLast_);
        last_.reset(0);
    }
    void clear() {
        count_ = 0;
        text_.reset(0);
        last_.reset(0);
    }

private:
    NoteUnitBuffer text_, last_;
    qsizetype count_ = 0, textBeforeLast_ = 0;
    char16_t separator_ = u' ';
};

bool isThematicBreak(QStringView content) {
    QChar first;
    int count = 0;
    for (const QChar c : content) {
        if (c == u' ' || c == u'\t') continue;
        if (count == 0) {
            if (c != u'-' && c != u'*' && c != u'_') return false;
            first = c;
        } else if (c != first) {
            return false;
        }
        ++count;
    }
    return count >= 3;
}

struct AtxHeading {
    int level;
    QStringView text;
};

std::optional<AtxHeading> atxHeading(QStringView content) {
    qsizetype n = 0;
    while (n < content.size() && content[n] == u'#') ++n;
    if (n < 1 || n > 6) return std::nullopt;
    if (n < content.size() && content[n] != u' ' && content[n] != u'\t') return std::nullopt;
    QStringView text = trimmedHorizontal(content.sliced(n));
    // A closing run of "#" counts only after spaces or tabs.
    qsizetype hashes = 0;
    while (hashes < text.size() && text[text.size() - 1 - hashes] == u'#') ++hashes;
    qsizetype spaces = 0;
    while (hashes > 0 && hashes + spaces < text.size() &&
           (text[text.size() - 1 - hashes - spaces] == u' ' || text[text.size() - 1 - hashes - spaces] == u'\t'))
        ++spaces;
    if (hashes > 0 && spaces > 0) text.chop(hashes + spaces);
    else if (hashes == text.size()) text = QStringView();
    return AtxHeading{int(std::min<qsizetype>(n, 3)), text};
}

struct ListMarker {
    bool numbered;
    QStringView text;
    int number = 1;  // a numbered item's own number
};

std::optional<ListMarker> listMarker(QStringView content) {
    auto rest = [&](qsizetype at) -> std::optional<QStringView> {
        if (at < content.size() && content[at] != u' ' && content[at] != u'\t') return std::nullopt;
        return trimmedHorizontal(content.sliced(at));
    };
    if (content.isEmpty()) return std::nullopt;
    if (content[0] == u'-' || content[0] == u'+' || content[0] == u'*') {
        if (const auto text = rest(1)) return ListMarker{false, *text};
        return std::nullopt;
    }
    qsizetype digits = 0;
    while (digits < content.size() && content[digits] >= u'0' && content[digits] <= u'9') ++digits;
    if (digits < 1 || digits > 9 || digits >= content.size()) return std::nullopt;
    if (content[digits] != u'.' && content[digits] != u')') return std::nullopt;
    if (const auto text = rest(digits + 1)) return ListMarker{true, *text, content.first(digits).toInt()};
    return std::nullopt;
}

std::optional<NoteBlock> mediaBlock(QStringView content) {
    const QStringView line = trimmedHorizontal(content);
    const QStringView marker = u"](quillory-file://";
    if (line.startsWith(u"![") && line.endsWith(u')')) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 2) {
            QString alt = line.sliced(2, at - 2).toString();
            alt.replace(QStringLiteral("\\]"), QStringLiteral("]"));
            alt.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            const qsizetype restStart = at + marker.size();
            const QStringView rest = restStart < line.size() ? line.sliced(restStart, line.size() - 1 - restStart) : QStringView();
            QList<QStringView> parts;
            const qsizetype question = rest.indexOf(u'?');
            for (const QStringView part : question < 0 ? QList<QStringView>{rest}
                                                       : QList<QStringView>{rest.first(question), rest.sliced(question + 1)})
                if (!part.isEmpty()) parts.append(part);
            const auto id = uuid::parse(parts.isEmpty() ? QStringView() : parts[0]);
            if (id) {
                std::optional<double> width;
                if (parts.size() == 2 && parts[1].startsWith(u"width=")) {
                    bool ok = false;
                    const double value = parts[1].sliced(6).toDouble(&ok);
                    if (ok && std::isfinite(value) && value > 0) width = value;
                }
                return NoteBlock{NoteBlockKind::image(*id, alt, width), {}};
            }
        }
    }
    if (line.size() >= 2 && line.startsWith(u'<') && line.endsWith(u'>')) {
        const QStringView address = line.sliced(1, line.size() - 2);
        if (std::none_of(address.begin(), address.end(), [](QChar c) { return text::isWhiteSpace(char32_t(c.unicode())); })) {
            if (const auto url = Url::parse(address.toString()); url && isWebURL(*url))
                return NoteBlock{NoteBlockKind::linkCard(*url), {}};
        }
    }
    return std::nullopt;
}

const QRegularExpression& calloutExpression() {
    static const QRegularExpression shared = [] {
        QRegularExpression e(QRegularExpression::anchoredPattern(QStringLiteral(R"(\[!(\w+)\][+-]?[ \t]*(.*))")),
                             QRegularExpression::UseUnicodePropertiesOption);
        e.optimize();
        return e;
    }();
    return shared;
}

class BlockParser {
public:
    // One slot is kept free in front: a title put before a long note's blocks then moves none.
    void reserve(qsizetype blocks) {
        blocks_.reserve(blocks + 1);
        blocks_.emplaceBack();
        blocks_.removeFirst();
    }

    void consume(QStringView line) {
        if (fence_) {
            const bool mayClose = !line.isEmpty() && mayCloseFence(line[0].unicode());
            const QStringView trimmed = mayClose ? trimmedHorizontal(line) : QStringView();
            if (mayClose && trimmed.size() >= fence_->size() &&
                std::all_of(trimmed.begin(), trimmed.end(), [&](QChar c) { return c == fence_->at(0); })) {
                fence_.reset();
                keepEmptyFence();
                closedFenceEnd_ = blocks_.size();
            } else {
                // A code line is final as read: its text goes into the packer's room at once,
                // with no string of its own in between.
                blocks_.emplaceBack(fenceKind_, packer_.packed(line, remaining_));
            }
            return;
        }
        const Indented indented = splitIndent(line);
        const QStringView content = indented.content;

        if (table_) {
            if (!content.isEmpty() && containsTablePipe(content)) {
                table_->rows.append(tableCells(content));
                return;
            }
            finishTable();
        }
        if (content.isEmpty()) {
            dropPendingTableValues();
            flush();
            lastItem_.reset();
            return;
        }
        if (content[0] == u'`' || content[0] == u'~') {
            qsizetype run = 0;
            while (run < content.size() && content[run] == content[0]) ++run;
            // As in CommonMark, a backtick fence takes no backtick after it: such a line is
            // inline code, which is how the writer puts a code run at the start of a line.
            if (run >= 3 && !(content[0] == u'`' && content.sliced(run).contains(u'`'))) {
                flush();
                endList();
                fence_ = QString(run, content[0]);
                fenceKind_ = NoteBlockKind::codeBlock(codeFenceInfo(content.sliced(run).toString()));
                // Code lines of one language in a row are one block: an empty paragraph keeps a
                // second fence right after the first its own block.
                if (closedFenceEnd_ == blocks_.size() && !blocks_.isEmpty() &&
                    blocks_.last().kind == fenceKind_)
                    blocks_.append(NoteBlock{NoteBlockKind::paragraph(), {}});
                fenceStart_ = blocks_.size();
                return;
            }
        }
        // The table comments are lines of their own that start with "<!--".
        if (paragraph_.isEmpty() && notetext::trimmedSpacesAndTabs(content).startsWith(u'<')) {
            if (auto widths = tableSizeComment(u"column widths", content)) {
                tableWidths_ = std::move(widths);
                return;
            }
            if (auto heights = tableSizeComment(u"row heights", content)) {
                tableHeights_ = std::move(heights);
                return;
            }
            if (auto alignments = tableCellAlignmentsComment(content)) {
                tableCellAlignments_ = std::move(alignments);
                return;
            }
        }
        if (!paragraph_.isEmpty() && indented.width < 4) {
            if (startsTable(content)) return;
            const QStringView trimmed = trimmedHorizontal(content);
            const bool allEquals = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == u'='; });
            const bool allDashes = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == u'-'; });
            if (!trimmed.isEmpty() && allEquals) {
                flush(NoteBlockKind::heading(1));
                return;
            }
            if (trimmed.size() >= 2 && allDashes) {
                flush(NoteBlockKind::heading(2));
                return;
            }
        }
        if (isThematicBreak(content)) {
            flush();
            endList();
            blocks_.append(NoteBlock{NoteBlockKind::divider(), {}});
            return;
        }
        if (const auto heading = atxHeading(content)) {
            flush();
            endList();
            blocks_.append(
                NoteBlock{NoteBlockKind::heading(heading->level), parseInlineSplitAndMerged(heading->text)});
            return;
        }
        if (const auto marker = listMarker(content)) {
            flush();
            addListItem(marker->numbered, marker->text, indented.width, marker->number);
            return;
        }
        if (content[0] == u'>') {
            QStringView rest = content.sliced(1);
            if (rest.startsWith(u' ')) rest = rest.sliced(1);
            if (rest.isEmpty()) flush();
            else addQuoteLine(rest);
            return;
        }
        if (!paragraph_.isEmpty()) {
            paragraph_.append(content);
        } else if (isLineBreakTag(content)) {
            flush();
            endList();
            blocks_.append(NoteBlock{NoteBlockKind::paragraph(), {}});
        } else if (auto media = mediaBlock(content)) {
            flush();
            endList();
            blocks_.append(std::move(*media));
        } else if (lastItem_) {
            itemLines_.append(content);
        } else {
            paragraph_.append(content);
        }
    }

    // The same for a line of ASCII bytes: a code line goes into the packer's room straight
    // from them, the others are widened into room the parser keeps first.
    void consumeAscii(QByteArrayView bytes) {
        if (fence_) {
            // Only a line whose first character after spaces and tabs is the fence's may close
            // it; indented code lines are many.
            qsizetype lead = 0;
            while (lead < bytes.size() && (bytes[lead] == ' ' || bytes[lead] == '\t')) ++lead;
            if (lead == bytes.size() || char16_t(uchar(bytes[lead])) != fence_->front().unicode()) {
                blocks_.emplaceBack(fenceKind_, packer_.packed(QLatin1StringView(bytes), remaining_));
                return;
            }
        }
        asciiLine_.reset(bytes.size());
        char16_t* out = asciiLine_.room(bytes.size());
        for (qsizetype k = 0; k < bytes.size(); ++k) out[k] = char16_t(uchar(bytes[k]));
        consume(asciiLine_.view());
    }

    // Normalises and packs the blocks no line can change any more, in order, as they come:
    // normalising and packing a long note's blocks only at the end would make new texts for
    // all of them with the old ones freed in between, and the heap would keep both.
    // `remaining`: how many units of text are left to read.
    void settle(qsizetype remaining) {
        remaining_ = remaining;
        // The last block stays open: a fence right after it compares with its kind.
        const qsizetype open = std::min(lastItem_.value_or(blocks_.size()), blocks_.size() - 1);
        for (; settled_ < open; ++settled_) settleBlock(blocks_[settled_], remaining);
    }

    NoteDocument finish() {
        if (fence_) keepEmptyFence();
        if (table_) finishTable();
        flush();
        qsizetype left = 0;  // exactly what the rest packs, so the last chunk has no room to spare
        for (qsizetype i = settled_; i < blocks_.size(); ++i)
            if (NoteTextPacker::packable(blocks_[i].runs)) left += blocks_[i].runs.textLength() + 1;
        for (; settled_ < blocks_.size(); ++settled_) {
            NoteBlock& block = blocks_[settled_];
            settleBlock(block, left);
            if (NoteTextPacker::packable(block.runs)) left -= block.runs.textLength() + 1;
        }
        NoteBlockNormalizer::finish(blocks_);
        return NoteDocument{std::move(blocks_)};
    }

private:
    // Whether a line starting with this unit may close the open fence; most code lines may not.
    bool mayCloseFence(char16_t first) const { return first == fence_->at(0) || notetext::isHorizontalSpace(first); }

    void settleBlock(NoteBlock& block, qsizetype roomHint) {
        normalizer_.take(block);
        packer_.squeezeAndPack(block.runs, roomHint);
    }

    // A fence without a line still holds its info text: one empty code line keeps both.
    void keepEmptyFence() {
        if (blocks_.size() == fenceStart_) blocks_.append(NoteBlock{fenceKind_, {}});
    }

    void endList() {
        indentStack_.clear();
        lastItem_.reset();
    }

    void dropPendingTableValues() {
        tableWidths_.reset();
        tableHeights_.reset();
        tableCellAlignments_.reset();
    }

    void flush(std::optional<NoteBlockKind> kind = std::nullopt) {
        if (lastItem_ && !itemLines_.isEmpty()) blocks_[*lastItem_].runs = parseInlineSplitAndMerged(itemLines_.text());
        itemLines_.clear();
        const NoteBlockKind pending = std::exchange(paragraphKind_, NoteBlockKind::paragraph());
        if (paragraph_.isEmpty()) {
            if (pending.is<NoteBlockKind::Callout>()) blocks_.append(NoteBlock{pending, {}});
            return;
        }
        NoteRuns runs = parseInlineSplitAndMerged(paragraph_.text());
        paragraph_.clear();
        endList();
        blocks_.append(NoteBlock{kind.value_or(pending), std::move(runs)});
    }

    bool startsTable(QStringView content) {
        // A delimiter row holds nothing else: most lines tell by their first character, and
        // the line above is not searched for a pipe.
        if (!std::all_of(content.begin(), content.end(),
                         [](QChar c) { return c == u'|' || c == u'-' || c == u':' || c == u' ' || c == u'\t'; }))
            return false;
        const QStringView header = paragraph_.last();
        if (!containsTablePipe(header)) return false;
        const auto alignments = tableDelimiterRow(content);
        if (!alignments) return false;
        QStringList cells = tableCells(header);
        if (cells.size() != alignments->size()) return false;
        NoteTable table;
        table.header = std::move(cells);
        table.alignments = *alignments;
        if (paragraph_.size() == 1) {
            table.widths = tableWidths_.value_or(QList<std::optional<double>>());
            table.heights = tableHeights_.value_or(QList<std::optional<double>>());
            table.cellAlignments = tableCellAlignments_.value_or(QList<QList<NoteTable::Alignment>>());
        }
        paragraph_.removeLast();
        flush();
        endList();
        table_ = std::move(table);
        dropPendingTableValues();
        return true;
    }

    void finishTable() {
        blocks_.append(NoteBlock{NoteBlockKind::table(table_->normalized()), {}});
        table_.reset();
    }

    void addListItem(bool numbered, QStringView text, int width, int number) {
        while (!indentStack_.isEmpty() && indentStack_.last() > width) indentStack_.removeLast();
        if (indentStack_.isEmpty() || width >= indentStack_.last() + 2) indentStack_.append(width);
        const int level = int(std::min<qsizetype>(indentStack_.size(), 6)) - 1;
        NoteListKind kind = NoteListKind::bullet;
        bool checked = false;
        if (numbered) {
            kind = NoteListKind::numbered;
        } else if (text.size() >= 3 && text[0] == u'[' && text[2] == u']' &&
                   (text[1] == u' ' || text[1] == u'x' || text[1] == u'X') &&
                   (text.size() == 3 || text[3] == u' ' || text[3] == u'\t')) {
            kind = NoteListKind::checklist;
            checked = text[1] != u' ';
            text = trimmedHorizontal(text.sliced(3));
        }
        lastItem_ = blocks_.size();
        // Every numbered item keeps its number; normalising keeps it where a list begins.
        blocks_.append(NoteBlock{NoteBlockKind::listItem(kind, level, checked, numbered ? number : 1), {}});
        itemLines_.clear();
        itemLines_.append(text);
    }

    void addQuoteLine(QStringView text) {
        if (lastItem_) {
            flush();
            endList();
        }
        const bool plain = paragraphKind_.is<NoteBlockKind::Paragraph>();
        if (!paragraph_.isEmpty() && plain) flush();
        if (paragraph_.isEmpty() && paragraphKind_.is<NoteBlockKind::Paragraph>()) {
            if (text == u"<br>") {
                blocks_.append(NoteBlock{NoteBlockKind::quote(), {}});
                return;
            }
            if (const auto m = calloutExpression().match(text.toString()); m.hasMatch()) {
                paragraphKind_ = NoteBlockKind::callout(m.captured(1));
                if (const QString title = m.captured(2); !title.isEmpty()) paragraph_.append(title);
                return;
            }
            paragraphKind_ = NoteBlockKind::quote();
        }
        paragraph_.append(text);
    }

    QList<NoteBlock> blocks_;
    JoinedLines paragraph_;
    NoteBlockKind paragraphKind_ = NoteBlockKind::paragraph();
    QList<int> indentStack_;
    std::optional<qsizetype> lastItem_;
    JoinedLines itemLines_;
    std::optional<QString> fence_;
    NoteBlockKind fenceKind_;  // of the open fence's lines: one value they share
    qsizetype closedFenceEnd_ = -1;  // the block count when the last fence closed
    qsizetype fenceStart_ = -1;      // the block count when the open fence opened
    std::optional<NoteTable> table_;
    std::optional<QList<std::optional<double>>> tableWidths_, tableHeights_;
    std::optional<QList<QList<NoteTable::Alignment>>> tableCellAlignments_;
    qsizetype settled_ = 0;  // blocks before it are normalised and packed
    qsizetype remaining_ = 0;  // units of text left to read, as last told
    NoteBlockNormalizer normalizer_{false};  // the packer frees the room
    NoteTextPacker packer_;
    NoteUnitBuffer asciiLine_;  // `consumeAscii`'s lines
};

bool isLineEnd(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool lineLooksLikeMarkdown(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    const QStringView rest = line.sliced(i);
    if (rest.startsWith(u"```") || rest.startsWith(u"~~~") || rest.startsWith(u"> ")) return true;
    qsizetype hashes = 0;
    while (hashes < rest.size() && rest[hashes] == u'#') ++hashes;
    if (hashes >= 1 && hashes <= 6 && hashes < rest.size() && rest[hashes] == u' ') return true;
    if (rest.size() >= 2 && (rest[0] == u'-' || rest[0] == u'*' || rest[0] == u'+') && rest[1] == u' ') return true;
    const notetext::Characters chars(rest);
    qsizetype digits = 0;
    while (digits < chars.size() && text::isNumeric(chars.scalar(digits))) ++digits;
    return digits >= 1 && digits <= 9 && digits + 1 < chars.size() &&
           (chars.unit(digits) == u'.' || chars.unit(digits) == u')') && chars.unit(digits + 1) == u' ';
}

const QRegularExpression& pasteExpression() {
    static const QRegularExpression shared = [] {
        QRegularExpression e(QStringLiteral(R"(\*\*[^*\n]+\*\*|__[^_\n]+__|~~[^~\n]+~~|`[^`\n]+`)"),
                             QRegularExpression::UseUnicodePropertiesOption);
        e.optimize();
        return e;
    }();
    return shared;
}

// The link alternative of the paste test, "\[[^\]\n]+\]\(https?://[^)\s]+\)", in one pass: a
// regular-expression engine retries it from every "[" and is quadratic on a line of brackets.
bool containsWebLink(QStringView text) {
    qsizetype firstOpen = -1;
    qsizetype scanFrom = -1, scanStop = -1;  // the last address scan, reused where it overlaps
    for (qsizetype j = 0; j < text.size(); ++j) {
        const QChar c = text[j];
        if (c == u'\n') {
            firstOpen = -1;
        } else if (c == u'[') {
            if (firstOpen < 0) firstOpen = j;
        } else if (c == u']') {
            const bool hasText = firstOpen >= 0 && firstOpen <= j - 2;
            firstOpen = -1;
            if (!hasText) continue;
            QStringView rest = text.sliced(j + 1);
            if (!rest.startsWith(u"(http")) continue;
            qsizetype at = j + 1 + 5;
            if (at < text.size() && text[at] == u's') ++at;
            if (!text.sliced(at).startsWith(u"://")) continue;
            at += 3;
            if (at < scanFrom || at > scanStop) {
                scanFrom = at;
                scanStop = at;
                while (scanStop < text.size() && text[scanStop] != u')' &&
                       !text::isWhiteSpace(char32_t(text[scanStop].unicode())))
                    ++scanStop;
            }
            if (scanStop > at && scanStop < text.size() && text[scanStop] == u')') return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// Room for the blocks of a note: one for each line that is not blank, near the count a note
// has, so the list neither grows by doubling nor needs a trimmed copy at the end.
template <class Text>
qsizetype estimatedBlockCount(const Text& text) {
    if constexpr (std::is_same_v<Text, QByteArrayView>) {
        // Without a "\r", from one "\n" to the next; most files have none.
        const char* data = text.data();
        const qsizetype size = text.size();
        if (!std::memchr(data, '\r', size_t(size))) {
            qsizetype count = 1;
            for (const char* at = data; size - (at - data) > 1;) {
                const void* found = std::memchr(at, '\n', size_t(size - 1 - (at - data)));
                if (!found) break;
                at = static_cast<const char*>(found) + 1;
                if (*at != '\n') ++count;
            }
            return count;
        }
    }
    qsizetype count = 1;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const bool lineEnd = text[i] == '\n' || text[i] == '\r';
        if (lineEnd && text[i + 1] != '\n' && text[i + 1] != '\r') ++count;
    }
    return count;
}

}  // namespace

NoteDocument parse(const QString& text) { return parse(QString(text)); }

NoteDocument parse(QString&& text) {
    QString normalized = std::move(text);
    if (normalized.contains(u'\r')) {
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normalized.replace(u'\r', u'\n');
    }
    BlockParser parser;
    const QStringView all(normalized);
    parser.reserve(estimatedBlockCount(all));
    // Line by line without a list of every line: a long note has millions of them.
    qsizetype start = 0;
    for (qsizetype end = all.indexOf(u'\n'); end >= 0; end = all.indexOf(u'\n', start)) {
        parser.consume(all.sliced(start, end - start));
        start = end + 1;
        parser.settle(all.size() - start);
    }
    parser.consume(all.sliced(start));
    // The blocks hold their own texts now; a long note's text goes before they are finished.
    normalized = QString();
    return parser.finish();
}

namespace {

// Gives the pages of `bytes` before `end` back to the system: the reader never looks at them
// again, and a long file's bytes would otherwise be held whole beside its finished blocks until
// the end. The page holding the array's own header is kept, so freeing it later is as usual.
class ReadBytesRelease {
public:
    explicit ReadBytesRelease(QByteArray* bytes) : bytes_(bytes && bytes->isDetached() ? bytes : nullptr) {}

    void upTo(qsizetype end) {
#ifdef __linux__
        if (!bytes_ || end - released_ < stretch) return;
        static const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
        const auto address = reinterpret_cast<quintptr>(bytes_->data());
        const quintptr from = (address + quintptr(std::max<qsizetype>(released_, page)) + page - 1) & ~quintptr(page - 1);
        const quintptr to = (address + quintptr(end)) & ~quintptr(page - 1);
        if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        released_ = end;
#else
        (void)end;
#endif
    }

private:
    static constexpr qsizetype stretch = 4 << 20;
    QByteArray* bytes_;
    qsizetype released_ = 0;
};

// Feeds the bytes to the parser line by line; false when they are not valid UTF-8. `owned`,
// when given, is the array `bytes` views, which nothing else reads any more.
bool consumeUtf8(BlockParser& parser, QByteArrayView bytes, QByteArray* owned = nullptr,
                 const QList<LineReplacement>& replaced = {}) {
    ReadBytesRelease release(owned);
    parser.reserve(estimatedBlockCount(bytes));
    // Only the text's own leading mark is dropped, never one that opens a later line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString line;
    bool decoded = false;  // whether the decoder has been given a piece yet
    // Most files hold no "\r": then no line is searched for one.
    const bool returns = !bytes.isEmpty() && std::memchr(bytes.data(), '\r', size_t(bytes.size())) != nullptr;
    auto replacement = replaced.cbegin();
    const bool firstReplaced = replacement != replaced.cend() && replacement->from == 0;
    for (qsizetype start = bytes.startsWith("\xEF\xBB\xBF") && !firstReplaced ? 3 : 0;;) {
        const char* data = bytes.data();
        const bool replacing = replacement != replaced.cend() && replacement->from == start;
        qsizetype end = replacing ? std::clamp(replacement->to, start, bytes.size()) : bytes.size();
        if (!replacing) {
            // The next line end: a "\r" is looked for only up to the next "\n", as both are rare.
            if (const void* newline = std::memchr(data + start, '\n', size_t(bytes.size() - start)))
                end = static_cast<const char*>(newline) - data;
            if (const void* cr = returns ? std::memchr(data + start, '\r', size_t(end - start)) : nullptr)
                end = static_cast<const char*>(cr) - data;
        }
        qsizetype next = end;
        if (end < bytes.size()) next = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? end + 2 : end + 1;
        if (replacing) {
            // Its own line breaks end lines as the bytes' do.
            const QStringView text = (replacement++)->text;
            for (qsizetype from = 0, i = 0; i <= text.size(); ++i) {
                if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
                parser.consume(text.sliced(from, i - from));
                if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
                from = i + 1;
            }
        } else if (const QByteArrayView ascii = bytes.sliced(start, end - start);
                   decoded && QtPrivate::isAscii(QLatin1StringView(ascii))) {
            // Most lines are ASCII: their bytes are their units, and the decoder has nothing
            // to judge (a line ends on a whole sequence, as line breaks are ASCII). The first
            // piece always goes through it, so that only the text's own leading mark is dropped.
            parser.consumeAscii(ascii);
        } else {
            // The line ending goes through the decoder too, so that a broken sequence before it
            // is judged as in the whole text; it comes out as the same characters and is dropped.
            const QByteArrayView piece = bytes.sliced(start, next - start);
            line.resize(decoder.requiredSpace(piece.size()));
            const QChar* written = decoder.appendToBuffer(line.data(), piece);
            parser.consume(QStringView(line.constData(), written - (next - end)));
            decoded = true;
        }
        if (end == bytes.size()) break;
        start = next;
        // Bytes left bound the units of text they make.
        parser.settle(bytes.size() - start);
        release.upTo(start);
    }
    return !decoder.hasError();
}

}  // namespace

std::optional<NoteDocument> parseUtf8(QByteArrayView bytes) {
    BlockParser parser;
    if (!consumeUtf8(parser, bytes)) return std::nullopt;
    return parser.finish();
}

std::optional<NoteDocument> parseUtf8(QByteArray&& bytes) { return parseUtf8(std::move(bytes), {}); }

std::optional<NoteDocument> parseUtf8(QByteArray&& bytes, const QList<LineReplacement>& replaced) {
    BlockParser parser;
    const bool valid = consumeUtf8(parser, bytes, &bytes, replaced);
    // The blocks hold their own texts now; a long note's bytes go before they are finished.
    bytes = QByteArray();
    if (!valid) return std::nullopt;
    return parser.finish();
}

bool looksLikeMarkdown(const QString& text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineEnd(text[i])) continue;
        if (lineLooksLikeMarkdown(QStringView(text).sliced(start, i - start))) return true;
        start = i + 1;
    }
    return pasteExpression().match(text).hasMatch() || containsWebLink(text);
}

}  // namespace quillory::NoteMarkdown
