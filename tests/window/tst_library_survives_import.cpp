/*
 * Runs imports, pastes and clean-up sweeps against a real library in a temporary folder, checking
 * that none of them blocks the window or destroys files still in use. Each case starts from a new
 * folder, settings file and clock; the cases that need a window then build a ContentView with a
 * WindowLibrary over it, while the last two work on the storage and import helpers directly. Work
 * is made to stall on purpose, by occupying a thread pool or withholding a video frame, so that
 * the state in the middle can be checked before it is let go. Results are then checked in the view
 * and on disk.
 */
#include "../storage/MediaFixtures.h"
#include "WindowTestSupport.h"

#include "canvas/SpaceCardCommands.h"
#include "canvas/SpaceView.h"
#include "model/Uuid.h"
#include "model/WorkerPool.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "model/space/MimePasteboard.h"
#include "model/space/SpaceCardCopy.h"
#include "storage/FileAssetStorage.h"
#include "support/BusyPool.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "window/ImportSupport.h"
#include "window/SpaceLevelCanvas.h"

#include <QFile>
#include <QLockFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

using namespace quillory;

namespace {

// Waits by running the event loop, so steps queued for the window's thread still get their turn; a
// plain blocking wait would hold them up. Returns false if the future is still unfinished when the
// time is up.
template <class T>
bool settles(const QFuture<T>& future) {
    return QTest::qWaitFor([&] { return future.isFinished(); }, test::workWait);
}

// Qt's global pool, where the raster engine hands a paint's strips, or the workers of our own.
QThreadPool& heldPool(bool drawingPool) { return drawingPool ? *QThreadPool::globalInstance() : *generalWorkers(); }

// Hidden entries must be asked for, because staging folders have names that begin with a dot.
// Sorted by name.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes the missing parent folders first, so callers can name a path deep in a library that does
// not exist yet. False when the file cannot be opened or takes fewer bytes than given.
bool writeSurvivingFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A frame provider that answers only when the test does: callers get a future on one shared
// promise, which stays unfinished until the test adds a result and finishes it. An import that
// needs a frame is thereby held at that point.
class StuckFrames : public PosterFrameProvider {
public:
    std::shared_ptr<QPromise<StorageResult<QImage>>> pending = std::make_shared<QPromise<StorageResult<QImage>>>();
    // Atomic, since the request may come on another thread while the test polls the flag.
    std::atomic<bool> asked = false;

    StuckFrames() { pending->start(); }
    QFuture<StorageResult<QImage>> frame(const QString&, double) override {
        asked = true;
        return pending->future();
    }
};

}  // namespace

class LibrarySurvivesImportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nonRegularFilesAreRefused_data();
    void nonRegularFilesAreRefused();
    void importedTextIsReadOffTheWindowThread_data();
    void importedTextIsReadOffTheWindowThread();
    // Qt Test finds a case's rows by the _data suffix, so this forwards to the same two rows:
    // workers held, and global pool held.
    void pastedNotesAreParsedOffTheWindowThread_data() { importedTextIsReadOffTheWindowThread_data(); }
    void pastedNotesAreParsedOffTheWindowThread();
    void startSweepsAnInterruptedImport();
    void sweepLeavesAnImportInFlight();
    void temporaryCopiesOfEndedRunsAreSwept();

private:
    QString path(const QString& relative) const { return QDir(folder_->path()).filePath(relative); }
    // A subfolder, so that files waiting to be imported lie beside the library and not in it.
    QString library() const { return path(QStringLiteral("Library")); }
    void makeView();

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<ContentView> view_;
    std::unique_ptr<WindowLibrary> actions_;
};

void LibrarySurvivesImportTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    settings_ = std::make_unique<AppSettings>(path(QStringLiteral("settings.ini")));
    clock_ = std::make_unique<ManualClock>();
}

// The order matters: actions_ refers to the view, and the view was given plain pointers to the
// settings and the clock. The folder goes last, as its destructor deletes the files under
// everything else. The clock stays until the next init() replaces it, when no view is left to use
// it.
void LibrarySurvivesImportTest::cleanup() {
    actions_.reset();
    view_.reset();
    settings_.reset();
    folder_.reset();
}

