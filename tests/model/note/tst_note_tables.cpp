/*
 * Exercises NoteTable's editing and its reading of cell text as Markdown. Edits return a new
 * table, so a test starts from a small fixture, chains edits and compares the result whole or list
 * by list. Two ways of counting rows meet here: heights, cell alignments, cell texts and removed
 * spans count the header as row 0, while `movingRow` counts body rows alone. Cell spans are given
 * as first row, last row, first column, last column, both ends included. The last tests turn
 * single lines and blocks into markers, blocks and cell text.
 */
#include "NoteBuilders.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteTable.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;
using A = NoteTable::Alignment;
using Sizes = QList<std::optional<double>>;
using Grid = NoteTable::Grid;
// The marker test keeps its expected value in a QVariant, which needs the type known to Qt's
// meta-type system; the macro has to stand at global scope.
Q_DECLARE_METATYPE(std::optional<quillory::NoteCellLineMarker>)

namespace {

// Columns A, B, C with one body row a, b, c.
NoteTable abc() {
    NoteTable t;
    t.header = {u"A"_qs, u"B"_qs, u"C"_qs};
    t.alignments = {A::left, A::none, A::right};
    t.rows = {{u"a"_qs, u"b"_qs, u"c"_qs}};
    return t.normalized();
}

// A cell's text gives its place among the body rows: "21" is the third body row, second column,
// and so sits at row 3, column 1 where the header counts as row 0.
NoteTable grid3x3() {
    NoteTable t;
    t.header = {u"h0"_qs, u"h1"_qs, u"h2"_qs};
    t.rows = {{u"00"_qs, u"01"_qs, u"02"_qs}, {u"10"_qs, u"11"_qs, u"12"_qs}, {u"20"_qs, u"21"_qs, u"22"_qs}};
    return t.normalized();
}

NoteCellLineMarker marker(NoteCellLineMarker::Kind kind, const QString& text, bool checked = false,
                          const QString& number = {}, int level = 0) {
    // The struct's order is kind, checked, number, level, text, so the arguments are not passed on
    // in the order they come in.
    return NoteCellLineMarker{kind, checked, number, level, text};
}

}  // namespace

// Qt Test runs the private slots in the order declared; `cellLineMarkers_data` is no test itself
// but fills the rows that `cellLineMarkers` runs through one by one.
class NoteTablesTest : public QObject {
    Q_OBJECT

private slots:
    void sizes();
    void movingAndInserting();
    void removingColumns();
    void removingSpans();
    void alignments();
    void cellTexts();
    void gridsAndPasting();
    void cellLineMarkers_data();
    void cellLineMarkers();
    void cellBlocks();
};

void NoteTablesTest::sizes() {
    const NoteTable t = abc();
    // Sizes are rounded to whole numbers, halves away from zero: 120.5 becomes 121 and, below,
    // -2.5 becomes -3.
    QCOMPARE(t.settingColumnWidth(1, 120.5).widths, (Sizes{std::nullopt, 121.0, std::nullopt}));
    QCOMPARE(t.settingColumnWidth(0, -2.5).widths, (Sizes{-3.0, std::nullopt, std::nullopt}));
    // Clearing the one width that was set leaves an empty list, not three unset entries.
    QVERIFY(t.settingColumnWidth(1, 80.0).settingColumnWidth(1, std::nullopt).widths.isEmpty());
    QCOMPARE(t.settingColumnWidth(3, 80.0), t);
    // One body row plus the header makes two heights, so index 0 is the header and index 2 is
    // already outside, where the edit changes nothing.
    QCOMPARE(t.settingRowHeight(0, 30.0).heights, (Sizes{30.0, std::nullopt}));
    QCOMPARE(t.settingRowHeight(2, 30.0), t);
}

