/*
 * Runs the asset store against real temporary folders and checks both what its futures deliver and
 * what is left on disk. A test typically builds a Library, imports a file generated in memory,
 * waits for the future with await(), and then compares the asset's folder, named by its id, with
 * what it expects. Video frames come from a fake decoder that records the moments asked for. The
 * store also keeps thumbnails and palettes in memory, so a test that wants an answer from disk
 * calls reopen() first. Cancellation tests hold the store's queue or the fake's answer, so that
 * the order of events is fixed.
 */
#include "MediaFixtures.h"
#include "model/Text.h"
#include "model/Uuid.h"
#include "model/space/ColorPalette.h"
#include "storage/FileAssetStorage.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

using namespace quillory;

namespace {

QString str(QStringView view) { return view.toString(); }

const QString unsupportedSentence = QStringLiteral("Choose a readable PNG, JPEG, PDF, MP4, MOV, or M4V file.");
const QString missingSentence = QStringLiteral("The imported file could not be found.");
const QString invalidNameSentence = QStringLiteral("Enter a name on one line.");

// Waits with the event loop running, because continuations bound to an object of this thread are
// delivered through that loop; a plain blocking wait would keep them from ever running.
template <class T>
bool settles(const QFuture<T>& future) {
    return QTest::qWaitFor([&] { return future.isFinished(); }, test::processWait);
}

// The result of a future the store finishes; the test fails when it never comes.
template <class T>
T await(QFuture<T> future) {
    // A cancelled future also counts as finished but may hold no result, so it has to be turned
    // away before result() is called. Tests that expect a cancellation use settles() instead.
    if (!settles(future) || future.isCanceled()) {
        // qFail() records the failure but does not leave the test, so the caller carries on with a
        // default value.
        QTest::qFail("the future did not finish with a result", __FILE__, __LINE__);
        return T();
    }
    return future.result();
}

// Bytes that cannot be read give a null image of size 0 by 0, which fails the size checks of the
// callers.
QImage decode(const QByteArray& png) { return QImage::fromData(png, "PNG"); }

// A file that cannot be opened reads as no bytes, just like an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folders on the way too, so a test can plant a file in an asset or trash folder that
// does not exist yet. An existing file is replaced.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // In a helper, QVERIFY returns from the helper only; the test is marked as failed but goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hidden entries are included so that leftovers with a dot name are noticed too, and sorting by
// name lets the result be compared with a fixed list. A folder that does not exist gives an empty
// list as well.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A movie frame: red on the left half, blue on the right.
QImage frameImage(QSize size = {1920, 1080}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Two different halves make a turn visible: importKinds() looks for red above blue in the
    // poster of a portrait movie.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x) image.setPixelColor(x, y, Qt::red);
    return image;
}

// The future is already finished when it is returned, so an import that uses it never waits for a
// frame.
QFuture<StorageResult<QImage>> readyFrame(StorageResult<QImage> frame) { return QtFuture::makeReadyFuture(frame); }

// Answers frame requests as the test says, and remembers the moments asked for.
class FakeFrames : public PosterFrameProvider {
public:
    // Gives the same frame whatever the moment. The lock below does not cover this member, so
    // tests replace it before they start the import.
    std::function<QFuture<StorageResult<QImage>>(double)> answer = [](double) { return readyFrame(frameImage()); };

    QFuture<StorageResult<QImage>> frame(const QString&, double seconds) override {
        {
            // The test may read the list while the store is asking from another thread. The lock
            // ends before the answer is made, so an answer that takes long does not block asked().
            QMutexLocker lock(&mutex_);
            asked_ << seconds;
        }
        return answer(seconds);
    }
    QList<double> asked() {
        QMutexLocker lock(&mutex_);
        return asked_;
    }

private:
    QMutex mutex_;
    QList<double> asked_;
};

// A library in a temporary folder, with a store over it and a folder of files to import.
struct Library {
    // Declared first and therefore destroyed last: the store is gone before its folder is removed.
    QTemporaryDir dir;
    // Shared by successive stores, so after reopen() the list still holds the moments asked by the
    // earlier one.
    std::shared_ptr<FakeFrames> frames = std::make_shared<FakeFrames>();
    std::unique_ptr<FileAssetStorage> store;

    explicit Library(std::chrono::milliseconds frameTimeout = std::chrono::seconds(30)) { reopen(frameTimeout); }

    // A fresh store over the same folder: empty caches.
    void reopen(std::chrono::milliseconds frameTimeout = std::chrono::seconds(30)) {
        // The old store is destroyed before the new one is made, so there are never two over the
        // same folder.
        store.reset();
        FileAssetStorage::Options options;
        options.posterFrames = frames;
        options.frameTimeout = frameTimeout;
        store = std::make_unique<FileAssetStorage>(dir.path(), options);
    }

    QString files() const { return dir.filePath(QStringLiteral("Files")); }
    QString folder(const QUuid& id) const { return files() + u'/' + uuid::text(id); }
    // The trash mirrors the live layout under a folder of its own: Files/<id> becomes
    // Trash/Files/<id>.
    QString trashed(const QUuid& id) const { return dir.filePath(QStringLiteral("Trash/Files/")) + uuid::text(id); }

