/*
 * Drives the PDF reader's view and its surrounding page with real wheel, mouse and key events,
 * then checks the outcome in the view's own numbers, the clipboard, the storage or grabbed pixels.
 * View tests show a generated PDF in a bare window, while page tests first import it into a
 * library and open it through `openPage`. Zooms and opening motions run on one manual clock,
 * installed before each test, and move when the test advances it. Loading, text selection and page
 * rendering run in real time, so their results are polled with a time limit. Coordinates depend on
 * layout and pixels on rendering, so a test waits for these before it measures.
 */
#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "PDFFixtures.h"
#include "PDFTestSupport.h"
#include "media/MediaOpeningModel.h"
#include "media/MediaOpeningPieces.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/PDFReaderToolbar.h"
#include "pdf/PDFThumbnails.h"
#include "pdf/ReaderPDFView.h"
#include "storage/FileAssetStorage.h"
#include "storage/PdfStructure.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPdfDocument>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>

using namespace quillory;

namespace {

using test::await;

using test::linesPage;
using test::ShownView;

// `delta` is the vertical angle in Qt's units, where 120 is one notch and a positive value turns
// away from the user. The event is delivered before the function returns, so a caller can check
// the effect on the next line.
void wheel(QWidget* target, QPointF at, int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The pointer moving over the view without a button, as it does before a key press.
void hover(QWidget* target, QPointF at) {
    QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Takes the page first and the point second, the reverse of `convertFromPage`. The page index
// counts from 0, and the point is in PDF points with y growing upward, so a larger y lies higher
// on the screen.
QPointF onScreen(ReaderPDFView& view, int page, QPointF point) { return view.convertFromPage(point, page); }

// The tolerance is a distance in pixels. Scroll bars hold whole numbers, so a point kept still
// during a zoom can end up a fraction of a pixel away.
bool near(QPointF a, QPointF b, double tolerance = 1.0) { return QLineF(a, b).length() <= tolerance; }

// Whether a picture shows ink (text) anywhere in `area` of the view.
bool inkIn(QWidget* surface, const QRect& area) {
    // `grab()` paints the widget afresh, so the picture shows what the view would draw now. `area`
    // has to lie inside the widget, since each of its pixels is read without a bounds check. A
    // grey value under 100 counts as ink, which leaves out white paper and pale tints.
    const QImage grab = surface->grab().toImage();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(grab.pixel(x, y)) < 100) return true;
    return false;
}

}  // namespace

// The reader's view and page as a user meets them: zooming about the pointer, copying and
// selecting words and lines, pages rendered off the main thread, and the page's motions.
class PDFLibraryReaderTest : public QObject, test::PDFLibrary {
    Q_OBJECT
    ManualClock clock;
    // The reader page in a shown window, opened from a card at `card` (none: without flight).
    PDFAssetPreview* openPage(QWidget& window, const FileAsset& asset, std::optional<QRectF> card = std::nullopt) {
        auto* opening = new MediaOpeningModel(card ? std::optional(SpaceCardGeometry{*card, 1}) : std::nullopt);
        AssetPreviewFields fields;
        fields.asset = asset;
        fields.storage = storage.get();
        auto* page = new PDFAssetPreview(std::move(fields), std::nullopt, opening, &window);
        window.show();
        page->show();
        QCoreApplication::processEvents();
        // A load that fails also ends the wait, so a returned page may hold a failure instead of a
        // document. Only running out of time gives a null pointer.
        if (!QTest::qWaitFor([&] { return page->model().document() || page->model().failure(); }, test::processWait))
            return nullptr;
        return page;
    }

    // A page of `pages` pages that opens out of a card at (60, 500), 160 by 200, in a wide window.
    PDFAssetPreview* openFromCard(QWidget& window, int pages, const QString& name) {
        const FileAsset asset = import(fixtures::textPages(pages), name);
        window.resize(1100, 760);
        // The card's shape matters as well as its place: 160 by 200 is the ratio 0.8 from which
        // `theFlyingPageTakesTheTopOfTheReadersArea` works out the picture's height.
        return openPage(window, asset, QRectF(60, 500, 160, 200));
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
    }
    // The clock is one member shared by the whole class, so its time runs on from test to test.
    // Tests therefore advance it by steps and compare no absolute times.
    void init() { KitClock::setCurrent(&clock); }
    // Qt runs this after a failed test too, so the global clock pointer and the motion setting
    // don't leak into the next test.
    void cleanup() {
        KitClock::setCurrent(nullptr);
        Appearance::current().setReduceMotion(false);
    }

