/*
 * Buffers usage events in memory and posts them to a web service in compressed JSON batches.
 * capture builds an event and appends it to queue_, flush moves the oldest ones to inFlightEvents_
 * and posts them, and onBatchFinished either forgets them or puts them back in front. inFlight_
 * guards this cycle: while it is set, no second batch starts. setup must run before capture,
 * because a client that is not enabled drops its events. A long enough queue, the timer, a crash
 * report and the quitting application all lead to flush.
 */
#include "platform/AnalyticsClient.h"

#include "platform/CrashReporter.h"
#include "platform/ServiceAddress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUuid>

#include <zlib.h>

namespace quillory {

namespace {

// Upper bound for one request, whatever flushAt says: with 250 events waiting, flushAndWait posts
// 100, 100 and 50, each after the answer to the one before.
constexpr int batchLimit = 100;

QByteArray gzipped(const QByteArray& data) {
    z_stream stream{};
    // 15 window bits plus 16 asks zlib for a gzip wrapper instead of a zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // deflateBound gives the worst-case size for this stream, so the single deflate call below has
    // room to finish and needs no output loop. The buffer is cut to the real length afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    // Only Z_STREAM_END means that the whole input was written. The result is checked after
    // deflateEnd so that zlib's state is released on failure too.
    return result == Z_STREAM_END ? out : QByteArray();
}

// Keeps a path prefix of the host and avoids doubled slashes: "/ingest//" is cut to "/ingest" and
// becomes "/ingest/batch/", while an empty path becomes "/batch/".
QUrl batchEndpoint(const QUrl& host) {
    QUrl url = host;
    QString path = url.path();
    while (path.endsWith(u'/')) path.chop(1);
    url.setPath(path + QStringLiteral("/batch/"));
    return url;
}

QString newAnonymousID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString timestampNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

}  // namespace

AnalyticsClient& AnalyticsClient::shared() {
    // The QPointer turns null when the client is deleted, so the post routine below can run delete
    // on it even if something else destroyed the client first.
    static QPointer<AnalyticsClient> client;
    if (!client) {
        client = new AnalyticsClient(QCoreApplication::instance());
        // The client goes while the application still stands: left to the application's own
        // children, its network manager waits for a worker thread that may still deliver an event
        // into an application already half gone, and the quit ends in a crash.
        qAddPostRoutine([] { delete client.data(); });
    }
    return *client;
}

// The anonymous ID is random and held only in memory, so each new client starts as a new unknown
// user until identify is called.
AnalyticsClient::AnalyticsClient(QObject* parent)
    : QObject(parent), distinctID_(newAnonymousID()), network_(new QNetworkAccessManager(this)) {
    connect(&flushTimer_, &QTimer::timeout, this, &AnalyticsClient::flush);
    // A short session may never reach a batch or the timer: what waits goes out at quit.
    if (const QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flushAndWait(configuration_.quitFlushLimit); });
}

AnalyticsClient::~AnalyticsClient() = default;

QString AnalyticsClient::crashReportFileName() { return QStringLiteral("crash-report.txt"); }

void AnalyticsClient::setup(const AnalyticsConfiguration& configuration) {
    configuration_ = configuration;
    // Both conditions are needed. capture and flush test this flag first, so a missing key or a
    // refused address stops queueing as well as sending.
    enabled_ = !configuration.projectKey.isEmpty() && isSecureServiceAddress(configuration.host);
    optedOut_ = configuration.optOut;
    queue_.clear();
    dropInFlight();

    // Stopped unconditionally, so that a timer from an earlier set-up does not live on when the
    // new one is disabled or has a zero interval.
    flushTimer_.stop();
    if (enabled_ && configuration.flushInterval.count() > 0) {
        flushTimer_.start(configuration.flushInterval);
    }

    if (configuration.dataFolder.isEmpty()) {
        CrashReporter::uninstall();
        return;
    }
    const QString reportPath = QDir(configuration.dataFolder).filePath(crashReportFileName());
    const bool tracksErrors = enabled_ && configuration.errorTrackingAutoCapture;
    if (tracksErrors) {
        // Sent once set-up is over, so that the opt-out choice and the default properties
        // applied right after set-up hold for it too.
        QTimer::singleShot(0, this, [this, reportPath] { sendCrashReport(reportPath); });
        QDir().mkpath(configuration.dataFolder);
        CrashReporter::install(reportPath, configuration.appVersion);
    } else {
        (void)CrashReporter::takePending(reportPath);
        CrashReporter::uninstall();
    }
}