    // Sources lie beside "Files", not in it, so a listing of the assets shows only what the store
    // made.
    QString source(const QString& name, const QByteArray& bytes) const {
        const QString path = dir.filePath(QStringLiteral("sources/") + name);
        writeFile(path, bytes);
        return path;
    }

    FileAsset import(const QString& name, const QByteArray& bytes) {
        const auto record = await(store->importFile(source(name, bytes)));
        if (!record) QTest::qFail(qPrintable(record.error().text()), __FILE__, __LINE__);
        // A failed import has been reported by now; the blank record lets the test run on without
        // value() throwing.
        return record.value_or(FileAsset());
    }
};

}  // namespace

// Qt Test runs the slots in the order declared. The tests build their own libraries, so none
// depends on files or memory left by another.
class FileAssetStorageTest : public QObject {
    Q_OBJECT

private slots:
    void importedJpegNamedPng();
    void importKinds_data();
    void importKinds();
    void importFailures_data();
    void importFailures();
    void cancelledImportsLeaveNothing();
    void posterFrameRetriesAndTimeout();
    void loadAssets_data();
    void loadAssets();
    void filesFolderIsRecreated();
    void damagedThumbnailIsRebuilt();
    void highResolutionThumbnails();
    void thumbnailsOfPdfsAndVideos();
    void thumbnailFailures();
    void paletteIsComputedOnce();
    void trashRoundTrip();
    void trashReplacesOlderCopyOnlyAfterTheMove();
    void restoreRefusesToReplace();
    void rename_data();
    void rename();
    void notes_data();
    void notes();
    void recordOfAnotherIdIsMissing();
    void creationDate();
};

// The content decides the type, not the name: JPEG bytes called "x.png" are stored as a JPEG,
// while the record keeps the name as it was.
void FileAssetStorageTest::importedJpegNamedPng() {
    Library library;
    // EXIF orientation 6 asks for a quarter turn, so the 4032 by 3024 pixels count as 3024 by
    // 4032. The thumbnail follows: 3024 * 1024 / 4032 is 768, by 1024.
    const QByteArray bytes = fixtures::jpeg({4032, 3024}, 6);
    const QString source = library.source(QStringLiteral("x.png"), bytes);

    // Callers continue on their own thread.
    QObject context;
    // Stays null until the continuation runs, so the comparison below also fails if it never did.
    QThread* continuedOn = nullptr;
    // The context object belongs to this thread, which makes Qt run the continuation here, from
    // the event loop that await() keeps going.
    auto future = library.store->importFile(source).then(&context, [&](StorageResult<FileAsset> result) {
        continuedOn = QThread::currentThread();
        return result;
    });
    const auto record = await(future);
    QCOMPARE(continuedOn, QThread::currentThread());
    QVERIFY(record);

    QCOMPARE(record->contentType, str(contenttypes::jpeg));
    QCOMPARE(record->originalName, QStringLiteral("x.png"));
    QCOMPARE(QSize(record->pixelWidth, record->pixelHeight), QSize(3024, 4032));
    QVERIFY(record->importedAt.has_value());
    QCOMPARE(record->customName, std::nullopt);
    QCOMPARE(record->note, std::nullopt);
    QCOMPARE(record->pageCount, std::nullopt);
    QCOMPARE(record->duration, std::nullopt);

    // The id's folder is the only entry, so no working folder of the import has been left beside
    // it.
    QCOMPARE(entries(library.files()), QStringList{uuid::text(record->id)});
    const QString folder = library.folder(record->id);
    QCOMPARE(entries(folder), (QStringList{"metadata.json", "original.jpg", "thumbnail.png"}));
    // The original is kept byte for byte, orientation included; only the record and the thumbnail
    // are upright.
    QCOMPARE(readFile(folder + "/original.jpg"), bytes);
    QCOMPARE(readFile(source), bytes);
    QCOMPARE(FileAsset::decode(readFile(folder + "/metadata.json")).value(), *record);
    const QByteArray thumbnail = readFile(folder + "/thumbnail.png");
    QCOMPARE(decode(thumbnail).size(), QSize(768, 1024));

    // The thumbnail is already in memory: the file is not needed to serve it.
    QFile::remove(folder + "/thumbnail.png");
    QCOMPARE(await(library.store->thumbnailData(*record, false)).value(), thumbnail);
    // Serving from memory does not write the file again either.
    QVERIFY(!QFile::exists(folder + "/thumbnail.png"));

    // A second import of the same file is an asset of its own.
    const FileAsset again = library.import(QStringLiteral("x.png"), bytes);
    QVERIFY(again.id != record->id);
    QCOMPARE(entries(library.files()).size(), 2);
}

