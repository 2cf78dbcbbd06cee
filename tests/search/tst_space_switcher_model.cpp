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

using Mode = SpaceSwitcherModel::Mode;

SpaceEntry entry(const QString& name, std::optional<QString> icon = std::nullopt) {
    SpaceEntry result;
    result.id = uuid::random();
    result.name = name;
    result.file = SpaceEntry::fileName(result.id);
    result.icon = std::move(icon);
    return result;
}

QList<SpaceEntry> spaces(int count) {
    QList<SpaceEntry> entries;
    for (int i = 0; i < count; ++i) entries.append(entry(QString(QChar(u'A' + i))));
    return entries;
}

// Plays the owner: holds the open flag the model writes and logs every callback in order.
struct Owner {
    QStringList log;
    std::unique_ptr<SpaceSwitcherModel> model;

    explicit Owner(QList<SpaceEntry> entries, bool presented = true) {
        SpaceSwitcherModel::Fields fields;
        fields.entries = entries;
        fields.activeID = entries.isEmpty() ? std::nullopt : std::optional<QUuid>(entries.first().id);
        fields.isPresented = presented;
        fields.setPresented = [this](bool open) {
            log << QStringLiteral("presented %1").arg(open);
            setPresented(open);
        };
        fields.onSelect = [this](const QUuid& id) { log << "select " + name(id); };
        fields.onCreate = [this] { log << QStringLiteral("create"); };
        fields.onRename = [this](const QUuid& id, const QString& text) { log << "rename " + name(id) + " [" + text + "]"; };
        fields.onChangeIcon = [this](const QUuid& id, const QString& symbol) { log << "icon " + name(id) + " " + symbol; };
        fields.onChangeColor = [this](const QUuid& id, const QString& theme) { log << "color " + name(id) + " " + theme; };
        fields.onDelete = [this](const SpaceEntry& e) { log << "delete " + e.name; };
        fields.onExport = [this](const SpaceEntry& e) { log << "export " + e.name; };
        fields.onMove = [this](const QUuid& moved, const QUuid& onto) { log << "move " + name(moved) + " " + name(onto); };
        model = std::make_unique<SpaceSwitcherModel>(fields);
    }

    void setPresented(bool open) {
        auto next = model->fields();
        next.isPresented = open;
        model->setFields(next);
    }
    QString name(const QUuid& id) const {
        const SpaceEntry* found = model->entry(id);
        return found ? found->name : QStringLiteral("?");
    }
    QUuid at(int index) const { return model->fields().entries.at(index).id; }
    QStringList titles() const {
        QStringList result;
        for (const auto& item : model->actionItems()) result << item.title;
        return result;
    }
    void run(const QString& title) {
        for (const auto& item : model->actionItems())
            if (item.title == title) return item.action();
        QFAIL(qPrintable("no row " + title));
    }
};

}  // namespace

class SpaceSwitcherModelTest : public QObject {
    Q_OBJECT
    // Fresh for each test, so its times start at zero.
    std::unique_ptr<ManualClock> clock;
    HapticRecorder haptics;

private slots:
    void init() {
        clock = std::make_unique<ManualClock>();
        KitClock::setCurrent(clock.get());
        HapticPerformer::setCurrent(&haptics);
        haptics.performed.clear();
        Appearance::current().setReduceMotion(false);
    }
    void cleanup() {
        KitClock::setCurrent(nullptr);
        HapticPerformer::setCurrent(nullptr);
        Appearance::current().setReduceMotion(false);
    }

