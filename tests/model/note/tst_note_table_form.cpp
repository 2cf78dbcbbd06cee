/*
 * Checks the Markdown form of tables in both directions: NoteTable writes a whole table, and
 * NoteMarkdown's functions each read one line of it, be it cells, a delimiter row or a comment
 * with sizes or alignments. Apart from writing(), each test runs once per row of the _data
 * function that shares its name. Where an optional is expected, unset means the line is not of
 * that kind, while an empty list means it was recognised but held nothing to keep.
 */
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteTable.h"
#include "support/TestSupport.h"

using namespace quillory;
using A = NoteTable::Alignment;
using Alignments = QList<A>;
using AlignmentGrid = QList<QList<A>>;
using Sizes = QList<std::optional<double>>;
// Qt Test stores column values by meta type, so these types must be declared at global scope
// before addColumn() and QFETCH use them.
Q_DECLARE_METATYPE(std::optional<Alignments>)
Q_DECLARE_METATYPE(std::optional<AlignmentGrid>)
Q_DECLARE_METATYPE(std::optional<Sizes>)

class NoteTableFormTest : public QObject {
    Q_OBJECT

private slots:
    void writing();
    void cells_data();
    void cells();
    void delimiterRows_data();
    void delimiterRows();
    void sizeComments_data();
    void sizeComments();
    void cellAlignmentComments_data();
    void cellAlignmentComments();
};

// A bare pipe gets a backslash, one already escaped gets no second, and a line feed becomes a
// space, since a row must stay on one line. The row has two cells for four columns and is filled
// up with empty ones.
void NoteTableFormTest::writing() {
    NoteTable table;
    table.header = {u"a|b"_qs, u"x\\|y"_qs, u"c"_qs, u"d"_qs};
    table.alignments = {A::none, A::left, A::center, A::right};
    table.rows = {{u"1"_qs, u"line\nfeed"_qs}};
    QCOMPARE(table.markdown(), u"| a\\|b | x\\|y | c | d |\n| --- | :--- | :---: | ---: |\n| 1 | line feed |  |  |"_qs);

    // Unset sizes are written as "-" to keep later ones in their column. Fractions are cut toward
    // zero: 120.9 gives 120 and -2.5 gives -2, where rounding down would give -3.
    table.widths = {std::nullopt, 120.9, std::nullopt, -2.5};
    table.heights = {std::nullopt, 30.0};
    // Written as row:column:alignment with row 0 for the header. The none at 1:0 only holds a
    // place in the grid and is left out.
    table.cellAlignments = {{A::right}, {A::none, A::center}};
    QCOMPARE(table.markdown(), u"<!-- column widths: - 120 - -2 -->\n<!-- row heights: - 30 -->\n"
                               "<!-- cell alignments: 0:0:right 1:1:center -->\n"
                               "| a\\|b | x\\|y | c | d |\n| --- | :--- | :---: | ---: |\n| 1 | line feed |  |  |"_qs);
    NoteTable three;
    three.header = {u"a"_qs, u"b"_qs, u"c"_qs};
    three.widths = {std::nullopt, 120.0, std::nullopt};
    QCOMPARE(three.markdown(), u"<!-- column widths: - 120 - -->\n| a | b | c |\n| --- | --- | --- |"_qs);
    // Normalising must settle in one pass: a second pass may change nothing.
    QCOMPARE(table.normalized().normalized(), table.normalized());
}

void NoteTableFormTest::cells_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("outer pipes") << u" | a | b | "_qs << true << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("no outer pipes") << u"a|b"_qs << true << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("escaped pipe kept") << u"| a\\|b |"_qs << true << QStringList{u"a\\|b"_qs};
    // An escaped pipe neither counts as a table pipe nor closes the row, so the whole line is a
    // single cell.
    QTest::newRow("escaped last pipe") << u"a \\|"_qs << false << QStringList{u"a \\|"_qs};
    QTest::newRow("no pipe") << u"plain"_qs << false << QStringList{u"plain"_qs};
    // The first and last pipes are the outer ones; the middle one separates two empty cells.
    QTest::newRow("empty cells") << u"|||"_qs << true << QStringList{u""_qs, u""_qs};
}