void NoteTablesTest::movingAndInserting() {
    NoteTable t = abc().settingColumnWidth(0, 50.0).settingCellAlignment(1, 1, 0, 0, A::center);
    // The second argument is where the column ends up. Alignments, widths and single-cell
    // alignments must travel along, or they would describe a neighbour.
    const NoteTable moved = t.movingColumn(0, 2);
    QCOMPARE(moved.header, (QStringList{u"B"_qs, u"C"_qs, u"A"_qs}));
    QCOMPARE(moved.alignments, (QList<A>{A::none, A::right, A::left}));
    QCOMPARE(moved.widths, (Sizes{std::nullopt, std::nullopt, 50.0}));
    QCOMPARE(moved.rows.first(), (QStringList{u"b"_qs, u"c"_qs, u"a"_qs}));
    QCOMPARE(moved.cellAlignments[1], (QList<A>{A::none, A::none, A::center}));
    QCOMPARE(t.movingColumn(1, 1), t);
    QCOMPARE(t.movingColumn(0, 3), t);

    NoteTable rows = grid3x3().settingRowHeight(2, 20.0).settingCellAlignment(2, 2, 1, 1, A::right);
    // Body row 1 moves to body row 0. Its height and cell alignment were set at index 2, header
    // included, and so must turn up at index 1.
    const NoteTable swapped = rows.movingRow(1, 0);
    QCOMPARE(swapped.rows[0].first(), u"10"_qs);
    QCOMPARE(swapped.heights, (Sizes{std::nullopt, 20.0, std::nullopt, std::nullopt}));
    QCOMPARE(swapped.cellAlignments[1][1], A::right);
    QCOMPARE(rows.movingRow(0, 3), rows);

    // Insert positions outside the table are pulled to the nearest end: -5 lands at the top, 99
    // after the last row.
    const NoteTable top = grid3x3().insertingRow(-5);
    QCOMPARE(top.rows.first(), (QStringList{u""_qs, u""_qs, u""_qs}));
    QCOMPARE(grid3x3().insertingRow(99).rows.size(), 4);
    QCOMPARE(grid3x3().insertingRow(99).rows.last(), (QStringList{u""_qs, u""_qs, u""_qs}));
    const NoteTable widened = abc().settingColumnWidth(0, 9.0).insertingColumn(1);
    QCOMPARE(widened.header, (QStringList{u"A"_qs, u""_qs, u"B"_qs, u"C"_qs}));
    QCOMPARE(widened.widths, (Sizes{9.0, std::nullopt, std::nullopt, std::nullopt}));
    QCOMPARE(widened.normalized(), widened);
}

void NoteTablesTest::removingColumns() {
    NoteTable single;
    single.header = {u"only"_qs};
    // The last column cannot be removed; the result differs from the hand-built table only in
    // being normalized.
    QCOMPARE(single.removingColumn(0), single.normalized());
    QCOMPARE(abc().removingColumn(-1), abc());
    QCOMPARE(abc().removingColumn(1).header, (QStringList{u"A"_qs, u"C"_qs}));
    QVERIFY(abc().settingColumnWidth(1, 5.0).removingColumn(1).widths.isEmpty());
}

void NoteTablesTest::removingSpans() {
    // Rows 1 to 2 go with their heights and alignment rows; the header in the span stays.
    const NoteTable t =
        grid3x3().settingRowHeight(1, 30.0).settingRowHeight(3, 40.0).settingCellAlignment(2, 2, 0, 0, A::right);
    // Rows 0 to 2 cover the header and the first two body rows. The heights go from unset, 30,
    // unset, 40 to unset, 40, and the only cell alignment, on row 2, goes with its row.
    const NoteTable removed = t.removingRows(0, 2);
    QCOMPARE(removed.header, t.header);
    QCOMPARE(removed.rows, (QList<QStringList>{{u"20"_qs, u"21"_qs, u"22"_qs}}));
    QCOMPARE(removed.heights, (Sizes{std::nullopt, 40.0}));
    QVERIFY(removed.cellAlignments.isEmpty());
    QCOMPARE(t.removingRows(3, 3).heights, (Sizes{std::nullopt, 30.0, std::nullopt}));
    QCOMPARE(t.removingRows(3, 3).cellAlignments[2][0], A::right);
    QCOMPARE(t.removingRows(0, 0), t);
    // The last row is 3, so a span starting at 4 touches nothing.
    QCOMPARE(t.removingRows(4, 9), t);
    QCOMPARE(t.removingRows(1, 3).rows.size(), 0);

    // Every column at once leaves the first one.
    const NoteTable columns = abc().removingColumns(0, 2);
    QCOMPARE(columns.header, (QStringList{u"A"_qs}));
    QCOMPARE(columns.rows.first(), (QStringList{u"a"_qs}));
    QCOMPARE(abc().removingColumns(1, 2).header, (QStringList{u"A"_qs}));
    QCOMPARE(abc().removingColumns(0, 1).header, (QStringList{u"C"_qs}));
}

