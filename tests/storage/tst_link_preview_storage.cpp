/*
 * Tests the cache of link previews: how an address becomes a file name, how a preview is written
 * and read back, how page data is turned into a preview, and how a cache miss leads to a fetch.
 * Storage calls return futures, which awaitPreview waits for while events keep running.
 * FakeFetcher takes the place of the network: loadOrFetch reaches it on a miss, the test waits
 * until the call has been counted and then answers it. That order is needed because an answer
 * requires a pending promise.
 */
#include "storage/LinkPreviewStorage.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "MediaFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPromise>
#include <QTemporaryDir>

using namespace quillory;

namespace {

// The text has to be a valid address, since the parse result is dereferenced right away.
Url url(const QString& text) { return *Url::parse(text); }

QByteArray previewPng(int width, int height) { return fixtures::png(QSize(width, height)); }

// The buffer need not be opened first, as QImageReader opens a closed device itself. Bytes that
// are no image give an invalid size.
QSize imageSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).size();
}

template <class T>
T awaitPreview(QFuture<T> future) {
    // On a timeout the macro executes a plain return, which a function returning T could not
    // contain; the lambda gives it a void function to leave. The test is then marked as failed,
    // but the code goes on to result(), which blocks until there is one.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), test::workWait); }();
    if constexpr (!std::is_void_v<T>) return future.result();
}

// Hands out futures that the test finishes by hand, and counts the calls.
struct FakeFetcher : LinkPreviewFetcher {
    QList<Url> calls;
    // QPromise cannot be copied, which QList asks of its elements, hence the shared pointers. They
    // also keep the promises alive: destroying an unfinished one would cancel its future.
    QList<std::shared_ptr<QPromise<LinkFetchResult>>> pending;

    QFuture<LinkFetchResult> fetch(const Url& link) override {
        calls.append(link);
        pending.append(std::make_shared<QPromise<LinkFetchResult>>());
        pending.last()->start();
        return pending.last()->future();
    }
    void answer(const LinkFetchResult& result) {
        QVERIFY(!pending.isEmpty());
        // Answers go to the oldest open fetch first. The pointer taken from the list lives until
        // the end of this statement, so the promise outlasts the call. Since pending shrinks here,
        // the number of fetches is read from calls.
        finishWith(*pending.takeFirst(), result);
    }
};

}  // namespace

class LinkPreviewStorageTest : public QObject {
    Q_OBJECT

private slots:
    void cacheFileNames();
    void emptyPreviewRoundTrip();
    void previewRoundTrip();
    void cacheFileContent_data();
    void cacheFileContent();
    void previewFromPage();
    void displayImages();
    void loadOrFetch();
    void failedOrCancelledFetchSavesNothing();
};

void LinkPreviewStorageTest::cacheFileNames() {
    QTemporaryDir dir;
    LinkPreviewStorage storage(dir.filePath(QStringLiteral("library")));
    const auto path = awaitPreview(storage.fileURL(url(QStringLiteral("https://example.com/"))));
    QVERIFY(path);
    QCOMPARE(*path, dir.filePath(QStringLiteral("library/LinkPreviews/"
                                                 "0f115db062b7c0dd030b16878c99dea5c354b49dc37b38eb8846179c7783e9d7.json")));
    // The library folder did not exist before, so asking for the path has created the folders as
    // well.
    QVERIFY(QFileInfo(QFileInfo(*path).path()).isDir());

    // The hash covers the text exactly as written.
    const QStringList spellings = {QStringLiteral("https://example.com/"), QStringLiteral("https://example.com"),
                                   QStringLiteral("https://example.com/#top"), QStringLiteral("HTTPS://Example.com/"),
                                   QStringLiteral("https://example.com/A")};
    // Equal names would collapse in the set, so equal counts mean that the five spellings got five
    // names.
    QSet<QString> names;
    for (const QString& text : spellings) names.insert(LinkPreviewStorage::fileName(url(text)));
    QCOMPARE(names.size(), spellings.size());
}

