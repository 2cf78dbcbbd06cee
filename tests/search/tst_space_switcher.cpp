/*
 * Drives a space switcher, a pill that opens a panel of spaces, with synthetic mouse, keyboard and
 * accessibility events, then checks what it shows and what it reports. A host wraps one switcher,
 * turns entry indexes into row widgets, and gathers the switcher's reports as strings in a log
 * whose order counts as much as its content. Time comes from a manual clock installed before each
 * test, so fades, springs and delayed closes can be stopped halfway by advancing it in small
 * steps. Clock and appearance are process-wide, so they are set before a test and put back after
 * it.
 */
#include "PopoverGrab.h"
#include "SwitcherOwner.h"
#include "support/TestSupport.h"

#include "model/Uuid.h"
#include "model/space/SpaceIcons.h"
#include "model/space/SpaceTheme.h"
#include "search/SpaceSwitcher.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/MenuKeyboardNavigation.h"
#include "ui/kit/MenuRow.h"
#include "ui/kit/ScaleFade.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

using namespace quillory;

namespace {

using Mode = SpaceSwitcher::Mode;

using test::switcherEntry;

// Entries that differ in name alone, for tests where icon and colour play no part.
QList<SpaceEntry> named(const QStringList& names) {
    QList<SpaceEntry> entries;
    for (const QString& name : names) entries.append(switcherEntry(name));
    return entries;
}

// One switcher in its own active window. Rows are addressed by their index in the current entries,
// not by their place on the screen, so after a reorder the same index may mean another space.
struct SwitcherHost : test::SwitcherOwner<SpaceSwitcher> {
    // With presented false the test starts from the closed pill and has to open the panel itself;
    // by default the panel is already open and the log is still empty.
    explicit SwitcherHost(QList<SpaceEntry> entries, bool presented = true, bool enabled = true)
        : SwitcherOwner(std::move(entries), presented, enabled) {
        // Sized before it is shown, so that clicks at widget centres land on a laid-out switcher.
        switcher->resize(switcher->sizeHint());
        show();
    }

    // Also called again after a grab, which takes the switcher out of its own window. Waiting for
    // activation matters because the rename tests check for keyboard focus, which a widget in an
    // inactive window does not get.
    void show() {
        switcher->show();
        switcher->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(switcher.get()));
    }

    // The index must be within the entries: QList::at does no bounds check in release builds.
    const SpaceEntry& at(int index) const { return switcher->fields().entries.at(index); }
    QWidget* row(int index) const { return switcher->rowFor(at(index).id); }
    QWidget* panel() const { return switcher->findChild<QWidget*>(QStringLiteral("spaceSwitcherPanel")); }
    // The pointer over a row, as the screen sees it: the row moves while it is dragged.
    QPoint centerOf(int index) const { return row(index)->mapToGlobal(row(index)->rect().center()); }
    // Takes a screen position and maps it into the row at the moment of sending. A dragged row
    // moves under the pointer, so a local point worked out earlier would be off by the distance
    // the row has already travelled.
    void press(int index, QPoint global) {
        QTest::mousePress(row(index), Qt::LeftButton, {}, row(index)->mapFromGlobal(global));
    }
    void move(int index, QPoint global) { QTest::mouseMove(row(index), row(index)->mapFromGlobal(global)); }
    void release(int index, QPoint global) {
        QTest::mouseRelease(row(index), Qt::LeftButton, {}, row(index)->mapFromGlobal(global));
    }

    void click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(widget, button, {}, widget->rect().center());
    }
    void rightClick(int index) { click(row(index), Qt::RightButton); }
    // Matches the title exactly, including the single ellipsis character in "Delete…". Callers use
    // the result without a check, so the switcher has to be in the mode that shows the row;
    // otherwise they get null.
    MenuRow* menuRow(const QString& title) const {
        for (MenuRow* r : switcher->menuRows())
            if (r->fields().title == title) return r;
        return nullptr;
    }
    QStringList menuTitles() const {
        QStringList titles;
        for (MenuRow* r : switcher->menuRows()) titles << r->fields().title;
        return titles;
    }
    // Names come in the order of pickerCells(), so an index found in the full list is valid there
    // too. With checkedOnly that link is lost, since unchecked cells are skipped.
    QStringList cells(bool checkedOnly = false) const {
        QStringList values;
        for (QAbstractButton* cell : switcher->pickerCells())
            if (!checkedOnly || cell->isChecked()) values << cell->objectName();
        return values;
    }
    QStringList keyboardItems() const {
        // The "New Space" row is the way in to the keyboard host in the list, during a rename and
        // also while a space's actions are shown.
        MenuKeyboardHost* host = MenuKeyboardHost::around(switcher->newSpaceRow());
        // Refreshed first, so that the items read below are those of the present mode and not
        // those of an earlier one.
        host->refresh();
        QStringList ids;
        for (const auto& item : host->navigation().items()) ids << item.id;
        return ids;
    }
};

}  // namespace

