// The note editor on its hot paths: loading a note and handing it back, a keystroke in a long
// note (which must not grow with the note's length), and painting one screen of it. The rows on
// a long Markdown note stand beside a plain QTextEdit given the same text with setMarkdown, typed
// into with the same key events in the same run: Qt's own text engine is the floor.
#include "BenchMain.h"
#include "BenchNotes.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/tables/InstalledNoteTables.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"
#include "ui/kit/KitClock.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QImage>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>
#include <QAbstractTextDocumentLayout>
#include <algorithm>
#include <limits>
#include <utility>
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


// MARK: Long notes beside QTextEdit

using quillory::bench::PaintWatch;

void waitForPaint(PaintWatch& watch) {
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The longest time the event loop does not turn within `milliseconds` of running it.
double longestStall(int milliseconds) {
    QElapsedTimer total;
    total.start();
    const bench::EventLoopStalls stalls;
    while (total.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return stalls.longest();
}

struct Samples {
    std::vector<double> milliseconds;
    void report(benchmark::State& state, const char* prefix) {
        if (milliseconds.empty()) return;
        std::ranges::sort(milliseconds);
        const auto at = [&](double share) { return milliseconds[size_t(share * double(milliseconds.size() - 1))]; };
        state.counters[std::string(prefix) + "median_ms"] = at(0.5);
        state.counters[std::string(prefix) + "p90_ms"] = at(0.9);
        state.counters[std::string(prefix) + "max_ms"] = milliseconds.back();
    }
};

const QString& longNote(qsizetype bytes) {
    static QHash<qsizetype, QString> made;
    auto it = made.find(bytes);
    if (it == made.end()) it = made.insert(bytes, bench::longNoteMarkdown(bytes));
    return *it;
}

// The start of a prose paragraph about half way down the text.
int midNoteOffset(const QTextDocument& text) {
    for (QTextBlock block = text.findBlockByNumber(text.blockCount() / 2); block.isValid(); block = block.next())
        if (block.text().startsWith(QStringLiteral("A paragraph of section"))) return block.position() + 20;
    return 0;
}

std::shared_ptr<NoteMediaContext> mediaContext() { return std::make_shared<NoteMediaContext>(nullptr, nullptr); }

// Types letters into a shown view at the caret, each key timed until the view painted it; after
// each key the clock moves past the pauses (outline, hand-back) and that work is timed apart.
void typeInto(benchmark::State& state, QTextEdit& view, ManualClock* clock) {
    PaintWatch watch(view.viewport());
    Samples keys, pauses;
    QElapsedTimer timer;
    for (auto _ : state) {
        watch.painted = false;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &release);
        waitForPaint(watch);
        const double key = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(key);
        keys.milliseconds.push_back(key * 1e3);
        if (clock) {
            timer.start();
            clock->advance(0.3);
            QCoreApplication::processEvents();
            pauses.milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    keys.report(state, "key_");
    pauses.report(state, "pause_");
}

void showAtCaret(QTextEdit& view, int offset) {
    view.resize(1000, 800);
    view.show();
    QTextCursor caret(view.document());
    caret.setPosition(offset);
    view.setTextCursor(caret);
    view.ensureCursorVisible();
    // The rest of the text laid out, the caret's screen painted.
    const QTextBlock last = view.document()->lastBlock();
    while (last.layout()->lineCount() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    longestStall(300);
}

void typingMidNote(benchmark::State& state) {
    auto* clock = qobject_cast<ManualClock*>(&KitClock::current());
    NoteEditorController controller(NoteMarkdown::parse(longNote(state.range(0) << 10)), mediaContext(), NoteEditorStyle::note());
    NoteTextView* view = controller.textView();
    showAtCaret(*view, midNoteOffset(*view->document()));
    typeInto(state, *view, clock);
    state.counters["blocks"] = view->document()->blockCount();
}
BENCHMARK(typingMidNote)->Arg(1024)->Arg(20)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void typingMidNoteQTextEdit(benchmark::State& state) {
    QTextEdit view;
    view.setMarkdown(longNote(state.range(0) << 10));
    showAtCaret(view, midNoteOffset(*view.document()));
    typeInto(state, view, nullptr);
    state.counters["blocks"] = view.document()->blockCount();
}
BENCHMARK(typingMidNoteQTextEdit)->Arg(1024)->Arg(20)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs the event loop for `milliseconds` after a text's first paint: the longest stall, and when
// the text was laid out to its end (-1 if not by then).
struct AfterFirstPaint {
    double stall = 0;
    double laidOut = -1;
};
AfterFirstPaint runAfterFirstPaint(QTextEdit& view, int milliseconds) {
    AfterFirstPaint after;
    QElapsedTimer total;
    total.start();
    const bench::EventLoopStalls stalls;
    const QTextBlock last = view.document()->lastBlock();
    while (total.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (after.laidOut < 0 && last.layout()->lineCount() > 0) after.laidOut = double(total.nsecsElapsed()) / 1e6;
    }
    after.stall = stalls.longest();
    return after;
}

// From the document in memory to the first paint of its text, then the longest stall while the
// rest lays out.
void openToFirstPaint(benchmark::State& state) {
    const NoteDocument note = NoteMarkdown::parse(longNote(state.range(0) << 10));
    double stall = 0;
    Samples built, laidOut;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        NoteEditorController controller(note, mediaContext(), NoteEditorStyle::note());
        built.milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        NoteTextView* view = controller.textView();
        PaintWatch watch(view->viewport());
        view->resize(1000, 800);
        view->show();
        waitForPaint(watch);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const AfterFirstPaint after = runAfterFirstPaint(*view, 1500);
        stall = std::max(stall, after.stall);
        laidOut.milliseconds.push_back(after.laidOut);
    }
    state.counters["stall_after_ms"] = stall;
    laidOut.report(state, "laid_out_after_");
    built.report(state, "built_");  // the text made and styled, before the view shows
}
BENCHMARK(openToFirstPaint)->Arg(1024)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void openToFirstPaintQTextEdit(benchmark::State& state) {
    const QString& markdown = longNote(state.range(0) << 10);
    double stall = 0;
    Samples laidOut;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        QTextEdit view;
        PaintWatch watch(view.viewport());
        view.setMarkdown(markdown);
        view.resize(1000, 800);
        view.show();
        waitForPaint(watch);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const AfterFirstPaint after = runAfterFirstPaint(view, 1500);
        stall = std::max(stall, after.stall);
        laidOut.milliseconds.push_back(after.laidOut);
    }
    state.counters["stall_after_ms"] = stall;
    laidOut.report(state, "laid_out_after_");
}
BENCHMARK(openToFirstPaintQTextEdit)->Arg(1024)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// One wheel step down the middle of a long note laid out whole, timed from the event to the
// view painted: the editor's outline follows the scroll (its active entry asks the paragraph at
// a height) and its code bars follow the screen. `max_px` is the scroll bar's range: at 28 MB
// Qt gives this view none (in QTextEdit too), so the 10 MB row is the long one that counts.
void scrollStepsIn(benchmark::State& state, QTextEdit& view) {
    view.resize(1000, 800);
    view.show();
    // Laid out to its end, and the scroll bar's range caught up with it.
    view.document()->documentLayout()->blockBoundingRect(view.document()->lastBlock());
    QScrollBar* scroll = view.verticalScrollBar();
    for (int range = -1; range != scroll->maximum();) {
        range = scroll->maximum();
        longestStall(300);
    }
    scroll->setValue(scroll->maximum() / 2);
    longestStall(300);
    PaintWatch watch(view.viewport());
    Samples steps;
    QElapsedTimer timer;
    const int from = scroll->value();
    state.counters["from_px"] = from;
    state.counters["max_px"] = scroll->maximum();
    for (auto _ : state) {
        watch.painted = false;
        timer.start();
        const QPointF at(500, 400);
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        waitForPaint(watch);
        const double step = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(step);
        steps.milliseconds.push_back(step * 1e3);
    }
    steps.report(state, "step_");
    state.counters["blocks"] = view.document()->blockCount();
    state.counters["scrolled_px"] = scroll->value() - from;
}

void scrollStep(benchmark::State& state) {
    NoteEditorController controller(NoteMarkdown::parse(longNote(state.range(0) << 20)), mediaContext(), NoteEditorStyle::note());
    scrollStepsIn(state, *controller.textView());
}
BENCHMARK(scrollStep)->Arg(2)->Arg(10)->Arg(28)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void scrollStepQTextEdit(benchmark::State& state) {
    QTextEdit view;
    view.setMarkdown(longNote(state.range(0) << 20));
    scrollStepsIn(state, view);
}
BENCHMARK(scrollStepQTextEdit)->Arg(2)->Arg(10)->Arg(28)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// An edited note handed back and written: the editor's flush into the note model, the Markdown
// and the file, against QTextEdit's toMarkdown and the same write.
void flushAndSave(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("note.md"));
    NoteEditorController controller(NoteMarkdown::parse(longNote(state.range(0) << 10)), mediaContext(), NoteEditorStyle::note());
    NoteDocument handed;
    controller.onDocumentChange = [&](const NoteDocument& document) { handed = document; };
    NoteTextView* view = controller.textView();
    showAtCaret(*view, midNoteOffset(*view->document()));
    Samples flushes;
    QElapsedTimer timer;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(view, &press);
        QCoreApplication::processEvents();
        timer.start();
        controller.flushDocumentChange();
        const double flushed = double(timer.nsecsElapsed()) / 1e6;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(NoteMarkdown::markdownUtf8(handed)) < 0 || !file.commit())
            state.SkipWithError("write");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        flushes.milliseconds.push_back(flushed);
    }
    flushes.report(state, "flush_");
}
BENCHMARK(flushAndSave)->Arg(20)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void flushAndSaveQTextEdit(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("note.md"));
    QTextEdit view;
    view.setMarkdown(longNote(state.range(0) << 10));
    showAtCaret(view, midNoteOffset(*view.document()));
    QElapsedTimer timer;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&view, &press);
        QCoreApplication::processEvents();
        timer.start();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(view.toMarkdown().toUtf8()) < 0 || !file.commit())
            state.SkipWithError("write");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(flushAndSaveQTextEdit)->Arg(20)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// MARK: A large paste

