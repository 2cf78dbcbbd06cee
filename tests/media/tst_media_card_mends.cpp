#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include "media/PaletteSwatches.h"
#include "media/SpaceLinkCard.h"
#include "model/Url.h"
#include "storage/LinkPreviewStorage.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PressableButton.h"

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quillory;

namespace {

// Counts its calls and answers at once.
class CountingFetcher final : public LinkPreviewFetcher {
public:
    QFuture<LinkFetchResult> fetch(const Url&) override {
        ++calls;
        return QtFuture::makeReadyFuture(LinkFetchResult(LinkPreview{QStringLiteral("Fetched"), std::nullopt, std::nullopt}));
    }
    int calls = 0;
};

}  // namespace

// Media cards as the window shows them over time: a swatch's checkmark after the strip was
// away, and a link card's one look at the cache on a miss.
class MediaCardMendsTest : public QObject {
    Q_OBJECT
    ManualClock clock;

private slots:
    void init() { KitClock::setCurrent(&clock); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void swatchCheckmarkGoesOutWhenTheStripComesBack() {
        QWidget window;
        auto* strip = new PaletteSwatches({{58, 123, 213}, {10, 20, 30}}, Qt::Horizontal, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(strip->swatches().at(0), Qt::LeftButton);
        QCOMPARE(strip->copiedHex(), std::optional(QStringLiteral("#3A7BD5")));
        // The window goes away (minimised, or the layout drops the strip) within the 1.2 s.
        window.hide();
        clock.advance(2);
        window.show();
        QCOMPARE(strip->copiedHex(), std::nullopt);

        // Shown again mid-way, a checkmark whose timer still runs keeps it.
        QTest::mouseClick(strip->swatches().at(1), Qt::LeftButton);
        strip->hide();
        strip->show();
        QCOMPARE(strip->copiedHex(), std::nullopt);
        QTest::mouseClick(strip->swatches().at(1), Qt::LeftButton);
        clock.advance(0.5);
        QCOMPARE(strip->copiedHex(), std::optional(QStringLiteral("#0A141E")));
        clock.advance(0.71);
        QCOMPARE(strip->copiedHex(), std::nullopt);
    }

    void linkCardReadsTheCacheOnceOnAMiss() {
        QTemporaryDir library;
        auto fetcher = std::make_shared<CountingFetcher>();
        LinkPreviewStorage storage(library.path(), fetcher);
        const Url url = *Url::parse(QStringLiteral("https://example.org/orchard"));
        QGraphicsScene scene;
        auto* card = new SpaceLinkCard(url, storage);
        card->resize(320, 220);
        // The moment the card learns of the miss, a preview lands in the cache (another card's
        // save). A second look at the cache would find it and never fetch.
        QObject::connect(card, &SpaceLinkCard::isLoadingChanged, card, [&] {
            if (!card->isLoading()) return;
            QDir().mkpath(library.filePath(QStringLiteral("LinkPreviews")));
            QFile file(library.filePath(QStringLiteral("LinkPreviews/") + LinkPreviewStorage::fileName(url)));
            file.open(QIODevice::WriteOnly);
            file.write(*LinkPreview{QStringLiteral("From disk"), std::nullopt, std::nullopt}.encode());
        });
        scene.addItem(card);
        QTRY_VERIFY_WITH_TIMEOUT(card->preview().has_value() && !card->isLoading(), test::workWait);
        QCOMPARE(fetcher->calls, 1);
        QCOMPARE(card->titleText(), QStringLiteral("Fetched"));
    }
};

QUILLORY_TEST_MAIN(MediaCardMendsTest)
#include "tst_media_card_mends.moc"