void LibrarySurvivesImportTest::makeView() {
    ContentViewEnvironment environment;
    environment.libraryDirectory = library();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    view_ = std::make_unique<ContentView>(std::move(environment));
    actions_ = std::make_unique<WindowLibrary>(*view_, clock_.get());
    QVERIFY(test::loadOneSpace(*view_));
}

void LibrarySurvivesImportTest::nonRegularFilesAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("pasted");
    QTest::newRow("pipe, imported") << u"pipe"_qs << false;
    QTest::newRow("pipe, pasted as a file list") << u"pipe"_qs << true;
    QTest::newRow("link to a pipe, imported") << u"link"_qs << false;
}

// A named pipe called "x.md" would block the reading thread for good, also behind a link.
// Either is refused with a message and the window goes on.
void LibrarySurvivesImportTest::nonRegularFilesAreRefused() {
    QFETCH(QString, kind);
    QFETCH(bool, pasted);
    makeView();
    const QString file = path(QStringLiteral("x.md"));
    if (kind == u"pipe") {
        // Mode 0600 lets this user read and write the pipe, so a refusal comes from its type and
        // not from its permissions.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("real.md"))).constData(), 0600), 0);
        // Here "x.md" is a symbolic link and "real.md" the pipe, so looking at the link alone
        // would not reveal what is behind it.
        QVERIFY(QFile::link(path(QStringLiteral("real.md")), file));
    }
    // Both calls run on the test's own thread. Opening a pipe for reading blocks while nobody
    // writes to it, so a check that simply opened the file would hang here.
    QCOMPARE(ImportSupport::classify(file), ImportKind::unsupported);
    QCOMPARE(ImportSupport::readRegularFile(file), std::nullopt);

    if (pasted) {
        // As the canvas pastes a file list: through the window's own canvas callbacks.
        SpaceView canvas;
        canvas.setCallbacks(spaceViewCallbacks(*view_, spaceLevelInputs(*view_, std::nullopt)));
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(file)});
        quillory::paste(canvas, QSizeF(800, 600), MimePasteboard(std::move(data)));
        // Pasting hands back no future to wait for, so the error message is the sign that the
        // import has got through the list.
        QTRY_VERIFY_WITH_TIMEOUT(view_->importError().has_value(), test::workWait);
    } else {
        const QFuture<void> run = view_->importFiles({QUrl::fromLocalFile(file)}, QPointF(0, 0), std::nullopt);
        QVERIFY(settles(run));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!view_->isImportingFile(), test::workWait);
    QCOMPARE(view_->importError(), std::optional(ImportSupport::skippedSentence(1)));
    QVERIFY(view_->notes().isEmpty());
    QVERIFY(view_->space().placements.isEmpty());
}

void LibrarySurvivesImportTest::importedTextIsReadOffTheWindowThread_data() {
    QTest::addColumn<bool>("drawingPoolHeld");
    QTest::newRow("the workers held") << false;
    QTest::newRow("Qt's global pool held") << true;
}

