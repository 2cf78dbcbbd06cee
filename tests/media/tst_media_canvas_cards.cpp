/*
 * Checks how image and video cards on the canvas load and draw their media, from the shared
 * playback centre and player model to the text of the duration badge. Each case writes an asset
 * folder by hand, builds cards over a real file store, and steers them by hover flags, direct
 * painting and a fake player. Two kinds of time are in play: hover delays, fades and position
 * reports move with the manual clock, while answers from the store arrive in real time and have to
 * be waited for. The fixture is rebuilt around every case, so no live video or stored file carries
 * over.
 */
#include "support/TestSupport.h"
#include "support/ProcessWait.h"

#include "../storage/MediaFixtures.h"
#include "FakeVideoPlayer.h"
#include "canvas/cards/SpaceCard.h"
#include "media/SpaceImageCard.h"
#include "media/SpaceVideoCard.h"
#include "media/VideoPlaybackCenter.h"
#include "model/Continuation.h"
#include "model/Uuid.h"
#include "model/space/SpacePlacement.h"
#include "storage/AssetError.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/AssetImage.h"
#include "ui/kit/KitClock.h"

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace quillory;
using test::FakePlayers;
using test::FakeVideoPlayer;

namespace {

// An asset folder written by hand, with only the parts a case asks for.
struct AssetFiles {
    // A part left empty writes no file, which is how cases stage a missing original or thumbnail.
    // The duration goes into the returned record and not to disk.
    std::optional<QByteArray> original;
    std::optional<QByteArray> thumbnail;
    std::optional<double> duration;
};

FileAsset writeAsset(const QString& root, const QString& contentType, const AssetFiles& files) {
    FileAsset asset;
    asset.id = uuid::random();
    asset.originalName = QStringLiteral("Picture");
    asset.contentType = contentType;
    asset.duration = files.duration;
    const QString folder = root + QStringLiteral("/Files/") + uuid::text(asset.id);
    QDir().mkpath(folder);
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    };
    if (files.original) write(QStringLiteral("original.") + *FileAsset::fileExtension(contentType), *files.original);
    if (files.thumbnail) write(QStringLiteral("thumbnail.png"), *files.thumbnail);
    return asset;
}

// Paints the card as a view would: `zoom` canvas points to screen points, on a device of
// `ratio` pixels per point.
void paintAt(QGraphicsWidget& card, double zoom, double ratio) {
    // A 400 × 300 card at zoom 4 and ratio 1 gets a 1600 × 1200 image. The lower bound of one
    // pixel keeps the image valid for the painter when a size rounds to nothing.
    const QSize pixels = (card.size() * zoom * ratio).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(zoom, zoom);
    card.paint(&painter, nullptr, nullptr);
}

// Draws at one pixel per point on opaque white, so two renderings of the same card can be compared
// pixel by pixel.
QImage rendered(QGraphicsWidget& card) {
    QImage image(card.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    card.paint(&painter, nullptr, nullptr);
    return image;
}

const QString png = QString::fromUtf16(contenttypes::png);
const QString pdf = QString::fromUtf16(contenttypes::pdf);
const QString mp4 = QString::fromUtf16(contenttypes::mpeg4Movie);

}  // namespace

class MediaCanvasCardsTest : public QObject {
    Q_OBJECT

    ManualClock clock_;
    // Held by pointers so that init and cleanup can build and drop them in a chosen order for each
    // case, instead of once for the whole test object.
    std::unique_ptr<QTemporaryDir> library_;
    std::unique_ptr<FileAssetStorage> storage_;
    // Tracks players without owning them: its entries turn null when a player is destroyed. The
    // factory handed to the centre captures this object's address, so it has to outlive the
    // centre.
    FakePlayers players_;
    std::unique_ptr<VideoPlaybackCenter> center_;
    std::unique_ptr<QGraphicsScene> scene_;

    QString root() const { return library_->path(); }

