#include "storage/PdfWorker.h"

#include "storage/SerialExecutor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quillory {

namespace {

// Every worker process of this process now running, so that quitting can end them all.
struct Running {
    std::mutex mutex;
    QSet<qint64> ids;
};

Running& running() {
    // Never destroyed: the handler at exit still reads it.
    static auto* all = new Running;
    return *all;
}

// The fields of a process's or thread's `stat` file from its state on; none when it cannot be read.
QList<QByteArray> statFields(const QString& path) {
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    // pid (name) state ppid …; the name may hold spaces and parentheses.
    const qsizetype name = line.lastIndexOf(')');
    return name < 0 ? QList<QByteArray>() : line.mid(name + 2).split(' ');
}

// Whether `id` is still a child of this process: a worker whose end nobody heard of (its thread
// gone) may have been reaped, and its number may be another's by now.
bool isOurChild(qint64 id) {
    const QList<QByteArray> fields = statFields(QStringLiteral("/proc/%1/stat").arg(id));
    return fields.size() > 1 && fields[0] != "Z" && fields[1].toLongLong() == ::getpid();
}

void endAllWorkers() {
    Running& all = running();
    const std::lock_guard lock(all.mutex);
    for (const qint64 id : std::as_const(all.ids))
        if (isOurChild(id)) ::kill(pid_t(id), SIGKILL);
}

void watchForQuit() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(endAllWorkers); });
    // Once per application object: tests make one after another.
    static QPointer<QCoreApplication> watched;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || watched == application) return;
    watched = application;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, &endAllWorkers, Qt::DirectConnection);
}

bool isExecutable(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The options' own executable; else quillory-pdf-worker beside the application's executable,
// where the build and the install put it; else the one this build made, for the programs run
// from the build tree. Empty when there is none.
QString executableFor(const PdfWorkerOptions& options) {
    if (!options.executable.isEmpty()) return isExecutable(options.executable) ? options.executable : QString();
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromUtf16(pdfworker::executableName));
        if (isExecutable(beside)) return beside;
    }
    const QString built = builtPdfWorkerPath();
    return isExecutable(built) ? built : QString();
}

StorageError previewFailed() { return StorageError::asset(AssetError::previewFailed); }

// What the threads of process `id` have spent running and ready to run while others had the
// processors (nanoseconds, the kernel's scheduler statistics; 0 where it keeps none).
struct ProcessorTimes {
    qint64 ran = 0;
    qint64 waited = 0;
};
ProcessorTimes processorTimes(qint64 id) {
    ProcessorTimes times;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(id));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedule(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (!schedule.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> fields = schedule.readAll().split(' ');
        if (fields.size() > 1) {
            times.ran += fields[0].toLongLong();
            times.waited += fields[1].toLongLong();
        }
    }
    return times;
}

// Whether a thread of process `id` is running or ready to run.
bool readyToRun(qint64 id) {
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(id));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (statFields(tasks.filePath(task + QStringLiteral("/stat"))).value(0) == "R") return true;
    return false;
}

constexpr int workerNiceness = 5;

// A killed process is left to end on its own and then deleted; only a thread that is not the
// window's waits for it.
void retire(QProcess* process) {
    process->kill();
    process->setParent(nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        process->waitForFinished(-1);
        delete process;
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

}  // namespace

PdfWorker::PdfWorker(PdfWorkerOptions options, int processes, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    for (int i = 0; i < std::max(1, processes); ++i) {
        auto slot = std::make_unique<Slot>();
        slot->timer = new QTimer(this);
        slot->timer->setSingleShot(true);
        Slot* s = slot.get();
        connect(slot->timer, &QTimer::timeout, this, [this, s] { timeUp(*s); });
        slots_.push_back(std::move(slot));
    }
}

PdfWorker::~PdfWorker() {
    for (auto& slot : slots_) {
        if (!slot->process) continue;
        disconnect(slot->process, nullptr, this, nullptr);
        retire(std::exchange(slot->process, nullptr));
    }
}

QList<qint64> PdfWorker::runningProcesses() {
    Running& all = running();
    const std::lock_guard lock(all.mutex);
    all.ids.removeIf([](qint64 id) { return !isOurChild(id); });
    return QList<qint64>(all.ids.begin(), all.ids.end());
}

QFuture<PdfWorker::Result> PdfWorker::send(const PdfWorkerRequest& request, Priority priority) {
    Job job{pdfworker::frame(pdfworker::encode(request)), std::make_shared<QPromise<Result>>()};
    QFuture<Result> future = job.promise->future();
    job.promise->start();
    if (priority == Priority::first) queue_.push_front(std::move(job));
    else queue_.push_back(std::move(job));
    dispatch();
    return future;
}

void PdfWorker::dispatch() {
    // Failed once the slots have been walked: a caller's continuation may send again, and that
    // walks them afresh.
    std::vector<std::shared_ptr<QPromise<Result>>> failed;
    const auto anyProcess = [this] { return std::ranges::any_of(slots_, [](const auto& s) { return s->process; }); };
    for (auto& slot : slots_) {
        while (!slot->job) {
            while (!queue_.empty() && queue_.front().promise->isCanceled()) {
                queue_.front().promise->finish();
                queue_.pop_front();
            }
            if (queue_.empty()) break;
            if (!slot->process && !start(*slot)) {
                // A worker still running serves the waiting requests in turn; with none, no
                // request may wait for a start that is not coming. The next request tries again.
                if (anyProcess()) break;
                for (Job& job : queue_) failed.push_back(std::move(job.promise));
                queue_.clear();
                break;
            }
            slot->job = std::move(queue_.front());
            queue_.pop_front();
            slot->process->write(slot->job->frame);
            const ProcessorTimes times = processorTimes(slot->process->processId());
            slot->ran = times.ran;
            slot->waited = times.waited;
            slot->sinceJob.start();
            slot->timer->start(options_.timeLimit);
        }
    }
    for (const auto& promise : failed) finishWith(*promise, Result(std::unexpected(previewFailed())));
}

bool PdfWorker::start(Slot& slot) {
    const QString program = executableFor(options_);
    if (program.isEmpty()) return false;
    watchForQuit();
    auto* process = new QProcess(this);
    process->setProgram(program);
    // What the engine says goes to our standard error; its standard output is the reply channel.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const rlim_t memory = rlim_t(std::max<qint64>(options_.memoryLimit, 0));
    const pid_t parent = ::getpid();
    const bool yields = options_.yields;
    // In the child before the worker runs, so that no moment of it goes unbounded.
    process->setChildProcessModifier([memory, parent, yields] {
        // Ended by the kernel when the thread that started it ends, however this process ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        const rlimit space{memory, memory};
        ::setrlimit(RLIMIT_AS, &space);
        // A worker that ends on its memory limit leaves no core behind.
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        // Pages may wait a moment on a busy machine; the window's own thread may not.
        if (yields) ::setpriority(PRIO_PROCESS, 0, workerNiceness);
    });
    Slot* s = &slot;
    connect(process, &QProcess::readyReadStandardOutput, this, [this, s, process] {
        if (s->process == process) received(*s);
    });
    // Queued: a failed start reports while start() still runs.
    connect(process, &QProcess::finished, this, [this, s, process] {
        if (s->process == process) endProcess(*s);
    }, Qt::QueuedConnection);
    connect(process, &QProcess::errorOccurred, this, [this, s, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && s->process == process) endProcess(*s);
    }, Qt::QueuedConnection);
    // The id is gone from the process object once it has finished.
    const auto id = std::make_shared<qint64>(0);
    connect(process, &QProcess::started, process, [id, process] {
        Running& all = running();
        const std::lock_guard lock(all.mutex);
        *id = process->processId();
        all.ids.insert(*id);
    });
    connect(process, &QProcess::finished, process, [id] {
        Running& all = running();
        const std::lock_guard lock(all.mutex);
        all.ids.remove(*id);
    });
    slot.process = process;
    slot.inbox.clear();
    ++processesStarted_;
    process->start(QIODevice::ReadWrite);
    return true;
}

