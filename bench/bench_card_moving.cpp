#include "BenchMain.h"
#include "BenchCanvas.h"
#include "canvas/cards/SpaceCardDragging.h"
#include "canvas/cards/SpaceCardViewLook.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// A canvas of `count` cards in rows of 100 with a pile of five every 50 cards and a folder every
// 100, seen at actual size over its first cards, with a card being dragged across it.
struct DragCanvas : bench::BenchCanvas {
    SpacePlacement grabbed;
    QPointF start;

    explicit DragCanvas(int count) : BenchCanvas(count, {1280, 860}, 10, true, {600, 400, 1}) {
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

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