    // A video card inside its card chrome on a scene, as the canvas holds it.
    std::pair<SpaceCard*, SpaceVideoCard*> videoCard(const FileAsset& asset, QSizeF size = {400, 300}) {
        // The placement's id is also the key under which the card plays in the centre, so tests
        // can address this card there through `chrome->placement().id`. The scene takes ownership
        // of the chrome; the returned pointers are borrowed.
        SpacePlacement placement;
        placement.content = PlacedContent{PlacedFile{asset.id}};
        placement.width = size.width();
        placement.height = size.height();
        auto* chrome = new SpaceCard(placement, 1.0);
        auto* card = new SpaceVideoCard(asset, *storage_, *center_, placement.id);
        chrome->setContent(card);
        card->resize(size);
        scene_->addItem(chrome);
        return {chrome, card};
    }
    // Changes the hover flag alone and hands the other flags back as they were. Setting it
    // directly spares the tests a view and real mouse events.
    void hover(SpaceCard& chrome, bool on) {
        SpaceCardFlags flags = chrome.cardFlags();
        flags.isHovered = on;
        chrome.setCardFlags(flags);
    }
    // Waits until every answer the store owes has been heard on this thread: the store answers
    // one call at a time in the order asked, and its answers come back in that order, so once a
    // call asked now is answered here, every earlier one has been.
    void settle() {
        bool answered = false;
        QObject here;
        thenLaterOn(storage_->loadAssets({}), &here, [&answered](const QHash<QUuid, FileAsset>&) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, test::workWait);
    }
    // The bytes "movie" are no real film, which is enough because the fake player never opens its
    // path. The default 3725 s is 1 hour, 2 minutes and 5 seconds, so the badge needs all three
    // fields.
    FileAsset video(double duration = 3725) {
        return writeAsset(root(), mp4, {QByteArray("movie"), fixtures::png(QSize(64, 36), Qt::darkGreen), duration});
    }

private slots:
    // Runs before every test function and every data row. The manual clock goes in first so that
    // whatever is built afterwards can run on it. That clock is never set back between cases, so
    // tests must count in steps from where they start.
    void init() {
        KitClock::setCurrent(&clock_);
        Appearance::current().setReduceMotion(false);
        library_ = std::make_unique<QTemporaryDir>();
        storage_ = std::make_unique<FileAssetStorage>(library_->path());
        // Assigning a fresh value empties the list and clears the `made` hook but keeps the
        // address, so a hook left by an earlier case, with its dangling captures, cannot run.
        players_ = FakePlayers();
        center_ = std::make_unique<VideoPlaybackCenter>(players_.factory());
        scene_ = std::make_unique<QGraphicsScene>();
    }
    // Tears down in reverse: cards in the scene were given references to the centre and the store,
    // so the scene goes first, and the folder is removed once the store is gone. The shared
    // appearance and clock are then put back, because they outlast this object.
    void cleanup() {
        scene_.reset();
        center_.reset();
        storage_.reset();
        library_.reset();
        Appearance::current().setReduceMotion(false);
        KitClock::setCurrent(nullptr);
    }

