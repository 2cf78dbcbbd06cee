/*
 * Keeps secrets by key behind futures, either in a hash or in the desktop keyring through
 * QtKeychain. The memory store answers with futures that are already finished. The keyring store
 * sends its three operations through runJob, which starts a job and completes the future from the
 * job's finished signal. Failures become plain results, none or false, and the first one in the
 * process is also logged.
 */
#include "platform/SecretStore.h"

#include "model/Log.h"

#include <QPromise>
#include <memory>
#include <qt6keychain/keychain.h>

namespace quillory {

QFuture<std::optional<QByteArray>> MemorySecretStore::read(const QString& key) {
    const auto found = entries_.constFind(key);
    // A stored empty secret comes back as an empty array, which differs from none for a missing
    // key.
    return QtFuture::makeReadyFuture(found == entries_.cend() ? std::nullopt : std::optional<QByteArray>(*found));
}

QFuture<bool> MemorySecretStore::write(const QString& key, const QByteArray& secret) {
    entries_.insert(key, secret);
    return QtFuture::makeReadyFuture(true);
}

QFuture<bool> MemorySecretStore::remove(const QString& key) {
    entries_.remove(key);
    return QtFuture::makeReadyFuture(true);
}

namespace {

// Said once per run: the reason never holds the secret.
void reportKeyringProblem(const QString& reason) {
    // The flag is set by the first report, so a failed read followed by a failed write logs one
    // line.
    static bool reported = false;
    if (std::exchange(reported, true)) return;
    logLine(QStringLiteral("The keyring cannot keep the sign-in (%1); it lasts until Quillory quits.").arg(reason));
}

// Runs one keychain job and turns its outcome into a future. `finish` maps the finished job,
// failed or not, to the result, so the future carries an error as a value and not as an exception.
template <typename Job, typename Result, typename Finish>
QFuture<Result> runJob(const QString& service, const QString& key, Finish finish,
                       const std::function<void(Job&)>& prepare = {}) {
    // QPromise cannot be copied, so a shared pointer lets the slot hold it until the job has
    // finished.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    auto* job = new Job(service);
    // The job deletes itself after finished, so nobody else may keep or delete the pointer.
    job->setAutoDelete(true);
    // Without a keyring the job must fail here; the fallback would let QtKeychain store the secret
    // unencrypted in settings.
    job->setInsecureFallback(false);
    job->setKey(key);
    // Runs before the job starts and before this function returns, which is why write's `prepare`
    // may hold the secret by reference.
    if (prepare) prepare(*job);
    QObject::connect(job, &QKeychain::Job::finished, job, [promise, finish](QKeychain::Job* done) {
        promise->addResult(finish(static_cast<Job&>(*done)));
        promise->finish();
    });
    job->start();
    return future;
}

}  // namespace

KeyringSecretStore::KeyringSecretStore(QString service) : service_(std::move(service)) {}

QFuture<std::optional<QByteArray>> KeyringSecretStore::read(const QString& key) {
    return runJob<QKeychain::ReadPasswordJob, std::optional<QByteArray>>(
        service_, key, [](QKeychain::ReadPasswordJob& job) -> std::optional<QByteArray> {
            if (job.error() == QKeychain::NoError) return job.binaryData();
            // A missing entry is the normal state before the first sign-in, so it gives none
            // without a log line.
            if (job.error() != QKeychain::EntryNotFound) reportKeyringProblem(job.errorString());
            return std::nullopt;
        });
}

QFuture<bool> KeyringSecretStore::write(const QString& key, const QByteArray& secret) {
    return runJob<QKeychain::WritePasswordJob, bool>(
        service_, key,
        [](QKeychain::WritePasswordJob& job) {
            if (job.error() != QKeychain::NoError) reportKeyringProblem(job.errorString());
            return job.error() == QKeychain::NoError;
        },
        [&secret](QKeychain::WritePasswordJob& job) { job.setBinaryData(secret); });
}

QFuture<bool> KeyringSecretStore::remove(const QString& key) {
    return runJob<QKeychain::DeletePasswordJob, bool>(service_, key, [](QKeychain::DeletePasswordJob& job) {
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            reportKeyringProblem(job.errorString());
        // Removal is judged by its end state: an entry that was not there counts as removed, so
        // removing twice gives true both times.
        return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    });
}

}  // namespace quillory
