/*
 * Checks how a media page opens out of its card and closes again, and how its title, info rows,
 * swatches and header behave meanwhile. A hand-driven clock replaces the kit's clock for each
 * test, so a test steps to just before and just after a deadline and reads the model's phase or a
 * piece's look. The model holds the timeline; the pieces sharing it derive scale, offset and
 * opacity from it, and the first report of a piece's place sets it going. Waits for windows run in
 * real time and don't move that clock. Later tests put the parts together in a whole page and
 * close it with Escape or its button.
 */
#include "support/TestSupport.h"

#include "canvas/SpaceLiveZoom.h"
#include "canvas/cards/SpaceCardCaption.h"
#include "media/AssetInfoPanel.h"
#include "media/AssetPreview.h"
#include "media/MediaNotePages.h"
#include "media/AssetPreviewContainer.h"
#include "media/InlineImageTitle.h"
#include "media/MediaOpeningModel.h"
#include "media/MediaOpeningPieces.h"
#include "media/PaletteSwatches.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PressableButton.h"

#include <QAction>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace quillory;

namespace {

using Phase = MediaOpeningModel::Phase;
using Role = MediaOpeningModel::Role;
using Renamed = std::expected<void, QString>;

// The numbers further down derive from this card: its centre is (200, 175), and against an 800 ×
// 600 page its size gives a scale of 200/800 = 150/600 = 0.25.
const SpaceCardGeometry usableCard{QRectF(100, 100, 200, 150), 0.5};

// A rename that answers when the test says so, recording each name it was given.
struct PendingRename {
    // Names in the order asked for; an empty list proves that the rename was never called.
    QStringList names;
    // Null until the action first runs, and replaced at each call, so it stands for the latest
    // rename alone.
    std::shared_ptr<QPromise<Renamed>> promise;
    // The returned function keeps a pointer to this object, so the object must stay where it is,
    // uncopied and alive, for as long as a title may call it. The future it returns has started
    // but holds no result, which keeps the title saving until finish() is called.
    InlineTitleEdit::Rename action() {
        return [this](const QString& name) {
            names << name;
            promise = std::make_shared<QPromise<Renamed>>();
            promise->start();
            return promise->future();
        };
    }
    // Call it only after a rename has been asked for: before that there is no promise to answer.
    // Events are processed at the end so that whatever the answer queued has run before the test
    // looks at the title.
    void finish(Renamed result) {
        promise->addResult(result);
        promise->finish();
        QCoreApplication::processEvents();
    }
};

// The page title "Beach" in a shown, active window, renaming through a pending rename.
struct TitleWindow {
    // Owns the title as its child. Tests wait for this window to be active before they send keys,
    // since focus depends on it.
    QWidget window;
    InlineImageTitle* title = new InlineImageTitle(&window);
    PendingRename rename;
    TitleWindow() {
        title->setTitle(QStringLiteral("Beach"));
        title->setRename(rename.action());
        window.show();
        window.activateWindow();
    }
};

// A page-sized host with a stage, as the window body holds a media page.
struct Host {
    // The page fills the window from its origin, so a piece's place in the page equals its place
    // in the window, and expected frames can be written as plain page coordinates.
    QWidget window;
    QWidget* page;
    Host() {
        window.setProperty("previewHost", true);
        window.resize(800, 600);
        page = new QWidget(&window);
        page->setGeometry(window.rect());
        new MediaOpeningStage(page);
    }
};

// For values that went through arithmetic. The tolerance is absolute, so it also works around
// zero, and a NaN on either side compares false and fails the check.
bool near(double a, double b) { return std::abs(a - b) < 1e-6; }

}  // namespace

// Qt Test runs the private slots one by one on a single object, so the clock, folder and storage
// are shared by all tests. The clock isn't set back between them; tests count from their own first
// step, never from an absolute time.
class MediaPageFrameTest : public QObject {
    Q_OBJECT
    ManualClock clock;
    // Declared before the storage, whose path is made from it. Members are destroyed in reverse,
    // so the storage goes before the folder is removed from disk.
    QTemporaryDir folder;
    FileAssetStorage storage{folder.filePath(QStringLiteral("library"))};

private slots:
    // Must precede the building of any model or widget in a test, so that their timing follows the
    // manual clock from the start.
    void init() { KitClock::setCurrent(&clock); }
    // Runs after a failed test too, which is why the appearance switches are put back here and not
    // at the end of the tests that set them: a failed check returns early and would leave them on
    // for the next test.
    void cleanup() {
        KitClock::setCurrent(nullptr);
        Appearance::current().setReduceMotion(false);
        Appearance::current().setReduceTransparency(false);
    }

    // MARK: Transition

