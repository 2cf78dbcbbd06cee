/*
 * Edits a note's table as a value: the editing methods leave the table they are called on
 * unchanged and return a changed copy built on normalized(), which makes the lists beside the
 * cells fit the header. Table row 0 is the header and body row n is table row n + 1, so heights
 * and cellAlignments sit one index above rows. Copy and paste go through a Grid, a list of rows
 * that may differ in length. Cell text is one line of Markdown, and the functions at the end turn
 * it into a block for editing and back.
 */
#include "model/note/NoteTable.h"

#include "model/Text.h"
#include "model/note/NoteCharacters.h"
#include "model/note/NoteDocument.h"
#include "model/note/NoteMarkdown.h"

#include <cmath>

namespace quillory {

namespace {

bool canonicallyEqual(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!text::canonicallyEqual(a[i], b[i])) return false;
    return true;
}

// True for an empty list too, so a list that was never filled and one holding no value are treated
// alike.
template <class T>
bool allAbsent(const QList<std::optional<T>>& list) {
    return std::all_of(list.begin(), list.end(), [](const auto& v) { return !v.has_value(); });
}

// Fits a list to `count` entries: surplus ones are dropped and missing ones are absent.
QList<std::optional<double>> sized(const QList<std::optional<double>>& list, qsizetype count) {
    QList<std::optional<double>> result(count);
    for (qsizetype i = 0; i < count && i < list.size(); ++i) result[i] = list[i];
    return result;
}

// `to` is the index the item has afterwards, since it is counted once the item is out: moving 0 to
// 2 in a, b, c gives b, c, a. Both indexes must be in range.
template <class T>
void move(QList<T>& list, qsizetype from, qsizetype to) {
    T item = list.takeAt(from);
    list.insert(to, std::move(item));
}

bool inRange(qsizetype index, qsizetype count) { return index >= 0 && index < count; }

// Line feeds become spaces; spaces and tabs go from both ends.
QString cleanedCellText(const QString& text) {
    QString cleaned = text;
    // Replaced before the trim, so a line feed at either end goes as well: "\na\nb" becomes "a b".
    // A cell has to stay on one line.
    cleaned.replace(u'\n', u' ');
    return notetext::trimmedHorizontal(cleaned).toString();
}

// Whole numbers only, halves away from zero: 80.5 becomes 81. An absent value stays absent, which
// is how a set size is taken back.
std::optional<double> rounded(std::optional<double> value) {
    if (!value) return std::nullopt;
    return std::round(*value);
}

}  // namespace

// Texts compare by canonical equivalence, everything else exactly. Neither side is normalized
// first, so an empty widths list differs from one that holds only absent widths.
bool NoteTable::operator==(const NoteTable& other) const {
    if (!canonicallyEqual(header, other.header) || alignments != other.alignments || rows.size() != other.rows.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!canonicallyEqual(rows[i], other.rows[i])) return false;
    return widths == other.widths && heights == other.heights && cellAlignments == other.cellAlignments;
}

// The header decides the column count. With three header cells, a row of two gets an empty third
// cell and a row of five loses its last two. Afterwards alignments has one entry per column, while
// widths, heights and cellAlignments are either empty or full size. The other methods rely on
// this: they index alignments directly and only ask whether the other three are empty.
NoteTable NoteTable::normalized() const {
    const qsizetype columns = header.size();
    // The header counts as a row here, so there is at least one table row even without a body.
    const qsizetype tableRows = rows.size() + 1;
    NoteTable result;
    result.header = header;

    result.alignments = QList<Alignment>(columns, Alignment::none);
    for (qsizetype c = 0; c < columns && c < alignments.size(); ++c) result.alignments[c] = alignments[c];

    result.widths = sized(widths, columns);
    result.heights = sized(heights, tableRows);

    bool anyCellAlignment = false;
    result.cellAlignments = QList<QList<Alignment>>(tableRows, QList<Alignment>(columns, Alignment::none));
    for (qsizetype r = 0; r < tableRows && r < cellAlignments.size(); ++r) {
        for (qsizetype c = 0; c < columns && c < cellAlignments[r].size(); ++c) {
            result.cellAlignments[r][c] = cellAlignments[r][c];
            anyCellAlignment = anyCellAlignment || cellAlignments[r][c] != Alignment::none;
        }
    }

    result.rows.reserve(rows.size());
    for (const QStringList& row : rows) {
        QStringList cells = row.mid(0, columns);
        while (cells.size() < columns) cells.append(QString());
        result.rows.append(cells);
    }

    // Lists that say nothing are emptied, so a table whose last width was taken back equals one
    // that never had any.
    if (allAbsent(result.widths)) result.widths.clear();
    if (allAbsent(result.heights)) result.heights.clear();
    if (!anyCellAlignment) result.cellAlignments.clear();
    return result;
}

