/*
 * Checks the window's animations by advancing the test's clock to a point inside each one and
 * reading positions, sizes and opacities there, then advancing past the end and expecting rest or
 * removal. Most checks ask for a value strictly between the two ends, which fails both for a
 * motion that never started and for one that jumped to its end. Layers that close leave their slot
 * in the window body at once and fade on as leftover widgets, so the tests catch hold of those
 * separately. QTRY checks cover what needs the event loop, such as deletion.
 */
#include "MainWindowFixture.h"

#include "account/Account.h"
#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "onboarding/OnboardingAnswers.h"
#include "platform/AppSettings.h"
#include "search/SearchPalette.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/DimmedPanel.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Toast.h"
#include "window/MainWindow.h"
#include "window/NoteSurface.h"
#include "window/NoteSurfaceModel.h"
#include "window/SearchOverlay.h"
#include "window/WindowBody.h"
#include "window/WindowLayers.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

namespace {

// Both ends are excluded, so an opacity of exactly 0 or 1 does not count as being on the way.
bool between(double value, double low, double high) { return value > low && value < high; }

// Gives -1 for a widget without the effect, which lies outside 0 to 1 and so fails the callers'
// range checks instead of passing for an opacity.
double opacityOf(const QWidget* widget) {
    const ScaleFadeEffect* look = ScaleFadeEffect::of(widget);
    return look ? look->opacity() : -1;
}

// What fades out where a layer of `parent` went: the layer itself, or the picture of it that
// stands in its place when its parts play effects of their own.
QPointer<QWidget> fadingOut(QWidget& parent) {
    // The layer itself is known by being disabled while still visible. Only when there is none
    // does the second pass look for a picture, known by letting the mouse through. The result is a
    // QPointer so that callers can see it turn null when the widget is deleted.
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isEnabled() && ScaleFadeEffect::of(child)) return child;
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && child->testAttribute(Qt::WA_TransparentForMouseEvents) && ScaleFadeEffect::of(child))
            return child;
    return nullptr;
}

}  // namespace

// The window's motions, sampled on the test's clock: the space slide, the note's flight out of
// its card, and the overlays' fades.
class WindowMotionsTest : public QObject, test::MainWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void slideOnlyOnASwitch();
    void theOldSpaceLeavesAsItLooked();
    void noSlideOnTheWelcomeHandOff();
    void noteGrowsFromItsCard();
    void noteWithoutCardFades();
    void paletteGrowsAndFades();
    void recentlyDeletedAndToastsFade();

private:
    // The snapshot exists even when nothing slides, so the tests ask whether it is playing and not
    // whether it is there.
    SwitchSnapshot* snapshot() { return body().findChild<SwitchSnapshot*>(); }
};

void WindowMotionsTest::init() { setUpWindow(); }

void WindowMotionsTest::cleanup() { tearDownWindow(); }

void WindowMotionsTest::slideOnlyOnASwitch() {
    makeWindow(2);
    showAndLoad();
    QCOMPARE(view().space().id, spaces_[0].id);
    QVERIFY(snapshot() && !snapshot()->isPlaying());  // the first load just appears
    QCOMPARE(body().spaceLevel().x(), 0);

    view().openSpace(spaces_[1].id);
    clock_->advance(0.02);  // the switch installs the space after a short wait
    QTRY_COMPARE(view().space().id, spaces_[1].id);
    clock_->advance(0.1);
    QVERIFY(snapshot()->isPlaying());
    const int x = body().spaceLevel().x();
    QVERIFY2(x > 0 && x < 72, qPrintable(QString::number(x)));  // slides in from the right
    // Together with the 0.1 s above this makes 0.4 s, by which time the slide must be over and the
    // canvas back at x 0.
    clock_->advance(0.3);
    QVERIFY(!snapshot()->isPlaying());
    QCOMPARE(body().spaceLevel().x(), 0);
}

