/*
 * Checks how the space switcher reacts to clicks, renames, menu actions, keyboard choices and row
 * drags by calling its model directly. A test builds an Owner holding a few spaces named A, B, C
 * and so on, drives the model, and compares the strings gathered in the owner's log, where
 * "presented 0" marks the panel closing. The delayed close and the drop spring follow a manual
 * clock, so a test can stop part-way through either. The clock, the haptic recorder and the
 * reduced-motion setting are global, so they are set before each test and reset after it.
 */
#include "SwitcherOwner.h"
#include "support/TestSupport.h"

#include "model/Uuid.h"
#include "platform/HapticFeedback.h"
#include "search/SpaceSwitcherModel.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QtTest>
#include <memory>

using namespace quillory;

namespace {

using ModelMode = SpaceSwitcherModel::Mode;

// Titles run through the alphabet from A, so spaces(3) gives A, B and C, and a log entry such as
// "move B D" names its rows without ids.
QList<SpaceEntry> spaces(int count) {
    QList<SpaceEntry> entries;
    for (int i = 0; i < count; ++i) entries.append(test::switcherEntry(QString(QChar(u'A' + i))));
    return entries;
}

// Ties the shared owner to this model and adds lookups by row number and by row title. Its log
// records what the model reports, in order, so comparing the whole log also proves that nothing
// else was reported.
struct Owner : test::SwitcherOwner<SpaceSwitcherModel> {
    explicit Owner(QList<SpaceEntry> entries, bool presented = true)
        : SwitcherOwner(std::move(entries), presented, true) {}

    // Reads the id from the model's current entries, so the index must exist at the time of the
    // call. Once a test removes entries, ids it still needs must have been read before.
    QUuid at(int index) const { return switcher->fields().entries.at(index).id; }
    QStringList titles() const {
        QStringList result;
        for (const auto& item : switcher->actionItems()) result << item.title;
        return result;
    }
    // Runs the first row with this title. QFAIL returns from this helper only, so after an unknown
    // title the calling test is marked as failed but its next lines still run.
    void run(const QString& title) {
        for (const auto& item : switcher->actionItems())
            if (item.title == title) return item.action();
        QFAIL(qPrintable("no row " + title));
    }
};

}  // namespace

class SpaceSwitcherModelTest : public QObject {
    Q_OBJECT
    // Fresh for each test, so its times start at zero.
    std::unique_ptr<ManualClock> clock;
    // One recorder serves all tests, unlike the clock, which is why init has to clear it.
    HapticRecorder haptics;

private slots:
    // Qt Test calls this before each test and each data row. The old clock can be replaced here
    // because cleanup has already taken it out of KitClock.
    void init() {
        clock = std::make_unique<ManualClock>();
        KitClock::setCurrent(clock.get());
        HapticPerformer::setCurrent(&haptics);
        haptics.performed.clear();
        Appearance::current().setReduceMotion(false);
    }
    // Runs even when a test stops at a failed check, so a reduced-motion setting or a pointer to
    // this object's clock never reaches the next test.
    void cleanup() {
        KitClock::setCurrent(nullptr);
        HapticPerformer::setCurrent(nullptr);
        Appearance::current().setReduceMotion(false);
    }

