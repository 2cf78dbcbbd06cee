/*
 * Checks how the library menu, its round button, the space switcher and the search palette move
 * when they open, close or change their rows. Each test sets a state, advances a manual clock by a
 * fraction of the motion, reads opacity, scale or shadow, then advances past the end and checks
 * the resting state. The small hosts play the owner of a panel: they hold its window and write
 * back the open flag. The clock and the Reduce Motion setting are shared by the whole process, so
 * init() and cleanup() set them around each test.
 */
#include "FoldedEntries.h"
#include "SwitcherOwner.h"

#include "model/Uuid.h"
#include "search/LibraryMenu.h"
#include "search/SearchPalette.h"
#include "search/SpaceSwitcher.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/BackButtonHover.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PopoverChrome.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Tween.h"

#include <QEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QtTest>

using namespace quillory;

namespace {

// Both ends are excluded, so a motion that has not begun or has already jumped to its end fails
// the check.
bool between(double value, double low, double high) { return value > low && value < high; }

// A window-like backdrop holding one popover at its bottom-left, with room around it for the
// shadow that falls outside it.
struct Backdrop {
    QWidget window;
    explicit Backdrop() {
        window.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(230, 236, 242));
        window.setPalette(palette);
        window.resize(420, 420);
    }
    // Keeps the bottom edge at y = 340 and lets the popover grow upwards: one of 36 by 36 goes to
    // (60, 304). The size is read once, so call this again whenever the popover's size hint
    // changes.
    void place(QWidget& popover) {
        const QSize size = popover.sizeHint();
        popover.setGeometry(60, window.height() - 80 - size.height(), size.width(), size.height());
    }
};

// Plays the window for the library menu: holds the open flag the menu writes.
struct MenuHost {
    Backdrop backdrop;
    LibraryMenu* menu;

    MenuHost() {
        LibraryMenu::Fields fields;
        // The menu doesn't open itself: it calls this, and the host answers by setting
        // isPresented. The lambda holds this, so the host must stay at its address while the menu
        // lives.
        fields.setPresented = [this](bool open) { setPresented(open); };
        menu = new LibraryMenu(fields, &backdrop.window);
        backdrop.place(*menu);
        // The menu joins the window before the show, so it appears along with it. A child added to
        // a window already on screen would need a show() of its own.
        backdrop.window.show();
    }
    // Starts from the menu's current fields so that the callback survives the change. The menu is
    // placed again because opening enlarges its size hint.
    void setPresented(bool open) {
        auto next = menu->fields();
        next.isPresented = open;
        menu->setFields(next);
        backdrop.place(*menu);
    }
    QWidget* panel() const { return menu->panel(); }
};

SearchEntry entry(const QString& title) {
    SearchEntry result = test::foldedEntry(title);
    result.symbol = QStringLiteral("note.text");
    result.spaceName = QStringLiteral("Home");
    return result;
}

// The key under which the palette knows an entry's row. Copies of an entry keep its id, so a test
// can ask with its own copy. Command rows use "command-" and the title instead.
QString identity(const SearchEntry& entry) { return uuid::text(entry.id); }

// A palette over these entries and commands, in a window of its own, its first rows built.
struct PaletteHost {
    QWidget window;
    SearchPalette* palette;

    // The rows are not there yet when this returns, because the palette queues its first build.
    // Call shown() before reading anything from the palette.
    PaletteHost(QList<SearchEntry> entries, QList<PaletteCommand> commands = {}) {
        window.resize(600, 520);
        SearchPalette::Fields fields;
        fields.entries = std::move(entries);
        fields.commands = std::move(commands);
        palette = new SearchPalette(fields, &window);
        palette->setGeometry(20, 20, SearchPalette::width, 400);
        window.show();
    }
    // Waits in real time for the window, which the manual clock does not drive. Wrap it in
    // QVERIFY, since false means that nothing was built.
    bool shown() {
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        QCoreApplication::processEvents();  // the queued first build
        return true;
    }
};

}  // namespace

