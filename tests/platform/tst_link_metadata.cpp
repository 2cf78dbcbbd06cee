/*
 * Checks how a web page becomes a link preview, first the parser alone and then the fetcher
 * against a local server. The parser rows feed HTML in and compare title, image and icon
 * addresses. The fetch tests fill a LocalHttpServer with routes, run a fetch to its end and look
 * both at the result and at the paths the server was asked for, which shows what was not fetched.
 * One test goes through LinkPreviewStorage to see that a saved preview spares the network.
 */
#include "LocalHttpServer.h"
#include "platform/LinkMetadataFetcher.h"
#include "platform/LinkPageParser.h"
#include "storage/LinkPreviewStorage.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "storage/MediaFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

using namespace quillory;
using test::LocalHttpServer;

namespace {

QByteArray png(int width, int height) { return fixtures::png(QSize(width, height)); }

// Missing bytes give an invalid QSize, which equals no real image size, so a comparison fails
// instead of crashing.
QSize imageSize(const std::optional<QByteArray>& bytes) {
    if (!bytes) return {};
    QBuffer buffer;
    buffer.setData(*bytes);
    return QImageReader(&buffer).size();
}

LocalHttpServer::Response page(const QByteArray& html) { return {200, "text/html; charset=utf-8", html, {}, false}; }
LocalHttpServer::Response image(const QByteArray& bytes) { return {200, "image/png", bytes, {}, false}; }
LocalHttpServer::Response redirect(const QByteArray& location) {
    return {302, "text/plain", {}, {{"Location", location}}, false};
}

// The address must parse, as the optional is dereferenced unchecked.
Url url(const QUrl& address) { return *Url::parse(address.toString()); }

LinkFetchResult fetched(LinkMetadataFetcher& fetcher, const Url& link) {
    QFuture<LinkFetchResult> future = fetcher.fetch(link);
    // The QTRY macro leaves its function with a bare `return` on failure, which a function
    // returning a value does not allow; the lambda takes that return. While it waits it also runs
    // the event loop in which the local server answers.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), test::workWait); }();
    // Reached without a result after a cancelled fetch or a wait that ran out; asking such a
    // future for its result is not allowed, so an error stands in.
    if (future.resultCount() == 0) return std::unexpected(LinkFetchError{LinkFetchError::Kind::failed, QStringLiteral("cancelled")});
    return future.result();
}

}  // namespace

class LinkMetadataTest : public QObject {
    Q_OBJECT

private slots:
    void parsePage_data();
    void parsePage();
    void fetchFromLocalFixture();
    void redirects_data();
    void redirects();
    void failures_data();
    void failures();
    void sizeCaps();
};

