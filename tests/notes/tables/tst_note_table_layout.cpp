/*
 * Checks the geometry of note tables, from column widths, row heights and hit testing to list
 * markers, links and caret places, and then the cache of finished layouts that a note attachment
 * keeps. The geometry tests build a NoteTableLayout straight from a table, an optional earlier
 * layout and an available width, and compare it with numbers worked out from the 16 point system
 * font. The cache tests go through NoteAttachment to whatever support is installed in
 * NoteTableSupport, so they install one first. In layout indexes row 0 is the header and the body
 * starts at row 1.
 */
#include "notes/editor/NoteMediaContext.h"
#include "notes/tables/InstalledNoteTables.h"
#include "notes/tables/NoteTableLayout.h"
#include "notes/tables/NoteTableValues.h"
#include "TableFixtures.h"
#include "support/TestSupport.h"
#include "ui/kit/Fonts.h"

#include <QFontMetricsF>
#include <QSet>
#include <QTextDocument>
#include <cmath>
#include <limits>

using namespace quillory;
using quillory::test::emptyTable;
using quillory::test::makeTable;

namespace {

using A = NoteTable::Alignment;

// Rounded up to a whole number, because an empty row is expected to be exactly this plus 16. If
// the cells change their font, this has to follow or the row heights below stop matching.
double lineHeight() { return std::ceil(QFontMetricsF(systemFont(16)).lineSpacing()); }

std::shared_ptr<NoteMediaContext> makeContext() { return std::make_shared<NoteMediaContext>(nullptr, nullptr); }

// The installed tables, remembering the widths they were asked to measure at.
class RecordingTables : public NoteTableSupport {
public:
    // Notes the width before passing the call on, so the length of the list is the number of real
    // measurements. A layout served from the attachment's cache does not get here and adds
    // nothing.
    std::shared_ptr<const NoteTableLayout> layout(const NoteTable& table, const NoteTableLayout* earlier,
                                                  double width) const override {
        widths.append(width);
        return tables.layout(table, earlier, width);
    }
    QSizeF contentSize(const NoteTableLayout& layout) const override { return tables.contentSize(layout); }
    QList<QImage> printImage(const NoteTableLayout& layout) const override { return tables.printImage(layout); }

    InstalledNoteTables tables;
    // Mutable because layout() is const and still has to append.
    mutable QList<double> widths;
};

}  // namespace

