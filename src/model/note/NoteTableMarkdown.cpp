/*
 * Turns a table into its stored Markdown text and reads single lines of such text back into cells,
 * alignments and sizes. markdown() normalises the table, then writes the optional comment lines,
 * the header, the delimiter row and the body. The readers for delimiter and comment lines return
 * nullopt when a line is not of their kind. Cell text keeps its backslash escapes in both
 * directions: tableCells leaves the pairs in and escapedCell copies them unchanged, so an escaped
 * pipe is not escaped a second time.
 */
#include "model/note/NoteCharacters.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteTable.h"

#include <cmath>

namespace quillory {

namespace {

using Alignment = NoteTable::Alignment;

// Sizes from here on have no 64-bit whole-number form.
constexpr double maxSizeValue = 9.2e18;

QString sizeValue(const std::optional<double>& value) {
    // A value without a whole-number form is written as unset, which reads back as unset.
    if (!value || !std::isfinite(*value) || std::abs(*value) >= maxSizeValue) return QStringLiteral("-");
    // The bound above keeps this cast within the range of qint64. The fraction is dropped, so
    // 120.7 is stored as 120.
    return QString::number(qint64(std::trunc(*value)));
}

// An unset value still takes up a place as "-", because the reader knows a value's index only by
// its position: 120, unset and 80 become "120 - 80".
QString sizeCommentLine(QStringView label, const QList<std::optional<double>>& values) {
    QStringList parts;
    for (const auto& v : values) parts.append(sizeValue(v));
    return QStringLiteral("<!-- ") + label.toString() + QStringLiteral(": ") + parts.join(u' ') + QStringLiteral(" -->");
}

QString alignmentName(Alignment a) {
    switch (a) {
    case Alignment::left: return QStringLiteral("left");
    case Alignment::center: return QStringLiteral("center");
    case Alignment::right: return QStringLiteral("right");
    case Alignment::none: break;
    }
    return {};
}

QString delimiterToken(Alignment a) {
    switch (a) {
    case Alignment::left: return QStringLiteral(":---");
    case Alignment::center: return QStringLiteral(":---:");
    case Alignment::right: return QStringLiteral("---:");
    case Alignment::none: break;
    }
    return QStringLiteral("---");
}

// The spaces beside the pipes matter for a cell that ends in a lone backslash: it then pairs with
// the space instead of escaping the pipe, and tableCells trims that space off again.
QString markdownRow(const QStringList& cells) {
    QStringList escaped;
    for (const QString& cell : cells) escaped.append(NoteTable::escapedCell(cell));
    return QStringLiteral("| ") + escaped.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

// The text between "<!-- <label>:" and "-->" of a trimmed line, split at spaces.
std::optional<QList<QStringView>> commentPieces(QStringView label, QStringView line) {
    const QStringView trimmed = notetext::trimmedSpacesAndTabs(line);
    const QStringView open = u"<!-- ";
    const QStringView close = u"-->";
    if (!trimmed.startsWith(open) || !trimmed.endsWith(close)) return std::nullopt;
    QStringView rest = trimmed.sliced(open.size());
    if (!rest.startsWith(label) || !rest.sliced(label.size()).startsWith(u':')) return std::nullopt;
    const qsizetype start = open.size() + label.size() + 1;
    if (trimmed.size() < start + close.size()) return std::nullopt;
    // The text after the colon starts with a space when written here and may hold runs of spaces,
    // so empty pieces are dropped. The pieces are views and must not outlive the text behind
    // `line`.
    QList<QStringView> pieces;
    for (const QStringView piece : trimmed.sliced(start, trimmed.size() - start - close.size()).split(u' '))
        if (!piece.isEmpty()) pieces.append(piece);
    return pieces;
}

// An optional sign and decimal digits, within [0, limit).
std::optional<int> boundedIndex(QStringView text, int limit) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i == text.size()) return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        // Clamping keeps a long run of digits from overflowing, and a clamped value stays at limit
        // * 10, so it is still refused below. With limit 1000, "123456" goes 1, 12, 123, 1234,
        // 10000, 10000.
        value = std::min<qint64>(value * 10 + (text[i].unicode() - u'0'), qint64(limit) * 10);
    }
    // "-0" is accepted as 0; other negative numbers are refused.
    if (negative && value != 0) return std::nullopt;
    if (value >= limit) return std::nullopt;
    return int(value);
}

}  // namespace

