#pragma once

#include "../storage/MediaFixtures.h"
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "media/MediaOpeningModel.h"
#include "media/SpacePDFCard.h"
#include "model/Uuid.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderModel.h"
#include "platform/AppSettings.h"
#include "support/ProcessWait.h"
#include "ui/kit/KitClock.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace quillory::test {

// A shown window over a one-space library into which one PDF was imported, at the canvas origin.
struct PDFWindow {
    QTemporaryDir folder;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MainWindow> window;
    SpacePlacement placement;
    FileAsset asset;

    ContentView& view() { return window->contentView(); }
    QString assetFile(const QString& name) const {
        return folder.path() + QStringLiteral("/Files/") + uuid::text(asset.id) + u'/' + name;
    }
};

// Null when the window did not load or the import did not give exactly one card.
inline std::unique_ptr<PDFWindow> windowWithPDF(KitClock& clock, const QString& name, const QByteArray& bytes,
                                                PdfWorkerOptions pdfWorker = {}) {
    auto pdf = std::make_unique<PDFWindow>();
    pdf->settings = std::make_unique<AppSettings>(QDir(pdf->folder.path()).filePath(QStringLiteral("settings.ini")));
    pdf->settings->setHasCompletedOnboarding(true);
    const Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
    if (!writeOneSpaceLibrary(pdf->folder.path(), space)) return nullptr;
    pdf->window = loadedWindow(pdf->folder.path(), *pdf->settings, clock, QSize(1000, 760), workWait, std::move(pdfWorker));
    if (!pdf->window) return nullptr;
    const QString source = QDir(pdf->folder.path()).filePath(name);
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return nullptr;
    file.close();
    QFuture<void> run = pdf->view().importFiles({QUrl::fromLocalFile(source)}, QPointF(0, 0), std::nullopt);
    if (!QTest::qWaitFor([&] { return run.isFinished(); }, processWait) || pdf->view().space().placements.size() != 1)
        return nullptr;
    pdf->placement = pdf->view().space().placements.first();
    pdf->asset = pdf->view().fileAssets().value(pdf->placement.content.as<PlacedFile>()->id);
    return pdf;
}

// The window over "Orchard ledger.pdf", three pages of text.
inline std::unique_ptr<PDFWindow> windowWithLedger(KitClock& clock) {
    QList<fixtures::PdfPage> pages;
    for (int page = 1; page <= 3; ++page)
        pages.append(fixtures::textPage("Orchard ledger, page " + QByteArray::number(page)));
    return windowWithPDF(clock, QStringLiteral("Orchard ledger.pdf"), fixtures::pdfPages(pages));
}

// The ledger's window made afresh for each test function, on the kit's clock of the test's own.
struct LedgerWindowCase {
    ManualClock clock;
    std::unique_ptr<PDFWindow> pdf;

    // False when the window did not come.
    bool start() {
        KitClock::setCurrent(&clock);
        pdf = windowWithLedger(clock);
        return pdf != nullptr;
    }
    void end() {
        pdf.reset();
        KitClock::setCurrent(nullptr);
    }
};

template <class Card>
Card* firstCard(MainWindow& window) {
    for (QGraphicsItem* item : window.body().spaceLevel().scene()->items())
        if (auto* card = dynamic_cast<Card*>(item)) return card;
    return nullptr;
}

inline SpacePDFCard* pdfCard(MainWindow& window) { return firstCard<SpacePDFCard>(window); }

// Opens a card as a user does, once the canvas takes input: a click, then a double click.
inline void doubleClickCard(MainWindow& window, ManualClock& clock, const QGraphicsItem& card) {
    QTRY_VERIFY_WITH_TIMEOUT(window.body().spaceLevel().inputs().isReady && window.body().spaceLevel().inputs().isVisible, workWait);
    clock.advance(0.5);
    QCoreApplication::processEvents();
    SpaceView& canvas = window.body().spaceLevel();
    const QPoint at = canvas.mapFromScene(card.sceneBoundingRect().center());
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(canvas.viewport(), Qt::LeftButton, {}, at);
}

// Opens the window's PDF card with a double click, as a user does; the reader the click made, null
// when none. Nothing after the click's turn has run yet.
inline PDFAssetPreview* doubleClickPDFCard(MainWindow& window, ManualClock& clock) {
    SpacePDFCard* card = nullptr;
    if (!QTest::qWaitFor([&] { return (card = pdfCard(window)) != nullptr; }, workWait)) return nullptr;
    doubleClickCard(window, clock, *card);
    return qobject_cast<PDFAssetPreview*>(window.body().mediaViewer());
}

// Opens the window's PDF card as a user does and waits until the reader shows its pages (and,
// `untilLanded`, until its opening has landed); null when it did not.
inline PDFAssetPreview* openReader(MainWindow& window, ManualClock& clock, bool untilLanded = false) {
    PDFAssetPreview* reader = doubleClickPDFCard(window, clock);
    if ((!reader && !QTest::qWaitFor([&] { return (reader = qobject_cast<PDFAssetPreview*>(window.body().mediaViewer())); })) ||
        !QTest::qWaitFor([&] { return reader->model().document() && reader->model().currentPosition(); }, processWait))
        return nullptr;
    for (int i = 0; untilLanded && i < 200 && !reader->opening().hasLanded(); ++i) clock.advance(0.01);
    if (untilLanded && !reader->opening().hasLanded()) return nullptr;
    clock.advance(1);
    QCoreApplication::processEvents();
    return reader;
}

}  // namespace quillory::test