    void openingAndClosingFollowTheClock() {
        // Walks one model through its whole life. The phase opens 0.04 s after the report: still
        // closed at 0.039 s, open at 0.041 s.
        MediaOpeningModel model(usableCard);
        QCOMPARE(model.phase(), Phase::measuring);
        QVERIFY(model.animated() && !model.hasLanded());
        model.startOpening();
        QCOMPARE(model.phase(), Phase::closed);
        clock.advance(0.039);
        QCOMPARE(model.phase(), Phase::closed);
        clock.advance(0.002);
        QCOMPARE(model.phase(), Phase::open);
        model.startOpening();  // later reports start nothing
        // Now 0.591 s after the first report. The next step reaches 0.611 s; had the second
        // startOpening() restarted the count at 0.041 s, landing would wait until 0.641 s and the
        // check below would fail.
        clock.advance(0.55);
        QVERIFY(!model.hasLanded());
        clock.advance(0.02);  // 0.6 s after the first report
        QVERIFY(model.hasLanded());

        int first = 0, second = 0;
        // Two closes in a row, as from a double press. The first one's callback counts; the second
        // is dropped, not queued, as the zero at the end shows.
        model.close([&] { ++first; });
        model.close([&] { ++second; });
        QVERIFY(model.isClosing());
        QCOMPARE(model.phase(), Phase::closed);
        // The piece is held until 0.47 s, so it is still there at 0.46 s and gone at 0.48 s. The
        // callback comes later than that: not yet at 0.58 s, done at 0.60 s. Code that removes the
        // page in the callback therefore runs after the flight has ended.
        clock.advance(0.46);
        QVERIFY(!model.isGone());
        clock.advance(0.02);
        QVERIFY(model.isGone());
        QCOMPARE(first, 0);
        clock.advance(0.1);
        QCOMPARE(first, 0);
        clock.advance(0.02);  // 0.59 s
        QCOMPARE(first, 1);
        // A long step after the callback shows that it isn't repeated.
        clock.advance(2);
        QCOMPARE(first, 1);
        QCOMPARE(second, 0);
        QVERIFY(model.hasLanded());  // unchanged by the closing
    }

    // Closes at 0.02 s, inside the 0.04 s wait before the flight. The full second that follows
    // passes both the moment of opening and the 0.6 s landing, so a pending step that closing
    // failed to cancel would show as an open phase or a landed page.
    void closingBeforeTheFlightKeepsTheCard() {
        MediaOpeningModel model(usableCard);
        model.startOpening();
        clock.advance(0.02);
        bool done = false;
        model.close([&] { done = true; });
        clock.advance(1);
        QVERIFY(done);
        QCOMPARE(model.phase(), Phase::closed);
        QVERIFY(!model.hasLanded());
    }

    // Covers a page whose place is never reported. The fallback falls at 0.8 s: still measuring at
    // 0.79 s, open at 0.81 s. It gives up the animation altogether, announces that once, and
    // leaves the pieces with no animation to run.
    void withoutAReportTheFallbackEndsIt() {
        MediaOpeningModel model(usableCard);
        QSignalSpy animated(&model, &MediaOpeningModel::animatedChanged);
        model.finishIfStillMeasuring();
        clock.advance(0.79);
        QCOMPARE(model.phase(), Phase::measuring);
        clock.advance(0.02);
        QCOMPARE(model.phase(), Phase::open);
        QVERIFY(!model.animated() && model.hasLanded());
        QCOMPARE(animated.size(), 1);
        QCOMPARE(model.animation(Role::hero), std::nullopt);
    }

    // Each row must stream exactly the column's type, std::optional<SpaceCardGeometry>, or Qt Test
    // rejects it; hence the explicit optional around each geometry and the typed empty one for a
    // missing card.
    void unusableCardsOpenAtOnce_data() {
        QTest::addColumn<std::optional<SpaceCardGeometry>>("card");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("zero width") << std::optional(SpaceCardGeometry{QRectF(10, 10, 0, 100), 1});
        QTest::newRow("negative scale") << std::optional(SpaceCardGeometry{QRectF(10, 10, 100, 100), -1});
        QTest::newRow("non-finite origin") << std::optional(SpaceCardGeometry{QRectF(nan, 10, 100, 100), 1});
        QTest::newRow("none") << std::optional<SpaceCardGeometry>();
    }
    // With no card to fly from, the model is open and landed as soon as it is built. Closing calls
    // back within the call itself, with no step of the clock, and never enters the closing state,
    // so a caller must be ready for its callback to run before close() returns.
    void unusableCardsOpenAtOnce() {
        QFETCH(std::optional<SpaceCardGeometry>, card);
        MediaOpeningModel model(card);
        QVERIFY(!model.animated());
        QVERIFY(model.hasLanded());
        QCOMPARE(model.phase(), Phase::open);
        bool done = false;
        model.close([&] { done = true; });
        QVERIFY(done);
        QVERIFY(!model.isClosing());
    }

