/*
 * Checks the widgets around a note's text for when they appear, where they sit, how they move and
 * what they tell accessibility. Tests of a whole editor go through PeripheryShell, which shows one
 * in its own window and records the notes it asks to open; the others place a single widget on a
 * bare host or call static functions. Motion runs on the environment's manual clock, so a test
 * steps time by hand and looks both midway and after the end. A widget that leaves is dropped from
 * its accessor at once but lives on until its fade is over and the deferred deletes are sent.
 */
#include "NoteEditorTestSupport.h"
#include "canvas/SpaceCardGeometry.h"
#include "model/Text.h"
#include "model/Uuid.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteFocusOverlays.h"
#include "notes/editor/NoteOpeningSurface.h"
#include "notes/editor/NoteOutlineBar.h"
#include "notes/editor/NoteOutlineOverlay.h"
#include "notes/editor/NoteTextView.h"
#include "notes/editor/NoteTitlebarFill.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/ScaleFade.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <limits>

using namespace quillory;
using test::document;
using test::plain;

// Lets a card's geometry travel through a QTest data column. It stands at global scope, hence the
// full name.
Q_DECLARE_METATYPE(quillory::SpaceCardGeometry)

namespace {

NoteBlock peripheryHeading(int level, const QString& title) { return test::textBlock(NoteBlockKind::heading(level), title); }

bool fuzzy(double a, double b) { return std::abs(a - b) < 0.01; }

// Headings with a paragraph under each, long enough to scroll.
NoteDocument headedNote(int headings, int paragraphsEach = 6) {
    QList<NoteBlock> blocks;
    for (int i = 0; i < headings; ++i) {
        // Only the first heading is of level 1, the rest of level 2. With the default 6 paragraphs
        // each, 3 headings make 21 blocks.
        blocks.append(peripheryHeading(i == 0 ? 1 : 2, QStringLiteral("Chapter %1").arg(i + 1)));
        for (int p = 0; p < paragraphsEach; ++p)
            blocks.append(plain(QStringLiteral("Words of chapter %1, paragraph %2, which go on for a while so that "
                                               "the note has some length to it.")
                                    .arg(i + 1)
                                    .arg(p + 1)));
    }
    return document(blocks);
}

// One note editor view filling a window of its own.
struct PeripheryShell {
    // The shell owns the window; the view is a plain pointer that the shell itself does not
    // delete.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    NoteEditorView* view = nullptr;
    QList<QUuid> opened;
    // Optional. Runs before the id is added to opened, so a test can look at the editor's state at
    // the moment a note is asked for.
    std::function<void(const QUuid&)> onOpen;

    explicit PeripheryShell(const NoteDocument& loaded, QSize size = {1200, 800}, QList<NoteLinkTarget> backlinks = {}) {
        NoteEditorFields fields;
        fields.note = Note{uuid::random(), loaded};
        fields.backlinks = std::move(backlinks);
        // The callback holds this, so a shell has to stay where it was built.
        fields.onOpenNote = [this](const QUuid& id) {
            if (onOpen) onOpen(id);
            opened.append(id);
        };
        view = test::showEditorView(std::move(fields), *window, size, false);
        QVERIFY(view);
    }
    NoteEditorController& controller() const { return view->controller(); }
    // Null whenever the overlay shows no bar, also while a leaving bar is still fading.
    NoteOutlineBar* bar() const { return view->outlineOverlay().bar(); }
    NoteFocusOverlays& overlays() const { return view->focusOverlays(); }
};

}  // namespace