void LinkPreviewStorageTest::emptyPreviewRoundTrip() {
    QTemporaryDir dir;
    LinkPreviewStorage storage(dir.path());
    const Url link = url(QStringLiteral("https://example.com/empty"));
    // No entry and an empty entry are different answers: nullopt means nothing is known about the
    // link, while a default LinkPreview, stored as "{}", means it was saved with nothing in it.
    QCOMPARE(awaitPreview(storage.load(link)), std::nullopt);
    awaitPreview(storage.save(LinkPreview{}, link));
    QFile file(*awaitPreview(storage.fileURL(link)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{}"));
    QCOMPARE(awaitPreview(storage.load(link)), std::optional(LinkPreview{}));
}

void LinkPreviewStorageTest::previewRoundTrip() {
    QTemporaryDir dir;
    LinkPreviewStorage storage(dir.path());
    const Url link = url(QStringLiteral("https://example.com/full"));
    const LinkPreview first{QStringLiteral("Example"), previewPng(16, 16), previewPng(40, 20)};
    // The second preview has no icon but the first has one, so reading it back unchanged proves
    // that a save replaces the entry and does not merge into it.
    const LinkPreview second{QStringLiteral("Second"), std::nullopt, previewPng(8, 8)};
    awaitPreview(storage.save(first, link));
    QCOMPARE(awaitPreview(storage.load(link)), std::optional(first));
    awaitPreview(storage.save(second, link));
    QCOMPARE(awaitPreview(storage.load(link)), std::optional(second));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("LinkPreviews"))).entryList(QDir::Files).size(), 1);
}

void LinkPreviewStorageTest::cacheFileContent_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("title");  // "-" for none
    QTest::newRow("written form") << QByteArray(R"({"title":"A\/B","iconData":"AAE\/"})") << true << "A/B";
    QTest::newRow("nulls") << QByteArray(R"({"title":null,"iconData":null,"imageData":null})") << true << "-";
    QTest::newRow("unknown key") << QByteArray(R"({"title":"T","extra":[1]})") << true << "T";
    QTest::newRow("bad base64") << QByteArray(R"({"iconData":"not base64!"})") << false << "-";
    // "AAE" has three characters and lacks the closing "="; "AAE/" in the first row has four and
    // needs none. One bad member makes the whole entry unreadable.
    QTest::newRow("unpadded base64") << QByteArray(R"({"imageData":"AAE"})") << false << "-";
    QTest::newRow("title not a string") << QByteArray(R"({"title":3})") << false << "-";
    QTest::newRow("image not a string") << QByteArray(R"({"imageData":[]})") << false << "-";
    QTest::newRow("array") << QByteArray("[]") << false << "-";
    QTest::newRow("not json") << QByteArray("title") << false << "-";
}

void LinkPreviewStorageTest::cacheFileContent() {
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(QString, title);
    QTemporaryDir dir;
    LinkPreviewStorage storage(dir.path());
    const Url link = url(QStringLiteral("https://example.com/x"));
    const QString path = *awaitPreview(storage.fileURL(link));
    // fileURL has already made the folder, so the file can be written by hand where load will look
    // for it.
    QVERIFY(files::writeAtomically(path, json));
    const auto loaded = awaitPreview(storage.load(link));
    QCOMPARE(loaded.has_value(), readable);
    QCOMPARE(LinkPreview::decode(json).has_value(), readable);
    if (loaded) QCOMPARE(loaded->title.value_or(QStringLiteral("-")), title);
    QCOMPARE(*files::read(path), json);  // never touched by a load
}

void LinkPreviewStorageTest::previewFromPage() {
    const LinkPreview preview = LinkPreview::fromPage(QStringLiteral(" \n\tExample Domain \u2028"), previewPng(512, 256),
                                                      previewPng(1000, 2000));
    QCOMPARE(preview.title, std::optional(QStringLiteral("Example Domain")));
    QVERIFY(preview.iconData && preview.imageData);
    // The longer side is limited to 128 for the icon and 640 for the image: 512 x 256 is scaled by
    // 0.25 to 128 x 64, and 1000 x 2000 by 0.32 to 320 x 640.
    QCOMPARE(imageSize(*preview.iconData), QSize(128, 64));
    QCOMPARE(imageSize(*preview.imageData), QSize(320, 640));

    // Page data that is no image is dropped by itself and does not cost the preview its icon.
    const LinkPreview small = LinkPreview::fromPage(std::nullopt, previewPng(16, 16), QByteArray("<html>"));
    QCOMPARE(imageSize(*small.iconData), QSize(16, 16));
    QVERIFY(!small.imageData);
    QVERIFY(!small.title);
    QCOMPARE(LinkPreview::fromPage(QStringLiteral(" \n "), std::nullopt, std::nullopt), LinkPreview{});

    // What comes out is PNG, whatever went in.
    QBuffer buffer;
    buffer.setData(*preview.iconData);
    QCOMPARE(QImageReader(&buffer).format(), QByteArray("png"));
}

