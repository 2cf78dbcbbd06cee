/*
 * Checks the pages that show an image, a video or a PDF over a whole window, along with the video
 * playback center and the opening model. Viewers are built as children of a plain window and fed
 * either an asset that was never imported or one written to a temporary folder and imported
 * through FileAssetStorage. One storage serves the whole run, while the manual clock is installed
 * before each test and removed after it. Loads finish in real time, so the tests wait for them;
 * clock time passes only where a test advances it.
 */
#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "FakeVideoPlayer.h"
#include "media/AssetPreview.h"
#include "media/MediaNotePages.h"
#include "media/MediaOpeningModel.h"
#include "media/VideoPlaybackCenter.h"
#include "model/Uuid.h"
#include "pdf/PDFAssetPreview.h"
#include "pdf/PDFReaderModel.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace quillory;

namespace {

// QTRY_VERIFY_WITH_TIMEOUT leaves its function with a bare return, which a function returning T
// cannot have, so it sits in a void lambda. It keeps the event loop turning while it waits. A
// timeout ends only the lambda, and result() then blocks until the future has a value.
template <class T>
T await(QFuture<T> future) {
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), test::processWait); }();
    return future.result();
}

// The random id matches nothing in the storage, so loading this asset has to fail. The tests give
// it a PNG content type for all three viewers, which works because makeViewer picks the class from
// kind and not from the asset.
FileAsset missingAsset(QString contentType) {
    FileAsset asset;
    asset.id = uuid::random();
    asset.originalName = QStringLiteral("Holiday.png");
    asset.contentType = std::move(contentType);
    return asset;
}

// Any kind other than "image" or "video" gives the PDF page, here without a start page.
std::unique_ptr<AssetPreviewBase> makeViewer(const QString& kind, AssetPreviewFields fields, QWidget* parent,
                                             MediaOpeningModel* opening = nullptr) {
    if (kind == "image") return std::make_unique<ImageAssetPreview>(std::move(fields), opening, parent);
    if (kind == "video") return std::make_unique<VideoAssetPreview>(std::move(fields), opening, parent);
    return std::make_unique<PDFAssetPreview>(std::move(fields), std::nullopt, opening, parent);
}

}  // namespace

class MediaViewersTest : public QObject {
    Q_OBJECT
    ManualClock clock;
    // Declared before the storage so that the storage is destroyed first, while its folder still
    // exists.
    QTemporaryDir folder;
    std::unique_ptr<FileAssetStorage> storage;

    // Writes the bytes beside the library folder, then imports that file. A file that cannot be
    // written in full, or an import without a result, gives a default FileAsset, so callers check
    // the id for null before using it.
    FileAsset import(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        // Closing flushes the buffered bytes; the import could otherwise read a short file.
        file.close();
        const auto result = await(storage->importFile(path));
        return result ? *result : FileAsset();
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        storage = std::make_unique<FileAssetStorage>(folder.filePath("library"));
    }
    void init() { KitClock::setCurrent(&clock); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void playbackCenterKeepsOneLiveVideo() {
        // Declared before the center, which plays through this object's factory, so that it
        // outlives the center.
        test::FakePlayers players;
        VideoPlaybackCenter center(players.factory());
        QSignalSpy changes(&center, &VideoPlaybackCenter::liveIDChanged);
        QVERIFY(!center.liveID());
        center.stop();
        QCOMPARE(changes.size(), 0);  // nothing was playing
        const QUuid first = uuid::random();
        const QUuid second = uuid::random();
        center.play(first, QStringLiteral("/first.mp4"));
        center.play(first, QStringLiteral("/first.mp4"));
        QCOMPARE(changes.size(), 1);
        // Going from one video to another passes through none.
        center.play(second, QStringLiteral("/second.mp4"));
        QCOMPARE(center.liveID(), std::optional<QUuid>(second));
        // One change for the first video, none for playing it again, and two for the switch: 1 + 0
        // + 2 = 3.
        QCOMPARE(changes.size(), 3);
        center.stop();
        QVERIFY(!center.liveID());
        QCOMPARE(changes.size(), 4);
        center.stop();
        QCOMPARE(changes.size(), 4);
    }

    // Each refused card has one bad value and is otherwise usable, so every row tests its own
    // condition. In the NaN row only x is bad, so checking the size alone would not be enough.
    void openingFliesOnlyFromAUsableCard_data() {
        QTest::addColumn<std::optional<SpaceCardGeometry>>("card");
        QTest::addColumn<bool>("flies");
        const double nan = std::nan("");
        QTest::newRow("no card") << std::optional<SpaceCardGeometry>() << false;
        QTest::newRow("a card") << std::optional(SpaceCardGeometry{QRectF(10, 20, 200, 150), 0.5}) << true;
        QTest::newRow("no width") << std::optional(SpaceCardGeometry{QRectF(10, 20, 0, 150), 1}) << false;
        QTest::newRow("not a number") << std::optional(SpaceCardGeometry{QRectF(nan, 20, 100, 150), 1}) << false;
        QTest::newRow("no scale") << std::optional(SpaceCardGeometry{QRectF(10, 20, 100, 150), 0}) << false;
    }
    void openingFliesOnlyFromAUsableCard() {
        QFETCH(std::optional<SpaceCardGeometry>, card);
        QFETCH(bool, flies);
        const MediaOpeningModel opening(card);
        QCOMPARE(opening.animated(), flies);
        // Read straight after construction: an opening that does not fly counts as landed from the
        // start.
        QCOMPARE(opening.hasLanded(), !flies);
    }

    void closeButtonAndEscapeClose_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("escape");
        for (const char* kind : {"image", "video", "pdf"}) {
            QTest::addRow("%s, button", kind) << QString(kind) << false;
            QTest::addRow("%s, Escape", kind) << QString(kind) << true;
        }
    }
    void closeButtonAndEscapeClose() {
        QFETCH(QString, kind);
        QFETCH(bool, escape);
        QWidget window;
        window.resize(800, 600);
        int closes = 0;
        // The viewer has both a unique_ptr and a parent. It is declared after the window and the
        // counter, so it goes first: it leaves the window's children before the window deletes
        // them, and onClose never outlives closes.
        auto viewer = makeViewer(kind, {.asset = missingAsset(u"public.png"_qs), .storage = storage.get(),
                                        .onClose = [&] { ++closes; }},
                                 &window);
        window.show();
        // It covers the window, also after the window changes size.
        QCOMPARE(viewer->geometry(), window.rect());
        window.resize(900, 700);
        QCOMPARE(viewer->geometry(), QRect(0, 0, 900, 700));
        if (escape) {
            QTest::keyClick(viewer.get(), Qt::Key_Escape);
        } else {
            GlassRoundButton* button = viewer->closeButton();
            // Aims at the middle of the button's circle instead of the widget's centre, which
            // mouseClick would use by default.
            QTest::mouseClick(button, Qt::LeftButton, {}, button->circleRect().center().toPoint());
        }
        QCOMPARE(closes, 1);
    }