// The panels' motions on the test's clock, sampled mid-flight, and their instant forms under
// Reduce Motion.
class SearchMotionsTest : public QObject {
    Q_OBJECT
    ManualClock clock_;

private slots:
    // Qt Test calls this before each test function. The clock must be in place before a host is
    // made, so that its motions run on it from the start.
    void init() {
        KitClock::setCurrent(&clock_);
        Appearance::current().setReduceMotion(false);
    }
    // Runs after a failed test too. A failing QVERIFY or QCOMPARE returns at once, so the tests
    // leave resetting Reduce Motion to this slot. The clock is taken out because it belongs to
    // this object.
    void cleanup() {
        Appearance::current().setReduceMotion(false);
        KitClock::setCurrent(nullptr);
    }

    void libraryMenuScalesAndFades();
    void libraryMenuUnderReducedMotion();
    void libraryMenuShadowFallsOutside();
    void gearPressesWithoutALift();
    void switcherPanelShadow();
    void paletteListAreaFades();
    void paletteResultRowsFade();
    void paletteUnderReducedMotion();
};

void SearchMotionsTest::libraryMenuScalesAndFades() {
    MenuHost host;
    // A closed menu has no shadow at all, rather than one with zero opacity.
    QVERIFY(!host.menu->shadow()->look());
    host.setPresented(true);
    QVERIFY(host.panel()->isVisible());
    clock_.advance(0.06);
    const ScaleFadeEffect* entry = ScaleFadeEffect::of(host.panel());
    QVERIFY(entry);
    // In on an ease-out of 0.2 s from 0.96: a 0.12 s curve or another start scale reads otherwise.
    const double in = Animation::easeOut(0.2).progress(0.06);
    // Guards the sample itself: at 0.06 s the curve must be well under way and at least 0.05 from
    // the 0.12 s curve, or the checks below could not tell the two apart.
    QVERIFY(between(in, 0.2, 0.8) && std::abs(in - Animation::easeOut(0.12).progress(0.06)) > 0.05);
    QVERIFY2(std::abs(entry->opacity() - in) < 1e-6, qPrintable(QString::number(entry->opacity())));
    // Scale and opacity share one curve: at a progress of 0.5 the panel would be half opaque at
    // 0.98 of its size.
    QVERIFY2(std::abs(entry->scale() - (0.96 + 0.04 * in)) < 1e-6, qPrintable(QString::number(entry->scale())));
    QCOMPARE(entry->anchor(), QPointF(1, 1));  // out of the gear's corner
    // The shadow goes with it: as faded, as small, from the same corner.
    const auto shadow = host.menu->shadow()->look();
    QVERIFY(shadow);
    QCOMPARE(shadow->opacity, entry->opacity());
    // As a QRectF, right() and bottom() are the true edges, x + width and y + height. QRect would
    // give one less.
    const QRectF panel(host.panel()->geometry());
    // Narrower than the panel with the right and bottom edges in place: this is what scaling about
    // the anchor (1, 1) looks like.
    QVERIFY(shadow->rect.width() < panel.width());
    QVERIFY(std::abs(shadow->rect.right() - panel.right()) < 1e-6);
    QVERIFY(std::abs(shadow->rect.bottom() - panel.bottom()) < 1e-6);

    // 0.36 s in all, past the 0.2 s curve. The events are processed before checking that the
    // effect is gone, and the entry pointer is not used after this.
    clock_.advance(0.3);
    QCoreApplication::processEvents();
    QVERIFY(!ScaleFadeEffect::of(host.panel()));
    QCOMPARE(host.menu->shadow()->look()->rect, QRectF(host.panel()->geometry()));
    QCOMPARE(host.menu->shadow()->look()->opacity, 1.0);

    // Out: a fade of 0.12 s in place, the room kept until it is gone.
    const QSize open = host.menu->sizeHint();
    host.setPresented(false);
    clock_.advance(0.06);
    const ScaleFadeEffect* exit = ScaleFadeEffect::of(host.panel());
    QVERIFY(exit);
    const double out = Animation::easeOut(0.12).progress(0.06);
    // The same guard as on the way in, now to keep the 0.12 s exit apart from the 0.2 s entrance.
    QVERIFY(std::abs(out - Animation::easeOut(0.2).progress(0.06)) > 0.05);
    QVERIFY2(std::abs(exit->opacity() - (1 - out)) < 1e-6, qPrintable(QString::number(exit->opacity())));
    QCOMPARE(exit->scale(), 1.0);
    QVERIFY(host.panel()->isVisible());
    // If the menu shrank as soon as it was closed, the fading panel would lose its room. The size
    // hint falls to 36 by 36 once the fade has ended.
    QCOMPARE(host.menu->sizeHint(), open);
    QCOMPARE(host.menu->shadow()->look()->opacity, exit->opacity());
    clock_.advance(0.2);
    QCoreApplication::processEvents();
    QVERIFY(host.panel()->isHidden());
    QCOMPARE(host.menu->sizeHint(), QSize(36, 36));
    QVERIFY(!host.menu->shadow()->look());
}