    // Rows pin down the rounding and the range. Seconds go to the nearest whole, halves up, so
    // 59.5 becomes 1:00 and 3599.4 stays 59:59, yet a positive 0.4 shows 0:01 and not zero. Values
    // that are negative, not finite or too long all fall back to 0:00.
    void durationText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0:00";
        QTest::newRow("negative") << -5.0 << "0:00";
        QTest::newRow("zero") << 0.0 << "0:00";
        QTest::newRow("negative zero") << -0.0 << "0:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
        QTest::newRow("a moment") << 0.4 << "0:01";
        QTest::newRow("half rounds up") << 59.5 << "1:00";
        QTest::newRow("minute") << 61.0 << "1:01";
        QTest::newRow("under an hour") << 3599.4 << "59:59";
        QTest::newRow("rounds to an hour") << 3599.5 << "1:00:00";
        QTest::newRow("hours") << 3725.0 << "1:02:05";
        QTest::newRow("two hundred days") << 200.0 * 86400 << "4800:00:00";
        // The limit itself is still accepted: 8760 hours are 365 days of 24. One second more, in
        // the next row, gives 0:00.
        QTest::newRow("a year to the second") << longestVideoDuration << "8760:00:00";
        QTest::newRow("past a year") << longestVideoDuration + 1 << "0:00";
        QTest::newRow("past any integer") << 1e300 << "0:00";
        QTest::newRow("largest") << std::numeric_limits<double>::max() << "0:00";
    }
    void durationText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(videoDurationText(seconds), text);
    }

    // Walks the centre through playing, replaying, switching and stopping, and checks that at most
    // one video is live at each point.
    void centreKeepsOneLiveVideo() {
        const QUuid a = uuid::random();
        const QUuid b = uuid::random();
        center_->play(a, QStringLiteral("/a.mov"));
        FakeVideoPlayer* first = players_.last();
        QVERIFY(first->muted);
        QCOMPARE(first->plays, 1);
        // A position other than zero, so that a replay which wrongly rewinds would leave a seek
        // behind.
        first->time = 3;

        // The live one again neither restarts nor rewinds.
        center_->play(a, QStringLiteral("/a.mov"));
        QCOMPARE(players_.players.size(), 1);
        QCOMPARE(first->plays, 1);
        QVERIFY(first->seeks.isEmpty());

        // Another card: the old player is paused and let go before the new one is made.
        VideoPlayerModel* old = center_->model();
        bool pausedFirst = false;
        bool tornDownFirst = false;
        // Runs inside the second play call, just before the new player is built, and so captures a
        // moment that cannot be seen after the call returns. Both flags start false, so the checks
        // also fail if the hook never runs.
        players_.made = [&](const QString&) {
            pausedFirst = first->pauses == 1 && !first->playing;
            tornDownFirst = old->isTornDown() && !center_->liveID() && !center_->model();
        };
        center_->play(b, QStringLiteral("/b.mov"));
        QVERIFY(pausedFirst);
        QVERIFY(tornDownFirst);
        QCOMPARE(center_->liveID(), std::optional(b));
        QCOMPARE(players_.last()->path, QStringLiteral("/b.mov"));

        // Stopping a card that is not live keeps the live one.
        center_->stopIfLive(a);
        QCOMPARE(center_->liveID(), std::optional(b));
        QVERIFY(players_.last()->playing);

        center_->stop();
        QVERIFY(!center_->liveID());
        QVERIFY(!center_->model());
        // Attached after the first stop, so it counts signals from the second alone: stopping with
        // nothing live must stay silent.
        QSignalSpy live(center_.get(), &VideoPlaybackCenter::liveIDChanged);
        center_->stop();
        QVERIFY(!center_->liveID());
        QCOMPARE(live.size(), 0);
    }

    // With a length of 10, the end begins at 9.95: 9.96 rewinds and 9.9 does not. A length of 0
    // means unknown, and then no position counts as the end, although 9.96 lies beyond 0.
    void modelRewindsOnlyAtAKnownEnd_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("rewinds");
        QTest::newRow("at the end") << 10.0 << 10.0 << true;
        QTest::newRow("within 0.05 s") << 10.0 << 9.96 << true;
        QTest::newRow("before the end") << 10.0 << 9.9 << false;
        QTest::newRow("length unknown") << 0.0 << 9.96 << false;
        QTest::newRow("length unknown at 0") << 0.0 << 0.0 << false;
    }
    void modelRewindsOnlyAtAKnownEnd() {
        QFETCH(double, duration);
        QFETCH(double, position);
        QFETCH(bool, rewinds);
        auto owned = std::make_unique<FakeVideoPlayer>(QStringLiteral("/a.mov"));
        // Taken before the move because the model owns the player from then on; the pointer is
        // good for as long as the model lives.
        FakeVideoPlayer* player = owned.get();
        VideoPlayerModel model(std::move(owned), true, true);
        emit player->durationLoaded(duration);
        QTRY_COMPARE(model.duration(), duration);
        // The position arrives with the next quarter-second report.
        player->time = position;
        clock_.advance(VideoPlayerModel::positionInterval);
        QCOMPARE(model.position(), position);
        model.play();
        QCOMPARE(player->plays, 1);
        // Playback starts once in every row, so the recorded seeks are what tells a rewind from a
        // plain resume. After a rewind the model must report position 0 at once, without waiting
        // for the next interval.
        QCOMPARE(!player->seeks.isEmpty(), rewinds);
        if (rewinds) {
            QCOMPARE(player->seeks.first().seconds, 0.0);
            QVERIFY(player->seeks.first().exact);
            QCOMPARE(model.position(), 0.0);
        }
    }

    // On reaching the end, the looping model seeks to 0 and plays, even though nobody had called
    // play before. The other model stays stopped and reports its full length, 8, as the position.
    void modelLoopsAtItsEnd() {
        auto owned = std::make_unique<FakeVideoPlayer>(QStringLiteral("/a.mov"));
        FakeVideoPlayer* player = owned.get();
        VideoPlayerModel looping(std::move(owned), true, true);
        emit player->reachedEnd();
        QTRY_COMPARE(player->plays, 1);
        QCOMPARE(player->seeks.first().seconds, 0.0);

        auto single = std::make_unique<FakeVideoPlayer>(QStringLiteral("/b.mov"));
        FakeVideoPlayer* once = single.get();
        VideoPlayerModel model(std::move(single), false, false);
        emit once->durationLoaded(8);
        emit once->reachedEnd();
        QTRY_COMPARE(model.position(), 8.0);
        QCOMPARE(once->plays, 0);
    }

    // Leaves at 0.24 s, just short of the 0.25 s rest that starts a video. The further second and
    // settle give a wrongly scheduled start time to show itself. The other video must survive too,
    // so hovering past a card may not stop what plays elsewhere.
    void shortPassStartsAndStopsNothing() {
        const QUuid other = uuid::random();
        center_->play(other, QStringLiteral("/other.mov"));
        auto [chrome, card] = videoCard(video());
        hover(*chrome, true);
        clock_.advance(0.24);
        hover(*chrome, false);
        clock_.advance(1);
        settle();
        QCOMPARE(center_->liveID(), std::optional(other));
        QCOMPARE(players_.players.size(), 1);
        QVERIFY(!card->isLive());
    }

    void restingMakesItLiveAndLeavingStopsIt() {
        const FileAsset asset = video();
        auto [chrome, card] = videoCard(asset);
        hover(*chrome, true);
        clock_.advance(0.25);
        // The rest period is over, but the original's path still has to come back from the store,
        // so going live is polled.
        QTRY_VERIFY(card->isLive());
        QCOMPARE(players_.last()->path,
                 root() + QStringLiteral("/Files/") + uuid::text(asset.id) + QStringLiteral("/original.mp4"));
        QVERIFY(players_.last()->muted);
        QVERIFY(center_->model()->loops());
        hover(*chrome, false);
        // Leaving takes effect within the flag change itself, hence no clock step or wait here.
        QVERIFY(!card->isLive());
        QVERIFY(!center_->liveID());
    }

    void reduceMotionNeverStartsButLeavingStops() {
        Appearance::current().setReduceMotion(true);
        auto [chrome, card] = videoCard(video());
        hover(*chrome, true);
        clock_.advance(2);
        settle();
        QVERIFY(!card->isLive());
        QVERIFY(players_.players.isEmpty());

        // Plays under this card's placement id without any hover start, to show that reduced
        // motion blocks starting but leaves stopping on exit in force.
        center_->play(chrome->placement().id, QStringLiteral("/made-live-elsewhere.mov"));
        QVERIFY(card->isLive());
        hover(*chrome, false);
        QVERIFY(!center_->liveID());
    }

    void pointerGoneDuringLookupStartsNothing() {
        auto [chrome, card] = videoCard(video());
        hover(*chrome, true);
        clock_.advance(0.25);  // the file lookup is on its way
        hover(*chrome, false);
        // Lets the pending lookup be answered first; without this the checks would pass simply
        // because nothing had come back yet.
        settle();
        QVERIFY(!card->isLive());
        QVERIFY(players_.players.isEmpty());
    }

    void cardLeavingTheCanvasStops() {
        auto [chrome, card] = videoCard(video());
        hover(*chrome, true);
        clock_.advance(0.25);
        QTRY_VERIFY(card->isLive());
        // Removing an item from a scene hands its ownership to the caller, hence the delete below.
        // The video must already have stopped at removal, before the card is destroyed.
        scene_->removeItem(chrome);
        QVERIFY(!center_->liveID());
        delete chrome;
    }

    void badgeAndBar() {
        auto [chrome, card] = videoCard(video(3725), QSizeF(400, 300));
        QCOMPARE(card->badgeText(), std::optional(QStringLiteral("1:02:05")));
        QVERIFY(card->progressBar().first.isEmpty());

        hover(*chrome, true);
        clock_.advance(0.25);
        QTRY_VERIFY(card->isLive());
        FakeVideoPlayer* player = players_.last();
        // The picture and the bar fade in over 0.15 s: part way at 0.075 s.
        clock_.advance(0.075);
        // Loose bounds leave room for the shape of the fade curve. The next step brings the total
        // to 0.175 s, past the end of the fade.
        QVERIFY(card->liveOpacity() > 0.2 && card->liveOpacity() < 0.95);
        clock_.advance(0.1);
        QCOMPARE(card->liveOpacity(), 1.0);

        player->time = 5;
        clock_.advance(VideoPlayerModel::positionInterval);
        // Once live, the badge counts down: 3725 − 5 = 3720 s, shown as -1:02:00.
        QCOMPARE(card->badgeText(), std::optional(QStringLiteral("-1:02:00")));

        // Against the stored length until the player knows its own.
        auto [track, fill] = card->progressBar();
        // The track is inset 24 points on either side and its lower edge sits 32 above the card's:
        // 352 wide at y = 263. The fill is then 352 × 5 / 3725, a little under half a point.
        QCOMPARE(track, QRectF(24, 300 - 32 - 5, 400 - 48, 5));
        QCOMPARE(fill.width(), track.width() * 5 / 3725);
        emit player->durationLoaded(10);
        QTRY_COMPARE(center_->model()->duration(), 10.0);
        // Now measured against the player's own length: 5 of 10 seconds fill half the track.
        QCOMPARE(card->progressBar().second.width(), track.width() / 2);
        // A clock past the known end fills the bar and no more.
        player->time = 14;
        // The clock has not moved since the time was set, so the bar follows the player directly,
        // while the badge changes with the model's next position report.
        QCOMPARE(card->progressBar().second.width(), track.width());
        QCOMPARE(card->progressBar().second.left(), track.left());
        // The countdown runs against the stored length.
        clock_.advance(VideoPlayerModel::positionInterval);
        // Still counts from the stored 3725 s and not from the player's 10: 3725 − 14 = 3711 s.
        QCOMPARE(card->badgeText(), std::optional(QStringLiteral("-1:01:51")));
    }

    void cardWithoutLengthHasNoBadge() {
        auto [chrome, card] = videoCard(writeAsset(root(), mp4, {QByteArray("movie"), fixtures::png(QSize(8, 8)), {}}));
        QVERIFY(!card->badgeText());
    }

    // The fraction is clamped to 0 through 1, so 9 of 4 gives 1 and −1 of 4 gives 0. A length of
    // zero or infinity, or a position that is not a number, gives 0 rather than an unusable width.
    void progressFraction() {
        QCOMPARE(videoProgressFraction(2, 4), 0.5);
        QCOMPARE(videoProgressFraction(9, 4), 1.0);
        QCOMPARE(videoProgressFraction(-1, 4), 0.0);
        QCOMPARE(videoProgressFraction(2, 0), 0.0);
        QCOMPARE(videoProgressFraction(std::numeric_limits<double>::quiet_NaN(), 4), 0.0);
        QCOMPARE(videoProgressFraction(2, std::numeric_limits<double>::infinity()), 0.0);
    }

    // What counts is the longer side in device pixels: side × zoom × ratio. Exactly 1024 still
    // takes the thumbnail, 512.5 × 1 × 2 = 1025 takes the large picture, and so does 300 × 2 × 2 =
    // 1200.
    void imageCardAsksForTheLargePictureOverTheThreshold_data() {
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("large");
        QTest::newRow("1024 device pixels") << 512.0 << 1.0 << 2.0 << false;
        QTest::newRow("1025 device pixels") << 512.5 << 1.0 << 2.0 << true;
        QTest::newRow("zoomed to 1024") << 256.0 << 2.0 << 2.0 << false;
        QTest::newRow("zoomed past") << 300.0 << 2.0 << 2.0 << true;
        QTest::newRow("scale 1, 1024") << 1024.0 << 1.0 << 1.0 << false;
        QTest::newRow("scale 1, 1025") << 1025.0 << 1.0 << 1.0 << true;
    }
    void imageCardAsksForTheLargePictureOverTheThreshold() {
        QFETCH(double, side);
        QFETCH(double, zoom);
        QFETCH(double, ratio);
        QFETCH(bool, large);
        // The two files differ in width so that the loaded picture reveals its source: 300 is the
        // thumbnail as stored, 2560 the original scaled down from 3000.
        const FileAsset asset = writeAsset(root(), png, {fixtures::png(QSize(3000, 2000), Qt::blue),
                                                         fixtures::png(QSize(300, 200), Qt::red), {}});
        SpaceImageCard card(asset, *storage_);
        card.resize(side, side / 2);
        // The card learns its scale on the canvas from the painter, so it has to be painted before
        // the choice can be checked.
        paintAt(card, zoom, ratio);
        QCOMPARE(card.needsLargePreview(), large);
        QTRY_VERIFY_WITH_TIMEOUT(!card.loader().image().isNull(), test::workWait);
        QCOMPARE(card.loader().image().width(), large ? 2560 : 300);
    }

    // Each crossing of the threshold restarts a wait of about 0.15 s, and a request goes to the
    // store when that wait ends. Crossing at 0 and back at 0.1 thus asks for nothing by 0.2, then
    // once by 0.26. At width 400, zoom 4 gives 1600 pixels, which is over 1024.
    void zoomingAcrossAndBackLoadsOnce() {
        const FileAsset asset = writeAsset(root(), png, {fixtures::png(QSize(3000, 2000), Qt::blue),
                                                         fixtures::png(QSize(300, 200), Qt::red), {}});
        SpaceImageCard card(asset, *storage_);
        card.resize(400, 300);
        paintAt(card, 1, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!card.loader().image().isNull(), test::workWait);
        QCOMPARE(card.loader().storeRequests(), 1);

        paintAt(card, 4, 1);  // over the threshold
        QVERIFY(card.needsLargePreview());
        clock_.advance(0.1);
        paintAt(card, 1, 1);  // and back before the wait is over
        QVERIFY(!card.needsLargePreview());
        clock_.advance(0.1);
        QCOMPARE(card.loader().storeRequests(), 1);
        // Connected before the clock step that sends the request, so the answer cannot slip past
        // uncounted.
        QSignalSpy answered(&card.loader(), &AssetImageLoader::changed);
        clock_.advance(0.06);
        QCOMPARE(card.loader().storeRequests(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, test::workWait);  // the thumbnail again
        QCOMPARE(card.loader().image().width(), 300);

        // Across and staying: the large picture replaces the thumbnail after the wait.
        paintAt(card, 4, 1);
        clock_.advance(0.14);
        QCOMPARE(card.loader().storeRequests(), 2);
        clock_.advance(0.02);
        QCOMPARE(card.loader().storeRequests(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(card.loader().image().width(), 2560, test::workWait);
        QCOMPARE(card.loader().imageOpacity(), 1.0);  // a sharper picture does not fade again
    }

    void missingOriginalKeepsTheThumbnail() {
        const FileAsset asset = writeAsset(root(), png, {{}, fixtures::png(QSize(300, 200), Qt::red), {}});
        SpaceImageCard card(asset, *storage_);
        card.resize(400, 300);
        paintAt(card, 1, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!card.loader().image().isNull(), test::workWait);
        // The comparison image must be taken at full opacity, or the rest of the fade would make
        // the later rendering differ.
        clock_.advance(0.3);  // faded in
        const QImage before = rendered(card);
        paintAt(card, 4, 1);
        clock_.advance(0.2);
        // The attempt at the large picture has failed by now, yet the loader keeps the 300-wide
        // thumbnail alongside the failure.
        QTRY_VERIFY_WITH_TIMEOUT(card.loader().failure(), test::workWait);
        QCOMPARE(card.loader().image().width(), 300);
        QCOMPARE(rendered(card), before);  // the failure stays behind the picture
    }

    // Asks for full resolution from the start, so no thumbnail has been loaded that could cover
    // the missing original. The failure is then all there is to draw.
    void firstRunAtHighResolutionShowsTheFailure() {
        const FileAsset asset = writeAsset(root(), png, {{}, fixtures::png(QSize(300, 200), Qt::red), {}});
        AssetImage view(asset, *storage_, true);
        view.resize(400, 300);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.loader().failure(), std::optional(AssetError(AssetError::missingOriginal).message()), test::workWait);
        QCOMPARE(*view.loader().failure(), QStringLiteral("The imported file could not be found."));
        QVERIFY(view.loader().image().isNull());
        // The symbol and the sentence are drawn above and below the middle.
        const QImage grab = view.grab().toImage();
        test::saveGrab(view, QStringLiteral("asset-image-failure"));
        // Looks for one clearly dark pixel in a band of rows. With the view 300 high, 100 to 150
        // lies just above the middle and 150 to 200 just below, so the symbol and the sentence are
        // each checked separately.
        auto inked = [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < grab.width(); ++x)
                    if (qGray(grab.pixel(x, y)) < 160) return true;
            return false;
        };
        QVERIFY(inked(100, 150));
        QVERIFY(inked(150, 200));
    }

    void undecodableThumbnailFails() {
        // A PNG's header with nothing decodable after it: the store serves it, decoding fails.
        const QByteArray broken = fixtures::png(QSize(300, 200), Qt::red).left(41);
        const FileAsset asset = writeAsset(root(), png, {{}, broken, {}});
        SpaceImageCard card(asset, *storage_);
        card.resize(200, 200);
        paintAt(card, 1, 1);
        QTRY_COMPARE_WITH_TIMEOUT(card.loader().failure(), std::optional(QStringLiteral("A preview could not be created for this file.")), test::workWait);
        // A failure has to end the loading state as well, or the card would seem to be waiting
        // forever.
        QVERIFY(!card.loader().isLoading());
    }

    void documentsAndVideosKeepThumbnails_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << pdf;
        QTest::newRow("video") << mp4;
    }
    // Requests full resolution for types whose original is no picture. The loader must still come
    // back with an image and no failure, its longer side at most 1024.
    void documentsAndVideosKeepThumbnails() {
        QFETCH(QString, type);
        // Neither imported file decodes as a picture: only the thumbnail route shows anything.
        const QByteArray original = type == pdf ? fixtures::pdf() : QByteArray("movie");
        const FileAsset asset = writeAsset(root(), type, {original, fixtures::png(QSize(320, 240), Qt::green), {}});
        AssetImageLoader loader(asset, *storage_, true);
        loader.appear();
        // A PDF's thumbnail at full resolution is drawn afresh by the worker.
        QTRY_VERIFY_WITH_TIMEOUT(!loader.image().isNull(), test::processWait);
        QVERIFY(!loader.failure());
        QVERIFY(std::max(loader.image().width(), loader.image().height()) <= 1024);
    }

    void pictureFadesInOverTheWash() {
        const FileAsset asset = writeAsset(root(), png, {{}, fixtures::png(QSize(300, 200), Qt::red), {}});
        AssetImageLoader loader(asset, *storage_);
        QVERIFY(loader.isLoading());
        loader.appear();
        QTRY_VERIFY_WITH_TIMEOUT(!loader.image().isNull(), test::workWait);
        // Arrival alone leaves the picture fully transparent, and since the manual clock has not
        // moved, this holds however long the load took. After 0.1 s it is part way, and after 0.25
        // s in all it is opaque.
        QCOMPARE(loader.imageOpacity(), 0.0);
        clock_.advance(0.1);
        QVERIFY(loader.imageOpacity() > 0.3 && loader.imageOpacity() < 1);
        clock_.advance(0.15);
        QCOMPARE(loader.imageOpacity(), 1.0);
    }
};

QUILLORY_TEST_MAIN(MediaCanvasCardsTest)
#include "tst_media_canvas_cards.moc"