// The window only waits: reading and parsing wait for a worker, while the import shows. They never
// wait for Qt's global pool, whose workers the raster engine takes and waits for as it paints.
void LibrarySurvivesImportTest::importedTextIsReadOffTheWindowThread() {
    QFETCH(bool, drawingPoolHeld);
    makeView();
    // The text opens with front matter, yet the first block is expected to be the heading "Long".
    // The loop ends at i = 1999, which gives the last block checked below, its emphasis marks
    // gone.
    QByteArray text = "---\ntitle: front\n---\n# Long\n\n";
    for (int i = 0; i < 2000; ++i) text += "A paragraph " + QByteArray::number(i) + " with *emphasis*.\n\n";
    const QString file = path(QStringLiteral("Long.md"));
    QVERIFY(writeSurvivingFile(file, text));

    // The workers held, so the test sees what the window thread does by itself.
    std::optional<test::BusyPool> held(std::in_place, heldPool(drawingPoolHeld));
    const QFuture<void> run = view_->importFiles({QUrl::fromLocalFile(file)}, QPointF(0, 0), std::nullopt);
    // The two rows expect opposite things. With Qt's global pool held the import must finish while
    // the hold lasts; with the workers held it must not.
    if (drawingPoolHeld) {
        QVERIFY(settles(run));
    } else {
        // Twenty rounds of events give the window's thread ample chance to do the work itself; had
        // it done so, the note would already be there.
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
        QVERIFY(!run.isFinished());
        QVERIFY(view_->isImportingFile());  // the window shows "Importing…"
        QVERIFY(view_->notes().isEmpty());
    }
    // Frees the pool before the wait below, which could not succeed in the row that holds the
    // workers. In the other row the run has already ended and that wait returns at once.
    held.reset();

    QVERIFY(settles(run));
    QCOMPARE(view_->notes().size(), 1);
    const NoteDocument document = view_->notes().first().document;
    QCOMPARE(document.blocks.first().plainText(), u"Long"_qs);
    QCOMPARE(document.blocks.last().plainText(), u"A paragraph 1999 with emphasis."_qs);
    // Stored as parsed.
    const auto stored = NoteStorage{library()}.load(view_->notes().first().id);
    QVERIFY(stored);
    QCOMPARE(stored->document, document);
}

void LibrarySurvivesImportTest::pastedNotesAreParsedOffTheWindowThread() {
    QFETCH(bool, drawingPoolHeld);
    makeView();
    SpaceCardCopy copy;
    const QUuid noteID = uuid::random();
    copy.placements.append(test::card({PlacedNote{noteID}}));
    // The note travels as Markdown under the id its card refers to, so pasting has to parse it.
    copy.notes.insert(noteID, QStringLiteral("# Pasted\n\nBody"));

    // Held before the paste is called, so no worker can pick up the parsing early. The optional
    // lets the hold end in mid-test.
    std::optional<test::BusyPool> held(std::in_place, heldPool(drawingPoolHeld));
    const QFuture<QList<QUuid>> pasted = view_->pasteCardCopy(copy, std::nullopt, QStringLiteral("Paste"), {10, 10});
    if (drawingPoolHeld) {
        QVERIFY(settles(pasted));
    } else {
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
        QVERIFY(!pasted.isFinished());
        QVERIFY(view_->notes().isEmpty());
    }
    held.reset();

    QVERIFY(settles(pasted));
    QCOMPARE(pasted.result().size(), 1);
    QCOMPARE(view_->notes().size(), 1);
    QCOMPARE(view_->notes().first().document.title(), std::optional(u"Pasted"_qs));
    // The id comes from the view, so the check does not depend on whether pasting keeps noteID.
    QVERIFY(NoteStorage{library()}.load(view_->notes().first().id));
}

// A crash mid-import left a staging folder: the next start removes it, and nothing else.
void LibrarySurvivesImportTest::startSweepsAnInterruptedImport() {
    const QString stale = library() + u"/Files/.import-"_qs + uuid::text(uuid::random());
    QVERIFY(writeSurvivingFile(stale + u"/original"_qs, QByteArray(4096, 'x')));
    const QUuid assetID = uuid::random();
    const QString asset = library() + u"/Files/"_qs + uuid::text(assetID);
    // A finished asset beside the stale folder, to show that the sweep tells the two apart.
    QVERIFY(writeSurvivingFile(asset + u"/original.png"_qs, fixtures::png({4, 4})));

    // Set up by hand and not through makeView(), because loadLibrary() is the step under test and
    // the leftovers have to be on disk before it runs.
    ContentViewEnvironment environment;
    environment.libraryDirectory = library();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    view_ = std::make_unique<ContentView>(std::move(environment));
    actions_ = std::make_unique<WindowLibrary>(*view_, clock_.get());
    QVERIFY(settles(actions_->loadLibrary()));
    // Polled, so the test does not assume that the removal is over when the load is.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(stale), test::workWait);
    QVERIFY(QFileInfo::exists(asset + u"/original.png"_qs));
}