void SearchMotionsTest::libraryMenuUnderReducedMotion() {
    // Set before the host exists, so the menu lives under Reduce Motion from its first state on.
    Appearance::current().setReduceMotion(true);
    MenuHost host;
    host.setPresented(true);
    // There at once, without a scale.
    QVERIFY(host.panel()->isVisible());
    // The clock has not moved since the menu opened, so the panel must already be at rest.
    QVERIFY(!ScaleFadeEffect::of(host.panel()));
    QCOMPARE(host.menu->shadow()->look()->opacity, 1.0);
    // Its removal still fades.
    host.setPresented(false);
    clock_.advance(0.06);
    QVERIFY(ScaleFadeEffect::of(host.panel()));
    // The same 0.12 s ease-out as without Reduce Motion: the setting drops the entrance but not
    // the exit.
    QVERIFY(std::abs(ScaleFadeEffect::of(host.panel())->opacity() - (1 - Animation::easeOut(0.12).progress(0.06))) < 1e-6);
    clock_.advance(0.2);
    QCoreApplication::processEvents();
    QVERIFY(host.panel()->isHidden());
}

// The shadow is drawn beneath the panel, outside the menu's own rectangle.
void SearchMotionsTest::libraryMenuShadowFallsOutside() {
    MenuHost host;
    host.setPresented(true);
    // Well past the 0.2 s entrance, so the picture shows the shadow at full size and strength.
    clock_.advance(0.5);
    QCoreApplication::processEvents();
    const QRect menu = host.menu->geometry();
    const QRectF bounds = host.menu->shadow()->boundingRect();
    // The shadow's bounds must reach at least 36 below the menu's lower edge, or the part outside
    // would be cut off.
    QVERIFY(bounds.bottom() >= host.menu->height() + 36);
    // Grabs the window and not the menu, because the pixels in question lie outside the menu's
    // rectangle.
    const QImage picture = host.backdrop.window.grab().toImage();
    test::saveGrab(host.backdrop.window, QStringLiteral("library_menu_shadow"));
    // Beside the panel, outside the menu's rectangle, against the bare backdrop far away.
    const QRect panel = host.panel()->geometry().translated(menu.topLeft());
    // The panel must touch the menu's left edge, or two pixels to its left could still be inside
    // the menu.
    QVERIFY(panel.left() == menu.left());
    // With the menu at x = 60 this reads x = 58. One picture pixel is taken for one widget unit.
    const QColor under = picture.pixelColor(panel.left() - 2, panel.bottom() - 16);
    // Near the top right corner, at (415, 5) in a window of 420, far from the shadow.
    const QColor bare = picture.pixelColor(picture.width() - 5, 5);
    // Lightness runs from 0 to 255, and a margin of more than 2 keeps a rounding difference from
    // passing as a shadow.
    QVERIFY2(under.lightness() < bare.lightness() - 2,
             qPrintable(QStringLiteral("%1 vs %2").arg(under.lightness()).arg(bare.lightness())));
}

