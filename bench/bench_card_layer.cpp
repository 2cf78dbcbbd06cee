#include "BenchMain.h"
#include "BenchCanvas.h"
#include "canvas/cards/SpaceCardDrag.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// All the cards at the smallest zoom.
struct Canvas : bench::BenchCanvas {
    explicit Canvas(int count) : BenchCanvas(count, {1600, 1000}, 0, false, {13000, 4500, 0.06}) {}
};

// One frame of the whole canvas with every card in view.
void paintCards(benchmark::State& state) {
    Canvas canvas(int(state.range(0)));
    QImage image(canvas.view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.view->render(&painter);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(paintCards)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// One change of the canvas state (the selection) reaching every card view.
void selectionChange(benchmark::State& state) {
    Canvas canvas(int(state.range(0)));
    const QList<SpacePlacement>& placements = canvas.view->inputs().space.placements;
    int i = 0;
    for (auto _ : state) {
        const QUuid id = placements[(i++ * 7) % placements.size()].id;
        canvas.view->changeState([&](SpaceViewState& s) { s.selectedIDs = {id}; });
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(selectionChange)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// One pointer move of a card drag: only the dragged card moves, whatever the card count.
void dragStep(benchmark::State& state) {
    Canvas canvas(int(state.range(0)));
    const QUuid dragged = canvas.view->inputs().space.placements[7].id;
    canvas.view->changeState([&](SpaceViewState& s) { s.draggingIDs = {dragged}; });
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 500 ? 0 : dx + 3.5;
        canvas.layer->drag().setTranslation(QSizeF(dx, dx / 2));
    }
}
BENCHMARK(dragStep)->Arg(1000)->Arg(5000);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
