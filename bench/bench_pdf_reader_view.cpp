#include "BenchMain.h"
#include "BenchPDF.h"
#include "model/ThreadTime.h"
#include "pdf/MarkAnnotation.h"
#include "pdf/ReaderDocument.h"
#include "pdf/ReaderPDFView.h"
#include "storage/PDFMark.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QRectF>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// A long PDF of our own, open in a shown reader view 900 by 1000 points (its pages drawn by the
// document's worker); `document` is the engine in this process, for the reference row.
struct ShownPDF {
    QTemporaryDir folder;
    QPdfDocument document;
    std::unique_ptr<ReaderDocument> opened;
    std::unique_ptr<ReaderPDFView> view;

    explicit ShownPDF(int pages) {
        const QString path = folder.filePath(QStringLiteral("long.pdf"));
        bench::writeLongPDF(path, pages);
        document.load(path);
        opened = std::make_unique<ReaderDocument>(path, PdfWorkerOptions());
        const QFuture<StorageResult<void>> open = opened->open();
        while (!open.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        view = std::make_unique<ReaderPDFView>();
        view->resize(900, 1000);
        view->setDocument(opened.get());
    }
};

// A 500-page PDF with text on every page, open in a reader view with 50 marks on it.
struct ReaderFixture : ShownPDF {
    ReaderFixture() : ShownPDF(500) {
        for (int i = 0; i < 50; ++i) {
            PDFMark mark;
            mark.id = QUuid::createUuid();
            mark.kind = i % 5 == 4 ? PDFMarkKind::note : i % 2 ? PDFMarkKind::underline : PDFMarkKind::highlight;
            mark.page = 1 + i * 10;
            mark.rects = {QRectF(40, 600, 400, 12), QRectF(40, 586, 300, 12)};
            if (mark.kind == PDFMarkKind::note) mark.rects = {QRectF(520, 700, 22, 22)};
            view->addAnnotation(int(mark.page - 1), mark.id, makeMarkAnnotation(mark));
        }
        view->show();
    }
};

// Kept across rows, and ended with the application (a view outliving it crashes at exit).
std::optional<ReaderFixture> readerFixture;

ReaderFixture& fixture() {
    if (!readerFixture) readerFixture.emplace();
    return *readerFixture;
}

// One frame of scrolling: the view moves by a wheel step and paints what is now on screen.
void BM_ReaderScrollFrame(benchmark::State& state) {
    ReaderFixture& f = fixture();
    const double zoom = double(state.range(0));
    f.view->setScaleFactor(zoom);
    QScrollBar* bar = f.view->verticalScrollBar();
    bar->setValue(0);
    QImage frame(f.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bar->setValue(bar->value() + 60 >= bar->maximum() ? 0 : bar->value() + 60);
        QPainter painter(&frame);
        f.view->viewport()->render(&painter);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ReaderScrollFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The main thread's own processor time, which a busy machine's other work does not add to.
double threadSeconds() { return double(threadCpuNanoseconds()) / 1e9; }

// A 300-page PDF scrolled from top to bottom a screenful at a time, as a reader's flick does,
// with the window's events handled after each step. The counters are the longest the main
// thread was held by one step (scroll, arriving pictures, paint), as elapsed and as the thread's
// own processor time; the pages render off it. The reference row renders each page shown on the
// main thread, as the view used to.
struct ScrollFixture : ShownPDF {
    ScrollFixture() : ShownPDF(300) {
        view->show();
        QCoreApplication::processEvents();
    }
};

std::optional<ScrollFixture> scrollFixture;

void BM_Scroll300Pages(benchmark::State& state) {
    if (!scrollFixture) scrollFixture.emplace();
    ScrollFixture& f = *scrollFixture;
    const bool onMainThread = state.range(0) == 1;
    QScrollBar* bar = f.view->verticalScrollBar();
    double longest = 0;
    double longestWork = 0;
    for (auto _ : state) {
        bar->setValue(0);
        QCoreApplication::processEvents();
        while (bar->value() < bar->maximum()) {
            QElapsedTimer step;
            step.start();
            const double workStart = threadSeconds();
            bar->setValue(bar->value() + f.view->viewport()->height());
            if (onMainThread) {
                for (int page = 0; page < f.view->pageCount(); ++page) {
                    const QRectF rect = f.view->pageRect(page);
                    if (rect.intersects(QRectF(f.view->viewport()->rect())))
                        benchmark::DoNotOptimize(f.document.render(page, rect.size().toSize()).constBits());
                }
            }
            f.view->viewport()->repaint();
            QCoreApplication::processEvents();
            longest = std::max(longest, step.nsecsElapsed() / 1e6);
            longestWork = std::max(longestWork, (threadSeconds() - workStart) * 1e3);
        }
    }
    state.counters["longest_ms"] = longest;
    state.counters["longest_cpu_ms"] = longestWork;
}
BENCHMARK(BM_Scroll300Pages)->ArgName("main_thread_render")->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quillory::bench::runWithApplication(argc, argv, {}, [] {
        scrollFixture.reset();
        readerFixture.reset();
    });
}