void NoteTableFormTest::cells() {
    QFETCH(QString, line);
    QFETCH(bool, pipe);
    QFETCH(QStringList, cells);
    QCOMPARE(NoteMarkdown::containsTablePipe(line), pipe);
    QCOMPARE(NoteMarkdown::tableCells(line), cells);
}

void NoteTableFormTest::delimiterRows_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<Alignments>>("expected");
    QTest::newRow("all four") << u"| --- | :--- | :---: | ---: |"_qs
                              << std::optional<Alignments>(Alignments{A::none, A::left, A::center, A::right});
    // One dash is enough, but the rows after this show that it may not be missing and that dashes
    // may not be spaced apart.
    QTest::newRow("one centred") << u"|:-:|"_qs << std::optional<Alignments>(Alignments{A::center});
    QTest::newRow("single colon") << u"|:|"_qs << std::optional<Alignments>();
    QTest::newRow("space between dashes") << u"| - - |"_qs << std::optional<Alignments>();
    QTest::newRow("no pipe") << u"---"_qs << std::optional<Alignments>();
}

void NoteTableFormTest::delimiterRows() {
    QFETCH(QString, line);
    QFETCH(std::optional<Alignments>, expected);
    QCOMPARE(NoteMarkdown::tableDelimiterRow(line), expected);
}

void NoteTableFormTest::sizeComments_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<Sizes>>("expected");
    // Fractions are dropped as the writer drops them; below one or beyond 64 bits is unset.
    QTest::newRow("widths") << u"column widths"_qs << u"  <!-- column widths: - 120 0 -3 abc 7.5 .5 1e19 -->"_qs
                            << std::optional<Sizes>(Sizes{std::nullopt, 120.0, std::nullopt, std::nullopt,
                                                          std::nullopt, 7.0, std::nullopt, std::nullopt});
    QTest::newRow("empty") << u"row heights"_qs << u"<!-- row heights: -->"_qs << std::optional<Sizes>(Sizes{});
    QTest::newRow("infinite") << u"row heights"_qs << u"<!-- row heights: inf 1e999 -->"_qs
                              << std::optional<Sizes>(Sizes{std::nullopt, std::nullopt});
    // The label must match, or column widths would be taken for row heights.
    QTest::newRow("other label") << u"row heights"_qs << u"<!-- column widths: 1 -->"_qs << std::optional<Sizes>();
    QTest::newRow("unclosed") << u"column widths"_qs << u"<!-- column widths: 1"_qs << std::optional<Sizes>();
}

void NoteTableFormTest::sizeComments() {
    QFETCH(QString, label);
    QFETCH(QString, line);
    QFETCH(std::optional<Sizes>, expected);
    QCOMPARE(NoteMarkdown::tableSizeComment(label, line), expected);
}

void NoteTableFormTest::cellAlignmentComments_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<AlignmentGrid>>("expected");
    // Each entry fails alone: no alignment to set, a negative row, a row too large, a missing
    // third part, a column too large, a capital letter. The comment itself is valid, so the grid
    // is empty, not unset.
    QTest::newRow("skipped entries") << u"<!-- cell alignments: 0:0:none -1:0:left 10000:0:left 1:2 0:1000:right 1:1:Left -->"_qs
                                     << std::optional<AlignmentGrid>(AlignmentGrid{});
    QTest::newRow("header right") << u"<!-- cell alignments: 0:0:right -->"_qs
                                  << std::optional<AlignmentGrid>(AlignmentGrid{{A::right}});
    // Entry 2:1 makes the grid three rows long, with row 1 empty and none filling 2:0. The second
    // 2:1 replaces left by center, and +0 reads as 0.
    QTest::newRow("grows, later wins") << u"<!-- cell alignments: 2:1:left 2:1:center +0:0:left -->"_qs
                                       << std::optional<AlignmentGrid>(AlignmentGrid{{A::left}, {}, {A::none, A::center}});
    QTest::newRow("not a comment") << u"cell alignments: 0:0:left"_qs << std::optional<AlignmentGrid>();
}

void NoteTableFormTest::cellAlignmentComments() {
    QFETCH(QString, line);
    QFETCH(std::optional<AlignmentGrid>, expected);
    QCOMPARE(NoteMarkdown::tableCellAlignmentsComment(line), expected);
}

QUILLORY_TEST_CORE_MAIN(NoteTableFormTest)
#include "tst_note_table_form.moc"
