// The note editor on its hot paths: loading a note and handing it back, a keystroke in a long
// note (which must not grow with the note's length), and painting one screen of it. The rows on
// a long Markdown note stand beside a plain QTextEdit given the same text with setMarkdown, typed
// into with the same key events in the same run: Qt's own text engine is the floor.
#include "BenchMain.h"
#include "BenchNotes.h"
#include "BenchNoteWindow.h"
#include "model/ThreadTime.h"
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
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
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
#include <chrono>
#include <limits>
#include <optional>
#include <thread>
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

std::shared_ptr<NoteMediaContext> mediaContext() { return std::make_shared<NoteMediaContext>(nullptr, nullptr); }

// The Markdown of a row: `kilobytes` (its first argument) of a generated working note (second
// argument 0) or of the documentation installed on this machine (1), read in place.
const QString& rowMarkdown(benchmark::State& state) {
    static QHash<std::pair<qint64, qint64>, std::pair<QString, QString>> made;
    const std::pair key{state.range(0), state.range(1)};
    auto it = made.find(key);
    if (it == made.end()) {
        QString from = QStringLiteral("generated");
        const qsizetype bytes = qsizetype(state.range(0)) << 10;
        QString text = state.range(1) == 0 ? bench::longNoteMarkdown(bytes) : bench::documentationMarkdown(bytes, &from);
        it = made.insert(key, {std::move(text), from});
    }
    state.SetLabel(it->second.toStdString());
    if (it->first.isEmpty()) state.SkipWithError("no documentation found under /usr/share/doc");
    return it->first;
}

// Where a key is typed mid-note: inside the first paragraph of prose from half way down.
int midNoteOffset(const QTextDocument& text) {
    for (QTextBlock block = text.findBlockByNumber(text.blockCount() / 2); block.isValid(); block = block.next())
        if (block.text().size() >= 60 && block.text().at(0).isLetter()) return block.position() + 20;
    return 0;
}

void pressKey(QWidget& view) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&view, &release);
}

// Puts the caret mid-note once the text is all in and laid out, and lets the view settle there.
bool showMidNote(QTextEdit& view) {
    bench::LaidOutWatch laidOut{&view};
    QElapsedTimer since;
    since.start();
    if (!bench::runUntil([&] { return laidOut.settled(since, 300); }, 300)) return false;
    QTextCursor caret(view.document());
    caret.setPosition(midNoteOffset(*view.document()));
    view.setTextCursor(caret);
    view.ensureCursorVisible();
    bench::runFor(1.0);  // what the open left to do (a hand-out, a save) is over
    return true;
}

// Opens the window's note from its card, and puts the caret mid-note once it is all in and laid
// out; none (the row skipped) when that did not come about.
NoteTextView* openAtMidNote(benchmark::State& state, bench::NoteWindow& window) {
    if (!window.ready()) {
        state.SkipWithError("the library did not load");
        return nullptr;
    }
    window.openNoteLater();
    if (!bench::runUntil([&] { return window.textView() != nullptr; }, 300)) {
        state.SkipWithError("no editor");
        return nullptr;
    }
    NoteTextView* view = window.textView();
    if (!showMidNote(*view)) {
        state.SkipWithError("the note did not lay out");
        return nullptr;
    }
    return view;
}