void FileAssetStorageTest::importKinds_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("pageCount");        // -1: none
    QTest::addColumn<double>("duration");      // -1: none
    QTest::addColumn<QList<double>>("asked");  // frame moments

    // Images and PDFs must not ask the decoder for any frame.
    const QList<double> none;
    QTest::newRow("png") << fixtures::png({200, 100}) << str(contenttypes::png) << "original.png" << QSize(200, 100) << -1
                         << -1.0 << none;
    QByteArray late = fixtures::pdf({"/Rotate 90", {}});
    // The PDF signature may start late: after 1000 spaces it still lies in the first 1024 bytes.
    // importFailures_data() has the opposite case, with 1025 spaces.
    late.prepend(QByteArray(1000, ' '));
    QTest::newRow("pdf, rotated, signature after leading bytes")
        << late << str(contenttypes::pdf) << "original.pdf" << QSize(792, 612) << 1 << -1.0 << none;

    fixtures::Movie movie;
    // Brands are four characters long, so "qt" is padded with two spaces.
    movie.brand = "qt  ";
    // 3000 units at 600 a second are 5 seconds, and the frame is asked for at 0.5. Together with
    // the next row this fits a tenth of the length, but no later than one second: 30 seconds give
    // 1.0, not 3.0.
    QTest::newRow("quicktime") << fixtures::movie(movie) << str(contenttypes::quickTimeMovie) << "original.mov"
                               << QSize(1920, 1080) << -1 << 5.0 << QList<double>{0.5};
    movie.brand = "M4VH";
    movie.duration = 18000;
    QTest::newRow("m4v, 30 s") << fixtures::movie(movie) << str(contenttypes::m4vVideo) << "original.m4v"
                               << QSize(1920, 1080) << -1 << 30.0 << QList<double>{1.0};
    movie = {};
    // This matrix is a quarter turn, so a natural size of 1920 by 1080 is recorded as 1080 by
    // 1920.
    movie.a = 0, movie.b = 1, movie.c = -1, movie.d = 0;
    QTest::newRow("mp4, portrait") << fixtures::movie(movie) << str(contenttypes::mpeg4Movie) << "original.mp4"
                                   << QSize(1080, 1920) << -1 << 5.0 << QList<double>{0.5};
    // Without a brand there is no "ftyp" box, and the movie is taken for QuickTime. The turned
    // matrix of the row above still applies.
    movie.brand.clear();
    QTest::newRow("classic quicktime") << fixtures::movie(movie) << str(contenttypes::quickTimeMovie) << "original.mov"
                                       << QSize(1080, 1920) << -1 << 5.0 << QList<double>{0.5};
}

void FileAssetStorageTest::importKinds() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(QString, original);
    QFETCH(QSize, size);
    QFETCH(int, pageCount);
    QFETCH(double, duration);
    QFETCH(QList<double>, asked);

    Library library;
    // The ".bin" name says nothing about the content, so the type can only come from the bytes.
    const FileAsset record = library.import(QStringLiteral("Holiday.bin"), bytes);
    QCOMPARE(record.contentType, type);
    QCOMPARE(QSize(record.pixelWidth, record.pixelHeight), size);
    QCOMPARE(record.pageCount, pageCount < 0 ? std::nullopt : std::optional<int>(pageCount));
    QCOMPARE(record.duration, duration < 0 ? std::nullopt : std::optional<double>(duration));
    // The exact list also shows that a frame which comes at the first try is not asked for again.
    QCOMPARE(library.frames->asked(), asked);
    const QString folder = library.folder(record.id);
    QCOMPARE(entries(folder), (QStringList{"metadata.json", original, "thumbnail.png"}));
    QCOMPARE(readFile(folder + u'/' + original), bytes);

    const QImage thumbnail = decode(readFile(folder + "/thumbnail.png"));
    QVERIFY(std::max(thumbnail.width(), thumbnail.height()) <= 1024);
    if (record.isVideo()) {
        // The poster is upright and fits 1024 by 1024; the frame's left half shows on top when turned.
        const QSize poster = size.width() > size.height() ? QSize(1024, 576) : QSize(576, 1024);
        // 1920 by 1080 scaled to a width of 1024 gives 1080 * 1024 / 1920 = 576 for the other
        // side.
        QCOMPARE(thumbnail.size(), poster);
        if (size.height() > size.width()) {
            // Column 288 is the middle of the 576, and rows 100 and 900 are far from the border
            // between the colours at 512, so smoothing there cannot affect the check.
            QCOMPARE(thumbnail.pixelColor(288, 100), QColor(Qt::red));
            QCOMPARE(thumbnail.pixelColor(288, 900), QColor(Qt::blue));
        }
    }
}

