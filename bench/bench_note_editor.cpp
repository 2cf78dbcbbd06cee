// The note editor on its hot paths: loading a note and handing it back, a keystroke in a long
// note (which must not grow with the note's length), and painting one screen of it.
#include "BenchNotes.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"
#include "ui/kit/KitClock.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <benchmark/benchmark.h>

using namespace quillory;
using bench::makeNote;

namespace {

void loadAndFlush(benchmark::State& state) {
    const NoteDocument note = makeNote(int(state.range(0)));
    NoteEditorController controller(NoteDocument{}, nullptr, NoteEditorStyle::note());
    controller.textView()->resize(800, 900);
    for (auto _ : state) {
        controller.setDocument(note);
        controller.flushDocumentChange();
    }
}
BENCHMARK(loadAndFlush)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void keystroke(benchmark::State& state) {
    NoteEditorController controller(makeNote(int(state.range(0))), nullptr, NoteEditorStyle::note());
    NoteTextView* view = controller.textView();
    view->resize(800, 900);
    view->show();
    QCoreApplication::processEvents();
    view->setSelectedRange({view->document()->findBlockByNumber(int(state.range(0)) / 2).position() + 3, 0});
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(view, &press);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(keystroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same keystroke in a plain QTextEdit of the same text: what Qt's own layout and painting cost.
void keystrokePlainQt(benchmark::State& state) {
    QTextEdit view;
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i) lines.append(QStringLiteral("Paragraph %1 with bold words and a #tag to colour.").arg(i));
    view.setPlainText(lines.join(u'\n'));
    view.resize(800, 900);
    view.show();
    QCoreApplication::processEvents();
    QTextCursor caret(view.document()->findBlockByNumber(int(state.range(0)) / 2));
    caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    view.setTextCursor(caret);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &press);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(keystrokePlainQt)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void paintOneScreen(benchmark::State& state) {
    NoteEditorController controller(makeNote(int(state.range(0))), nullptr, NoteEditorStyle::note());
    NoteTextView* view = controller.textView();
    view->resize(800, 900);
    view->show();
    QCoreApplication::processEvents();
    QImage image(800, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view->viewport()->render(&image);
    }
}
BENCHMARK(paintOneScreen)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ManualClock clock;
    KitClock::setCurrent(&clock);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    KitClock::setCurrent(nullptr);
    return 0;
}