void NoteTablesTest::alignments() {
    const NoteTable t = grid3x3();
    // Both spans reach past the table and are cut to rows 2 to 3 and columns 1 to 2. Row 1,
    // outside the span, still gets a full row of `none`.
    const NoteTable past = t.settingCellAlignment(2, 9, 1, 9, A::center);
    QCOMPARE(past.cellAlignments[3], (QList<A>{A::none, A::center, A::center}));
    QCOMPARE(past.cellAlignments[1], (QList<A>{A::none, A::none, A::none}));
    // A row span wholly below the table is pulled onto the last row, unlike in `removingRows`,
    // which ignores one.
    const NoteTable below = t.settingCellAlignment(7, 9, 0, 0, A::left);
    QCOMPARE(below.cellAlignments[3][0], A::left);
    QVERIFY(past.settingCellAlignment(0, 3, 0, 2, A::none).cellAlignments.isEmpty());

    // Aligning a whole column clears the single-cell alignments in it: column 0 loses its `right`,
    // column 1 keeps it. `effectiveAlignment` then takes the cell's own value first and the
    // column's where the cell has `none`.
    const NoteTable mixed = t.settingCellAlignment(0, 3, 0, 1, A::right).settingColumnAlignment(0, A::center);
    QCOMPARE(mixed.alignments[0], A::center);
    QCOMPARE(mixed.cellAlignments[2], (QList<A>{A::none, A::right, A::none}));
    QCOMPARE(mixed.effectiveAlignment(2, 0), A::center);
    QCOMPARE(mixed.effectiveAlignment(2, 1), A::right);
    QCOMPARE(mixed.effectiveAlignment(2, 7), A::none);
}

void NoteTablesTest::cellTexts() {
    const NoteTable t = abc();
    QCOMPARE(t.cellText(0, 1), u"B"_qs);
    QCOMPARE(t.cellText(1, 2), u"c"_qs);
    QCOMPARE(t.cellText(2, 0), u""_qs);
    QCOMPARE(t.cellText(0, 5), u""_qs);
    // A cell holds one line: the line break becomes a space and the ends are trimmed.
    QCOMPARE(t.settingCellText(1, 0, u"  a\nb  "_qs).cellText(1, 0), u"a b"_qs);
    QCOMPARE(t.settingCellText(0, 0, u"\tHead "_qs).header.first(), u"Head"_qs);
    QCOMPARE(t.settingCellText(5, 0, u"x"_qs), t);

    const NoteTable box = t.settingCellText(1, 0, u"[x] t"_qs);
    QCOMPARE(box.togglingCellCheckbox(1, 0).cellText(1, 0), u"[ ] t"_qs);
    QCOMPARE(box.togglingCellCheckbox(1, 0).togglingCellCheckbox(1, 0).cellText(1, 0), u"[x] t"_qs);
    QCOMPARE(t.togglingCellCheckbox(1, 0), t);
    QCOMPARE(t.plainText(), u"A B C\na b c"_qs);
}

void NoteTablesTest::gridsAndPasting() {
    // Windows line ends count as one break, blank lines at the end are dropped, and rows may
    // differ in length.
    QCOMPARE(NoteTable::pastedGrid(u"a\tb\r\nc\n\n"_qs), (Grid{{u"a"_qs, u"b"_qs}, {u"c"_qs}}));
    QCOMPARE(NoteTable::pastedGrid(u""_qs), (Grid{{u""_qs}}));
    // Text that forms a Markdown table is read as one: the delimiter row is no data, and the short
    // row is filled up to two cells.
    QCOMPARE(NoteTable::pastedGrid(u"| x | y |\n|---|---|\n| 1 |\n"_qs),
             (Grid{{u"x"_qs, u"y"_qs}, {u"1"_qs, u""_qs}}));
    QCOMPARE(NoteTable::tabSeparatedText({{u"a"_qs, u"b"_qs}, {u"c"_qs}}), u"a\tb\nc"_qs);

    const NoteTable t = grid3x3();
    QCOMPARE(t.cellGrid(0, 1, 1, 9), (Grid{{u"h1"_qs, u"h2"_qs}, {u"01"_qs, u"02"_qs}}));

    // Pasting two rows of three at row 3, column 2 needs columns up to 4 and rows up to 4, so the
    // table grows to five columns and four body rows. Pasted cells are trimmed.
    const NoteTable grown = t.pastingCells({{u"x"_qs, u" y "_qs, u"z"_qs}, {u"p"_qs, u"q"_qs, u"r"_qs}}, 3, 2);
    QCOMPARE(grown.columnCount(), 5);
    QCOMPARE(grown.rows.size(), 4);
    QCOMPARE(grown.rows[2], (QStringList{u"20"_qs, u"21"_qs, u"x"_qs, u"y"_qs, u"z"_qs}));
    QCOMPARE(grown.rows[3], (QStringList{u""_qs, u""_qs, u"p"_qs, u"q"_qs, u"r"_qs}));
    QCOMPARE(t.pastingCells({{u"H"_qs}}, 0, 0).header.first(), u"H"_qs);
    QCOMPARE(t.pastingCells({{u"H"_qs}}, -1, 0), t);
}