void FileAssetStorageTest::importFailures_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("gif") << fixtures::gif() << unsupportedSentence;
    QTest::newRow("tiff") << fixtures::tiff() << unsupportedSentence;
    // The box gives its own length as 11, so the file ends after three of the brand's four
    // letters.
    QTest::newRow("eleven bytes") << QByteArray("\0\0\0\x0b" "ftypiso", 11) << unsupportedSentence;
    // One byte more than the window searched for the signature is enough to make the file unknown.
    QTest::newRow("signature after byte 1024") << QByteArray(1025, ' ') + fixtures::pdf() << unsupportedSentence;
    QTest::newRow("password pdf") << fixtures::passwordPdf() << QStringLiteral("Password-protected PDFs can't be imported.");
    // This crop box lies wholly outside the 612 by 792 page, so nothing is left to draw. The file
    // is still recognised as a PDF, hence the preview error and not the one for unsupported files.
    QTest::newRow("empty crop box") << fixtures::pdf({"/CropBox [700 900 800 1000]", {}})
                                    << QStringLiteral("A preview could not be created for this file.");
    fixtures::Movie sound;
    sound.videoTrack = false;
    QTest::newRow("movie without video") << fixtures::movie(sound) << unsupportedSentence;
    fixtures::Movie empty;
    empty.duration = 0;
    QTest::newRow("movie of no length") << fixtures::movie(empty) << unsupportedSentence;
    // A complete "ftyp" box names the brand, but there is no movie header to give a size or a
    // length.
    QTest::newRow("movie without its header") << QByteArray("\0\0\0\x10" "ftypisom\0\0\0\0", 16) << unsupportedSentence;
    QTest::newRow("empty file") << QByteArray() << unsupportedSentence;
}

void FileAssetStorageTest::importFailures() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    Library library;
    const QString source = library.source(QStringLiteral("file.png"), bytes);
    const auto result = await(library.store->importFile(source));
    QVERIFY(!result);
    QCOMPARE(result.error().text(), message);
    // Hidden entries are listed too, so a failed import must clear away whatever it had begun to
    // write.
    QCOMPARE(entries(library.files()), QStringList());
    // The user's own file stays as it was, whatever the outcome.
    QCOMPARE(readFile(source), bytes);
}

void FileAssetStorageTest::cancelledImportsLeaveNothing() {
    Library library;
    const QString image = library.source(QStringLiteral("photo.jpg"), fixtures::jpeg({64, 48}));

    // Before anything is made: the queue is held so that the cancellation comes first.
    QSemaphore gate;
    // The task blocks the store's queue until the gate opens, so the import behind it cannot have
    // begun when it is cancelled.
    library.store->perform([&] { gate.acquire(); });
    auto early = library.store->importFile(image);
    early.cancel();
    // Must come after cancel(), and cannot be left out: the queue would stay blocked and the
    // import would never settle.
    gate.release();
    QVERIFY(settles(early));
    QVERIFY(early.isCanceled());
    QCOMPARE(entries(library.files()), QStringList());

    // While a movie is measured: everything is written, then dropped instead of moved in.
    auto frame = std::make_shared<QPromise<StorageResult<QImage>>>();
    // Started but not finished, the promise keeps the import waiting for its frame until the test
    // chooses to answer.
    frame->start();
    library.frames->answer = [frame](double) { return frame->future(); };
    const QString movie = library.source(QStringLiteral("clip.mp4"), fixtures::movie());
    auto late = library.store->importFile(movie);
    // Once a frame has been asked for, the import is known to be under way, so the cancellation
    // below really comes in the middle.
    QVERIFY(QTest::qWaitFor([&] { return !library.frames->asked().isEmpty(); }, test::workWait));
    // The store serves other calls meanwhile.
    QCOMPARE(await(library.store->loadAssets({uuid::random()})).size(), 0);
    late.cancel();
    // The frame arrives after the cancellation and is a good one, so only the cancellation can
    // keep the asset out of the library.
    frame->addResult(frameImage());
    frame->finish();
    QVERIFY(settles(late));
    QVERIFY(late.isCanceled());
    QCOMPARE(entries(library.files()), QStringList());
    QCOMPARE(readFile(movie), fixtures::movie());
}

void FileAssetStorageTest::posterFrameRetriesAndTimeout() {
    // A failure at the chosen moment falls back to the first frame.
    {
        Library library;
        library.frames->answer = [](double seconds) -> QFuture<StorageResult<QImage>> {
            // Only moments after 0 fail, so the first try at 0.5 gives an error and the second at
            // 0 succeeds.
            if (seconds > 0) return readyFrame(std::unexpected(StorageError::media(QStringLiteral("Cannot seek."))));
            return readyFrame(frameImage());
        };
        const FileAsset record = library.import(QStringLiteral("clip.mp4"), fixtures::movie());
        QCOMPARE(library.frames->asked(), (QList<double>{0.5, 0}));
        // The length still comes from the movie, although the frame was taken at 0.
        QCOMPARE(record.duration, std::optional<double>(5));
    }
    // A decoder that never answers cannot hold the store: both tries time out, the second error is given.
    {
        // 20 milliseconds replace the usual 30 seconds, so the test does not have to sit through
        // the full wait.
        Library library(std::chrono::milliseconds(20));
        auto hung = std::make_shared<QPromise<StorageResult<QImage>>>();
        hung->start();
        library.frames->answer = [hung](double seconds) -> QFuture<StorageResult<QImage>> {
            // The try at 0.5 fails at once and only the one at 0 hangs. The message checked below
            // is therefore that of the second try, not "Cannot seek."
            if (seconds > 0) return readyFrame(std::unexpected(StorageError::media(QStringLiteral("Cannot seek."))));
            return hung->future();
        };
        const auto result = await(library.store->importFile(library.source(QStringLiteral("clip.mp4"), fixtures::movie())));
        QVERIFY(!result);
        QCOMPARE(result.error().kind, StorageError::Kind::media);
        QCOMPARE(result.error().text(), QStringLiteral("The video frame could not be read in time."));
        QCOMPARE(entries(library.files()), QStringList());
        hung->finish();
    }
    // Without a decoder a movie cannot be imported, and nothing is left.
    {
        QTemporaryDir dir;
        // Default options name no frame provider.
        FileAssetStorage store(dir.path());
        writeFile(dir.filePath("clip.mov"), fixtures::movie());
        const auto result = await(store.importFile(dir.filePath("clip.mov")));
        QVERIFY(!result);
        QCOMPARE(result.error().kind, StorageError::Kind::media);
        QCOMPARE(entries(dir.filePath("Files")), QStringList());
    }
}