// A column out of range gives the normalized table without a change, as in the other methods that
// take one cell, row or column to set.
NoteTable NoteTable::settingColumnWidth(qsizetype column, std::optional<double> width) const {
    NoteTable table = normalized();
    if (!inRange(column, table.columnCount())) return table;
    // The list may be empty after normalizing, so it is brought to full size before the index is
    // used; the new entries are absent. The closing normalized() empties it again when no width is
    // left.
    table.widths.resize(table.columnCount());
    table.widths[column] = rounded(width);
    return table.normalized();
}

NoteTable NoteTable::settingRowHeight(qsizetype tableRow, std::optional<double> height) const {
    NoteTable table = normalized();
    if (!inRange(tableRow, table.rows.size() + 1)) return table;
    table.heights.resize(table.rows.size() + 1);
    table.heights[tableRow] = rounded(height);
    return table.normalized();
}

// Goes through the block form and back, so "[ ] milk" becomes "[x] milk". A cell that is no
// checklist item, or lies outside the table, leaves the text alone, because cellText then gives
// text that parses to some other block.
NoteTable NoteTable::togglingCellCheckbox(qsizetype tableRow, qsizetype column) const {
    NoteBlock block = blocksFromCellText(cellText(tableRow, column));
    auto* item = block.kind.as<NoteBlockKind::ListItem>();
    if (!item || item->kind != NoteListKind::checklist) return normalized();
    item->isChecked = !item->isChecked;
    return settingCellText(tableRow, column, cellTextFromBlocks({block}));
}

NoteTable NoteTable::movingColumn(qsizetype from, qsizetype to) const {
    NoteTable table = normalized();
    const qsizetype columns = table.columnCount();
    if (!inRange(from, columns) || !inRange(to, columns) || from == to) return table;
    move(table.header, from, to);
    move(table.alignments, from, to);
    // An empty list stands for no widths at all and has nothing to move; taking an item from it
    // would be out of range.
    if (!table.widths.isEmpty()) move(table.widths, from, to);
    for (QStringList& row : table.rows) move(row, from, to);
    for (QList<Alignment>& row : table.cellAlignments) move(row, from, to);
    return table;
}

// Takes body rows, so the header can neither be moved nor displaced. Equal indexes put the row
// back where it was.
NoteTable NoteTable::movingRow(qsizetype fromBodyRow, qsizetype toBodyRow) const {
    NoteTable table = normalized();
    if (!inRange(fromBodyRow, table.rows.size()) || !inRange(toBodyRow, table.rows.size())) return table;
    move(table.rows, fromBodyRow, toBodyRow);
    // One further on than in rows, because entry 0 belongs to the header: body row 0 has its
    // height at index 1.
    if (!table.heights.isEmpty()) move(table.heights, fromBodyRow + 1, toBodyRow + 1);
    if (!table.cellAlignments.isEmpty()) move(table.cellAlignments, fromBodyRow + 1, toBodyRow + 1);
    return table;
}

// The new row goes before `bodyRow`, clamped to the body: 0 or less puts it right under the
// header, a large value at the end.
NoteTable NoteTable::insertingRow(qsizetype bodyRow) const {
    NoteTable table = normalized();
    const qsizetype at = std::clamp<qsizetype>(bodyRow, 0, table.rows.size());
    table.rows.insert(at, QStringList(table.columnCount()));
    if (!table.heights.isEmpty()) table.heights.insert(at + 1, std::nullopt);
    if (!table.cellAlignments.isEmpty())
        table.cellAlignments.insert(at + 1, QList<Alignment>(table.columnCount(), Alignment::none));
    return table;
}