void LinkMetadataTest::parsePage_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("title");  // "-" for none
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("icon");
    const QString favicon = QStringLiteral("https://example.com/favicon.ico");

    // The og:title wins over the title element, its entity is decoded and its outer spaces go.
    // "/cover.jpg" counts from the host, not from the page's folder.
    QTest::newRow("open graph first") << QByteArray(R"(<head><title>Doc</title><meta property="og:title" content=" OG &amp; Co ">
        <meta property="og:image" content="/cover.jpg"></head>)")
                                      << "OG & Co" << "https://example.com/cover.jpg" << favicon;
    // Runs of white space shrink to one space, and named, decimal and hexadecimal entities are
    // decoded. The decoded <b> is text, not a tag.
    QTest::newRow("title text") << QByteArray("<title>\n  A &lt;b&gt;  &#8212; &#x263A;\n</title>") << QStringLiteral("A <b> \u2014 \u263A")
                                << "-" << favicon;
    // An og:title of spaces only counts as missing, so the title element is used.
    QTest::newRow("blank og title") << QByteArray(R"(<meta name="og:title" content="  "><title>Doc</title>)") << "Doc"
                                    << "-" << favicon;
    // Titles inside a script string or a comment are passed over, and tag names match in either
    // case.
    QTest::newRow("scripts and comments") << QByteArray(R"(<script>var s = "<title>no</title>";</script>
        <!-- <title>no</title> --><TITLE>yes</TITLE>)")
                                          << "yes" << "-" << favicon;
    QTest::newRow("body is not read") << QByteArray("<html><body><svg><title>shape</title></svg></body>") << "-"
                                      << "-" << favicon;
    // The base address replaces the page's own for both links. The attribute values without quotes
    // must be read as well.
    QTest::newRow("relative to base") << QByteArray(R"(<base href="https://cdn.example.org/assets/">
        <meta property=og:image content=pic.png><link rel=icon href=i.png>)")
                                      << "-" << "https://cdn.example.org/assets/pic.png"
                                      << "https://cdn.example.org/assets/i.png";
    // The page is /blog/post.html, so "pic.png" lands in /blog/.
    QTest::newRow("relative to page") << QByteArray(R"(<meta property="og:image" content="pic.png">)") << "-"
                                      << "https://example.com/blog/pic.png" << favicon;
    // The unusable og:image gives way to the next candidate, whose missing scheme comes from the
    // https page. Both icon links are refused, leaving the favicon. The raw string needs its own
    // delimiter because the HTML itself contains )".
    QTest::newRow("web addresses only") << QByteArray(R"x(<meta property="og:image" content="javascript:alert(1)">
        <meta name="twitter:image" content="//img.example.net/x.png">
        <link rel="icon" href="data:image/png;base64,AAAA"><link rel="icon" href="ftp://example.com/i.png">)x")
                                        << "-" << "https://img.example.net/x.png" << favicon;
    QTest::newRow("user in address") << QByteArray(R"(<meta property="og:image" content="https://me:pw@example.com/x.png">)")
                                     << "-" << "-" << favicon;
    // 64x64 beats 16x16 although it comes later, and the mask icon is not taken.
    QTest::newRow("largest icon") << QByteArray(R"(<link rel="icon" sizes="16x16" href="/16.png">
        <link rel="shortcut icon" sizes="64x64" href="/64.png"><link rel="mask-icon" href="/mask.svg">)")
                                  << "-" << "-" << "https://example.com/64.png";
    // The touch icon is preferred to an SVG icon of any size.
    QTest::newRow("touch icon") << QByteArray(R"(<link rel="icon" sizes="any" href="/a.svg">
        <link rel="apple-touch-icon" href="/touch.png">)")
                                << "-" << "-" << "https://example.com/touch.png";
    // Byte E9 is "é" in Latin-1 but no valid UTF-8 here. The content type passed by `parsePage`
    // names no charset, so the meta element has to decide.
    QTest::newRow("latin-1") << QByteArray("<meta charset=\"iso-8859-1\"><title>Caf\xE9</title>") << QStringLiteral("Caf\u00E9")
                             << "-" << favicon;
}

// A missing value is turned into "-", so that one string column can express both cases.
void LinkMetadataTest::parsePage() {
    QFETCH(QByteArray, html);
    const LinkPageInfo info = parseLinkPage(html, "text/html", QUrl(QStringLiteral("https://example.com/blog/post.html")));
    QTEST(info.title.value_or(QStringLiteral("-")), "title");
    QTEST(info.image ? info.image->toString() : QStringLiteral("-"), "image");
    QTEST(info.icon ? info.icon->toString() : QStringLiteral("-"), "icon");
}

void LinkMetadataTest::fetchFromLocalFixture() {
    LocalHttpServer server;
    server.routes["/page"] = page(R"(<!DOCTYPE html><html><head>
        <title>
            Fixture Page  </title>
        <link rel="icon" href="/icon.png">
        <meta property="og:image" content="/big.png">
        </head><body>Hello</body></html>)");
    server.routes["/icon.png"] = image(png(512, 256));
    server.routes["/big.png"] = image(png(1000, 2000));

    QTemporaryDir dir;
    auto fetcher = std::make_shared<LinkMetadataFetcher>();
    LinkPreviewStorage storage(dir.path(), fetcher);
    const Url link = url(server.url("/page"));
    QFuture<LinkFetchResult> future = storage.loadOrFetch(link);
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), test::workWait);
    const LinkFetchResult result = future.result();
    // `error()` may only be asked of a failed result, hence the condition inside the message.
    QVERIFY2(result, qPrintable(result ? QString() : result.error().message));
    QCOMPARE(result->title, std::optional(QStringLiteral("Fixture Page")));
    // Pictures are scaled down with their proportions kept: 512x256 becomes 128x64, and 1000x2000
    // becomes 320x640 below.
    QCOMPARE(imageSize(result->iconData), QSize(128, 64));
    QCOMPARE(imageSize(result->imageData), QSize(320, 640));

    // Saved under the link's hash; the next showing reads the file, not the network.
    QFuture<std::optional<LinkPreview>> cached = storage.load(link);
    QTRY_VERIFY_WITH_TIMEOUT(cached.isFinished(), test::workWait);
    QCOMPARE(cached.result(), std::optional(*result));
    // Counted after the first fetch; an unchanged count at the end shows that the second call
    // asked the server for nothing.
    const qsizetype requests = server.requested.size();
    QFuture<LinkFetchResult> again = storage.loadOrFetch(link);
    QTRY_VERIFY_WITH_TIMEOUT(again.isFinished(), test::workWait);
    QCOMPARE(again.result(), *result);
    QCOMPARE(server.requested.size(), requests);
}

