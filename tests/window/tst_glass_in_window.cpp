// The running window, its menu bar above the canvas: cards draw their chrome where they are, and
// the glass laid over the cards (the palette, Recently Deleted, the reader's backdrop) shows what
// lies behind it blurred, so that the cards' text cannot be read through it.
#include "../storage/MediaFixtures.h"
#include "GlassWindowSupport.h"
#include "PDFWindowSupport.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "media/AssetPreviewContainer.h"
#include "media/MediaOpeningModel.h"
#include "media/MediaOpeningPieces.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderModel.h"
#include "support/PixelTestSupport.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/DimmedPanel.h"
#include "ui/kit/RecentlyDeletedView.h"

#include <QApplication>
#include <QMenuBar>
#include "ui/kit/GlassBackdrop.h"
#include "support/ProcessWait.h"

#include <QTest>

using namespace quillory;
using namespace quillory::test;

class GlassInWindowTest : public QObject, GlassWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpProgram(); }
    void init() { setUp(false); }
    void cleanup() { tearDown(); }

    // A sticky in the window below the menu bar: its fill lies on its frame, and selected with
    // another its ring does too.
    void stickyChromeLiesOnItsFrame() {
        QList<SpacePlacement> cards = wordyStickies(QStringLiteral("Tea"), {-470, -200}, 3, 1);
        cards.removeLast();
        auto window = windowOverWords(cards);
        QVERIFY(window);
        SpaceView& canvas = window->body().spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        QTRY_VERIFY(layer.card(cards[0].id));
        settle();
        QVERIFY(window->menuBar()->isVisible());
        QVERIFY(canvas.viewport()->mapTo(window.get(), QPoint(0, 0)).y() >= window->menuBar()->height());

        const SpaceCardView* card = layer.card(cards[0].id);
        const QRect frame = inWindow(*canvas.viewport(), canvas.mapFromScene(card->mapRectToScene(
                                                              QRectF(0, 0, cards[0].width, cards[0].height)))
                                                              .boundingRect());
        const QImage resting = window->grab().toImage();
        // Down the card's right part, below its words: the fill from the frame's top to its bottom.
        const int column = frame.right() - 12;
        const QRgb fill = resting.pixel(column, frame.bottom() - 20);
        int top = -1, bottom = -1;
        for (int y = frame.top() - 40; y <= frame.bottom() + 40; ++y) {
            const QRgb p = resting.pixel(column, y);
            if (std::abs(qRed(p) - qRed(fill)) > 8 || std::abs(qGreen(p) - qGreen(fill)) > 8 ||
                std::abs(qBlue(p) - qBlue(fill)) > 8)
                continue;
            if (top < 0) top = y;
            bottom = y;
        }
        QVERIFY2(top >= frame.top() && top <= frame.top() + 2, qPrintable(QStringLiteral("fill from %1, card from %2").arg(top).arg(frame.top())));
        QVERIFY2(bottom <= frame.bottom() && bottom >= frame.bottom() - 3,
                 qPrintable(QStringLiteral("fill to %1, card to %2").arg(bottom).arg(frame.bottom())));

        // Both selected with the keys the user presses: the ring lies on the frame.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, QPoint(20, canvas.viewport()->height() - 20));
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(canvas.state().selectedIDs.size(), qsizetype(2));
        settle();
        const QImage selected = window->grab().toImage();
        test::saveGrab(*window, QStringLiteral("glass-in-window-selected-stickies"));
        // Around the card, short of the next one 20 points to its right.
        QRect ring;
        for (int y = frame.top() - 16; y <= frame.bottom() + 16; ++y)
            for (int x = frame.left() - 16; x <= frame.right() + 16; ++x)
                if (resting.pixel(x, y) != selected.pixel(x, y)) ring |= QRect(x, y, 1, 1);
        QVERIFY(!ring.isEmpty());
        QVERIFY2(std::abs(ring.top() - frame.top()) <= 1 && std::abs(ring.bottom() - frame.bottom()) <= 1 &&
                     std::abs(ring.left() - frame.left()) <= 1 && std::abs(ring.right() - frame.right()) <= 1,
                 qPrintable(QStringLiteral("ring %1,%2 to %3,%4 on a card %5,%6 to %7,%8")
                                .arg(ring.left()).arg(ring.top()).arg(ring.right()).arg(ring.bottom())
                                .arg(frame.left()).arg(frame.top()).arg(frame.right()).arg(frame.bottom())));
    }

    // The palette and Recently Deleted over stickies full of words: other words on the cards
    // change the panel only softly, and they do change it (what lies behind is read again).
    void panelsBlurWhatLiesBehind_data() {
        QTest::addColumn<bool>("palette");
        QTest::newRow("palette") << true;
        QTest::newRow("recently deleted") << false;
    }
    void panelsBlurWhatLiesBehind() {
        QFETCH(bool, palette);
        // The panels' own motions (the magnifier's wiggle, cycling lines) hold still.
        Appearance::current().setReduceMotion(true);
        auto window = windowOverWords(wordyStickies(firstWords, {-470, -300}, 3, 4));
        QVERIFY(window);
        ContentView& view = window->contentView();
        settle();
        QWidget* panel = nullptr;
        QRect glass;
        if (palette) {
            SearchPalette* opened = test::openSearchPalette(*window);
            QVERIFY(opened);
            panel = opened;
            glass = opened->rect();
        } else {
            view.setShowRecentlyDeleted(true);
            QTRY_VERIFY(window->body().recentlyDeletedPanel());
            auto* sheet = window->body().recentlyDeletedPanel()->findChild<RecentlyDeletedView*>();
            QVERIFY(sheet);
            panel = sheet;
            glass = sheet->sheetRect();
        }
        settle();
        // Within the glass, clear of its rounded corners (radius 28) and its hairline.
        const QRect area = inWindow(*panel, glass.adjusted(28, 2, -28, -2));
        const QImage before = window->grab().toImage();
        test::saveGrab(*window, palette ? QStringLiteral("glass-in-window-palette") : QStringLiteral("glass-in-window-recently-deleted"));

        view.setSpace(rewritten(view.space(), otherWords));
        settle();
        const QImage after = window->grab().toImage();
        // The words did change on the canvas beside the panel.
        QVERIFY(test::largestDifference(before, after, QRect(0, area.bottom() + 40, window->width(), window->height() - area.bottom() - 40)) > 60);
        const int sharpest = sharpestChange(before, after, area);
        QVERIFY2(sharpest <= softSteps, qPrintable(QStringLiteral("words show through the glass: steps of %1").arg(sharpest)));
        QVERIFY(test::largestDifference(before, after, area) > 0);
    }

    // The PDF reader's page over the canvas: its backdrop blurs the cards' words as well.
    void readerBackdropBlursWhatLiesBehind() {
        QList<fixtures::PdfPage> pages;
        pages << fixtures::textPage("Orchard notes: harvest and orchard");
        auto pdf = test::windowWithPDF(clock, QStringLiteral("Orchard.pdf"), fixtures::pdfPages(pages));
        QVERIFY(pdf);
        MainWindow& window = *pdf->window;
        window.menuBar()->addMenu(QStringLiteral("File"));
        ContentView& view = pdf->view();
        Space space = view.space();
        space.placements.append(wordyStickies(firstWords, {-470, -420}, 3, 2));
        view.setSpace(space);
        SpaceView& canvas = window.body().spaceLevel();
        canvas.applyCameraViewport({0, 0, 1});
        canvas.settleZoomNow();
        PDFAssetPreview* page = openReader(window, clock, true);
        QVERIFY(page);
        settle();
        // The header's empty stretch between the back button and the title: backdrop alone.
        auto* frame = page->findChild<AssetPreviewContainer*>();
        QVERIFY(frame);
        const QRect area = inWindow(*frame, QRect(80, 8, 160, 60));
        // The backdrop's blurs are made on a worker and land a moment later.
        auto* glass = frame->backdrop()->findChild<GlassBackdrop*>();
        QVERIFY(glass);
        QTRY_VERIFY_WITH_TIMEOUT(!glass->blurred().isNull(), test::workWait);
        settle();
        const QImage before = window.grab().toImage();
        const int blurs = glass->blursMade();
        test::saveGrab(window, QStringLiteral("glass-in-window-reader"));

        view.setSpace(rewritten(view.space(), otherWords));
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(glass->blursMade() > blurs, test::workWait);
        settle();
        const QImage after = window.grab().toImage();
        const int sharpest = sharpestChange(before, after, area);
        QVERIFY2(sharpest <= softSteps, qPrintable(QStringLiteral("words show through the backdrop: steps of %1").arg(sharpest)));
        QVERIFY(test::largestDifference(before, after, area) > 0);
    }
};

QUILLORY_TEST_MAIN(GlassInWindowTest)
#include "tst_glass_in_window.moc"
