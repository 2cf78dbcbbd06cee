#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "PDFFixtures.h"
#include "PDFTestSupport.h"
#include "model/Uuid.h"
#include "pdf/PDFReaderModel.h"
#include "pdf/ReaderDocument.h"
#include "storage/AssetError.h"
#include "storage/FileAssetStorage.h"
#include "storage/PdfWorker.h"
#include "ui/kit/KitClock.h"

#include <QDataStream>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace quillory;

namespace {

using test::await;
using test::newWorkers;

const QString endedSentence = AssetError(AssetError::previewFailed).message();

// Minutes of drawing in a few kilobytes; the tests end its worker long before.
QByteArray pathBomb() { return fixtures::pathBomb(qint64(8) << 20); }
// Gigabytes asked of the engine by a file of one kilobyte.
QByteArray formBomb() { return fixtures::formBomb(4000, 41 << 10); }

// What an ordinary file's import and opening give; empty where something failed.
struct Opened {
    std::optional<int> pages;
    bool drawn = false;
    QString selected;
    int matches = -1;
};

// A process is gone once it no longer runs: ended and reaped, or ended and not yet reaped.
bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) != "Z";
}

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

int threadCount(qint64 pid) { return int(QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// A pipe under `name` in `folder`; opening it to read waits until something writes to it.
struct Pipe {
    QString path;
    explicit Pipe(const QString& at) : path(at) { QFile::remove(path); }
    bool make() const { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }
    // Lets a reader that is waiting on it go: it opens, finds nothing and reads on.
    ~Pipe() {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// A PDF that makes the engine run away (minutes of drawing, gigabytes asked for) ends with its
// worker at the store's limits: the window, other documents and the app's memory never wait on
// it, and no worker outlives its owner. Files beside a PDF that never answer hold nothing up.
class PDFWorkerLimitsTest : public QObject {
    Q_OBJECT
    ManualClock clock;
    QTemporaryDir folder;

    std::unique_ptr<FileAssetStorage> store(const QString& name, std::chrono::milliseconds timeLimit,
                                            qint64 memoryLimit = qint64(1) << 30) {
        FileAssetStorage::Options options;
        options.pdfWorker.timeLimit = timeLimit;
        options.pdfWorker.memoryLimit = memoryLimit;
        return std::make_unique<FileAssetStorage>(folder.filePath(name), options);
    }
    FileAsset importInto(FileAssetStorage& storage, const QByteArray& bytes, const QString& name = QStringLiteral("Plan.pdf")) {
        return test::importPDF(storage, folder.filePath(QStringLiteral("inbox")), bytes, name);
    }
    // An ordinary file imported and then replaced on disk by `bytes`, as a file imported before
    // the checks existed, or one the engine only stumbles on when the reader shows it.
    FileAsset holding(FileAssetStorage& storage, const QByteArray& bytes) {
        const FileAsset asset = importInto(storage, fixtures::textPages(1));
        if (asset.id.isNull()) return asset;
        QFile file(*await(storage.originalURL(asset)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return {};
        return asset;
    }
    std::unique_ptr<PDFReaderModel> reader(FileAssetStorage& storage, const FileAsset& asset) {
        auto model = std::make_unique<PDFReaderModel>(asset, storage);
        model->pdfView()->resize(400, 500);
        model->pdfView()->show();
        model->load();
        return model;
    }
    // Imports a PDF of three pages of text and reads it as a user does: its pages drawn, a word
    // selected, a find through it.
    Opened importAndRead(FileAssetStorage& storage) {
        Opened opened;
        const FileAsset asset = importInto(storage, fixtures::textPages(3), QStringLiteral("Ordinary.pdf"));
        if (asset.id.isNull()) return opened;
        opened.pages = asset.pageCount ? std::optional<int>(int(*asset.pageCount)) : std::nullopt;
        auto model = reader(storage, asset);
        if (!QTest::qWaitFor([&] { return model->document() || model->failure(); }, test::processWait) ||
            !model->document())
            return opened;
        ReaderPDFView& view = *model->pdfView();
        QTest::qWaitFor([&] { return view.didLayout(); }, test::processWait);
        view.viewport()->repaint();
        opened.drawn =
            QTest::qWaitFor([&] { return !view.isRendering() && !view.renderedPictures(0).isEmpty(); }, test::processWait);
        view.selectBetween(0, QPointF(70, 708), 0, QPointF(400, 708));
        if (QTest::qWaitFor([&] { return !view.isSelecting(); }, test::processWait))
            opened.selected = view.selectedText();
        model->setQuery(QStringLiteral("page"));
        model->runFind();
        if (QTest::qWaitFor([&] { return !model->isSearching(); }, test::processWait))
            opened.matches = model->matchCount();
        model->close();
        return opened;
    }

private slots:
    void initTestCase() { QVERIFY(folder.isValid()); }
    void init() { KitClock::setCurrent(&clock); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void ordinaryFilesImportAndOpenAfterRunawayOnes() {
        auto storage = store(QStringLiteral("after"), std::chrono::seconds(1), qint64(768) << 20);
        const QString inbox = folder.filePath(QStringLiteral("inbox"));
        for (const QByteArray& runaway : {pathBomb(), formBomb()}) {
            QVERIFY(runaway.size() < 32 << 10);
            // Ended once it has had its second of processor time, which a busy machine gives a
            // worker that yields to every other program slowly.
            const auto importing = storage->importFile(test::writeInto(inbox, runaway));
            QTRY_VERIFY_WITH_TIMEOUT(importing.isFinished(), test::workerLimitWait);
            const auto refused = importing.result();
            QVERIFY(!refused);
            QCOMPARE(refused.error().message, endedSentence);
        }

        // What follows reads as if the runaway files had never come.
        const Opened opened = importAndRead(*storage);
        QCOMPARE(opened.pages, std::optional<int>(3));
        QVERIFY(opened.drawn);
        QCOMPARE(opened.selected, QStringLiteral("Page 1"));
        QCOMPARE(opened.matches, 3);
        const FileAsset another = importInto(*storage, fixtures::textPages(2));
        QCOMPARE(another.pageCount, std::optional<int>(2));
        QVERIFY(await(storage->pdfSearchText(another)).contains(QStringLiteral("Page 2")));
        QVERIFY(await(storage->pdfPageImage(another, 2, 256)));

        // Nothing of the refused files is left in the library.
        const QString files = *await(storage->filesDirectory());
        QCOMPARE(QDir(files).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
    }

    void aPageDrawingForMinutesHoldsUpNoOtherDocument() {
        // A limit long past the test: the runaway page is still being drawn when it ends.
        auto storage = store(QStringLiteral("reading"), std::chrono::minutes(10));
        const FileAsset runaway = holding(*storage, pathBomb());
        QVERIFY(!runaway.id.isNull());
        const QList<qint64> before = PdfWorker::runningProcesses();
        auto stuck = reader(*storage, runaway);
        QTRY_VERIFY_WITH_TIMEOUT(stuck->document(), test::processWait);
        QTRY_VERIFY(stuck->pdfView()->didLayout());
        stuck->pdfView()->viewport()->repaint();
        QVERIFY(stuck->pdfView()->isRendering());

        // The same document's text answers while its page is drawn: the page holds no text.
        stuck->setQuery(QStringLiteral("anything"));
        stuck->runFind();
        QTRY_VERIFY_WITH_TIMEOUT(!stuck->isSearching(), test::processWait);
        QCOMPARE(stuck->matchCount(), 0);
        const QList<qint64> drawing = newWorkers(before);
        QVERIFY(!drawing.isEmpty());

        // Another document imports, opens, draws, selects and finds meanwhile.
        const Opened other = importAndRead(*storage);
        QCOMPARE(other.pages, std::optional<int>(3));
        QVERIFY(other.drawn);
        QCOMPARE(other.selected, QStringLiteral("Page 1"));
        QCOMPARE(other.matches, 3);
        QCOMPARE(await(storage->pdfSearchText(runaway)), QString());
        QVERIFY(stuck->pdfView()->isRendering());

        // Closing the reader ends the workers still drawing for it.
        stuck->close();
        stuck.reset();
        for (const qint64 pid : drawing) QTRY_VERIFY_WITH_TIMEOUT(!running(pid), test::processWait);
    }

    void aFileThatAsksForGigabytesEndsOnItsMemoryLimit() {
        // No time limit to speak of: only the worker's memory limit can end it.
        auto storage = store(QStringLiteral("memory"), std::chrono::minutes(10), qint64(384) << 20);
        const qint64 before = residentBytes();
        const auto imported = storage->importFile(test::writeInto(folder.filePath(QStringLiteral("inbox")), formBomb()));
        QTRY_VERIFY_WITH_TIMEOUT(imported.isFinished(), test::workerLimitWait);
        QVERIFY(!imported.result());
        QCOMPARE(imported.result().error().message, endedSentence);
        // The engine's appetite stayed in its worker.
        QVERIFY2(residentBytes() - before < qint64(256) << 20, qPrintable(QString::number(residentBytes() - before)));

        // A stored file that does so when read for search, drawn or shown in the reader.
        const FileAsset stored = holding(*storage, formBomb());
        QVERIFY(!stored.id.isNull());
        const auto text = storage->pdfSearchText(stored);
        QTRY_VERIFY_WITH_TIMEOUT(text.isFinished(), test::workerLimitWait);
        QCOMPARE(text.result(), QString());
        const auto page = storage->pdfPageImage(stored, 1, 512);
        QTRY_VERIFY_WITH_TIMEOUT(page.isFinished(), test::workerLimitWait);
        QVERIFY(!page.result());
        QVERIFY2(residentBytes() - before < qint64(256) << 20, qPrintable(QString::number(residentBytes() - before)));
        const Opened after = importAndRead(*storage);
        QVERIFY(after.drawn);
        QCOMPARE(after.matches, 3);
    }

    void noWorkerOutlivesItsOwner() {
        // A store that goes while its workers draw ends them.
        {
            const QList<qint64> before = PdfWorker::runningProcesses();
            auto storage = store(QStringLiteral("owner"), std::chrono::minutes(10));
            const auto imported = storage->importFile(test::writeInto(folder.filePath(QStringLiteral("inbox")), pathBomb()));
            QTRY_VERIFY_WITH_TIMEOUT(!newWorkers(before).isEmpty(), test::processWait);
            const QList<qint64> drawing = newWorkers(before);
            storage.reset();
            for (const qint64 pid : drawing) QVERIFY(!running(pid));
            QVERIFY(imported.isCanceled() || imported.isFinished());
        }

        // A worker whose starting thread ends without a word (as when the app is killed) is
        // ended by the system.
        const QTemporaryDir files;
        const QString bomb = test::writeInto(files.path(), pathBomb());
        const QList<qint64> before = PdfWorker::runningProcesses();
        QThread thread;
        thread.start();
        PdfWorkerOptions options;
        options.timeLimit = std::chrono::minutes(10);
        // Left behind on purpose: nothing of ours ends it.
        auto* worker = new PdfWorker(options);
        worker->moveToThread(&thread);
        QMetaObject::invokeMethod(worker, [worker, bomb] { (void)worker->send(PdfWorkerRequest::renderPNG(bomb, 0, 1024)); });
        QTRY_VERIFY_WITH_TIMEOUT(!newWorkers(before).isEmpty(), test::processWait);
        const QList<qint64> orphans = newWorkers(before);
        thread.quit();
        QVERIFY(thread.wait(test::processWait));
        for (const qint64 pid : orphans) QTRY_VERIFY_WITH_TIMEOUT(!running(pid), test::processWait);
    }

    void drawingStartsNoThreadInItsWorker() {
        // Qt draws a large picture a band per thread of its pool and waits for every band: a
        // thread started then may not fit under the worker's address-space limit, and the page
        // would wait for it until the time limit ends the worker.
        const QTemporaryDir files;
        const QString path = test::writeInto(files.path(), fixtures::textPages(1));
        const QList<qint64> before = PdfWorker::runningProcesses();
        PdfWorker worker(PdfWorkerOptions{});
        QVERIFY(await(worker.send(PdfWorkerRequest::open(path))));
        const QList<qint64> started = newWorkers(before);
        QCOMPARE(started.size(), 1);
        const int threads = threadCount(started[0]);
        QVERIFY(threads > 0);
        const auto page = await(worker.send(PdfWorkerRequest::renderPNG(path, 0, 2560)));
        QVERIFY(page && !page->png.isEmpty());
        QCOMPARE(threadCount(started[0]), threads);
    }

    void waitingForAProcessorCountsNothingAgainstTheLimit() {
        // The worker yields to every other program: on a machine whose processors are all taken,
        // an ordinary page waits its turn and still comes, however short the limit. Here the
        // worker shares one processor with threads that never rest.
        const QTemporaryDir files;
        const QString path = test::writeInto(files.path(), fixtures::textPages(1));
        cpu_set_t allowed;
        QCOMPARE(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        // This thread's processor is the spinners' and the worker's it starts; the thread itself
        // takes all of them back once the worker runs, so that it reads the reply in time.
        QCOMPARE(::sched_setaffinity(0, sizeof one, &one), 0);
        std::atomic<bool> stop = false;
        std::vector<std::thread> spinners;
        const auto restore = qScopeGuard([&] {
            stop = true;
            for (std::thread& spinner : spinners) spinner.join();
            ::sched_setaffinity(0, sizeof allowed, &allowed);
        });
        for (int i = 0; i < 7; ++i)
            spinners.emplace_back([&stop] {
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
        PdfWorkerOptions options;
        // Far below the seconds the starved page takes, above what a busy machine's disk and
        // memory add to a worker's start (which no count of processor waits sees).
        options.timeLimit = std::chrono::milliseconds(1500);
        PdfWorker worker(options);
        QFuture<PdfWorker::Result> sent = worker.send(PdfWorkerRequest::renderPNG(path, 0, 1024));
        QCOMPARE(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
        const auto page = await(std::move(sent));
        QVERIFY2(page, qPrintable(page ? QString() : page.error().message));
        QVERIFY(!page->png.isEmpty());
    }

    void aReplyIsBelievedNoFurtherThanItsBytes_data() {
        QTest::addColumn<quint32>("pages");
        QTest::addColumn<quint32>("selections");
        QTest::addColumn<quint32>("rects");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("reads");
        QTest::newRow("an ordinary reply") << 1u << 1u << 2u << QSize(3, 2) << true;
        QTest::newRow("four billion pages") << 0xFFFFFFFFu << 0u << 0u << QSize() << false;
        QTest::newRow("four billion selections") << 0u << 0xFFFFFFFFu << 0u << QSize() << false;
        QTest::newRow("four billion lines") << 0u << 1u << 0xFFFFFFFFu << QSize() << false;
        QTest::newRow("a picture of four gigabytes") << 0u << 0u << 0u << QSize(32767, 32767) << false;
        QTest::newRow("a picture of negative size") << 0u << 0u << 0u << QSize(-4, 3) << false;
    }
    void aReplyIsBelievedNoFurtherThanItsBytes() {
        // A worker reads hostile files: what it says is read as hostile too, counts and sizes
        // believed only as far as the bytes that back them.
        QFETCH(quint32, pages);
        QFETCH(quint32, selections);
        QFETCH(quint32, rects);
        QFETCH(QSize, picture);
        QFETCH(bool, reads);
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint8(0) << qint32(1) << QSize(612, 792) << QByteArray() << QString() << false << pages;
        for (quint32 i = 0; i < std::min(pages, 1u); ++i) out << QRectF(0, 0, 612, 792) << qint32(0);
        out << false << selections;
        for (quint32 i = 0; i < std::min(selections, 1u); ++i) {
            out << qint32(0) << QStringLiteral("Page") << rects;
            for (quint32 j = 0; j < std::min(rects, 2u); ++j) out << QRectF(72, 700 - 20 * j, 100, 20);
            out << qint32(-1) << qint32(0);
        }
        out << picture;
        if (reads) {
            // The rows start on a 16-byte boundary of the frame, whose length comes first.
            const int pad = int((16 - (4 + payload.size() + 1) % 16) % 16);
            out << quint8(pad);
            out.writeRawData(QByteArray(pad, '\0').constData(), pad);
        }
        if (reads) out.writeRawData(QByteArray(picture.width() * picture.height() * 4, '\x7f').constData(), picture.width() * picture.height() * 4);
        out << qint32(0);
        const auto reply = pdfworker::decodeReply(payload);
        QCOMPARE(reply.has_value(), reads);
        if (!reads) return;
        QCOMPARE(reply->pages.size(), size_t(1));
        QCOMPARE(reply->selections.size(), 1);
        QCOMPARE(reply->selections[0].rects.size(), 2);
        QCOMPARE(reply->picture.size(), picture);
        // What reads is written again the same.
        QCOMPARE(pdfworker::encode(*reply), payload);
    }

    void aPipeBesideAPDFHoldsNothingUp_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("search text") << QStringLiteral("text.txt");
        QTest::newRow("marks") << QStringLiteral("marks.json");
        QTest::newRow("reading position") << QStringLiteral("reading.json");
        QTest::newRow("thumbnail") << QStringLiteral("thumbnail.png");
        QTest::newRow("record") << QStringLiteral("metadata.json");
    }
    void aPipeBesideAPDFHoldsNothingUp() {
        QFETCH(QString, name);
        auto storage = store(uuid::text(uuid::random()), std::chrono::seconds(20));
        const FileAsset asset = importInto(*storage, fixtures::textPages(2));
        QVERIFY(!asset.id.isNull());
        const QString assetFolder = QFileInfo(*await(storage->originalURL(asset))).path();
        Pipe pipe(QDir(assetFolder).filePath(name));
        QVERIFY(pipe.make());

        // Each read that meets the pipe goes on as without the file.
        if (name == u"text.txt") {
            const auto text = storage->pdfSearchText(asset);
            QTRY_VERIFY_WITH_TIMEOUT(text.isFinished(), test::processWait);
            QVERIFY(text.result().contains(QStringLiteral("Page 2")));
            // The text is kept for next time in a file of its own.
            QVERIFY(QFileInfo(pipe.path).isFile());
        } else if (name == u"marks.json") {
            const auto marks = storage->pdfMarks(asset.id);
            QTRY_VERIFY_WITH_TIMEOUT(marks.isFinished(), test::processWait);
            QVERIFY(marks.result().isEmpty());
        } else if (name == u"reading.json") {
            const auto position = storage->pdfReadingPosition(asset.id);
            QTRY_VERIFY_WITH_TIMEOUT(position.isFinished(), test::processWait);
            QCOMPARE(position.result(), std::nullopt);
        } else if (name == u"thumbnail.png") {
            // A store that has not made the thumbnail itself reads it from disk.
            FileAssetStorage fresh(QFileInfo(QFileInfo(assetFolder).path()).path());
            const auto thumbnail = fresh.thumbnailData(asset, false);
            QTRY_VERIFY_WITH_TIMEOUT(thumbnail.isFinished(), test::processWait);
            QVERIFY(thumbnail.result());
            QVERIFY(!QImage::fromData(*thumbnail.result()).isNull());
        } else {
            const auto records = storage->loadAssets({asset.id});
            QTRY_VERIFY_WITH_TIMEOUT(records.isFinished(), test::processWait);
            QVERIFY(records.result().isEmpty());
        }
        // The queue serves the next call, and the store goes when asked.
        const auto next = storage->importFile(test::writeInto(folder.filePath(QStringLiteral("inbox")), fixtures::textPages(1)));
        QTRY_VERIFY_WITH_TIMEOUT(next.isFinished(), test::processWait);
        QVERIFY(next.result());
        storage.reset();
    }
};

QUILLORY_TEST_MAIN(PDFWorkerLimitsTest)
#include "tst_pdf_worker_limits.moc"