class SpaceSwitcherTest : public QObject {
    Q_OBJECT
    // Fresh for each test, so its times start at zero.
    std::unique_ptr<ManualClock> clock;

private slots:
    void init() {
        // Replacing the pointer destroys the previous test's clock. That one is no longer the
        // current clock by then, because cleanup() has cleared it.
        clock = std::make_unique<ManualClock>();
        KitClock::setCurrent(clock.get());
        Appearance::current().setReduceMotion(false);
    }
    void cleanup() {
        // Runs after the test function has returned, when its local host is already destroyed, so
        // no switcher outlives the clock it was running on.
        KitClock::setCurrent(nullptr);
        Appearance::current().setDarkOverride(std::nullopt);
        Appearance::current().setReduceMotion(false);
    }

    void pill_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("icon");  // empty: none
        QTest::addColumn<QString>("shown");
        QTest::newRow("no active entry") << false << "globe" << "square.3.layers.3d";
        QTest::newRow("no icon") << true << "" << "square.3.layers.3d";
        QTest::newRow("an icon outside the choices") << true << "trash" << "square.3.layers.3d";
        QTest::newRow("a chosen icon") << true << "globe" << "globe";
    }
    void pill() {
        QFETCH(bool, active);
        QFETCH(QString, icon);
        QFETCH(QString, shown);
        // The empty string in the data stands for an entry with no icon at all, not for an icon
        // with an empty name.
        SwitcherHost host({switcherEntry("Home", icon.isEmpty() ? std::nullopt : std::optional(icon))}, false);
        auto fields = host.switcher->fields();
        // A random id matches no entry, so the pill has no active space to take its icon from and
        // shows the fallback although "globe" is there.
        if (!active) fields.activeID = uuid::random();
        host.switcher->setFields(fields);
        QCOMPARE(host.switcher->pillSymbol(), shown);
        QAbstractButton* pill = host.switcher->pill();
        QCOMPARE(pill->accessibleName(), QStringLiteral("Spaces"));
        QCOMPARE(pill->toolTip(), QStringLiteral("Spaces (Ctrl+1–Ctrl+9)"));
        // The chevron turns over while the panel opens, and back.
        QCOMPARE(host.switcher->chevronTurn(), 0.0);
        host.click(pill);
        // 0.1 s in, the turn is partway; the next 0.2 s bring it to 0.3 s in total, where it must
        // be exactly 1. Closing gets the same 0.3 s to return to exactly 0.
        clock->advance(0.1);
        QVERIFY(host.switcher->chevronTurn() > 0.2 && host.switcher->chevronTurn() < 1);
        clock->advance(0.2);
        QCOMPARE(host.switcher->chevronTurn(), 1.0);
        host.click(pill);
        clock->advance(0.3);
        QCOMPARE(host.switcher->chevronTurn(), 0.0);
        QCOMPARE(host.log, (QStringList{"presented 1", "presented 0"}));
    }

    void panelMotion_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("grows and fades") << false;
        QTest::newRow("reduced motion: at once") << true;
    }
    void panelMotion() {
        QFETCH(bool, reduceMotion);
        Appearance::current().setReduceMotion(reduceMotion);
        SwitcherHost host(named({"Home", "Work"}), false);
        QWidget* panel = host.panel();
        host.click(host.switcher->pill());
        QVERIFY(panel->isVisible());
        clock->advance(0.08);
        auto* entering = ScaleFadeEffect::of(panel);
        // With reduced motion there must be no effect object at all, not merely one that has
        // already finished.
        QCOMPARE(bool(entering), !reduceMotion);
        if (entering) {
            // Mid-flight: growing from 0.96 about the pill's corner while it fades in.
            QVERIFY(entering->scale() > 0.96 && entering->scale() < 1);
            QVERIFY(entering->opacity() > 0 && entering->opacity() < 1);
        }
        // 0.38 s after the click the opening is over. The effect may have been removed or may
        // remain at full opacity; both count as finished.
        clock->advance(0.3);
        QVERIFY(!ScaleFadeEffect::of(panel) || ScaleFadeEffect::of(panel)->opacity() == 1);
        host.click(host.switcher->pill());
        QCOMPARE(panel->isVisible(), !reduceMotion);  // fading out, in its place
        if (!reduceMotion) {
            // While it fades out the panel still takes its full height: two rows of 40, 61 for the
            // rest of the list and 44 outside the panel, 185 in all. The 44 is the closed height
            // of 36 plus 8.
            QCOMPARE(host.switcher->sizeHint().height(), 2 * 40 + 61 + 44);
            clock->advance(0.06);
            QVERIFY(ScaleFadeEffect::of(panel)->opacity() > 0 && ScaleFadeEffect::of(panel)->opacity() < 1);
            clock->advance(0.2);
            // Polled, since hiding the panel may need a turn of the event loop after the clock has
            // moved.
            QTRY_VERIFY(panel->isHidden());
        }
        // Reached on both paths: once the panel is hidden, the size falls back to that of the
        // pill.
        QCOMPARE(host.switcher->sizeHint(), QSize(104, 36));
    }

    void disabledPillIgnoresClicks() {
        SwitcherHost host({switcherEntry("Home")}, false, false);
        host.click(host.switcher->pill());
        QVERIFY(host.log.isEmpty());
    }

    void rowClickSelectsAndClosesShortlyAfter_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("another space") << 1 << QStringList{"select Work", "presented 0"};
        QTest::newRow("the active space: only closes") << 0 << QStringList{"presented 0"};
    }
    void rowClickSelectsAndClosesShortlyAfter() {
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        SwitcherHost host(named({"Home", "Work", "Travel"}));
        host.click(host.row(row));
        // The panel stays a moment so the choice is seen, then closes.
        clock->advance(0.34);
        // At 0.34 s everything but the closing "presented 0" must be logged: "select Work" for
        // another space, nothing for the active one. The selection is therefore reported without
        // waiting for the close, which comes at 0.35 s.
        QCOMPARE(host.log, expected.mid(0, expected.size() - 1));
        clock->advance(0.01);
        QCOMPARE(host.log, expected);
        QVERIFY(!host.switcher->fields().isPresented);
    }

    void doubleClickRenamesAndKeepsThePanelOpen() {
        SwitcherHost host(named({"Home", "Work"}));
        // This first click selects Work and starts the delayed close. The double click has to call
        // that close off, which is why a whole second passes before the log is read and must still
        // hold the selection alone.
        host.click(host.row(1));
        QTest::mouseDClick(host.row(1), Qt::LeftButton, {}, host.row(1)->rect().center());
        clock->advance(1);
        QCOMPARE(host.log, QStringList{"select Work"});
        QVERIFY(host.switcher->fields().isPresented);
        QTRY_VERIFY(host.switcher->renameEditor() && host.switcher->renameEditor()->hasFocus());
        QCOMPARE(host.switcher->renameEditor()->text(), QStringLiteral("Work"));
    }

    void rightClickOpensTheActions() {
        SwitcherHost host(named({"Home", "Work"}));
        // Row 0 is the active space, so this click reports no selection and just starts the
        // delayed close that the right click then has to cancel.
        host.click(host.row(0));
        host.rightClick(1);
        clock->advance(1);
        QVERIFY(host.switcher->fields().isPresented);  // the click's close was called off
        QCOMPARE(host.switcher->model().mode(), Mode::actions(host.at(1).id));
        QCOMPARE(host.menuTitles(), (QStringList{"Work", "Rename", "Change Icon", "Change Color",
                                                 "Export to Downloads", "Delete…"}));
        // The panel grows to the back row, a divider and five rows.
        QCOMPARE(host.switcher->sizeHint(), QSize(260, 16 + 36 + 4 + 5 + 4 + 5 * 40 - 4 + 44));
        // The first title is the way back and carries the space's name, so clicking "Work" returns
        // to the list and selects nothing.
        host.click(host.menuRow("Work"));
        QCOMPARE(host.switcher->model().mode(), Mode::list());
        QVERIFY(host.row(0)->isVisible());
    }

    void rightClicksAreIgnoredWhileRenaming() {
        SwitcherHost host(named({"Home", "Work"}));
        QTest::mouseDClick(host.row(0), Qt::LeftButton, {}, host.row(0)->rect().center());
        QTRY_VERIFY(host.switcher->renameEditor());
        // Opening the actions here would replace the list and the field being typed in with it.
        host.rightClick(1);
        QCOMPARE(host.switcher->model().mode(), Mode::list());
        QVERIFY(host.switcher->renameEditor());
    }

    void accessibilityOfRows() {
        SwitcherHost host(named({"Home", "Work"}));
        QAccessibleInterface* home = QAccessible::queryAccessibleInterface(host.row(0));
        QAccessibleInterface* work = QAccessible::queryAccessibleInterface(host.row(1));
        QVERIFY(home && work);
        QCOMPARE(work->text(QAccessible::Name), QStringLiteral("Work"));
        QVERIFY(home->state().selected);
        QVERIFY(!work->state().selected);
        QVERIFY(work->actionInterface()->actionNames().contains(QStringLiteral("Actions")));
        // The named action does what a right click does, so the menu can be reached without a
        // pointer.
        work->actionInterface()->doAction(QStringLiteral("Actions"));
        QCOMPARE(host.switcher->model().mode(), Mode::actions(host.at(1).id));
    }

    void pickersThroughTheActions_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("back");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<int>("height");
        // Heights are those of the panel alone. The 49 is the back row and divider (36 + 4 + 5 +
        // 4), and cells stand five to a row: 20 icons make 4 rows, 4 * 40 - 4 = 156, while 11
        // colours make 3 rows, 116. The last row has no gap of 4 below it.
        QTest::newRow("icon") << "Change Icon" << "Icon" << 20 << "globe" << "house" << 16 + 49 + 4 * 40 - 4;
        QTest::newRow("colour") << "Change Color" << "Color" << 11 << "ember" << "dusk" << 16 + 49 + 3 * 40 - 4;
    }
    void pickersThroughTheActions() {
        QFETCH(QString, change);
        QFETCH(QString, back);
        QFETCH(int, count);
        QFETCH(QString, current);
        QFETCH(QString, picked);
        QFETCH(int, height);
        SwitcherHost host({switcherEntry("Home"), switcherEntry("Work", "globe", "ember")});
        host.rightClick(1);
        host.click(host.menuRow(change));
        QCOMPARE(host.menuTitles(), QStringList{back});
        QCOMPARE(host.cells().size(), count);
        QCOMPARE(host.cells(true), QStringList{current});
        QCOMPARE(host.switcher->sizeHint().height(), height + 44);
        // Back from a picker leads to the actions it was opened from, one level up, not straight
        // to the list.
        host.click(host.menuRow(back));
        QCOMPARE(host.switcher->model().mode(), Mode::actions(host.at(1).id));
        host.click(host.menuRow(change));
        // The picked name has to be among the cells, because indexOf gives -1 for a missing one
        // and that is no valid index.
        QAbstractButton* cell = host.switcher->pickerCells()[host.cells().indexOf(picked)];
        host.click(cell);
        // The count tells the two data rows apart: 20 cells are the icons, anything else the
        // colours.
        QCOMPARE(host.log, QStringList{(count == 20 ? "icon Work " : "color Work ") + picked});
        // A choice goes two levels back, past the actions to the list, and leaves the panel open.
        QCOMPARE(host.switcher->model().mode(), Mode::list());
        QVERIFY(host.switcher->fields().isPresented);
    }

    void pickerCellsInOrderWithTheirMarks() {
        SwitcherHost host({switcherEntry("Home", "not-a-symbol", "not-a-theme")});
        host.rightClick(0);
        host.click(host.menuRow("Change Icon"));
        QCOMPARE(host.cells(), spaceIcons());
        // An icon outside the choices marks the fallback cell, the same symbol the pill shows in
        // that case.
        QCOMPARE(host.cells(true), QStringList{"square.3.layers.3d"});
        host.click(host.menuRow("Icon"));
        host.click(host.menuRow("Change Color"));
        QStringList themes, dotted;
        for (const SpaceTheme& theme : SpaceTheme::presets()) themes << theme.id;
        QCOMPARE(host.cells(), themes);
        QCOMPARE(host.cells(true), QStringList{"lagoon"});  // an unknown colour shows the default
        for (QAbstractButton* cell : host.switcher->pickerCells())
            if (cell->property("dotsMark").toBool()) dotted << cell->objectName();
        QCOMPARE(dotted, QStringList{"notebook"});
        QCOMPARE(host.switcher->pickerCells().first()->toolTip(), QStringLiteral("Lagoon"));
        QCOMPARE(host.switcher->pickerCells().first()->accessibleName(), QStringLiteral("Lagoon"));
    }

    void actionsThatClose_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        // The close is reported before the action, so whoever handles the export or deletion finds
        // the panel already closed. Rename reports nothing yet and keeps the panel open, because
        // its field appears inside it.
        QTest::newRow("export") << "Export to Downloads" << QStringList{"presented 0", "export Work"};
        QTest::newRow("delete") << "Delete…" << QStringList{"presented 0", "delete Work"};
        QTest::newRow("rename") << "Rename" << QStringList{};
    }
    void actionsThatClose() {
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        SwitcherHost host(named({"Home", "Work"}));
        host.rightClick(1);
        host.click(host.menuRow(title));
        QCOMPARE(host.log, expected);
        if (expected.isEmpty()) QTRY_VERIFY(host.switcher->renameEditor());
    }

    void theLastSpaceCannotBeDeleted() {
        SwitcherHost host(named({"Home"}));
        host.rightClick(0);
        MenuRow* remove = host.menuRow("Delete…");
        QVERIFY(remove->fields().isDimmed);
        // The dimmed row stays visible but is left out of the keyboard items, so the arrow keys
        // pass over it. The click below shows that the pointer cannot trigger it either.
        QVERIFY(!host.keyboardItems().contains("Delete…"));
        QVERIFY(host.keyboardItems().contains("Rename"));
        host.click(remove);
        QVERIFY(host.log.isEmpty());
        QVERIFY(host.switcher->fields().isPresented);
    }

    void aVanishedSpaceLeavesAnEmptyPanel() {
        SwitcherHost host(named({"Home", "Work"}));
        host.rightClick(1);
        auto fields = host.switcher->fields();
        // Removes Work while its actions are on show, so the mode now names an id that no entry
        // has.
        fields.entries.removeLast();
        host.switcher->setFields(fields);
        QVERIFY(host.menuTitles().isEmpty());
        // With no rows left, 16 of the panel and the 44 outside it remain; the width stays that of
        // an open panel.
        QCOMPARE(host.switcher->sizeHint(), QSize(260, 16 + 44));
        // Escape still closes it, and reopening starts in the list.
        QTest::keyClick(host.panel(), Qt::Key_Escape);
        QCOMPARE(host.log, QStringList{"presented 0"});
        host.setPresented(true);
        QCOMPARE(host.switcher->model().mode(), Mode::list());
        QCOMPARE(host.switcher->sizeHint(), QSize(260, 40 + 61 + 44));
    }

    void renameWithTheKeyboard_data() {
        QTest::addColumn<QString>("typed");  // replaces the selected name; empty: erased
        QTest::addColumn<int>("finish");
        QTest::addColumn<QStringList>("expected");
        // The typed text is reported as it stands: the double space and the trailing one are kept,
        // and a blank name is reported too. Trimming or refusing a name is left to the receiver.
        QTest::newRow("return") << "Deep  work " << int(Qt::Key_Return) << QStringList{"rename Work [Deep  work ]"};
        QTest::newRow("return on a blank name") << "" << int(Qt::Key_Return) << QStringList{"rename Work []"};
        QTest::newRow("escape") << "Lost" << int(Qt::Key_Escape) << QStringList{};
    }
    void renameWithTheKeyboard() {
        QFETCH(QString, typed);
        QFETCH(int, finish);
        QFETCH(QStringList, expected);
        SwitcherHost host(named({"Home", "Work"}));
        host.switcher->activateWindow();
        // A double click sent without a click before it selects nothing, so the log can hold the
        // rename alone, or nothing after Escape.
        QTest::mouseDClick(host.row(1), Qt::LeftButton, {}, host.row(1)->rect().center());
        QTRY_VERIFY(host.switcher->renameEditor() && host.switcher->renameEditor()->hasFocus());
        QLineEdit* editor = host.switcher->renameEditor();
        // A refresh of the entries from the window keeps the field and what was typed.
        if (typed.isEmpty()) QTest::keyClick(editor, Qt::Key_Backspace);
        else QTest::keyClicks(editor, typed);
        auto fields = host.switcher->fields();
        fields.entries[0].name = QStringLiteral("Home 2");
        host.switcher->setFields(fields);
        // It must be the same widget, not a new one with the same text; a rebuilt field would lose
        // the typed text, the cursor and the focus.
        QCOMPARE(host.switcher->renameEditor(), editor);
        QTest::keyClick(editor, Qt::Key(finish));
        host.panel()->setFocus();  // the focus loss that follows reports nothing more
        QCoreApplication::processEvents();
        QCOMPARE(host.log, expected);
        QVERIFY(!host.switcher->renameEditor());
        QVERIFY(host.switcher->fields().isPresented);
    }

    void closingDropsARename() {
        SwitcherHost host(named({"Home", "Work"}));
        QTest::mouseDClick(host.row(1), Qt::LeftButton, {}, host.row(1)->rect().center());
        QTRY_VERIFY(host.switcher->renameEditor());
        QTest::keyClicks(host.switcher->renameEditor(), QStringLiteral("Lost"));
        host.click(host.switcher->pill());
        // Lets a late loss of focus be delivered before the log is read, since a rename reported
        // from it would show up here.
        QCoreApplication::processEvents();
        QCOMPARE(host.log, QStringList{"presented 0"});
        QVERIFY(!host.switcher->renamingID());
    }

    void keyboard() {
        SwitcherHost host(named({"Home", "Work", "Travel"}));
        QWidget* panel = host.panel();
        // Spaces are known to the keyboard by the text of their id, while "New Space" is known by
        // its title, so two spaces with the same name stay distinct.
        const QStringList spaces{uuid::text(host.at(0).id), uuid::text(host.at(1).id), uuid::text(host.at(2).id)};
        QCOMPARE(host.keyboardItems(), spaces + QStringList{"New Space"});
        for (int i = 0; i < 6; ++i) QTest::keyClick(panel, Qt::Key_Down);  // stops on "New Space"
        QCOMPARE(MenuKeyboardHost::around(host.row(0))->selection(), std::optional<QString>("New Space"));
        // From "New Space" at index 3, three steps up lead to index 0, the first space.
        for (int i = 0; i < 3; ++i) QTest::keyClick(panel, Qt::Key_Up);
        QCOMPARE(MenuKeyboardHost::around(host.row(0))->selection(), std::optional(spaces[0]));
        QTest::keyClick(panel, Qt::Key_Up);  // no wrap
        QCOMPARE(MenuKeyboardHost::around(host.row(0))->selection(), std::optional(spaces[0]));
        QTest::keyClick(panel, Qt::Key_Down);
        QTest::keyClick(panel, Qt::Key_Return);
        // The clock is not advanced in this test, so a choice made with Return closes at once,
        // without the 0.35 s that a mouse click waits.
        QCOMPARE(host.log, (QStringList{"select Work", "presented 0"}));
        host.log.clear();
        host.setPresented(true);
        QTest::keyClick(panel, Qt::Key_Escape);
        QCOMPARE(host.log, QStringList{"presented 0"});
        host.log.clear();
        host.setPresented(true);
        // No space rows while a rename is in progress.
        QTest::mouseDClick(host.row(2), Qt::LeftButton, {}, host.row(2)->rect().center());
        QTRY_VERIFY(host.switcher->renameEditor());
        QCOMPARE(host.keyboardItems(), QStringList{"New Space"});
    }

    void newSpaceRowClosesThenCreates() {
        SwitcherHost host(named({"Home"}));
        host.click(host.switcher->newSpaceRow());
        // As with export, the close is reported first, and here too without any time passing.
        QCOMPARE(host.log, (QStringList{"presented 0", "create"}));
    }

    void dragReordersAfterTheSpring() {
        SwitcherHost host(named({"A", "B", "C", "D"}));
        const auto top = [&](int index) { return host.row(index)->geometry().top(); };
        // Resting places are taken before the press, while no row is displaced; later positions
        // are measured against them.
        const int restC = top(2), restB = top(1);
        const QPoint start = host.centerOf(1);
        host.press(1, start);
        host.move(1, start + QPoint(0, 40));
        // Rows are 40 apart, so 70 is 1.75 steps and the nearest slot is two down, that of D. C
        // and D each have to make room by moving up one step.
        host.move(1, start + QPoint(0, 70));
        QVERIFY(host.switcher->model().draggingID() == host.at(1).id);
        QCOMPARE(top(1), restB + 70);  // the dragged row follows the pointer
        clock->advance(0.05);
        QVERIFY(top(2) < restC && top(2) > restC - 40);  // mid-flight
        clock->advance(1);
        QCOMPARE(top(2), restC - 40);
        QCOMPARE(top(3), restC);  // the fourth row moved up one step into the third's slot
        host.release(1, start + QPoint(0, 70));
        clock->advance(0.05);
        QVERIFY(host.log.isEmpty());
        // After release B glides from +70 to its slot at +80. The limit of 81 leaves room for a
        // slight overshoot of the spring, and nothing is reported until it has settled.
        QVERIFY(top(1) > restB + 70 && top(1) < restB + 81);
        clock->advance(1);
        QCOMPARE(host.log, QStringList{"move B D"});
        QVERIFY(!host.switcher->model().draggingID());
        // Index 1 is looked up in the entries as they are now; whichever space it names has to
        // rest in the second slot, with no offset left over from the drag.
        QCOMPARE(top(1), restB);
    }

    void shortMovesAndReturnsAreNoDrags_data() {
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("under 4 points: a click") << QList<int>{3} << QStringList{"select B", "presented 0"};
        // 30 is far enough to start a drag, and 10 is a quarter of a step, so the row falls back
        // into its own slot. That reports neither a move nor a click.
        QTest::newRow("back at the start slot") << QList<int>{30, 10} << QStringList{};
    }
    void shortMovesAndReturnsAreNoDrags() {
        QFETCH(QList<int>, moves);
        QFETCH(QStringList, expected);
        SwitcherHost host(named({"A", "B", "C"}));
        const QPoint start = host.centerOf(1);
        host.press(1, start);
        for (int dy : moves) host.move(1, start + QPoint(0, dy));
        // The row with two moves is the one that passes the threshold; a single move of 3 must not
        // start a drag.
        QCOMPARE(bool(host.switcher->model().draggingID()), moves.size() > 1);
        host.release(1, start + QPoint(0, moves.last()));
        clock->advance(1);
        QCOMPARE(host.log, expected);
        QVERIFY(!host.switcher->model().draggingID());
    }

    void grabs_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void grabs() {
        QFETCH(bool, dark);
        // Set before the host is built, so that the switcher is created under the appearance it is
        // grabbed in.
        Appearance::current().setDarkOverride(dark);
        QList<SpaceEntry> entries{switcherEntry("Home", "house"), switcherEntry("Work", "briefcase", "dusk"),
                                  switcherEntry("A very long space name that does not fit", "globe"), switcherEntry("Reading", "book")};
        SwitcherHost host(entries);
        host.switcher->setDark(dark);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The grab lends the switcher to a backdrop; it comes back as its own window.
        const auto grab = [&](const QString& name) {
            test::grabOnBackdrop(*host.switcher, dark, name + suffix);
            host.show();
        };
        const QPoint start = host.centerOf(1);
        host.press(1, start);
        // 52 is 1.3 steps, so the row is over the next slot, and 0.1 s later the picture catches
        // its neighbour still making way.
        host.move(1, start + QPoint(0, 52));
        clock->advance(0.1);
        grab("space_switcher_dragging_");
        host.release(1, start + QPoint(0, 52));
        clock->advance(1);
        QTest::mouseDClick(host.row(3), Qt::LeftButton, {}, host.row(3)->rect().center());
        grab("space_switcher_renaming_");
        host.switcher->setFields(host.switcher->fields());
        // Closing drops the rename and reopening starts in the list. Without this the right click
        // below would be ignored, as it is during any rename.
        host.setPresented(false);
        host.setPresented(true);
        host.rightClick(1);
        grab("space_switcher_actions_");
        host.click(host.menuRow("Change Icon"));
        grab("space_switcher_icons_");
        host.click(host.menuRow("Icon"));
        host.click(host.menuRow("Change Color"));
        grab("space_switcher_colors_");
        host.setPresented(false);
        grab("space_switcher_closed_");
    }
};

QUILLORY_TEST_MAIN(SpaceSwitcherTest)
#include "tst_space_switcher.moc"