void FileAssetStorageTest::loadAssets_data() {
    QTest::addColumn<QString>("change");  // what is done to a good record
    QTest::addColumn<bool>("kept");

    QTest::newRow("good") << "" << true;
    QTest::newRow("another id") << "id" << false;
    QTest::newRow("unknown type") << "type" << false;
    QTest::newRow("width 0") << "width" << false;
    QTest::newRow("height -1") << "height" << false;
    QTest::newRow("not json") << "garbage" << false;
    QTest::newRow("no record") << "missing" << false;
    QTest::newRow("no original is not checked") << "no original" << true;
}

void FileAssetStorageTest::loadAssets() {
    QFETCH(QString, change);
    QFETCH(bool, kept);

    Library library;
    const QUuid id = uuid::random();
    FileAsset record;
    // For "another id" the record is sound in itself but lies in a folder named by a different id,
    // which is enough to refuse it.
    record.id = change == "id" ? uuid::random() : id;
    record.originalName = QStringLiteral("a.png");
    record.contentType = change == "type" ? QStringLiteral("public.heic") : str(contenttypes::png);
    record.pixelWidth = change == "width" ? 0 : 10;
    record.pixelHeight = change == "height" ? -1 : 10;
    const QString folder = library.folder(id);
    if (change != "missing") writeFile(folder + "/metadata.json", change == "garbage" ? "{" : record.encode().value());
    if (change != "no original") writeFile(folder + "/original.png", fixtures::png({10, 10}));

    const QUuid other = uuid::random();
    // One id is asked for twice and one has no folder: the repeat gives no second entry, and the
    // unknown id is left out without an error.
    const auto assets = await(library.store->loadAssets({id, other, id}));
    QCOMPARE(assets.size(), kept ? 1 : 0);
    if (kept) QCOMPARE(assets.value(id), record);
    // A refused record is only skipped; its file stays on disk.
    QCOMPARE(entries(library.dir.path() + "/Files/" + uuid::text(id)).contains("metadata.json"), change != "missing");
}

void FileAssetStorageTest::filesFolderIsRecreated() {
    Library library;
    const FileAsset record = library.import(QStringLiteral("a.png"), fixtures::png({20, 20}));
    // Removes the folder behind the store's back, while the store is still open. The next call has
    // to make it again and not fail.
    QVERIFY(QDir(library.files()).removeRecursively());
    QCOMPARE(await(library.store->loadAssets({record.id})).size(), 0);
    QVERIFY(QFileInfo(library.files()).isDir());
    QCOMPARE(await(library.store->originalURL(record)).error().text(), missingSentence);
    // The folder is the same as before, not a new one elsewhere.
    QCOMPARE(await(library.store->filesDirectory()).value(), library.files());
}

void FileAssetStorageTest::damagedThumbnailIsRebuilt() {
    Library library;
    const FileAsset record = library.import(QStringLiteral("a.png"), fixtures::png({1600, 800}, Qt::green));
    const QString thumbnail = library.folder(record.id) + "/thumbnail.png";
    writeFile(thumbnail, "this is not a picture");
    library.reopen();  // nothing in memory

    const QByteArray png = await(library.store->thumbnailData(record, false)).value();
    // 1600 by 800 fits 1024 as 1024 by 512, so this was made from the original and not from the
    // text in the file.
    QCOMPARE(decode(png).size(), QSize(1024, 512));
    // The new thumbnail is also written over the damaged one, so the next store finds a good file.
    QCOMPARE(readFile(thumbnail), png);

    // A readable file is served as it is.
    const QByteArray other = fixtures::png({5, 5}, Qt::black);
    // A black 5 by 5 picture cannot be a rendering of the green original, so getting it back
    // proves that the file was read and not rebuilt.
    writeFile(thumbnail, other);
    library.reopen();
    QCOMPARE(await(library.store->thumbnailData(record, false)).value(), other);
}