NoteTable NoteTable::insertingColumn(qsizetype column) const {
    NoteTable table = normalized();
    const qsizetype at = std::clamp<qsizetype>(column, 0, table.columnCount());
    table.header.insert(at, QString());
    table.alignments.insert(at, Alignment::none);
    if (!table.widths.isEmpty()) table.widths.insert(at, std::nullopt);
    for (QStringList& row : table.rows) row.insert(at, QString());
    for (QList<Alignment>& row : table.cellAlignments) row.insert(at, Alignment::none);
    return table;
}

NoteTable NoteTable::removingColumn(qsizetype column) const {
    NoteTable table = normalized();
    // The last column stays, since a table without header cells would lose all its cells in
    // normalized().
    if (table.columnCount() < 2 || !inRange(column, table.columnCount())) return table;
    table.header.removeAt(column);
    table.alignments.removeAt(column);
    if (!table.widths.isEmpty()) table.widths.removeAt(column);
    for (QStringList& row : table.rows) row.removeAt(column);
    for (QList<Alignment>& row : table.cellAlignments) row.removeAt(column);
    return table.normalized();
}

NoteTable NoteTable::removingRows(qsizetype firstTableRow, qsizetype lastTableRow) const {
    NoteTable table = normalized();
    // Runs from the bottom up so that the rows still to be removed keep their indexes. Stopping at
    // 1 spares the header even when the range starts at 0.
    for (qsizetype k = lastTableRow; k >= firstTableRow && k >= 1; --k) {
        if (!inRange(k - 1, table.rows.size())) continue;
        table.rows.removeAt(k - 1);
        if (!table.heights.isEmpty()) table.heights.removeAt(k);
        if (!table.cellAlignments.isEmpty()) table.cellAlignments.removeAt(k);
        // Removing a row may take away the last height or cell alignment, so the lists are emptied
        // here before the next round asks isEmpty().
        table = table.normalized();
    }
    return table;
}

NoteTable NoteTable::removingColumns(qsizetype firstColumn, qsizetype lastColumn) const {
    NoteTable table = normalized();
    // Right to left, so the columns still to go keep their indexes. removingColumn refuses the
    // last one: removing 0 to 2 of three columns leaves column 0.
    for (qsizetype k = lastColumn; k >= firstColumn; --k) table = table.removingColumn(k);
    return table;
}

NoteTable NoteTable::settingCellAlignment(qsizetype firstTableRow, qsizetype lastTableRow, qsizetype firstColumn,
                                          qsizetype lastColumn, Alignment alignment) const {
    NoteTable table = normalized();
    const qsizetype columns = table.columnCount(), tableRows = table.rows.size() + 1;
    if (columns == 0) return table;
    // cellAlignments may be empty here; every row gets its full width before single cells are set.
    table.cellAlignments.resize(tableRows);
    for (QList<Alignment>& row : table.cellAlignments) row.resize(columns, Alignment::none);
    // Ends beyond the table are clamped to its edge: rows 1 to 99 of a table with three table rows
    // cover 1 and 2. A range whose first index is still above its last sets nothing.
    const qsizetype r1 = std::clamp<qsizetype>(firstTableRow, 0, tableRows - 1);
    const qsizetype r2 = std::clamp<qsizetype>(lastTableRow, 0, tableRows - 1);
    const qsizetype c1 = std::clamp<qsizetype>(firstColumn, 0, columns - 1);
    const qsizetype c2 = std::clamp<qsizetype>(lastColumn, 0, columns - 1);
    for (qsizetype r = r1; r <= r2; ++r)
        for (qsizetype c = c1; c <= c2; ++c) table.cellAlignments[r][c] = alignment;
    return table.normalized();
}

