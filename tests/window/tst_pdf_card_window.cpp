/*
 * Imports a generated ten-page PDF into a live main window and checks two results: the word on
 * page 2 is found through the search palette, and the card on the canvas changes pages with the
 * pointer. The pages are filled with distinct colours, so one pixel of a grab tells which page is
 * shown. init builds a fresh window for each test and cleanup destroys it again. The tests advance
 * the manual clock by hand for the interface's timing, while work done in other processes is
 * awaited in real time by the QTRY macros.
 */
#include "../storage/MediaFixtures.h"
#include "PDFWindowSupport.h"

#include "canvas/SpaceView.h"
#include "media/SpacePDFCard.h"
#include "model/Uuid.h"
#include "search/SearchPalette.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/Colors.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

// Page n of the test document is filled with its own colour, page 6 orange, far from the accent;
// page 2 also carries a word.
QColor pageColor(int page) { return QColor::fromHsv((page * 36 + 180) % 360, 200, 200); }

// The hues lie 36 degrees apart, so ten pages go once round the circle without a repeat: page 1
// gets (36 + 180) % 360 = 216 and page 6 gets 396 % 360 = 36. The content stream sets that fill
// colour with "rg" and fills a rectangle of the full 612 by 792 point page.
QByteArray tenPagePDF() {
    QList<fixtures::PdfPage> pages;
    for (int page = 1; page <= 10; ++page) {
        const QColor c = pageColor(page);
        QByteArray content = QByteArray::number(c.redF(), 'f', 4) + ' ' + QByteArray::number(c.greenF(), 'f', 4) + ' ' +
                             QByteArray::number(c.blueF(), 'f', 4) + " rg 0 0 612 792 re f";
        fixtures::PdfPage filled{{}, content};
        if (page == 2) {
            // The text page replaces the plain one, and its content is then put behind the colour
            // fill. The fill has to come first, as later painting covers earlier, and "0 0 0 rg"
            // sets the colour back to black; otherwise the word would be drawn in the page's own
            // colour and vanish.
            filled = fixtures::textPage("Quincunx orchard");
            filled.content = content + " 0 0 0 rg " + filled.content;
        }
        pages.append(filled);
    }
    return fixtures::pdfPages(pages);
}

// Each channel is compared on its own and the bound is strict: with the default tolerance a
// difference of 9 passes and 10 fails.
bool nearColor(QColor a, QColor b, int tolerance = 10) {
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance;
}

}  // namespace

// A PDF imported into the running window: its text reaches search, and its card leafs
// through the pages under the pointer.
class PDFCardWindowTest : public QObject {
    Q_OBJECT

    ManualClock clock_;
    std::unique_ptr<test::PDFWindow> pdf_;

    ContentView& view() { return pdf_->view(); }
    SpacePDFCard* pdfCard() { return test::pdfCard(*pdf_->window); }

    // The card's middle at `fraction` of its width, in the canvas's viewport.
    QPoint across(SpacePDFCard& card, double fraction) {
        // The result is in viewport coordinates, which suits mouse events sent to the viewport;
        // reading a pixel of a window grab needs a further mapTo the window.
        const QRectF rect = card.sceneBoundingRect();
        const QPointF at(rect.left() + rect.width() * fraction, rect.center().y());
        return pdf_->window->body().spaceLevel().mapFromScene(at);
    }

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void init() {
        KitClock::setCurrent(&clock_);
        pdf_ = test::windowWithPDF(clock_, QStringLiteral("Orchard report.pdf"), tenPagePDF());
        QVERIFY(pdf_);
        QCOMPARE(pdf_->asset.pageCount, std::optional<qint64>(10));
    }

    void cleanup() {
        // The window goes first, while the clock it was built with is still the current one.
        pdf_.reset();
        KitClock::setCurrent(nullptr);
    }

    void importWritesTheTextThatSearchFinds() {
        const QString text = pdf_->folder.path() + QStringLiteral("/Files/") + uuid::text(pdf_->asset.id) + QStringLiteral("/text.txt");
        // The text file is polled for, since it may appear later than the import's own result.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(text), test::processWait);
        QFile stored(text);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains("Quincunx"));