    void clicksCloseAfterTheDelay_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("another space") << 1 << QStringList{"select B", "presented 0"};
        QTest::newRow("the active space") << 0 << QStringList{"presented 0"};
    }
    void clicksCloseAfterTheDelay() {
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        Owner owner(spaces(3));
        owner.model->handleRowClick(owner.at(row), 1);
        clock->advance(0.34);
        QCOMPARE(owner.log, expected.mid(0, expected.size() - 1));
        QVERIFY(owner.model->isClosePending());
        clock->advance(0.01);
        QCOMPARE(owner.log, expected);
        QVERIFY(!owner.model->fields().isPresented);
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
    void pendingCloseIsCancelled() {
        QFETCH(QString, by);
        Owner owner(spaces(3));
        owner.model->handleRowClick(owner.at(1), 1);
        clock->advance(0.2);
        if (by == u"double click") owner.model->handleRowClick(owner.at(1), 2);
        else if (by == u"right click") owner.model->rightClickRow(owner.at(2));
        else if (by == u"drag start") owner.model->dragChanged(owner.at(2), 5);
        else if (by == u"newer click") owner.model->handleRowClick(owner.at(0), 1);
        else owner.setPresented(false), owner.setPresented(true);
        clock->advance(0.2);  // past the first click's 0.35 s
        QVERIFY(owner.model->fields().isPresented);
        if (by == u"newer click") {
            clock->advance(0.2);
            QVERIFY(!owner.model->fields().isPresented);
        }
    }

    void doubleClickRenamesAndStaysOpen() {
        Owner owner(spaces(2));
        owner.model->handleRowClick(owner.at(1), 1);
        owner.model->handleRowClick(owner.at(1), 2);
        clock->advance(1);
        QCOMPARE(owner.log, QStringList{"select B"});
        QVERIFY(owner.model->renamingID() == owner.at(1));
        QCOMPARE(owner.model->draftName(), QStringLiteral("B"));
        // Clicks on the row being renamed do nothing.
        owner.model->handleRowClick(owner.at(1), 1);
        clock->advance(1);
        QCOMPARE(owner.log, QStringList{"select B"});
    }

    void aClickWhileRenamingAnotherRowDoesNotClose() {
        Owner owner(spaces(2));
        owner.model->startRename(owner.at(0));
        owner.model->handleRowClick(owner.at(1), 1);
        clock->advance(1);
        QCOMPARE(owner.log, QStringList{"select B"});
        QVERIFY(owner.model->fields().isPresented);
    }

    void rightClicksOpenActionsOnlyFromTheList() {
        Owner owner(spaces(2));
        owner.model->rightClickRow(owner.at(1));
        QCOMPARE(owner.model->mode(), Mode::actions(owner.at(1)));
        owner.model->rightClickRow(owner.at(0));  // not from the action menu
        QCOMPARE(owner.model->mode(), Mode::actions(owner.at(1)));
        owner.model->setMode(Mode::list());
        owner.model->startRename(owner.at(0));
        owner.model->rightClickRow(owner.at(1));  // ignored during a rename
        QCOMPARE(owner.model->mode(), Mode::list());
        owner.setPresented(false);
        owner.model->rightClickRow(owner.at(1));  // nor while closed
        QCOMPARE(owner.model->mode(), Mode::list());
        // The accessibility action opens the menu whatever the state.
        owner.model->showActions(owner.at(0));
        QCOMPARE(owner.model->mode(), Mode::actions(owner.at(0)));
    }

    void actionRowsAndTheirWays() {
        Owner owner(spaces(2));
        owner.model->showActions(owner.at(1));
        QCOMPARE(owner.titles(), (QStringList{"B", "Rename", "Change Icon", "Change Color", "Export to Downloads",
                                              "Delete…"}));
        owner.run("Change Icon");
        QCOMPARE(owner.model->mode(), Mode::icons(owner.at(1)));
        QCOMPARE(owner.model->pickerBackItem()->title, QStringLiteral("Icon"));
        owner.model->pickerBackItem()->action();
        QCOMPARE(owner.model->mode(), Mode::actions(owner.at(1)));
        owner.run("Change Color");
        QCOMPARE(owner.model->pickerBackItem()->title, QStringLiteral("Color"));
        owner.model->pickerBackItem()->action();
        owner.run("B");  // the back row
        QCOMPARE(owner.model->mode(), Mode::list());
        QVERIFY(owner.log.isEmpty());

        owner.model->showActions(owner.at(1));
        owner.run("Rename");
        QCOMPARE(owner.model->mode(), Mode::list());
        QVERIFY(owner.model->renamingID() == owner.at(1));
    }

    void actionsThatClose_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("export") << "Export to Downloads" << 2 << QStringList{"presented 0", "export B"};
        QTest::newRow("delete") << "Delete…" << 2 << QStringList{"presented 0", "delete B"};
        QTest::newRow("export the only space") << "Export to Downloads" << 1 << QStringList{"presented 0", "export A"};
        QTest::newRow("delete the only space") << "Delete…" << 1 << QStringList{};
    }
    void actionsThatClose() {
        QFETCH(QString, title);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        Owner owner(spaces(count));
        owner.model->showActions(owner.at(count - 1));
        const auto items = owner.model->actionItems();
        QCOMPARE(items.last().isDimmed, count < 2);
        owner.run(title);
        QCOMPARE(owner.log, expected);
        QCOMPARE(owner.model->fields().isPresented, expected.isEmpty());
    }

    void pickingReturnsToTheOpenList() {
        Owner owner(spaces(2));
        owner.model->setMode(Mode::icons(owner.at(1)));
        owner.model->chooseIcon(owner.at(1), QStringLiteral("globe"));
        QCOMPARE(owner.model->mode(), Mode::list());
        owner.model->setMode(Mode::colors(owner.at(0)));
        owner.model->chooseColor(owner.at(0), QStringLiteral("ember"));
        QCOMPARE(owner.model->mode(), Mode::list());
        QCOMPARE(owner.log, (QStringList{"icon B globe", "color A ember"}));
        QVERIFY(owner.model->fields().isPresented);
    }

    void aVanishedSpaceEmptiesTheMode() {
        Owner owner(spaces(2));
        owner.model->setMode(Mode::colors(owner.at(1)));
        auto fields = owner.model->fields();
        fields.entries.removeLast();
        owner.model->setFields(fields);
        QVERIFY(!owner.model->modeEntry());
        QVERIFY(!owner.model->pickerBackItem());
        owner.model->setMode(Mode::actions(owner.at(0)));
        fields.entries.clear();
        owner.model->setFields(fields);
        QVERIFY(owner.model->actionItems().isEmpty());
        // Reopening starts in the list.
        owner.setPresented(false);
        owner.setPresented(true);
        QCOMPARE(owner.model->mode(), Mode::list());
    }

    void renameReportsOnceWithTheTypedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("changed") << "  Deep   work ";
        QTest::newRow("blank") << "";
        QTest::newRow("unchanged") << "B";
    }
    void renameReportsOnceWithTheTypedText() {
        QFETCH(QString, typed);
        Owner owner(spaces(2));
        QSignalSpy focus(owner.model.get(), &SpaceSwitcherModel::renameFocusRequested);
        owner.model->startRename(owner.at(1));
        QCOMPARE(focus.size(), 0);  // the field gets the keyboard on the next turn
        QTRY_COMPARE(focus.size(), 1);
        owner.model->setDraftName(typed);
        owner.model->commitRename(owner.at(1));  // Return
        owner.model->commitRename(owner.at(1));  // the focus loss it causes
        QCOMPARE(owner.log, QStringList{"rename B [" + typed + "]"});
        QVERIFY(!owner.model->renamingID());
        QVERIFY(owner.model->fields().isPresented);
    }

    void renameCancelledOrDroppedReportsNothing() {
        Owner owner(spaces(2));
        owner.model->startRename(owner.at(0));
        owner.model->setDraftName(QStringLiteral("Lost"));
        owner.model->cancelRename();              // Escape
        owner.model->commitRename(owner.at(0));   // the focus loss after it
        QVERIFY(!owner.model->renamingID());
        owner.model->startRename(owner.at(1));
        owner.setPresented(false);                // closing the panel
        owner.model->commitRename(owner.at(1));
        QVERIFY(!owner.model->renamingID());
        QVERIFY(owner.log.isEmpty());
    }

    void aRenameKeepsThePanelOpenAfterAClick() {
        Owner owner(spaces(2));
        owner.model->handleRowClick(owner.at(1), 1);
        owner.model->startRename(owner.at(0));
        clock->advance(1);
        QVERIFY(owner.model->fields().isPresented);
    }

    void keyboardSelection() {
        Owner owner(spaces(2));
        owner.model->selectFromKeyboard(owner.at(1));
        QCOMPARE(owner.log, (QStringList{"select B", "presented 0"}));
        owner.setPresented(true);
        owner.log.clear();
        owner.model->selectFromKeyboard(owner.at(0));
        QCOMPARE(owner.log, QStringList{"presented 0"});
    }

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
        QVERIFY(!owner.model->dropTargetIndex());
        owner.model->dragChanged(owner.at(1), offset);
        QVERIFY(owner.model->draggingID() == owner.at(1));
        QVERIFY(owner.model->dropTargetIndex() == target);
    }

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
        owner.model->dragChanged(owner.at(from), offset);
        // Drags on other rows change nothing while one is in progress.
        owner.model->dragChanged(owner.at(from == 0 ? 1 : 0), 200);
        for (int i = 0; i < 4; ++i) QCOMPARE(owner.model->rowDisplacement(i), displacements[i]);
    }

    void dropMovesAfterTheSpring() {
        Owner owner(spaces(4));
        owner.model->dragChanged(owner.at(1), 30);
        owner.model->dragChanged(owner.at(1), 70);
        QCOMPARE(haptics.performed, (QList<HapticPattern>{HapticPattern::generic, HapticPattern::alignment,
                                                          HapticPattern::alignment}));
        owner.model->dragEnded(owner.at(1));
        // Mid-flight: the row is on its way to the fourth slot, nothing reported yet.
        clock->advance(0.05);
        QVERIFY(owner.model->dragOffset() > 70 && owner.model->dragOffset() < 80);
        QVERIFY(owner.model->draggingID() == owner.at(1));
        QVERIFY(owner.log.isEmpty());
        clock->advance(1);
        QCOMPARE(owner.log, QStringList{"move B D"});
        QVERIFY(!owner.model->draggingID());
        QCOMPARE(owner.model->dragOffset(), 0.0);
    }

    void dropUnderReducedMotionMovesAtOnce() {
        Appearance::current().setReduceMotion(true);
        Owner owner(spaces(4));
        owner.model->dragChanged(owner.at(3), -50);
        owner.model->dragEnded(owner.at(3));
        QCOMPARE(owner.log, QStringList{"move D C"});
        QVERIFY(!owner.model->draggingID());
    }

    void dropAtTheStartSlotReportsNoMove() {
        Owner owner(spaces(3));
        owner.model->dragChanged(owner.at(1), 15);
        owner.model->dragEnded(owner.at(1));
        clock->advance(1);
        QVERIFY(owner.log.isEmpty());
        QVERIFY(!owner.model->draggingID());
        QCOMPARE(owner.model->dragOffset(), 0.0);
        // The drag did cancel the click's close, though.
        QVERIFY(owner.model->fields().isPresented);
    }

    void rowLooks() {
        Owner owner(spaces(3));
        QCOMPARE(SpaceSwitcherModel::shortcutLabel(0), std::optional<QString>(QStringLiteral("Ctrl+1")));
        QCOMPARE(SpaceSwitcherModel::shortcutLabel(8), std::optional<QString>(QStringLiteral("Ctrl+9")));
        QVERIFY(!SpaceSwitcherModel::shortcutLabel(9));
        const QString b = uuid::text(owner.at(1));
        QCOMPARE(owner.model->rowHighlight(owner.at(1), std::nullopt), 0.0);
        owner.model->hoverEntered(b);
        QCOMPARE(owner.model->rowHighlight(owner.at(1), b), 0.1);  // hovered and selected: one highlight
        owner.model->hoverEntered(uuid::text(owner.at(2)));
        owner.model->hoverLeft(b);  // a newer hover stays
        QVERIFY(owner.model->hovered() == uuid::text(owner.at(2)));
        QCOMPARE(owner.model->rowHighlight(owner.at(1), b), 0.1);
        owner.model->dragChanged(owner.at(1), 8);
        QCOMPARE(owner.model->rowHighlight(owner.at(1), b), 0.14);
    }
};

QUILLORY_TEST_MAIN(SpaceSwitcherModelTest)
#include "tst_space_switcher_model.moc"
