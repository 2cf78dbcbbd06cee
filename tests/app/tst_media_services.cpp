/*
 * Runs the application's real media import and link previews against a temporary library and a
 * local web server, and checks both the cards and the files left on disk. One application, library
 * folder and bare graphics scene are made in initTestCase and shared by the tests that follow, so
 * checks on folders compare before and after or look for one name. Link cards made by linkCard
 * live in the bare scene but use the window's link storage. Work finishes asynchronously, so tests
 * wait through the event loop with await or the QTRY macros. windowShowsTheCards instead goes
 * through the window's own canvas, from import to playback under the pointer.
 */
#include "support/TestSupport.h"

#include "../platform/LocalHttpServer.h"
#include "../storage/MediaFixtures.h"
#include "app/QuilloryApp.h"
#include "canvas/SpaceView.h"
#include "media/SpaceImageCard.h"
#include "media/SpaceLinkCard.h"
#include "media/SpaceVideoCard.h"
#include "media/VideoPlaybackCenter.h"
#include "ui/kit/AssetImage.h"
#include "model/Uuid.h"
#include "storage/FileAssetStorage.h"
#include "storage/LinkPreviewStorage.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"

#include <QClipboard>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillory;
using test::LocalHttpServer;

namespace {

// Runs the event loop until the future is done, up to a minute, so work that reports back to this
// thread can finish. The QTRY macro leaves its function with a bare return on failure, which a
// function returning T can't have; the lambda gives it a void function to leave.
template <class T>
T await(QFuture<T> future) {
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60000); }();
    return future.result();
}

// QFuture<void> has no result() to return, so it needs this overload, which is preferred to the
// template.
void await(QFuture<void> future) {
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60000); }();
}

// The file is closed, and so flushed, as this returns, before the caller hands the path on. If it
// can't be opened the path is returned all the same, and the import that follows is what fails. A
// second call with the same name replaces the content.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}

}  // namespace

// The window's media services as the application makes them: poster frames through the
// media framework and link previews over the network (here only 127.0.0.1).
class MediaServicesTest : public QObject {
    Q_OBJECT

    QTemporaryDir library_;
    // Import sources are kept out of the library folder, so they can't be mistaken for something
    // the application stored.
    QTemporaryDir inbox_;
    std::unique_ptr<QuilloryApp> app_;
    std::unique_ptr<QGraphicsScene> scene_;