// Types a letter every `intervalMs` at the caret of a shown view, a steady typist's pace, each key
// timed from its event to the view's paint of it; the event loop runs between keys, so what falls
// due then (the editor's hand-out of the note, the window's save) runs as it does for a user. The
// loop runs `settle` seconds more after the last key. `stall_ms` is the longest time the window
// thread did not return to its loop over all of it, `pause_stall_ms` the longest in that pause.
void typeSteadily(benchmark::State& state, QTextEdit& view, int intervalMs, double settle) {
    PaintWatch watch(view.viewport());
    Samples keys;
    QElapsedTimer pace, timer;
    const bench::EventLoopStalls stalls;
    const bench::Instrumented counted;
    pace.start();
    qint64 due = 0;
    for (auto _ : state) {
        while (pace.elapsed() < due) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        due += intervalMs;
        watch.painted = false;
        timer.start();
        pressKey(view);
        waitForPaint(watch);
        const double key = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(key);
        keys.milliseconds.push_back(key * 1e3);
    }
    double pause = 0;
    {
        // The pause after the last key: the hand-out and the save it brings, nothing typed.
        const bench::EventLoopStalls stillness;
        bench::runFor(settle);
        pause = stillness.longest();
    }
    keys.report(state, "key_");
    state.counters["stall_ms"] = stalls.longest();
    state.counters["pause_stall_ms"] = pause;
    state.counters["blocks"] = view.document()->blockCount();
    state.counters["load_1min"] = bench::loadAverage();
}

// Whether the note's file holds `count` letters typed in a row.
bool fileHoldsTyping(const QString& path, int count) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArray(count, 'a'));
}

// Typing mid-note in the window: the note opened from its card, laid out, then keys at a typist's
// pace, the editor handing the note out and the window saving it as the user types.
void typingMidNote(benchmark::State& state) {
    bench::NoteWindow window(rowMarkdown(state));
    NoteTextView* view = openAtMidNote(state, window);
    if (!view) return;
    typeSteadily(state, *view, 100, 2.0);
    // A long note on a busy machine may take longer than the pause to be read, handed out and
    // written: what counts is that it is.
    if (!bench::runUntil([&] { return fileHoldsTyping(window.notePath(), int(state.iterations())); }, 120))
        state.SkipWithError("the typing was not saved");
}
BENCHMARK(typingMidNote)->Args({1024, 0})->Args({1024, 1})->Args({20, 0})->Args({20, 1})->Args({10240, 0})->Args({10240, 1})
    ->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void typingMidNoteQTextEdit(benchmark::State& state) {
    const QString& markdown = rowMarkdown(state);
    QTextEdit view;
    view.setMarkdown(markdown);
    view.resize(1000, 800);
    view.show();
    if (!showMidNote(view)) return state.SkipWithError("the text did not lay out");
    typeSteadily(state, view, 100, 2.0);
}
BENCHMARK(typingMidNoteQTextEdit)->Args({1024, 0})->Args({1024, 1})->Args({20, 0})->Args({20, 1})->Args({10240, 0})
    ->Args({10240, 1})->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// A typist faster than the window at times: a thread of its own posts a key every `intervalMs` in
// bursts of `burst` keys, `pauseMs` apart, as the window system queues the keys it receives while
// the window is busy; the window takes all those that came in its next turn. Each key is timed from
// its post to the first paint of the view with its character in the text (the `key_` figures, the median
// the row's time); `stall_ms` is the window thread's longest turn from the first key until the
// last is painted, `pause_stall_ms` the longest in the `settle` seconds after (the hand-out and the
// save); `changes` counts the text's reports of a change meanwhile, each of which Qt lays out by
// walking every paragraph below it; `layout_cpu_` the window thread's processor time of each of
// those layouts, `cpu_ms` its processor time over the whole typing (work done, whatever the load).
class BurstTypist {
public:
    static constexpr int bursts = 3;
    static constexpr int burst = 12;
    static constexpr int pauseMs = 1500;

    BurstTypist(QTextEdit& view, int intervalMs) : view_(view), intervalMs_(intervalMs), posted_(bursts * burst) {}

