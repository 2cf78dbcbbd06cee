/*
 * Checks how the updater reads a feed, decides whether a release is newer and reports the result.
 * In the check tests a fake reader records each requested address and holds the request until the
 * test answers it, while a callback collects the outcomes in a list, so requests and reports can
 * be counted separately. One test instead runs the real reader against a small HTTP server on the
 * loopback interface. Stored settings, recorded addresses and collected outcomes are shared
 * between tests, so they are emptied before each one.
 */
#include "AppTestSupport.h"
#include "app/Updates.h"
#include "support/TestSupport.h"

#include <QHostAddress>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace quillory;

namespace {

using Read = std::expected<UpdateRelease, QString>;
using test::FakeReader;

// Serves one fixed HTTP body on 127.0.0.1.
class FeedServer : public QObject {
public:
    explicit FeedServer(QByteArray body) : body_(std::move(body)) {
        // Port 0 lets the system pick a free port, so two servers can run side by side, as in the
        // last test. url() reads the chosen number back, which works only after listen().
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The blank line ends the request header. The request's path is not looked at,
                    // so any address on this server gets the same body.
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
                    // The socket closes only after the pending bytes are written, so the body is
                    // not cut short. Its disconnected signal then deletes it, through deleteLater
                    // because the socket is still emitting at that moment.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server_.serverPort())); }

private:
    QTcpServer server_;
    QByteArray body_;
};

// JSON written with single quotes, which need no escaping here.
QByteArray q(const char* text) { return QByteArray(text).replace('\'', '"'); }

UpdateRelease release(const QString& version, const std::optional<QString>& build = std::nullopt) {
    return {{version, build}, QUrl(QStringLiteral("https://quillory.app/download"))};
}

}  // namespace

class UpdatesTest : public QObject {
    Q_OBJECT

    FakeReader reader_;
    // Outcomes in the order they were reported. Background checks that find nothing add no entry,
    // so the size matters as much as the content.
    QList<Updates::Outcome> shown_;

    // Builds an updater whose installed version is 2.3 (41), the mark against which the answers in
    // checkCycle() are measured. It receives the address of reader_ and a callback that captures
    // this, so it must not outlive the test object.
    std::unique_ptr<Updates> configured() {
        return std::make_unique<Updates>(Updates::Configuration{
            QUrl(QStringLiteral("https://quillory.app/feed.json")), {QStringLiteral("2.3"), QStringLiteral("41")},
            &reader_, [this](const Updates::Outcome& outcome) { shown_.append(outcome); }});
    }

private slots:
    // Qt Test calls this before each test function and again for each data row. Settings outlast a
    // test: a flag that turns checks off would otherwise silence the background checks of a later
    // one.
    void init() {
        QSettings().clear();
        shown_.clear();
        reader_.feeds.clear();
    }

    void versionText_data() {
        QTest::addColumn<AppVersion>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << AppVersion{QStringLiteral("2.3"), QStringLiteral("41")} << "Version 2.3 (41)";
        // A missing part becomes a question mark in its own place, so the text keeps its shape
        // whichever part is unknown.
        QTest::newRow("no build") << AppVersion{QStringLiteral("2.3"), std::nullopt} << "Version 2.3 (?)";
        QTest::newRow("nothing") << AppVersion{} << "Version ? (?)";
    }
    void versionText() {
        QFETCH(AppVersion, version);
        QFETCH(QString, text);
        QCOMPARE(Updates::versionText(version), text);
    }

