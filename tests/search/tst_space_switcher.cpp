#include "PopoverGrab.h"
#include "support/TestSupport.h"

#include "model/Uuid.h"
#include "model/space/SpaceIcons.h"
#include "search/SpaceSwitcher.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/MenuRow.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QtTest>

using namespace quillory;

namespace {

SpaceEntry entry(const QString& name, std::optional<QString> icon = std::nullopt,
                 std::optional<QString> color = std::nullopt) {
    SpaceEntry result;
    result.id = uuid::random();
    result.name = name;
    result.file = SpaceEntry::fileName(result.id);
    result.icon = std::move(icon);
    result.color = std::move(color);
    return result;
}

// Plays the window: holds the open flag the switcher writes and records every callback in order.
struct Host {
    QStringList log;
    std::unique_ptr<SpaceSwitcher> switcher;

    explicit Host(QList<SpaceEntry> entries, bool presented = true, bool enabled = true) {
        SpaceSwitcher::Fields fields;
        fields.entries = entries;
        fields.activeID = entries.isEmpty() ? std::nullopt : std::optional<QUuid>(entries.first().id);
        fields.isPresented = presented;
        fields.isEnabled = enabled;
        fields.setPresented = [this](bool open) {
            log << QStringLiteral("presented %1").arg(open);
            auto next = switcher->fields();
            next.isPresented = open;
            switcher->setFields(next);
        };
        fields.onSelect = [this](const QUuid& id) { log << "select " + name(id); };
        fields.onCreate = [this] { log << QStringLiteral("create"); };
        fields.onRename = [this](const QUuid& id, const QString& text) { log << "rename " + name(id) + " [" + text + "]"; };
        fields.onChangeIcon = [this](const QUuid& id, const QString& symbol) { log << "icon " + name(id) + " " + symbol; };
        fields.onChangeColor = [this](const QUuid& id, const QString& theme) { log << "color " + name(id) + " " + theme; };
        fields.onDelete = [this](const SpaceEntry& e) { log << "delete " + e.name; };
        fields.onExport = [this](const SpaceEntry& e) { log << "export " + e.name; };
        switcher = std::make_unique<SpaceSwitcher>(fields);
        switcher->resize(switcher->sizeHint());
        switcher->show();
    }

    QString name(const QUuid& id) const {
        for (const SpaceEntry& e : switcher->fields().entries)
            if (e.id == id) return e.name;
        return QStringLiteral("?");
    }
    const SpaceEntry& at(int index) const { return switcher->fields().entries.at(index); }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
};

QAction* action(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* inner = action(a->menu(), text)) return inner;
    }
    return nullptr;
}

}  // namespace

class SpaceSwitcherTest : public QObject {
    Q_OBJECT
    ManualClock clock;

private slots:
    void init() { KitClock::setCurrent(&clock); }
    void cleanup() {
        KitClock::setCurrent(nullptr);
        Appearance::current().setDarkOverride(std::nullopt);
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
        Host host({entry("Home"), entry("Work"), entry("Travel")});
        host.click(host.switcher->rowFor(host.at(row).id));
        // The list stays a moment so the choice is seen, then closes.
        QCOMPARE(host.log, expected.mid(0, expected.size() - 1));
        clock.advance(0.35);
        QCOMPARE(host.log, expected);
        QVERIFY(!host.switcher->fields().isPresented);
    }

