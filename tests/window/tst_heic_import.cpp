/*
 * Drops HEIC and HEIF photos, and a note that refers to one, on a real main window, then checks
 * what the library stores and what the canvas draws. A test writes encoded fixture bytes into a
 * fresh temporary folder, hands the path to drop(), and reads the window's ContentView and the
 * folders on disk once the import is over. init() builds the folder, settings and window in that
 * order, since each is made from the ones before it, and cleanup() takes them down in reverse. The
 * source photos lie beside the library's Files folder, not in it, so a search of Files sees only
 * what the import put there.
 */
#include "../storage/HeifFixtures.h"
#include "CanvasDrop.h"
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "media/SpaceImageCard.h"
#include "model/Uuid.h"
#include "storage/FileAssetStorage.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "window/ImportSupport.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

QString str(QStringView view) { return view.toString(); }

// Empty bytes count as a failure before the file is opened, so a fixture that could not be encoded
// stops the test here and not later as a failed import. The file closes on return, which puts the
// bytes on disk before the drop.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lists files, hidden ones included, but not folders; an empty or absent folder gives an empty
// list.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());
    return files;
}

}  // namespace

// HEIC and HEIF photos dropped on the canvas of the running window.
class HeicImportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void arrivesAsAPicture_data();
    void arrivesAsAPicture();
    void notePictureArrivesConverted();
    void damagedPhotoFails_data();
    void damagedPhotoFails();
    void showsAsAPictureCard();

private:
    ContentView& view() { return window_->contentView(); }
    QString path(const QString& name) const { return QDir(folder_->path()).filePath(name); }
    QString filesFolder() const { return path(QStringLiteral("Files")); }
    // Drags the files over the middle of the canvas and drops them there, then waits for the import.
    void drop(const QStringList& files);
    QImage stored(const FileAsset& asset, QByteArray* head);
    SpaceImageCard* imageCard();

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    // Held by value so that it outlives each window: cleanup() destroys the window first and only
    // then takes this clock out of KitClock.
    ManualClock clock_;
    std::unique_ptr<MainWindow> window_;
};

// A failed check here keeps Qt Test from running the test functions, so a libheif that cannot
// encode HEVC gives one clear message.
void HeicImportTest::initTestCase() {
    QVERIFY(test::keepAnalyticsEvents());
    QVERIFY2(fixtures::canEncodeHeic(), "libheif has no HEVC encoder to make the fixtures with");
}

void HeicImportTest::init() {
    // The manual clock goes in before the window is built, so the window starts out on time that
    // only the test moves.
    KitClock::setCurrent(&clock_);
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    settings_ = std::make_unique<AppSettings>(path(QStringLiteral("settings.ini")));
    settings_->setHasCompletedOnboarding(true);
    // The one space has no cards, so a placement found after a drop came from that drop.
    QVERIFY(test::writeOneSpaceLibrary(folder_->path(), Space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {}}));
    window_ = test::loadedWindow(folder_->path(), *settings_, clock_, QSize(1000, 760));
    QVERIFY(window_);
}

void HeicImportTest::cleanup() {
    window_.reset();
    settings_.reset();
    folder_.reset();
    KitClock::setCurrent(nullptr);
}

void HeicImportTest::drop(const QStringList& files) { test::dropOnCanvas(*window_, files); }

// Gives back the decoded picture and, through head, the first bytes of the stored file, because a
// decoded QImage no longer tells which format it came from. A failed lookup or open returns a null
// image and leaves head as it was.
QImage HeicImportTest::stored(const FileAsset& asset, QByteArray* head) {
    QFuture<StorageResult<QString>> original = view().assetStorage().originalURL(asset);
    // The wait sits in a lambda because the macro leaves with a plain return on failure, which a
    // function returning QImage cannot compile. After a timeout only the lambda ends, and result()
    // below then blocks until the future has one.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(original.isFinished(), test::workWait); }();
    const StorageResult<QString> file = original.result();
    if (!file) return {};
    QFile in(*file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = in.readAll();
    *head = bytes.left(8);
    return QImage::fromData(bytes);
}

// Null until the import has made a card, so callers that poll must test the result first.
SpaceImageCard* HeicImportTest::imageCard() {
    for (QGraphicsItem* item : window_->body().spaceLevel().scene()->items())
        if (auto* card = dynamic_cast<SpaceImageCard*>(item)) return card;
    return nullptr;
}

void HeicImportTest::arrivesAsAPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("contentType");
    // The expected type follows the alpha column: JPEG has no alpha channel, so a photo with one
    // has to become PNG. The sideways row expects the same 240 × 160 as the others; a copy left on
    // its side would measure 160 × 240.
    QTest::newRow("HEIC photo") << "IMG_0412.HEIC" << false << 1 << str(contenttypes::jpeg);
    QTest::newRow("HEIF with alpha") << "Sticker.heif" << true << 1 << str(contenttypes::png);
    QTest::newRow("HEIC taken sideways") << "IMG_0413.heic" << false << 6 << str(contenttypes::jpeg);
}