// Around the note's text: the outline bar with its preview, the focus banner, the backlinks, and
// the surface a card opens on.
class NoteEditorPeripheryTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row as well, so each row starts with a fresh clock.
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    // MARK: outline bar

    void barNeedsRoomAndTwoHeadings_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("headings");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<bool>("shows");
        // A margin of 96 is a column of 760 + 2 × 96.
        QTest::newRow("margin 95.5") << 951 << 2 << false << false;
        // (952 − 760) / 2 is exactly 96, so the limit itself is enough; one pixel less leaves 95.5
        // and no bar.
        QTest::newRow("margin 96") << 952 << 2 << false << true;
        QTest::newRow("one heading") << 1200 << 1 << false << false;
        // With a margin of 220 and five headings, focus mode is the only thing left that can hide
        // the bar.
        QTest::newRow("focus mode") << 1200 << 5 << true << false;
    }
    void barNeedsRoomAndTwoHeadings() {
        QFETCH(int, width);
        QFETCH(int, headings);
        QFETCH(bool, focus);
        QFETCH(bool, shows);
        // The rule on its own, without a window: the margin here can be a fraction that an integer
        // window width would not give.
        QVERIFY(!NoteOutlineOverlay::showsBar(95.9, 2));
        QVERIFY(NoteOutlineOverlay::showsBar(96, 2));
        PeripheryShell shell(headedNote(headings), {width, 800});
        if (focus) {
            // The bar has to be there first, so that its absence below is due to the toggle.
            QVERIFY(shell.bar());
            shell.controller().toggleFocusMode();
        }
        QCOMPARE(shell.bar() != nullptr, shows);
        if (!shows) return;
        // 12 pt in from the editor's leading edge, 96 pt from its top and bottom.
        QVERIFY(shell.bar()->isVisible());
        // The height is what remains of 800 after 96 at the top and at the bottom, 608.
        QCOMPARE(shell.bar()->geometry(), QRect(12, 96, 44, 800 - 192));
        QCOMPARE(shell.bar()->shownEntries().size(), headings);
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(shell.bar());
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Note outline"));
        // Each heading shown is one accessible child of the group.
        QCOMPARE(group->childCount(), headings);
    }

    void barLeavesWithAFadeInFocusMode() {
        PeripheryShell shell(headedNote(3));
        // Lets any entry motion run out, so the opacity read later belongs to the exit.
        kit_->clock.advance(1);  // in place
        // Watches the widget itself, because the overlay's pointer becomes null before the widget
        // is gone.
        QPointer<NoteOutlineBar> bar = shell.bar();
        QVERIFY(bar);
        shell.controller().toggleFocusMode();
        QVERIFY(!shell.bar());
        kit_->clock.advance(0.1);  // half of the standard motion
        QVERIFY(bar);
        const double opacity = ScaleFadeEffect::of(bar)->opacity();
        QVERIFY2(opacity > 0 && opacity < 1, qPrintable(QString::number(opacity)));
        // 0.3 in all, past the standard motion of 0.2, so the fade has ended.
        kit_->clock.advance(0.2);
        // The widget is deleted through a posted event. No event loop runs here, so the event has
        // to be sent by hand before the pointer can be checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!bar);
        shell.controller().toggleFocusMode();
        // Leaving focus mode builds a new bar, since the old one has been deleted.
        QVERIFY(shell.bar());
    }

    void ticksFitTheBar_data() {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QList<int>>("shown");
        QList<int> mixed, level1;
        QList<int> mixedShown, sampled;
        for (int i = 0; i < 60; ++i) {
            // Levels 2 and 3 alternate. All 60 are too many for 50 places, so level 3 is dropped
            // and the 30 headings with even indices remain.
            mixed.append(i % 2 == 0 ? 2 : 3);
            if (i % 2 == 0) mixedShown.append(i);
            level1.append(1);
        }
        // Headings of one level cannot be thinned by level, so 50 are picked evenly with integer
        // division: 4 gives 4, 5 gives 6, 49 gives 58. Heading 5 is the first one skipped.
        for (int i = 0; i < 50; ++i) sampled.append(i * 60 / 50);
        QTest::newRow("30 of levels 1 and 2") << mixed << mixedShown;
        QTest::newRow("60 level-1 headings") << level1 << sampled;
    }
    void ticksFitTheBar() {
        QFETCH(QList<int>, levels);
        QFETCH(QList<int>, shown);
        QWidget host;
        NoteOutlineBar bar({test::outlineEntries(levels), 0, {}, {}}, &host, &host);
        bar.resize(44, 400);
        host.show();
        // The same 50 that the evenly picked row divides by; the two have to change together.
        QCOMPARE(NoteOutlineBar::capacity(400), 50);
        QCOMPARE(test::outlineIDs(bar.shownEntries()), shown);
        QCOMPARE(bar.ticks().size(), shown.size());
    }

    void twoTicksSit18Apart() {
        QWidget host;
        NoteOutlineBar bar({test::outlineEntries({1, 2}), 0, {}, {}}, &host, &host);
        bar.resize(44, 400);
        host.show();
        QCOMPARE(bar.ticks().size(), 2);
        // The ticks are 18 high and touch. Two take 36, so in a bar 400 high the first starts at
        // 200 − 18 = 182.
        QCOMPARE(bar.ticks()[1]->y() - bar.ticks()[0]->y(), 18);
        QCOMPARE(bar.ticks()[0]->height(), 18);
        // Centred in the bar.
        QCOMPARE(bar.ticks()[0]->y(), 200 - 18);
    }

    void activeTickStandsForThinnedHeadings() {
        QList<int> levels;
        // Again 60 headings for 50 places: the odd ones, of level 3, are dropped, and the tick at
        // position p belongs to heading 2p.
        for (int i = 0; i < 60; ++i) levels.append(i % 2 == 0 ? 1 : 3);
        QWidget host;
        // The section in view is heading 7, of level 3, thinned away: heading 6 stands for it.
        NoteOutlineBar bar({test::outlineEntries(levels), 7, {}, {}}, &host, &host);
        bar.resize(44, 400);
        host.show();
        QCOMPARE(bar.shownEntries().size(), 30);
        // A position counts ticks, not headings: heading 7 falls back to heading 6, which is the
        // tick at 6 / 2 = 3.
        QCOMPARE(bar.activePosition(), std::optional<int>(3));
        // A level-1 tick is 16 wide at rest, and being active adds 12.
        QCOMPARE(bar.ticks()[3]->tickWidth(), 16.0 + 12);
        QCOMPARE(bar.ticks()[2]->tickWidth(), 16.0);
        QCOMPARE(bar.ticks()[3]->tickColor(), Appearance::current().primary());
        QVERIFY(bar.ticks()[2]->tickColor() != Appearance::current().primary());
        QAccessibleInterface* active = QAccessible::queryAccessibleInterface(bar.ticks()[3]);
        QVERIFY(active->state().selected);
        // The name announced is that of heading 6, which the tick belongs to, not of heading 7 in
        // view.
        QCOMPARE(active->text(QAccessible::Name), QStringLiteral("Heading 6"));
        QCOMPARE(active->text(QAccessible::Description), QStringLiteral("Scrolls to this heading"));
        QVERIFY(!QAccessible::queryAccessibleInterface(bar.ticks()[2])->state().selected);

        // A new heading in view settles with the standard motion.
        bar.setFields({test::outlineEntries(levels), 20, {}, {}});
        kit_->clock.advance(0.1);
        const double moving = bar.ticks()[10]->tickWidth();
        QVERIFY2(moving > 16 && moving < 28, qPrintable(QString::number(moving)));
        kit_->clock.advance(0.2);
        QCOMPARE(bar.ticks()[10]->tickWidth(), 28.0);
        QCOMPARE(bar.ticks()[3]->tickWidth(), 16.0);

        // Before the controller knows, no tick is active.
        bar.setFields({test::outlineEntries(levels), std::nullopt, {}, {}});
        kit_->clock.advance(1);
        QCOMPARE(bar.activePosition(), std::optional<int>());
        // With no active heading the ticks all rest at 16, and none of them may keep the mark from
        // the state before.
        for (NoteOutlineTick* tick : bar.ticks()) {
            QCOMPARE(tick->tickWidth(), 16.0);
            QVERIFY(!tick->isActive());
        }
    }

    void hoverMagnifiesTheNeighbours() {
        QWidget host;
        host.resize(600, 400);
        NoteOutlineBar bar({test::outlineEntries({2, 2, 2, 2, 2, 2, 2}), 0, {}, {}}, &host, &host);
        bar.setGeometry(12, 0, 44, 400);
        host.show();
        // The window has to be exposed before a synthetic mouse move is sent to one of its ticks.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // A row is 18 high, so 9 is its middle.
        QTest::mouseMove(bar.ticks()[2], QPoint(20, 9));
        QCOMPARE(bar.hoveredPosition(), std::optional<int>(2));
        kit_->clock.advance(0.06);  // half the quick motion
        const double growing = bar.ticks()[2]->tickWidth();
        QVERIFY2(growing > 11 && growing < 25, qPrintable(QString::number(growing)));
        kit_->clock.advance(0.1);
        // A level-2 tick rests at 11 and grows by 14 under the pointer. The extra falls by a third
        // per row: 11 + 14 × 2/3 = 20.33, then 15.67, then nothing from the third row on. Heading
        // 0 is the active one, yet it gets only its hover width while the pointer is in the bar.
        const QList<double> widths{15.67, 20.33, 25, 20.33, 15.67, 11, 11};
        for (int p = 0; p < 7; ++p) {
            QVERIFY2(fuzzy(bar.ticks()[p]->tickWidth(), widths[p]),
                     qPrintable(QStringLiteral("%1: %2").arg(p).arg(bar.ticks()[p]->tickWidth())));
            // Only the hovered tick has the primary colour; the active heading gives it up for as
            // long.
            QCOMPARE(bar.ticks()[p]->tickColor() == Appearance::current().primary(), p == 2);
        }

        // Straight on to the next tick: its enter comes first, the old row's leave late.
        QEnterEvent enter(QPointF(20, 9), QPointF(20, 9), QPointF(20, 9));
        QApplication::sendEvent(bar.ticks()[3], &enter);
        QEvent leave(QEvent::Leave);
        // The late leave comes from a tick that is no longer the hovered one, so it must not clear
        // the hover that tick 3 has just taken.
        QApplication::sendEvent(bar.ticks()[2], &leave);
        QCOMPARE(bar.hoveredPosition(), std::optional<int>(3));
        // This leave does come from the hovered tick, so the hover ends.
        QApplication::sendEvent(bar.ticks()[3], &leave);
        QCOMPARE(bar.hoveredPosition(), std::optional<int>());
    }

    void previewShowsTheSection() {
        // Three sections: one with more text than a preview holds, one with only an image and an
        // empty paragraph, and a short last one.
        QList<NoteBlock> blocks{peripheryHeading(1, QStringLiteral("Long")), plain(QString(200, u'é')),
                                plain(QStringLiteral("more")), peripheryHeading(2, QStringLiteral("Pictures")),
                                NoteBlock{NoteBlockKind::image(uuid::random()), {}}, plain(QString()),
                                peripheryHeading(2, QStringLiteral("End")), plain(QStringLiteral("Last words."))};
        PeripheryShell shell(document(blocks));
        NoteOutlineBar* bar = shell.bar();
        QVERIFY(bar);
        QCOMPARE(bar->shownEntries().size(), 3);
        QTest::mouseMove(bar->ticks()[0], QPoint(20, 9));
        // The bubble is there as soon as the pointer enters; only its entry motion waits for the
        // clock.
        NoteOutlinePreviewBubble* bubble = bar->bubble();
        QVERIFY(bubble);
        QVERIFY(bubble->isVisible());
        QCOMPARE(bubble->title(), QStringLiteral("Long"));
        // The section has over 200 characters and is cut at 160, counted as graphemes and not as
        // bytes, of which an accented letter takes more than one.
        QCOMPARE(text::graphemeCount(bubble->preview()), 160);
        QCOMPARE(bubble->previewLines().size(), 3);
        // Otherwise the bubble could take pointer events meant for the text beneath it.
        QVERIFY(bubble->testAttribute(Qt::WA_TransparentForMouseEvents));
        // It floats 48 pt right of the row, over the text, centred on the row.
        const QRect row(bar->ticks()[0]->mapTo(shell.view, QPoint(0, 0)), bar->ticks()[0]->size());
        // The glass is given in the bubble's own coordinates, so it is moved by the bubble's
        // position to compare with the row in the view's coordinates.
        const QRectF glass = bubble->glassRect().translated(bubble->pos());
        QCOMPARE(glass.left(), row.left() + 48.0);
        // QRect::center() rounds to whole pixels, hence the tolerance of 1.
        QVERIFY(std::abs(glass.center().y() - row.center().y()) <= 1);
        QCOMPARE(glass.width(), 300.0);
        // Mid-entry it grows from 0.96 while it fades in.
        kit_->clock.advance(0.06);
        // The clock stands half way through the quick motion of 0.12, so both scale and opacity
        // have to lie between their ends.
        const ScaleFadeEffect* entering = ScaleFadeEffect::of(bubble);
        QVERIFY(entering);
        QVERIFY(entering->scale() > 0.96 && entering->scale() < 1);
        QVERIFY(entering->opacity() > 0 && entering->opacity() < 1);
        kit_->clock.advance(0.1);

        // A heading followed only by an image and an empty paragraph: its title alone.
        QTest::mouseMove(bar->ticks()[1], QPoint(20, 9));
        // Another row gets a new bubble; the first one is not given new text.
        QVERIFY(bar->bubble() && bar->bubble() != bubble);
        QCOMPARE(bar->bubble()->title(), QStringLiteral("Pictures"));
        QVERIFY(bar->bubble()->preview().isEmpty());
        QVERIFY(bar->bubble()->previewLines().isEmpty());

        // A click scrolls to that heading and makes it the one in view.
        QTest::mouseClick(bar->ticks()[2], Qt::LeftButton, {}, QPoint(20, 9));
        // The controller takes up the clicked heading at once. The bar is checked only after its
        // tick has had time to settle.
        QCOMPARE(shell.controller().activeOutlineIndex(), std::optional<int>(2));
        kit_->clock.advance(1);
        QCOMPARE(bar->activePosition(), std::optional<int>(2));
    }

    void bubbleStillFadesOutUnderReducedMotion() {
        // The old environment has to be gone before the next is built. Assigning directly would
        // construct the second one while the first is still alive.
        kit_.reset();
        kit_ = std::make_unique<test::KitTestEnvironment>(true);
        PeripheryShell shell(headedNote(3));
        NoteOutlineBar* bar = shell.bar();
        QTest::mouseMove(bar->ticks()[1], QPoint(20, 9));
        // Outlives the bar's own pointer, which becomes null as soon as the hover ends, so the
        // fading widget can still be watched.
        QPointer<NoteOutlinePreviewBubble> bubble = bar->bubble();
        QVERIFY(bubble);
        // No scale, a fade only; the ticks jump.
        const ScaleFadeEffect* entering = ScaleFadeEffect::of(bubble);
        QVERIFY(!entering || entering->scale() == 1);
        // The full width of 25 is reached without the clock having moved.
        QCOMPARE(bar->ticks()[1]->tickWidth(), 25.0);
        kit_->clock.advance(0.2);
        // The pointer leaves the row (offscreen, Qt delivers no leave for a synthetic move).
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar->ticks()[1], &leave);
        QCOMPARE(bar->hoveredPosition(), std::optional<int>());
        // The bar lets go of the bubble at once, while the widget is still there for its fade.
        QVERIFY(!bar->bubble());
        kit_->clock.advance(0.06);
        QVERIFY(bubble);
        QVERIFY(ScaleFadeEffect::of(bubble)->opacity() > 0 && ScaleFadeEffect::of(bubble)->opacity() < 1);
        // 0.16 in all, past the quick motion of 0.12, so the bubble is due for deletion.
        kit_->clock.advance(0.1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!bubble);
    }

    // MARK: focus banner

    void bannerCountsWords_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("spoken");
        // The text shown has a singular and groups its digits; the spoken one has neither. QTest
        // stores these plain literals as QString, which matches the columns.
        QTest::newRow("one") << 1 << "1 word" << "1 words. Focus mode is on.";
        QTest::newRow("none") << 0 << "0 words" << "0 words. Focus mode is on.";
        QTest::newRow("grouped") << 12345 << "12,345 words" << "12345 words. Focus mode is on.";
    }
    void bannerCountsWords() {
        QFETCH(int, count);
        QFETCH(QString, shown);
        QFETCH(QString, spoken);
        // The grouping mark depends on the locale, so it is passed in rather than taken from the
        // machine.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(NoteFocusBanner::text(count, english), shown);
        QCOMPARE(NoteFocusBanner::accessibleText(count), spoken);
    }

    void bannerSitsBottomTrailingInFocusMode() {
        // A default-constructed QLocale is a copy of the current default. It is kept to be put
        // back at the end, because setDefault() changes the whole process.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        PeripheryShell shell(document({plain(QStringLiteral("Three small words"))}), {1200, 800});
        QVERIFY(!shell.overlays().banner());
        shell.controller().toggleFocusMode();
        NoteFocusBanner* banner = shell.overlays().banner();
        QVERIFY(banner);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->wordCount(), 3);
        QCOMPARE(banner->toolTip(), QStringLiteral("Focus mode. Esc or Ctrl+Shift+F leaves it."));
        QCOMPARE(banner->accessibleName(), QStringLiteral("3 words. Focus mode is on."));
        QCOMPARE(banner->height(), 28);
        // QRect::right() and bottom() lie one pixel inside the true edge, hence the + 1: the edges
        // are at 1176 and 776.
        QCOMPARE(banner->geometry().right() + 1, 1200 - 24);
        QCOMPARE(banner->geometry().bottom() + 1, 800 - 24);
        kit_->clock.advance(0.1);
        // A banner without an effect counts as fully opaque and would fail the check below, so
        // this also requires that the fade is running.
        const double opacity = ScaleFadeEffect::of(banner) ? ScaleFadeEffect::of(banner)->opacity() : 1;
        QVERIFY2(opacity > 0 && opacity < 1, qPrintable(QString::number(opacity)));
        kit_->clock.advance(0.2);
        // Escape in the text leaves focus mode and the banner with it.
        QTest::keyClick(shell.controller().textView(), Qt::Key_Escape);
        QVERIFY(!shell.controller().isInFocusMode());
        // The banner is no longer reported at once, without waiting for the clock.
        QVERIFY(!shell.overlays().banner());
        QLocale::setDefault(previous);
    }

    // MARK: backlinks

    void backlinksButtonCounts() {
        // The title carries the bare number, while the accessible one names the notes and needs
        // both singular and plural.
        QCOMPARE(NoteBacklinksButton::title(3), QStringLiteral("Linked from 3"));
        QCOMPARE(NoteBacklinksButton::accessibleTitle(1), QStringLiteral("Linked from 1 note"));
        QCOMPARE(NoteBacklinksButton::accessibleTitle(2), QStringLiteral("Linked from 2 notes"));
        PeripheryShell empty(document({plain(QStringLiteral("Alone"))}));
        // Even with the open state set by hand, a note without backlinks shows neither the button
        // nor the list.
        empty.overlays().setShowBacklinks(true);
        QVERIFY(!empty.overlays().backlinksButton());
        QVERIFY(!empty.overlays().backlinksList());
    }

    void backlinksListOpensAndLeadsOn() {
        const QList<NoteLinkTarget> links{{uuid::random(), QStringLiteral("Garden plan")},
                                          {uuid::random(), QStringLiteral("Seeds")},
                                          {uuid::random(), QStringLiteral("Tools")}};
        PeripheryShell shell(document({plain(QStringLiteral("Linked"))}), {1200, 800}, links);
        NoteBacklinksButton* button = shell.overlays().backlinksButton();
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Linked from 3"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Linked from 3 notes"));
        QCOMPARE(button->geometry().left(), 24);
        QCOMPARE(button->geometry().bottom() + 1, 800 - 24);
        QCOMPARE(button->height(), 36);

        QTest::mouseClick(button, Qt::LeftButton);
        // The open state is kept apart from the list widget, which is what lets it outlast focus
        // mode further down.
        QVERIFY(shell.overlays().showBacklinks());
        NoteBacklinksList* list = shell.overlays().backlinksList();
        QVERIFY(list);
        QVERIFY(list->isVisible());
        QCOMPARE(list->rows().size(), 3);
        QCOMPARE(list->rows()[1]->fields().title, QStringLiteral("Seeds"));
        QCOMPARE(list->rows()[1]->fields().symbol, std::optional<QString>(QStringLiteral("note.text")));
        const QRectF glass = list->glassRect().translated(list->pos());
        QCOMPARE(glass.width(), 280.0);
        QCOMPARE(glass.left(), 24.0);
        // QRectF::bottom() is the true edge, so no + 1 here. The button's top is at 776 − 36 =
        // 740, and the glass ends 8 above it, at 732.
        QCOMPARE(glass.bottom(), button->geometry().top() - 8.0);
        // Mid-entry: scaled from 0.96 and fading in.
        kit_->clock.advance(0.1);
        QVERIFY(ScaleFadeEffect::of(list));
        // Half way through the standard motion of 0.2.
        QVERIFY(ScaleFadeEffect::of(list)->scale() > 0.96 && ScaleFadeEffect::of(list)->scale() < 1);
        kit_->clock.advance(0.2);

        // Focus mode takes the group away and keeps the list's open state.
        shell.controller().toggleFocusMode();
        QVERIFY(!shell.overlays().backlinksButton());
        QVERIFY(!shell.overlays().backlinksList());
        QVERIFY(shell.overlays().showBacklinks());
        // Lets the group finish leaving before it is called back.
        kit_->clock.advance(1);
        shell.controller().toggleFocusMode();
        QVERIFY(shell.overlays().backlinksButton());
        QVERIFY(shell.overlays().backlinksList());
        kit_->clock.advance(1);

        // A row closes the list first, then opens its note.
        bool closedFirst = false;
        // Runs while the note is being asked for, so it records whether the list was already
        // closed at that moment and not just afterwards.
        shell.onOpen = [&](const QUuid&) { closedFirst = !shell.overlays().showBacklinks(); };
        // The list is fetched anew, because the earlier pointer belongs to the one that focus mode
        // took away.
        QTest::mouseClick(shell.overlays().backlinksList()->rows()[1], Qt::LeftButton);
        QCOMPARE(shell.opened, QList<QUuid>{links[1].id});
        QVERIFY(closedFirst);
        QVERIFY(!shell.overlays().backlinksList());
    }

    // MARK: card geometry

    void cardGeometryUsable_data() {
        QTest::addColumn<SpaceCardGeometry>("geometry");
        QTest::addColumn<bool>("usable");
        // A usable card has finite numbers throughout, a width and height other than zero, and a
        // scale above zero.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("a card") << SpaceCardGeometry{{10, 20, 200, 150}, 1} << true;
        QTest::newRow("zero width") << SpaceCardGeometry{{10, 20, 0, 150}, 1} << false;
        QTest::newRow("zero height") << SpaceCardGeometry{{10, 20, 200, 0}, 1} << false;
        QTest::newRow("scale 0") << SpaceCardGeometry{{10, 20, 200, 150}, 0} << false;
        QTest::newRow("scale -1") << SpaceCardGeometry{{10, 20, 200, 150}, -1} << false;
        // A rectangle with a negative width still spans an area, here from 100 to 200, so it
        // counts as usable.
        QTest::newRow("negative width") << SpaceCardGeometry{{200, 20, -100, 150}, 1} << true;
        QTest::newRow("negative height") << SpaceCardGeometry{{200, 20, 100, -150}, 1} << true;
        // Puts each bad value into each of the five numbers in turn, 15 rows in all, so a check
        // that forgets one number is noticed.
        for (double bad : {nan, inf, -inf}) {
            // NaN has to be tested first: it compares false with 0 and would otherwise be labelled
            // "-inf".
            const QString name = std::isnan(bad) ? QStringLiteral("NaN") : bad > 0 ? "+inf" : "-inf";
            QTest::addRow("%s x", qPrintable(name)) << SpaceCardGeometry{{bad, 20, 200, 150}, 1} << false;
            QTest::addRow("%s y", qPrintable(name)) << SpaceCardGeometry{{10, bad, 200, 150}, 1} << false;
            QTest::addRow("%s width", qPrintable(name)) << SpaceCardGeometry{{10, 20, bad, 150}, 1} << false;
            QTest::addRow("%s height", qPrintable(name)) << SpaceCardGeometry{{10, 20, 200, bad}, 1} << false;
            QTest::addRow("%s scale", qPrintable(name)) << SpaceCardGeometry{{10, 20, 200, 150}, bad} << false;
        }
    }
    void cardGeometryUsable() {
        QFETCH(SpaceCardGeometry, geometry);
        QFETCH(bool, usable);
        QCOMPARE(geometry.isUsable(), usable);
    }

    void cardGeometryComparesExactly() {
        const SpaceCardGeometry card{{10, 20, 200, 150}, 1};
        QVERIFY((card == SpaceCardGeometry{{10, 20, 200, 150}, 1}));
        // QRectF's own comparison would call these equal.
        QVERIFY(!(card == SpaceCardGeometry{{10 + 1e-12, 20, 200, 150}, 1}));
        // The scale is compared as exactly as the frame.
        QVERIFY(!(card == SpaceCardGeometry{{10, 20, 200, 150}, 1 + 1e-12}));
        // Both describe the span from 100 to 200, so the frames are compared in normalized form,
        // though without any tolerance.
        QVERIFY((SpaceCardGeometry{{200, 20, -100, 150}, 1} == SpaceCardGeometry{{100, 20, 100, 150}, 1}));
    }

    // MARK: opening surface

    void collapsedLooksLikeTheCard_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("radius");
        // The radius is 16 in the card's own units and grows with the zoom: 16 × 0.5 = 8.
        QTest::newRow("zoom 0.5") << 0.5 << 8.0;
        QTest::newRow("zoom 1") << 1.0 << 16.0;
        QTest::newRow("zoom 2") << 2.0 << 32.0;
    }
    void collapsedLooksLikeTheCard() {
        QFETCH(double, zoom);
        QFETCH(double, radius);
        // The frame is in screen units, so the card's 240 × 160 is multiplied by the zoom.
        const SpaceCardGeometry geometry{{100, 80, 240 * zoom, 160 * zoom}, zoom};
        const NoteOpeningSurface::Look look = NoteOpeningSurface::look(geometry, {1000, 700}, 0);
        QCOMPARE(look.frame, geometry.frame);
        QCOMPARE(look.cornerRadius, radius);
        QCOMPARE(look.border, Appearance::current().primary(0.07));
        QCOMPARE(look.shadow, QColor::fromRgbF(0, 0, 0, 0.12f));
        QCOMPARE(look.cardFillOpacity, 1.0);
        QCOMPARE(look.editorFillOpacity, 0.0);
        // The line and the shadow keep their screen sizes at every zoom.
        QCOMPARE(NoteOpeningSurface::borderWidth, 1.0);
        QCOMPARE(NoteOpeningSurface::shadowRadius, 16.0);
        QCOMPARE(NoteOpeningSurface::shadowOffset, QPointF(0, 8));

        // Drawn: the card's picture at its zoom inside the rounded frame, transparent corners.
        QWidget host;
        host.resize(1000, 700);
        // The painter callback works in the card's units: it fills the upper 80 of 160 with red at
        // every zoom, and the surface has to do the scaling.
        NoteOpeningSurface surface({geometry, {240, 160}, false, QColor(Qt::white), QColor(Qt::black),
                                    [](QPainter& painter) { painter.fillRect(QRectF(0, 0, 240, 80), Qt::red); }},
                                   &host);
        surface.setGeometry(host.rect());
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without the flag for the window background, pixels that the surface does not paint stay
        // transparent, which the corner check relies on.
        surface.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The point (120, 40) of the card is in the middle of the red half; at zoom 2 it lies 240
        // and 80 from the frame's corner.
        const QPointF inside = geometry.frame.topLeft() + QPointF(120 * zoom, 40 * zoom);
        QCOMPARE(image.pixelColor(inside.toPoint()), QColor(Qt::red));
        // Below the red half only the card's white fill is left.
        const QPointF below = geometry.frame.topLeft() + QPointF(120 * zoom, 120 * zoom);
        QCOMPARE(image.pixelColor(below.toPoint()), QColor(Qt::white));
        // One pixel in from the corner is outside the arc even at the smallest radius, 8. The
        // limit is 60 and not 0, which leaves room for the faint shadow.
        const QPoint corner = (geometry.frame.topLeft() + QPointF(1, 1)).toPoint();
        QVERIFY2(image.pixelColor(corner).alpha() < 60, qPrintable(QString::number(image.pixelColor(corner).alpha())));
    }

    void expandedFillsTheArea() {
        const SpaceCardGeometry geometry{{100, 80, 240, 160}, 1};
        const NoteOpeningSurface::Look look = NoteOpeningSurface::look(geometry, {1000, 700}, 1);
        QCOMPARE(look.frame, QRectF(0, 0, 1000, 700));
        QCOMPARE(look.cornerRadius, 0.0);
        QCOMPARE(look.border.alpha(), 0);
        QCOMPARE(look.shadow.alpha(), 0);
        QCOMPARE(look.cardFillOpacity, 0.0);
        QCOMPARE(look.editorFillOpacity, 1.0);
        // Half way, everything is between.
        const NoteOpeningSurface::Look half = NoteOpeningSurface::look(geometry, {1000, 700}, 0.5);
        // Each edge moves evenly: left 100 to 0 gives 50, top 80 to 0 gives 40, width 240 to 1000
        // gives 620, height 160 to 700 gives 430. The radius is half of 16.
        QCOMPARE(half.frame, QRectF(50, 40, 620, 430));
        QCOMPARE(half.cornerRadius, 8.0);
    }

    void cardPictureFadesOnItsOwnCurve() {
        QWidget host;
        host.resize(1000, 700);
        // Counts how often the card's picture is painted. The callback refers to it, so it is
        // declared before the surface that keeps the callback.
        int drawn = 0;
        NoteOpeningSurface::Fields fields{{{100, 80, 240, 160}, 1}, {240, 160}, false, QColor(Qt::white),
                                          QColor(Qt::black), [&](QPainter&) { ++drawn; }};
        NoteOpeningSurface surface(fields, &host);
        surface.setGeometry(host.rect());
        QCOMPARE(surface.cardOpacity(), 1.0);
        // Setting this starts the picture's fade. The frame's growth is set separately through
        // setExpansion(), so the two can run at different speeds.
        fields.isExpanded = true;
        surface.setFields(fields);
        // The host's motion stands still here: the picture's fade is its own.
        kit_->clock.advance(0.08);
        QVERIFY(fuzzy(surface.cardOpacity(), 1 - Animation::easeOut(0.16).progress(0.08)));
        // Ease-out covers more than half the way in half the time, so the picture is already below
        // 0.5.
        QVERIFY(surface.cardOpacity() > 0 && surface.cardOpacity() < 0.5);
        // 0.17 in all, just past the fade's 0.16.
        kit_->clock.advance(0.09);
        QCOMPARE(surface.cardOpacity(), 0.0);
        // Expanded: the editor's fill everywhere, no picture.
        surface.setExpansion(1);
        // Counts from here on, so the check below is about the one grab: at zero opacity the
        // picture is not painted at all.
        drawn = 0;
        const QImage image = surface.grab().toImage();
        QCOMPARE(drawn, 0);
        // With the radius at 0 the fill reaches into the corner as well.
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::black));
        QCOMPARE(image.pixelColor(500, 350), QColor(Qt::black));
        // Back again, the picture fades in.
        fields.isExpanded = false;
        surface.setFields(fields);
        kit_->clock.advance(0.08);
        // The way back uses the same curve forwards, from 0 up.
        QVERIFY(fuzzy(surface.cardOpacity(), Animation::easeOut(0.16).progress(0.08)));
    }

    void titlebarFillFades() {
        QWidget host;
        NoteTitlebarFill fill(Qt::white, false, &host);
        // The fill must not take clicks meant for what lies beneath it.
        QVERIFY(fill.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(fill.fillOpacity(), 0.0);
        fill.setFillVisible(true);
        kit_->clock.advance(0.1);
        QVERIFY(fill.fillOpacity() > 0 && fill.fillOpacity() < 1);
        // 0.21 in all, just past the standard motion of 0.2, so the fill has reached its full
        // opacity.
        kit_->clock.advance(0.11);
        QCOMPARE(fill.fillOpacity(), 1.0);
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

// The generated moc code below has to be included here, because the test class is defined in this
// source file.
QUILLORY_TEST_MAIN(NoteEditorPeripheryTest)
#include "tst_note_editor_periphery.moc"