QString NoteTable::escapedCell(QStringView cell) {
    QString result;
    result.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i] == u'\n' ? QChar(u' ') : cell[i];
        // A backslash and the unit after it are copied as a pair, so a pipe that is already
        // escaped passes through as it is, while a bare one gains a backslash: "a|b" becomes
        // "a\|b", and a second pass changes nothing. Newlines become spaces, even inside a pair,
        // because a row has to stay on one line.
        if (c == u'\\' && i + 1 < cell.size()) {
            result += c;
            result += cell[i + 1] == u'\n' ? QChar(u' ') : cell[i + 1];
            ++i;
        } else if (c == u'|') {
            result += QStringLiteral("\\|");
        } else {
            result += c;
        }
    }
    return result;
}

QString NoteTable::markdown() const {
    // Normalising first collapses size lists with nothing set to empty, which is what leaves their
    // comment lines out below.
    const NoteTable table = normalized();
    QStringList lines;
    if (!table.widths.isEmpty()) lines.append(sizeCommentLine(u"column widths", table.widths));
    if (!table.heights.isEmpty()) lines.append(sizeCommentLine(u"row heights", table.heights));
    // Cells without an alignment of their own get no entry. The others are written as
    // row:column:name, counted from 0, so a centred first cell in list 2 gives "2:0:center".
    QStringList entries;
    for (qsizetype r = 0; r < table.cellAlignments.size(); ++r)
        for (qsizetype c = 0; c < table.cellAlignments[r].size(); ++c)
            if (table.cellAlignments[r][c] != Alignment::none)
                entries.append(QStringLiteral("%1:%2:%3").arg(r).arg(c).arg(alignmentName(table.cellAlignments[r][c])));
    if (!entries.isEmpty()) lines.append(QStringLiteral("<!-- cell alignments: ") + entries.join(u' ') + QStringLiteral(" -->"));
    lines.append(markdownRow(table.header));
    QStringList tokens;
    for (const Alignment a : table.alignments) tokens.append(delimiterToken(a));
    lines.append(QStringLiteral("| ") + tokens.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
    for (const QStringList& row : table.rows) lines.append(markdownRow(row));
    return lines.join(u'\n');
}

namespace NoteMarkdown {

bool containsTablePipe(QStringView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Skips the escaped unit as well, so "a \| b" does not count as holding a table pipe.
        if (line[i] == u'\\') ++i;
        else if (line[i] == u'|') return true;
    }
    return false;
}

QStringList tableCells(QStringView line) {
    QStringView text = notetext::trimmedSpacesAndTabs(line);
    if (text.startsWith(u'|')) text = text.sliced(1);
    if (text.endsWith(u'|')) {
        // An odd number of backslashes before the last pipe means the pipe is escaped and belongs
        // to the cell. "a\|" keeps it; in "a\\|" the backslashes pair with each other and the pipe
        // is cut as the row's border.
        qsizetype backslashes = 0;
        while (backslashes < text.size() - 1 && text[text.size() - 2 - backslashes] == u'\\') ++backslashes;
        if (backslashes % 2 == 0) text.chop(1);
    }
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The pair goes into the cell with its backslash, so an escaped pipe neither splits the
        // row nor loses its escape.
        if (text[i] == u'\\') {
            cell += text[i];
            if (i + 1 < text.size()) cell += text[++i];
        } else if (text[i] == u'|') {
            cells.append(notetext::trimmedSpacesAndTabs(cell).toString());
            cell.clear();
        } else {
            cell += text[i];
        }
    }
    // Runs even when nothing was collected, so the result has at least one cell: a line of just
    // "|" gives one empty cell.
    cells.append(notetext::trimmedSpacesAndTabs(cell).toString());
    return cells;
}

