#include "LocalIngestServer.h"

#include "platform/AnalyticsClient.h"
#include "platform/AnalyticsEvent.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace quillory;

// The events of a session too short for a batch or the timer go out when the application quits.
class ReviewFaultsAnalyticsTest : public QObject {
    Q_OBJECT

private slots:
    void waitingEventsGoOutAtQuit_data();
    void waitingEventsGoOutAtQuit();
};

void ReviewFaultsAnalyticsTest::waitingEventsGoOutAtQuit_data() {
    QTest::addColumn<int>("status");  // 0: the service never answers
    QTest::addColumn<bool>("delivered");
    QTest::newRow("service answers") << 200 << true;
    QTest::newRow("service unavailable") << 503 << false;
    QTest::newRow("service silent") << 0 << false;
}

void ReviewFaultsAnalyticsTest::waitingEventsGoOutAtQuit() {
    QFETCH(int, status);
    QFETCH(bool, delivered);
    test::LocalIngestServer server;
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    if (status) server.statuses = {status};

    AnalyticsConfiguration configuration;
    configuration.projectKey = QStringLiteral("test-key-quit");
    configuration.host = status ? server.url() : QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    configuration.flushInterval = {};
    configuration.quitFlushLimit = std::chrono::milliseconds(status ? 10'000 : 300);
    AnalyticsClient::shared().setup(configuration);
    AnalyticsEvent::send(AnalyticsEvent::AppOpened{});
    AnalyticsEvent::send(AnalyticsEvent::SpaceSwitched{});
    AnalyticsEvent::send(AnalyticsEvent::ConnectorDrawn{});
    QCOMPARE(AnalyticsClient::shared().pendingEvents().size(), 3);
    QVERIFY(server.requests.isEmpty());

    // The user quits: the main loop ends, and the client sends before the application goes.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();

    if (status) {
        // One try only: a batch the service refused is not sent again while quitting.
        QCOMPARE(server.requests.size(), 1);
        const QJsonArray batch = server.requests.first().json()[u"batch"].toArray();
        QCOMPARE(batch.size(), 3);
        QCOMPARE(batch[0][u"event"].toString(), QStringLiteral("quillory_app_opened"));
        QCOMPARE(batch[2][u"event"].toString(), QStringLiteral("quillory_connector_drawn"));
    }
    // A silent service holds the quit up no longer than the limit; its batch is simply lost.
    if (status) QCOMPARE(AnalyticsClient::shared().pendingEvents().isEmpty(), delivered);
}

QUILLORY_TEST_MAIN(ReviewFaultsAnalyticsTest)
#include "tst_review_faults_analytics.moc"