// Ctrl+`key` on the view, then the event loop run until `busy` is over and the text has not
// changed for `quiet` milliseconds: the time to the text's last change, and the longest stall in
// it (the quiet wait after the last change counts in neither).
struct KeyToQuiet {
    double toLastChange = 0;  // milliseconds
    double stall = 0;
};
KeyToQuiet pressAndWait(QTextEdit& view, Qt::Key key, const std::function<bool()>& busy, int quiet,
                        Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QElapsedTimer timer;
    qint64 lastChange = 0;
    const QMetaObject::Connection changes =
        QObject::connect(view.document(), &QTextDocument::contentsChanged, [&] { lastChange = timer.nsecsElapsed(); });
    timer.start();
    const bench::EventLoopStalls stalls;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&view, &release);
    while ((busy && busy()) || timer.nsecsElapsed() - lastChange < qint64(quiet) * 1'000'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(changes);
    const double toLastChange = double(lastChange) / 1e6;
    return {toLastChange, std::min(stalls.longest(), toLastChange + quiet)};
}

// Ctrl+V of `markdown` into a shown view holding a short note, the caret at its end. The row's time
// runs from the key to the text's last change; `stall_ms` is the longest time the event loop did
// not turn in it. The text counts as in once `busy` says so and it has not changed for half a
// second (a paste still being read changes nothing for a while on a loaded machine). Ctrl+Z after
// it, out of the row's time, gives `undo_ms` (to the last change) and `undo_stall_ms`, and
// Ctrl+Shift+Z then `redo_ms` and `redo_stall_ms`.
void pasteInto(benchmark::State& state, QTextEdit& view, const QString& markdown, bool asMarkdown,
               const std::function<bool()>& busy = {}) {
    const bool redoToo = state.range(0) <= 28;
    view.resize(1000, 800);
    view.show();
    longestStall(300);
    double stall = 0, characters = 0, handout = 0, undo = 0, undoStall = 0, redo = 0, redoStall = 0;
    bool undoneExactly = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto* contents = new QMimeData;
        if (asMarkdown) contents->setData(QStringLiteral("text/markdown"), markdown.toUtf8());
        contents->setText(markdown);
        QGuiApplication::clipboard()->setMimeData(contents);
        view.moveCursor(QTextCursor::End);
        const int before = view.document()->characterCount();
        state.ResumeTiming();
        const KeyToQuiet pasted = pressAndWait(view, Qt::Key_V, busy, 500);
        state.SetIterationTime(pasted.toLastChange / 1e3);
        stall = std::max(stall, pasted.stall);
        characters = view.document()->characterCount() - before;
        state.PauseTiming();
        // The pause after it: the editor hands the note out.
        if (auto* clock = qobject_cast<ManualClock*>(&KitClock::current())) {
            const bench::EventLoopStalls pause;
            clock->advance(1);
            longestStall(100);
            handout = std::max(handout, pause.longest());
        }
        // Ctrl+Z takes the paste out again.
        const KeyToQuiet undone = pressAndWait(view, Qt::Key_Z, busy, 300);
        undo = std::max(undo, undone.toLastChange);
        undoStall = std::max(undoStall, undone.stall);
        undoneExactly = undoneExactly && view.document()->characterCount() == before;
        longestStall(200);
        if (redoToo) {
            const KeyToQuiet redone = pressAndWait(view, Qt::Key_Z, busy, 300, Qt::ControlModifier | Qt::ShiftModifier);
            redo = std::max(redo, redone.toLastChange);
            redoStall = std::max(redoStall, redone.stall);
            longestStall(200);
        }
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stall;
    state.counters["characters"] = characters;
    state.counters["handout_stall_ms"] = handout;
    state.counters["undo_ms"] = undo;
    state.counters["undo_stall_ms"] = undoStall;
    state.counters["undone_exactly"] = undoneExactly;
    state.counters["redo_ms"] = redo;
    state.counters["redo_stall_ms"] = redoStall;
}