// The picture that slides out is the old space as the user saw it when the switch began, whole,
// and not the new one drawn into it.
void WindowMotionsTest::theOldSpaceLeavesAsItLooked() {
    makeWindow(2);
    showAndLoad();
    Space space = view().space();
    // The folder card is what tells the two spaces apart in the pictures compared below.
    space.placements.append(test::folderCard(QStringLiteral("Leaving")));
    view().setSpace(space);
    // Without this wait the picture could be taken before the card is laid out, and would not show
    // the space as the user saw it.
    QTRY_VERIFY(!static_cast<SpaceCanvasCardLayer&>(body().spaceLevel().cardLayer()).cards().isEmpty());
    const QImage before = body().spaceLevel().grab().toImage();

    view().openSpace(spaces_[1].id);
    clock_->advance(0.02);
    QTRY_COMPARE(view().space().id, spaces_[1].id);
    QVERIFY(snapshot()->isPlaying());
    const QImage leaving = snapshot()->grab().toImage();
    const QRect whole(QPoint(0, 0), before.size());
    QCOMPARE(leaving.size(), before.size());
    // A difference of up to 2 passes as the same picture, while the new space must later differ by
    // more than 40. The second check shows that the first did not pass merely because both spaces
    // look alike.
    QVERIFY(test::largestDifference(before, leaving, whole) <= 2);
    // The new space, without the folder, looks otherwise.
    clock_->advance(0.5);
    QTRY_VERIFY(!snapshot()->isPlaying());
    QTRY_VERIFY(test::largestDifference(before, body().spaceLevel().grab().toImage(), whole) > 40);
}

void WindowMotionsTest::noSlideOnTheWelcomeHandOff() {
    makeWindow(1, {}, false);
    showAndLoad();
    const QUuid before = view().space().id;
    QFuture<void> finishing = view().finishOnboarding(OnboardingAnswers{});
    QTRY_VERIFY_WITH_TIMEOUT(finishing.isFinished(), test::workWait);
    // The hand-off really does put another space in place, so the missing slide is not due to the
    // space staying the same.
    QVERIFY(view().space().id != before);
    QVERIFY(!snapshot()->isPlaying());
    QCOMPARE(body().spaceLevel().x(), 0);
}

void WindowMotionsTest::noteGrowsFromItsCard() {
    makeWindow(1);
    showAndLoad();
    const Note idea{uuid::random(), {}};
    view().setNotes({idea});
    Space space = view().space();
    const SpacePlacement placed = test::card({PlacedNote{idea.id}});
    space.placements.append(placed);
    view().setSpace(space);
    const QRectF card(200, 200, 240, 160);
    // With a geometry given, the surface starts exactly on the card's rectangle, before the clock
    // has moved. The test without a geometry gets a fade instead.
    view().openCard(placed, SpaceCardGeometry{card, 1});
    NoteSurface* surface = body().noteSlot();
    QVERIFY(surface);
    QCOMPARE(surface->surfaceRect(), card);
    // The growth starts only after the launch delay, so half the curve's duration is counted from
    // there.
    clock_->advance(ContentView::noteLaunchDelay + noteOpenCurve.duration / 2);
    const QRectF half = surface->surfaceRect();
    const QRectF full(body().rect());
    // Each of the four edges must have left the card and not yet reached the window's edge, so
    // growth towards one side alone would fail.
    QVERIFY2(half.left() < card.left() && half.left() > full.left(), qPrintable(QString::number(half.left())));
    QVERIFY(half.top() < card.top() && half.top() > full.top());
    QVERIFY(half.right() > card.right() && half.right() < full.right());
    QVERIFY(half.bottom() > card.bottom() && half.bottom() < full.bottom());
    // Full opacity is allowed here, as the surface may be opaque before it has grown; only 0 is
    // ruled out.
    QVERIFY(between(surface->drawnOpacity(), 0, 1) || surface->drawnOpacity() == 1);

    // Grown, the editor and its buttons fade in.
    clock_->advance(noteOpenCurve.duration / 2 + 0.01);
    QTRY_VERIFY(surface->editor());
    clock_->advance(ContentView::noteContentFadeIn / 2);
    QVERIFY(between(opacityOf(surface->backButton()), 0, 1));
    // One and a half fade-in times have now passed since the editor appeared, and the surface must
    // fill the body exactly.
    clock_->advance(ContentView::noteContentFadeIn);
    QCOMPARE(surface->surfaceRect(), full);

    // Closing shrinks it back onto the card.
    view().closeNote();
    clock_->advance(noteCloseCurve.duration / 2);
    const QRectF shrinking = surface->surfaceRect();
    QVERIFY(shrinking.width() > card.width() && shrinking.width() < full.width());
    clock_->advance(1);
    QTRY_VERIFY(!body().noteSlot());
}