    // The first four numbers of an animation are the control points of its curve, then come its
    // duration and its delay. No animation is given while measuring or at the card, so pieces take
    // their starting look at once instead of gliding to it.
    void animationsByRoleAndState() {
        MediaOpeningModel model(usableCard);
        QCOMPARE(model.animation(Role::hero), std::nullopt);  // measuring
        model.startOpening();
        QCOMPARE(model.animation(Role::panel), std::nullopt);  // at the card
        clock.advance(0.05);
        using A = MediaOpeningAnimation;
        QCOMPARE(model.animation(Role::hero), std::optional(A{0.32, 0.72, 0, 1, 0.5, 0}));
        // The stagger is added to the panel's own delay: 0.18 + 0.08 = 0.26 s.
        QCOMPARE(model.animation(Role::panel, 0.08), std::optional(A{0.22, 0.8, 0.2, 1, 0.5, 0.18 + 0.08}));
        QCOMPARE(model.animation(Role::chrome), std::optional(A{0, 0, 0.58, 1, 0.28, 0.22}));
        QCOMPARE(model.animation(Role::background), std::optional(A{0, 0, 0.58, 1, 0.3, 0}));
        model.close({});
        QCOMPARE(model.animation(Role::hero), std::optional(A{0.4, 0, 0.2, 1, 0.42, 0.05}));
        // The stagger has no effect on the way back: the delay is 0 although 0.08 is passed, so
        // panels leave together, ahead of the hero, which waits 0.05 s and then flies for 0.42 s.
        QCOMPARE(model.animation(Role::panel, 0.08), std::optional(A{0.42, 0, 1, 1, 0.26, 0}));
        QCOMPARE(model.animation(Role::chrome), std::optional(A{0, 0, 0.58, 1, 0.1, 0}));
        QCOMPARE(model.animation(Role::background), std::optional(A{0, 0, 0.58, 1, 0.2, 0}));
        // The flight back ends when the hold does.
        QVERIFY(near(model.animation(Role::hero)->end(), MediaOpeningModel::closingHold));
    }

    // MARK: Pieces

    void heroFliesFromTheCardAndReportsItsPlace() {
        // Follows one hero from measuring to rest. It is invisible until its place is known, since
        // any look before that would be drawn in the wrong spot.
        Host host;
        auto* model = new MediaOpeningModel(usableCard, host.page);
        auto* hero = new MediaHero(model, 12, new QWidget, host.page);
        QCOMPARE(hero->look().opacity, 0.0);  // invisible while measuring
        hero->setGeometry(0, 0, 800, 600);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        // Showing the window makes the hero report its frame, and that report alone moves the
        // model from measuring to closed; the test never calls startOpening().
        QCOMPARE(hero->finalFrame(), QRectF(0, 0, 800, 600));
        QCOMPARE(model->phase(), Phase::closed);
        MediaPieceLook look = hero->look();
        QVERIFY(near(look.scale, 0.25));
        // The card's centre minus the page's: (200, 175) − (400, 300) = (−200, −125). The offset
        // is between centres because the scaling is about the centre.
        QCOMPARE(look.offset, QPointF(-200, -125));
        // The radius is given before scaling: 16 × 0.5 = 8 on screen, and 8 / 0.25 = 32 in the
        // piece's own measure.
        QVERIFY(near(look.cornerRadius, 32));  // 16 × 0.5 on screen
        QCOMPARE(look.opacity, 1.0);

        // Mid-flight: 0.25 s into the 0.5 s curve.
        clock.advance(0.04 + 0.25);
        // The first 0.04 s are the wait before the flight, so the curve is at 0.25 / 0.5 = half
        // its time. The scale then runs from 0.25 towards 1 by the curve's value there, not by
        // half.
        look = hero->look();
        const double p = cubicBezierValue(0.32, 0.72, 0, 1, 0.5);
        QVERIFY(std::abs(look.scale - (0.25 + 0.75 * p)) < 0.02);
        QVERIFY(look.scale > 0.25 && look.scale < 1);
        QVERIFY(QFile::exists(test::saveGrab(host.window, QStringLiteral("media_hero_mid_flight"))));
        // Now 0.59 s, past the flight's end at 0.54 s. The look is compared exactly: a piece at
        // rest must have no leftover scale or offset, and has its own radius of 12 back.
        clock.advance(0.3);
        QCOMPARE(hero->look(), (MediaPieceLook{1, {}, 12, 1}));

        // Small moves keep the measured frame; larger ones replace it.
        const int reports = model->geometryReports();
        hero->move(0, 0);
        hero->setGeometry(QRect(0, 0, 800, 600).translated(0, 0));
        hero->resize(800, 600);
        QCOMPARE(model->geometryReports(), reports);  // the same frame is no report
        // A shift of 0.3 counts as the same frame and 0.6 as a new one, so rounding in a layout
        // doesn't produce reports.
        QVERIFY(!mediaFrameMoved(QRectF(0, 0, 800, 600), QRectF(0.3, 0, 800, 600)));
        QVERIFY(mediaFrameMoved(QRectF(0, 0, 800, 600), QRectF(0.6, 0, 800, 600)));
        hero->move(1, 0);
        QCOMPARE(model->geometryReports(), reports + 1);
        QCOMPARE(hero->finalFrame(), QRectF(1, 0, 800, 600));
    }