// The argument is in megabytes; the 28 MB row runs once (at once, it takes minutes on a busy machine).
void pasteLargeNote(benchmark::State& state) {
    NoteEditorController controller(NoteMarkdown::parse(longNote(20 << 10)), mediaContext(), NoteEditorStyle::note());
    pasteInto(state, *controller.textView(), longNote(state.range(0) << 20), false, [&] { return controller.isPasting(); });
}
BENCHMARK(pasteLargeNote)->Arg(2)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pasteLargeNote)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pasteLargeNote)->Arg(28)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same paste made at once, as the editor did before it pasted in slices.
void pasteLargeNoteAtOnce(benchmark::State& state) {
    const qsizetype limit = std::exchange(NoteEditorController::largePasteCharacters, std::numeric_limits<qsizetype>::max());
    pasteLargeNote(state);
    NoteEditorController::largePasteCharacters = limit;
}
BENCHMARK(pasteLargeNoteAtOnce)->Arg(2)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void pasteLargeNoteQTextEdit(benchmark::State& state) {
    QTextEdit view;
    view.setMarkdown(longNote(20 << 10));
    pasteInto(state, view, longNote(state.range(0) << 20), true);
}
BENCHMARK(pasteLargeNoteQTextEdit)->Arg(2)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pasteLargeNoteQTextEdit)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pasteLargeNoteQTextEdit)->Arg(28)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ManualClock clock;
    KitClock::setCurrent(&clock);
    InstalledNoteTables::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    KitClock::setCurrent(nullptr);
    return 0;
}
