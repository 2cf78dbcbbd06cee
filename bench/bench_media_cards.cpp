/*
 * Times two picture jobs: painting a scene full of image cards, and decoding one large JPEG down
 * to a card's size. Both draw their own gradient pictures into a temporary folder before the timed
 * loop, so making and encoding them is not counted. The cards load in the background, so the
 * painting row renders once to start them and turns the event loop until their loaders finish.
 */
#include "BenchMain.h"
#include "media/SpaceImageCard.h"
#include "model/Uuid.h"
#include "storage/FileAssetStorage.h"
#include "storage/ImageDecoding.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// The seed picks both hues, wrapped to 0-359: seed 7 gives 259 (7 * 37) and 11 (371 - 360).
QImage picture(QSize size, int seed) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 220));
    gradient.setColorAt(1, QColor::fromHsv(seed * 53 % 360, 200, 120));
    painter.fillRect(image.rect(), gradient);
    return image;
}

// A frame of 200 image cards on screen, each drawn from its stored thumbnail.
void paintImageCards(benchmark::State& state) {
    // Declared before the scene, so the folder and storage outlive the cards, which the scene owns
    // and deletes.
    QTemporaryDir library;
    FileAssetStorage storage(library.path());
    QGraphicsScene scene;
    QList<SpaceImageCard*> cards;
    for (int i = 0; i < 200; ++i) {
        FileAsset asset;
        asset.id = uuid::random();
        asset.originalName = QStringLiteral("Photo.png");
        asset.contentType = QString::fromUtf16(contenttypes::png);
        const QString folder = library.filePath(QStringLiteral("Files/") + uuid::text(asset.id));
        QDir().mkpath(folder);
        picture(QSize(1024, 768), i).save(folder + QStringLiteral("/thumbnail.png"), "PNG");
        auto* card = new SpaceImageCard(asset, storage);
        card->resize(240, 180);
        // Rows of 20: card 27 lands in column 7 of row 1, at (1820, 200).
        card->setPos((i % 20) * 260, (i / 20) * 200);
        scene.addItem(card);
        cards.append(card);
    }
    // A quarter of the 5200 x 2000 grid: 1300 x 500 pixels.
    QImage frame(QSize(20 * 260, 10 * 200) / 4, QImage::Format_ARGB32_Premultiplied);
    auto render = [&] {
        QPainter painter(&frame);
        scene.render(&painter, QRectF(frame.rect()), scene.itemsBoundingRect());
    };
    render();  // the cards ask for their thumbnails
    QElapsedTimer waited;
    waited.start();
    // Gives up after 60 seconds, so a loader that never finishes cannot hang the run.
    while (waited.elapsed() < 60000 &&
           std::any_of(cards.begin(), cards.end(), [](SpaceImageCard* card) { return card->loader().isLoading(); }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (auto _ : state) render();
    state.SetItemsProcessed(state.iterations() * cards.size());
}
BENCHMARK(paintImageCards)->Unit(benchmark::kMillisecond);

// A 48-megapixel photo decoded to the large picture of a card.
void decodeLargePhoto(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(85);
    writer.write(picture(QSize(8000, 6000), 7));
    for (auto _ : state) {
        const auto decoded = DecodedImage::thumbnailFromURL(path, FileAssetStorage::highResolutionSize);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(decodeLargePhoto)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runWithApplication(argc, argv); }