NoteTable NoteTable::settingColumnAlignment(qsizetype column, Alignment alignment) const {
    NoteTable table = normalized();
    if (!inRange(column, table.columnCount())) return table;
    table.alignments[column] = alignment;
    // A cell's own alignment wins over its column's in effectiveAlignment, so those in this column
    // are cleared to let the new one show.
    for (QList<Alignment>& row : table.cellAlignments) row[column] = Alignment::none;
    return table.normalized();
}

// `none` on a cell means that the column decides. Works on the lists as they stand, without
// normalizing, so each index is checked against the actual list.
NoteTable::Alignment NoteTable::effectiveAlignment(qsizetype tableRow, qsizetype column) const {
    if (inRange(tableRow, cellAlignments.size()) && inRange(column, cellAlignments[tableRow].size()) &&
        cellAlignments[tableRow][column] != Alignment::none)
        return cellAlignments[tableRow][column];
    if (inRange(column, alignments.size())) return alignments[column];
    return Alignment::none;
}

// Normalizing first makes a missing cell of a short row read as empty; so does a position outside
// the table.
QString NoteTable::cellText(qsizetype tableRow, qsizetype column) const {
    const NoteTable table = normalized();
    if (!inRange(column, table.columnCount())) return {};
    if (tableRow == 0) return table.header[column];
    if (tableRow >= 1 && tableRow <= table.rows.size()) return table.rows[tableRow - 1][column];
    return {};
}

// The row is a table row: 0 sets the header. No second normalized() is needed, as only text
// changes and no list changes its size.
NoteTable NoteTable::settingCellText(qsizetype tableRow, qsizetype column, const QString& text) const {
    NoteTable table = normalized();
    if (!inRange(column, table.columnCount())) return table;
    if (tableRow == 0) table.header[column] = cleanedCellText(text);
    else if (tableRow >= 1 && tableRow <= table.rows.size()) table.rows[tableRow - 1][column] = cleanedCellText(text);
    return table;
}

NoteTable::Grid NoteTable::cellGrid(qsizetype firstTableRow, qsizetype lastTableRow, qsizetype firstColumn,
                                    qsizetype lastColumn) const {
    const NoteTable table = normalized();
    const qsizetype columns = table.columnCount(), tableRows = table.rows.size() + 1;
    if (columns == 0) return {};
    const qsizetype r1 = std::clamp<qsizetype>(firstTableRow, 0, tableRows - 1);
    const qsizetype r2 = std::clamp<qsizetype>(lastTableRow, 0, tableRows - 1);
    const qsizetype c1 = std::clamp<qsizetype>(firstColumn, 0, columns - 1);
    const qsizetype c2 = std::clamp<qsizetype>(lastColumn, 0, columns - 1);
    Grid grid;
    for (qsizetype r = r1; r <= r2; ++r) {
        const QStringList& row = r == 0 ? table.header : table.rows[r - 1];
        // Rows of the grid are empty, not missing, when the column range is reversed.
        grid.append(c1 <= c2 ? row.mid(c1, c2 - c1 + 1) : QStringList());
    }
    return grid;
}

// Grows the table to fit the grid, then overwrites. A grid of two rows and three columns pasted at
// table row 1, column 1 of a table with two columns and one body row adds two columns and one row.
// Short grid rows leave the cells beyond their end as they were.
NoteTable NoteTable::pastingCells(const Grid& grid, qsizetype tableRow, qsizetype column) const {
    NoteTable table = normalized();
    if (tableRow < 0 || column < 0) return table;
    qsizetype widest = 0;
    for (const QStringList& row : grid) widest = std::max(widest, row.size());
    while (table.columnCount() < column + widest) table = table.insertingColumn(table.columnCount());
    while (table.rows.size() + 1 < tableRow + grid.size()) table = table.insertingRow(table.rows.size());
    for (qsizetype i = 0; i < grid.size(); ++i) {
        for (qsizetype j = 0; j < grid[i].size(); ++j) {
            const qsizetype r = tableRow + i;
            QString& cell = r == 0 ? table.header[column + j] : table.rows[r - 1][column + j];
            cell = cleanedCellText(grid[i][j]);
        }
    }
    return table;
}