void LibrarySurvivesImportTest::sweepLeavesAnImportInFlight() {
    auto frames = std::make_shared<StuckFrames>();
    FileAssetStorage::Options options;
    options.posterFrames = frames;
    FileAssetStorage store(library(), options);
    const QString files = library() + u"/Files"_qs;
    const QString stale = files + u"/.import-"_qs + uuid::text(uuid::random());
    QVERIFY(writeSurvivingFile(stale + u"/original.mp4"_qs, fixtures::movie()));
    const QString movie = path(QStringLiteral("clip.mp4"));
    QVERIFY(writeSurvivingFile(movie, fixtures::movie()));

    // The movie import waits for its frame with its staging folder made.
    const auto importing = store.importFile(movie);
    QVERIFY(QTest::qWaitFor([&] { return frames->asked.load(); }, test::workWait));
    // The stale folder and the one of the running import.
    QCOMPARE(entries(files).size(), 2);
    QVERIFY(settles(store.sweepStaleImports()));
    const QStringList left = entries(files);
    QCOMPARE(left.size(), 1);
    // The survivor has the same prefix as the folder that was swept, so the name's form alone
    // cannot decide what is stale.
    QVERIFY(left.first().startsWith(u".import-"_qs));
    QVERIFY(!left.contains(QFileInfo(stale).fileName()));

    QImage frame(64, 36, QImage::Format_RGB32);
    frame.fill(Qt::red);
    frames->pending->addResult(frame);
    // Adding the result is not enough: the future counts as finished only after this call.
    frames->pending->finish();
    QVERIFY(settles(importing));
    QVERIFY(importing.result().has_value());
    // No staging folder is left, only the asset's own folder, named by its id.
    QCOMPARE(entries(files), QStringList{uuid::text(importing.result()->id)});
}

// Converted copies live in a folder per run, owned through a lock file: a run that ended
// leaves its folder to the next sweep, a running one keeps it.
void LibrarySurvivesImportTest::temporaryCopiesOfEndedRunsAreSwept() {
    const QString temporary = path(QStringLiteral("tmp"));
    const QString ended = temporary + u"/quillory-import-"_qs + uuid::text(uuid::random());
    const QString running = temporary + u"/quillory-import-"_qs + uuid::text(uuid::random());
    const QString earlier = temporary + u"/import-"_qs + uuid::text(uuid::random());
    const QString foreign = temporary + u"/import-photos"_qs;
    // The lock file lies next to the run's folder, not inside it: the folder's name with ".lock"
    // added.
    QLockFile runningOwner(running + u".lock"_qs);
    // Must come before tryLock(), which cannot create its file in a folder that does not exist.
    QDir().mkpath(temporary);
    QVERIFY(runningOwner.tryLock(0));
    // Four cases: a run's folder with no lock held, one with its lock held, the "import-" form
    // followed by a UUID, and "import-photos", which shares that prefix but has no UUID after it
    // and so must stay.
    for (const QString& folder : {ended, running, earlier, foreign}) QVERIFY(writeSurvivingFile(folder + u"/copy.png"_qs, "png"));

    ImportSupport::sweepStaleStaging(temporary);
    QVERIFY(!QFileInfo::exists(ended));
    QVERIFY(!QFileInfo::exists(earlier));
    QVERIFY(QFileInfo::exists(running + u"/copy.png"_qs));
    QVERIFY(QFileInfo::exists(foreign + u"/copy.png"_qs));

    // This run's own folder stays, and a conversion lands in it.
    const QString own = ImportSupport::stagingRoot();
    ImportSupport::sweepStaleStaging(QFileInfo(own).path());
    QVERIFY(QFileInfo(own).isDir());
    const QString picture = path(QStringLiteral("p.bmp"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(picture, "BMP"));
    const auto copy = ImportSupport::convertImageForImport(picture);
    QVERIFY(copy);
    // The added slash keeps a sibling folder whose name merely begins like this one from passing.
    QVERIFY(copy->startsWith(own + u'/'));
    // Removed here because cleanup() deletes only the test's own folder.
    QDir(QFileInfo(*copy).path()).removeRecursively();
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(LibrarySurvivesImportTest)
#include "tst_library_survives_import.moc"
