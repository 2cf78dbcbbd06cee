// The note text system's hot paths: loading a note into editor text and reading it back,
// highlighting code, and restyling the paragraph being typed in.
#include "BenchMain.h"
#include "BenchNotes.h"
#include "notes/editor/NoteCodeHighlighter.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextAttributes.h"
#include "notes/editor/NoteTextBridge.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

using namespace quillory;
using bench::makeNote;

namespace {

void writeNote(benchmark::State& state) {
    const NoteDocument note = makeNote(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(noteAttributedText(note, nullptr));
}
BENCHMARK(writeNote)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void readNote(benchmark::State& state) {
    const auto text = noteAttributedText(makeNote(int(state.range(0))), nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(noteDocumentFromText(*text));
}
BENCHMARK(readNote)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void tokensPerMegabyte(benchmark::State& state) {
    QStringList lines;
    qsizetype bytes = 0;
    for (int i = 0; bytes < 1024 * 1024; ++i) {
        lines.append(QStringLiteral("    @MainActor func load%1(_ name: String) async throws -> View { "
                                    "let x = \"value \\(name)\" + 0x1F // done")
                         .arg(i));
        bytes += lines.last().size();
    }
    for (auto _ : state)
        for (const QString& line : lines) benchmark::DoNotOptimize(NoteCodeHighlighter::tokens(line, QStringLiteral("swift")));
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(tokensPerMegabyte)->Unit(benchmark::kMillisecond);

// One keystroke's restyle in the middle of a long note: the paragraph changes kind each time so
// the pass has work to do. Alone (no layout), and in a text laid out at an editor's width, where
// Qt's own relayout of the changed paragraph comes on top.
void restyle(benchmark::State& state, bool laidOut) {
    const int count = int(state.range(0));
    const auto text = noteAttributedText(makeNote(count), nullptr);
    text->setUndoRedoEnabled(false);
    if (laidOut) {
        text->setTextWidth(700);
        text->documentLayout()->documentSize();
    } else {
        text->setDocumentLayout(nullptr);
    }
    restyleNoteParagraphs(*text, 0, text->characterCount(), NoteStyleMode::note);
    const QTextBlock paragraph = text->findBlockByNumber(count / 2 + 5);
    QTextCursor cursor(paragraph);
    bool heading = false;
    for (auto _ : state) {
        heading = !heading;
        QTextBlockFormat format = paragraph.blockFormat();
        NoteParagraphInfo info;
        if (heading) info.heading = 2;
        setNoteParagraphInfo(format, info);
        cursor.setBlockFormat(format);
        restyleNoteParagraphs(*text, paragraph.position(), 1, NoteStyleMode::note);
    }
}
void restyleOneParagraph(benchmark::State& state) { restyle(state, false); }
void restyleOneParagraphLaidOut(benchmark::State& state) { restyle(state, true); }
BENCHMARK(restyleOneParagraph)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(restyleOneParagraphLaidOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
