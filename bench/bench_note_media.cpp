// Scrolling a note of many media blocks: what the hosting does per frame to keep every block's
// view over its character (a scroll moves views; a relayout measures them again).
#include "BenchMain.h"
#include "model/note/NoteDocument.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextView.h"
#include "notes/tables/InstalledNoteTables.h"
#include "ui/kit/KitClock.h"

#include <QApplication>
#include <QScrollBar>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <memory>

using namespace quillory;

namespace {

// Two benchmarks time the media hosting over one offscreen-built note of 500 blocks, driven
// through a real text view. MediaNote assembles the document, registers an asset for each picture,
// then shows the view and places everything once, so that setup stays outside the timed loops. One
// loop moves the scroll bar and the other changes the view's width; both end each pass with
// place().
NoteBlock paragraph(int index) {
    return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("Paragraph %1 between the pictures.").arg(index), {}, {}}}};
}

NoteTable table(int index) {
    NoteTable made;
    made.header = {QStringLiteral("Item %1").arg(index), QStringLiteral("Count")};
    made.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
    made.rows = {{QStringLiteral("Apples"), QStringLiteral("3")}, {QStringLiteral("Pears"), QStringLiteral("5")}};
    return made.normalized();
}

// 200 pictures and 50 tables, each after a paragraph.
struct MediaNote {
    std::shared_ptr<NoteMediaContext> context = std::make_shared<NoteMediaContext>(nullptr, nullptr);
    std::unique_ptr<NoteEditorController> controller;

    MediaNote() {
        NoteDocument document;
        for (int i = 0; i < 250; ++i) {
            document.blocks.append(paragraph(i));
            if (i % 5 == 4) {
                document.blocks.append(NoteBlock{NoteBlockKind::table(table(i)), {}});
                continue;
            }
            const QUuid id = QUuid::createUuid();
            FileAsset asset;
            asset.id = id;
            asset.pixelWidth = 1200;
            asset.pixelHeight = 800;
            // Registered under the id the image block carries, before the controller is built from
            // this context. The asset gives only a pixel size; no picture file is written.
            context->assets.insert(id, asset);
            document.blocks.append(NoteBlock{NoteBlockKind::image(id, {}, 320.0), {}});
        }
        controller = std::make_unique<NoteEditorController>(document, context, NoteEditorStyle::note());
        NoteTextView* view = controller->textView();
        view->resize(900, 900);
        view->show();
        // Events queued by the resize and show are delivered before the first placement, so the
        // loops don't pay for them.
        QCoreApplication::processEvents();
        view->mediaHosting()->place();
    }
};

void scrollFrame(benchmark::State& state) {
    MediaNote note;
    NoteTextView* view = note.controller->textView();
    QScrollBar* bar = view->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // The bar's maximum can be 0, hence the floor of 1 for the remainder. With a maximum of
        // 1000, step 27 gives 999 and step 28 wraps to 36, so successive laps land on different
        // offsets.
        bar->setValue((step++ * 37) % std::max(bar->maximum(), 1));
        view->mediaHosting()->place();
    }
    state.counters["views"] = double(view->mediaHosting()->views().size());
}
BENCHMARK(scrollFrame)->Unit(benchmark::kMicrosecond);

void relayoutFrame(benchmark::State& state) {
    MediaNote note;
    NoteTextView* view = note.controller->textView();
    int width = 900;
    for (auto _ : state) {
        // Alternates 901, 900, 901, because resizing to the size the view already has would change
        // nothing.
        width = width == 900 ? 901 : 900;
        view->resize(width, 900);
        QCoreApplication::processEvents();
        view->mediaHosting()->place();
    }
}
BENCHMARK(relayoutFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Declared outside the setup callback so it outlives it: KitClock is handed a bare pointer.
    std::unique_ptr<ManualClock> clock;
    const int result = bench::runWithApplication(argc, argv, [&clock] {
        clock = std::make_unique<ManualClock>();
        KitClock::setCurrent(clock.get());
        InstalledNoteTables::install();
    });
    // Detached before the clock is destroyed on return.
    KitClock::setCurrent(nullptr);
    return result;
}