// The converted copy is what the library keeps, upright, with the photo's pixels; the photo
// itself and the copy's staging folder are gone.
void HeicImportTest::arrivesAsAPicture() {
    QFETCH(QString, name);
    QFETCH(bool, alpha);
    QFETCH(int, orientation);
    QFETCH(QString, contentType);
    const QImage picture = fixtures::quadrants(QSize(240, 160), alpha);
    const QString photo = path(name);
    QVERIFY(writeFile(photo, fixtures::heic({picture, alpha, orientation})));

    drop({photo});
    QCOMPARE(view().importSummary(), std::optional(QStringLiteral("Imported 1 file")));
    QCOMPARE(view().importError(), std::optional<QString>());
    QCOMPARE(view().space().placements.size(), 1);
    const SpacePlacement card = view().space().placements.first();
    QVERIFY(card.content.as<PlacedFile>());
    const FileAsset asset = view().fileAssets().value(card.content.as<PlacedFile>()->id);
    QCOMPARE(asset.contentType, contentType);
    QCOMPARE(QSize(asset.pixelWidth, asset.pixelHeight), QSize(240, 160));
    // At 240 pixels wide the photo is not scaled down, so card size and pixel size agree.
    QCOMPARE(QSizeF(card.width, card.height), QSizeF(240, 160));

    QByteArray head;
    const QImage kept = stored(asset, &head);
    // Reads the signature of the stored bytes, so a record that says JPEG over a file still in
    // HEIC would fail.
    QVERIFY(head.startsWith(alpha ? QByteArray("\x89PNG") : QByteArray("\xFF\xD8\xFF")));
    QCOMPARE(kept.size(), QSize(240, 160));
    QCOMPARE(kept.hasAlphaChannel(), alpha);
    // Compares landmarks, since JPEG is lossy and an exact comparison of pixels could fail on a
    // good copy. The text is empty on a match and otherwise becomes the failure message.
    const QString difference = fixtures::landmarkDifference(picture, kept);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    for (const QString& file : filesUnder(filesFolder())) QVERIFY2(!file.endsWith(QStringLiteral(".heic"), Qt::CaseInsensitive), qPrintable(file));
    QCOMPARE(filesUnder(ImportSupport::stagingRoot()), QStringList());
}

// A Markdown note's HEIC picture comes in the same way, as a JPEG the note refers to.
void HeicImportTest::notePictureArrivesConverted() {
    const QImage picture = fixtures::quadrants(QSize(120, 80));
    QVERIFY(writeFile(path(QStringLiteral("beach.HEIC")), fixtures::heic({picture})));
    const QString note = path(QStringLiteral("Trip.md"));
    QVERIFY(writeFile(note, "# Trip\n\n![Beach](beach.HEIC)\n"));

    // Only the note is dropped, so the picture can arrive only through the relative reference to
    // the file beside it.
    drop({note});
    QCOMPARE(view().importSummary(), std::optional(QStringLiteral("Imported 1 note, with 1 picture from the notes")));
    QCOMPARE(view().fileAssets().size(), 1);
    const FileAsset asset = view().fileAssets().values().first();
    QCOMPARE(asset.contentType, str(contenttypes::jpeg));
    QCOMPARE(QSize(asset.pixelWidth, asset.pixelHeight), QSize(120, 80));
    QCOMPARE(view().notes().size(), 1);
    // The picture is the note's last line, hence the last block; the pointer is null if that line
    // stayed text.
    const auto* image = view().notes().first().document.blocks.last().kind.as<NoteBlockKind::Image>();
    QVERIFY(image);
    QCOMPARE(image->fileID(), asset.id);
    QCOMPARE(filesUnder(ImportSupport::stagingRoot()), QStringList());
}