void NoteTablesTest::cellLineMarkers_data() {
    using K = NoteCellLineMarker::Kind;
    QTest::addColumn<QString>("line");
    // The values below are wrapped in `std::optional` because Qt Test demands the column's exact
    // type; an empty one means the line has no marker.
    QTest::addColumn<std::optional<NoteCellLineMarker>>("expected");
    QTest::newRow("checked") << u"  [x] text "_qs << std::optional(marker(K::checklist, u"text"_qs, true));
    QTest::newRow("unchecked") << u"[ ]"_qs << std::optional(marker(K::checklist, u""_qs));
    QTest::newRow("empty box") << u"[] t"_qs << std::optional(marker(K::checklist, u"t"_qs));
    QTest::newRow("bullet") << u"* b"_qs << std::optional(marker(K::bullet, u"b"_qs));
    QTest::newRow("numbered") << u"12) n"_qs << std::optional(marker(K::numbered, u"n"_qs, false, u"12"_qs));
    // A number needs a space after its dot to be a marker, just as a hash or a dash does in the
    // rows below.
    QTest::newRow("decimal") << u"1.5 x"_qs << std::optional<NoteCellLineMarker>();
    QTest::newRow("hashtag") << u"#tag"_qs << std::optional<NoteCellLineMarker>();
    QTest::newRow("heading") << u"### h"_qs << std::optional(marker(K::heading, u"h"_qs, false, {}, 3));
    // Headings stop at six levels.
    QTest::newRow("seven hashes") << u"####### h"_qs << std::optional<NoteCellLineMarker>();
    QTest::newRow("dash word") << u"-x"_qs << std::optional<NoteCellLineMarker>();
}

void NoteTablesTest::cellLineMarkers() {
    QFETCH(QString, line);
    QFETCH(std::optional<NoteCellLineMarker>, expected);
    QCOMPARE(cellLineMarker(line), expected);
}

void NoteTablesTest::cellBlocks() {
    QCOMPARE(NoteTable::blocksFromCellText(u"[x] done"_qs), item(NoteListKind::checklist, 0, u"done"_qs, true));
    QCOMPARE(NoteTable::blocksFromCellText(u"**b** c"_qs), paragraph({run(u"b"_qs, NoteInlineStyle::bold), run(u" c"_qs)}));
    // A fence cannot open a code block inside a cell, so it stays plain text.
    QCOMPARE(NoteTable::blocksFromCellText(u"```"_qs), paragraph(u"```"_qs));
    QCOMPARE(NoteTable::blocksFromCellText(u"~~~ js"_qs), paragraph(u"~~~ js"_qs));
    QCOMPARE(NoteTable::blocksFromCellText(u""_qs), paragraph(u""_qs));
    // A cell has no room for nesting: the bullet's level 2 is lost and only its marker is written.
    QCOMPARE(NoteTable::cellTextFromBlocks({bullet(2, u"deep"_qs)}), u"- deep"_qs);
    // Several blocks are joined with spaces into one line; the divider adds nothing.
    QCOMPARE(NoteTable::cellTextFromBlocks({code(u"let x"_qs), paragraph(u"more"_qs), divider()}), u"`let x more`"_qs);
    QCOMPARE(NoteTable::cellTextFromBlocks({item(NoteListKind::checklist, 0, u""_qs)}), u"[ ]"_qs);
    QCOMPARE(NoteTable::cellTextFromBlocks({paragraph(u""_qs)}), u""_qs);
    // The closing hash belongs to the text and must not be taken for the end mark of a Markdown
    // heading.
    QCOMPARE(NoteTable::blocksFromCellText(NoteTable::cellTextFromBlocks({heading(2, u"H #"_qs)})), heading(2, u"H #"_qs));
}

QUILLORY_TEST_CORE_MAIN(NoteTablesTest)
#include "tst_note_tables.moc"