void FileAssetStorageTest::highResolutionThumbnails() {
    Library library;
    const FileAsset record = library.import(QStringLiteral("wide.jpg"), fixtures::jpeg({3000, 2000}));
    const QString thumbnail = library.folder(record.id) + "/thumbnail.png";
    const QByteArray small = readFile(thumbnail);
    // 2000 * 1024 / 3000 is 682.67, rounded to 683.
    QCOMPARE(decode(small).size(), QSize(1024, 683));

    // The second round checks that asking again gives the large size too, and not the small
    // picture the store remembers. 2000 * 2560 / 3000 is 1706.67, rounded to 1707.
    for (int i = 0; i < 2; ++i) {
        const QByteArray large = await(library.store->thumbnailData(record, true)).value();
        QCOMPARE(decode(large).size(), QSize(2560, 1707));
    }
    // The large picture is handed out only: it replaces the small one neither on disk nor, as the
    // next line shows, in memory.
    QCOMPARE(readFile(thumbnail), small);
    QCOMPARE(await(library.store->thumbnailData(record, false)).value(), small);
}

void FileAssetStorageTest::thumbnailsOfPdfsAndVideos() {
    Library library;
    // A PDF asked for in high resolution is the same 1024-pixel rendering, written again.
    const FileAsset pdf = library.import(QStringLiteral("doc.pdf"), fixtures::pdf());
    const QString pdfThumbnail = library.folder(pdf.id) + "/thumbnail.png";
    QFile::remove(pdfThumbnail);
    library.reopen();
    const QByteArray rendered = await(library.store->thumbnailData(pdf, true)).value();
    // The page is 612 by 792, and 612 * 1024 / 792 is 791.27, so the width is 791 even though high
    // resolution was asked for.
    QCOMPARE(decode(rendered).size(), QSize(791, 1024));
    QCOMPARE(readFile(pdfThumbnail), rendered);

    // A video ignores the flag and is served from memory.
    const FileAsset video = library.import(QStringLiteral("clip.mp4"), fixtures::movie());
    QCOMPARE(library.frames->asked().size(), 1);
    QCOMPARE(await(library.store->thumbnailData(video, true)).value(), readFile(library.folder(video.id) + "/thumbnail.png"));
    // Still the one request made by the import.
    QCOMPARE(library.frames->asked().size(), 1);

    // A record without its duration takes it from the movie; an unreadable movie starts at 0.
    FileAsset noDuration = video;
    noDuration.duration.reset();
    QFile::remove(library.folder(video.id) + "/thumbnail.png");
    // With both the file and the remembered copy gone, the store has to ask the decoder again.
    library.reopen();
    QCOMPARE(decode(await(library.store->thumbnailData(noDuration, false)).value()).size(), QSize(1024, 576));
    QCOMPARE(library.frames->asked().last(), 0.5);
    // The length can no longer be read from these bytes. The fake decoder never looks at the file,
    // so a thumbnail still comes and only the moment changes.
    writeFile(library.folder(video.id) + "/original.mp4", "damaged");
    QFile::remove(library.folder(video.id) + "/thumbnail.png");
    library.reopen();
    QVERIFY(await(library.store->thumbnailData(noDuration, false)));
    QCOMPARE(library.frames->asked().last(), 0.0);
}

void FileAssetStorageTest::thumbnailFailures() {
    Library library;
    const FileAsset image = library.import(QStringLiteral("a.png"), fixtures::png({20, 20}));
    const QString folder = library.folder(image.id);
    // Clears the thumbnail remembered from the import, which would otherwise be served without a
    // look at the disk.
    library.reopen();
    QFile::remove(folder + "/thumbnail.png");
    QFile::remove(folder + "/original.png");
    QCOMPARE(await(library.store->thumbnailData(image, false)).error().text(), missingSentence);

    // An original that is no image any more.
    writeFile(folder + "/original.png", "text");
    QCOMPARE(await(library.store->thumbnailData(image, false)).error().text(), unsupportedSentence);

    // Cancelled before it is served.
    QSemaphore gate;
    // Holds the queue as in cancelledImportsLeaveNothing(), so the request is cancelled before its
    // turn comes.
    library.store->perform([&] { gate.acquire(); });
    auto cancelled = library.store->thumbnailData(image, false);
    cancelled.cancel();
    gate.release();
    QVERIFY(settles(cancelled));
    QVERIFY(cancelled.isCanceled());
}

void FileAssetStorageTest::paletteIsComputedOnce() {
    Library library;
    const FileAsset record = library.import(QStringLiteral("red.png"), fixtures::png({64, 64}, QColor(200, 30, 30)));
    const QList<RGBColor> red = await(library.store->palette(record)).value();
    QCOMPARE(red.size(), 1);
    // A picture of one colour gives a palette of one: 200, 30, 30 is C8, 1E, 1E in hexadecimal.
    QCOMPARE(red.first().hex(), QStringLiteral("#C81E1E"));

    // The thumbnail changes behind the store's back: a trip through the trash drops it from
    // memory, and a blue one takes its place on disk. The palette stays.
    QVERIFY(await(library.store->moveToTrash(record.id)));
    QVERIFY(await(library.store->restoreFromTrash(record.id)));
    const QByteArray blue = fixtures::png({64, 64}, Qt::blue);
    writeFile(library.folder(record.id) + "/thumbnail.png", blue);
    // Shows that the store now serves the blue picture, so the red palette below can only be the
    // remembered one.
    QCOMPARE(await(library.store->thumbnailData(record, false)).value(), blue);
    QCOMPARE(await(library.store->palette(record)).value(), red);

    // A store that has not seen it yet computes it from the thumbnail it finds.
    library.reopen();
    QCOMPARE(await(library.store->palette(record)).value().first().hex(), QStringLiteral("#0000FF"));

    FileAsset missing = record;
    // Nothing is remembered for a new id, and there is no folder to compute a palette from.
    missing.id = uuid::random();
    QCOMPARE(await(library.store->palette(missing)).error().text(), missingSentence);
}