    void pillToggles_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("presented");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("opens") << true << false << QStringList{"presented 1"};
        QTest::newRow("closes") << true << true << QStringList{"presented 0"};
        QTest::newRow("disabled ignores clicks") << false << false << QStringList{};
    }
    void pillToggles() {
        QFETCH(bool, enabled);
        QFETCH(bool, presented);
        QFETCH(QStringList, expected);
        Host host({entry("Home")}, presented, enabled);
        QWidget* pill = host.switcher->childAt(host.switcher->pillRect().center());
        QVERIFY(pill);
        host.click(pill);
        QCOMPARE(host.log, expected);
    }

    void sizeFollowsThePanelAndAsksForLayout() {
        Host host({entry("Home"), entry("Work")}, false);
        QCOMPARE(host.switcher->sizeHint(), QSize(104, 36));
        struct Watcher : QObject {
            int requests = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::LayoutRequest) ++requests;
                return false;
            }
        } watcher;
        QWidget window;
        host.switcher->setParent(&window);
        auto release = qScopeGuard([&] { host.switcher->setParent(nullptr); });
        host.switcher->show();
        window.show();  // Qt posts layout requests only to visible parents
        window.installEventFilter(&watcher);
        host.switcher->setFields(host.switcher->fields());  // nothing changed: no layout request
        QCoreApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
        QCOMPARE(watcher.requests, 0);
        auto fields = host.switcher->fields();
        fields.isPresented = true;
        host.switcher->setFields(fields);
        QCoreApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
        QCOMPARE(watcher.requests, 1);
        // Two spaces, a divider and "New Space" in a padded panel lifted 44 points over the pill.
        QCOMPARE(host.switcher->sizeHint(), QSize(260, 2 * 40 + 61 + 44));
        fields.entries.append(entry("Travel"));
        host.switcher->setFields(fields);
        QCOMPARE(host.switcher->sizeHint().height(), 3 * 40 + 61 + 44);
    }

    void newSpaceRowClosesThenCreates() {
        Host host({entry("Home")});
        host.click(host.switcher->newSpaceRow());
        QCOMPARE(host.log, (QStringList{"presented 0", "create"}));
    }

    void keyboardReturnSelectsAtOnce() {
        Host host({entry("Home"), entry("Work")});
        QWidget* panel = host.switcher->findChild<QWidget*>("spaceSwitcherPanel");
        QTest::keyClick(panel, Qt::Key_Down);
        QTest::keyClick(panel, Qt::Key_Down);
        QTest::keyClick(panel, Qt::Key_Return);
        QCOMPARE(host.log, (QStringList{"select Work", "presented 0"}));
        host.log.clear();
        auto fields = host.switcher->fields();
        fields.isPresented = true;
        host.switcher->setFields(fields);
        QTest::keyClick(panel, Qt::Key_Escape);
        QCOMPARE(host.log, QStringList{"presented 0"});
    }

    void renameReportsTheTypedTextOnce() {
        Host host({entry("Home"), entry("Work")});
        const QUuid work = host.at(1).id;
        host.switcher->beginRename(work);
        QLineEdit* editor = host.switcher->renameEditor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Work"));
        // A refresh of the entries from the window keeps the field and what was typed.
        editor->setText(QStringLiteral("  Deep   work "));
        host.switcher->setFields(host.switcher->fields());
        auto fields = host.switcher->fields();
        fields.entries[0].name = QStringLiteral("Home 2");
        host.switcher->setFields(fields);
        QCOMPARE(host.switcher->renameEditor(), editor);
        QCOMPARE(editor->text(), QStringLiteral("  Deep   work "));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(host.log, QStringList{"rename Work [  Deep   work ]"});
        QVERIFY(!host.switcher->renameEditor());
        QVERIFY(host.switcher->fields().isPresented);
    }

    void renameCancelledOrDroppedReportsNothing() {
        Host host({entry("Home"), entry("Work")});
        host.switcher->beginRename(host.at(0).id);
        QTest::keyClick(host.switcher->renameEditor(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(host.log.isEmpty());
        QVERIFY(host.switcher->fields().isPresented);  // Escape left the field, not the list

        host.switcher->beginRename(host.at(1).id);
        host.switcher->renameEditor()->setText(QStringLiteral("Lost"));
        auto fields = host.switcher->fields();
        fields.isPresented = false;
        host.switcher->setFields(fields);
        QCoreApplication::processEvents();
        QVERIFY(host.log.isEmpty());
        QVERIFY(!host.switcher->renamingID());
    }

    void doubleClickRenamesAndKeepsTheListOpen() {
        Host host({entry("Home"), entry("Work")});
        QAbstractButton* row = host.switcher->rowFor(host.at(1).id);
        host.click(row);
        QTest::mouseDClick(row, Qt::LeftButton, {}, row->rect().center());
        clock.advance(1);
        QCOMPARE(host.log, QStringList{"select Work"});
        QVERIFY(host.switcher->renameEditor());
    }

    void menuActions_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("icon") << "globe" << QStringList{"icon Work globe"};
        QTest::newRow("colour") << "ember" << QStringList{"color Work ember"};
        QTest::newRow("export") << "Export to Downloads" << QStringList{"presented 0", "export Work"};
        QTest::newRow("delete") << "Delete…" << QStringList{"presented 0", "delete Work"};
    }
    void menuActions() {
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        Host host({entry("Home"), entry("Work", "globe", "ember")});
        std::unique_ptr<QMenu> menu(host.switcher->makeMenu(host.at(1), nullptr));
        if (auto* cell = menu->findChild<QAbstractButton*>(title)) {
            QVERIFY(cell->isChecked());  // the current icon and colour are marked
            QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        } else {
            QAction* chosen = action(menu.get(), title);
            QVERIFY(chosen);
            chosen->trigger();
        }
        QCOMPARE(host.log, expected);
    }

    void menuOffersEveryIconAndTheme() {
        Host host({entry("Home", "not-a-symbol", "not-a-theme")});
        std::unique_ptr<QMenu> menu(host.switcher->makeMenu(host.at(0), nullptr));
        const auto checked = [](QMenu* submenu) {
            QStringList values;
            for (auto* cell : submenu->findChildren<QAbstractButton*>())
                if (cell->isChecked()) values << cell->objectName();
            return values;
        };
        QMenu* icons = action(menu.get(), "Change Icon")->menu();
        QMenu* colors = action(menu.get(), "Change Color")->menu();
        QCOMPARE(icons->findChildren<QAbstractButton*>().size(), 20);
        QCOMPARE(colors->findChildren<QAbstractButton*>().size(), 11);
        // Unknown values show the defaults as current.
        QCOMPARE(checked(icons), QStringList{"square.3.layers.3d"});
        QCOMPARE(checked(colors), QStringList{"lagoon"});
        QCOMPARE(SpaceSwitcher::symbolFor(&host.at(0)), QStringLiteral("square.3.layers.3d"));
        QCOMPARE(SpaceSwitcher::symbolFor(nullptr), QStringLiteral("square.3.layers.3d"));
        // The last space cannot be deleted.
        QAction* remove = action(menu.get(), "Delete…");
        QVERIFY(!remove->isEnabled());
        remove->trigger();
        QVERIFY(host.log.isEmpty());
    }

    void grabs_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void grabs() {
        QFETCH(bool, dark);
        Appearance::current().setDarkOverride(dark);
        QList<SpaceEntry> entries{entry("Home", "house"), entry("Work", "briefcase", "dusk"),
                                  entry("A very long space name that does not fit", "globe"), entry("Reading", "book")};
        Host host(entries);
        host.switcher->setDark(dark);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        test::grabOnBackdrop(*host.switcher, dark, "space_switcher_open_" + suffix);
        host.switcher->beginRename(entries[3].id);
        test::grabOnBackdrop(*host.switcher, dark, "space_switcher_renaming_" + suffix);
        auto fields = host.switcher->fields();
        fields.isPresented = false;
        host.switcher->setFields(fields);
        test::grabOnBackdrop(*host.switcher, dark, "space_switcher_closed_" + suffix);
        std::unique_ptr<QMenu> menu(host.switcher->makeMenu(entries[1], nullptr));
        test::saveGrab(*menu, "space_switcher_menu_" + suffix);
        test::saveGrab(*action(menu.get(), "Change Icon")->menu(), "space_switcher_icons_" + suffix);
        test::saveGrab(*action(menu.get(), "Change Color")->menu(), "space_switcher_colors_" + suffix);
    }
};

QUILLORY_TEST_MAIN(SpaceSwitcherTest)
#include "tst_space_switcher.moc"
