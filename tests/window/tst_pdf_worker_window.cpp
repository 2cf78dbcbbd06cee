/*
 * Occupies the library's PDF workers with a program that holds on to its reads, drops another PDF
 * on the canvas behind them and then deletes the program, checking how the import and the waiting
 * reads end. The order of the steps carries the test: the reads must hold the workers before the
 * drop, and the import must be waiting before the program disappears. Files, settings and worker
 * program all live in one temporary folder.
 */
#include "../pdf/PDFTestSupport.h"
#include "../storage/MediaFixtures.h"
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "model/Uuid.h"
#include "platform/AppSettings.h"
#include "storage/AssetError.h"
#include "storage/FileAssetStorage.h"
#include "storage/PdfWorker.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"
#include "window/WindowLibrary.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <chrono>

using namespace quillory;

namespace {

using test::newWorkers;

// Taken from the error type itself, so the comparison follows the wording if it changes.
const QString failedSentence = AssetError(AssetError::previewFailed).message();

// Creates the missing parent folders first, as opening a file for writing does not. It returns
// true only if the whole content was accepted, and the file is closed on return.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// A PDF dropped on the canvas while the library's PDF worker can no longer run ends as a failed
// import with its sentence, however many requests wait for the worker before it, and the library
// is free again; nothing keeps waiting for a worker that will not start.
class PDFWorkerWindowTest : public QObject {
    Q_OBJECT
    ManualClock clock_;

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void aDropBehindAWorkerThatCannotStartAgainEnds() {
        // Declared first and so destroyed last, after the window and the settings that use files
        // in it.
        QTemporaryDir folder;
        AppSettings settings(folder.filePath(QStringLiteral("settings.ini")));
        settings.setHasCompletedOnboarding(true);
        const Space desk{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}};
        // Written before the window exists, because the window loads the library when it starts.
        QVERIFY(test::writeOneSpaceLibrary(folder.path(), desk));
        // PDFs already in the library, whose text the search index reads.
        QList<FileAsset> stored;
        for (int i = 0; i < 5; ++i) {
            FileAsset asset;
            asset.id = uuid::random();
            asset.originalName = QStringLiteral("Stored %1.pdf").arg(i);
            asset.contentType = QString::fromUtf16(contenttypes::pdf);
            const QString original = folder.filePath(QStringLiteral("Files/%1/original.pdf").arg(uuid::text(asset.id)));
            // Just the original is stored, without a text file beside it, so its text has to come
            // from a worker.
            QVERIFY(writeFile(original, fixtures::pdfPages({fixtures::textPage("Plan")})));
            stored << asset;
        }
        const QString program = folder.filePath(QStringLiteral("bin/quillory-pdf-worker"));
        QVERIFY(test::writeProgram(program, test::holdingWorker));

        MainWindowEnvironment environment;
        environment.content.libraryDirectory = folder.path();
        environment.content.settings = &settings;
        environment.content.clock = &clock_;
        environment.content.pdfWorker.executable = program;
        // The limit is far longer than the test's waits, so a held read does not end by timing out
        // and the failure comes from the program's removal.
        environment.content.pdfWorker.timeLimit = std::chrono::minutes(10);
        MainWindow window(std::move(environment));
        window.resize(1000, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ContentView& view = window.contentView();
        QTRY_VERIFY_WITH_TIMEOUT(view.isStorageReady() && !view.isLoadingLibrary(), test::workWait);
        SpaceView& canvas = window.body().spaceLevel();
        QTRY_VERIFY(canvas.inputs().isReady && canvas.inputs().isVisible);

        // Both workers hold a text read, three more wait behind them.
        const QList<qint64> before = PdfWorker::runningProcesses();
        // The processes already running were noted before these requests, so that only workers
        // started for them are counted. The futures keep the order of the stored files, which
        // makes the first one a read that holds a worker.
        QList<QFuture<QString>> texts;
        for (const FileAsset& asset : stored) texts << view.assetStorage().pdfSearchText(asset);
        QTRY_COMPARE_WITH_TIMEOUT(newWorkers(before).size(), FileAssetStorage::pdfWorkerProcesses,
                                  test::processWait);

        // A PDF dropped on the canvas queues its read behind them.
        const QString dropped = folder.filePath(QStringLiteral("inbox/Dropped.pdf"));
        QVERIFY(writeFile(dropped, fixtures::pdfPages({fixtures::textPage("Dropped")})));
        // The three events keep only a pointer to this data, so it has to outlive them all.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dropped)});
        // The events go to the native window rather than to the canvas widget, so the position is
        // given in window coordinates.
        const QPoint at = canvas.viewport()->mapTo(&window, canvas.viewport()->rect().center());
        // Enter, move and drop follow the order of a real drag; Qt hands a drop to a widget only
        // after that widget has accepted the drag.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.windowHandle(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.windowHandle(), &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.windowHandle(), &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY_WITH_TIMEOUT(view.isImportingFile(), test::workWait);
        // The import has asked for its read once the store's queue has passed it.
        const QString files = folder.filePath(QStringLiteral("Files"));
        // The folder is listed afresh on each call, as the retrying wait needs. Names that begin
        // with a dot count as hidden on Unix, so without the Hidden filter the list would stay
        // empty there.
        const auto staging = [&] {
            return QDir(files).entryList({QStringLiteral(".import-*")}, QDir::Dirs | QDir::Hidden);
        };
        QTRY_VERIFY_WITH_TIMEOUT(!staging().isEmpty(), test::processWait);
        // Asked for after the import has begun, so this answer comes behind the import in the
        // store's queue.
        const auto passed = view.assetStorage().filesDirectory();
        QTRY_VERIFY_WITH_TIMEOUT(passed.isFinished(), test::processWait);
        // The first read must still be held; had it ended, a worker would have been free and the
        // drop would not have been waiting behind it.
        QVERIFY(!texts.first().isFinished());

        // The worker's program goes, taking its running workers with it.
        QVERIFY(QFile::remove(program));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isImportingFile(), test::processWait);
        QCOMPARE(view.importError(), std::optional(failedSentence));
        // A failed import leaves no card behind on the space.
        QVERIFY(view.space().placements.isEmpty());
        // The future is checked at once, without a wait: the library must already be idle when the
        // import reports its end.
        const QFuture<bool> idle = window.library().waitUntilLibraryIdle();
        QVERIFY(idle.isFinished() && idle.result());
        for (const QFuture<QString>& text : texts) {
            // Asking an unfinished future for its result would block the test, so the end is
            // awaited first. The held and the queued reads alike must end with empty text.
            QTRY_VERIFY_WITH_TIMEOUT(text.isFinished(), test::processWait);
            QCOMPARE(text.result(), QString());
        }
    }
};

QUILLORY_TEST_MAIN(PDFWorkerWindowTest)
#include "tst_pdf_worker_window.moc"