void PdfWorker::received(Slot& slot) {
    // Each reply is read into one buffer made for its whole frame once its length is known, and
    // decoded where it lies: a page's picture is never copied after it is read, since every copy
    // is fresh memory of a whole page that this thread's turn pays for.
    QProcess* process = slot.process;
    while (process && slot.process == process && process->bytesAvailable() > 0) {
        qsizetype wanted = 4;
        const bool lengthKnown = slot.inbox.size() >= 4;
        if (lengthKnown) {
            const quint32 length = qFromBigEndian<quint32>(slot.inbox.constData());
            // A length no frame of ours has: no worker of ours talking.
            if (length > pdfworker::maxFrameLength) return endProcess(slot);
            wanted += qsizetype(length);
            if (slot.inbox.capacity() < wanted) slot.inbox.reserve(wanted);
        }
        const qsizetype had = slot.inbox.size();
        const qint64 asked = std::min<qint64>(process->bytesAvailable(), wanted - had);
        if (asked > 0) {
            slot.inbox.resize(had + qsizetype(asked));
            const qint64 got = process->read(slot.inbox.data() + had, asked);
            slot.inbox.resize(had + qsizetype(std::max<qint64>(got, 0)));
            if (got <= 0) break;
        }
        if (!lengthKnown || slot.inbox.size() < wanted) continue;
        const QByteArray frame = std::exchange(slot.inbox, QByteArray());
        const auto reply = pdfworker::decodeReply(frame, 4);
        // A reply nobody asked for, or one that does not read, is no worker of ours talking.
        if (!reply || !slot.job) return endProcess(slot);
        if (reply->error) finishJob(slot, std::unexpected(StorageError::asset(*reply->error)));
        else finishJob(slot, std::move(*reply));
    }
    dispatch();
}

void PdfWorker::timeUp(Slot& slot) {
    // The worker yields to every other program: on a busy machine an ordinary page waits its turn,
    // and the limit is for the engine's own time, not for the turns it waited.
    if (slot.process && slot.job) {
        const qint64 id = slot.process->processId();
        const ProcessorTimes times = processorTimes(id);
        // The kernel counts a wait only once the thread runs again: while the worker is ready to
        // run, the time it has neither run nor been counted waiting is a wait still going on, and
        // its own time is what it ran.
        const qint64 spent = readyToRun(id) ? times.ran - slot.ran
                                            : slot.sinceJob.nsecsElapsed() - (times.waited - slot.waited);
        const qint64 left = std::chrono::nanoseconds(options_.timeLimit).count() - spent;
        if (left >= 1'000'000) return slot.timer->start(std::chrono::milliseconds(left / 1'000'000));
    }
    endProcess(slot);
}

void PdfWorker::finishJob(Slot& slot, Result result) {
    slot.timer->stop();
    if (!slot.job) return;
    const std::shared_ptr<QPromise<Result>> promise = std::move(slot.job->promise);
    slot.job.reset();
    finishWith(*promise, std::move(result));
}

void PdfWorker::endProcess(Slot& slot) {
    slot.timer->stop();
    if (QProcess* process = std::exchange(slot.process, nullptr)) {
        disconnect(process, nullptr, this, nullptr);
        retire(process);
    }
    slot.inbox.clear();
    if (slot.job) finishJob(slot, std::unexpected(previewFailed()));
    dispatch();
}

}  // namespace quillory
