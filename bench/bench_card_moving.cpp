#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardDragging.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "model/Uuid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// A canvas of `count` cards in rows of 100 with a pile of five every 50 cards and a folder every
// 100, seen at actual size over its first cards, with a card being dragged across it.
struct DragCanvas {
    std::unique_ptr<SpaceView> view = std::make_unique<SpaceView>();
    SpaceCanvasCardLayer* layer = nullptr;
    SpacePlacement grabbed;
    QPointF start;

    explicit DragCanvas(int count) {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        view->setCardLayer(std::move(made));
        view->resize(1280, 860);
        view->show();
        SpaceViewInputs inputs;
        QUuid pile;
        inputs.space.placements.resize(count);
        for (int i = 0; i < count; ++i) {
            SpacePlacement& p = inputs.space.placements[i];
            p.content = i % 100 == 99 ? PlacedContent{Folder{}}
                                      : PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}};
            p.x = (i % 100) * 260;
            p.y = (i / 100) * 180;
            p.width = 240;
            p.height = 160;
            if (i % 50 >= 10 && i % 50 < 15) {
                if (i % 50 == 10) pile = uuid::random();
                p.pileID = pile;
                p.pileIndex = i % 50 - 10;
                p.x = (i - i % 50 + 10) % 100 * 260;
            }
        }
        inputs.isReady = true;
        inputs.isVisible = true;
        view->setInputs(inputs);
        settle();
        view->applyCameraViewport({600, 400, 1});
        view->settleZoomNow();
        settle();
        grabbed = view->inputs().space.placements[3];
        start = view->viewportTransform().map(cardLayerOrigin + QPointF(grabbed.x + 20, grabbed.y + 20)) +
                view->state().viewportOrigin;
        cardDragChanged(*layer, {QSizeF(0, 0), start}, grabbed);
        cardDragChanged(*layer, {QSizeF(10, 10), start + QPointF(10, 10)}, grabbed);
    }
    ~DragCanvas() { cardDragEnded(*layer, {QSizeF(10, 10), start + QPointF(10, 10)}, grabbed); }

    // The pointer wanders over the visible cards, snapping and finding targets on the way.
    void move(int step) {
        const double dx = (step * 7) % 900;
        const double dy = (step * 3) % 500;
        cardDragChanged(*layer, {QSizeF(dx, dy), start + QPointF(dx, dy)}, grabbed);
    }
    static void settle() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
};

// What one pointer move costs the drag's own logic: snap, floor, drop target.
void dragMove(benchmark::State& state) {
    DragCanvas canvas(int(state.range(0)));
    int step = 0;
    for (auto _ : state) canvas.move(++step);
}
BENCHMARK(dragMove)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A whole frame of a drag: the pointer move and the view drawn again.
void dragFrame(benchmark::State& state) {
    DragCanvas canvas(int(state.range(0)));
    QImage image(canvas.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        canvas.move(++step);
        QPainter painter(&image);
        canvas.view->render(&painter);
    }
}
BENCHMARK(dragFrame)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same view drawn with the pointer at rest: what a frame costs without the drag.
void stillFrame(benchmark::State& state) {
    DragCanvas canvas(int(state.range(0)));
    QImage image(canvas.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.view->render(&painter);
    }
}
BENCHMARK(stillFrame)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