    // Looks at the hidden state first, through the free functions and without widgets, then at the
    // timing of real pieces.
    void panelsAndHeaderHideIntoTheCard() {
        MediaOpeningModel model(usableCard);
        model.startOpening();
        const MediaPieceLook panel = mediaPanelLook(&model, QRectF(500, 400, 100, 100));
        QVERIFY(near(panel.scale, 0.7));
        // Again centre to centre: (200, 175) − (550, 450) = (−350, −275).
        QCOMPARE(panel.offset, QPointF(200, 175) - QPointF(550, 450));
        QCOMPARE(panel.opacity, 0.0);
        // An unusable frame gives no offset at all; otherwise the NaN would carry over into the
        // position at which the panel is drawn.
        QCOMPARE(mediaPanelLook(&model, QRectF(std::nan(""), 0, 1, 1)).offset, QPointF());
        QCOMPARE(mediaChromeLook(&model, true).offset, QPointF(0, -14));
        QCOMPARE(mediaChromeLook(&model, false).offset, QPointF());
        // Without a model the pieces have their resting look, so they can be used on a page that
        // doesn't fly.
        QCOMPARE(mediaChromeLook(nullptr, true), MediaPieceLook());
        QCOMPARE(mediaHeroLook(nullptr, QRectF(), 12), (MediaPieceLook{1, {}, 12, 1}));

        // A panel with stagger 0.08 starts rising 0.26 s after the flight does.
        Host host;
        // One model for all three pieces puts them on one timeline; with a model each, the delays
        // compared below would not count from the same moment.
        auto* shared = new MediaOpeningModel(usableCard, host.page);
        auto* emerges = new MediaEmerges(shared, 0.08, new QWidget, host.page);
        emerges->setGeometry(500, 400, 100, 100);
        auto* header = new MediaChrome(shared, Role::chrome, true, new QWidget, host.page);
        header->setGeometry(0, 24, 800, 36);
        auto* hero = new MediaHero(shared, 0, new QWidget, host.page);
        hero->setGeometry(0, 100, 400, 300);
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QCOMPARE(emerges->frame(), QRectF(500, 400, 100, 100));
        clock.advance(0.04 + 0.25);
        // The flight is 0.25 s old and the panel's delay is 0.26 s, so its scale is still exactly
        // the starting one. The next step brings it to 0.27 s: the panel has just started, and the
        // header is 0.05 s into its 0.28 s.
        QCOMPARE(emerges->look().scale, 0.7);  // not started yet
        clock.advance(0.02);
        QVERIFY(emerges->look().scale > 0.7);
        QVERIFY(header->look().opacity > 0 && header->look().opacity < 1);  // 0.22 s + a bit
        QVERIFY(header->look().offset.y() < 0 && header->look().offset.y() > -14);
        // The panel ends last, 0.26 + 0.5 = 0.76 s into the flight, well within this step.
        clock.advance(1);
        QCOMPARE(emerges->look(), MediaPieceLook());
        QCOMPARE(header->look(), MediaPieceLook());
    }

    // MARK: Title

    void titleCommits_data() {
        // The stillEditing column describes the moment right after Return, before the rename is
        // answered: an accepted name keeps the editor open while it is saved, and so does a
        // refused one. An unchanged name closes it without a rename.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("renamed");  // empty: no rename
        QTest::addColumn<bool>("stillEditing");
        QTest::addColumn<QString>("failure");
        const QString invalid = QStringLiteral("Enter a name on one line.");
        QTest::newRow("extension") << "Holiday.PNG" << "Holiday" << true << QString();
        QTest::newRow("spaces") << "  Holiday  " << "Holiday" << true << QString();
        QTest::newRow("only spaces") << "   " << QString() << true << invalid;
        // U+2028 is a line break to Unicode though it is neither CR nor LF, so a check for those
        // two alone would let it through.
        QTest::newRow("line separator") << "a\u2028b" << QString() << true << invalid;
        QTest::newRow("CR LF") << "a\r\nb" << QString() << true << invalid;
        // Surrounding white space is trimmed before the name is checked for breaks, so a break at
        // the edge is dropped while one in the middle is refused.
        QTest::newRow("leading break") << "\nHoliday" << "Holiday" << true << QString();
        QTest::newRow("current name") << "Beach" << QString() << false << QString();
        // The extension goes before the comparison with the current title: "Beach.jpg" becomes
        // "Beach", which is no change.
        QTest::newRow("current name with extension") << "Beach.jpg" << QString() << false << QString();
    }
    // Runs each row through the real click, typing and Return, then checks the state while saving
    // and, where a rename was made, after it succeeds.
    void titleCommits() {
        QFETCH(QString, typed);
        QFETCH(QString, renamed);
        QFETCH(bool, stillEditing);
        QFETCH(QString, failure);
        TitleWindow shown;
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        InlineImageTitle* title = shown.title;
        PendingRename& rename = shown.rename;
        QCOMPARE(title->toolTip(), QStringLiteral("Rename image"));
        QCOMPARE(title->accessibleName(), QStringLiteral("Rename Beach"));
        QTest::mouseClick(title, Qt::LeftButton);
        QVERIFY(title->field()->isVisible());
        QCOMPARE(title->field()->placeholderText(), QStringLiteral("Image name"));
        QCOMPARE(title->field()->text(), QStringLiteral("Beach"));
        title->field()->selectAll();
        // Printable ASCII, from space to tilde. One character outside it sends the whole text down
        // the other path.
        const bool typeable = std::ranges::all_of(typed, [](QChar c) { return c >= u' ' && c <= u'~'; });
        if (typeable) {
            QTest::keyClicks(title->field(), typed);
        } else {  // line breaks arrive pasted; keyClicks types only plain keys
            title->field()->insert(typed);
            // Sets the draft directly as well, so that the commit works on exactly this text,
            // breaks included.
            title->edit().setDraft(typed);
        }
        QTest::keyClick(title->field(), Qt::Key_Return);
        QCOMPARE(rename.names, renamed.isEmpty() ? QStringList() : QStringList{renamed});
        QCOMPARE(title->edit().isEditing(), stillEditing);
        QCOMPARE(title->edit().failure().value_or(QString()), failure);
        if (!failure.isEmpty()) {
            QVERIFY(title->failureLine());
            QCOMPARE(title->failureLine()->text(), failure);
            // After a refusal the field keeps what was typed, untrimmed, for the user to correct.
            QCOMPARE(title->field()->text(), typed);
        }
        // Rows without a rename have no promise to answer, so finish() must not be reached for
        // them.
        if (!renamed.isEmpty()) {
            QVERIFY(title->edit().isSaving());
            rename.finish({});
            QVERIFY(!title->edit().isEditing());
            QVERIFY(!title->edit().isSaving());
        }
    }

