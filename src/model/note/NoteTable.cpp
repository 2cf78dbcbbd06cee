#include "model/note/NoteTable.h"

#include "model/Text.h"

namespace quillory {

namespace {

bool canonicallyEqual(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!text::canonicallyEqual(a[i], b[i])) return false;
    return true;
}

template <class T>
bool allAbsent(const QList<std::optional<T>>& list) {
    return std::all_of(list.begin(), list.end(), [](const auto& v) { return !v.has_value(); });
}

QList<std::optional<double>> sized(const QList<std::optional<double>>& list, qsizetype count) {
    QList<std::optional<double>> result(count);
    for (qsizetype i = 0; i < count && i < list.size(); ++i) result[i] = list[i];
    return result;
}

}  // namespace

bool NoteTable::operator==(const NoteTable& other) const {
    if (!canonicallyEqual(header, other.header) || alignments != other.alignments || rows.size() != other.rows.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (!canonicallyEqual(rows[i], other.rows[i])) return false;
    return widths == other.widths && heights == other.heights && cellAlignments == other.cellAlignments;
}

NoteTable NoteTable::normalized() const {
    const qsizetype columns = header.size();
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

    if (allAbsent(result.widths)) result.widths.clear();
    if (allAbsent(result.heights)) result.heights.clear();
    if (!anyCellAlignment) result.cellAlignments.clear();
    return result;
}

}  // namespace quillory
