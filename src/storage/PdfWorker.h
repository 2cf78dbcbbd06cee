#pragma once

#include "storage/PdfWorkerOptions.h"
#include "storage/PdfWorkerProtocol.h"
#include "storage/StorageError.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QProcess;
class QTimer;

namespace quillory {

// The PDF engine's work for one owner, in worker processes of our own (quillory-pdf-worker):
// the engine takes a process-wide lock and may spin or swallow memory on a hostile file, so it
// runs where a request that outlasts its time or address-space limit can be ended with its
// process, leaving this process, its other documents and its memory untouched. Requests queue
// and run one per process at a time; a process is started on demand, kept for the next request
// and replaced once ended. When none runs and none can be started, every waiting request fails
// (none waits for a start that is not coming) and the next request tries again. Nothing here
// waits: replies come on the owner's thread, which needs an event loop. Workers die with the
// thread that started them, and every live one is ended when the application quits.
class PdfWorker : public QObject {
    Q_OBJECT
public:
    using Result = StorageResult<PdfWorkerReply>;
    enum class Priority { normal, first };

    // `processes`: how many requests may run at once, each in a process of its own.
    explicit PdfWorker(PdfWorkerOptions options, int processes = 1, QObject* parent = nullptr);
    // Ends the processes; requests not answered end cancelled.
    ~PdfWorker() override;

    const PdfWorkerOptions& options() const { return options_; }

    // Called on the owner's thread. An answer the engine gave as an AssetError ends as that
    // error; a request past its limits, a worker that could not start or that ended without an
    // answer, ends as previewFailed. A request cancelled before it was sent is dropped.
    QFuture<Result> send(const PdfWorkerRequest& request, Priority priority = Priority::normal);

    // How many processes this has started so far.
    int processesStarted() const { return processesStarted_; }

    // The process ids of every worker of this process now running.
    static QList<qint64> runningProcesses();

private:
    struct Job {
        QByteArray frame;
        std::shared_ptr<QPromise<Result>> promise;
    };
    struct Slot {
        QProcess* process = nullptr;
        QByteArray inbox;
        std::optional<Job> job;
        QTimer* timer = nullptr;
        // What the process had run and waited for a processor (nanoseconds) as its job began,
        // and the time since.
        qint64 ran = 0;
        qint64 waited = 0;
        QElapsedTimer sinceJob;
    };

    void dispatch();
    bool start(Slot& slot);
    void received(Slot& slot);
    // The job's time is up, less what it spent waiting for a processor, which it is given again.
    void timeUp(Slot& slot);
    void finishJob(Slot& slot, Result result);
    // Stops the slot's process (killed when still running) and fails its job.
    void endProcess(Slot& slot);

    PdfWorkerOptions options_;
    std::deque<Job> queue_;
    std::vector<std::unique_ptr<Slot>> slots_;
    int processesStarted_ = 0;
};

}  // namespace quillory