    void feed_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<AppVersion>("version");
        const QByteArray page = q("'url':'https://quillory.app/download'");
        QTest::newRow("text build") << q("{'version':'2.4','build':'45',") + page + "}" << true
                                    << AppVersion{QStringLiteral("2.4"), QStringLiteral("45")};
        // A whole number counts as a build even when written with a decimal point: 45.0 becomes
        // the text 45. The row with 4.5 has no whole form, and there the entire feed is refused
        // rather than just its build.
        QTest::newRow("number build") << q("{'version':'2.4','build':45.0,") + page + "}" << true
                                      << AppVersion{QStringLiteral("2.4"), QStringLiteral("45")};
        QTest::newRow("no build") << q("{'version':'2.4',") + page + "}" << true
                                  << AppVersion{QStringLiteral("2.4"), std::nullopt};
        QTest::newRow("fractional build") << q("{'version':'2.4','build':4.5,") + page + "}" << false << AppVersion{};
        QTest::newRow("no version") << "{" + page + "}" << false << AppVersion{};
        // The version is readable in this row and the next, and only the page address is at fault.
        // The feed is still refused, so such an address never gets into a release.
        QTest::newRow("script page") << (q("{'version':'2.4','url':'javascript:alert(1)'}")) << false
                                     << AppVersion{};
        QTest::newRow("file page") << (q("{'version':'2.4','url':'file:///usr/bin/quillory'}")) << false
                                   << AppVersion{};
        QTest::newRow("not an object") << QByteArray("[1]") << false << AppVersion{};
    }
    void feed() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(AppVersion, version);
        const auto parsed = parseUpdateFeed(json);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(parsed->version, version);
            QCOMPARE(parsed->downloadPage, QUrl(QStringLiteral("https://quillory.app/download")));
        } else {
            // A refusal has to carry a text, because error text is what a failed check reports as
            // its problem.
            QVERIFY(!parsed.error().isEmpty());
        }
    }

    void newer_data() {
        QTest::addColumn<UpdateRelease>("offered");
        QTest::addColumn<bool>("newer");
        // Version parts compare as numbers: 10 is more than 3, so 2.10 is newer than 2.3, although
        // it would sort first as text.
        QTest::newRow("higher version") << release(QStringLiteral("2.10")) << true;
        // The version decides before the build is looked at, so build 99 does not lift 2.2 above
        // 2.3 (41).
        QTest::newRow("lower version") << release(QStringLiteral("2.2"), QStringLiteral("99")) << false;
        QTest::newRow("same version, higher build") << release(QStringLiteral("2.3"), QStringLiteral("42")) << true;
        // A missing last part counts as zero, so 2.3.0 equals 2.3 and the builds decide: 41
        // against 41 is not newer.
        QTest::newRow("same version and build") << release(QStringLiteral("2.3.0"), QStringLiteral("41")) << false;
        QTest::newRow("same version, no build") << release(QStringLiteral("2.3")) << false;
        QTest::newRow("unreadable version") << release(QStringLiteral("next")) << false;
    }
    void newer() {
        QFETCH(UpdateRelease, offered);
        QFETCH(bool, newer);
        QCOMPARE(isNewerRelease(offered, {QStringLiteral("2.3"), QStringLiteral("41")}), newer);
        // When the installed version is unknown, no offered release counts as newer, not even the
        // rows that are newer than 2.3 (41).
        QVERIFY(!isNewerRelease(offered, {}));
    }

    void feedAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://quillory.app/feed.json" << true;
        // Plain http is accepted for the loopback address, where the traffic stays on the machine.
        // The next row has the same scheme with a public host and is refused.
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/feed.json" << true;
        QTest::newRow("plain http") << "http://quillory.app/feed.json" << false;
        QTest::newRow("file") << "file:///etc/feed.json" << false;
        QTest::newRow("empty") << "" << false;
    }
    void feedAddress() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(updateFeedAddress(text).has_value(), accepted);
    }

    void notConfigured() {
        // Under the test key even a set feed leaves updating off.
        QSettings().setValue(QLatin1StringView(Updates::feedURLKey), QStringLiteral("https://quillory.app/feed.json"));
        QVERIFY(!Updates::isConfigured());
        Updates application;
        QVERIFY(!application.canCheck());

        // This updater is given no feed but does get a recording reader and callback. The empty
        // lists below thus show that neither kind of check reached a request or a report.
        Updates updates(Updates::Configuration{std::nullopt, {}, &reader_, [this](const auto& o) { shown_.append(o); }});
        QSignalSpy changes(&updates, &Updates::canCheckChanged);
        updates.checkForUpdates();
        updates.checkInBackground();
        QVERIFY(!updates.canCheck());
        QCOMPARE(changes.count(), 0);
        QVERIFY(reader_.feeds.isEmpty());
        QVERIFY(shown_.isEmpty());
    }

    void automaticDownloadsKeepChecksOn() {
        QSettings().setValue(QLatin1StringView(Updates::automaticallyChecksKey), false);
        auto updates = configured();
        QVERIFY(!updates->automaticallyChecks());
        QVERIFY(!updates->automaticallyDownloads());
        QSignalSpy changes(updates.get(), &Updates::automaticallyDownloadsChanged);
        // Writing the download choice turns checks on even when the value written is false. The
        // download value was false already, so nothing changed and no signal is sent; the later
        // switch to true sends the first.
        updates->setAutomaticallyDownloads(false);
        QVERIFY(updates->automaticallyChecks());
        QVERIFY(!updates->automaticallyDownloads());
        QCOMPARE(changes.count(), 0);
        updates->setAutomaticallyDownloads(true);
        QVERIFY(updates->automaticallyDownloads());
        QCOMPARE(changes.count(), 1);
    }

    void checkCycle() {
        auto updates = configured();
        QVERIFY(updates->canCheck());
        QSignalSpy changes(updates.get(), &Updates::canCheckChanged);

        updates->checkForUpdates();
        QCOMPARE(reader_.feeds, QList<QUrl>{QUrl(QStringLiteral("https://quillory.app/feed.json"))});
        QVERIFY(!updates->canCheck());
        // A second check while one runs is dropped, and an unchanged state says nothing.
        updates->checkForUpdates();
        QCOMPARE(reader_.feeds.size(), 1);
        QCOMPARE(changes.count(), 1);

        reader_.answer(release(QStringLiteral("2.4")));
        QVERIFY(updates->canCheck());
        QCOMPARE(changes.count(), 2);
        // Two signals so far: false when the check began, true when the answer arrived. Index 1 is
        // the second of them.
        QCOMPARE(changes.at(1).at(0).toBool(), true);
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, Updates::Outcome::Kind::newer);
        QVERIFY(shown_[0].userInitiated);

        // The user hears that nothing is newer, or why checking failed.
        updates->checkForUpdates();
        reader_.answer(release(QStringLiteral("2.3"), QStringLiteral("41")));
        updates->checkForUpdates();
        reader_.answer(std::unexpected(QStringLiteral("Host not found")));
        QCOMPARE(shown_.size(), 3);
        QCOMPARE(shown_[1].kind, Updates::Outcome::Kind::upToDate);
        QCOMPARE(shown_[2].kind, Updates::Outcome::Kind::failed);
        QCOMPARE(shown_[2].problem, QStringLiteral("Host not found"));

        // A background check speaks up only with something newer.
        updates->checkInBackground();
        // A release of 2.3 without a build is not newer than 2.3 (41), so the list stays at three.
        reader_.answer(release(QStringLiteral("2.3")));
        QCOMPARE(shown_.size(), 3);
        updates->checkInBackground();
        reader_.answer(release(QStringLiteral("3.0")));
        QCOMPARE(shown_.size(), 4);
        QVERIFY(!shown_[3].userInitiated);

        // Turned off, automatic checks do not run.
        QSettings().setValue(QLatin1StringView(Updates::automaticallyChecksKey), false);
        // The updater existed before the setting was changed and still obeys it, so the flag has
        // to be read at the time of the check.
        updates->checkInBackground();
        // One request came from the first check, two from the user's later ones and two from the
        // background. The dropped check and the turned-off one add none.
        QCOMPARE(reader_.feeds.size(), 5);
    }

    void readsFeedOverLoopback() {
        FeedServer server(q("{'version':'2.4','build':45,'url':'https://quillory.app/download'}"));
        UpdateFeedReader reader;
        // Two layers: the outer optional tells whether an answer has come, the inner one whether
        // it is a release or an error.
        std::optional<Read> result;
        reader.read(server.url(), [&](Read read) { result = std::move(read); });
        QTRY_VERIFY(result.has_value());
        QVERIFY2(result->has_value(), qPrintable(result->has_value() ? QString() : result->error()));
        QCOMPARE((*result)->version, (AppVersion{QStringLiteral("2.4"), QStringLiteral("45")}));

        FeedServer huge(QByteArray(UpdateFeedReader::maximumFeedSize + 10, ' '));
        // Without the reset, the wait below would pass at once on the first server's answer.
        result.reset();
        reader.read(huge.url(), [&](Read read) { result = std::move(read); });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
    }
};

QUILLORY_TEST_MAIN(UpdatesTest)
#include "tst_updates.moc"