    // The edit can't be abandoned while its rename is under way, since the answer still has to be
    // shown somewhere. Once it fails, Escape works again and takes the message away with the
    // editor. The single name at the end shows that neither the failure nor the Escape asked for
    // another rename.
    void failedRenameAndEscapeWhileSaving() {
        TitleWindow shown;
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        InlineImageTitle* title = shown.title;
        PendingRename& rename = shown.rename;
        QTest::mouseClick(title, Qt::LeftButton);
        QTest::keyClicks(title->field(), QStringLiteral("Dunes"));
        QTest::keyClick(title->field(), Qt::Key_Return);
        QVERIFY(title->edit().isSaving());
        QTest::keyClick(title->field(), Qt::Key_Escape);  // does nothing while saving
        QVERIFY(title->edit().isEditing());
        rename.finish(std::unexpected(QStringLiteral("That name is taken.")));
        QVERIFY(title->edit().isEditing());
        QCOMPARE(title->failureLine()->text(), QStringLiteral("That name is taken."));
        // Retried, since the focus may come back to the field only after further events.
        QTRY_VERIFY(title->field()->hasFocus());
        QTest::keyClick(title->field(), Qt::Key_Escape);
        QVERIFY(!title->edit().isEditing());
        QVERIFY(!title->failureLine());
        QCOMPARE(rename.names, QStringList{QStringLiteral("Dunes")});
    }