// The report is taken before capture decides about it, so an opted-out user's report is used up
// without being sent. The flush at the end posts it without waiting for flushAt events.
void AnalyticsClient::sendCrashReport(const QString& reportPath) {
    const auto report = CrashReporter::takePending(reportPath);
    if (!report) return;
    capture(QStringLiteral("$exception"),
            {{QStringLiteral("$exception_type"), report->signalName()},
             {QStringLiteral("$exception_level"), QStringLiteral("fatal")},
             {QStringLiteral("$exception_message"), QStringLiteral("Fatal signal %1").arg(report->signalName())},
             {QStringLiteral("version"), report->version},
             {QStringLiteral("backtrace"), report->frames}});
    flush();
}

void AnalyticsClient::optIn() { optedOut_ = false; }

// A batch already posted is left to finish. If it fails, onBatchFinished sees optedOut_ and does
// not put its events back.
void AnalyticsClient::optOut() {
    optedOut_ = true;
    queue_.clear();
}

void AnalyticsClient::registerProperties(const QVariantMap& properties) {
    for (auto it = properties.begin(); it != properties.end(); ++it) registered_.insert(it.key(), it.value());
}

void AnalyticsClient::capture(const QString& event, const QVariantMap& properties) {
    if (!enabled_ || optedOut_) return;

    // Later inserts win: registered properties come first, then the event's own, then the fields
    // the client sets itself. A caller therefore cannot replace distinct_id through a property of
    // that name.
    QVariantMap all = registered_;
    for (auto it = properties.begin(); it != properties.end(); ++it) all.insert(it.key(), it.value());
    all.insert(QStringLiteral("distinct_id"), distinctID_);
    if (!configuration_.geoIPEnabled) all.insert(QStringLiteral("$geoip_disable"), true);
    using Profiles = AnalyticsConfiguration::PersonProfiles;
    // With identifiedOnly, events captured before identify carry false and those after it carry
    // true, until reset clears identified_.
    const bool profile = configuration_.personProfiles == Profiles::always
                         || (configuration_.personProfiles == Profiles::identifiedOnly && identified_);
    all.insert(QStringLiteral("$process_person_profile"), profile);

    // The uuid and timestamp are fixed here, not when sending, so an event that is posted again
    // after a failure keeps both. Only the batch's sent_at is new on each attempt.
    queue_.append(QJsonObject{
        {QStringLiteral("event"), event},
        {QStringLiteral("properties"), QJsonObject::fromVariantMap(all)},
        {QStringLiteral("timestamp"), timestampNow()},
        {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    });
    trimQueue();
    if (queue_.size() >= configuration_.flushAt) flush();
}

void AnalyticsClient::identify(const QString& distinctID) {
    // Repeating the current ID is ignored, so callers may identify on every start without
    // producing more events.
    if (distinctID.isEmpty() || (identified_ && distinctID == distinctID_)) return;
    const QString previous = distinctID_;
    const bool wasAnonymous = !identified_;
    // The identity changes before capture runs, so the $identify event already carries the new ID.
    // The old one travels along only if it was anonymous; a switch from one known user to another
    // does not link the two.
    distinctID_ = distinctID;
    identified_ = true;
    QVariantMap properties;
    if (wasAnonymous) properties.insert(QStringLiteral("$anon_distinct_id"), previous);
    capture(QStringLiteral("$identify"), properties);
}

// Events already queued keep the identity and properties they were captured with, because capture
// copied both into them.
void AnalyticsClient::reset() {
    distinctID_ = newAnonymousID();
    identified_ = false;
    registered_.clear();
}

void AnalyticsClient::flush() {
    if (!enabled_ || optedOut_ || inFlight_ || queue_.isEmpty()) return;

    // The events are kept here until the answer comes, so that a failed batch can return to the
    // queue. Meanwhile pendingEvents does not show them.
    inFlightEvents_ = queue_.mid(0, batchLimit);
    queue_.remove(0, inFlightEvents_.size());
    QJsonArray batch;
    for (const auto& event : std::as_const(inFlightEvents_)) batch.append(event);
    const QJsonObject body{
        {QStringLiteral("api_key"), configuration_.projectKey},
        {QStringLiteral("batch"), batch},
        {QStringLiteral("sent_at"), timestampNow()},
    };

    QNetworkRequest request(batchEndpoint(configuration_.host));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Content-Encoding", "gzip");
    // A stalled transfer is aborted after 30 seconds and still ends in finished, so inFlight_
    // cannot block later batches for good.
    request.setTransferTimeout(30'000);
    inFlight_ = network_->post(request, gzipped(QJsonDocument(body).toJson(QJsonDocument::Compact)));
    connect(inFlight_, &QNetworkReply::finished, this, &AnalyticsClient::onBatchFinished);
}

bool AnalyticsClient::flushAndWait(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    // Wakes the wait below at the deadline when nothing else comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // Forgets a failure from before this call, so that the waiting events get at least one
    // attempt.
    lastBatchDelivered_ = true;
    // Handlers run by processEvents may capture, opt out or set up again, so the state is read
    // afresh on each pass.
    while (enabled_ && !optedOut_ && (inFlight_ || !queue_.isEmpty())) {
        if (!inFlight_) {
            // A batch the service did not take would only be refused or time out again.
            if (!lastBatchDelivered_) break;
            flush();
        }
        // Tested after flush, so even a limit of zero posts one batch, though without waiting for
        // its answer.
        if (deadline.hasExpired()) break;
        // Events are processed here rather than in a nested loop, which would not run once the
        // main loop has been told to quit.
        wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return !inFlight_ && queue_.isEmpty();
}

void AnalyticsClient::onBatchFinished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) return;
    reply->deleteLater();
    // A reply given up by dropInFlight also arrives here. It is freed above but must not touch the
    // batch that may have replaced it.
    if (reply != inFlight_) return;
    inFlight_ = nullptr;
    // Emptied before any further flush, which fills inFlightEvents_ with the next batch.
    QList<QJsonObject> sent = std::exchange(inFlightEvents_, {});

    // Without an HTTP answer the attribute is missing and toInt gives 0, which the retry test
    // below reads as an unreachable service.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool delivered = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    lastBatchDelivered_ = delivered;
    // Unreachable or busy service: keep the batch for the next flush. A refused batch
    // would be refused again, so it is dropped.
    const bool retry = !delivered && (status == 0 || status == 429 || status >= 500);
    if (retry && !optedOut_) {
        // The returned events are older than the queued ones, so they go in front. This keeps the
        // order of capture and makes them the first that trimQueue drops.
        queue_ = sent + queue_;
        trimQueue();
        return;
    }
    if (queue_.size() >= configuration_.flushAt) flush();
}

void AnalyticsClient::trimQueue() {
    // At least one event is kept even if maxQueueSize is zero or negative. With a limit of 1000
    // and 1003 waiting, the three at the front, the oldest, go.
    const qsizetype excess = queue_.size() - qMax(1, configuration_.maxQueueSize);
    if (excess > 0) queue_.remove(0, excess);
}

void AnalyticsClient::dropInFlight() {
    inFlightEvents_.clear();
    if (QNetworkReply* reply = inFlight_) {
        // Cleared before abort, because abort emits finished at once and onBatchFinished would
        // otherwise treat this reply as the current one.
        inFlight_ = nullptr;
        reply->abort();
    }
}

}  // namespace quillory