std::optional<QList<NoteTable::Alignment>> tableDelimiterRow(QStringView line) {
    // Without this check a plain "---" line would be taken for a one-column delimiter row.
    if (!containsTablePipe(line)) return std::nullopt;
    QList<Alignment> result;
    for (const QString& cell : tableCells(line)) {
        QStringView rest = cell;
        const bool leading = rest.startsWith(u':');
        const bool trailing = rest.endsWith(u':');
        if (leading) rest = rest.sliced(1);
        // In a cell that is just ":", both flags come from the same colon, which is already gone,
        // so there is nothing left to chop. The next check then refuses the cell.
        if (trailing && cell.size() >= 2) rest.chop(1);
        // One dash is enough, but a single cell without dashes, or with other characters, rejects
        // the whole line.
        if (rest.isEmpty() || std::any_of(rest.begin(), rest.end(), [](QChar c) { return c != u'-'; }))
            return std::nullopt;
        result.append(leading && trailing ? Alignment::center
                      : leading          ? Alignment::left
                      : trailing         ? Alignment::right
                                         : Alignment::none);
    }
    return result;
}

std::optional<QList<std::optional<double>>> tableSizeComment(QStringView label, QStringView line) {
    const auto pieces = commentPieces(label, line);
    if (!pieces) return std::nullopt;
    QList<std::optional<double>> result;
    for (const QStringView piece : *pieces) {
        bool ok = false;
        const double value = piece.toDouble(&ok);
        // Read as the writer stores it, whole numbers only, so a save never changes a size: what
        // has no written whole-number form above zero (a fraction below one, infinity) is unset.
        const double whole = ok && std::isfinite(value) ? std::trunc(value) : 0;
        // Something is appended for every piece, so later values keep their index. "-" does not
        // parse and becomes unset, as do zero and negative numbers; "120.9" is read as 120.
        result.append(whole > 0 && whole < maxSizeValue ? std::optional<double>(whole) : std::nullopt);
    }
    return result;
}

std::optional<QList<QList<NoteTable::Alignment>>> tableCellAlignmentsComment(QStringView line) {
    const auto pieces = commentPieces(u"cell alignments", line);
    if (!pieces) return std::nullopt;
    QList<QList<Alignment>> result;
    for (const QStringView piece : *pieces) {
        QList<QStringView> parts;
        for (const QStringView part : piece.split(u':'))
            if (!part.isEmpty()) parts.append(part);
        // A malformed entry is skipped and the rest of the line is still used. Empty parts were
        // dropped before the count, so "1::0:left" reads like "1:0:left".
        if (parts.size() != 3) continue;
        // The limits also bound the padding below, since one entry with a huge index would
        // otherwise grow the lists to that size.
        const auto row = boundedIndex(parts[0], 10000);
        const auto column = boundedIndex(parts[1], 1000);
        const Alignment alignment = parts[2] == u"left"     ? Alignment::left
                                    : parts[2] == u"center" ? Alignment::center
                                    : parts[2] == u"right"  ? Alignment::right
                                                            : Alignment::none;
        if (!row || !column || alignment == Alignment::none) continue;
        while (result.size() <= *row) result.append(QList<Alignment>());
        // Taken after the outer list has grown, because appending to that list could invalidate
        // the reference. Rows end up with different lengths: "2:1:right" alone gives two empty
        // lists and then none, right. A later entry for the same cell replaces the earlier one.
        QList<Alignment>& cells = result[*row];
        while (cells.size() <= *column) cells.append(Alignment::none);
        cells[*column] = alignment;
    }
    return result;
}

}  // namespace NoteMarkdown

}  // namespace quillory