// A redirect within the server is followed; one to another scheme or with a user name in it must
// end the fetch.
void LinkMetadataTest::redirects_data() {
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("same server") << QByteArray("/dir/page") << true;
    QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/dir/page") << false;
    QTest::newRow("file") << QByteArray("file:///etc/passwd") << false;
    QTest::newRow("user name") << QByteArray("http://me@127.0.0.1/dir/page") << false;
}

void LinkMetadataTest::redirects() {
    QFETCH(QByteArray, location);
    QFETCH(bool, succeeds);
    LocalHttpServer server;
    server.routes["/start"] = redirect(location);
    server.routes["/dir/page"] = page(R"(<title>Moved</title><meta property="og:image" content="pic.png">)");
    server.routes["/dir/pic.png"] = image(png(10, 10));
    LinkMetadataFetcher fetcher;
    const LinkFetchResult result = fetched(fetcher, url(server.url("/start")));
    QCOMPARE(bool(result), succeeds);
    if (succeeds) {
        // Relative addresses count from where the page was found.
        QCOMPARE(result->title, std::optional(QStringLiteral("Moved")));
        // "pic.png" has to become /dir/pic.png. Counted from /start it would be /pic.png, which
        // has no route and gives 404.
        QCOMPARE(imageSize(result->imageData), QSize(10, 10));
    } else {
        QCOMPARE(result.error().kind, LinkFetchError::Kind::notWebAddress);
        // Only the first request reached the server, so the fetch stopped at the redirect.
        QCOMPARE(server.requested, QList<QByteArray>{"/start"});
    }
}

void LinkMetadataTest::failures_data() {
    QTest::addColumn<QString>("address");  // "%1" stands for the server's port
    QTest::addColumn<LinkFetchError::Kind>("kind");
    QTest::newRow("not found") << "http://127.0.0.1:%1/missing" << LinkFetchError::Kind::failed;
    QTest::newRow("no answer") << "http://127.0.0.1:%1/silent" << LinkFetchError::Kind::timedOut;
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/page" << LinkFetchError::Kind::notWebAddress;
    QTest::newRow("user") << "http://me@127.0.0.1:%1/page" << LinkFetchError::Kind::notWebAddress;
}

void LinkMetadataTest::failures() {
    QFETCH(QString, address);
    LocalHttpServer server;
    server.routes["/silent"] = LocalHttpServer::Response{200, "text/html", {}, {}, true};
    server.routes["/page"] = page("<title>Never</title>");
    LinkMetadataFetcher::Limits limits;
    // Keeps the wait for the silent route short.
    limits.timeout = std::chrono::milliseconds(300);
    LinkMetadataFetcher fetcher(limits);
    const LinkFetchResult result = fetched(fetcher, *Url::parse(address.arg(server.url().port())));
    QVERIFY(!result);
    QTEST(result.error().kind, "kind");
    // /page has a route, so the ftp and user rows fail because of their address and not for want
    // of a page.
    QVERIFY(!server.requested.contains("/page"));
}

void LinkMetadataTest::sizeCaps() {
    LocalHttpServer server;
    // The head comes first; a page past the cap is read up to it.
    server.routes["/long"] = page(R"(<title>Long</title><meta property="og:image" content="/huge.png">)" +
                                  QByteArray(4000, ' ') + "<p>tail</p>");
    server.routes["/huge.png"] = image(png(300, 300));
    server.routes["/favicon.ico"] = image(png(32, 32));
    LinkMetadataFetcher::Limits limits;
    // The title and the image link fit well within 1000 bytes, while the padding takes the page
    // beyond 4000.
    limits.pageBytes = 1000;
    // One byte below the size of the big image, so the limit is tested at its edge.
    limits.imageBytes = png(300, 300).size() - 1;
    LinkMetadataFetcher fetcher(limits);
    const LinkFetchResult result = fetched(fetcher, url(server.url("/long")));
    QVERIFY(result);
    QCOMPARE(result->title, std::optional(QStringLiteral("Long")));
    QVERIFY(!result->imageData);  // one byte too large
    QCOMPARE(imageSize(result->iconData), QSize(32, 32));  // the site's favicon without an icon link
    QVERIFY(server.requested.contains("/favicon.ico"));
}

QUILLORY_TEST_CORE_MAIN(LinkMetadataTest)
#include "tst_link_metadata.moc"