// The first Markdown table in the text wins and the text around it is dropped. Without one, each
// line is a row and tabs part its cells.
NoteTable::Grid NoteTable::pastedGrid(const QString& text) {
    if (NoteMarkdown::containsTablePipe(text)) {
        for (const NoteBlock& block : NoteMarkdown::parse(text).blocks) {
            if (const auto* table = block.kind.as<NoteBlockKind::Table>()) {
                const NoteTable t = table->table().normalized();
                return Grid{t.header} + t.rows;
            }
        }
    }
    QString normalizedText = text;
    normalizedText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Trailing empty lines are dropped so that a final line feed adds no row. One line always
    // stays, so empty text gives a grid of one empty cell.
    QStringList lines = normalizedText.split(u'\n');
    while (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    Grid grid;
    for (const QString& line : lines) grid.append(line.split(u'\t'));
    return grid;
}

QString NoteTable::tabSeparatedText(const Grid& grid) {
    QStringList lines;
    for (const QStringList& row : grid) lines.append(row.join(u'\t'));
    return lines.join(u'\n');
}

QString NoteTable::plainText() const {
    QString text;
    appendPlainTextTo(text);
    return text;
}

// Adds to what `out` already holds. Rows are taken as stored, and an empty cell still brings its
// space.
void NoteTable::appendPlainTextTo(QString& out) const {
    // The header and every row, a line each, the cells parted by spaces.
    const auto appendLine = [&out](const QStringList& cells) {
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0) out += u' ';
            out += cells[c];
        }
    };
    appendLine(header);
    for (const QStringList& row : rows) {
        out += u'\n';
        appendLine(row);
    }
}

// Recognises the marker a cell's line starts with, after leading white space, and gives the
// trimmed text behind it. The tests run in turn, and one that fails lets the later ones try.
std::optional<NoteCellLineMarker> cellLineMarker(QStringView line) {
    using Kind = NoteCellLineMarker::Kind;
    const QStringView rest = line.sliced(notetext::leadingWhiteSpace(line));
    const notetext::Characters chars(rest);
    const qsizetype n = chars.size();
    // `marker` is the marker's length in characters, which offset() turns into a position in
    // `rest`. The marker counts only at the end of the line or before a space: "[x]" and "[x] a"
    // pass, "[x]a" does not.
    auto textAfter = [&](qsizetype marker) -> std::optional<QString> {
        if (marker < n && chars.unit(marker) != u' ') return std::nullopt;
        return notetext::trimmedSpacesAndTabs(rest.sliced(chars.offset(marker))).toString();
    };
    // Reads past the end as 0, which matches no marker character, so the loops below stop there.
    auto unit = [&](qsizetype i) { return i < n ? chars.unit(i) : char16_t(0); };

    if (n >= 3 && unit(0) == u'[' && (unit(1) == u' ' || unit(1) == u'x' || unit(1) == u'X') && unit(2) == u']') {
        if (const auto text = textAfter(3)) return NoteCellLineMarker{Kind::checklist, unit(1) != u' ', {}, 0, *text};
    }
    if (n >= 2 && unit(0) == u'[' && unit(1) == u']') {
        if (const auto text = textAfter(2)) return NoteCellLineMarker{Kind::checklist, false, {}, 0, *text};
    }
    if (n >= 2 && (unit(0) == u'-' || unit(0) == u'*' || unit(0) == u'+')) {
        if (const auto text = textAfter(1)) return NoteCellLineMarker{Kind::bullet, false, {}, 0, *text};
    }
    qsizetype digits = 0;
    while (digits < n && unit(digits) >= u'0' && unit(digits) <= u'9') ++digits;
    // At most nine digits, and something must follow the dot or bracket: "12. a" gives the number
    // "12", while a lone "12." is plain text.
    if (digits >= 1 && digits <= 9 && (unit(digits) == u'.' || unit(digits) == u')') && n > digits + 1) {
        if (const auto text = textAfter(digits + 1))
            return NoteCellLineMarker{Kind::numbered, false, rest.first(chars.offset(digits)).toString(), 0, *text};
    }
    qsizetype hashes = 0;
    while (hashes < n && unit(hashes) == u'#') ++hashes;
    // One to six hashes count, but the level stops at 3: "##### a" is a heading of level 3. A lone
    // "#" is plain text.
    if (hashes >= 1 && hashes <= 6 && n > hashes) {
        if (const auto text = textAfter(hashes))
            return NoteCellLineMarker{Kind::heading, false, {}, int(std::min<qsizetype>(hashes, 3)), *text};
    }
    return std::nullopt;
}