    void missingFilesShowAMessage_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("image") << "image";
        QTest::newRow("video") << "video";
        QTest::newRow("pdf") << "pdf";
    }
    void missingFilesShowAMessage() {
        QFETCH(QString, kind);
        QWidget window;
        window.resize(640, 480);
        auto viewer = makeViewer(kind, {.asset = missingAsset(u"public.png"_qs), .storage = storage.get()}, &window);
        window.show();  // the image and video pages load once shown
        // The load can end while the window is still being shown, and a page may first show a
        // passing message: what counts is the message it settles on.
        // Every page names what is wrong with the file.
        QTRY_COMPARE_WITH_TIMEOUT(viewer->message(), QStringLiteral("The imported file could not be found."), test::workWait);
        QVERIFY(viewer->image().isNull());
        clock.advance(1);
        test::saveGrab(window, "media_viewer_missing_" + kind);
    }

    void imageViewerShowsTheImage() {
        const FileAsset asset = import(QStringLiteral("Sunset over the hills.png"), fixtures::png(fixtures::landscape()));
        QVERIFY(!asset.id.isNull());
        QWidget window;
        window.resize(900, 640);
        ImageAssetPreview viewer({.asset = asset, .storage = storage.get()},
                                 new MediaOpeningModel(SpaceCardGeometry{QRectF(40, 400, 120, 80), 1}), &window);
        // The spy has to exist before show(), which starts the load. Waiting on the count rather
        // than on loaded.wait() also accepts a signal that came during show().
        QSignalSpy loaded(&viewer, &AssetPreviewBase::contentChanged);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > 0, test::workWait);
        // The image keeps its own 960 pixels of width although the window is only 900 wide.
        QCOMPARE(viewer.image().size(), QSize(960, 640));
        QVERIFY(viewer.message().isEmpty());
        // The card has a size and a scale, so the page flies open; this grab catches it 0.08 s in,
        // and the next one a full second later.
        clock.advance(0.08);
        test::saveGrab(window, "media_viewer_image_opening");
        clock.advance(1);
        test::saveGrab(window, "media_viewer_image");
    }

    void pdfViewerShowsTheStartPage() {
        const FileAsset asset = import(
            QStringLiteral("Field notes.pdf"),
            fixtures::pdf({.extra = {}, .content = "0.2 0.4 0.7 rg 72 600 468 120 re f 0.9 0.5 0.2 rg 72 200 200 300 re f"}));
        QVERIFY(!asset.id.isNull());
        QWidget window;
        window.resize(900, 700);
        // A start page past the end shows the last page.
        PDFAssetPreview viewer({.asset = asset, .storage = storage.get()}, 5, nullptr, &window);
        QSignalSpy loaded(&viewer, &AssetPreviewBase::contentChanged);
        // The window is not shown here: the PDF page starts loading without it, unlike the image
        // page.
        QVERIFY(loaded.wait(test::processWait));
        QVERIFY(viewer.message().isEmpty());
        QVERIFY(viewer.model().document());
        QCOMPARE(viewer.model().pageCount(), 1);
        // Pages count from 1, so the requested page 5 of a one-page document ends up as 1.
        QTRY_COMPARE_WITH_TIMEOUT(viewer.model().currentPage(), 1, test::processWait);
        // isVisible() would be false inside a window that was not shown; isHidden() tells only
        // whether the view itself is hidden.
        QVERIFY(!viewer.model().pdfView()->isHidden());
        clock.advance(1);
        test::saveGrab(window, "media_viewer_pdf");
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
QUILLORY_TEST_MAIN(MediaViewersTest)
#include "tst_media_viewers.moc"
