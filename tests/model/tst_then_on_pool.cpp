#include "model/Continuation.h"
#include "model/WorkerPool.h"

#include <QCoreApplication>
#include <QPromise>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>
#include <atomic>

using namespace quillory;

// Work that follows a future on a pool thread, as QFuture::then(QtFuture::Launch::Async, …) did,
// without attaching anything to the future.
class ThenOnPoolTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnAPoolThreadWithTheResult_data() {
        QTest::addColumn<bool>("alreadyFinished");
        QTest::newRow("finishing later") << false;
        QTest::newRow("finished before") << true;
    }
    void runsOnAPoolThreadWithTheResult() {
        QFETCH(bool, alreadyFinished);
        QObject context;
        QPromise<int> later;
        later.start();
        const QFuture<int> parent = alreadyFinished ? QtFuture::makeReadyFuture(20) : later.future();
        std::atomic<QThread*> ranOn = nullptr;
        const QFuture<int> result = thenOnPool(parent, &context, [&ranOn](int value) {
            ranOn = QThread::currentThread();
            return value * 2 + 2;
        });
        later.addResult(20);
        later.finish();
        QTRY_VERIFY(result.isFinished());
        QCOMPARE(result.result(), 42);
        QVERIFY(ranOn.load());
        QVERIFY(ranOn.load() != QCoreApplication::instance()->thread());
        // Not on Qt's global pool, whose workers the raster engine waits for as it paints.
        QVERIFY(!QThreadPool::globalInstance()->contains(ranOn.load()));
        QVERIFY(generalWorkers()->contains(ranOn.load()));
    }

    // As QFuture::then: a cancelled parent is not continued and cancels what follows, a failed
    // one passes its exception on; once the context has gone nothing runs and the result ends
    // cancelled.
    void cancelledFailedAndOrphanedParents() {
        QObject context;
        std::atomic<int> ran = 0;
        QPromise<int> cancelled;
        cancelled.start();
        const QFuture<void> afterCancel = thenOnPool(cancelled.future(), &context, [&ran](int) { ++ran; });
        cancelled.future().cancel();
        cancelled.finish();
        QTRY_VERIFY(afterCancel.isFinished());
        QVERIFY(afterCancel.isCanceled());

        QFuture<int> failing = QtConcurrent::run([]() -> int { throw QUnhandledException(); });
        const QFuture<int> passedOn = thenOnPool(failing, &context, [&ran](int) { return ++ran; });
        QTRY_VERIFY(passedOn.isFinished());
        QVERIFY_THROWS_EXCEPTION(QUnhandledException, passedOn.result());

        QPromise<int> pending;
        pending.start();
        auto* gone = new QObject;
        const QFuture<void> orphaned = thenOnPool(pending.future(), gone, [&ran](int) { ++ran; });
        delete gone;
        pending.addResult(1);
        pending.finish();
        QTRY_VERIFY(orphaned.isFinished());
        QVERIFY(orphaned.isCanceled());
        generalWorkers()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(ran.load(), 0);
    }

    // The parent finished while the context lived, but the context goes before a pool thread is
    // free to take the work: the work never starts, and the result ends cancelled.
    void neverStartsWhenTheContextGoesBeforeAThreadIsFree() {
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        QSemaphore occupied, freed;
        pool.start([&] {
            occupied.release();
            freed.acquire();
        });
        occupied.acquire();  // the pool's one thread is taken
        auto* context = new QObject;
        std::atomic<int> ran = 0;
        const QFuture<int> result =
            thenOnPool(QtFuture::makeReadyFuture(1), context, [&ran](int value) { return ran += value; }, &pool);
        delete context;
        freed.release();
        pool.waitForDone();
        QTRY_VERIFY(result.isFinished());
        QVERIFY(result.isCanceled());
        QCOMPARE(ran.load(), 0);
    }
};

QTEST_MAIN(ThenOnPoolTest)
#include "tst_then_on_pool.moc"