        SearchPalette* palette = test::openSearchPalette(*pdf_->window);
        QVERIFY(palette);
        clock_.advance(0.5);
        // The query is typed in lower case while the page says "Quincunx", so the match has to
        // ignore case. The row looked for carries the placement's id, not the asset's.
        QTest::keyClicks(palette->queryField(), QStringLiteral("quincunx"));
        clock_.advance(0.3);
        QTRY_VERIFY_WITH_TIMEOUT(palette->rowIdentifiers().contains(uuid::text(pdf_->placement.id)), test::processWait);
    }

    void cardLeafsUnderThePointer() {
        SpacePDFCard* card = nullptr;
        // The assignment sits inside the macro so that the lookup is repeated on each try until
        // the card exists.
        QTRY_VERIFY((card = pdfCard()));
        clock_.advance(0.5);
        QTRY_VERIFY_WITH_TIMEOUT(!card->loader().image().isNull(), test::processWait);
        clock_.advance(0.5);
        QCOMPARE(card->shownPage(), qint64(1));
        QCOMPARE(card->pageLabel(), std::optional(QStringLiteral("10 pages")));
        QWidget* viewport = pdf_->window->body().spaceLevel().viewport();
        QVERIFY(nearColor(pdf_->window->grab().toImage().pixelColor(viewport->mapTo(pdf_->window.get(), across(*card, 0.5))), pageColor(1)));
        test::saveGrab(*pdf_->window, QStringLiteral("window-pdf-card-rest"));

        // The pointer comes in from the left and rests in the middle.
        QTest::mouseMove(viewport, across(*card, 0.05));
        clock_.advance(0.1);
        QTest::mouseMove(viewport, across(*card, 0.5));
        clock_.advance(0.1);
        // Half of ten pages lie to the left of the pointer, so the sixth is expected. The page
        // number changes before its picture need be there, which is why the image is awaited
        // separately and with the longer limit.
        QTRY_COMPARE(card->shownPage(), qint64(6));
        QCOMPARE(card->pageLabel(), std::optional(QStringLiteral("6 / 10")));
        QTRY_VERIFY_WITH_TIMEOUT(nearColor(card->loader().image().pixelColor(20, 20), pageColor(6)), test::processWait);
        clock_.advance(0.5);

        const QImage grab = pdf_->window->grab().toImage();
        test::saveGrab(*pdf_->window, QStringLiteral("window-pdf-card-hovered"));
        const auto inWindow = [&](QPointF scene) {
            return viewport->mapTo(pdf_->window.get(), pdf_->window->body().spaceLevel().mapFromScene(scene));
        };
        const QRectF rect = card->sceneBoundingRect();
        QVERIFY(nearColor(grab.pixelColor(inWindow(rect.center())), pageColor(6)));
        // The accent bar along the bottom edge reaches 60 % of the width; the darkened track goes on.
        const double bar = rect.bottom() - 2.5;  // the chrome's edge covers the last row
        // Page 6 of 10 puts the bar's end at 0.6 of the width. The samples at 0.3 and 0.57 fall
        // inside it and the one at 0.63 just beyond, so a bar that is one page too short or too
        // long fails.
        QVERIFY(nearColor(grab.pixelColor(inWindow({rect.left() + rect.width() * 0.3, bar})), AppAccent(), 24));
        QVERIFY(nearColor(grab.pixelColor(inWindow({rect.left() + rect.width() * 0.57, bar})), AppAccent(), 24));
        const QColor track = grab.pixelColor(inWindow({rect.left() + rect.width() * 0.63, bar}));
        QVERIFY(!nearColor(track, AppAccent(), 24));
        QVERIFY(track.lightness() < pageColor(6).lightness());
    }
};

QUILLORY_TEST_MAIN(PDFCardWindowTest)
#include "tst_pdf_card_window.moc"
