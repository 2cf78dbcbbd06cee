#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace quillory {

// How the analytics client is set up. The client captures nothing by itself (no life-cycle
// events, screen views or instrumentation of other code) except, when error tracking is on,
// reports of fatal crashes.
struct AnalyticsConfiguration {
    enum class PersonProfiles { always, identifiedOnly, never };

    // The service's project key. Empty means analytics are off: nothing is queued or sent.
    QString projectKey;
    // Base address of the ingestion endpoint: https, or plain http on the loopback address.
    // Any other address leaves analytics off.
    QUrl host;
    bool geoIPEnabled = true;
    PersonProfiles personProfiles = PersonProfiles::identifiedOnly;
    bool errorTrackingAutoCapture = false;
    bool optOut = false;

    // Written into crash reports.
    QString appVersion;
    // Where a crash report waits for the next start.
    QString dataFolder;

    // A batch goes out once this many events wait, or at every interval (zero: no timer).
    int flushAt = 20;
    std::chrono::milliseconds flushInterval{30'000};
    // Past this many waiting events (an unreachable service) the oldest are dropped.
    int maxQueueSize = 1000;
    // When the application quits, the waiting events get at most this long to go out.
    std::chrono::milliseconds quitFlushLimit{2'000};
};

// Our small usage-analytics client: captured events are queued with the registered
// properties and posted in batches, as gzip-compressed JSON, to the ingestion endpoint.
// Lives on the main thread; the network work is asynchronous.
class AnalyticsClient : public QObject {
    Q_OBJECT

public:
    // The one client that the application's send path uses.
    static AnalyticsClient& shared();

    explicit AnalyticsClient(QObject* parent = nullptr);
    ~AnalyticsClient() override;

    // (Re)configures the client. Waiting events of an earlier set-up are dropped. A crash
    // report left by the previous run is sent once (when the client is on, error tracking is
    // on and the user has not opted out by then) and removed either way.
    void setup(const AnalyticsConfiguration& configuration);
    bool isSetUp() const { return enabled_; }

    void optIn();
    // Also drops every event still waiting to be sent.
    void optOut();
    bool isOptedOut() const { return optedOut_; }

    // Properties added to every event captured from now on (the event's own win on a clash).
    void registerProperties(const QVariantMap& properties);

    // Queues an event; dropped while opted out or not set up.
    void capture(const QString& event, const QVariantMap& properties);

    // Ties later events to a known user (and the anonymous history to that user).
    void identify(const QString& distinctID);
    // Forgets the identity and the registered properties; later events are anonymous.
    void reset();
    QString distinctID() const { return distinctID_; }

    // Sends waiting events now (one batch at a time).
    void flush();
    // Sends every waiting event, batch after batch, handling the thread's events until the
    // service has answered or `limit` has passed; true when nothing was left unsent. Gives up
    // early on a batch the service did not take. Runs when the application quits.
    bool flushAndWait(std::chrono::milliseconds limit);

    // Events captured and not yet handed to the network.
    const QList<QJsonObject>& pendingEvents() const { return queue_; }

    static QString crashReportFileName();

private:
    void onBatchFinished();
    void sendCrashReport(const QString& reportPath);
    void dropInFlight();
    void trimQueue();

    AnalyticsConfiguration configuration_;
    bool enabled_ = false;
    bool optedOut_ = false;
    QVariantMap registered_;
    QString distinctID_;
    bool identified_ = false;
    QList<QJsonObject> queue_;
    QList<QJsonObject> inFlightEvents_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> inFlight_;
    bool lastBatchDelivered_ = true;
    QTimer flushTimer_;
};

}  // namespace quillory
