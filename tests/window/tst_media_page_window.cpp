/*
 * Double-clicks an image card in a window and follows the page that opens from it through the
 * whole flight, a rename and the flight back. The test sets time itself: it advances one
 * ManualClock by hand and checks the page at chosen moments, while the QTRY checks wait in real
 * time for work such as loading the image. The steps build on each other, since the card's place
 * and the page's first look are read before the clock moves and compared with later looks.
 */
#include "../storage/MediaFixtures.h"
#include "PDFWindowSupport.h"

#include "media/AssetPreview.h"
#include "media/MediaNotePages.h"
#include "media/AssetPreviewContainer.h"
#include "media/InlineImageTitle.h"
#include "media/MediaOpeningPieces.h"
#include "media/SpaceImageCard.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/GlassRoundButton.h"

#include <QGraphicsScene>
#include <QTest>
#include <memory>

using namespace quillory;

// An image card opened in the running window: its page grows out of the card inside the media
// page frame, and Escape flies it back before the window removes it.
class MediaPageWindowTest : public QObject {
    Q_OBJECT
    ManualClock clock_;

private slots:
    // KitClock holds a bare pointer to clock_, so cleanup() clears it after each test.
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void imageCardOpensThroughTheTransition() {
        auto image = test::windowWithPDF(clock_, QStringLiteral("Holiday.png"), fixtures::png(fixtures::landscape()));
        QVERIFY(image);
        MainWindow& window = *image->window;
        SpaceImageCard* card = nullptr;
        QTRY_VERIFY((card = test::firstCard<SpaceImageCard>(window)));
        test::doubleClickCard(window, clock_, *card);
        if (QTest::currentTestFailed()) return;
        SpaceView& canvas = window.body().spaceLevel();
        auto* page = qobject_cast<ImageAssetPreview*>(window.body().mediaViewer());
        QVERIFY(page);
        // The opening stays at its first phase until the clock is advanced, which gives time to
        // wait for the image and measure the starting place.
        QTRY_COMPARE(page->opening().phase(), MediaOpeningModel::Phase::closed);
        QTRY_VERIFY_WITH_TIMEOUT(!page->image().isNull(), test::workWait);

        // At the card: the hero's drawn frame is the card's frame in the window body.
        const QRect cardInBody(canvas.viewport()->mapTo(&window.body(), canvas.mapFromScene(card->sceneBoundingRect()).boundingRect().topLeft()),
                               canvas.mapFromScene(card->sceneBoundingRect()).boundingRect().size());
        const QRectF finalFrame = page->hero()->finalFrame();
        const MediaPieceLook look = page->hero()->look();
        // The look shrinks the final frame about its centre and then shifts it. With a final frame
        // of 800 by 600 centred on (500, 300), scale 0.25 and offset (-300, -100), the drawn frame
        // is 200 by 150 with its top left at (100, 125).
        const QRectF drawn(finalFrame.center() + look.offset - QPointF(finalFrame.width(), finalFrame.height()) * look.scale / 2,
                           finalFrame.size() * look.scale);
        // Two units of slack allow for the card's frame being rounded to whole pixels.
        QVERIFY2(std::abs(drawn.left() - cardInBody.left()) <= 2 && std::abs(drawn.width() - cardInBody.width()) <= 2,
                 qPrintable(QStringLiteral("%1,%2 %3 vs %4,%5 %6").arg(drawn.left()).arg(drawn.top()).arg(drawn.width())
                                .arg(cardInBody.left()).arg(cardInBody.top()).arg(cardInBody.width())));
        test::saveGrab(window, QStringLiteral("media_window_at_card"));
        clock_.advance(0.04 + 0.2);
        QCoreApplication::processEvents();
        // Partway through, the scale has left the card's value and not yet reached 1, the full
        // size.
        QVERIFY(page->hero()->look().scale > look.scale && page->hero()->look().scale < 1);
        test::saveGrab(window, QStringLiteral("media_window_mid_flight"));
        // This brings the time since the opening to 0.84 seconds, by which the page must have
        // landed.
        clock_.advance(0.6);
        QVERIFY(page->opening().hasLanded());
        QCoreApplication::processEvents();
        test::saveGrab(window, QStringLiteral("media_window_landed"));
        QVERIFY(page->closeButton()->isVisible());
        QCOMPARE(page->frame()->title()->isVisible(), true);

        // The title renames the file; the page shows the stored name.
        InlineImageTitle* title = page->frame()->title();
        QTest::mouseClick(title, Qt::LeftButton);
        // The typed name takes the place of the old one, and the expected title below has lost the
        // ending ".png".
        QTest::keyClicks(title->field(), QStringLiteral("Beach day.png"));
        QTest::keyClick(title->field(), Qt::Key_Return);
        QTRY_VERIFY(!title->edit().isEditing());
        QCOMPARE(window.body().mediaViewer(), page);
        QCOMPARE(title->edit().title(), QStringLiteral("Beach day"));
        QCOMPARE(image->view().fileAssets().value(image->asset.id).displayName(), QStringLiteral("Beach day"));

        // Escape flies back into the card; the window removes the page when it is gone.
        QTest::keyClick(page->frame(), Qt::Key_Escape);
        clock_.advance(0.25);
        QCoreApplication::processEvents();
        test::saveGrab(window, QStringLiteral("media_window_closing"));
        // A quarter of a second into the flight back the page must still exist; another 0.4
        // seconds lets it finish.
        QVERIFY(window.body().mediaViewer());
        clock_.advance(0.4);
        QTRY_VERIFY(!window.body().mediaViewer());
    }
};

QTEST_MAIN(MediaPageWindowTest)
#include "tst_media_page_window.moc"