// A slot whose name ends in _data fills the rows for the slot of the same name, which Qt Test then
// runs once per row.
class NoteTableLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // The support is installed through a static call and would outlive the test that set it.
    // Clearing it after each test keeps one test's recorder from answering for the next.
    void cleanup() { NoteTableSupport::install(nullptr); }

    void values() {
        const NoteTableCellPosition a{2, 1}, b{1, 2};
        QVERIFY(a != b);
        QCOMPARE(a, (NoteTableCellPosition{2, 1}));
        // The seed goes in first, then the row, then the column. Equal positions have to hash
        // alike for the set below: three go in, the repeated {2, 1} merges, and two remain.
        QCOMPARE(qHash(a, 7), qHashMulti(size_t(7), 2, 1));
        QCOMPARE((QSet<NoteTableCellPosition>{a, b, NoteTableCellPosition{2, 1}}).size(), 2);

        // Two corners given the other way round select the same cells and are another selection.
        const NoteTableSelection one{{3, 2}, {1, 0}}, other{{1, 0}, {3, 2}};
        QVERIFY(one != other);
        QCOMPARE(one, (NoteTableSelection{{3, 2}, {1, 0}}));

        const NoteTableReorder move{true, 1, 2};
        // Both slides carry the same move, so the random id alone tells them apart. Repeating a
        // move therefore still counts as a new slide.
        const NoteTableSlide first{move, QUuid::createUuid()}, second{move, QUuid::createUuid()};
        QVERIFY(first != second);
        QCOMPARE(first, (NoteTableSlide{move, first.id}));
        QVERIFY(move != (NoteTableReorder{false, 1, 2}));

        // The identity is the part's name, then the row, then the column. With the part in it, the
        // row menu and the column menu of one cell do not share an identity.
        QCOMPARE((NoteTableMenu{{3, 0}, NoteTableMenu::Part::row}).identity(), u"row 3 0"_qs);
        QCOMPARE((NoteTableMenu{{0, 1}, NoteTableMenu::Part::cell}).identity(), u"cell 0 1"_qs);
        QCOMPARE((NoteTableMenu{{0, 2}, NoteTableMenu::Part::column}).identity(), u"column 0 2"_qs);
        const NoteTableMenu column{{0, 2}, NoteTableMenu::Part::column}, row{{0, 2}, NoteTableMenu::Part::row};
        QVERIFY(column != row);
    }

    void emptyCellsAndStoredSizes() {
        const NoteTableLayout empty(makeTable({QString()}), nullptr, 800);
        // A column without text or a stored width still gets 120, and its row holds one line plus
        // 16.
        QCOMPARE(empty.columnWidths, (QList<double>{120}));
        QCOMPARE(empty.rowHeights, (QList<double>{16 + lineHeight()}));
        QCOMPARE(empty.contentSize(), QSizeF(120, 16 + lineHeight()));

        // Stored widths are at least 72 and never shrink, even past the available width.
        const NoteTable stored = emptyTable(2, 1).settingColumnWidth(0, 50.0).settingColumnWidth(1, 500.0);
        // The stored 50 is raised to 72 and the 500 is kept, so the table is 572 wide where 300
        // are available. With no free column there is nothing to take the rest from.
        const NoteTableLayout narrow(stored, nullptr, 300);
        QCOMPARE(narrow.columnWidths, (QList<double>{72, 500}));
        QCOMPARE(narrow.contentSize().width(), 572.0);

        // A stored height below the fitted one changes nothing; above it sets the row.
        const NoteTable heights = emptyTable(1, 2).settingRowHeight(1, 10.0).settingRowHeight(2, 90.0);
        const NoteTableLayout tall(heights, nullptr, 800);
        const double fitted = 16 + lineHeight();
        // Fitted heights leave the stored ones out, so the rows with 10 and 90 read the same here.
        // The final height is the larger of the two, which lets 90 win in the last row and 10 lose
        // in the one before.
        QCOMPARE(tall.fittedRowHeights, (QList<double>{fitted, fitted, fitted}));
        QCOMPARE(tall.rowHeights, (QList<double>{fitted, fitted, 90}));
    }

    void shrinking_data() {
        QTest::addColumn<QList<double>>("stored");  // 0 for none
        QTest::addColumn<QList<int>>("letters");     // the header cell's length
        QTest::addColumn<double>("available");
        QTest::newRow("fits") << QList<double>{0, 0} << QList<int>{0, 0} << 400.0;
        // Three columns of 120 make 360, which is 60 too many. Together they can give 3 * 48 =
        // 144, so each gives 60/144 of its 48, which is 20, and ends at 100.
        QTest::newRow("three empty in 300") << QList<double>{0, 0, 0} << QList<int>{0, 0, 0} << 300.0;
        QTest::newRow("long and short") << QList<double>{0, 0} << QList<int>{80, 4} << 300.0;
        QTest::newRow("stored stays") << QList<double>{200, 0, 0} << QList<int>{0, 0, 30} << 380.0;
        // The widths 200, 120 and 120 make 440, an overflow of 140, but the two free columns can
        // give just 96. They stop at 72 each and the table stays 344 wide.
        QTest::newRow("overflow past slack") << QList<double>{200, 0, 0} << QList<int>{0, 0, 0} << 300.0;
        // No column is free, so the slack is 0 and both stored widths stand at 700 in all.
        QTest::newRow("only stored") << QList<double>{400, 300} << QList<int>{0, 0} << 300.0;
    }
    void shrinking() {
        QFETCH(QList<double>, stored);
        QFETCH(QList<int>, letters);
        QFETCH(double, available);
        NoteTable table;
        for (qsizetype c = 0; c < stored.size(); ++c) {
            table.header.append(QString(letters[c], u'w'));
            // The header text is appended first, so column c exists by the time its width is set.
            // The setter hands back the changed table, hence the assignment.
            if (stored[c] > 0) table = table.settingColumnWidth(c, stored[c]);
        }
        table = table.normalized();
        // With 100000 available nothing has to shrink, so these are the widths the columns ask
        // for. The expected values are worked out from them instead of from fixed text widths,
        // which would depend on the installed font.
        const NoteTableLayout natural(table, nullptr, 100000);
        const NoteTableLayout layout(table, nullptr, available);

        double total = 0, slack = 0;
        for (qsizetype c = 0; c < stored.size(); ++c) {
            total += natural.columnWidths[c];
            // Just the free columns count, each with what it has above the minimum of 72.
            if (stored[c] == 0) slack += natural.columnWidths[c] - 72;
        }
        const double overflow = total - available;
        // Capped at 1 so that no column is expected below 72, and 0 when the table fits or has no
        // slack, which also avoids dividing by zero.
        const double ratio = overflow > 0 && slack > 0 ? std::min(overflow / slack, 1.0) : 0;
        for (qsizetype c = 0; c < stored.size(); ++c) {
            const double w = natural.columnWidths[c];
            // A free column gives up the same share of its own slack as the others. Rounding down
            // keeps the sum from passing the available width through fractions.
            if (stored[c] > 0) QCOMPARE(layout.columnWidths[c], w);
            else QCOMPARE(layout.columnWidths[c], ratio > 0 ? std::floor(w - ratio * (w - 72)) : w);
        }
        // Past its slack the table stays wider, its free columns at exactly 72.
        if (ratio == 1) {
            // This holds when the overflow is larger than the slack, as with 140 against 96. A
            // data row where both are equal would also have ratio 1 but fit exactly, and would
            // fail here.
            QVERIFY(layout.contentSize().width() > available);
            for (qsizetype c = 0; c < stored.size(); ++c)
                if (stored[c] == 0) QCOMPARE(layout.columnWidths[c], 72.0);
        }
    }

    void naturalWidths() {
        const NoteTableLayout layout(makeTable({QString(200, u'w'), u"ab"_qs}), nullptr, 100000);
        // Even with all the room it could want, a column without a stored width stays between 120
        // and 320. The 200 letters meet the upper bound and the two letters the lower one.
        QCOMPARE(layout.columnWidths, (QList<double>{320, 120}));
        // A long cell wraps inside its column and makes the row taller.
        QVERIFY(layout.fittedRowHeights[0] > 16 + lineHeight());
    }

    void hits_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("clamped");
        QTest::addColumn<int>("row");  // -1 for none
        QTest::addColumn<int>("column");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double row = 16 + lineHeight();
        QTest::newRow("inside") << QPointF(10, 10) << false << 0 << 0;
        // A shared edge belongs to the cell after it. Columns are 120 wide, so x = 120 is already
        // column 1, and the same goes for rows.
        QTest::newRow("inner column edge") << QPointF(120, 10) << false << 0 << 1;
        QTest::newRow("inner row edge") << QPointF(10, row) << false << 1 << 0;
        // The far edges are outside: two columns cover x from 0 up to but not including 240, and
        // the three rows end the same way.
        QTest::newRow("x at the width") << QPointF(240, 10) << false << -1 << -1;
        QTest::newRow("y at the height") << QPointF(10, 3 * row) << false << -1 << -1;
        QTest::newRow("negative") << QPointF(-0.5, 10) << false << -1 << -1;
        // Comparisons with NaN are false, so a test that merely rejects x < 0 or x >= width would
        // let this point through.
        QTest::newRow("not a number") << QPointF(nan, 10) << false << -1 << -1;
        QTest::newRow("clamped past the end") << QPointF(900, 900) << true << 2 << 1;
        QTest::newRow("clamped before the start") << QPointF(-40, -40) << true << 0 << 0;
        // At x = 240 the plain lookup finds nothing, while the clamped one must give column 1 and
        // not an index of 2.
        QTest::newRow("clamped at the width") << QPointF(240, 10) << true << 0 << 1;
    }
    void hits() {
        QFETCH(QPointF, point);
        QFETCH(bool, clamped);
        QFETCH(int, row);
        QFETCH(int, column);
        const NoteTableLayout layout(emptyTable(2, 2), nullptr, 800);
        const auto cell = clamped ? layout.clampedCellAtPoint(point) : layout.cellAtPoint(point);
        if (row < 0) QVERIFY(!cell);
        else QCOMPARE(cell, std::optional(NoteTableCellPosition{row, column}));
    }

    void edgesAndEmptyTables() {
        const NoteTableLayout layout(emptyTable(2, 2), nullptr, 800);
        const double bottom = layout.rowHeights[0];
        // The edge is found up to 6 on either side, with 6 itself included and 6.5 not. Its index
        // is that of the row above it, so the line under the header is 0.
        QCOMPARE(layout.rowEdgeNearPoint({50, bottom + 6}), std::optional(0));
        QCOMPARE(layout.rowEdgeNearPoint({50, bottom - 6}), std::optional(0));
        QVERIFY(!layout.rowEdgeNearPoint({50, bottom + 6.5}));
        QVERIFY(!layout.rowEdgeNearPoint({50, bottom - 6.5}));
        // The table's own bottom counts as the edge of the last row, which makes that row
        // adjustable too.
        QCOMPARE(layout.rowEdgeNearPoint({50, layout.contentSize().height()}), std::optional(2));
        QVERIFY(!layout.rowEdgeNearPoint({240, bottom}));
        QVERIFY(!layout.rowEdgeNearPoint({-1, bottom}));

        // No columns: a row without cells is 16 tall and nothing can be hit.
        const NoteTableLayout none(NoteTable{}, nullptr, 800);
        QCOMPARE(none.rowHeights, (QList<double>{16}));
        QCOMPARE(none.contentSize().width(), 0.0);
        QVERIFY(!none.cellAtPoint({0, 0}));
        // Clamping cannot help here, because there is no nearest cell to fall back on.
        QVERIFY(!none.clampedCellAtPoint({0, 0}));
        QVERIFY(none.printImage().isEmpty());
    }

    void markers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("kind");  // -1 none
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("shift");  // 0 none, 1 half the room, 2 all of it
        // The cell is centred but has no marker, so its list shift stays 0. The shift is expected
        // for list cells alone.
        QTest::newRow("plain") << u"words"_qs << int(A::center) << -1 << QString() << 0;
        QTest::newRow("bullet") << u"- milk"_qs << int(A::none) << int(NoteListKind::bullet) << QString() << 0;
        QTest::newRow("centred bullet") << u"- milk"_qs << int(A::center) << int(NoteListKind::bullet) << QString() << 1;
        QTest::newRow("right bullet") << u"- milk"_qs << int(A::right) << int(NoteListKind::bullet) << QString() << 2;
        QTest::newRow("numbered ten") << u"10. ten"_qs << int(A::left) << int(NoteListKind::numbered) << u"10."_qs << 0;
        QTest::newRow("numbered parenthesis") << u"3) three"_qs << int(A::none) << int(NoteListKind::numbered)
                                              << u"3)"_qs << 0;
        // The checkbox has no text after it, which leads to the fixed content width of 26 in the
        // test below.
        QTest::newRow("empty checkbox, right") << u"[ ]"_qs << int(A::right) << int(NoteListKind::checklist)
                                               << QString() << 2;
    }
    void markers() {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(int, kind);
        QFETCH(QString, number);
        QFETCH(int, shift);
        const NoteTable table = makeTable({u"Head"_qs}, {{text}}).settingColumnAlignment(0, A(alignment));
        const NoteTableLayout layout(table, nullptr, 800);
        const auto& marker = layout.markers[1][0];
        QCOMPARE(marker.has_value(), kind >= 0);
        if (marker) {
            QCOMPARE(int(marker->kind), kind);
            QCOMPARE(marker->number.value_or(QString()), number);
        }
        const NoteTableCellText& cell = *layout.cells[1][0];
        // An empty list cell has no text to measure and counts as 26, the same distance the anchor
        // keeps from the left of the text rectangle.
        const double content = cell.isEmpty() ? 26 : cell.unboundedWidth();
        // The 24 are the padding of 12 on each side. In a column of 120 an empty checkbox leaves
        // 120 - 24 - 26 = 70, so right alignment shifts it by 70 and centring would by 35.
        const double free = std::max(0.0, layout.columnWidths[0] - 24 - content);
        // Without free room the expected shift would be 0 whatever the alignment, and the row
        // would pass without showing anything.
        QVERIFY(shift == 0 || free > 0);
        const double expected = shift == 0 ? 0 : shift == 1 ? std::floor(free / 2) : free;
        QCOMPARE(layout.listShifts[1][0], expected);
        QCOMPARE(layout.textRect(1, 0).left(), layout.cellRect(1, 0).left() + 12 + expected);
        // The anchor starts the first line's text on its baseline.
        QCOMPARE(layout.markerAnchor(1, 0),
                 QPointF(layout.textRect(1, 0).left() + 26,
                         layout.textRect(1, 0).top() + QFontMetricsF(systemFont(16)).ascent()));
    }

    void checkboxHits() {
        const NoteTableLayout layout(makeTable({u"Head"_qs}, {{u"[x] done"_qs}, {u"- not a box"_qs}}), nullptr, 800);
        const QPointF anchor = layout.markerAnchor(1, 0);
        // The box is 15 square and placed from the text's baseline: it ends 7 before the text
        // starts and reaches 1 below the baseline.
        const QRectF box(anchor.x() - 22, anchor.y() - 14, 15, 15);
        QCOMPARE(layout.checkboxRect(1, 0), box);
        QCOMPARE(layout.checkboxCellAtPoint(box.center()), std::optional(NoteTableCellPosition{1, 0}));
        // Hits reach 3 beyond the box, corners included. The misses below leave by one axis at a
        // time, so each direction has to be checked by itself.
        QCOMPARE(layout.checkboxCellAtPoint(box.topLeft() - QPointF(3, 3)), std::optional(NoteTableCellPosition{1, 0}));
        QCOMPARE(layout.checkboxCellAtPoint(box.bottomRight() + QPointF(3, 3)),
                 std::optional(NoteTableCellPosition{1, 0}));
        QVERIFY(!layout.checkboxCellAtPoint(box.topLeft() - QPointF(3.5, 0)));
        QVERIFY(!layout.checkboxCellAtPoint(box.bottomRight() + QPointF(0, 3.5)));
        // A bullet cell has no box to hit.
        QVERIFY(!layout.checkboxCellAtPoint(layout.checkboxRect(2, 0).center()));
    }

    void linksAndCaretPlaces() {
        const NoteTable table = makeTable({u"Head"_qs}, {{u"[site](https://example.com) and more"_qs}, {u"plain"_qs}});
        const NoteTableLayout layout(table, nullptr, 800);
        const QRectF text = layout.textRect(1, 0);
        const double line = QFontMetricsF(systemFont(16)).height();
        // Four units in and half a line down lands on the first letters of the link, clear of its
        // borders.
        const QPointF onLink = text.topLeft() + QPointF(4, line / 2);
        const auto link = layout.linkAtPoint(onLink);
        QVERIFY(link);
        QCOMPARE(link->text(), u"https://example.com"_qs);
        // Measured over the shown words, this point lies well past "site" and on the plain text of
        // the same cell.
        const double pastLink = QFontMetricsF(systemFont(16)).horizontalAdvance(u"site and m"_qs);
        QVERIFY(!layout.linkAtPoint(text.topLeft() + QPointF(pastLink, line / 2)));
        QVERIFY(!layout.linkAtPoint(layout.textRect(2, 0).topLeft() + QPointF(4, line / 2)));
        QVERIFY(!layout.linkAtPoint({-5, -5}));

        // The caret goes to the nearest place between characters, capped at the text's end.
        const int length = layout.cells[1][0]->length();
        // Character indexes count the shown text, not the Markdown source: brackets and address
        // are gone and 13 characters remain.
        QCOMPARE(length, int(u"site and more"_qs.size()));
        QCOMPARE(layout.characterIndexAtPoint(1, 0, text.topLeft() + QPointF(0, line / 2)), 0);
        QCOMPARE(layout.characterIndexAtPoint(1, 0, text.topRight() + QPointF(50, line / 2)), length);
        const double s = QFontMetricsF(systemFont(16)).horizontalAdvance(u"s"_qs);
        // The middle of a letter is the dividing line: at 0.3 of the "s" the caret goes before it,
        // at 0.7 after it.
        QCOMPARE(layout.characterIndexAtPoint(1, 0, text.topLeft() + QPointF(s * 0.3, line / 2)), 0);
        QCOMPARE(layout.characterIndexAtPoint(1, 0, text.topLeft() + QPointF(s * 0.7, line / 2)), 1);
        const NoteTableLayout empty(emptyTable(1, 1), nullptr, 800);
        QCOMPARE(empty.characterIndexAtPoint(1, 0, {50, 20}), 0);
    }

    void cacheKeepsFiveWidths() {
        auto tables = std::make_shared<RecordingTables>();
        NoteTableSupport::install(tables);
        const NoteTable table = makeTable({u"A"_qs, u"B"_qs}, {{u"a"_qs, u"b"_qs}});
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{table}}, makeContext());
        QList<std::shared_ptr<const NoteTableLayout>> layouts;
        for (double width : {100.0, 200.0, 300.0, 400.0, 500.0}) layouts.append(attachment.tableLayout(table, width));
        QCOMPARE(attachment.cachedTableLayoutCount(), 5);
        // Same pointer, and the recorder still counts five measurements, so this was served from
        // the cache.
        QCOMPARE(attachment.tableLayout(table, 300), layouts[2]);
        QCOMPARE(tables->widths.size(), 5);
        // A hit while five layouts were held let the other four go. That is why 400, measured
        // earlier, is measured again below and brings the recorder to six.
        QCOMPARE(attachment.cachedTableLayoutCount(), 1);
        attachment.tableLayout(table, 400);
        QCOMPARE(tables->widths.size(), 6);
        QCOMPARE(attachment.cachedTableLayoutCount(), 2);

        // Widths are measured at their whole point, halves away from zero.
        attachment.tableLayout(table, 375.5);
        QCOMPARE(tables->widths.last(), 376.0);
        // Both 376.4 and 375.5 round to 376 and share one layout, so no eighth measurement
        // happens.
        QCOMPARE(attachment.tableLayout(table, 376.4), attachment.tableLayout(table, 375.5));
        QCOMPARE(tables->widths.size(), 7);
    }

    void cacheFollowsTheTable_data() {
        QTest::addColumn<int>("change");
        QTest::newRow("header") << 0;
        QTest::newRow("alignments") << 1;
        QTest::newRow("rows") << 2;
        QTest::newRow("widths") << 3;
        QTest::newRow("heights") << 4;
        QTest::newRow("cell alignments") << 5;
    }
    void cacheFollowsTheTable() {
        QFETCH(int, change);
        NoteTableSupport::install(std::make_shared<InstalledNoteTables>());
        const NoteTable table = makeTable({u"A"_qs, u"B"_qs}, {{u"a"_qs, u"b"_qs}, {u"c"_qs, u"- d"_qs}});
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{table}}, makeContext());
        const auto before = attachment.tableLayout(table, 300);
        // A second width is cached so that the count can fall from 2 to 1 after the change, which
        // shows that layouts of the old table go at all widths.
        attachment.tableLayout(table, 600);
        QCOMPARE(attachment.cachedTableLayoutCount(), 2);

        NoteTable changed = table;
        switch (change) {
        case 0: changed.header[0] = u"Z"_qs; break;
        case 1: changed.alignments[0] = A::right; break;
        case 2: changed.rows[0][0] = u"z"_qs; break;
        case 3: changed = changed.settingColumnWidth(0, 150.0); break;
        case 4: changed = changed.settingRowHeight(1, 90.0); break;
        case 5: changed = changed.settingCellAlignment(1, 1, 0, 0, A::center); break;
        }
        const auto after = attachment.tableLayout(changed, 300);
        QCOMPARE(attachment.cachedTableLayoutCount(), 1);
        QCOMPARE(attachment.measuredTable(), std::optional(changed));
        QVERIFY(after != before);
        // Cells whose text and alignment held keep their display text while the shape holds.
        QCOMPARE(after->cells[2][1].get(), before->cells[2][1].get());
        QCOMPARE(after->markers[2][1], before->markers[2][1]);
        const int row = change == 0 ? 0 : 1;
        // Widths and heights do not touch a cell's text or alignment, so its display text is
        // reused. The other changes all reach column 0 of the row picked above, and that cell has
        // to be built anew.
        const bool kept = change == 3 || change == 4;
        QCOMPARE(after->cells[row][0].get() == before->cells[row][0].get(), kept);
    }

    void anotherShapeMeasuresEveryCell() {
        const NoteTable table = makeTable({u"A"_qs, u"B"_qs}, {{u"a"_qs, u"b"_qs}});
        const NoteTableLayout first(table, nullptr, 500);
        // Passing the earlier layout is what allows reuse. Both layouts are alive during the
        // comparison, so equal addresses do mean one shared object.
        const NoteTableLayout same(table.settingCellText(1, 0, u"x"_qs), &first, 500);
        QCOMPARE(same.cells[0][1].get(), first.cells[0][1].get());
        QVERIFY(same.cells[1][0].get() != first.cells[1][0].get());
        // Cells are matched by position, and a new row moves the positions. Nothing is carried
        // over then, not even the header cell, which stayed where it was.
        const NoteTableLayout grown(table.insertingRow(1), &first, 500);
        QVERIFY(grown.cells[0][1].get() != first.cells[0][1].get());
    }

    void installedForTheEditor() {
        NoteTableSupport::install(std::make_shared<InstalledNoteTables>());
        const NoteTable table = emptyTable(2, 1);
        NoteAttachment attachment(NoteMedia{NoteMedia::Table{table}}, makeContext());
        const QSizeF bounds = attachment.bounds(700, std::nullopt);
        // Two empty columns make 240 and two rows make the height; the bounds add 24 across and 36
        // down around the table.
        QCOMPARE(bounds, QSizeF(240 + 24, 2 * (16 + lineHeight()) + 36));
        // tableRoom is an optional and is dereferenced without a check, so the bounds call has to
        // come first.
        const auto layout = attachment.tableLayout(table, *attachment.tableRoom);
        QCOMPARE(NoteTableSupport::current()->printImage(*layout).size(), 2);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included after it.
QUILLORY_TEST_MAIN(NoteTableLayoutTest)
#include "tst_note_table_layout.moc"
