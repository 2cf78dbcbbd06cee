// Note tables' hot paths: measuring again after one keystroke in a cell, a cached layout,
// measuring while a column is dragged, and the printed rows of a long table.
#include "BenchMain.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteTextView.h"
#include "notes/tables/InstalledNoteTables.h"
#include "notes/tables/NoteTableBlock.h"
#include "notes/tables/NoteTableLayout.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

// A table of `rows` body rows and `columns` columns of short mixed cells.
NoteTable makeTable(int rows, int columns) {
    NoteTable table;
    for (int c = 0; c < columns; ++c) table.header.append(QStringLiteral("Column %1").arg(c));
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            switch ((r + c) % 5) {
            case 0: row.append(QStringLiteral("- item %1").arg(r)); break;
            case 1: row.append(QStringLiteral("[x] done %1").arg(r)); break;
            case 2: row.append(QStringLiteral("**bold** and *soft* words %1").arg(r)); break;
            case 3: row.append(QStringLiteral("%1. numbered").arg(r % 9 + 1)); break;
            default: row.append(QStringLiteral("plain text in cell %1, %2").arg(r).arg(c)); break;
            }
        }
        table.rows.append(row);
    }
    return table.normalized();
}

std::shared_ptr<NoteAttachment> tableAttachment(const NoteTable& table) {
    return std::make_shared<NoteAttachment>(NoteMedia{NoteMedia::Table{table}},
                                            std::make_shared<NoteMediaContext>(nullptr, nullptr));
}

// One keystroke: the edited table misses the cache and is measured with the previous layout.
void BM_RelayoutAfterKeystroke(benchmark::State& state) {
    const NoteTable table = makeTable(int(state.range(0)), int(state.range(1)));
    const auto attachment = tableAttachment(table);
    attachment->tableLayout(table, 800);
    const NoteTable typed[2] = {table.settingCellText(1, 0, table.cellText(1, 0) + u'a'),
                                table.settingCellText(1, 0, table.cellText(1, 0) + QStringLiteral("ab"))};
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(attachment->tableLayout(typed[i++ % 2], 800));
}
BENCHMARK(BM_RelayoutAfterKeystroke)->Args({20, 5})->Args({200, 8})->Args({2000, 8})->Unit(benchmark::kMillisecond);

void BM_CachedLayout(benchmark::State& state) {
    const NoteTable table = makeTable(int(state.range(0)), 8);
    const auto attachment = tableAttachment(table);
    attachment->tableLayout(table, 800);
    for (auto _ : state) benchmark::DoNotOptimize(attachment->tableLayout(table, 800));
}
BENCHMARK(BM_CachedLayout)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A column being dragged is measured with its new width, outside the cache and without help.
void BM_ColumnRelayoutWithoutCache(benchmark::State& state) {
    const NoteTable table = makeTable(int(state.range(0)), int(state.range(1)));
    double width = 150;
    for (auto _ : state) {
        width = width >= 250 ? 150 : width + 1;
        benchmark::DoNotOptimize(NoteTableLayout(table.settingColumnWidth(0, width), nullptr, 800));
    }
}
BENCHMARK(BM_ColumnRelayoutWithoutCache)->Args({20, 5})->Args({200, 8})->Unit(benchmark::kMillisecond);

void BM_PrintImage(benchmark::State& state) {
    const NoteTableLayout layout(makeTable(int(state.range(0)), 5), nullptr, 800);
    for (auto _ : state) benchmark::DoNotOptimize(layout.printImage());
}
BENCHMARK(BM_PrintImage)->Arg(500)->Unit(benchmark::kMillisecond);

// One character typed into a cell of a table block: the live table, the layouts before and
// after, and the size check that decides whether the note lays the block out again.
void BM_TypeInCell(benchmark::State& state) {
    const NoteTable table = makeTable(int(state.range(0)), int(state.range(1)));
    const auto attachment = tableAttachment(table);
    NoteTableBlock block(*attachment);
    block.resize(836, 400);
    block.show();
    block.startEditing({1, 2});
    QWidget* cell = block.cellEditorView();
    bool typed = false;
    for (auto _ : state) {
        // Typing and deleting keep the cell, and so the table, within two values.
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("a"));
        QCoreApplication::sendEvent(cell, &press);
        typed = !typed;
    }
}
BENCHMARK(BM_TypeInCell)->Args({200, 8})->Args({2000, 8})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quillory::bench::runWithApplication(argc, argv, [] { InstalledNoteTables::install(); });
}
