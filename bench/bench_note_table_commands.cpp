// Dragging a column edge of a table block: every move lays the table out afresh, without the
// attachment's layout cache, and the note is written once at the drop.
#include "BenchMain.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/tables/InstalledNoteTables.h"
#include "notes/tables/NoteTableBlock.h"
#include "notes/tables/NoteTableControls.h"
#include "notes/tables/NoteTableLayout.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

NoteTable makeTable(int rows, int columns) {
    NoteTable table;
    for (int c = 0; c < columns; ++c) table.header.append(QStringLiteral("Column %1").arg(c));
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append((r + c) % 3 == 0 ? QStringLiteral("- item %1").arg(r)
                                        : QStringLiteral("**bold** and plain words in cell %1, %2").arg(r).arg(c));
        table.rows.append(row);
    }
    return table.normalized();
}

void send(QWidget* strip, QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
    QMouseEvent event(type, strip->mapFromGlobal(global), global, Qt::LeftButton, buttons, {});
    QCoreApplication::sendEvent(strip, &event);
}

// One whole drag: a press on the first column's edge, 60 moves of one point, the drop.
void BM_ColumnEdgeDrag(benchmark::State& state) {
    const NoteTable table = makeTable(int(state.range(0)), int(state.range(1)));
    auto context = std::make_shared<NoteMediaContext>(nullptr, nullptr);
    NoteAttachment attachment(NoteMedia{NoteMedia::Table{table}}, context);
    // The note's undo step is not part of the drag: the drop writes into the attachment only.
    context->setTable = [](NoteAttachment* target, const NoteTable& next) { target->setMedia(NoteMedia{NoteMedia::Table{next}}); };
    NoteTableBlock block(attachment);
    block.resize(1400, 400);
    block.show();
    for (auto _ : state) {
        QWidget* strip = block.columnEdges()->strip(0);
        const QPointF start = strip->mapToGlobal(QPointF(strip->rect().center()));
        send(strip, QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int i = 1; i <= 60; ++i) send(strip, QEvent::MouseMove, start + QPointF(i, 0), Qt::LeftButton);
        send(strip, QEvent::MouseButtonRelease, start + QPointF(60, 0), Qt::NoButton);
        state.PauseTiming();
        attachment.setMedia(NoteMedia{NoteMedia::Table{table}});
        state.ResumeTiming();
    }
    state.counters["moves"] = 60;
}
BENCHMARK(BM_ColumnEdgeDrag)->Args({200, 8})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quillory::bench::runWithApplication(argc, argv, [] { InstalledNoteTables::install(); });
}