void FileAssetStorageTest::trashRoundTrip() {
    Library library;
    const FileAsset record = library.import(QStringLiteral("a.png"), fixtures::png({30, 30}));
    const QString live = library.folder(record.id);
    writeFile(live + "/marks.json", "[1]");  // a side file of another part of the app
    // Taken after the side file is added, so the checks below require the move to carry files the
    // store knows nothing about.
    const QStringList contents = entries(live);
    QVERIFY(await(library.store->originalURL(record)));

    QVERIFY(await(library.store->moveToTrash(record.id)));
    QVERIFY(!QFileInfo::exists(live));
    QCOMPARE(entries(library.trashed(record.id)), contents);
    QCOMPARE(await(library.store->originalURL(record)).error().text(), missingSentence);
    const auto trashed = await(library.store->trashedAsset(record.id));
    QVERIFY(trashed);
    QCOMPARE(trashed->asset, record);
    // The path leads into the trash, so a trashed original can still be opened from there.
    QCOMPARE(trashed->originalPath, library.trashed(record.id) + "/original.png");
    // The thumbnail left memory with the folder.
    QCOMPARE(await(library.store->thumbnailData(record, false)).error().text(), missingSentence);

    QVERIFY(await(library.store->restoreFromTrash(record.id)));
    QCOMPARE(entries(live), contents);
    QCOMPARE(readFile(live + "/marks.json"), QByteArray("[1]"));
    QCOMPARE(await(library.store->originalURL(record)).value(), live + "/original.png");
    // A restored asset has left the trash; this is an empty answer, not an error.
    QCOMPARE(await(library.store->trashedAsset(record.id)), std::nullopt);
}

void FileAssetStorageTest::trashReplacesOlderCopyOnlyAfterTheMove() {
    Library library;
    const FileAsset record = library.import(QStringLiteral("a.png"), fixtures::png({30, 30}));
    // Plants an older copy of the same id in the trash before the move.
    writeFile(library.trashed(record.id) + "/old.txt", "old");
    QVERIFY(await(library.store->moveToTrash(record.id)));
    // "old.txt" is gone, so the older copy was replaced as a whole and not merged with the new
    // one.
    QCOMPARE(entries(library.trashed(record.id)), (QStringList{"metadata.json", "original.png", "thumbnail.png"}));
    // If the older copy was set aside during the move, it must not be left here under another
    // name.
    QCOMPARE(entries(library.dir.filePath("Trash/Files")), QStringList{uuid::text(record.id)});

    // Nothing live to move: the move fails and the trashed copy is still there.
    const auto failed = await(library.store->moveToTrash(record.id));
    QVERIFY(!failed);
    QCOMPARE(failed.error().kind, StorageError::Kind::file);
    // The failed move must not have cleared the copy that was already there.
    QCOMPARE(entries(library.trashed(record.id)), (QStringList{"metadata.json", "original.png", "thumbnail.png"}));
    QCOMPARE(entries(library.dir.filePath("Trash/Files")), QStringList{uuid::text(record.id)});
}

void FileAssetStorageTest::restoreRefusesToReplace() {
    Library library;
    const FileAsset record = library.import(QStringLiteral("a.png"), fixtures::png({30, 30}));
    QVERIFY(await(library.store->moveToTrash(record.id)));
    QVERIFY(QDir().mkpath(library.folder(record.id)));  // an empty live folder of the same id

    const auto result = await(library.store->restoreFromTrash(record.id));
    QVERIFY(!result);
    // Even an empty live folder stops the restore, with an error that says the target exists.
    QVERIFY(result.error().isFile(FileError::writeFileExists));
    QCOMPARE(entries(library.folder(record.id)), QStringList());
    // The refusal leaves the record, the original and the thumbnail in the trash, so the restore
    // can be tried again.
    QCOMPARE(entries(library.trashed(record.id)).size(), 3);

    // Nothing in the trash to restore.
    const QUuid unknown = uuid::random();
    QVERIFY(!await(library.store->restoreFromTrash(unknown)));
    // A failed restore must not leave an empty folder, which would block a later one as above.
    QVERIFY(!QFileInfo::exists(library.folder(unknown)));
}

void FileAssetStorageTest::rename_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");  // empty: invalidName

    // White space is trimmed before the media extension is taken off; the other way round, the
    // trailing space would hide ".PNG".
    QTest::newRow("spaces and a media extension") << "  Holiday.PNG " << "Holiday";
    QTest::newRow("tabs inside") << "Trip\tOne.jpeg" << "Trip\tOne";
    QTest::newRow("other extension") << "notes.txt" << "notes.txt";
    QTest::newRow("line feed") << "a\nb" << "";
    // U+2028 breaks a line like a line feed does, and so does U+0085 further down, so both are
    // refused inside a name.
    QTest::newRow("line separator") << QString::fromUtf16(u"a\u2028b") << "";
    QTest::newRow("carriage return and line feed") << "a\r\nb" << "";
    QTest::newRow("next line") << QString::fromUtf16(u"a\u0085b") << "";
    QTest::newRow("blank") << " \n\t" << "";
    // After trimming only ".png" is left; it is kept as the name, since without it there would be
    // none.
    QTest::newRow("extension only after trimming") << "  .png" << ".png";
    QTest::newRow("nothing but an extension") << "x.pdf" << "x";
}

