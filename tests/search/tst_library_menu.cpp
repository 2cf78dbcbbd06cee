/*
 * Clicks and types at a LibraryMenu and compares the host's log, the rows' contents and the size
 * hint with what is expected, then saves pictures of it in light and dark. The host builds the
 * menu from fields and answers its requests to open or close by writing the flag back through
 * setFields, so a test can read the outcome from the log and from the menu's fields alike. A
 * manual clock is installed before each test and taken out after it.
 */
#include "PopoverGrab.h"
#include "support/TestSupport.h"

#include "search/LibraryMenu.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/MenuRow.h"

#include <QtTest>

using namespace quillory;

namespace {

// Plays the window: holds the open flag the menu writes and records the actions in order.
struct Host {
    QStringList log;
    std::unique_ptr<LibraryMenu> menu;

    explicit Host(bool presented, bool enabled = true, int deleted = 0, QString account = {}) {
        LibraryMenu::Fields fields;
        fields.isPresented = presented;
        fields.isEnabled = enabled;
        fields.recentlyDeletedCount = deleted;
        fields.accountName = std::move(account);
        // `menu` is assigned once the LibraryMenu constructor has returned, so this must not be
        // called during construction. A bool goes through arg as a number, which gives "presented
        // 1" and "presented 0".
        fields.setPresented = [this](bool open) {
            log << QStringLiteral("presented %1").arg(open);
            auto next = menu->fields();
            next.isPresented = open;
            menu->setFields(next);
        };
        fields.onShowAccount = [this] { log << QStringLiteral("account"); };
        fields.onShowRecentlyDeleted = [this] { log << QStringLiteral("deleted"); };
        fields.onSignOut = [this] { log << QStringLiteral("sign out"); };
        menu = std::make_unique<LibraryMenu>(fields);
        // The hint depends on the open flag, so the size fits the state the host was made with.
        menu->resize(menu->sizeHint());
        menu->show();
    }
};

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

}  // namespace

class LibraryMenuTest : public QObject {
    Q_OBJECT
    ManualClock clock;

private slots:
    void init() { KitClock::setCurrent(&clock); }
    // Runs after each data row, a failed one included, so a dark override set by one row does not
    // reach the next.
    void cleanup() {
        KitClock::setCurrent(nullptr);
        Appearance::current().setDarkOverride(std::nullopt);
    }