void WindowMotionsTest::noteWithoutCardFades() {
    makeWindow(1);
    showAndLoad();
    const Note idea{uuid::random(), {}};
    view().setNotes({idea});
    Space space = view().space();
    const SpacePlacement placed = test::card({PlacedNote{idea.id}});
    space.placements.append(placed);
    view().setSpace(space);
    view().openCard(placed, std::nullopt);
    QPointer<NoteSurface> surface = body().noteSlot();
    QVERIFY(surface);
    clock_->advance(0.08);  // half of its 0.16 s fade in
    QVERIFY(between(opacityOf(surface), 0, 1));
    clock_->advance(0.2);
    view().closeNote();
    // The slot is empty as soon as the note closes, although something is still fading on screen.
    // That widget has to be found among the body's children while it is there.
    QVERIFY(!body().noteSlot());
    const QPointer<QWidget> leaving = fadingOut(body());
    clock_->advance(0.1);  // half of its 0.2 s fade out
    QVERIFY(leaving && between(opacityOf(leaving), 0, 1));
    clock_->advance(0.2);
    QTRY_VERIFY(!leaving);
    // Checked apart from the leaving widget, because that may be a picture standing in for the
    // surface. Neither may be left behind.
    QTRY_VERIFY(!surface);
}

void WindowMotionsTest::paletteGrowsAndFades() {
    makeWindow(1);
    showAndLoad();
    view().openSearch(QString());
    SearchOverlay* overlay = body().searchOverlay();
    QVERIFY(overlay);
    clock_->advance(0.05);  // a quarter of its entry
    const ScaleFadeEffect* palette = ScaleFadeEffect::of(&overlay->palette());
    QVERIFY(palette);
    // The palette grows from no less than 0.96 of its size and has an effect of its own, apart
    // from the overlay's fade checked two lines below.
    QVERIFY(between(palette->scale(), 0.96, 1));
    QVERIFY(between(palette->opacity(), 0, 1));
    QVERIFY(between(opacityOf(overlay), 0, 1));
    clock_->advance(0.3);
    view().setShowSearch(false);
    QVERIFY(!body().searchOverlay());
    const QPointer<QWidget> leaving = fadingOut(body());
    clock_->advance(0.06);  // half of its 0.12 s fade out
    QVERIFY(leaving && between(opacityOf(leaving), 0, 1));
    // This brings the fade to 0.16 s, past its 0.12 s, so the leaving widget can be deleted.
    clock_->advance(0.1);
    QTRY_VERIFY(!leaving);
}

void WindowMotionsTest::recentlyDeletedAndToastsFade() {
    makeWindow(1);
    showAndLoad();
    view().setShowRecentlyDeleted(true);
    QPointer<DimmedPanel> panel = body().recentlyDeletedPanel();
    QVERIFY(panel);
    clock_->advance(0.1);
    QVERIFY(between(opacityOf(panel), 0, 1));
    clock_->advance(0.2);
    view().setShowRecentlyDeleted(false);
    QVERIFY(!body().recentlyDeletedPanel());
    clock_->advance(0.1);
    // Here the panel itself fades out, so the pointer taken at opening still leads to it after the
    // body has let it go.
    QVERIFY(panel && between(opacityOf(panel), 0, 1));
    clock_->advance(0.2);
    QTRY_VERIFY(!panel);

    view().setImportSummary(QStringLiteral("Imported 3 files"));
    Toast* toast = body().importToast();
    QVERIFY(toast);
    clock_->advance(0.1);
    QVERIFY(between(opacityOf(toast), 0, 1));
    clock_->advance(0.2);
    view().setImportSummary(std::nullopt);
    QVERIFY(!body().importToast());  // on its way out
    clock_->advance(0.1);
    QVERIFY(toast->isVisible() && between(opacityOf(toast), 0, 1));
    clock_->advance(0.2);
    // The toast is hidden at the end of its fade and not deleted like the panel, which is why a
    // plain pointer is enough and the check asks for isHidden.
    QTRY_VERIFY(toast->isHidden());
}

QUILLORY_TEST_MAIN(WindowMotionsTest)
#include "tst_window_motions.moc"
