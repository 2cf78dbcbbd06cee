/*
 * Runs the note window on a clock that moves when a test advances it, so an animation can be
 * stopped part way and measured. Both tests open the same five-heading note at 1200 by 800. One
 * closes it and opens it again from a card's rectangle, reading the opening surface at the start,
 * on the way and at full size. The other follows the outline bar through hover and its removal by
 * focus mode, then reads the banner that takes over.
 */
#include "NoteWindowSupport.h"

#include "canvas/SpaceCardGeometry.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteFocusOverlays.h"
#include "notes/editor/NoteOpeningSurface.h"
#include "notes/editor/NoteOutlineBar.h"
#include "notes/editor/NoteOutlineOverlay.h"
#include "notes/editor/NoteTitlebarFill.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/ScaleFade.h"
#include "window/NoteSurfaceModel.h"

#include <QTest>

using namespace quillory;

namespace {

bool between(double value, double low, double high) { return value > low && value < high; }

NoteBlock block(NoteBlockKind kind, const QString& words) { return NoteBlock{std::move(kind), {NoteRun{words, {}, {}}}}; }

// Five headings with a few paragraphs under each.
NoteDocument fiveHeadings() {
    QList<NoteBlock> blocks;
    const QStringList titles{QStringLiteral("Garden plan"), QStringLiteral("Soil"), QStringLiteral("Seeds"),
                             QStringLiteral("Watering"), QStringLiteral("Harvest")};
    for (int i = 0; i < titles.size(); ++i) {
        // The first title is the one level 1 heading; the other four are level 2. With three
        // paragraphs under each, the note has 20 blocks.
        blocks.append(block(NoteBlockKind::heading(i == 0 ? 1 : 2), titles[i]));
        for (int p = 0; p < 3; ++p)
            blocks.append(block(NoteBlockKind::paragraph(),
                                QStringLiteral("Notes on %1: what to do first, what can wait, and what to buy before "
                                               "the weekend so the beds are ready in time.")
                                    .arg(titles[i].toLower())));
    }
    return NoteDocument{blocks};
}

}  // namespace

