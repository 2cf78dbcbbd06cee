#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quillory {

struct NoteBlock;

// A table block of a note. Cell texts are one-line Markdown source. Row indices named
// `tableRow` count the header as 0 and body row i as i + 1; `bodyRow` counts body rows from 0.
struct NoteTable {
    enum class Alignment { none, left, center, right };
    using Grid = QList<QStringList>;

    QStringList header;
    QList<Alignment> alignments;
    QList<QStringList> rows;
    QList<std::optional<double>> widths;
    QList<std::optional<double>> heights;
    QList<QList<Alignment>> cellAlignments;

    bool operator==(const NoteTable& other) const;

    qsizetype columnCount() const { return header.size(); }

    // Every list sized to the header and body rows; unset optional lists collapse to empty.
    NoteTable normalized() const;

    // Edits: each normalises first and leaves the table as it was for an index out of range.
    NoteTable settingColumnWidth(qsizetype column, std::optional<double> width) const;
    NoteTable settingRowHeight(qsizetype tableRow, std::optional<double> height) const;
    NoteTable togglingCellCheckbox(qsizetype tableRow, qsizetype column) const;
    NoteTable movingColumn(qsizetype from, qsizetype to) const;
    NoteTable movingRow(qsizetype fromBodyRow, qsizetype toBodyRow) const;
    NoteTable insertingRow(qsizetype bodyRow) const;
    NoteTable insertingColumn(qsizetype column) const;
    NoteTable removingColumn(qsizetype column) const;
    // Table rows first...last, header excluded, with their heights and cell alignments.
    NoteTable removingRows(qsizetype firstTableRow, qsizetype lastTableRow) const;
    // Columns first...last; the last remaining column always stays.
    NoteTable removingColumns(qsizetype firstColumn, qsizetype lastColumn) const;
    NoteTable settingCellAlignment(qsizetype firstTableRow, qsizetype lastTableRow, qsizetype firstColumn,
                                   qsizetype lastColumn, Alignment alignment) const;
    NoteTable settingColumnAlignment(qsizetype column, Alignment alignment) const;
    QString cellText(qsizetype tableRow, qsizetype column) const;
    NoteTable settingCellText(qsizetype tableRow, qsizetype column, const QString& text) const;
    Alignment effectiveAlignment(qsizetype tableRow, qsizetype column) const;
    Grid cellGrid(qsizetype firstTableRow, qsizetype lastTableRow, qsizetype firstColumn, qsizetype lastColumn) const;
    NoteTable pastingCells(const Grid& grid, qsizetype tableRow, qsizetype column) const;
    QString plainText() const;
    // The same, appended to `out` without a list of lines between.
    void appendPlainTextTo(QString& out) const;

    static Grid pastedGrid(const QString& text);
    static QString tabSeparatedText(const Grid& grid);
    static NoteBlock blocksFromCellText(const QString& cellText);
    static QString cellTextFromBlocks(const QList<NoteBlock>& blocks);

    // The stored form: optional size and alignment comment lines, then a pipe table.
    QString markdown() const;
    static QString escapedCell(QStringView cell);
};

// The list, checkbox or heading marker at the start of one cell line.
struct NoteCellLineMarker {
    enum class Kind { checklist, bullet, numbered, heading };
    Kind kind = Kind::bullet;
    bool isChecked = false;  // checklist
    QString number;          // numbered: the digits as written
    int level = 0;           // heading: 1 to 3
    QString text;            // what follows the marker, trimmed

    bool operator==(const NoteCellLineMarker&) const = default;
};
std::optional<NoteCellLineMarker> cellLineMarker(QStringView line);

}  // namespace quillory
