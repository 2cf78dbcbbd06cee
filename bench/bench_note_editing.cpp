// The note editor's editing hot paths: list numbers after an edit in a long list, the outline of
// a note with many headings, and the active outline entry on each scroll step.
#include "BenchMain.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteOutline.h"
#include "notes/editor/NoteTextView.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

NoteDocument numberedList(int count) {
    NoteDocument document;
    for (int i = 0; i < count; ++i)
        document.blocks.append(NoteBlock{NoteBlockKind::listItem(NoteListKind::numbered, i % 3),
                                         {NoteRun{QStringLiteral("Item %1").arg(i), {}, {}}}});
    return document;
}

NoteDocument headings(int count) {
    NoteDocument document;
    for (int i = 0; i < count; ++i) {
        document.blocks.append(NoteBlock{NoteBlockKind::heading(1 + i % 3), {NoteRun{QStringLiteral("Heading %1").arg(i), {}, {}}}});
        document.blocks.append(NoteBlock{NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("Text under %1").arg(i), {}, {}}}});
    }
    return document;
}

// An own edit (bold on one word), then the number of the last item: the cache is rebuilt.
void listNumbersAfterAnEdit(benchmark::State& state) {
    NoteEditorController controller(numberedList(int(state.range(0))), nullptr, NoteEditorStyle::note());
    NoteTextView* view = controller.textView();
    const int last = view->document()->lastBlock().position();
    view->setSelectedRange({0, 4});
    for (auto _ : state) {
        view->toggleInlineStyle(NoteInlineStyle::bold);
        benchmark::DoNotOptimize(view->computeListNumbers(last));
    }
}
BENCHMARK(listNumbersAfterAnEdit)->Arg(10000)->Unit(benchmark::kMillisecond);

// The rebuild alone.
void listNumbersRebuild(benchmark::State& state) {
    NoteEditorController controller(numberedList(int(state.range(0))), nullptr, NoteEditorStyle::note());
    NoteTextView* view = controller.textView();
    const int last = view->document()->lastBlock().position();
    for (auto _ : state) {
        view->invalidateListNumbers();
        benchmark::DoNotOptimize(view->computeListNumbers(last));
    }
}
BENCHMARK(listNumbersRebuild)->Arg(10000)->Unit(benchmark::kMillisecond);

void refreshOutline(benchmark::State& state) {
    NoteEditorController controller(headings(int(state.range(0))), nullptr, NoteEditorStyle::note());
    for (auto _ : state) controller.refreshOutline();  // unchanged: compared, not stored
}
BENCHMARK(refreshOutline)->Arg(5000)->Unit(benchmark::kMillisecond);

void thinOutline(benchmark::State& state) {
    NoteEditorController controller(headings(int(state.range(0))), nullptr, NoteEditorStyle::note());
    const QList<NoteOutlineEntry> outline = controller.outline();
    for (auto _ : state) benchmark::DoNotOptimize(thinOutlineEntries(outline, 60));
}
BENCHMARK(thinOutline)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One scroll step of 40 points through a note of many headings: the active entry follows.
void activeEntryPerScrollStep(benchmark::State& state) {
    NoteEditorController controller(headings(int(state.range(0))), nullptr, NoteEditorStyle::note());
    NoteTextView* view = controller.textView();
    view->resize(800, 900);
    view->show();
    QCoreApplication::processEvents();
    QScrollBar* scroll = view->verticalScrollBar();
    for (auto _ : state) {
        const int next = scroll->value() + 40;
        scroll->setValue(next > scroll->maximum() ? 0 : next);
        benchmark::DoNotOptimize(controller.activeOutlineIndex());
    }
}
BENCHMARK(activeEntryPerScrollStep)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWithApplication(argc, argv); }