// The gear presses in to 0.94 and does not grow under the pointer.
void SearchMotionsTest::gearPressesWithoutALift() {
    MenuHost host;
    GlassRoundButton* gear = host.menu->button();
    QCOMPARE(gear->pressStyle().scale, 0.94);
    const QPointF centre = gear->circleRect().center();
    // The enter event is made by hand and sent straight to the button, so the test doesn't depend
    // on where the real pointer is.
    QEnterEvent enter(centre, gear->mapToGlobal(centre), gear->mapToGlobal(centre));
    QCoreApplication::sendEvent(gear, &enter);
    // Gives a lift time to show. Both the target and the displayed scale are read below, so
    // neither a planned nor a running growth goes unnoticed.
    clock_.advance(0.5);
    QVERIFY(gear->isHovered());
    QCOMPARE(gear->hoverLift().targetScale(), 1.0);
    QCOMPARE(gear->displayedScale(), 1.0);

    QTest::mousePress(gear, Qt::LeftButton, {}, centre.toPoint());
    // No time has passed since the press, so the shrink is immediate. The release, in contrast, is
    // eased: under way after 0.05 s and over by 0.25 s.
    QCOMPARE(gear->displayedScale(), 0.94);
    QTest::mouseRelease(gear, Qt::LeftButton, {}, centre.toPoint());
    clock_.advance(0.05);
    QVERIFY(between(gear->displayedScale(), 0.94, 1));
    clock_.advance(0.2);
    QCOMPARE(gear->displayedScale(), 1.0);

    // A round glass button elsewhere still lifts.
    GlassRoundButton plain({.symbol = QStringLiteral("xmark"), .label = QStringLiteral("Close")});
    plain.show();
    // The event still carries the first button's positions, but sendEvent delivers it to the given
    // widget whatever they say.
    QCoreApplication::sendEvent(&plain, &enter);
    // Reads the target of the lift, which is set on entering, so the clock need not advance.
    QCOMPARE(plain.hoverLift().targetScale(), BackButtonHover::liftedScale);
}

void SearchMotionsTest::switcherPanelShadow() {
    Backdrop backdrop;  // outlives the switcher, which its owner deletes
    test::SwitcherOwner<SpaceSwitcher> owner({test::switcherEntry(u"Home"_qs), test::switcherEntry(u"Work"_qs)}, false,
                                             true);
    // The switcher has to be in the window before show(): setParent hides a widget, and showing
    // the window then brings the child up with it.
    owner.switcher->setParent(&backdrop.window);
    backdrop.place(*owner.switcher);
    backdrop.window.show();
    PopoverShadowEffect* shadow = owner.switcher->shadow();
    QVERIFY(shadow);
    QVERIFY(!shadow->look());

    owner.setPresented(true);
    // Opening changes the size hint, so the switcher is placed again before its panel's geometry
    // is read.
    backdrop.place(*owner.switcher);
    clock_.advance(0.06);
    const auto rising = shadow->look();
    QVERIFY(rising);
    QVERIFY(between(rising->opacity, 0, 1));
    const QRectF panel(owner.switcher->panel()->geometry());
    // It grows from the pill's corner, the bottom-leading one.
    QVERIFY(rising->rect.width() < panel.width());
    // The left and bottom edges stay put while the width grows, the mirror image of the library
    // menu, which keeps its right edge.
    QVERIFY(std::abs(rising->rect.left() - panel.left()) < 1e-6);
    QVERIFY(std::abs(rising->rect.bottom() - panel.bottom()) < 1e-6);
    clock_.advance(0.3);
    QCoreApplication::processEvents();
    QCOMPARE(shadow->look()->rect, QRectF(owner.switcher->panel()->geometry()));
    QCOMPARE(shadow->look()->opacity, 1.0);
    test::saveGrab(backdrop.window, QStringLiteral("switcher_shadow"));

    owner.setPresented(false);
    clock_.advance(0.06);
    QVERIFY(shadow->look() && between(shadow->look()->opacity, 0, 1));
    // 0.26 s after closing, the shadow must be gone altogether and not merely transparent.
    clock_.advance(0.2);
    QCoreApplication::processEvents();
    QVERIFY(!shadow->look());

    // Under Reduce Motion panel and shadow come and go at once.
    Appearance::current().setReduceMotion(true);
    // The clock stands still from here on, so each state must be final at once. Closing is instant
    // too, unlike the library menu, whose exit still fades under Reduce Motion.
    owner.setPresented(true);
    QCOMPARE(shadow->look()->opacity, 1.0);
    QCOMPARE(shadow->look()->rect, QRectF(owner.switcher->panel()->geometry()));
    owner.setPresented(false);
    QVERIFY(!shadow->look());
}

