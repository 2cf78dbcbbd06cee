/*
 * Checks how a PDF card chooses, labels, loads and draws its page while the pointer moves across
 * it, and how the page image behind it reports failures. Each test gets a new library folder,
 * storage and scene, and writes its assets straight to disk with a different colour on each page,
 * so one pixel tells which page was loaded. Hovering takes two steps that point() joins: a flag on
 * the card's chrome and a position in the shared SpaceCardPointer. Page loads wait on the manual
 * clock once a first page is in place, then finish in real time, so tests advance the clock before
 * they wait for an image.
 */
#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardPointer.h"
#include "media/PDFPageImage.h"
#include "media/SpacePDFCard.h"
#include "model/Uuid.h"
#include "model/space/SpacePlacement.h"
#include "storage/AssetError.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/Colors.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Symbols.h"

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace quillory;

namespace {

const QString pdfType = QString::fromUtf16(contenttypes::pdf);

// The colour that fills page n of the test documents (page 1 is the thumbnail's colour).
QColor pageColor(int page) { return QColor::fromHsv((page * 36) % 360, 200, 200); }

// Each page is one filled rectangle of 612 by 792 points. Hues are 36 degrees apart, so ten pages
// stay distinct: page 10 has hue 0, while page 11 would repeat page 1, as 396 % 360 = 36.
QByteArray colouredPages(int count) {
    QList<fixtures::PdfPage> pages;
    for (int page = 1; page <= count; ++page) {
        const QColor c = pageColor(page);
        pages.append({{}, QByteArray::number(c.redF(), 'f', 4) + ' ' + QByteArray::number(c.greenF(), 'f', 4) + ' ' +
                              QByteArray::number(c.blueF(), 'f', 4) + " rg 0 0 612 792 re f"});
    }
    return fixtures::pdfPages(pages);
}

// Calls paint() directly, without a view, an option or a widget, so the card's paint() must not
// rely on the last two. The card needs a size before this, or there is no image to paint on. Some
// tests call it only because drawing a card starts its first load.
QImage renderedPdf(QGraphicsWidget& card) {
    QImage image(card.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    card.paint(&painter, nullptr, nullptr);
    return image;
}

// Allows a difference of up to 7 in each channel for rounding on the way through the PDF and its
// rendering. Alpha is not compared.
bool nearColor(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

}  // namespace

class PDFCardTest : public QObject {
    Q_OBJECT

    ManualClock clock_;
    std::unique_ptr<QTemporaryDir> library_;
    std::unique_ptr<FileAssetStorage> storage_;
    std::unique_ptr<QGraphicsScene> scene_;
    // Cards reported to the shared pointer, which outlives a test; cleanup() clears them so that
    // no position carries over to the next one.
    QList<QUuid> pointed_;

    // An asset folder written by hand: the document (when given) and page 1 as its thumbnail.
    FileAsset pdf(std::optional<qint64> pageCount, bool withOriginal = true) {
        FileAsset asset;
        asset.id = uuid::random();
        asset.originalName = QStringLiteral("Report.pdf");
        asset.contentType = pdfType;
        asset.pixelWidth = 612;
        asset.pixelHeight = 792;
        // May stay unset to stand for a document whose page count is unknown; the file written
        // below then has one page.
        asset.pageCount = pageCount;
        // The folder carries the asset's id, which is how the storage finds files that did not go
        // through importFile().
        const QString folder = library_->path() + QStringLiteral("/Files/") + uuid::text(asset.id);
        QDir().mkpath(folder);
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(folder + u'/' + name);
            // A failure here returns from the lambda only; it is recorded, but pdf() goes on.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        if (withOriginal) write(QStringLiteral("original.pdf"), colouredPages(int(pageCount.value_or(1))));
        write(QStringLiteral("thumbnail.png"), fixtures::png(QSize(612, 792), pageColor(1)));
        return asset;
    }

    // A PDF card inside its card chrome on a scene, as the canvas holds it.
    std::pair<SpaceCard*, SpacePDFCard*> card(const FileAsset& asset, std::optional<qint64> page = std::nullopt,
                                              bool withPlacementID = true) {
        SpacePlacement placement;
        placement.content = PlacedContent{PlacedFile{asset.id}};
        placement.width = 300;
        placement.height = 400;
        placement.page = page;
        auto* chrome = new SpaceCard(placement, 1.0);
        // The page goes to both the placement and the card. Without a placement id the card cannot
        // tell whether the shared pointer is over it.
        auto* view = new SpacePDFCard(asset, *storage_, page, withPlacementID ? std::optional(placement.id) : std::nullopt);
        chrome->setContent(view);
        view->resize(300, 400);
        // The scene now owns the chrome, so the returned pointers are valid only until cleanup()
        // resets the scene.
        scene_->addItem(chrome);
        return {chrome, view};
    }

    // The pointer over the card at `fraction` of its width, as the card layer reports it.
    void point(SpaceCard& chrome, std::optional<double> fraction) {
        // Starts from the current flags so that only the hover flag changes. An empty fraction
        // means the pointer has left: the flag goes off and the shared position is cleared.
        SpaceCardFlags flags = chrome.cardFlags();
        flags.isHovered = fraction.has_value();
        chrome.setCardFlags(flags);
        if (fraction) {
            SpaceCardPointer::shared().update(chrome.placement().id, *fraction);
            pointed_.append(chrome.placement().id);
        } else {
            SpaceCardPointer::shared().clear(chrome.placement().id);
        }
    }

    void settle() {
        // Handling one event can queue another, so several rounds are run. This gives a load that
        // started too early the chance to show up in the sweep test.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

private slots:
    void init() {
        KitClock::setCurrent(&clock_);
        library_ = std::make_unique<QTemporaryDir>();
        storage_ = std::make_unique<FileAssetStorage>(library_->path());
        scene_ = std::make_unique<QGraphicsScene>();
    }
    void cleanup() {
        for (const QUuid& id : pointed_) SpaceCardPointer::shared().clear(id);
        pointed_.clear();
        // The order matters: the scene deletes the cards, which were built on the storage, and the
        // storage works in the library folder.
        scene_.reset();
        storage_.reset();
        library_.reset();
        KitClock::setCurrent(nullptr);
    }

    // The rows fit equal bands between 0.1 and 0.9, with the margins going to the first and last
    // page. For ten pages a band is 0.08 wide, so 0.5 lies (0.5 - 0.1) / 0.08 = 5 bands in, on
    // page 6. NaN and a count of 0 both give page 1.
    void pageForFraction_data() {
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<qint64>("page");
        QTest::newRow("0.05 of 10") << qint64(10) << 0.05 << qint64(1);
        QTest::newRow("0.5 of 10") << qint64(10) << 0.5 << qint64(6);
        QTest::newRow("0.9 of 10") << qint64(10) << 0.9 << qint64(10);
        QTest::newRow("0.95 of 10") << qint64(10) << 0.95 << qint64(10);
        QTest::newRow("NaN of 10") << qint64(10) << std::nan("") << qint64(1);
        QTest::newRow("0.5 of 1") << qint64(1) << 0.5 << qint64(1);
        QTest::newRow("0.5 of 0") << qint64(0) << 0.5 << qint64(1);
        QTest::newRow("0.1 of 2") << qint64(2) << 0.1 << qint64(1);
        QTest::newRow("0.5 of 2") << qint64(2) << 0.5 << qint64(2);
    }

    void pageForFraction() {
        QFETCH(qint64, pages);
        QFETCH(double, fraction);
        QFETCH(qint64, page);
        QCOMPARE(SpacePDFCard::pageForFraction(pages, fraction), page);
    }

    void pageAndBadge_data() {
        QTest::addColumn<int>("pageCount");  // 0: unknown
        QTest::addColumn<int>("setTo");      // -1: a card of the whole document
        QTest::addColumn<double>("pointer");  // NaN: not hovered
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("badge");  // empty: none
        const double rest = std::nan("");
        QTest::newRow("at rest") << 10 << -1 << rest << 1 << "10 pages";
        QTest::newRow("set to 4") << 10 << 4 << rest << 4 << "p. 4 / 10";
        // A set page outside the document is brought to the nearest end: 40 becomes 10, and 0
        // becomes 1.
        QTest::newRow("set to 40") << 10 << 40 << rest << 10 << "p. 10 / 10";
        QTest::newRow("set to 0") << 10 << 0 << rest << 1 << "p. 1 / 10";
        QTest::newRow("hovered at 0.05") << 10 << -1 << 0.05 << 1 << "1 / 10";
        QTest::newRow("hovered at 0.5") << 10 << -1 << 0.5 << 6 << "6 / 10";
        QTest::newRow("set to 4, hovered at 0.5") << 10 << 4 << 0.5 << 6 << "6 / 10";
        QTest::newRow("hovered at 0.95") << 10 << -1 << 0.95 << 10 << "10 / 10";
        QTest::newRow("one page, hovered") << 1 << -1 << 0.9 << 1 << "";
        // With an unknown count the set page is not used either: the card shows page 1 and has no
        // badge.
        QTest::newRow("unknown count, set to 4") << 0 << 4 << rest << 1 << "";
        QTest::newRow("unknown count, hovered") << 0 << -1 << 0.9 << 1 << "";
    }

    void pageAndBadge() {
        QFETCH(int, pageCount);
        QFETCH(int, setTo);
        QFETCH(double, pointer);
        QFETCH(int, shown);
        QFETCH(QString, badge);
        const FileAsset asset = pdf(pageCount ? std::optional<qint64>(pageCount) : std::nullopt);
        auto [chrome, view] = card(asset, setTo < 0 ? std::nullopt : std::optional<qint64>(setTo));
        if (!std::isnan(pointer)) point(*chrome, pointer);
        QCOMPARE(view->shownPage(), qint64(shown));
        // An empty string in the table stands for no label at all, which the card reports as
        // nullopt.
        QCOMPARE(view->pageLabel(), badge.isEmpty() ? std::nullopt : std::optional(badge));
        QCOMPARE(view->loader().page(), std::optional(qint64(shown)));
        const auto [track, fill] = view->pageBar();
        // Leafing needs a pointer and at least two pages, which also keeps the division by
        // pageCount below away from zero.
        const bool leafing = !std::isnan(pointer) && pageCount >= 2;
        QCOMPARE(view->hoveredPage().has_value(), leafing);
        QCOMPARE(track.isEmpty(), !leafing);
        if (leafing) {
            QCOMPARE(track, QRectF(0, 397, 300, 3));
            // The bar is the lowest 3 units of the 400 high card. Page 6 of 10 fills 300 * 6 / 10
            // = 180 of its width.
            QCOMPARE(fill, QRectF(0, 397, 300.0 * shown / pageCount, 3));
        }
        // The pointer leaving gives the resting page back.
        point(*chrome, std::nullopt);
        QVERIFY(!view->hoveredPage());
    }

    void pointerOverAnotherCard() {
        const FileAsset asset = pdf(10);
        auto [chrome, view] = card(asset);
        auto [other, otherView] = card(asset);
        point(*chrome, 0.5);
        QCOMPARE(view->hoveredPage(), std::optional(qint64(6)));
        // Still counted as hovered by its chrome, but the pointer is reported over the other card.
        SpaceCardPointer::shared().update(other->placement().id, 0.9);
        // The position was set without point(), to leave the other chrome's hover flag off, so the
        // id has to be noted for cleanup() here.
        pointed_.append(other->placement().id);
        // The shared pointer is over one card at a time, so the report for the other card takes it
        // away from this one.
        QVERIFY(!view->hoveredPage());
        QCOMPARE(view->pageLabel(), std::optional(QStringLiteral("10 pages")));
        QVERIFY(!otherView->hoveredPage());  // its own chrome is not hovered

        auto [anonymous, anonymousView] = card(asset, std::nullopt, false);
        point(*anonymous, 0.5);
        QVERIFY(!anonymousView->hoveredPage());
    }

    void sweepLoadsOnlyWhereItStops() {
        const FileAsset asset = pdf(10);
        auto [chrome, view] = card(asset);
        renderedPdf(*view);  // drawn: loading starts
        QTRY_VERIFY_WITH_TIMEOUT(!view->loader().image().isNull(), test::processWait);
        QCOMPARE(view->loader().storeRequests(), 1);
        QVERIFY(nearColor(view->loader().image().pixelColor(10, 10), pageColor(1)));

        // Across all ten bands, a step every 0.03 s: nothing loads on the way.
        for (int band = 0; band < 10; ++band) {
            // The middle of each band: 0.14 for the first page, 0.86 for the tenth.
            point(*chrome, 0.1 + 0.08 * band + 0.04);
            clock_.advance(0.03);
            settle();
        }
        QCOMPARE(view->shownPage(), qint64(10));
        QCOMPARE(view->loader().storeRequests(), 1);
        QVERIFY(nearColor(view->loader().image().pixelColor(10, 10), pageColor(1)));
        // Now 0.041 s have passed since the last move. The wait before a load is therefore longer
        // than the 0.03 s between steps, each of which started it again, but no longer than 0.041
        // s.
        clock_.advance(0.011);
        // Checked without waiting, since the request is made while the clock advances; only the
        // image comes later.
        QCOMPARE(view->loader().storeRequests(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(nearColor(view->loader().image().pixelColor(10, 10), pageColor(10)),
                                 test::processWait);
        // The thumbnail is 792 high, so a height of 1024 shows that this page was rendered from
        // the document.
        QCOMPARE(view->loader().image().height(), 1024);

        // Back to page 1 by leaving: the thumbnail again.
        point(*chrome, std::nullopt);
        clock_.advance(0.05);
        QTRY_VERIFY_WITH_TIMEOUT(nearColor(view->loader().image().pixelColor(10, 10), pageColor(1)), test::processWait);
    }

    void failingPageKeepsTheShownOne() {
        const FileAsset asset = pdf(10, false);  // the thumbnail only
        auto [chrome, view] = card(asset);
        renderedPdf(*view);
        QTRY_VERIFY_WITH_TIMEOUT(!view->loader().image().isNull(), test::processWait);
        // Page 6 needs the original document, while page 1 could be shown from the thumbnail
        // alone.
        point(*chrome, 0.5);
        clock_.advance(0.05);
        QTRY_COMPARE_WITH_TIMEOUT(view->loader().failure(), std::optional(AssetError(AssetError::missingOriginal).message()),
                                  test::processWait);
        QVERIFY(nearColor(view->loader().image().pixelColor(10, 10), pageColor(1)));
        clock_.advance(0.3);  // the first page's fade-in is over
        const QImage shown = renderedPdf(*view);
        QVERIFY(nearColor(shown.pixelColor(150, 200), pageColor(1)));
    }

    void nothingShownShowsTheFailure() {
        // Without this symbol the ink check below would fail for a reason that has nothing to do
        // with the loader.
        QVERIFY(hasSymbol(QStringLiteral("doc.badge.exclamationmark")));
        const FileAsset asset = pdf(10, false);
        PDFPageImage view(asset, *storage_, 3);
        view.resize(300, 300);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.loader().failure(), std::optional(QStringLiteral("The imported file could not be found.")),
                                  test::processWait);
        QVERIFY(view.loader().image().isNull());
        const QImage grab = view.grab().toImage();
        test::saveGrab(view, QStringLiteral("pdf-page-image-failure"));
        // True if any pixel in rows top to bottom - 1 is darker than grey 160. The view is 300
        // high with its middle at 150, so the two calls look at the 40 rows on either side.
        const auto inked = [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < grab.width(); ++x)
                    if (qGray(grab.pixel(x, y)) < 160) return true;
            return false;
        };
        QVERIFY(inked(110, 150));  // the symbol above the middle
        QVERIFY(inked(150, 190));  // the sentence below it
        // Another page that loads replaces the failure.
        const FileAsset readable = pdf(10);
        PDFPageImage page(readable, *storage_, 4);
        page.resize(300, 300);
        page.show();
        // The first page loads without the clock moving; the change to page 7 below needs 0.05 s
        // to get past the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!page.loader().image().isNull(), test::processWait);
        QVERIFY(nearColor(page.loader().image().pixelColor(10, 10), pageColor(4)));
        page.setPage(7);
        clock_.advance(0.05);
        QTRY_VERIFY_WITH_TIMEOUT(nearColor(page.loader().image().pixelColor(10, 10), pageColor(7)), test::processWait);
        QVERIFY(!page.loader().failure());
    }

    void drawnCardShowsBadgeAndBar() {
        const FileAsset asset = pdf(10);
        auto [chrome, view] = card(asset);
        renderedPdf(*view);
        QTRY_VERIFY_WITH_TIMEOUT(!view->loader().image().isNull(), test::processWait);
        point(*chrome, 0.5);
        clock_.advance(0.05);
        QTRY_VERIFY_WITH_TIMEOUT(nearColor(view->loader().image().pixelColor(10, 10), pageColor(6)), test::processWait);
        // Lets the fade to page 6 finish, so that the pixels below have the page's full colour.
        clock_.advance(0.3);
        const QImage image = renderedPdf(*view);
        image.save(test::outputFolder() + QStringLiteral("/pdf-card-hovered.png"));
        // The accent fill runs along 60 % of the bottom edge; the track beyond it is darker page.
        const QColor accent = AppAccent();
        // The fill ends at x = 180, so 100 and 170 lie on it and 190 lies past it. Row 398 is
        // inside the bar, which starts at 397.
        QVERIFY(nearColor(image.pixelColor(100, 398), accent));
        QVERIFY(nearColor(image.pixelColor(170, 398), accent));
        QVERIFY(!nearColor(image.pixelColor(190, 398), accent));
        QVERIFY(nearColor(image.pixelColor(150, 150), pageColor(6)));
    }
};

QUILLORY_TEST_MAIN(PDFCardTest)
#include "tst_pdf_card.moc"
