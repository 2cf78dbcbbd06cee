#include "BenchMain.h"
#include "BenchWindow.h"
#include "model/Uuid.h"
#include "notes/editor/NoteEditorController.h"
#include "window/ContentView.h"
#include "window/NoteSurface.h"
#include "window/NoteTextEditor.h"


#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

NoteBlock paragraph(const QString& words, std::optional<Url> link = {}) {
    return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{words, {}, std::move(link)}}};
}

// One edit emitted by the open note's editor, all the way round: the window's note, the note
// surface's update of the editor (link targets and backlinks over the whole library).
void emittedEditRoundTrip(benchmark::State& state) {
    const int noteCount = int(state.range(0));
    bench::TemporaryLibrary library;
    ContentView view(library.environment());

    const Note open{uuid::random(), NoteDocument{{paragraph(QStringLiteral("The open note"))}}};
    QList<Note> notes{open};
    for (int i = 1; i < noteCount; ++i) {
        // Every tenth note links to the open one, so its backlinks are worth finding.
        const std::optional<Url> link = i % 10 == 0 ? std::optional(noteLinkURL(open.id)) : std::nullopt;
        notes.append(Note{uuid::random(), NoteDocument{{paragraph(QStringLiteral("Note %1").arg(i)),
                                                        paragraph(QStringLiteral("see"), link)}}});
    }
    view.setNotes(notes);
    view.setNote(open);
    view.setShowingEditor(true);
    view.setShowEditorContent(true);
    NoteSurface surface(view, nullptr, {});
    surface.resize(1000, 800);
    auto* editor = qobject_cast<NoteTextEditor*>(surface.editor());
    if (!editor) {
        state.SkipWithError("no editor");
        return;
    }
    NoteEditorController& controller = editor->controller();
    NoteDocument document = open.document;
    int round = 0;
    for (auto _ : state) {
        QList<NoteRun> runs = document.blocks[0].runs;
        runs[0].text = QStringLiteral("The open note, edit %1").arg(++round);
        document.blocks[0].runs = runs;
        controller.onDocumentChange(document);
        benchmark::DoNotOptimize(view.note().document.blocks.size());
    }
}
BENCHMARK(emittedEditRoundTrip)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