    // The card is 400 wide in the scene. At 25 % that is 100 on screen, yet the caption may still
    // take 160; at 200 % it may take the card's full 800.
    void captionKeepsItsSizeOnScreen_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("widest");
        QTest::newRow("25 %") << 0.25 << 160.0;
        QTest::newRow("200 %") << 2.0 << 800.0;
    }
    // Sizes in the scene are multiplied by the zoom to get sizes on screen. The zoom is declared
    // before the scene so that it outlives the caption, which the scene owns and deletes.
    void captionKeepsItsSizeOnScreen() {
        QFETCH(double, zoom);
        QFETCH(double, widest);
        SpaceLiveZoom live;
        live.setScale(zoom);
        QGraphicsScene scene;
        auto* caption = new SpaceCardCaption(live);
        scene.addItem(caption);
        bool editing = false;
        // Two hundred letters are wider than either limit, so the limit and not the text decides
        // the width here. The 0.01 allows for rounding.
        caption->setFields({.title = QString(200, QLatin1Char('x')), .cardWidth = 400,
                            .setEditing = [&](bool on) { editing = on; }});
        QCOMPARE(caption->maximumScreenWidth(), widest);
        QVERIFY(caption->boundingRect().width() * zoom <= widest + 0.01);
        QCOMPARE(caption->toolTip(), QStringLiteral("Rename image"));
        QCOMPARE(SpaceCardCaption::placeholderText(), QStringLiteral("Image name"));
        // The fields are passed as a whole, so the editing callback has to be given again along
        // with the shorter title.
        caption->setFields({.title = QStringLiteral("Beach"), .cardWidth = 400,
                            .setEditing = [&](bool on) { editing = on; }});
        const double resting = caption->boundingRect().width() * zoom;
        QVERIFY(resting < 80);  // hugs its text
        caption->edit().begin();
        QVERIFY(editing && caption->editor());
        QVERIFY(near(caption->boundingRect().width() * zoom, widest));  // full width while editing
        // A 12 pixel font on screen is 12 / 0.25 = 48 in the scene at 25 %, and 12 / 2 = 6 at 200
        // %. Qt keeps pixel sizes as whole numbers, hence the half pixel of tolerance.
        QVERIFY(std::abs(caption->editor()->font().pixelSize() * zoom - 12) < 0.5);
        caption->editor()->setPlainText(QStringLiteral("a\nb"));
        caption->edit().commit();
        QCOMPARE(caption->edit().failure(), std::optional(QStringLiteral("Enter a name on one line.")));
        // No view shows this scene, so there is no window to type into; the key is sent straight
        // to the editor item. The refused commit left the editor open, and Escape is what closes
        // it.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        scene.sendEvent(caption->editor(), &escape);
        QVERIFY(!editing && !caption->editor());
    }

    // MARK: Frame

    void escapeAndTheBackButton() {
        // Counts the closes to show which inputs reach onClose. The count stays the same wherever
        // Escape belongs to something else.
        QWidget window;
        window.resize(800, 600);
        int closes = 0;
        auto* frame = new AssetPreviewContainer({.title = QStringLiteral("Beach"), .onClose = [&] { ++closes; },
                                                 .content = new QWidget},
                                                &window);
        frame->setGeometry(window.rect());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        GlassRoundButton* back = frame->backButton();
        QCOMPARE(back->toolTip(), QStringLiteral("Back to space (Esc)"));
        QCOMPARE(back->fields().label, QStringLiteral("Back to space"));
        QCOMPARE(back->fields().symbol, QStringLiteral("arrow.left"));
        QTest::keyClick(frame, Qt::Key_Escape);
        QCOMPARE(closes, 1);

        // While the title is edited, neither Escape nor the button closes.
        QTest::mouseClick(frame->title(), Qt::LeftButton);
        QVERIFY(frame->isEditingTitle());
        QVERIFY(!back->isEnabled());
        // Sent to the field, not the frame: the first Escape is used up by the edit, and it takes
        // a second one to close the page.
        QTest::keyClick(frame->title()->field(), Qt::Key_Escape);  // ends the edit only
        QCOMPARE(closes, 1);
        QVERIFY(!frame->isEditingTitle());
        QTest::keyClick(frame, Qt::Key_Escape);
        QCOMPARE(closes, 2);

        // Holds back the back button as well as the key, although its name speaks of Escape alone.
        frame->setReservesEscape(true);
        QTest::keyClick(frame, Qt::Key_Escape);
        // Aims at the circle's own centre, because the circle's rectangle is asked for separately
        // from the widget's size and need not fill it.
        QTest::mouseClick(back, Qt::LeftButton, {}, back->circleRect().center().toPoint());
        QCOMPARE(closes, 2);
        frame->setReservesEscape(false);
        QTest::mouseClick(back, Qt::LeftButton, {}, back->circleRect().center().toPoint());
        QCOMPARE(closes, 3);

        // The title stays centred between the button and its counterweight.
        const QRect capsule = frame->titleCapsule()->geometry();
        const QRect header = frame->header()->content()->rect();
        QCOMPARE(back->circleRect().size(), QSizeF(36, 36));
        QCOMPARE(frame->counterweight()->size(), back->size());
        // Whole-pixel centres can differ by one when one width is odd and the other even. The
        // centring relies on the counterweight being as large as the button opposite it.
        QVERIFY(std::abs(capsule.center().x() - header.center().x()) <= 1);
        QCOMPARE(capsule.height(), 36);
        QCOMPARE(frame->title()->width(), 320);
        // A long name shows its beginning and end, held to the title's width.
        frame->setTitle(QStringLiteral("Holiday at the seaside with the whole family in August 2026"));
        const QString shown = frame->title()->shownTitle();
        // Both ends are checked because a cut at the end would lose the year. The 0x2026 in the
        // next check is the ellipsis character, which only happens to look like that year.
        QVERIFY(shown.startsWith(QStringLiteral("Holiday")) && shown.endsWith(QStringLiteral("2026")));
        QVERIFY(shown.contains(QChar(0x2026)));
        QCOMPARE(frame->title()->width(), 320);
    }

    void backdropFollowsReduceTransparency() {
        // Over a black canvas the wash lets some black through; the opaque backdrop does not.
        QWidget window;
        window.resize(300, 200);
        QPalette black = window.palette();
        black.setColor(QPalette::Window, Qt::black);
        window.setPalette(black);
        window.setAutoFillBackground(true);
        auto* frame = new AssetPreviewContainer({.title = QStringLiteral("Beach")}, &window);
        frame->setGeometry(window.rect());
        window.show();
        // Renders the window afresh at each call, so a changed setting shows at once without
        // waiting for a paint. The pixel is near the bottom left, clear of the header.
        const auto corner = [&] { return window.grab().toImage().pixelColor(5, 190).rgb(); };
        const QRgb background = Appearance::current().windowBackground().rgb();
        QVERIFY(corner() != background);
        QVERIFY(qGray(corner()) > 128 || !Appearance::current().isDark());  // mostly the wash
        Appearance::current().setReduceTransparency(true);
        QCOMPARE(corner(), background);
    }

    // Values are upper-cased for display alone; the rows keep the given spelling, which other
    // readers of the panel, such as the accessible name, need.
    void infoPanel() {
        AssetInfoPanel vertical({{QStringLiteral("Filename"), QStringLiteral("image.png")},
                                 {QStringLiteral("Resolution"), QStringLiteral("4000 × 3000")}},
                                Qt::Vertical);
        vertical.show();
        QCOMPARE(vertical.width(), 220);
        QCOMPARE(vertical.valueLabels().first()->text(), QStringLiteral("IMAGE.PNG"));
        QCOMPARE(vertical.rows().first().value, QStringLiteral("image.png"));  // stored as given
        const QString longName = QStringLiteral("a-very-long-file-name-that-goes-on-and-on-and-on.png");
        AssetInfoPanel horizontal({{QStringLiteral("Filename"), longName}}, Qt::Horizontal);
        // Made narrow on purpose: side by side, a value stays on one line and loses its middle, so
        // the start of a file name and its extension both remain readable.
        horizontal.resize(160, 80);
        horizontal.show();
        QLabel* value = horizontal.valueLabels().first();
        QVERIFY(!value->wordWrap());
        QVERIFY(value->text().contains(QChar(0x2026)));  // cut in the middle
        QVERIFY(value->text().startsWith(QStringLiteral("A-VERY")) && value->text().endsWith(QStringLiteral(".PNG")));
    }

    // A value learnt a moment later (the file's date) is written into its row; the rows, each a
    // laid-out document, stay. New labels make the rows afresh.
    void infoPanelWritesChangedValuesInPlace_data() {
        // The orientation travels as a plain int and is turned back where the panel is built.
        QTest::addColumn<int>("axis");
        QTest::newRow("column") << int(Qt::Vertical);
        QTest::newRow("side by side") << int(Qt::Horizontal);
    }
    void infoPanelWritesChangedValuesInPlace() {
        QFETCH(int, axis);
        const QString longName = QStringLiteral("a-very-long-file-name-that-goes-on-and-on-and-on.pdf");
        AssetInfoPanel panel({{QStringLiteral("Filename"), QStringLiteral("a.pdf")}, {QStringLiteral("Date"), QStringLiteral("—")}},
                             Qt::Orientation(axis));
        panel.resize(160, 200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QList<QLabel*> before = panel.valueLabels();
        // Guarded pointers turn null when a label is deleted. Comparing addresses alone could be
        // fooled by a new label placed where the old one was.
        const QList<QPointer<QLabel>> kept(before.begin(), before.end());
        // The labels are the same as before and the values differ, which is the case that must
        // keep the widgets.
        panel.setRows({{QStringLiteral("Filename"), longName}, {QStringLiteral("Date"), QStringLiteral("Created on March 5")}});
        QVERIFY(kept[0] && kept[1]);
        QCOMPARE(panel.valueLabels(), before);
        const QStringList shown{longName.toUpper(), QStringLiteral("CREATED ON MARCH 5")};
        for (int row = 0; row < 2; ++row) {
            if (axis == Qt::Vertical) {
                QCOMPARE(before[row]->text(), shown[row]);
                continue;
            }
            // Side by side, still cut in the middle to the width the row is given.
            const auto cut = [&] { return QFontMetricsF(before[row]->font()).elidedText(shown[row], Qt::ElideMiddle, before[row]->width()); };
            // The expected text is worked out anew at each try, from the width the label has at
            // that moment, because the layout may settle after the value is set.
            QTRY_COMPARE(before[row]->text(), cut());
        }
        // Only the long file name is sure to be cut; the date may fit.
        if (axis == Qt::Horizontal) QVERIFY(before[0]->text().contains(QChar(0x2026)));
        QCOMPARE(before[1]->parentWidget()->accessibleName(), QStringLiteral("Date, Created on March 5"));
        // "Date" becomes "Pages", so the rows are rebuilt. The old label is gone by the next
        // check, with no event loop in between; from here on the plain pointers in the earlier
        // list must not be used.
        panel.setRows({{QStringLiteral("Filename"), longName}, {QStringLiteral("Pages"), QStringLiteral("3")}});
        QCOMPARE(panel.valueLabels().size(), 2);
        QVERIFY(!kept[1]);
        QCOMPARE(panel.valueLabels()[1]->text(), QStringLiteral("3"));
    }

    // Read against 1 July 2026. The last row is only six months back and still shows its year: the
    // calendar year decides, not the time passed.
    void createdOnCaption_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("caption");
        QTest::newRow("this year") << QDate(2026, 3, 5) << "Created on March 5";
        QTest::newRow("another year") << QDate(2024, 3, 5) << "Created on March 5, 2024";
        QTest::newRow("last day of last year") << QDate(2025, 12, 31) << "Created on December 31, 2025";
    }
    // The present moment and the locale are passed in, so the result depends neither on the day of
    // the run nor on the machine's settings. The call names its namespace because this test
    // function has the same name and would hide the free one.
    void createdOnCaption() {
        QFETCH(QDate, date);
        QFETCH(QString, caption);
        const QDateTime now(QDate(2026, 7, 1), QTime(12, 0));
        QCOMPARE(quillory::createdOnCaption(QDateTime(date, QTime(12, 0)), now, QLocale(QLocale::English,
                                                                                           QLocale::UnitedStates)),
                 caption);
    }

    // The locale sets the order and spelling of day and month, as in "5. März", while the words
    // before them stay English. The year follows the same rule as in English.
    void createdOnCaptionFollowsTheLocale() {
        const QDateTime now(QDate(2026, 7, 1), QTime(12, 0));
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(quillory::createdOnCaption(QDateTime(QDate(2026, 3, 5), QTime(12, 0)), now, german),
                 QStringLiteral("Created on 5. März"));
        QCOMPARE(quillory::createdOnCaption(QDateTime(QDate(2024, 3, 5), QTime(12, 0)), now, german),
                 QStringLiteral("Created on 5. März 2024"));
    }

    // The code is each channel in two hex digits: 58, 123, 213 are 3A, 7B, D5. Small values keep
    // their leading zero, so 10 gives 0A.
    void swatchesCopyTheirCode() {
        PaletteSwatches strip({{58, 123, 213}, {10, 20, 30}}, Qt::Horizontal);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        PressableButton* blue = strip.swatches().at(0);
        PressableButton* dark = strip.swatches().at(1);
        QCOMPARE(blue->toolTip(), QStringLiteral("Copy #3A7BD5"));
        QCOMPARE(blue->accessibleName(), QStringLiteral("Color #3A7BD5"));
        QTest::mouseClick(blue, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("#3A7BD5"));
        QCOMPARE(strip.copiedHex(), std::optional(QStringLiteral("#3A7BD5")));
        // The second click comes 0.5 s after the first. Its mark is still there 1.1 s later and
        // gone after 1.21 s, so the time counts from the latest click; a timer left from the first
        // click must not clear the second one's mark.
        clock.advance(0.5);
        QTest::mouseClick(dark, Qt::LeftButton);
        QCOMPARE(strip.copiedHex(), std::optional(QStringLiteral("#0A141E")));
        clock.advance(1.1);  // 1.6 s after the first click
        QCOMPARE(strip.copiedHex(), std::optional(QStringLiteral("#0A141E")));
        clock.advance(0.11);
        QCOMPARE(strip.copiedHex(), std::nullopt);

        QTest::mouseClick(blue, Qt::LeftButton);
        // Hiding the strip stops the mark from running out: two seconds later it is still set.
        strip.hide();  // the page went
        clock.advance(2);
        QCOMPARE(strip.copiedHex(), std::optional(QStringLiteral("#3A7BD5")));

        // With no colours the strip keeps its thickness of 40 across its axis, in either
        // direction.
        PaletteSwatches empty({}, Qt::Vertical);
        QCOMPARE(empty.width(), 40);
        PaletteSwatches row({}, Qt::Horizontal);
        QCOMPARE(row.height(), 40);
    }

    // MARK: Page

    void pageFliesOutOfTheCardAndBack() {
        // The whole page on one timeline, with pictures saved at the card, in flight and landed.
        // Those checks ask only that a picture was written; the looks carry the real assertions.
        QWidget window;
        window.setProperty("previewHost", true);
        window.resize(900, 640);
        bool removed = false;
        FileAsset asset;
        asset.id = QUuid::createUuid();
        asset.originalName = QStringLiteral("Holiday.png");
        asset.contentType = QStringLiteral("public.png");
        asset.pixelWidth = 960;
        asset.pixelHeight = 640;
        auto* model = new MediaOpeningModel(SpaceCardGeometry{QRectF(40, 380, 180, 120), 0.6});
        // On the stack after the window that is its parent, so it is destroyed first and removes
        // itself from the window, which would otherwise try to delete it.
        ImageAssetPreview page({.asset = asset, .storage = &storage, .onClose = [&] { removed = true; }}, model, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(model->phase(), Phase::closed);
        QVERIFY(test::saveGrab(window, QStringLiteral("media_page_at_card")).size() > 0);
        QCOMPARE(page.frame()->header()->look().opacity, 0.0);
        clock.advance(0.04 + 0.3);
        QVERIFY(test::saveGrab(window, QStringLiteral("media_page_mid_flight")).size() > 0);
        // 0.74 s in all, past the landing at 0.6 s and the header's end at 0.04 + 0.22 + 0.28 =
        // 0.54 s.
        clock.advance(0.4);
        QVERIFY(model->hasLanded());
        QCOMPARE(page.frame()->header()->look(), MediaPieceLook());
        QCOMPARE(page.hero()->look().scale, 1.0);
        QVERIFY(test::saveGrab(window, QStringLiteral("media_page_landed")).size() > 0);
        QTest::keyClick(page.frame(), Qt::Key_Escape);
        // The hero waits 0.05 s and is then 0.25 s into its 0.42 s flight back. The next step
        // reaches 0.6 s, just past the closing callback, and only there may the owner remove the
        // page.
        clock.advance(0.3);
        QVERIFY(page.hero()->look().scale < 1);  // flying back
        QVERIFY(!removed);
        clock.advance(0.3);
        QVERIFY(removed);
    }

    // The card is a usable one, so the setting alone is what stops the flight. It is switched on
    // before the model is built, and the clock is never advanced: opening and closing must both
    // finish within their calls.
    void reduceMotionOpensAndClosesAtOnce() {
        Appearance::current().setReduceMotion(true);
        QWidget window;
        window.resize(600, 400);
        bool removed = false;
        FileAsset asset;
        asset.originalName = QStringLiteral("Holiday.png");
        auto* model = new MediaOpeningModel(usableCard);
        ImageAssetPreview page({.asset = asset, .storage = &storage, .onClose = [&] { removed = true; }}, model, &window);
        window.show();
        QVERIFY(!model->animated());
        QCOMPARE(page.frame()->header()->look(), MediaPieceLook());
        page.closeButton()->click();
        QVERIFY(removed);
    }
};

// Supplies main() with an application object, which the widgets, the clipboard and the window
// waits need.
QTEST_MAIN(MediaPageFrameTest)
#include "tst_media_page_frame.moc"
