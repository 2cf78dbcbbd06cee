#include "../storage/MediaFixtures.h"
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "storage/FileAssetStorage.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace quillory;

// A PDF's text is read by a worker process, which on a busy machine takes longer than the rest of
// the palette's opening. The window reads it once, ahead of the palette, while it is at rest; the
// palette's openings find the PDF's words without asking for its text again.
class PalettePdfTextsTest : public QObject {
    Q_OBJECT

private:
    // A one-space library whose only card shows a one-page PDF.
    static void writeDeskWithOnePdf(test::OnboardedLibrary& library, SpacePlacement& pdfCard) {
        const QString source = library.folder.filePath(QStringLiteral("Orchard.pdf"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fixtures::pdfPages({fixtures::textPage("Quince harvest ledger")}));
        }
        FileAsset imported;
        {
            FileAssetStorage files(library.path());
            const auto made = files.importFile(source).result();
            QVERIFY(made.has_value());
            imported = *made;
        }
        pdfCard = test::card({PlacedFile{imported.id}});
        const Space desk{uuid::random(), std::nullopt, QStringLiteral("Desk"), {pdfCard}};
        QVERIFY(test::writeOneSpaceLibrary(library.path(), desk));
    }

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void aPdfsTextIsReadOnceAheadOfThePalette() {
        test::OnboardedLibrary library;

        SpacePlacement pdfCard;
        writeDeskWithOnePdf(library, pdfCard);
        if (QTest::currentTestFailed()) return;

        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 640));
        QVERIFY(window);
        ContentView& view = window->contentView();
        const FileAssetStorage& storage = view.assetStorage();
        // The window at rest reads the text ahead.
        library.clock.advance(5.0);
        QTRY_COMPARE_WITH_TIMEOUT(storage.pdfSearchTextsAsked(), 1, test::processWait);

        const auto findsThePdf = [&](SearchPalette& palette) {
            palette.queryField()->clear();
            QTest::keyClicks(palette.queryField(), QStringLiteral("ledger"));
            return QTest::qWaitFor(
                [&] {
                    const QList<PaletteRow>& rows = palette.model().rows();
                    return palette.model().isSearchComplete() &&
                           std::ranges::any_of(rows, [&](const PaletteRow& row) {
                               return row.result() && row.result()->entry.placementID == pdfCard.id;
                           });
                },
                test::workWait);
        };
        // Opened twice: neither opening asks for the text again.
        for (int opening = 0; opening < 2; ++opening) {
            SearchPalette* palette = test::openSearchPalette(*window);
            QVERIFY(palette);
            QVERIFY(findsThePdf(*palette));
            QCOMPARE(storage.pdfSearchTextsAsked(), 1);
            // The reply buffers went back to the system, never from a thread below the window's.
            QCOMPARE(ContentView::memoryTrims().trims, 1);
            QCOMPARE(ContentView::memoryTrims().belowWindow, 0);
            QTest::keyClick(palette->queryField(), Qt::Key_Escape);
            QTRY_VERIFY(!view.showSearch());
        }
        window.reset();
    }

    // The text read ahead is held folded: an opening neither folds it nor turns it back into text,
    // and with every file's record and text at hand, the window hears of the build once.
    void anOpeningTakesThePdfsTextAsHeld() {
        test::OnboardedLibrary library;
        SpacePlacement pdfCard;
        writeDeskWithOnePdf(library, pdfCard);
        if (QTest::currentTestFailed()) return;

        const int heldBefore = PdfSearchText::textsHeld();
        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 640));
        QVERIFY(window);
        ContentView& view = window->contentView();
        library.clock.advance(5.0);
        // Read and held once, ahead of the palette.
        QTRY_COMPARE_WITH_TIMEOUT(PdfSearchText::textsHeld(), heldBefore + 1, test::processWait);

        const int madeBefore = PdfSearchText::textsMade();
        for (int opening = 0; opening < 2; ++opening) {
            const int made = PdfSearchText::textsMade();
            const int turns = ContentView::searchBuildTurns();
            SearchPalette* palette = test::openSearchPalette(*window);
            QVERIFY(palette);
            QCOMPARE(PdfSearchText::textsHeld(), heldBefore + 1);
            QCOMPARE(PdfSearchText::textsMade(), made);
            QCOMPARE(ContentView::searchBuildTurns(), turns + 1);
            // Its words are found, with the snippet made from the text held.
            palette->queryField()->clear();
            QTest::keyClicks(palette->queryField(), QStringLiteral("ledger"));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return palette->model().isSearchComplete() &&
                           std::ranges::any_of(palette->model().rows(), [&](const PaletteRow& row) {
                               return row.result() && row.result()->entry.placementID == pdfCard.id &&
                                      row.result()->snippet.contains(QStringLiteral("ledger"));
                           });
                },
                test::workWait));
            QTest::keyClick(palette->queryField(), Qt::Key_Escape);
            QTRY_VERIFY(!view.showSearch());
        }
        QCOMPARE(PdfSearchText::textsHeld(), heldBefore + 1);
        // Made back into text once, for the first snippet, and kept for every later one.
        QCOMPARE(PdfSearchText::textsMade(), madeBefore + 1);
        window.reset();
    }
};

QUILLORY_TEST_MAIN(PalettePdfTextsTest)
#include "tst_palette_pdf_texts.moc"