    ContentView& view() { return app_->mainWindow().contentView(); }
    // Empty while the Files folder doesn't exist yet. QDir sorts by name, so two lists taken at
    // different times can be compared directly.
    QStringList assetFolders() const {
        return QDir(library_.filePath(QStringLiteral("Files"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // The text must parse, as the result is dereferenced unchecked. The scene owns the card once
    // it is added; a test that deletes the card itself thereby takes it out of the scene.
    SpaceLinkCard* linkCard(const QString& text) {
        auto* card = new SpaceLinkCard(*Url::parse(text), view().linkStorage());
        card->resize(320, 240);
        scene_->addItem(card);
        return card;
    }
    // Asks LinkPreviewStorage for the name, so this path follows any change to the naming; the
    // form of the name is checked separately in linkCardsFetchOnceThenReadTheCache.
    QString cacheFile(const QString& text) const {
        return library_.filePath(QStringLiteral("LinkPreviews/") + LinkPreviewStorage::fileName(*Url::parse(text)));
    }

private slots:
    void initTestCase() {
        QVERIFY(library_.isValid());
        AppDelegate::Environment environment;
        environment.libraryDirectory = library_.path();
        app_ = std::make_unique<QuilloryApp>(std::move(environment));
        scene_ = std::make_unique<QGraphicsScene>();
    }
    // The scene goes first because its cards were built with the link storage of the application's
    // window.
    void cleanupTestCase() {
        scene_.reset();
        app_.reset();
    }

    void videoImportsWithARealPosterFrame() {
        const fixtures::PlayableMovie movie;  // two seconds of one colour
        const QString path = writeFile(inbox_, QStringLiteral("Clip.mov"), fixtures::playableMovie(movie));
        const auto imported = await(view().assetStorage().importFile(path));
        // The message is chosen by the outcome because error() may not be read while a value is
        // held.
        QVERIFY2(imported.has_value(), qPrintable(imported ? QString() : imported.error().text()));
        QCOMPARE(imported->contentType, QString::fromUtf16(contenttypes::quickTimeMovie));
        QVERIFY(imported->duration);
        QCOMPARE(*imported->duration, 2.0);
        QCOMPARE(QSize(imported->pixelWidth, imported->pixelHeight), movie.size);
        // An asset's files lie in a folder named by its id. If the thumbnail is missing the image
        // is null with size 0 by 0, so the size check stops the test before a pixel is read.
        const QImage thumbnail(library_.filePath(QStringLiteral("Files/") + uuid::text(imported->id) +
                                                 QStringLiteral("/thumbnail.png")));
        QCOMPARE(thumbnail.size(), movie.size);
        const QColor centre = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
        // JPEG and the decoder's conversion through YUV move each channel a little.
        auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
        // Each channel may be off by 24 at most: a red of 200 passes from 176 to 224.
        QVERIFY2(near(centre.red(), movie.color.red()) && near(centre.green(), movie.color.green()) &&
                     near(centre.blue(), movie.color.blue()),
                 qPrintable(centre.name()));
    }

    // Compared with the folders from before, not with none, since an earlier import may have left
    // its own in the shared library.
    void movieWithoutFramesFailsAndLeavesNothing() {
        const QStringList before = assetFolders();
        const QString path = writeFile(inbox_, QStringLiteral("Empty.mp4"), fixtures::movie());
        const auto imported = await(view().assetStorage().importFile(path));
        QVERIFY(!imported.has_value());
        QCOMPARE(assetFolders(), before);
    }

    void linkCardsFetchOnceThenReadTheCache() {
        LocalHttpServer server;
        // The blanks and line break around the title are deliberate: the card must show it
        // trimmed.
        server.routes["/page"] = {200, "text/html; charset=utf-8",
                                  "<html><head><title>  A Quiet Page \n</title></head><body>hi</body></html>", {}, false};
        const QString address = server.url("/page").toString();
        SpaceLinkCard* first = linkCard(address);
        // Attached after the card is in the scene, yet it must see both changes, so loading may
        // begin only once the event loop runs. A wait placed before this line would lose the first
        // signal.
        QSignalSpy firstLoading(first, &SpaceLinkCard::isLoadingChanged);
        QTRY_VERIFY_WITH_TIMEOUT(first->preview().has_value() && !first->isLoading(), 20000);
        QCOMPARE(firstLoading.size(), 2);  // on while fetching, then off
        QCOMPARE(server.requested.count("/page"), 1);
        QCOMPARE(first->titleText(), QStringLiteral("A Quiet Page"));
        QCOMPARE(first->hostText(), QStringLiteral("127.0.0.1"));
        // Waited for, because the card can have its preview before the file is written.
        QTRY_VERIFY(QFile::exists(cacheFile(address)));
        const QStringList cached = QDir(library_.filePath(QStringLiteral("LinkPreviews"))).entryList(QDir::Files);
        QVERIFY(cached.contains(QFileInfo(cacheFile(address)).fileName()));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.json$")).match(QFileInfo(cacheFile(address)).fileName()).hasMatch());

        // The first card is still alive here. The second must fill in without ever turning its
        // loading state on and without another request, hence no signals and a count still at one.
        SpaceLinkCard* second = linkCard(address);
        QSignalSpy secondLoading(second, &SpaceLinkCard::isLoadingChanged);
        QTRY_VERIFY(second->preview().has_value());
        QCOMPARE(second->titleText(), QStringLiteral("A Quiet Page"));
        QCOMPARE(secondLoading.size(), 0);
        QCOMPARE(server.requested.count("/page"), 1);
        delete first;
        delete second;
    }

    // "found" tells whether a preview results, not whether it has a title. The page without a
    // title still gives one, while "/missing" is given no route on the server.
    void linkCardTexts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::newRow("no title") << "/untitled" << true;
        QTest::newRow("not found") << "/missing" << false;
    }
    void linkCardTexts() {
        QFETCH(QString, path);
        QFETCH(bool, found);
        LocalHttpServer server;
        server.routes["/untitled"] = {200, "text/html", "<html><head></head><body>no title</body></html>", {}, false};
        SpaceLinkCard* card = linkCard(server.url(path.toUtf8()).toString());
        // The order of the waits matters: a card that hasn't begun to fetch isn't loading either,
        // so the second wait alone could pass before anything was asked.
        QTRY_VERIFY_WITH_TIMEOUT(server.requested.contains(path.toUtf8()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!card->isLoading(), 20000);
        QCOMPARE(card->preview().has_value(), found);
        // Without a title both lines show the host.
        QCOMPARE(card->titleText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(card->hostText(), QStringLiteral("127.0.0.1"));
        QVERIFY(!card->showsImage());
        QCOMPARE(card->washSymbol(), std::optional(QStringLiteral("link")));
        delete card;
    }

    // A mailto address has no host to fall back on, so both lines show the whole address.
    void linkWithoutHostShowsItsText() {
        const QString address = QStringLiteral("mailto:someone@example.com");
        SpaceLinkCard* card = linkCard(address);
        QSignalSpy loading(card, &SpaceLinkCard::isLoadingChanged);
        QTRY_COMPARE(loading.size(), 2);  // the fetch was tried and failed
        QVERIFY(!card->preview());
        QCOMPARE(card->titleText(), address);
        QCOMPARE(card->hostText(), address);
        delete card;
    }

    // The whole road in the shown window: files imported, a link pasted with Ctrl+V, then the
    // pointer resting on the video. The grabs are for looking at.
    void windowShowsTheCards() {
        MainWindow& window = app_->mainWindow();
        view().setHasCompletedOnboarding(true);  // a returning user: the canvas, not the welcome
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(view().isStorageReady() && !view().isLoadingLibrary(), 20000);

        LocalHttpServer server;
        QImage favicon(64, 64, QImage::Format_ARGB32);
        favicon.fill(QColor(235, 120, 40));
        server.routes["/article"] = {200, "text/html",
                                     "<html><head><title>Notes on Quiet Rooms</title>"
                                     "<link rel=\"icon\" href=\"/icon.png\"></head></html>",
                                     {}, false};
        server.routes["/icon.png"] = {200, "image/png", fixtures::png(favicon), {}, false};

        QImage photo(1200, 800, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, 800);
        sky.setColorAt(0, QColor(70, 130, 200));
        sky.setColorAt(1, QColor(250, 200, 150));
        painter.fillRect(photo.rect(), sky);
        painter.setBrush(QColor(255, 230, 120));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(850, 300), 90, 90);
        // Painting must end before the photo is encoded below.
        painter.end();
        const QString image = writeFile(inbox_, QStringLiteral("Evening.png"), fixtures::png(photo));
        fixtures::PlayableMovie movie;
        movie.size = QSize(320, 180);
        // The badge further down reads 0:03 for these 30 frames, which leaves playback room to
        // pass the half second waited for.
        movie.frames = 30;
        const QString video = writeFile(inbox_, QStringLiteral("Harbour.mov"), fixtures::playableMovie(movie));
        // The three cards are placed at x = -260, 60 and 380, 320 apart, so they form a row.
        await(view().importFiles({QUrl::fromLocalFile(image)}, QPointF(-260, 0), std::nullopt));
        await(view().importFiles({QUrl::fromLocalFile(video)}, QPointF(60, 0), std::nullopt));

        auto* canvas = window.findChild<SpaceView*>();
        QVERIFY(canvas);
        // The window's link action, which a pasted or typed link ends in.
        view().createLink(*Url::parse(server.url("/article").toString()), QPointF(380, 0), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(server.requested.contains("/article"), 20000);

        // Searches the scene afresh on each call, so a QTRY around it notices cards as they
        // arrive. The card type can't be deduced from an argument, hence the explicit operator()
        // calls.
        auto cardsOf = [&]<class Card>() {
            QList<Card*> found;
            for (QGraphicsItem* item : canvas->scene()->items())
                if (auto* card = dynamic_cast<Card*>(item)) found.append(card);
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(cardsOf.template operator()<SpaceLinkCard>().size(), 1, 20000);
        SpaceLinkCard* link = cardsOf.template operator()<SpaceLinkCard>().first();
        QTRY_VERIFY_WITH_TIMEOUT(link->preview().has_value(), 20000);
        QCOMPARE(link->titleText(), QStringLiteral("Notes on Quiet Rooms"));
        QTRY_COMPARE(cardsOf.template operator()<SpaceVideoCard>().size(), 1);
        SpaceVideoCard* card = cardsOf.template operator()<SpaceVideoCard>().first();
        QTRY_VERIFY_WITH_TIMEOUT(!card->poster().image().isNull(), 20000);
        QCOMPARE(card->badgeText(), std::optional(QStringLiteral("0:03")));
        QTRY_COMPARE(cardsOf.template operator()<SpaceImageCard>().size(), 1);
        SpaceImageCard* picture = cardsOf.template operator()<SpaceImageCard>().first();
        // Both pictures must have faded in fully, or the grab would catch them half transparent.
        QTRY_COMPARE_WITH_TIMEOUT(picture->loader().imageOpacity(), 1.0, 20000);
        QTRY_COMPARE(card->poster().imageOpacity(), 1.0);
        test::saveGrab(window, QStringLiteral("media-cards-at-rest"));

        // mapFromScene gives viewport coordinates, and the viewport is the widget that receives a
        // graphics view's mouse events.
        const QPoint centre = canvas->mapFromScene(card->sceneBoundingRect().center());
        QTest::mouseMove(canvas->viewport(), centre);
        QTRY_VERIFY_WITH_TIMEOUT(card->isLive(), 20000);
        // Waiting for a position beyond the start shows that the film really runs, and gives the
        // progress bar some width. The badge now starts with a minus instead of showing the plain
        // length.
        QTRY_VERIFY_WITH_TIMEOUT(view().playback().model()->position() > 0.5, 20000);
        QVERIFY(card->badgeText()->startsWith(u'-'));
        QVERIFY(!card->progressBar().first.isEmpty());
        test::saveGrab(window, QStringLiteral("media-cards-live"));
        QTest::mouseMove(canvas->viewport(), QPoint(5, 5));
        QTRY_VERIFY(!card->isLive());
    }

    void cardRemovedMidFetchWritesNothing() {
        LocalHttpServer server;
        // The last flag keeps the answer back until release() is called, so the card can be
        // deleted while its fetch is certainly under way.
        server.routes["/held"] = {200, "text/html", "<html><head><title>Late</title></head></html>", {}, false, true};
        server.routes["/later"] = {200, "text/html", "<html><head><title>Later</title></head></html>", {}, false};
        const QString held = server.url("/held").toString();
        SpaceLinkCard* card = linkCard(held);
        QTRY_VERIFY_WITH_TIMEOUT(server.requested.contains("/held"), 20000);
        QVERIFY(card->isLoading());
        delete card;
        server.release("/held");
        // A later card's fetch, asked after the first answer was sent, is saved after it.
        const QString later = server.url("/later").toString();
        SpaceLinkCard* next = linkCard(later);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cacheFile(later)), 20000);
        // A file's absence can't be waited for. The later preview serves as the mark: once it is
        // on disk, the held one would have been there too.
        QVERIFY(!QFile::exists(cacheFile(held)));
        delete next;
    }
};

QUILLORY_TEST_MAIN(MediaServicesTest)
#include "tst_media_services.moc"
