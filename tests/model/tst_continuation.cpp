#include "model/Continuation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrent>
#include <atomic>
#include <memory>

using namespace quillory;

namespace {

// A worker's result, given only once the test lets the worker go.
QFuture<int> heldResult(const std::shared_ptr<QSemaphore>& go, int value) {
    return QtConcurrent::run([go, value] {
        go->acquire();
        return value;
    });
}

QFuture<int> finishedOnAWorker(int value) {
    QFuture<int> future = QtConcurrent::run([value] { return value; });
    future.waitForFinished();
    return future;
}

}  // namespace

// Continuations run on their context's thread after the future finishes, never once the context
// is gone, whether the future finishes later on a worker or had already finished.
class ContinuationTest : public QObject {
    Q_OBJECT
private slots:
    void runsOnTheContextsThreadAfterAWorker() {
        for (int round = 0; round < 50; ++round) {
            QObject context;
            auto go = std::make_shared<QSemaphore>();
            QThread* ranOn = nullptr;
            int seen = 0;
            const QFuture<int> result = thenOn(heldResult(go, round), &context, [&](int value) {
                ranOn = QThread::currentThread();
                seen = value;
                return value * 2;
            });
            QVERIFY(!ranOn);
            go->release();
            QTRY_VERIFY(result.isFinished());
            QCOMPARE(ranOn, QCoreApplication::instance()->thread());
            QCOMPARE(seen, round);
            QCOMPARE(result.result(), round * 2);
        }
    }

    // Already finished on a worker: QFuture::then(context, …) ran such a continuation at once on
    // the context's thread, and so does thenOn; thenLaterOn waits for the next turn.
    void anAlreadyFinishedFutureContinuesOnTheContextsThread() {
        for (int round = 0; round < 50; ++round) {
            QObject context;
            QThread* ranOn = nullptr;
            const QFuture<void> now =
                thenOn(finishedOnAWorker(round), &context, [&](int) { ranOn = QThread::currentThread(); });
            QVERIFY(now.isFinished());
            QCOMPARE(ranOn, QCoreApplication::instance()->thread());

            ranOn = nullptr;
            const QFuture<void> later =
                thenLaterOn(finishedOnAWorker(round), &context, [&](int) { ranOn = QThread::currentThread(); });
            QVERIFY(!ranOn);
            QTRY_VERIFY(later.isFinished());
            QCOMPARE(ranOn, QCoreApplication::instance()->thread());
        }
    }

    // The context destroyed before the future finishes, or while it finishes on the worker: the
    // continuation never runs, and the future it would have made ends cancelled.
    void neverRunsOnceTheContextIsGone_data() {
        QTest::addColumn<bool>("alreadyFinished");
        QTest::newRow("finishing later") << false;
        QTest::newRow("finished before") << true;
    }
    void neverRunsOnceTheContextIsGone() {
        QFETCH(bool, alreadyFinished);
        std::atomic<int> ran = 0;
        QList<QFuture<void>> results;
        auto go = std::make_shared<QSemaphore>();
        for (int round = 0; round < 200; ++round) {
            auto* context = new QObject;
            const QFuture<int> work = alreadyFinished ? finishedOnAWorker(round) : heldResult(go, round);
            results.append(thenLaterOn(work, context, [&ran](int) { ++ran; }));
            if (!alreadyFinished && round % 2) go->release();  // some finish as their context goes
            delete context;
        }
        go->release(200);
        QThreadPool::globalInstance()->waitForDone();
        for (const QFuture<void>& result : std::as_const(results)) QTRY_VERIFY(result.isFinished());
        QCoreApplication::processEvents();
        QCOMPARE(ran.load(), 0);
        for (const QFuture<void>& result : std::as_const(results)) QVERIFY(result.isCanceled());
    }

    // A context living on another thread hears there.
    void runsOnAContextOnAnotherThread() {
        QThread thread;
        thread.start();
        auto* context = new QObject;
        context->moveToThread(&thread);
        auto go = std::make_shared<QSemaphore>();
        QThread* ranOn = nullptr;
        QFuture<void> result = thenOn(heldResult(go, 1), context, [&](int) { ranOn = QThread::currentThread(); });
        go->release();
        result.waitForFinished();
        QCOMPARE(ranOn, &thread);
        QMetaObject::invokeMethod(context, [context] { delete context; });
        thread.quit();
        thread.wait();
    }

    // As QFuture::then: a cancelled parent is not continued and cancels what follows; a
    // continuation of the future itself sees a failure; whenDoneOn hears every ending.
    void cancelledAndFailedParents() {
        QObject context;
        QPromise<int> cancelled;
        cancelled.start();
        bool ran = false;
        const QFuture<void> afterCancel = thenOn(cancelled.future(), &context, [&](const QFuture<int>&) { ran = true; });
        bool heard = false;
        whenDoneOn(cancelled.future(), &context, [&](const QFuture<int>& done) { heard = done.isCanceled(); });
        cancelled.future().cancel();
        cancelled.finish();
        QTRY_VERIFY(afterCancel.isFinished());
        QVERIFY(afterCancel.isCanceled());
        QVERIFY(!ran);
        QTRY_VERIFY(heard);

        QFuture<int> failing = QtConcurrent::run([]() -> int { throw QUnhandledException(); });
        QTRY_VERIFY(failing.isFinished());
        const QFuture<int> passedOn = thenOn(failing, &context, [&](int) { return 1; });
        QVERIFY_THROWS_EXCEPTION(QUnhandledException, passedOn.result());
        bool sawFailure = false;
        thenOn(failing, &context, [&](const QFuture<int>& future) {
            try {
                future.result();
            } catch (const QUnhandledException&) {
                sawFailure = true;
            }
        });
        QVERIFY(sawFailure);
    }

    // A continuation returning a future chains through unwrap.
    void chainsThroughUnwrap() {
        QObject context;
        auto go = std::make_shared<QSemaphore>();
        const QFuture<int> chained =
            thenOn(heldResult(go, 20), &context, [go](int value) { return heldResult(go, value + 1); }).unwrap();
        const QFuture<int> last = thenOn(chained, &context, [](int value) { return value * 2; });
        go->release(2);
        QTRY_VERIFY(last.isFinished());
        QCOMPARE(last.result(), 42);
    }

    // An outer future that finished without handing over an inner one leaves nothing to follow:
    // the result ends cancelled, and what follows it does not run.
    void unwrapsAnOuterFutureWithoutAnInnerOne_data() {
        QTest::addColumn<bool>("alreadyFinished");
        QTest::newRow("finishing later") << false;
        QTest::newRow("finished before") << true;
    }
    void unwrapsAnOuterFutureWithoutAnInnerOne() {
        QFETCH(bool, alreadyFinished);
        QObject context;
        QPromise<QFuture<int>> outer;
        outer.start();
        if (alreadyFinished) outer.finish();
        const QFuture<int> unwrapped = unwrapOn(outer.future(), &context);
        bool followed = false;
        const QFuture<void> after = thenOn(unwrapped, &context, [&followed](int) { followed = true; });
        if (!alreadyFinished) outer.finish();
        QTRY_VERIFY(unwrapped.isFinished());
        QVERIFY(unwrapped.isCanceled());
        QCOMPARE(unwrapped.resultCount(), 0);
        QTRY_VERIFY(after.isFinished());
        QVERIFY(after.isCanceled());
        QVERIFY(!followed);
    }
};

QTEST_MAIN(ContinuationTest)
#include "tst_continuation.moc"