// Gives the first block that is not media; later ones are ignored. When there is none, the cell
// becomes a paragraph of its raw text.
NoteBlock NoteTable::blocksFromCellText(const QString& cellText) {
    QString source = cellText;
    // A cell holds a checklist item without the list dash, so the dash is put back for the parser:
    // "[x] milk" is read as "- [x] milk", and "[]" as "- [ ]".
    if (const auto marker = cellLineMarker(cellText); marker && marker->kind == NoteCellLineMarker::Kind::checklist)
        source = (marker->isChecked ? QStringLiteral("- [x]") : QStringLiteral("- [ ]")) +
                 (marker->text.isEmpty() ? QString() : u' ' + marker->text);
    for (NoteBlock block : NoteMarkdown::parse(source).blocks) {
        if (block.kind.isMedia()) continue;
        if (auto* item = block.kind.as<NoteBlockKind::ListItem>()) {
            // Cells have no nesting, so an indented item comes out at the top level.
            item->level = 0;
        } else if (block.kind.is<NoteBlockKind::CodeBlock>()) {
            // A lone fence in a cell holds no code: the cell keeps its text as typed.
            if (block.plainText().isEmpty()) break;
            block = NoteBlock{NoteBlockKind::paragraph(), {NoteRun{block.plainText(), NoteInlineStyle::code, {}}}};
        }
        return block;
    }
    NoteBlock paragraph{NoteBlockKind::paragraph(), {}};
    if (!cellText.isEmpty()) paragraph.runs = {NoteRun{cellText, {}, {}}};
    return paragraph;
}

// A cell holds one block, so the first one that is not media sets the kind and the text of the
// others is appended after spaces: paragraphs "a" and "b" give "a b".
QString NoteTable::cellTextFromBlocks(const QList<NoteBlock>& blocks) {
    QList<NoteBlock> kept;
    for (const NoteBlock& block : NoteDocument{blocks}.normalized().blocks)
        if (!block.kind.isMedia()) kept.append(block);
    if (kept.isEmpty()) return {};
    NoteBlock first = kept.first();
    QStringList more;
    for (qsizetype i = 1; i < kept.size(); ++i)
        if (const QString text = kept[i].plainText(); !text.isEmpty()) more.append(text);
    if (!more.isEmpty()) first.runs.append(NoteRun{u' ' + more.join(u' '), {}, {}});
    if (first.kind.is<NoteBlockKind::Paragraph>() && first.runs.isEmpty()) return {};
    // A fenced block needs several lines, which a cell cannot hold, so its text becomes inline
    // code.
    if (first.kind.is<NoteBlockKind::CodeBlock>())
        first = NoteBlock{NoteBlockKind::paragraph(), {NoteRun{first.plainText(), NoteInlineStyle::code, {}}}};
    if (auto* item = first.kind.as<NoteBlockKind::ListItem>()) item->level = 0;
    QString text = NoteMarkdown::markdown(NoteDocument{{first}});
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u'\n' || text[begin] == u'\r')) ++begin;
    while (end > begin && (text[end - 1] == u'\n' || text[end - 1] == u'\r')) --end;
    text = text.sliced(begin, end - begin);
    const auto* item = first.kind.as<NoteBlockKind::ListItem>();
    // Drops the "- " before the box, the reverse of what blocksFromCellText adds: "- [x] milk" is
    // stored as "[x] milk".
    if (item && item->kind == NoteListKind::checklist) text.remove(0, 2);
    return text;
}

}  // namespace quillory