    void run(benchmark::State& state, double settle) {
        Samples keys;
        std::vector<qint64> painted(posted_.size(), -1);
        // A key counts as shown at the first paint with its character in the text: a view may take a
        // key and type it a turn later, and a paint between shows the text without it.
        const int atStart = view_.document()->characterCount();
        size_t shown = 0;  // keys painted
        int changes = 0;
        // The window thread's processor time from each report of a change to the end of its
        // layout (the layout's update follows it), and over the whole typing: work, not waiting.
        qint64 reportedAt = -1;
        Samples layouts;
        const QMetaObject::Connection counting = QObject::connect(view_.document(), &QTextDocument::contentsChange, [&] {
            ++changes;
            reportedAt = threadCpuNanoseconds();
        });
        const QMetaObject::Connection laidOut =
            QObject::connect(view_.document()->documentLayout(), &QAbstractTextDocumentLayout::update, [&] {
                if (reportedAt < 0) return;
                layouts.milliseconds.push_back(double(threadCpuNanoseconds() - std::exchange(reportedAt, -1)) / 1e6);
            });
        EventWatch watch([&](QObject* watched, QEvent* event) {
            if (watched == view_.viewport() && event->type() == QEvent::Paint)
                for (const size_t typed = std::min(posted_.size(), size_t(std::max(0, view_.document()->characterCount() - atStart)));
                     shown < typed; ++shown)
                    painted[shown] = clock_.nsecsElapsed();
        });
        const bench::EventLoopStalls stalls;
        clock_.start();
        QInputDevice::primaryKeyboard();  // made here, on the window's thread, not by the typist's first key
        std::optional<bench::Instrumented> counted(std::in_place);
        const qint64 cpuAtStart = threadCpuNanoseconds();
        std::thread typist([this] { type(); });
        while (shown < posted_.size()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double cpu = double(threadCpuNanoseconds() - cpuAtStart) / 1e6;
        typist.join();
        const double stall = stalls.longest();
        counted.reset();
        double pause = 0;
        {
            const bench::EventLoopStalls stillness;
            bench::runFor(settle);
            pause = stillness.longest();
        }
        QObject::disconnect(counting);
        QObject::disconnect(laidOut);
        for (size_t i = 0; i < posted_.size(); ++i) keys.milliseconds.push_back(double(painted[i] - posted_[i]) / 1e6);
        std::vector<double> sorted = keys.milliseconds;
        std::ranges::sort(sorted);
        for (auto _ : state) state.SetIterationTime(sorted[sorted.size() / 2] / 1e3);
        keys.report(state, "key_");
        layouts.report(state, "layout_cpu_");
        state.counters["stall_ms"] = stall;
        state.counters["pause_stall_ms"] = pause;
        state.counters["changes"] = changes;
        state.counters["cpu_ms"] = cpu;
        state.counters["keys"] = double(posted_.size());
        state.counters["blocks"] = view_.document()->blockCount();
        state.counters["load_1min"] = bench::loadAverage();
    }

private:
    class EventWatch final : public QObject {
    public:
        explicit EventWatch(std::function<void(QObject*, QEvent*)> seen) : seen_(std::move(seen)) {
            qApp->installEventFilter(this);
        }
        ~EventWatch() override { qApp->removeEventFilter(this); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            seen_(watched, event);
            return false;
        }

    private:
        std::function<void(QObject*, QEvent*)> seen_;
    };

    void type() {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        auto due = start;
        size_t next = 0;
        for (int b = 0; b < bursts; ++b) {
            for (int k = 0; k < burst; ++k) {
                std::this_thread::sleep_until(due);
                // Read before the post: the window cannot take the key earlier.
                posted_[next++] = clock_.nsecsElapsed();
                QCoreApplication::postEvent(&view_, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
                QCoreApplication::postEvent(&view_, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
                due += milliseconds(intervalMs_);
            }
            due += milliseconds(pauseMs);
        }
    }

    QTextEdit& view_;
    const int intervalMs_;
    QElapsedTimer clock_;
    std::vector<qint64> posted_;
};

// Bursts of keys mid-note in the window, the note opened from its card and laid out first. The
// arguments: kilobytes, generated (0) or documentation (1), the milliseconds between keys.
void typingBurstsMidNote(benchmark::State& state) {
    bench::NoteWindow window(rowMarkdown(state));
    NoteTextView* view = openAtMidNote(state, window);
    if (!view) return;
    const int typed = view->document()->characterCount();
    BurstTypist(*view, int(state.range(2))).run(state, 3.0);
    if (view->document()->characterCount() - typed != BurstTypist::bursts * BurstTypist::burst)
        state.SkipWithError("keys went missing");
}
BENCHMARK(typingBurstsMidNote)->Args({10240, 0, 40})->Args({10240, 1, 40})->Args({1024, 0, 40})->Args({1024, 1, 40})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void typingBurstsMidNoteQTextEdit(benchmark::State& state) {
    QTextEdit view;
    view.setMarkdown(rowMarkdown(state));
    view.resize(1000, 800);
    view.show();
    if (!showMidNote(view)) return state.SkipWithError("the text did not lay out");
    BurstTypist(view, int(state.range(2))).run(state, 3.0);
}
BENCHMARK(typingBurstsMidNoteQTextEdit)->Args({10240, 0, 40})->Args({10240, 1, 40})->Args({1024, 0, 40})->Args({1024, 1, 40})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the open to the first paint of the text (the row's time), then the text used while the rest
// goes in and lays out: `stall_ms` is the longest the window thread kept away from its loop from
// the open until the text is all laid out (`laid_out_ms`, from the open), `input_key_max_ms` the
// slowest key typed meanwhile to its paint.
struct OpenFigures {
    Samples laidOut;
    Samples keys;
    double stall = 0;
    double stallCpu = 0;
    int keysTyped = 0;
    void report(benchmark::State& state) {
        laidOut.report(state, "laid_out_");
        state.counters["stall_ms"] = stall;
        state.counters["stall_cpu_ms"] = stallCpu;
        state.counters["input_keys"] = keysTyped;
        if (!keys.milliseconds.empty()) state.counters["input_key_max_ms"] = *std::ranges::max_element(keys.milliseconds);
        state.counters["load_1min"] = bench::loadAverage();
    }
};

// Runs the event loop from an open whose first paint has come until the view's text is all in and
// laid out, used meanwhile as a user who does not wait: a click into the text, then every 100 ms a
// key to whatever has the keyboard, or a wheel step, for ten seconds at the most (a text that
// lays itself out anew after each key would never be done).
bool useWhileLayingOut(QTextEdit* view, const QElapsedTimer& since, OpenFigures& figures) {
    bench::LaidOutWatch laidOut{view};
    const QPoint middle = view->viewport()->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, middle, view->viewport()->mapToGlobal(middle), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, view->viewport()->mapToGlobal(middle), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
    QElapsedTimer pace, timer;
    pace.start();
    qint64 due = 100;
    int step = 0;
    while (!laidOut.settled(since, 500)) {
        if (since.elapsed() > 600'000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (pace.elapsed() < due || pace.elapsed() > 10'000) continue;
        due += 100;
        if (++step % 2 == 0) {
            const QPointF at(500, 400);
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, step % 4 ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
            continue;
        }
        PaintWatch watch(view->viewport());
        const int caret = view->textCursor().position();
        timer.start();
        QWidget* keyboard = QApplication::focusWidget();
        pressKey(keyboard ? *keyboard : *view);
        // A key the window holds for the text paints nothing yet: it is not counted.
        while (!watch.painted && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (view->textCursor().position() == caret + 1) {
            figures.keys.milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
            ++figures.keysTyped;
            ++laidOut.typed;
        }
    }
    figures.laidOut.milliseconds.push_back(laidOut.laidOutMs);
    return true;
}

void openToFirstPaint(benchmark::State& state) {
    const QString& markdown = rowMarkdown(state);
    OpenFigures figures;
    for (auto _ : state) {
        bench::NoteWindow window(markdown);
        if (!window.ready()) return state.SkipWithError("the library did not load");
        const bench::FirstTextPaint painted;
        QElapsedTimer timer;
        const bench::EventLoopStalls stalls;
        timer.start();
        window.openNoteLater();
        if (!bench::runUntil([&] { return painted.painted; }, 600)) return state.SkipWithError("no paint");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!useWhileLayingOut(window.textView(), timer, figures)) return state.SkipWithError("the note did not lay out");
        figures.stall = std::max(figures.stall, stalls.longest());
        figures.stallCpu = std::max(figures.stallCpu, stalls.longestCpu());
    }
    figures.report(state);
}
BENCHMARK(openToFirstPaint)->Args({1024, 0})->Args({1024, 1})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openToFirstPaint)->Args({10240, 0})->Args({10240, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void openToFirstPaintQTextEdit(benchmark::State& state) {
    const QString& markdown = rowMarkdown(state);
    OpenFigures figures;
    for (auto _ : state) {
        std::unique_ptr<QTextEdit> view;
        const bench::FirstTextPaint painted;
        QElapsedTimer timer;
        const bench::EventLoopStalls stalls;
        timer.start();
        QTimer::singleShot(0, [&] {
            view = std::make_unique<QTextEdit>();
            view->setMarkdown(markdown);
            view->resize(1000, 800);
            view->show();
            view->activateWindow();
        });
        if (!bench::runUntil([&] { return painted.painted; }, 600)) return state.SkipWithError("no paint");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!useWhileLayingOut(view.get(), timer, figures)) return state.SkipWithError("the text did not lay out");
        figures.stall = std::max(figures.stall, stalls.longest());
        figures.stallCpu = std::max(figures.stallCpu, stalls.longestCpu());
    }
    figures.report(state);
}
BENCHMARK(openToFirstPaintQTextEdit)->Args({1024, 0})->Args({1024, 1})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openToFirstPaintQTextEdit)->Args({10240, 0})->Args({10240, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// The pause after a key in the window: from the key's paint until the note's file holds it (the
// editor's hand-out, then the window's save), the longest time the window thread did not return
// to its loop (the row's time). Beside it, a plain editor's Markdown and atomic write of the same
// text on its thread.
void flushAndSave(benchmark::State& state) {
    bench::NoteWindow window(rowMarkdown(state));
    NoteTextView* view = openAtMidNote(state, window);
    if (!view) return;
    PaintWatch watch(view->viewport());
    int typed = 0;
    for (auto _ : state) {
        watch.painted = false;
        pressKey(*view);
        waitForPaint(watch);
        ++typed;
        const bench::EventLoopStalls stalls;
        if (!bench::runUntil([&] { return fileHoldsTyping(window.notePath(), typed); }, 10))
            return state.SkipWithError("the key was not saved");
        bench::runFor(0.05);
        state.SetIterationTime(stalls.longest() / 1e3);
    }
    state.counters["load_1min"] = bench::loadAverage();
}
BENCHMARK(flushAndSave)->Args({20, 0})->Args({20, 1})->Args({1024, 0})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void flushAndSaveQTextEdit(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("note.md"));
    QTextEdit view;
    view.setMarkdown(rowMarkdown(state));
    view.resize(1000, 800);
    view.show();
    if (!showMidNote(view)) return state.SkipWithError("the text did not lay out");
    QElapsedTimer timer;
    for (auto _ : state) {
        pressKey(view);
        QCoreApplication::processEvents();
        timer.start();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(view.toMarkdown().toUtf8()) < 0 || !file.commit())
            state.SkipWithError("write");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(flushAndSaveQTextEdit)->Args({20, 0})->Args({20, 1})->Args({1024, 0})->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    // Offscreen unless a platform is chosen (xcb under a real or virtual display).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ManualClock clock;
    KitClock::setCurrent(&clock);
    InstalledNoteTables::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    KitClock::setCurrent(nullptr);
    return 0;
}