    // MARK: Zoom

    void ctrlWheelZoomsAboutThePointer() {
        ShownView shown(fixtures::pdfPages({linesPage({"Orchard quince harvest", "Cellar barrel"}), linesPage({"Two"})}));
        ReaderPDFView& view = shown.view;
        QTRY_VERIFY(view.didLayout());
        QVERIFY(shown.rendered());
        const double before = view.scaleFactor();
        const QPointF pointer = onScreen(view, 0, QPointF(200, 690));
        // The page point is read back from the view instead of reusing (200, 690), so the later
        // comparisons start from the view's own mapping in both directions.
        const QPointF under = view.convertToPage(pointer, 0);
        wheel(shown.surface(), pointer, 120, Qt::ControlModifier);
        // The target scale changes with the event itself, while `scaleFactor()` follows as the
        // clock moves. Zooming by hand also ends the automatic fit to the width.
        QCOMPARE(view.targetScale(), before * ReaderPDFView::wheelZoomStep);
        QVERIFY(!view.autoScales());

        // Mid-zoom the scale lies between, and the page point under the pointer stays there.
        clock.advance(0.08);
        const double middle = view.scaleFactor();
        QVERIFY2(middle > before && middle < before * ReaderPDFView::wheelZoomStep, qPrintable(QString::number(middle)));
        QVERIFY(near(onScreen(view, 0, under), pointer));
        test::saveGrab(view, "pdf_reader_zooming");
        // 0.28 s have now passed since the wheel turned, enough for the zoom to end exactly on its
        // target.
        clock.advance(0.2);
        QCOMPARE(view.scaleFactor(), before * ReaderPDFView::wheelZoomStep);
        QVERIFY(!view.isZooming());
        QVERIFY(near(onScreen(view, 0, under), pointer));

        // A wheel without Ctrl scrolls and keeps the scale.
        const int scroll = view.verticalScrollBar()->value();
        wheel(shown.surface(), pointer, -120, Qt::NoModifier);
        QVERIFY(view.verticalScrollBar()->value() > scroll);
        QCOMPARE(view.scaleFactor(), before * ReaderPDFView::wheelZoomStep);
    }

    void keysZoomAboutThePointerAndFitTheWidth() {
        ShownView shown(fixtures::textPages(3));
        ReaderPDFView& view = shown.view;
        QTRY_VERIFY(view.didLayout());
        const double fitted = view.scaleFactor();
        const QPoint pointer(120, 300);
        // A key event carries no position, so this move supplies the point that the zoom has to
        // hold still.
        hover(shown.surface(), pointer);
        const QPointF under = view.convertToPage(pointer, 0);
        view.setFocus();

        QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
        clock.advance(0.1);
        const double middle = view.scaleFactor();
        QVERIFY(middle > fitted && middle < fitted * ReaderPDFView::zoomStep);
        QVERIFY(near(onScreen(view, 0, under), pointer));
        clock.advance(0.2);
        QCOMPARE(view.scaleFactor(), fitted * ReaderPDFView::zoomStep);
        QVERIFY(near(onScreen(view, 0, under), pointer));

        // Two steps out, then Ctrl+0: the width fits again and follows the view from then on.
        QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier);
        // The clock hasn't moved since the first press, so this step has to build on the target
        // scale. With a zoom step s the target goes from fitted × s to fitted and then to fitted /
        // s. Building on the scale still shown, fitted × s, would end at fitted instead.
        QTest::keyClick(&view, Qt::Key_Minus, Qt::ControlModifier);
        clock.advance(0.3);
        QCOMPARE(view.scaleFactor(), fitted / ReaderPDFView::zoomStep);
        QTest::keyClick(&view, Qt::Key_0, Qt::ControlModifier);
        clock.advance(0.3);
        QCOMPARE(view.scaleFactor(), fitted);
        QVERIFY(view.autoScales());
        // The scale is read right after the resize, with no clock advance: a fitted view takes its
        // new scale at once and without a motion.
        view.resize(700, 600);
        QVERIFY(view.scaleFactor() > fitted);
    }