void FileAssetStorageTest::rename() {
    QFETCH(QString, name);
    QFETCH(QString, stored);

    Library library;
    const FileAsset record = library.import(QStringLiteral("a.png"), fixtures::png({30, 30}));
    const QString metadata = library.folder(record.id) + "/metadata.json";
    const QByteArray before = readFile(metadata);

    const auto renamed = await(library.store->rename(record.id, name));
    if (stored.isEmpty()) {
        QVERIFY(!renamed);
        QCOMPARE(renamed.error().text(), invalidNameSentence);
        // A refused name leaves the record's file exactly as it was.
        QCOMPARE(readFile(metadata), before);
        return;
    }
    QVERIFY(renamed);
    QCOMPARE(renamed->customName, std::optional<QString>(stored));
    // Only the custom name changes; the original one stays available. The stored file is not
    // renamed either, as the last check shows.
    QCOMPARE(renamed->originalName, record.originalName);
    QCOMPARE(FileAsset::decode(readFile(metadata)).value(), *renamed);
    QVERIFY(QFileInfo::exists(library.folder(record.id) + "/original.png"));
}

void FileAssetStorageTest::notes_data() {
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("stored");  // null: no note

    QString emoji;
    // One thumb with a skin tone is two code points and four UTF-16 units but a single visible
    // character. 25,000 of them are cut to 20,000, which is 80,000 units; a cut by units would
    // keep far fewer.
    for (int i = 0; i < 25000; ++i) emoji += QString::fromUtf16(u"👍🏽");
    QTest::newRow("25,000 emoji") << emoji << text::graphemePrefix(emoji, 20000);
    // U+2003 is a wide space, so the blank test has to know more than the ASCII ones.
    QTest::newRow("white space only") << QString(" \n\t\u2003 ") << QString();
    QTest::newRow("kept untrimmed") << "  leading and trailing \n" << "  leading and trailing \n";
}

void FileAssetStorageTest::notes() {
    QFETCH(QString, note);
    QFETCH(QString, stored);

    Library library;
    const FileAsset record = library.import(QStringLiteral("a.png"), fixtures::png({30, 30}));
    // An earlier note is stored first, so the blank row has to remove something and cannot pass
    // just because there was never a note.
    QVERIFY(await(library.store->setNote(record.id, QStringLiteral("an earlier note"))));
    const auto updated = await(library.store->setNote(record.id, note));
    QVERIFY(updated);
    QCOMPARE(updated->note, stored.isNull() ? std::nullopt : std::optional<QString>(stored));
    if (updated->note) QCOMPARE(text::graphemeCount(*updated->note), std::min<qsizetype>(text::graphemeCount(note), 20000));
    const FileAsset reread = FileAsset::decode(readFile(library.folder(record.id) + "/metadata.json")).value();
    QCOMPARE(reread, *updated);
}

void FileAssetStorageTest::recordOfAnotherIdIsMissing() {
    Library library;
    const FileAsset record = library.import(QStringLiteral("a.png"), fixtures::png({30, 30}));
    FileAsset stranger = record;
    stranger.id = uuid::random();
    const QString metadata = library.folder(record.id) + "/metadata.json";
    // The folder keeps its id, but the record in it now names another asset.
    writeFile(metadata, stranger.encode().value());

    QCOMPARE(await(library.store->rename(record.id, QStringLiteral("x"))).error().text(), missingSentence);
    QCOMPARE(await(library.store->setNote(record.id, QStringLiteral("x"))).error().text(), missingSentence);
    // Neither call may write over the foreign record.
    QCOMPARE(readFile(metadata), stranger.encode().value());

    const auto unreadable = await(library.store->rename(uuid::random(), QStringLiteral("x")));
    QVERIFY(!unreadable);
    // With no folder at all the read itself fails, so the file error comes through and not the
    // sentence for a missing file.
    QVERIFY(unreadable.error().isFile(FileError::readNoSuchFile));
}

void FileAssetStorageTest::creationDate() {
    Library library;
    const FileAsset record = library.import(QStringLiteral("a.png"), fixtures::png({30, 30}));
    QCOMPARE(await(library.store->creationDate(record)), record.importedAt);

    FileAsset unknown = record;
    unknown.importedAt.reset();
    // With no import date in the record and no folder for this id, there is nothing to take a date
    // from.
    unknown.id = uuid::random();
    QCOMPARE(await(library.store->creationDate(unknown)), std::nullopt);
}

QUILLORY_TEST_MAIN(FileAssetStorageTest)
#include "tst_file_asset_storage.moc"