void LinkPreviewStorageTest::displayImages() {
    const LinkPreviewImages none(std::nullopt);
    QVERIFY(!none.image && !none.icon);
    // The two pictures are decoded independently: the icon's bytes fail and the image still
    // appears.
    const LinkPreviewImages images(LinkPreview{std::nullopt, QByteArray("no image"), previewPng(20, 10)});
    QVERIFY(!images.icon);
    QVERIFY(images.image);
    QCOMPARE(images.image->size(), QSize(20, 10));
}

void LinkPreviewStorageTest::loadOrFetch() {
    QTemporaryDir dir;
    auto fetcher = std::make_shared<FakeFetcher>();
    LinkPreviewStorage storage(dir.path(), fetcher);
    const Url link = url(QStringLiteral("https://example.com/page"));
    const LinkPreview fetched{QStringLiteral("Fetched"), std::nullopt, std::nullopt};

    QFuture<LinkFetchResult> first = storage.loadOrFetch(link);
    // The fetcher may be reached after loadOrFetch has returned, so the count is awaited before
    // the answer.
    QTRY_COMPARE(fetcher->calls.size(), 1);
    QCOMPARE(fetcher->calls.first(), link);
    fetcher->answer(fetched);
    QCOMPARE(awaitPreview(first), LinkFetchResult(fetched));
    QCOMPARE(awaitPreview(storage.load(link)), std::optional(fetched));

    // Known now: served from the cache without a fetch.
    QCOMPARE(awaitPreview(storage.loadOrFetch(link)), LinkFetchResult(fetched));
    QCOMPARE(fetcher->calls.size(), 1);

    // A store without a fetcher serves only what is cached.
    LinkPreviewStorage readOnly(dir.path());
    QCOMPARE(awaitPreview(readOnly.loadOrFetch(link)), LinkFetchResult(fetched));
    // With nothing cached and nobody to ask, the result carries an error instead of staying open.
    QVERIFY(!awaitPreview(readOnly.loadOrFetch(url(QStringLiteral("https://example.com/other")))));
}

void LinkPreviewStorageTest::failedOrCancelledFetchSavesNothing() {
    QTemporaryDir dir;
    auto fetcher = std::make_shared<FakeFetcher>();
    LinkPreviewStorage storage(dir.path(), fetcher);
    const Url link = url(QStringLiteral("https://example.com/slow"));

    QFuture<LinkFetchResult> failing = storage.loadOrFetch(link);
    QTRY_COMPARE(fetcher->calls.size(), 1);
    const LinkFetchError error{LinkFetchError::Kind::timedOut, QStringLiteral("The request timed out.")};
    fetcher->answer(std::unexpected(error));
    QCOMPARE(awaitPreview(failing), LinkFetchResult(std::unexpected(error)));

    QFuture<LinkFetchResult> cancelled = storage.loadOrFetch(link);
    // A second call reaching the fetcher also shows that the failure was not remembered as an
    // answer.
    QTRY_COMPARE(fetcher->calls.size(), 2);
    // The cancel has to come before the answer, so that a complete preview arrives for a request
    // nobody wants any more.
    cancelled.cancel();
    fetcher->answer(LinkPreview{QStringLiteral("Late"), std::nullopt, std::nullopt});
    // Delivers what the late answer may have posted to this thread, so that a save started by it
    // would be queued before the one below.
    QCoreApplication::sendPostedEvents();

    // A later save shows that the queue has passed any save the fetch could have made.
    const Url other = url(QStringLiteral("https://example.com/other"));
    awaitPreview(storage.save(LinkPreview{}, other));
    QCOMPARE(awaitPreview(storage.load(link)), std::nullopt);
    QCOMPARE(fetcher->calls.size(), 2);
}

QUILLORY_TEST_CORE_MAIN(LinkPreviewStorageTest)
#include "tst_link_preview_storage.moc"
