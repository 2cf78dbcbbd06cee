#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "PDFTestSupport.h"
#include "storage/AssetError.h"
#include "storage/PdfWorker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

using namespace quillory;

namespace {

using test::holdingWorker;
using test::newWorkers;
using test::writeProgram;

const QString failedSentence = AssetError(AssetError::previewFailed).message();

// What stands at the worker's path when the requests come.
enum class Program { missing, vanishesWhileHolding, exitsAtOnce, cannotRun };

// The real worker behind the test's own path.
QByteArray realWorker() { return "#!/bin/sh\nexec '" + QFile::encodeName(builtPdfWorkerPath()) + "' \"$@\"\n"; }

}  // namespace

Q_DECLARE_METATYPE(Program)

// A queue of PDF requests whose worker cannot run fails every request it holds, with the sentence
// a failed read gives, however the worker came to be missing; none is left waiting. The failure
// is not kept: once the program can start again, the next request is served.
class PDFWorkerQueueTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    QString pdf;

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        pdf = folder.filePath(QStringLiteral("Plan.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fixtures::pdfPages({fixtures::textPage("Plan")}));
    }

    void everyWaitingRequestFailsWhenNoWorkerCanRun_data() {
        QTest::addColumn<Program>("program");
        QTest::addColumn<int>("processes");
        QTest::addColumn<int>("requests");
        QTest::newRow("no program") << Program::missing << 1 << 5;
        QTest::newRow("no program, three processes") << Program::missing << 3 << 7;
        QTest::newRow("gone while its one worker holds a request") << Program::vanishesWhileHolding << 1 << 5;
        QTest::newRow("gone while three workers hold requests") << Program::vanishesWhileHolding << 3 << 12;
        QTest::newRow("a worker that ends at once") << Program::exitsAtOnce << 2 << 5;
        QTest::newRow("a program that cannot run") << Program::cannotRun << 2 << 5;
    }
    void everyWaitingRequestFailsWhenNoWorkerCanRun() {
        QFETCH(Program, program);
        QFETCH(int, processes);
        QFETCH(int, requests);
        const QTemporaryDir bin;
        const QString path = bin.filePath(QStringLiteral("worker"));
        switch (program) {
        case Program::missing: break;
        case Program::vanishesWhileHolding: QVERIFY(writeProgram(path, holdingWorker)); break;
        case Program::exitsAtOnce: QVERIFY(writeProgram(path, "#!/bin/sh\nexit 0\n")); break;
        case Program::cannotRun: QVERIFY(writeProgram(path, "#!/nonexistent/interpreter\n")); break;
        }
        PdfWorkerOptions options;
        options.executable = path;
        options.timeLimit = std::chrono::minutes(10);
        PdfWorker worker(options, processes);
        const QList<qint64> before = PdfWorker::runningProcesses();
        QList<QFuture<PdfWorker::Result>> sent;
        for (int i = 0; i < requests; ++i) sent << worker.send(PdfWorkerRequest::open(pdf));

        if (program == Program::vanishesWhileHolding) {
            // Every worker holds a request, the rest wait behind them; then the program goes.
            QTRY_COMPARE_WITH_TIMEOUT(newWorkers(before).size(), processes, test::processWait);
            QVERIFY(std::ranges::none_of(sent, &QFuture<PdfWorker::Result>::isFinished));
            QVERIFY(QFile::remove(path));
        }
        for (int i = 0; i < requests; ++i) {
            QTRY_VERIFY2_WITH_TIMEOUT(sent[i].isFinished(), qPrintable(QStringLiteral("request %1").arg(i)),
                                      test::processWait);
            const PdfWorker::Result result = sent[i].result();
            QVERIFY(!result);
            QCOMPARE(result.error().message, failedSentence);
        }

        // Once the program starts, the next request is served.
        QVERIFY(writeProgram(path, realWorker()));
        const QFuture<PdfWorker::Result> served = worker.send(PdfWorkerRequest::open(pdf));
        QTRY_VERIFY_WITH_TIMEOUT(served.isFinished(), test::processWait);
        QVERIFY(served.result());
        QCOMPARE(served.result()->pageCount, 1);
    }

    void aRunningWorkerServesTheQueueWhileNoOtherCanStart() {
        // One worker runs; its program is gone before a second one is needed. The requests wait
        // for the one that runs instead of failing.
        const QTemporaryDir bin;
        const QString path = bin.filePath(QStringLiteral("worker"));
        QVERIFY(writeProgram(path, realWorker()));
        PdfWorkerOptions options;
        options.executable = path;
        PdfWorker worker(options, 2);
        const QFuture<PdfWorker::Result> first = worker.send(PdfWorkerRequest::open(pdf));
        QTRY_VERIFY_WITH_TIMEOUT(first.isFinished(), test::processWait);
        QVERIFY(first.result());
        QVERIFY(QFile::remove(path));

        QList<QFuture<PdfWorker::Result>> sent;
        for (int i = 0; i < 4; ++i) sent << worker.send(PdfWorkerRequest::open(pdf));
        for (const auto& request : sent) {
            QTRY_VERIFY_WITH_TIMEOUT(request.isFinished(), test::processWait);
            QVERIFY(request.result());
            QCOMPARE(request.result()->pageCount, 1);
        }
    }
};

QUILLORY_TEST_CORE_MAIN(PDFWorkerQueueTest)
#include "tst_pdf_worker_queue.moc"