// The note surface in the running window: the card growing into the editor, and the outline bar,
// focus banner and backlinks around the open note.
class NotePeripheryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        clock_ = std::make_unique<ManualClock>();
        // KitClock holds a plain pointer, so it is set before a test builds its window and cleared
        // in cleanup before the clock is freed.
        KitClock::setCurrent(clock_.get());
        Appearance::current().setReduceMotion(false);
    }
    void cleanup() {
        // The window goes first, while the clock it was opened with still exists.
        window_.reset();
        KitClock::setCurrent(nullptr);
        clock_.reset();
    }

    void cardGrowsIntoTheEditor() {
        window_ = std::make_unique<test::NoteWindow>();
        QVERIFY(window_->open(fiveHeadings(), *clock_, [](MainWindow& window) { window.resize(1200, 800); }));
        ContentView& view = window_->window->contentView();
        // The test window comes up with the note already open. It is closed and its slot seen
        // empty, so that the surface read below belongs to the opening from the card.
        view.closeNote();
        clock_->advance(2);
        QTRY_VERIFY(!window_->window->body().noteSlot());

        // Opened again from its card, drawn at half zoom.
        const SpacePlacement placed = view.space().placements.first();
        const SpaceCardGeometry geometry{QRectF(300, 260, 120, 80), 0.5};
        view.openCard(placed, geometry);
        NoteSurface* surface = window_->window->body().noteSlot();
        QVERIFY(surface);
        NoteOpeningSurface* opening = surface->openingSurface();
        QVERIFY(opening);
        QCOMPARE(opening->fields().geometry, geometry);
        // The card's own size is the drawn frame divided by the zoom: 120 / 0.5 = 240 and 80 / 0.5
        // = 160.
        QCOMPARE(opening->fields().cardSize, QSizeF(240, 160));
        QVERIFY(opening->fields().card);
        QCOMPARE(opening->look().frame, geometry.frame);
        QCOMPARE(opening->look().cornerRadius, 8.0);
        QCOMPARE(opening->cardOpacity(), 1.0);
        QVERIFY(!surface->titlebarFill()->isFillVisible());

        // The card's picture fades on its own 0.16 s curve while the surface grows on the window's.
        clock_->advance(ContentView::noteLaunchDelay + 0.08);
        // 0.08 s past the launch delay is half of the picture's 0.16 s fade, so the opacity must
        // lie strictly between its ends.
        QVERIFY2(opening->cardOpacity() > 0 && opening->cardOpacity() < 1,
                 qPrintable(QString::number(opening->cardOpacity())));
        QVERIFY(surface->titlebarFill()->isFillVisible());
        // About half grown: the rounded card with its shadow, its picture fading.
        QVERIFY(between(opening->expansion(), 0.3, 0.7));
        test::saveGrab(*window_->window, QStringLiteral("note_opening_halfway"));
        // The 0.08 s already spent is taken off, which leaves the clock at the launch delay plus
        // half the curve's duration.
        clock_->advance(noteOpenCurve.duration / 2 - 0.08);
        const QRectF half = opening->look().frame;
        QVERIFY(half.width() > geometry.frame.width() && half.width() < 1200);
        QVERIFY(opening->look().cornerRadius > 0 && opening->look().cornerRadius < 8);
        QCOMPARE(opening->cardOpacity(), 0.0);

        // A whole duration on top of the half runs past the end of the curve. The editor is then
        // awaited with the event loop turning.
        clock_->advance(noteOpenCurve.duration);
        QTRY_VERIFY(surface->editor());
        QCOMPARE(surface->surfaceRect(), QRectF(surface->rect()));
        QCOMPARE(opening->look().cornerRadius, 0.0);
    }

    void outlineBarAndFocusBannerInTheWindow() {
        window_ = std::make_unique<test::NoteWindow>();
        QVERIFY(window_->open(fiveHeadings(), *clock_, [](MainWindow& window) { window.resize(1200, 800); }));
        NoteEditorView& editor = window_->editor->view();
        QCOMPARE(editor.width(), 1200);
        NoteOutlineBar* bar = editor.outlineOverlay().bar();
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->ticks().size(), 5);
        // Positions count from 0, so the first heading is the active one.
        QCOMPARE(bar->activePosition(), std::optional<int>(0));
        clock_->advance(1);
        // After a second of clock time the active tick is 16 + 12 = 28 wide, against 11 for the
        // next.
        QCOMPARE(bar->ticks()[0]->tickWidth(), 16.0 + 12);
        QCOMPARE(bar->ticks()[1]->tickWidth(), 11.0);
        QCoreApplication::processEvents();  // the entries' effects come off
        test::saveGrab(*window_->window, QStringLiteral("note_outline_bar"));

        QTest::mouseMove(bar->ticks()[2], QPoint(20, 9));
        clock_->advance(1);
        QVERIFY(bar->bubble());
        QCOMPARE(bar->bubble()->title(), QStringLiteral("Seeds"));
        QCoreApplication::processEvents();
        test::saveGrab(*window_->window, QStringLiteral("note_outline_preview"));

        // A QPointer turns null when the bubble is deleted, which the checks below rely on.
        QPointer<NoteOutlinePreviewBubble> bubble = bar->bubble();
        editor.controller().toggleFocusMode();
        // The bar leaves, and its preview with it.
        QVERIFY(!editor.outlineOverlay().bar());
        QVERIFY(bubble && scale_fade::isLeaving(bubble));
        clock_->advance(1);
        // A deferred deletion waits as a posted event, so it is delivered by hand before the
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!bubble);
        NoteFocusBanner* banner = editor.focusOverlays().banner();
        QVERIFY(banner);
        QVERIFY(banner->isVisible());
        // QRect::right() is one less than the true edge, hence the + 1: the banner ends at 1176,
        // 24 short of the window's width.
        QCOMPARE(banner->geometry().right() + 1, 1200 - 24);
        // The paragraphs alone give about 360 words, 24 or 25 in each of the 15, so the limit
        // leaves plenty of room.
        QVERIFY(banner->wordCount() > 100);
        QCoreApplication::processEvents();
        test::saveGrab(*window_->window, QStringLiteral("note_focus_banner"));
    }

private:
    // Declared before the window, so that it is destroyed after it.
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<test::NoteWindow> window_;
};

QUILLORY_TEST_MAIN(NotePeripheryWindowTest)
#include "tst_note_periphery_window.moc"