// The list area shows when there is something to list. A query with a match fades it in, and
// clearing the query fades it out again, as this palette has no recents or commands to fall back
// on.
void SearchMotionsTest::paletteListAreaFades() {
    PaletteHost host({entry(u"plan a"_qs)});
    QVERIFY(host.shown());
    SearchPalette* palette = host.palette;
    // No recents and no commands: the header alone.
    QCOMPARE(palette->listAreaOpacity(), 0.0);

    palette->setQuery(u"plan"_qs);
    clock_.advance(0.06);
    QVERIFY(between(palette->listAreaOpacity(), 0, 1));
    clock_.advance(0.3);
    QCOMPARE(palette->listAreaOpacity(), 1.0);

    palette->setQuery(QString());
    clock_.advance(0.06);
    QVERIFY(between(palette->listAreaOpacity(), 0, 1));
    clock_.advance(0.3);
    QCOMPARE(palette->listAreaOpacity(), 0.0);
}

// Follows single rows across three queries: rows found by both queries stay solid, a dropped one
// is kept in leavingRows() until it has faded, and a new one fades in from zero.
void SearchMotionsTest::paletteResultRowsFade() {
    const SearchEntry a = entry(u"plan one"_qs), b = entry(u"plan two"_qs), other = entry(u"other"_qs);
    // "Plan Something" is there to set a command beside the entries: its row takes no part in the
    // fades.
    PaletteHost host({a, b, other}, {{u"Plan Something"_qs, u"gearshape"_qs, std::nullopt, [] {}}});
    QVERIFY(host.shown());
    SearchPalette* palette = host.palette;

    palette->setQuery(u"plan"_qs);
    clock_.advance(0.3);
    QCOMPARE(palette->rowOpacity(identity(a)), 1.0);

    // "plan two" leaves, fading where it stood; "plan one" stays as it is; the command has no fade.
    palette->setQuery(u"plan one"_qs);
    // Read before the clock moves: a row that restarted its fade on each new query would be at
    // zero here.
    QCOMPARE(palette->rowOpacity(identity(a)), 1.0);
    QCOMPARE(palette->rowOpacity(u"command-Plan Something"_qs), 1.0);
    // Just one row is leaving, "plan two", so the command adds none of its own.
    QCOMPARE(palette->leavingRows().size(), 1);
    QCOMPARE(palette->leavingRows()[0].row.identity(), identity(b));
    // A leaving row keeps the rectangle it had, because the list no longer has a place for it.
    QVERIFY(!palette->leavingRows()[0].rect.isEmpty());
    clock_.advance(0.06);
    QVERIFY(between(palette->leavingRows()[0].fade->value(), 0, 1));
    clock_.advance(0.3);
    QVERIFY(palette->leavingRows().isEmpty());

    // "other" comes in with a fade.
    palette->setQuery(u"other"_qs);
    // A new row begins at exactly zero, before any time has passed. Without that it would flash at
    // full strength first.
    QCOMPARE(palette->rowOpacity(identity(other)), 0.0);
    clock_.advance(0.06);
    QVERIFY(between(palette->rowOpacity(identity(other)), 0, 1));
    test::saveGrab(*palette, QStringLiteral("palette_row_fading_in"));
    clock_.advance(0.3);
    QCOMPARE(palette->rowOpacity(identity(other)), 1.0);
}

// The clock is not advanced anywhere in this test, so each opacity read must already be the final
// one.
void SearchMotionsTest::paletteUnderReducedMotion() {
    Appearance::current().setReduceMotion(true);
    const SearchEntry a = entry(u"plan a"_qs), b = entry(u"plan b"_qs);
    PaletteHost host({a, b});
    QVERIFY(host.shown());
    SearchPalette* palette = host.palette;
    palette->setQuery(u"plan"_qs);
    QCOMPARE(palette->listAreaOpacity(), 1.0);
    QCOMPARE(palette->rowOpacity(identity(b)), 1.0);
    palette->setQuery(u"plan a"_qs);
    QVERIFY(palette->leavingRows().isEmpty());
    palette->setQuery(QString());
    // With the query cleared and nothing else to list, the area is hidden at once instead of
    // fading.
    QCOMPARE(palette->listAreaOpacity(), 0.0);
}

QUILLORY_TEST_MAIN(SearchMotionsTest)
#include "tst_search_motions.moc"