    void rowsCloseThenRun_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("action");
        QTest::newRow("account") << 0 << "account";
        QTest::newRow("recently deleted") << 1 << "deleted";
        QTest::newRow("sign out") << 2 << "sign out";
    }
    void rowsCloseThenRun() {
        QFETCH(int, row);
        QFETCH(QString, action);
        Host host(true);
        click(host.menu->rows().at(row));
        // The close request comes first, and the host writes the flag back at once, so the action
        // runs with the menu already marked closed.
        QCOMPARE(host.log, (QStringList{"presented 0", action}));
        QVERIFY(!host.menu->fields().isPresented);
    }

    // Counts of zero or less give no text. An empty account name falls back to "Account", while
    // any other is shown as given, spaces included.
    void rowsShowTheCountAndTheAccount_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("countText");
        QTest::addColumn<QString>("accountTitle");
        QTest::newRow("nothing deleted, no account") << 0 << "" << "" << "Account";
        QTest::newRow("negative counts show nothing") << -3 << "" << "" << "Account";
        QTest::newRow("one") << 1 << "Ada Lovelace" << "1" << "Ada Lovelace";
        QTest::newRow("no grouping") << 1234 << "  Ada  " << "1234" << "  Ada  ";
    }
    void rowsShowTheCountAndTheAccount() {
        QFETCH(int, count);
        QFETCH(QString, account);
        QFETCH(QString, countText);
        QFETCH(QString, accountTitle);
        Host host(true, true, count, account);
        const auto rows = host.menu->rows();
        // Three rows: Settings… lives in the application menu and the palette.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->fields().title, accountTitle);
        QCOMPARE(rows[1]->fields().title, QStringLiteral("Recently Deleted"));
        const auto trailing = rows[1]->fields().trailing;
        // A missing trailing part and one with an empty value both read as an empty text here, so
        // either passes for a count of zero.
        QCOMPARE(trailing ? trailing->value : QString(), countText);
        QCOMPARE(rows[2]->fields().title, QStringLiteral("Sign Out"));
    }

    // A click asks for the opposite of the current flag: closed logs "presented 1", open logs
    // "presented 0".
    void buttonToggles_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("presented");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("opens") << true << false << QStringList{"presented 1"};
        QTest::newRow("closes") << true << true << QStringList{"presented 0"};
        QTest::newRow("disabled ignores clicks") << false << false << QStringList{};
    }
    void buttonToggles() {
        QFETCH(bool, enabled);
        QFETCH(bool, presented);
        QFETCH(QStringList, expected);
        Host host(presented, enabled);
        GlassRoundButton* button = host.menu->button();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->circleRect().center().toPoint());
        QCOMPARE(host.log, expected);
    }

    void keyboard() {
        Host host(true);
        QWidget* panel = host.menu->findChild<QWidget*>("libraryMenuPanel");
        QTest::keyClick(panel, Qt::Key_Up);  // from no selection, Up takes the last row
        QTest::keyClick(panel, Qt::Key_Down);  // and stays there
        QTest::keyClick(panel, Qt::Key_Return);
        // With rows 0 to 2, Up from no selection takes 2, Down does not wrap round to 0, and
        // Return runs row 2, closing first as a click does.
        QCOMPARE(host.log, (QStringList{"presented 0", "sign out"}));
        host.log.clear();
        auto fields = host.menu->fields();
        // Return closed the menu, so it is opened again for Escape. The panel pointer found at the
        // start is still used, so the panel has to survive closing and reopening.
        fields.isPresented = true;
        host.menu->setFields(fields);
        QTest::keyClick(panel, Qt::Key_Escape);
        QCOMPARE(host.log, QStringList{"presented 0"});  // and nothing else
        // A new host starts without a selection, which lets Down be tested from nothing: it takes
        // row 0, and Up does not wrap round to 2.
        Host fresh(true);
        panel = fresh.menu->findChild<QWidget*>("libraryMenuPanel");
        QTest::keyClick(panel, Qt::Key_Down);  // the first row
        QTest::keyClick(panel, Qt::Key_Up);    // stays there
        QTest::keyClick(panel, Qt::Key_Return);
        QCOMPARE(fresh.log, (QStringList{"presented 0", "account"}));
    }

    // The hint is read again after the flag changes: 36 by 36 closed, then 260 by 185 open, from
    // 16 + 120 + 5 + 44. Another row of 40 would change that sum.
    void sizeFollowsThePanel() {
        Host host(false);
        QCOMPARE(host.menu->sizeHint(), QSize(36, 36));
        auto fields = host.menu->fields();
        fields.isPresented = true;
        host.menu->setFields(fields);
        QCOMPARE(host.menu->sizeHint().width(), 260);
        // Three rows, a divider, padding, lifted 44 points over the button.
        QCOMPARE(host.menu->sizeHint().height(), 16 + 3 * 40 + 5 + 44);
    }

    void grabs_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void grabs() {
        QFETCH(bool, dark);
        // Set before the host is made, so the menu is built under the chosen appearance; its own
        // dark flag is then set to match.
        Appearance::current().setDarkOverride(dark);
        Host host(true, true, 12, "Ada Lovelace");
        host.menu->setDark(dark);
        // The helper puts the menu under a temporary backdrop and hands it back afterwards. Left
        // there, it would be deleted with the backdrop and again by the host's unique_ptr.
        test::grabOnBackdrop(*host.menu, dark, QStringLiteral("library_menu_open_") + (dark ? "dark" : "light"));
    }
};

QUILLORY_TEST_MAIN(LibraryMenuTest)
#include "tst_library_menu.moc"