    void fittedPagesNeedNoSidewaysScroll_data() {
        QTest::addColumn<QSize>("size");
        for (int width : {400, 517, 691, 700, 733, 960}) QTest::newRow(qPrintable(QString::number(width))) << QSize(width, 500);
    }
    void fittedPagesNeedNoSidewaysScroll() {
        QFETCH(QSize, size);
        ShownView shown(fixtures::textPages(3), size);
        QTRY_VERIFY(shown.view.didLayout());
        QVERIFY(shown.view.autoScales());
        // A maximum of 0 means there is nothing to scroll to. A fitted page rounded up to one
        // pixel wider than the view would already make it 1.
        QCOMPARE(shown.view.horizontalScrollBar()->maximum(), 0);
    }

    void zoomReachesTheReadingFile() {
        const FileAsset asset = import(fixtures::textPages(4));
        PDFReaderModel model(asset, *storage);
        model.pdfView()->resize(500, 500);
        model.pdfView()->show();
        const QFuture<void> loaded = model.load();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.isFinished(), test::processWait);
        // The future also finishes when loading fails, so the document is checked separately.
        QVERIFY(model.document());
        QTRY_VERIFY(model.currentPosition().has_value());
        const double fitted = model.pdfView()->scaleFactor();
        model.pdfView()->zoomBy(2, QPointF(250, 250));
        clock.advance(0.3);
        // The model's position has the new zoom as soon as the motion ends. The stored one is
        // given another second on the clock and is then polled, because storage writes in the
        // background.
        QCOMPARE(model.currentPosition()->zoom, std::optional(fitted * 2));
        clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(await(storage->pdfReadingPosition(asset.id))->zoom, std::optional(fitted * 2), test::workWait);
        model.close();
    }

    void marksFollowTheZoom() {
        ShownView shown(fixtures::textPages(1));
        ReaderPDFView& view = shown.view;
        QTRY_VERIFY(view.didLayout());
        // Marks count pages from 1 and the view counts them from 0, so this mark for page 1 is
        // added to the view's page 0.
        const PDFMark highlight = test::mark(PDFMarkKind::highlight, 1, {QRectF(72, 695, 100, 30)});
        view.addAnnotation(0, highlight.id, makeMarkAnnotation(highlight));
        view.zoomBy(2, QPointF(100, 100));
        clock.advance(0.3);
        QVERIFY(shown.rendered());
        const QImage grab = shown.surface()->grab().toImage();
        // The mark covers x 72 to 172 and y 695 to 725, so (160, 720) lies just inside its upper
        // right corner. A mark left at the old scale would miss this spot after the zoom to double
        // size.
        const QPoint inside = onScreen(view, 0, QPointF(160, 720)).toPoint();
        const QColor tint = grab.pixelColor(inside);
        // A yellow tint on white paper takes away blue and leaves red nearly whole, so the gap
        // between the two shows the mark without fixing an exact colour.
        QVERIFY2(tint.blue() < tint.red() - 60, qPrintable(tint.name()));
    }

    // MARK: Copy and selection

    void doubleClickSelectsAWordAndCtrlCCopiesIt() {
        ShownView shown(fixtures::pdfPages({linesPage({"Orchard quince harvest", "Cellar barrel"})}));
        ReaderPDFView& view = shown.view;
        QTRY_VERIFY(view.didLayout());
        // Clearing the clipboard first keeps text from an earlier copy from passing the check at
        // the end.
        QGuiApplication::clipboard()->clear();
        // On "quince", the second word of the first line.
        const QPoint word = onScreen(view, 0, QPointF(190, 708)).toPoint();
        QTest::mouseClick(shown.surface(), Qt::LeftButton, {}, word);
        QTest::mouseDClick(shown.surface(), Qt::LeftButton, {}, word);
        // The word is looked up away from the main thread, so the selection is polled. The copy
        // below can be checked at once, because the key press is handled before `keyClick`
        // returns.
        QTRY_COMPARE_WITH_TIMEOUT(view.selectedText(), QStringLiteral("quince"), test::processWait);
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("quince"));
    }

    void tripleClickSelectsTheLine() {
        ShownView shown(fixtures::pdfPages({linesPage({"Orchard quince harvest", "Cellar barrel"})}));
        ReaderPDFView& view = shown.view;
        QTRY_VERIFY(view.didLayout());
        const QPointF at = onScreen(view, 0, QPointF(100, 668));
        // The events are built by hand so that each carries a chosen timestamp, which decides
        // whether a press continues the double click. On a release `buttons()` has to be empty,
        // because it describes the state after the event.
        const auto send = [&](QEvent::Type type, ulong time) {
            QMouseEvent event(type, at, shown.surface()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            event.setTimestamp(time);
            QApplication::sendEvent(shown.surface(), &event);
        };
        send(QEvent::MouseButtonPress, 1000);
        send(QEvent::MouseButtonRelease, 1010);
        send(QEvent::MouseButtonPress, 1100);
        send(QEvent::MouseButtonDblClick, 1100);
        send(QEvent::MouseButtonRelease, 1110);
        QTRY_COMPARE_WITH_TIMEOUT(view.selectedText(), QStringLiteral("Cellar"), test::processWait);
        // This press comes 100 ms after the double click at 1100, so it counts as the third click
        // and widens the word to its line. The press at 5000 comes 3800 ms later and starts anew.
        send(QEvent::MouseButtonPress, 1200);
        send(QEvent::MouseButtonRelease, 1210);
        QTRY_COMPARE_WITH_TIMEOUT(view.selectedText().trimmed(), QStringLiteral("Cellar barrel"), test::processWait);

        // A press long after the double click is a new click: the selection goes.
        send(QEvent::MouseButtonPress, 5000);
        send(QEvent::MouseButtonRelease, 5010);
        QCOMPARE(view.selectedText(), QString());
    }

    void contextMenuCopiesTheSelection() {
        ShownView shown(fixtures::pdfPages({linesPage({"Orchard quince harvest"})}));
        ReaderPDFView& view = shown.view;
        QTRY_VERIFY(view.didLayout());
        QGuiApplication::clipboard()->clear();
        const QPointF at = onScreen(view, 0, QPointF(100, 708));
        QContextMenuEvent empty(QContextMenuEvent::Mouse, at.toPoint(), shown.surface()->mapToGlobal(at.toPoint()));
        QApplication::sendEvent(shown.surface(), &empty);
        // The menu is there once the event has been delivered and the test goes on running, so it
        // is opened without blocking. A menu run with `exec()` would hold the test inside
        // `sendEvent`.
        QVERIFY(view.contextMenu());
        QAction* copy = view.contextMenu()->actions().value(0);
        QCOMPARE(copy->text(), QStringLiteral("Copy"));
        QVERIFY(!copy->isEnabled());
        view.contextMenu()->close();

        view.selectBetween(0, QPointF(72, 708), 0, QPointF(330, 708));
        QTRY_VERIFY_WITH_TIMEOUT(!view.selectedText().isEmpty(), test::processWait);
        QContextMenuEvent again(QContextMenuEvent::Mouse, at.toPoint(), shown.surface()->mapToGlobal(at.toPoint()));
        QApplication::sendEvent(shown.surface(), &again);
        // The action is looked up again instead of reusing `copy`, which belongs to the menu
        // opened before the selection existed.
        QVERIFY(view.contextMenu()->actions().value(0)->isEnabled());
        view.contextMenu()->actions().value(0)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), view.selectedText());
        view.contextMenu()->close();
    }

    // MARK: Pictures

    void pagesArriveFromAnotherThreadAtTheShownSize() {
        ShownView shown(fixtures::textPages(3));
        ReaderPDFView& view = shown.view;
        QTRY_VERIFY(view.didLayout());
        // Painting asks; the picture comes back later, not inside the paint.
        view.viewport()->repaint();
        QVERIFY(view.renderedPictures(0).isEmpty());
        QVERIFY(shown.rendered());
        const auto pictures = view.renderedPictures(0);
        QCOMPARE(pictures.size(), 1);
        QVERIFY(pictures[0].wholePage());
        // The picture is measured in device pixels: points × scale × pixel ratio. A page of 612 by
        // 792 points at scale 0.5 on a screen with ratio 2 gives 612 by 792 pixels.
        QCOMPARE(pictures[0].pageSize, (view.geometry(0).size() * view.scaleFactor() * view.devicePixelRatioF()).toSize());
        QVERIFY(inkIn(shown.surface(), QRect(onScreen(view, 0, QPointF(72, 724)).toPoint(), QSize(120, 30))));
    }

    void aTallPageIsRenderedInTiles() {
        // A 14,400-point "web page": its picture at the width shown would take ~70 MB.
        const QByteArray tall = fixtures::pdf({"/MediaBox [0 0 612 14400]",
                                               "0 0 1 rg 50 14300 200 60 re f 0 0 1 rg 50 7000 200 60 re f"});
        ShownView shown(tall, QSize(900, 700));
        ReaderPDFView& view = shown.view;
        QTRY_VERIFY(view.didLayout());
        QVERIFY(shown.rendered());
        const auto pictures = view.renderedPictures(0);
        QVERIFY(!pictures.isEmpty());
        for (const auto& job : pictures) {
            // Each tile asked for here has the full square size, even if the page's edge runs
            // through it.
            QVERIFY(!job.wholePage());
            QCOMPARE(job.clip.size(), QSize(ReaderPDFView::tileLength, ReaderPDFView::tileLength));
        }
        // Only what is on screen: one row of tiles across the page's top.
        const QSize pixels = pictures[0].pageSize;
        QVERIFY(qint64(pixels.width()) * pixels.height() * 4 > ReaderPDFView::tiledPageBytes);
        // The bound is two rows of tiles, which leaves room for a view that reaches into the
        // second row. For example, tiles 512 pixels long would cover a width of 860 in 2 columns
        // and allow 4 pictures.
        QVERIFY(pictures.size() <= 2 * int(std::ceil(pixels.width() / double(ReaderPDFView::tileLength))));
        // The blue bar at the top lands where the page says, through the tiles.
        const QImage grab = shown.surface()->grab().toImage();
        const QColor bar = grab.pixelColor(onScreen(view, 0, QPointF(150, 14330)).toPoint());
        QVERIFY2(bar.blue() > 200 && bar.red() < 60, qPrintable(bar.name()));
        // The bar ends at x 250, so x 300 at the same height has to be white paper. A tile drawn
        // at the wrong place or scale would turn it blue.
        const QColor beside = grab.pixelColor(onScreen(view, 0, QPointF(300, 14330)).toPoint());
        QVERIFY2(beside.red() > 200, qPrintable(beside.name()));
        // Halfway down, the other bar shows once its tiles arrive.
        view.verticalScrollBar()->setValue(int(view.pageRect(0).height() / 2));
        QVERIFY(shown.rendered());
        const QImage middle = shown.surface()->grab().toImage();
        const QColor lower = middle.pixelColor(onScreen(view, 0, QPointF(150, 7030)).toPoint());
        QVERIFY2(lower.blue() > 200 && lower.red() < 60, qPrintable(lower.name()));
    }

    void aPageShowsItsLastPictureUntilTheNewOneLands() {
        ShownView shown(fixtures::pdfPages({linesPage({"Orchard quince harvest"})}));
        ReaderPDFView& view = shown.view;
        QTRY_VERIFY(view.didLayout());
        QVERIFY(shown.rendered());
        QCOMPARE(view.renderedPictures(0).size(), 1);
        const QSize before = view.renderedPictures(0).first().pageSize;
        view.zoomBy(1.5, QPointF(100, 100));
        clock.advance(0.3);
        // The zoom has settled and asked for the new size: the old picture still stands in.
        view.viewport()->repaint();
        QVERIFY(!view.renderedPictures(0).isEmpty());
        // While the new size is on its way the earlier picture stays at the end of the list, and
        // it is drawn stretched to the new scale.
        QCOMPARE(view.renderedPictures(0).last().pageSize, before);
        const QPoint text = onScreen(view, 0, QPointF(72, 724)).toPoint();
        QVERIFY(inkIn(shown.surface(), QRect(text, QSize(150, 30))));
        QVERIFY(shown.rendered());
        // Once the new picture has landed the old one is dropped, so a settled page doesn't hold
        // two.
        QTRY_COMPARE_WITH_TIMEOUT(view.renderedPictures(0).size(), 1, test::processWait);
        QVERIFY(view.renderedPictures(0).first().pageSize != before);
    }

    // MARK: The page's motions

    void toolbarDropsInAndPanelsRiseOutOfTheCard() {
        QWidget window;
        PDFAssetPreview* page = openFromCard(window, 3, QStringLiteral("Motion.pdf"));
        QVERIFY(page);
        // The sidebar has to be shown before the motion starts, since the thumbnails strip takes
        // part in it.
        page->model().setSidebarShown(true);
        QVERIFY(page->thumbnailsPiece());
        QVERIFY(page->showsInfo());
        MediaOpeningModel& opening = page->opening();
        QTRY_COMPARE(opening.phase(), MediaOpeningModel::Phase::closed);
        clock.advance(0.04);
        QCOMPARE(opening.phase(), MediaOpeningModel::Phase::open);

        // Hidden at first: the toolbar lifted 14 points and clear, the panels shrunk into the card.
        QCOMPARE(page->toolbarPiece()->look().opacity, 0.0);
        QCOMPARE(page->toolbarPiece()->look().offset.y(), -14.0);
        QCOMPARE(page->infoPiece()->look().scale, 0.7);
        // The toolbar fades and drops from 0.22 s for 0.28 s.
        clock.advance(0.36);
        const MediaPieceLook bar = page->toolbarPiece()->look();
        QVERIFY2(bar.opacity > 0 && bar.opacity < 1, qPrintable(QString::number(bar.opacity)));
        QVERIFY(bar.offset.y() < 0 && bar.offset.y() > -14);
        // The strip and the information rise from 0.18 s + 0.04 s for 0.5 s.
        const MediaPieceLook strip = page->thumbnailsPiece()->look();
        QVERIFY2(strip.scale > 0.7 && strip.scale < 1, qPrintable(QString::number(strip.scale)));
        QCOMPARE(page->infoPiece()->look().scale, strip.scale);
        test::saveGrab(window, "pdf_reader_opening");
        clock.advance(0.5);
        // At least 0.86 s have passed, beyond the later end at 0.72 s. A default `MediaPieceLook`
        // is the resting look, without shift, shrinking or fading.
        QCOMPARE(page->toolbarPiece()->look(), MediaPieceLook());
        QCOMPARE(page->thumbnailsPiece()->look(), MediaPieceLook());
        QVERIFY(opening.hasLanded());
    }

    void theFlyingPageTakesTheTopOfTheReadersArea() {
        QWidget window;
        PDFAssetPreview* page = openFromCard(window, 2, QStringLiteral("Flight.pdf"));
        QVERIFY(page);
        QVERIFY(page->flyingPage()->isVisible());
        QCOMPARE(page->flyingPage()->geometry(), page->readerArea());
        const QRect hero = page->flyingPage()->hero()->geometry();
        QCOMPARE(hero.topLeft(), QPoint(0, 0));
        QCOMPARE(hero.width(), page->readerArea().width());
        // The picture keeps the card's ratio across the full width: an area 800 pixels wide gives
        // 800 / 0.8 = 1000 pixels of height.
        QCOMPARE(hero.height(), int(std::lround(hero.width() / (160.0 / 200.0))));
        // Landed and faded in, the live view covers it and it goes.
        clock.advance(1);
        QTRY_VERIFY(page->model().pdfView()->isVisible());
        // The view is already visible while it fades in, so the flying page stays behind it for
        // this last stretch.
        clock.advance(0.3);
        QVERIFY(!page->flyingPage()->isVisible());
    }

    void theReadersAreaKeepsItsMinimum() {
        const FileAsset asset = import(fixtures::textPages(2), QStringLiteral("Narrow.pdf"));
        QWidget window;
        window.resize(560, 600);
        PDFAssetPreview* page = openPage(window, asset);
        QVERIFY(page);
        page->model().setSidebarShown(true);
        QCoreApplication::processEvents();
        QVERIFY(page->readerArea().width() >= PDFAssetPreview::readerMinimumWidth);
        QCOMPARE(page->model().pdfView()->width(), page->readerArea().width());
    }

    void findButtonIsLitWhileTheBarIsOpen() {
        const FileAsset asset = import(fixtures::textPages(2), QStringLiteral("Find.pdf"));
        QWidget window;
        window.resize(900, 700);
        PDFAssetPreview* page = openPage(window, asset);
        QVERIFY(page);
        QAbstractButton* find = page->toolbar()->findButton();
        QVERIFY(!PDFReaderToolbar::isLit(find));
        QTest::mouseClick(find, Qt::LeftButton);
        QVERIFY(page->model().isFinding());
        QVERIFY(PDFReaderToolbar::isLit(find));
        // The bar is closed through the model, not the button, so the button has to follow the
        // model's state instead of counting its own clicks.
        page->model().closeFind();
        QVERIFY(!PDFReaderToolbar::isLit(find));
    }
};

// The `.moc` include that follows is needed because a class with `Q_OBJECT` is defined in a source
// file rather than a header.
QUILLORY_TEST_MAIN(PDFLibraryReaderTest)
#include "tst_pdf_library_reader.moc"
