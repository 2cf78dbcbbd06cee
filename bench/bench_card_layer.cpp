#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardDrag.h"
#include "model/Uuid.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// A canvas of `count` cards in rows of 100, with a pile of five every 50 cards, showing all of
// them at the smallest zoom.
struct Canvas {
    std::unique_ptr<SpaceView> view = std::make_unique<SpaceView>();
    SpaceCanvasCardLayer* layer = nullptr;

    explicit Canvas(int count) {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        view->setCardLayer(std::move(made));
        view->resize(1600, 1000);
        view->show();
        SpaceViewInputs inputs;
        QUuid pile;
        inputs.space.placements.resize(count);
        for (int i = 0; i < count; ++i) {
            SpacePlacement& p = inputs.space.placements[i];
            p.content = PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}};
            p.x = (i % 100) * 260;
            p.y = (i / 100) * 180;
            p.width = 240;
            p.height = 160;
            if (i % 50 < 5) {
                if (i % 50 == 0) pile = uuid::random();
                p.pileID = pile;
                p.pileIndex = i % 50;
                p.x = (i - i % 50) % 100 * 260;
            }
        }
        inputs.isReady = true;
        inputs.isVisible = true;
        view->setInputs(inputs);
        settle();
        view->applyCameraViewport({13000, 4500, 0.06});
        view->settleZoomNow();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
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

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
