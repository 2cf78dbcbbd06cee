// Typed Markdown and the note clipboard: the emphasis and link patterns tried at the end of a
// long paragraph on every typed mark (linear in the paragraph, never quadratic), and pasting a
// large Markdown note.
#include "BenchMain.h"
#include "model/space/MimePasteboard.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"

#include <QTextDocument>
#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

// Prose with unclosed marks and brackets everywhere, the hardest input for the patterns.
QString markedProse(int length) {
    const QString piece = QStringLiteral("lorem *ipsum dolor_ sit [amet](x ==consectetur ~~elit ");
    QString text;
    while (text.size() < length) text += piece;
    text.truncate(length - 2);
    // The caret right after a typed mark, which opens no match here.
    return text + QStringLiteral("x_");
}

void emphasisAndLinkAtParagraphEnd(benchmark::State& state) {
    const int length = int(state.range(0));
    NoteEditorController controller(NoteDocument{{NoteBlock{NoteBlockKind::paragraph(), {NoteRun{markedProse(length), {}, {}}}}}},
                                    nullptr, NoteEditorStyle::note());
    NoteTextView* view = controller.textView();
    view->setSelectedRange({length, 0});
    for (auto _ : state) {
        view->applyEmphasisShortcut();
        view->applyLinkShortcut();
    }
    if (view->document()->characterCount() != length + 1) state.SkipWithError("the text changed");
    state.SetComplexityN(length);
}
BENCHMARK(emphasisAndLinkAtParagraphEnd)->Arg(5000)->Arg(20000)->Arg(50000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

QString largeMarkdown(int bytes) {
    const QString section = QStringLiteral(
        "## Section\n\nSome **bold** text with a [link](https://example.com) and `code`.\n\n"
        "- first item\n- second item\n  - nested item\n\n> a quote\n\n```swift\nlet x = 1\n```\n\n");
    QString text;
    while (text.size() < bytes) text += section;
    return text;
}

void pasteOneMegabyteNote(benchmark::State& state) {
    const QByteArray markdown = largeMarkdown(1 << 20).toUtf8();
    NoteEditorController controller(NoteDocument{}, nullptr, NoteEditorStyle::note());
    for (auto _ : state) {
        state.PauseTiming();
        controller.setDocument(NoteDocument{});
        MimePasteboard pasteboard;
        pasteboard.setData(QString::fromLatin1(NoteEditorController::noteMarkdownPasteboardType), markdown);
        state.ResumeTiming();
        controller.pasteFromPasteboard(pasteboard);
    }
}
BENCHMARK(pasteOneMegabyteNote)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWithApplication(argc, argv); }