void HeicImportTest::damagedPhotoFails_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = fixtures::heic({fixtures::quadrants(QSize(240, 160))});
    QVERIFY(!whole.isEmpty());
    QTest::newRow("truncated") << whole.left(whole.size() / 2);
    QTest::newRow("cut in the picture") << whole.chopped(8);
    // The bytes still hold a 240 × 160 picture and only the stated size is changed. At four bytes
    // a pixel, 100000 × 100000 would need 40 GB and 20000 × 20000 would need 1.6 GB.
    QTest::newRow("claims 100000 × 100000") << fixtures::claimingSize(whole, 100000, 100000);
    QTest::newRow("claims 20000 × 20000") << fixtures::claimingSize(whole, 20000, 20000);
}

// One damaged photo: the sentence for one item that could not come in, no card, no file and
// no folder left behind.
void HeicImportTest::damagedPhotoFails() {
    QFETCH(QByteArray, bytes);
    const QString photo = path(QStringLiteral("IMG_0500.HEIC"));
    QVERIFY(writeFile(photo, bytes));

    drop({photo});
    QCOMPARE(view().importError(), std::optional(ImportSupport::skippedSentence(1)));
    QCOMPARE(view().importSummary(), std::optional<QString>());
    QVERIFY(view().space().placements.isEmpty());
    QVERIFY(view().fileAssets().isEmpty());
    QCOMPARE(filesUnder(filesFolder()), QStringList());
    // Lists folders as well as files, so an empty staging folder left behind is caught too.
    QCOMPARE(QDir(ImportSupport::stagingRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The card on screen draws the photo: its middle shows the picture's magenta square.
void HeicImportTest::showsAsAPictureCard() {
    const QImage picture = fixtures::quadrants(QSize(240, 160));
    const QString photo = path(QStringLiteral("IMG_0600.HEIC"));
    QVERIFY(writeFile(photo, fixtures::heic({picture, false, 6})));
    drop({photo});
    SpaceView& canvas = window_->body().spaceLevel();
    // A point of the card, in the window's grab.
    const auto grabbed = [&](const QImage& grab, QPointF fraction) {
        // Needs a card: the wait below tests imageCard() before it calls this.
        const QRectF rect = imageCard()->sceneBoundingRect();
        // For a card of 240 × 160, the fraction (0.15, 0.15) is the point 36 across and 24 down
        // from its top left corner.
        const QPointF at(rect.left() + rect.width() * fraction.x(), rect.top() + rect.height() * fraction.y());
        // Goes from scene to viewport to window, then to the grab's own pixels: at a ratio of 2,
        // window point (100, 50) is pixel (200, 100).
        const QPoint point = canvas.viewport()->mapTo(window_.get(), canvas.mapFromScene(at)) * grab.devicePixelRatio();
        return grab.rect().contains(point) ? grab.pixelColor(point) : QColor();
    };
    // Declared outside the wait so that the corner checks read the very frame in which the middle
    // turned magenta.
    QImage grab;
    // The card waits, decodes off the window's thread and fades in on the window's clock.
    QTRY_VERIFY_WITH_TIMEOUT(imageCard() && (clock_.advance(0.1), grab = window_->grab().toImage(),
                                             fixtures::nearColor(grabbed(grab, QPointF(0.5, 0.5)), Qt::magenta)),
                             test::workWait);
    // The middle looks alike whichever way the photo is turned; red at the top left and yellow at
    // the bottom right show that it stands upright.
    QVERIFY(fixtures::nearColor(grabbed(grab, QPointF(0.15, 0.15)), Qt::red));
    QVERIFY(fixtures::nearColor(grabbed(grab, QPointF(0.85, 0.85)), Qt::yellow));
    test::saveGrab(*window_, QStringLiteral("heic-dropped-on-canvas"));
}

QUILLORY_TEST_MAIN(HeicImportTest)
#include "tst_heic_import.moc"