    // The last entry of each list is the close. Clicking the active space closes the panel too,
    // but no selection is reported for it.
    void clicksCloseAfterTheDelay_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("another space") << 1 << QStringList{"select B", "presented 0"};
        QTest::newRow("the active space") << 0 << QStringList{"presented 0"};
    }
    // Brackets the 0.35 s delay: at 0.34 s everything but the close has been logged, and 0.01 s
    // later the close follows. The selection itself does not wait.
    void clicksCloseAfterTheDelay() {
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        Owner owner(spaces(3));
        owner.switcher->handleRowClick(owner.at(row), 1);
        clock->advance(0.34);
        // Drops the final "presented 0", which leaves "select B" for another space and an empty
        // list for the active one.
        QCOMPARE(owner.log, expected.mid(0, expected.size() - 1));
        QVERIFY(owner.switcher->isClosePending());
        clock->advance(0.01);
        QCOMPARE(owner.log, expected);
        QVERIFY(!owner.switcher->fields().isPresented);
    }

    // Each of these calls off the close a click scheduled.
    void pendingCloseIsCancelled_data() {
        QTest::addColumn<QString>("by");
        QTest::newRow("double click") << "double click";
        QTest::newRow("right click") << "right click";
        QTest::newRow("drag start") << "drag start";
        QTest::newRow("newer click") << "newer click";
        QTest::newRow("presented changes") << "presented changes";
    }
    // The click at 0 s would close the panel at 0.35 s. The cancelling event comes at 0.2 s and
    // the check at 0.4 s, so a close that was still pending would have fired by then. For
    // "presented changes" the panel is closed and reopened within that time, and the old close
    // must not shut the reopened panel.
    void pendingCloseIsCancelled() {
        QFETCH(QString, by);
        Owner owner(spaces(3));
        owner.switcher->handleRowClick(owner.at(1), 1);
        clock->advance(0.2);
        if (by == u"double click") owner.switcher->handleRowClick(owner.at(1), 2);
        else if (by == u"right click") owner.switcher->rightClickRow(owner.at(2));
        else if (by == u"drag start") owner.switcher->dragChanged(owner.at(2), 5);
        else if (by == u"newer click") owner.switcher->handleRowClick(owner.at(0), 1);
        else owner.setPresented(false), owner.setPresented(true);
        clock->advance(0.2);  // past the first click's 0.35 s
        QVERIFY(owner.switcher->fields().isPresented);
        // A newer click replaces the old close with its own, due at 0.2 + 0.35 = 0.55 s. The panel
        // is therefore open at 0.4 s and closed at 0.6 s.
        if (by == u"newer click") {
            clock->advance(0.2);
            QVERIFY(!owner.switcher->fields().isPresented);
        }
    }

    // A double click reaches the model as two calls, with click counts 1 and 2. The first selects
    // and schedules the close, and the second must call that close off and start the rename.
    void doubleClickRenamesAndStaysOpen() {
        Owner owner(spaces(2));
        owner.switcher->handleRowClick(owner.at(1), 1);
        owner.switcher->handleRowClick(owner.at(1), 2);
        clock->advance(1);
        QCOMPARE(owner.log, QStringList{"select B"});
        QVERIFY(owner.switcher->renamingID() == owner.at(1));
        // The draft starts as the current title, so a commit without typing would report the same
        // name.
        QCOMPARE(owner.switcher->draftName(), QStringLiteral("B"));
        // Clicks on the row being renamed do nothing.
        owner.switcher->handleRowClick(owner.at(1), 1);
        // A full second is far past the delay, so an unchanged log shows that the extra click
        // neither selected again nor scheduled a close.
        clock->advance(1);
        QCOMPARE(owner.log, QStringList{"select B"});
    }

    // The click still selects the other space at once. Only the close is held back, because it
    // would take the name field away in the middle of an edit.
    void aClickWhileRenamingAnotherRowDoesNotClose() {
        Owner owner(spaces(2));
        owner.switcher->startRename(owner.at(0));
        owner.switcher->handleRowClick(owner.at(1), 1);
        clock->advance(1);
        QCOMPARE(owner.log, QStringList{"select B"});
        QVERIFY(owner.switcher->fields().isPresented);
    }

    // Goes through the states in which a right click is ignored: a menu already open, a rename in
    // progress and a closed panel. The mode is checked after each one, since an ignored click
    // leaves no other trace.
    void rightClicksOpenActionsOnlyFromTheList() {
        Owner owner(spaces(2));
        owner.switcher->rightClickRow(owner.at(1));
        QCOMPARE(owner.switcher->mode(), ModelMode::actions(owner.at(1)));
        owner.switcher->rightClickRow(owner.at(0));  // not from the action menu
        QCOMPARE(owner.switcher->mode(), ModelMode::actions(owner.at(1)));
        // Back to the list first, so that the rename alone can be the reason the next right click
        // is ignored.
        owner.switcher->setMode(ModelMode::list());
        owner.switcher->startRename(owner.at(0));
        owner.switcher->rightClickRow(owner.at(1));  // ignored during a rename
        QCOMPARE(owner.switcher->mode(), ModelMode::list());
        owner.setPresented(false);
        owner.switcher->rightClickRow(owner.at(1));  // nor while closed
        QCOMPARE(owner.switcher->mode(), ModelMode::list());
        // The accessibility action opens the menu whatever the state.
        owner.switcher->showActions(owner.at(0));
        QCOMPARE(owner.switcher->mode(), ModelMode::actions(owner.at(0)));
    }

    // Walks the menu tree by its rows. A picker's back row leads to the actions of the same space,
    // and the back row there, titled with the space's name, leads to the list.
    void actionRowsAndTheirWays() {
        Owner owner(spaces(2));
        owner.switcher->showActions(owner.at(1));
        QCOMPARE(owner.titles(), (QStringList{"B", "Rename", "Change Icon", "Change Color", "Export to Downloads",
                                              "Delete…"}));
        owner.run("Change Icon");
        QCOMPARE(owner.switcher->mode(), ModelMode::icons(owner.at(1)));
        QCOMPARE(owner.switcher->pickerBackItem()->title, QStringLiteral("Icon"));
        owner.switcher->pickerBackItem()->action();
        QCOMPARE(owner.switcher->mode(), ModelMode::actions(owner.at(1)));
        owner.run("Change Color");
        QCOMPARE(owner.switcher->pickerBackItem()->title, QStringLiteral("Color"));
        owner.switcher->pickerBackItem()->action();
        owner.run("B");  // the back row
        QCOMPARE(owner.switcher->mode(), ModelMode::list());
        // Moving between menus is the model's own business, so the owner has heard nothing up to
        // here.
        QVERIFY(owner.log.isEmpty());

        owner.switcher->showActions(owner.at(1));
        owner.run("Rename");
        // The name is edited in the list row, so choosing Rename has to leave the menu as well as
        // start the edit.
        QCOMPARE(owner.switcher->mode(), ModelMode::list());
        QVERIFY(owner.switcher->renamingID() == owner.at(1));
    }

    // The close is reported before the action, so the panel is already going when the owner starts
    // the export or the deletion. The last space cannot be deleted, and its empty list means
    // neither a close nor a report.
    void actionsThatClose_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("export") << "Export to Downloads" << 2 << QStringList{"presented 0", "export B"};
        QTest::newRow("delete") << "Delete…" << 2 << QStringList{"presented 0", "delete B"};
        QTest::newRow("export the only space") << "Export to Downloads" << 1 << QStringList{"presented 0", "export A"};
        QTest::newRow("delete the only space") << "Delete…" << 1 << QStringList{};
    }
    // Uses the last space: B when there are two, A when there is one.
    void actionsThatClose() {
        QFETCH(QString, title);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        Owner owner(spaces(count));
        owner.switcher->showActions(owner.at(count - 1));
        const auto items = owner.switcher->actionItems();
        // Delete is the last row. It stays in the menu for a single space, dimmed, and running it
        // must still have no effect.
        QCOMPARE(items.last().isDimmed, count < 2);
        owner.run(title);
        QCOMPARE(owner.log, expected);
        // An empty expected log doubles as the sign that the panel should have stayed open.
        QCOMPARE(owner.switcher->fields().isPresented, expected.isEmpty());
    }

    // Unlike export and delete, a picked icon or colour keeps the panel open and goes straight to
    // the list, not back through the action menu.
    void pickingReturnsToTheOpenList() {
        Owner owner(spaces(2));
        owner.switcher->setMode(ModelMode::icons(owner.at(1)));
        owner.switcher->chooseIcon(owner.at(1), QStringLiteral("globe"));
        QCOMPARE(owner.switcher->mode(), ModelMode::list());
        owner.switcher->setMode(ModelMode::colors(owner.at(0)));
        owner.switcher->chooseColor(owner.at(0), QStringLiteral("ember"));
        QCOMPARE(owner.switcher->mode(), ModelMode::list());
        QCOMPARE(owner.log, (QStringList{"icon B globe", "color A ember"}));
        QVERIFY(owner.switcher->fields().isPresented);
    }

    // The mode holds only a space's id, so that space can disappear while its menu is showing. The
    // lookups must then come back empty rather than point at a lost entry.
    void aVanishedSpaceEmptiesTheMode() {
        Owner owner(spaces(2));
        owner.switcher->setMode(ModelMode::colors(owner.at(1)));
        // A working copy that is changed twice: first B goes and A stays, then A goes too.
        auto fields = owner.switcher->fields();
        fields.entries.removeLast();
        owner.switcher->setFields(fields);
        QVERIFY(!owner.switcher->modeEntry());
        QVERIFY(!owner.switcher->pickerBackItem());
        // The id of A is read here, while the model still has the entry.
        owner.switcher->setMode(ModelMode::actions(owner.at(0)));
        fields.entries.clear();
        owner.switcher->setFields(fields);
        QVERIFY(owner.switcher->actionItems().isEmpty());
        // Reopening starts in the list.
        owner.setPresented(false);
        owner.setPresented(true);
        QCOMPARE(owner.switcher->mode(), ModelMode::list());
    }

    // The text is passed on exactly as typed, with outer and repeated spaces. Blank and unchanged
    // names are reported too, so deciding what to do with them is left to the owner.
    void renameReportsOnceWithTheTypedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("changed") << "  Deep   work ";
        QTest::newRow("blank") << "";
        QTest::newRow("unchanged") << "B";
    }
    // Return commits the name, and the field then loses focus and commits again. The first call
    // ends the rename, so the second finds nothing to report.
    void renameReportsOnceWithTheTypedText() {
        QFETCH(QString, typed);
        Owner owner(spaces(2));
        // The spy is connected before the rename starts, so that a signal sent too early would be
        // counted by the zero check below.
        QSignalSpy focus(owner.switcher.get(), &SpaceSwitcherModel::renameFocusRequested);
        owner.switcher->startRename(owner.at(1));
        QCOMPARE(focus.size(), 0);  // the field gets the keyboard on the next turn
        // Turns the event loop until the signal arrives. The manual clock is not advanced for it.
        QTRY_COMPARE(focus.size(), 1);
        owner.switcher->setDraftName(typed);
        owner.switcher->commitRename(owner.at(1));  // Return
        owner.switcher->commitRename(owner.at(1));  // the focus loss it causes
        QCOMPARE(owner.log, QStringList{"rename B [" + typed + "]"});
        QVERIFY(!owner.switcher->renamingID());
        QVERIFY(owner.switcher->fields().isPresented);
    }

    // Escape and closing the panel both drop the draft. The commit that follows each of them
    // stands for the late focus loss and must not bring the rename back.
    void renameCancelledOrDroppedReportsNothing() {
        Owner owner(spaces(2));
        owner.switcher->startRename(owner.at(0));
        owner.switcher->setDraftName(QStringLiteral("Lost"));
        owner.switcher->cancelRename();              // Escape
        owner.switcher->commitRename(owner.at(0));   // the focus loss after it
        QVERIFY(!owner.switcher->renamingID());
        owner.switcher->startRename(owner.at(1));
        owner.setPresented(false);                // closing the panel
        owner.switcher->commitRename(owner.at(1));
        QVERIFY(!owner.switcher->renamingID());
        QVERIFY(owner.log.isEmpty());
    }

    // The reverse order of the test above that clicks during a rename: here the close is already
    // scheduled when the rename begins.
    void aRenameKeepsThePanelOpenAfterAClick() {
        Owner owner(spaces(2));
        owner.switcher->handleRowClick(owner.at(1), 1);
        owner.switcher->startRename(owner.at(0));
        clock->advance(1);
        QVERIFY(owner.switcher->fields().isPresented);
    }

    // A keyboard choice closes without the click delay, which is why the clock is never advanced
    // here. The active space again gives no select entry.
    void keyboardSelection() {
        Owner owner(spaces(2));
        owner.switcher->selectFromKeyboard(owner.at(1));
        QCOMPARE(owner.log, (QStringList{"select B", "presented 0"}));
        owner.setPresented(true);
        // Cleared after reopening, so that only the second choice is left in the log.
        owner.log.clear();
        owner.switcher->selectFromKeyboard(owner.at(0));
        QCOMPARE(owner.log, QStringList{"presented 0"});
    }

    // The numbers fit rows 40 apart, with the offset rounded to the nearest slot from row 1. An
    // offset of 19 is under half a row and stays, 20 is half and moves one, and 60 is one and a
    // half and moves two, to slot 3. Both directions behave alike, and the result is held within
    // slots 0 to 3.
    void dropTarget_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("target");
        QTest::newRow("19 keeps the slot") << 19.0 << 1;
        QTest::newRow("20 takes the next") << 20.0 << 2;
        QTest::newRow("60 moves two") << 60.0 << 3;
        QTest::newRow("-19 keeps the slot") << -19.0 << 1;
        QTest::newRow("-20 takes the previous") << -20.0 << 0;
        QTest::newRow("far down clamps") << 900.0 << 3;
        QTest::newRow("far up clamps") << -900.0 << 0;
    }
    void dropTarget() {
        QFETCH(double, offset);
        QFETCH(int, target);
        Owner owner(spaces(4));
        // Without a drag there is no target at all, which differs from a target equal to the row's
        // own slot.
        QVERIFY(!owner.switcher->dropTargetIndex());
        owner.switcher->dragChanged(owner.at(1), offset);
        QVERIFY(owner.switcher->draggingID() == owner.at(1));
        QVERIFY(owner.switcher->dropTargetIndex() == target);
    }

    // The dragged row follows the pointer, and the rows between its old and new slot make room by
    // one row height of 40. Row 1 moved by 80 aims at slot 3, so rows 2 and 3 go up by 40 and row
    // 0 stays. An offset of 10 does not reach another slot, so no other row moves.
    void displacementWhileDragging_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QList<double>>("displacements");
        QTest::newRow("second down 80") << 1 << 80.0 << QList<double>{0, 80, -40, -40};
        QTest::newRow("fourth up 80") << 3 << -80.0 << QList<double>{0, 40, 40, -80};
        QTest::newRow("first down 10") << 0 << 10.0 << QList<double>{10, 0, 0, 0};
    }
    void displacementWhileDragging() {
        QFETCH(int, from);
        QFETCH(double, offset);
        QFETCH(QList<double>, displacements);
        Owner owner(spaces(4));
        owner.switcher->dragChanged(owner.at(from), offset);
        // Drags on other rows change nothing while one is in progress.
        owner.switcher->dragChanged(owner.at(from == 0 ? 1 : 0), 200);
        for (int i = 0; i < 4; ++i) QCOMPARE(owner.switcher->rowDisplacement(i), displacements[i]);
    }

    // Follows a drop from the first movement to the report. The move is held back until the spring
    // has settled, so the owner does not reorder the list while the row is still travelling.
    void dropMovesAfterTheSpring() {
        Owner owner(spaces(4));
        owner.switcher->dragChanged(owner.at(1), 30);
        owner.switcher->dragChanged(owner.at(1), 70);
        // The first change starts the drag and also reaches slot 2, since 30 is over half a row,
        // which gives two pulses. The second reaches slot 3 and adds one.
        QCOMPARE(haptics.performed, (QList<HapticPattern>{HapticPattern::generic, HapticPattern::alignment,
                                                          HapticPattern::alignment}));
        owner.switcher->dragEnded(owner.at(1));
        // Mid-flight: the row is on its way to the fourth slot, nothing reported yet.
        clock->advance(0.05);
        // The spring runs from the released offset of 70 to 80, exactly two rows of 40, where slot
        // 3 lies.
        QVERIFY(owner.switcher->dragOffset() > 70 && owner.switcher->dragOffset() < 80);
        QVERIFY(owner.switcher->draggingID() == owner.at(1));
        QVERIFY(owner.log.isEmpty());
        clock->advance(1);
        QCOMPARE(owner.log, QStringList{"move B D"});
        QVERIFY(!owner.switcher->draggingID());
        // The offset must return to zero along with the report, or the row would be shown
        // displaced from its new place.
        QCOMPARE(owner.switcher->dragOffset(), 0.0);
    }

    // There is no spring here, so the move is reported inside dragEnded and the clock stays still.
    // An offset of -50 is one row up, from D's slot to C's.
    void dropUnderReducedMotionMovesAtOnce() {
        Appearance::current().setReduceMotion(true);
        Owner owner(spaces(4));
        owner.switcher->dragChanged(owner.at(3), -50);
        owner.switcher->dragEnded(owner.at(3));
        QCOMPARE(owner.log, QStringList{"move D C"});
        QVERIFY(!owner.switcher->draggingID());
    }

    // An offset of 15 is less than half of 40, so the target is still slot 1. The drag state must
    // be cleared all the same, although there is nothing to report.
    void dropAtTheStartSlotReportsNoMove() {
        Owner owner(spaces(3));
        owner.switcher->dragChanged(owner.at(1), 15);
        owner.switcher->dragEnded(owner.at(1));
        clock->advance(1);
        QVERIFY(owner.log.isEmpty());
        QVERIFY(!owner.switcher->draggingID());
        QCOMPARE(owner.switcher->dragOffset(), 0.0);
        // The drag did cancel the click's close, though.
        QVERIFY(owner.switcher->fields().isPresented);
    }

    // Covers shortcut labels and highlight strengths. Labels take a row index from zero, so index
    // 8 is the ninth row and index 9 has none. The second argument of rowHighlight is the selected
    // row's id as text, or nothing.
    void rowLooks() {
        Owner owner(spaces(3));
        QCOMPARE(SpaceSwitcherModel::shortcutLabel(0), std::optional<QString>(QStringLiteral("Ctrl+1")));
        QCOMPARE(SpaceSwitcherModel::shortcutLabel(8), std::optional<QString>(QStringLiteral("Ctrl+9")));
        QVERIFY(!SpaceSwitcherModel::shortcutLabel(9));
        const QString b = uuid::text(owner.at(1));
        QCOMPARE(owner.switcher->rowHighlight(owner.at(1), std::nullopt), 0.0);
        owner.switcher->hoverEntered(b);
        QCOMPARE(owner.switcher->rowHighlight(owner.at(1), b), 0.1);  // hovered and selected: one highlight
        owner.switcher->hoverEntered(uuid::text(owner.at(2)));
        // When the pointer moves between rows, the leave of the old row can arrive after the enter
        // of the new one. It may only clear a hover that is still its own.
        owner.switcher->hoverLeft(b);  // a newer hover stays
        QVERIFY(owner.switcher->hovered() == uuid::text(owner.at(2)));
        QCOMPARE(owner.switcher->rowHighlight(owner.at(1), b), 0.1);
        owner.switcher->dragChanged(owner.at(1), 8);
        // The drag strength replaces the 0.1 for selection and is not added to it.
        QCOMPARE(owner.switcher->rowHighlight(owner.at(1), b), 0.14);
    }
};

QUILLORY_TEST_MAIN(SpaceSwitcherModelTest)
#include "tst_space_switcher_model.moc"
