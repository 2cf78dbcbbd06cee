#include "model/Continuation.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>
#include <memory>
#include <numeric>
#include <stdexcept>

using namespace quillory;

namespace {

// The value from a worker that waits for the next turn of the context's event loop: it cannot
// have finished before the step that started it returns.
QFuture<int> onAWorkerAfterThisTurn(QObject* context, int value) {
    auto gate = std::make_shared<QSemaphore>();
    QTimer::singleShot(0, context, [gate] { gate->release(); });
    return QtConcurrent::run([gate, value] {
        gate->acquire();
        return value;
    });
}

// Waits on the event loop until the future has finished, without pauses between turns.
bool finishes(const QFuture<void>& future) {
    if (future.isFinished()) return true;
    QFutureWatcher<void> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    return future.isFinished() || finished.wait(20000);
}

// A future that the test lets go of, finished or cancelled, when it wants.
struct HeldStep {
    QPromise<void> promise;
    HeldStep() { promise.start(); }
};

}  // namespace

// Steps of a list walked one after another on the context's thread: ready ones in a loop, a
// pending one waited for, in order, however long the list.
class WalkInOrderTest : public QObject {
    Q_OBJECT

private slots:
    void walksEveryStepInOrder_data();
    void walksEveryStepInOrder();
    void endsAtACancelledOrFailedStep_data();
    void endsAtACancelledOrFailedStep();
    void endsCancelledWhenTheContextGoes();
    void endsCancelledWhenAStepEndsTheContext();
};

void WalkInOrderTest::walksEveryStepInOrder_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("pendingEvery");  // every how many steps one waits on a worker; 0: none does
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("all ready") << 50'000 << 0;
    QTest::newRow("all pending") << 2'000 << 1;
    QTest::newRow("mixed") << 50'000 << 2'500;
    QTest::newRow("pending first and last") << 50'001 << 25'000;
}

void WalkInOrderTest::walksEveryStepInOrder() {
    QFETCH(int, count);
    QFETCH(int, pendingEvery);
    const auto pending = [pendingEvery](qsizetype index) { return pendingEvery > 0 && index % pendingEvery == 0; };
    QObject context;
    QList<qsizetype> started;
    QList<int> results;
    int overlaps = 0;
    int offThread = 0;
    bool waiting = false;
    const QFuture<void> walked = walkInOrder(&context, count, [&](qsizetype index) {
        started.append(index);
        if (waiting) ++overlaps;  // began before the step before it had ended
        if (QThread::currentThread() != context.thread()) ++offThread;
        if (!pending(index)) {
            results.append(int(index));
            return QtFuture::makeReadyFuture();
        }
        waiting = true;
        return thenOn(onAWorkerAfterThisTurn(&context, int(index)), &context, [&](int value) {
            waiting = false;
            results.append(value);
        });
    });
    // With nothing to wait for, the walk is done before it returns, as a ready thenOn is.
    const bool anyPending = count > 0 && pendingEvery > 0;
    QCOMPARE(walked.isFinished(), !anyPending);
    QVERIFY(finishes(walked));
    QVERIFY(!walked.isCanceled());

    QList<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    QCOMPARE(started, order);
    QCOMPARE(results, QList<int>(order.begin(), order.end()));
    QCOMPARE(overlaps, 0);
    QCOMPARE(offThread, 0);
}

void WalkInOrderTest::endsAtACancelledOrFailedStep_data() {
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("pending");
    QTest::newRow("cancelled at once") << false << false;
    QTest::newRow("cancelled after a wait") << false << true;
    QTest::newRow("failed at once") << true << false;
    QTest::newRow("failed after a wait") << true << true;
}

// As a thenOn chain ends at such a future: the steps after it never run.
void WalkInOrderTest::endsAtACancelledOrFailedStep() {
    QFETCH(bool, fails);
    QFETCH(bool, pending);
    QObject context;
    HeldStep held;
    const auto end = [&] {
        if (fails) held.promise.setException(std::make_exception_ptr(std::runtime_error("step failed")));
        else held.promise.future().cancel();
        held.promise.finish();
    };
    if (!pending) end();
    QList<qsizetype> started;
    const QFuture<void> walked = walkInOrder(&context, 10, [&](qsizetype index) {
        started.append(index);
        return index == 3 ? held.promise.future() : QtFuture::makeReadyFuture();
    });
    QCOMPARE(walked.isFinished(), !pending);
    if (pending) end();
    QVERIFY(finishes(walked));
    QVERIFY(walked.isCanceled());
    if (fails) QVERIFY_THROWS_EXCEPTION(std::runtime_error, QFuture<void>(walked).waitForFinished());
    QCOMPARE(started, (QList<qsizetype>{0, 1, 2, 3}));
}

// A context gone while a step waits: nothing more runs, and the walk ends cancelled.
void WalkInOrderTest::endsCancelledWhenTheContextGoes() {
    auto* context = new QObject;
    auto go = std::make_shared<QSemaphore>();
    QList<qsizetype> started;
    const QFuture<void> walked = walkInOrder(context, 5, [&](qsizetype index) -> QFuture<void> {
        started.append(index);
        if (index != 1) return QtFuture::makeReadyFuture();
        return QtConcurrent::run([go] { go->acquire(); });
    });
    QVERIFY(!walked.isFinished());
    delete context;
    go->release();
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(finishes(walked));
    QCoreApplication::processEvents();
    QVERIFY(walked.isCanceled());
    QCOMPARE(started, (QList<qsizetype>{0, 1}));
}

// A step that ends the walk's context itself (closing what the walk works for) and hands back
// work still pending: nothing more runs, nothing waits on the gone context, and the walk ends
// cancelled.
void WalkInOrderTest::endsCancelledWhenAStepEndsTheContext() {
    auto* context = new QObject;
    HeldStep held;
    QList<qsizetype> started;
    const QFuture<void> walked = walkInOrder(context, 5, [&](qsizetype index) -> QFuture<void> {
        started.append(index);
        if (index != 1) return QtFuture::makeReadyFuture();
        delete context;
        return held.promise.future();
    });
    held.promise.finish();
    QVERIFY(finishes(walked));
    QCoreApplication::processEvents();
    QVERIFY(walked.isCanceled());
    QCOMPARE(started, (QList<qsizetype>{0, 1}));
}

QTEST_GUILESS_MAIN(WalkInOrderTest)
#include "tst_walk_in_order.moc"
