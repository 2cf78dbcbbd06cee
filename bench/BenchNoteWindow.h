#pragma once

// A note opened in the real main window, as a user opens it: a library of its own on disk (one
// space, one note card, the note's Markdown file), loaded by the window, the real clock running.
// Text rows on real documentation read the Markdown that this machine's packages installed, in
// place: never copied into the repository.

#include "BenchMain.h"
#include "BenchWindow.h"
#include "model/Uuid.h"
#include "model/space/Space.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"
#include "platform/AppSettings.h"
#include "storage/SpaceStorage.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/NoteSurface.h"
#include "window/NoteTextEditor.h"
#include "window/WindowBody.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace quillory::bench {

// The Markdown documentation installed under /usr/share/doc: the one file nearest `bytes` when one
// lies within a quarter of it, else files largest first, one after another, until `bytes`. Empty
// when there is none; `from` tells which.
inline QString documentationMarkdown(qsizetype bytes, QString* from = nullptr) {
    struct Found {
        QString path;
        qint64 size;
    };
    std::vector<Found> files;
    QDirIterator it(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.push_back({path, it.fileInfo().size()});
    }
    std::ranges::sort(files, [](const Found& a, const Found& b) { return a.size != b.size ? a.size > b.size : a.path < b.path; });
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const auto nearest = std::ranges::min_element(files, {}, [bytes](const Found& f) { return std::abs(f.size - bytes); });
    if (nearest != files.end() && std::abs(nearest->size - bytes) * 4 <= bytes) {
        if (from) *from = nearest->path;
        return read(nearest->path);
    }
    QString text;
    int count = 0;
    for (const Found& file : files) {
        if (text.size() >= bytes) break;
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        text += read(file.path);
        ++count;
    }
    if (from) *from = QStringLiteral("%1 files of /usr/share/doc, largest first").arg(count);
    return text;
}

// The load average now, its 1-minute figure: each row prints it beside its own figures.
inline double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// When a text view first paints with text in it, whichever view: the editor's text view does not
// exist until the note opens. A paint is counted as the event reaches the view's viewport.
class FirstTextPaint final : public QObject {
public:
    FirstTextPaint() { qApp->installEventFilter(this); }
    ~FirstTextPaint() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted) return false;
        if (auto* view = qobject_cast<QTextEdit*>(watched->parent()))
            if (view->viewport() == watched && view->document()->characterCount() > 1) painted = true;
        return false;
    }
};

// Runs the event loop until `done` or `seconds` pass; false when they passed.
inline bool runUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > seconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

inline void runFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

// The view's text has stopped growing and is laid out to its end: what the user can scroll
// through. Checked each turn while the loop runs; `laidOutMs` is when it first held since the last
// growth, from `since`.
struct LaidOutWatch {
    const QTextEdit* view;
    int characters = -1;
    double laidOutMs = -1;
    int typed = 0;  // characters the user typed meanwhile, which are no growth
    bool laidOutNow() const {
        const QTextBlock last = view->document()->lastBlock();
        return last.isValid() && (!last.layout() || last.layout()->lineCount() > 0);
    }
    // True once the text has held still and laid out for `quietMs`.
    bool settled(const QElapsedTimer& since, double quietMs) {
        const double now = double(since.nsecsElapsed()) / 1e6;
        if (view->document()->characterCount() - typed != characters) {
            characters = view->document()->characterCount() - typed;
            laidOutMs = -1;
        }
        if (laidOutMs < 0 && laidOutNow()) laidOutMs = now;
        if (!laidOutNow()) laidOutMs = -1;
        return laidOutMs >= 0 && now - laidOutMs >= quietMs;
    }
};

// A shown main window over its own library of one note, the real clock installed while it lives.
class NoteWindow {
public:
    explicit NoteWindow(const QString& markdown) : previousClock_(&KitClock::current()) {
        KitClock::setCurrent(nullptr);
        settings_ = std::make_unique<AppSettings>(QDir(folder_.path()).filePath(QStringLiteral("settings.ini")));
        settings_->setHasCompletedOnboarding(true);
        const OneNoteLibrary library = writeOneNoteLibrary(folder_.path(), markdown.toUtf8());
        if (!library.written) return;
        card_ = library.card;
        notePath_ = library.notePath;

        MainWindowEnvironment environment;
        environment.content.libraryDirectory = folder_.path();
        environment.content.settings = settings_.get();
        window_ = std::make_unique<MainWindow>(std::move(environment));
        window_->resize(1000, 800);
        window_->show();
        window_->activateWindow();  // the keyboard goes where the user clicks
        runUntil([&] { return window_->isActiveWindow(); }, 5);
        ContentView& view = window_->contentView();
        ready_ = runUntil([&] { return view.isStorageReady() && !view.isLoadingLibrary() && view.notes().size() == 1; }, 120);
        runFor(0.3);  // the canvas settled
    }
    ~NoteWindow() {
        window_.reset();
        KitClock::setCurrent(previousClock_);
    }
    NoteWindow(const NoteWindow&) = delete;
    NoteWindow& operator=(const NoteWindow&) = delete;

    bool ready() const { return ready_; }
    MainWindow& window() { return *window_; }
    ContentView& content() { return window_->contentView(); }
    const QString& notePath() const { return notePath_; }

    // Opens the note from its card as the palette and the keyboard do (no card to grow from),
    // in a turn of the event loop of its own.
    void openNoteLater() {
        QTimer::singleShot(0, window_.get(), [this] { content().openCard(card_, std::nullopt); });
    }
    // The open note's text view; none before its editor is made.
    NoteTextView* textView() const {
        NoteSurface* surface = window_->body().noteSlot();
        auto* editor = surface ? qobject_cast<NoteTextEditor*>(surface->editor()) : nullptr;
        return editor ? editor->controller().textView() : nullptr;
    }

private:
    KitClock* previousClock_;
    QTemporaryDir folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<MainWindow> window_;
    SpacePlacement card_;
    QString notePath_;
    bool ready_ = false;
};

}  // namespace quillory::bench
