// Pasting into a note's table: a large grid that grows the table, and a paste refused for size.
#include "BenchMain.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/tables/InstalledNoteTables.h"
#include "notes/tables/NoteTableBlock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

NoteTable emptyTable(int bodyRows, int columns) {
    NoteTable table;
    table.header = QStringList(columns);
    table.rows = QList<QStringList>(bodyRows, QStringList(columns));
    return table.normalized();
}

void setClipboardText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

// A table block on its own, whose writes land in its attachment as the note's would.
struct PasteTarget {
    std::shared_ptr<NoteMediaContext> context = std::make_shared<NoteMediaContext>(nullptr, nullptr);
    std::shared_ptr<NoteAttachment> attachment;
    std::unique_ptr<NoteTableBlock> block;
    int errors = 0;

    explicit PasteTarget(const NoteTable& table)
        : attachment(std::make_shared<NoteAttachment>(NoteMedia{NoteMedia::Table{table}}, context)) {
        context->setTable = [](NoteAttachment* target, const NoteTable& next) { target->setMedia(NoteMedia{NoteMedia::Table{next}}); };
        context->onError = [this](const QString&) { ++errors; };
        block = std::make_unique<NoteTableBlock>(*attachment);
        block->resize(900, 600);
    }
};

// 400 lines of 5 cells onto the first cell of a 20 × 5 table: it grows to 400 rows.
void BM_PasteGrowingGrid(benchmark::State& state) {
    setClipboardText(QStringList(400, QStringLiteral("alpha\tbeta\tgamma\tdelta\tepsilon")).join(u'\n'));
    for (auto _ : state) {
        state.PauseTiming();
        PasteTarget target(emptyTable(19, 5));
        state.ResumeTiming();
        target.block->pasteCells(1, 0, 1, 0);
        benchmark::DoNotOptimize(target.block->table().rows.size());
    }
}
BENCHMARK(BM_PasteGrowingGrid)->Unit(benchmark::kMillisecond);

// 100,000 lines would make 200,000 cells: read, refused, and the table left alone.
void BM_RefusedHugePaste(benchmark::State& state) {
    setClipboardText(QStringList(100'000, QStringLiteral("a\tb")).join(u'\n'));
    PasteTarget target(emptyTable(19, 5));
    for (auto _ : state) {
        target.block->pasteCells(1, 0, 1, 0);
        benchmark::DoNotOptimize(target.errors);
    }
    if (target.block->table().rows.size() != 19) state.SkipWithError("the paste was not refused");
}
BENCHMARK(BM_RefusedHugePaste)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quillory::bench::runWithApplication(argc, argv, [] { InstalledNoteTables::install(); });
}
