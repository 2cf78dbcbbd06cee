/*
 * Runs the assembled application inside the test process and checks its menu bar, its settings
 * window and the channel between two starts. Menu tests follow one path: triggering an action
 * captures a command event, then calls the handler installed on the delegate, so a handler that
 * reads the newest event proves the order. Settings tests set the state of an account, a settings
 * store or an updater and read it back from named child widgets. The captured events, the link
 * opener, the open note editor and the PDF find hook are shared across tests, so event checks
 * count from a starting point or read the newest event, and replaced hooks are put back.
 */
#include "AppTestSupport.h"
#include "account/Account.h"
#include "app/InstanceChannel.h"
#include "support/AnotherStart.h"
#include "app/QuilloryApp.h"
#include "window/MainWindow.h"
#include "app/SettingsWindow.h"
#include "app/Updates.h"
#include "feedback/FeedbackBoard.h"
#include "notes/editor/NoteEditorController.h"
#include "platform/AnalyticsEvent.h"
#include "platform/AppSettings.h"
#include "platform/EditorHooks.h"
#include "platform/MakerPages.h"
#include "platform/Workspace.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QVBoxLayout>

using namespace quillory;

namespace {

// One menu row as text. The defaulted comparison covers both fields, so a list of rows can be
// compared in one step, order included.
struct MenuItem {
    QString title;
    QString shortcut;
    bool operator==(const MenuItem&) const = default;
};

// Lists the items menu by menu, in display order, which menuTable() relies on. Each top-level
// entry must have a menu, since menu() is used without a check. The walk goes one level deep: a
// submenu would appear as a single item.
QList<QAction*> menuActions(QMenuBar& bar) {
    QList<QAction*> actions;
    for (QAction* menu : bar.actions())
        for (QAction* action : menu->menu()->actions())
            if (!action->isSeparator()) actions.append(action);
    return actions;
}

// Matches the exact text, so an ampersand must be doubled and the ellipsis must be the single
// character. Callers use the result without a null check, so pass titles that menuTable() lists.
QAction* menuAction(QMenuBar& bar, const QString& title) {
    for (QAction* action : menuActions(bar))
        if (action->text() == title) return action;
    return nullptr;
}

// The command and source of the newest captured event, as "command via".
QString lastCommandRun() {
    // Looks at the newest event alone: if anything else was captured after the command, the result
    // is empty and a comparison with a command fails. Choosing Save Now from the menu gives
    // "save_now menu".
    const auto& events = AnalyticsClient::shared().pendingEvents();
    if (events.isEmpty() || events.last()[u"event"].toString() != u"quillory_command_run") return {};
    const QJsonObject properties = events.last()[u"properties"].toObject();
    return properties[u"command"].toString() + u' ' + properties[u"via"].toString();
}

// A note editor's text view, as far as the menu bar sees it.
class FakeNoteTextView : public QLineEdit, public NoteTextViewFocus {
public:
    // The test flips this to turn the focused view from a note's editor into a sticky's without
    // moving the focus.
    bool editsNote() const override { return note; }
    // Keeps the argument of each call, so a test sees both how many link edits began and of which
    // sort: false is a web link.
    void beginLinkEdit(bool noteLink) override { linkEdits.append(noteLink); }
    bool usesFindBar() const override { return true; }
    void showFindInterface() override { ++findBars; }

    bool note = true;
    QList<bool> linkEdits;
    int findBars = 0;
};

// Searches the whole tree below the parent by object name. The result is null when the name is
// missing or belongs to a widget of another type, and most callers use it unchecked, so renaming a
// widget in the settings window means renaming it here.
template <class T>
T* child(QWidget& parent, const char* name) {
    return parent.findChild<T*>(QLatin1StringView(name));
}

}  // namespace

class AppShellTest : public QObject {
    Q_OBJECT

    QList<QUrl> opened_;
    // Stands in for the network in the update tests: it lists the feeds asked for and holds a
    // check open until answer() is called. It lives as long as the test object, so a test that
    // counts feeds clears the list first.
    test::FakeReader reader_;

private slots:
    // Qt Test calls this once before the first test. menuItemsSendTheirEventFirst() also calls it
    // by hand to get the recording opener back, so it must stay repeatable.
    void initTestCase() {
        test::captureEvents();
        workspace::setOpener([this](const QUrl& url) {
            opened_.append(url);
            return true;
        });
    }
    // Runs before each test and each data row. Emptying the default settings store puts the
    // switches back to their unwritten state, so a toggle clicked in one test doesn't change the
    // next. Captured events are not cleared here.
    void init() {
        opened_.clear();
        AppSettings().store().clear();
    }

    void menuTable();
    void menuItemsSendTheirEventFirst();
    void shiftedShortcutsFire_data();
    void shiftedShortcutsFire();
    void checkForUpdatesFollowsCanCheck();
    void searchAndFindRouting();
    void settingsAccountRows_data();
    void settingsAccountRows();
    void settingsToggles();
    void settingsCheckNowAndSize();
    void startsWithWindowsAndGrabs();
    void instanceHandOff();
};

void AppShellTest::menuTable() {
    QuilloryApp app;
    // The order counts: rows run through File, Edit, View and Help from top to bottom. An empty
    // string means the item has no shortcut.
    const QList<MenuItem> expected{
        {"New Note", "Ctrl+N"}, {"New Space", "Ctrl+Shift+N"}, {"Quick Sticky", ""}, {"Save Now", "Ctrl+S"},
        {"Recently Deleted…", "Ctrl+Shift+Backspace"}, {"Print Note…", "Ctrl+P"}, {"Export Note as PDF", "Ctrl+Alt+P"},
        {"Settings…", "Ctrl+,"}, {"Quit Quillory", "Ctrl+Q"},
        {"Undo", "Ctrl+Z"}, {"Redo", "Ctrl+Shift+Z"}, {"Cut", "Ctrl+X"}, {"Copy", "Ctrl+C"}, {"Paste", "Ctrl+V"},
        {"Delete", "Del"}, {"Select All", "Ctrl+A"}, {"Search Everything…", "Ctrl+K"}, {"Find…", "Ctrl+F"},
        {"Zoom In", "Ctrl+="}, {"Zoom Out", "Ctrl+-"}, {"Show All Cards", "Ctrl+0"}, {"Actual Size", "Ctrl+Shift+0"},
        {"Zoom to Selection", "Ctrl+Shift+2"}, {"Focus Mode", "Ctrl+Shift+F"}, {"Next Space", "Ctrl+Shift+]"},
        {"Previous Space", "Ctrl+Shift+["},
        // "&&" shows one ampersand: titles carry no mnemonic.
        {"Learn the Basics", ""}, {"Replay Welcome", ""}, {"Feedback && Ideas…", ""}, {"Contact Support", ""},
        {"Terms of Service", ""}, {"Privacy Policy", ""}, {"About Quillory", ""}, {"Check for Updates…", ""}};
    QList<MenuItem> actual;
    // PortableText gives the same English key names on each platform and in each language, where
    // the native form would vary.
    for (QAction* action : menuActions(*app.mainWindow().menuBar()))
        actual.append({action->text(), action->shortcut().toString(QKeySequence::PortableText)});
    QCOMPARE(actual, expected);
    QStringList menus;
    for (QAction* menu : app.mainWindow().menuBar()->actions()) menus.append(menu->text());
    // A single ampersand marks the Alt key letter of a menu, so these four titles have one.
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&View", "&Help"}));
}

// Each handler stores the newest event at the moment it runs. If an action ran its handler before
// capturing its event, the stored text would be empty or name the previous command, and the
// comparisons near the end would fail.
void AppShellTest::menuItemsSendTheirEventFirst() {
    // The stand-in plays the hosted service: without one, Feedback & Ideas… is disabled.
    AppDelegate::Environment environment;
    environment.accountListens = true;
    QuilloryApp app(std::move(environment));
    AppDelegate& d = app.delegate();
    // The account settles through the event loop. Waiting here keeps a late signed-out result from
    // replacing the signed-in state set further down.
    QTRY_COMPARE(d.account().state().kind, Account::State::Kind::signedOut);
    QMenuBar& bar = *app.mainWindow().menuBar();

    // Installed after the menu was built: the items read the delegate when chosen.
    QHash<QString, QString> seen;  // title -> the event captured when its action ran
    // The title is captured by value because the returned function outlives this call, while the
    // map is captured by reference so that all handlers fill the same one.
    const auto record = [&](const QString& title) { return [&seen, title] { seen.insert(title, lastCommandRun()); }; };
    // The handlers are matched to the fields by position and share one type, so a swapped pair
    // still compiles. It would show in the results: "New Note" would then hold "new_space menu".
    AppCommandHandlers handlers{record("New Note"),       record("New Space"),        record("Replay Welcome"),
                                record("Learn the Basics"), record("Next Space"),     record("Previous Space"),
                                record("Zoom In"),        record("Zoom Out"),         record("Show All Cards"),
                                record("Actual Size"),    record("Zoom to Selection"), record("Print Note…"),
                                record("Export Note as PDF"), record("Focus Mode")};
    d.commands = handlers;
    // The comma runs the recorder first and then returns false, because this hook needs a result
    // and the recorder has none.
    d.saveBeforeQuitting = [f = record("Save Now")] { return f(), false; };
    d.showRecentlyDeleted = record("Recently Deleted…");
    QStringList searches;
    // Search Everything… and Find… both end here, as no text view has the focus. A list keeps the
    // two calls apart and in order.
    d.showSearch = [&] { searches.append(lastCommandRun()); };
    // This opener writes to a local map, so it must be replaced before the function ends. Its
    // entries are keyed by address rather than by menu title.
    workspace::setOpener([&](const QUrl& url) {
        seen.insert(url.toString(), lastCommandRun());
        return true;
    });
    d.account().setState(Account::State::signedIn(QStringLiteral("ana@example.com"), QStringLiteral("Ana")));

    // The commands on the open note are offered only while a note editor is on screen.
    for (QAction* action : menuActions(bar))
        if (action->text() == u"Print Note…" || action->text() == u"Export Note as PDF") QVERIFY(!action->isEnabled());
    NoteEditorController openEditor(NoteDocument{}, nullptr, NoteEditorStyle::note());
    NoteEditorController::setOpenNoteEditorController(&openEditor);
    // Declared after the editor, so it is destroyed first: the shared pointer is cleared while the
    // editor still exists, also when a failed check returns early.
    const auto closeEditor = qScopeGuard([&] { NoteEditorController::clearOpenNoteEditorController(&openEditor); });

    for (QAction* action : menuActions(bar)) {
        const QString title = action->text();
        // The standard items are the platform's own on the other desktop: they record nothing.
        static const QStringList standard{"Settings…", "Quit Quillory", "About Quillory", "Undo", "Redo",
                                          "Cut", "Copy", "Paste", "Delete", "Select All"};
        // Skipped before the trigger, so these items are not run at all, Quit among them.
        if (standard.contains(title)) continue;
        // Taken anew for each item, so exactly one event per choice is required: a missing event
        // and a doubled one both fail.
        const qsizetype before = AnalyticsClient::shared().pendingEvents().size();
        action->trigger();
        if (title == u"Check for Updates…") continue;  // disabled here; below
        QCOMPARE(AnalyticsClient::shared().pendingEvents().size(), before + 1);
        // The key is derived from the title: "Terms of Service" becomes "terms_of_service", so the
        // expected text is "terms_of_service menu".
        QCOMPARE(lastCommandRun(), AnalyticsEvent::commandKey(title) + QStringLiteral(" menu"));
    }
    // A title whose handler did not run yields an empty string here, so this also proves that each
    // handler was reached.
    for (const char* title : {"New Note", "New Space", "Replay Welcome", "Learn the Basics", "Next Space",
                                 "Previous Space", "Zoom In", "Zoom Out", "Show All Cards", "Actual Size",
                                 "Zoom to Selection", "Print Note…", "Export Note as PDF", "Focus Mode", "Save Now",
                                 "Recently Deleted…"})
        QCOMPARE(seen.value(title), AnalyticsEvent::commandKey(title) + QStringLiteral(" menu"));
    QCOMPARE(searches, (QStringList{"search_everything menu", "find menu"}));
    QCOMPARE(seen.value(makerpages::supportMailURL().toString()), QStringLiteral("contact_support menu"));
    QCOMPARE(seen.value(makerpages::termsPageURL().toString()), QStringLiteral("terms_of_service menu"));
    QCOMPARE(seen.value(makerpages::privacyPolicyURL().toString()), QStringLiteral("privacy_policy menu"));
    // Feedback has no replaceable handler in this test, so the open board is the proof that its
    // action ran.
    QVERIFY(d.feedback().isShowing());
    QVERIFY(makerpages::termsPageURL().toString().endsWith(u"/terms"));
    QVERIFY(makerpages::privacyPolicyURL().toString().endsWith(u"/privacy"));
    initTestCase();  // the recording opener again

    // Without a window, Save Now still counts and does nothing else.
    QuilloryApp bare;
    menuAction(*bare.mainWindow().menuBar(), QStringLiteral("Save Now"))->trigger();
    QCOMPARE(lastCommandRun(), QStringLiteral("save_now menu"));
}

// The keys are those before Shift is applied, Key_2 rather than Key_At, in line with how the menu
// spells its shortcuts.
void AppShellTest::shiftedShortcutsFire_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("Ctrl+Shift+2") << int(Qt::Key_2) << "Zoom to Selection";
    QTest::newRow("Ctrl+Shift+[") << int(Qt::Key_BracketLeft) << "Previous Space";
    QTest::newRow("Ctrl+Shift+]") << int(Qt::Key_BracketRight) << "Next Space";
    QTest::newRow("Ctrl+Shift+0") << int(Qt::Key_0) << "Actual Size";
    QTest::newRow("Ctrl+Shift+Backspace") << int(Qt::Key_Backspace) << "Recently Deleted…";
}

void AppShellTest::shiftedShortcutsFire() {
    QFETCH(int, key);
    QFETCH(QString, title);
    QuilloryApp app;
    app.start();
    QMainWindow& window = app.mainWindow();
    window.activateWindow();
    // A window shortcut fires only in the active window, so the key must not be sent before
    // activation has happened.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAction* action = menuAction(*window.menuBar(), title);
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::keyClick(&window, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
    // Qt does not trigger an action whose shortcut is ambiguous, so a second item with the same
    // keys would give 0 here rather than 2.
    QCOMPARE(triggered.count(), 1);
}

void AppShellTest::checkForUpdatesFollowsCanCheck() {
    {
        QuilloryApp app;  // under the test key updating is not configured
        QVERIFY(!menuAction(*app.mainWindow().menuBar(), QStringLiteral("Check for Updates…"))->isEnabled());
    }
    reader_.feeds.clear();
    // Declared before the application that gets a pointer to it, so it is destroyed after that
    // application.
    Updates updates(Updates::Configuration{QUrl(QStringLiteral("https://quillory.app/feed.json")),
                                           {QStringLiteral("1.0"), std::nullopt}, &reader_,
                                           [](const Updates::Outcome&) {}});
    AppDelegate::Environment environment;
    environment.updates = &updates;
    QuilloryApp app(std::move(environment));
    QAction* check = menuAction(*app.mainWindow().menuBar(), QStringLiteral("Check for Updates…"));
    QVERIFY(check->isEnabled());
    check->trigger();
    QCOMPARE(lastCommandRun(), QStringLiteral("check_for_updates menu"));
    QCOMPARE(reader_.feeds.size(), 1);
    QVERIFY(!check->isEnabled());  // a check is running
    // A failed check must free the item as well. The enabled state goes from true to false to
    // true, and each step is tested without a wait, so a change has to reach the action at once.
    reader_.answer(std::unexpected(QStringLiteral("offline")));
    QVERIFY(check->isEnabled());
}

// Fixes the order in which Find looks for a target: an open PDF reader, then the focused text
// view, then search. Search Everything gives way only to a view that edits a note.
void AppShellTest::searchAndFindRouting() {
    QuilloryApp app;
    AppDelegate& d = app.delegate();
    int searches = 0;
    d.showSearch = [&] { ++searches; };

    // Nothing focused: both open search.
    d.searchEverything();
    d.find();
    QCOMPARE(searches, 2);

    QWidget window;
    auto* view = new FakeNoteTextView;
    auto* layout = new QVBoxLayout(&window);
    // Adding the view to the layout makes the window its parent, which then deletes it.
    layout->addWidget(view);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    // Focus arrives through the event loop, and the routing below depends on it. The cast is there
    // because the comparison needs the same pointer type on both sides.
    QTRY_COMPARE(QGuiApplication::focusObject(), static_cast<QObject*>(view));

    d.searchEverything();  // in a note: a web-link edit, no search
    QCOMPARE(view->linkEdits, QList<bool>{false});
    view->note = false;    // a sticky's editor: search
    d.searchEverything();
    // Two searches came from the unfocused calls and one from the sticky, so the link edit in the
    // note added none.
    QCOMPARE(searches, 3);

    d.find();  // the focused view's find bar
    // The view still says it edits no note, so the find bar depends on the focus and not on the
    // note.
    QCOMPARE(view->findBars, 1);
    int pdfFinds = 0;
    activePDFFind() = [&] { ++pdfFinds; };
    d.find();  // the open PDF reader wins over the focused view
    // Cleared before the checks: a failed one returns at once and would leave a hook pointing at a
    // dead local counter.
    activePDFFind() = nullptr;
    QCOMPARE(pdfFinds, 1);
    QCOMPARE(view->findBars, 1);
    QCOMPARE(searches, 3);
}

// The name row follows the name, while Sign Out needs an e-mail: the last row is signed in with a
// name, yet cannot sign out. The kind travels as an int and is cast back in the test.
void AppShellTest::settingsAccountRows_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("nameRow");
    QTest::addColumn<bool>("canSignOut");
    using K = Account::State::Kind;
    QTest::newRow("checking") << int(K::checking) << "" << "" << false << false;
    QTest::newRow("signed out") << int(K::signedOut) << "" << "" << false << false;
    QTest::newRow("signed in without a name") << int(K::signedIn) << "ana@example.com" << "" << false << true;
    QTest::newRow("signed in") << int(K::signedIn) << "ana@example.com" << "Ana" << true << true;
    QTest::newRow("signed in without an e-mail") << int(K::signedIn) << "" << "Ana" << true << false;
}

void AppShellTest::settingsAccountRows() {
    QFETCH(int, kind);
    QFETCH(QString, email);
    QFETCH(QString, name);
    QFETCH(bool, nameRow);
    QFETCH(bool, canSignOut);
    // The account follows its auth client, whose local sign-out is what Sign Out asks for.
    AppDelegate::Environment environment;
    environment.accountListens = true;
    QuilloryApp app(std::move(environment));
    Account& account = app.delegate().account();
    // Lets the auth client report first, so that its own result does not overwrite the state under
    // test.
    QTRY_COMPARE(account.state().kind, Account::State::Kind::signedOut);
    SettingsWindow& window = app.settingsWindow();
    // A widget counts as visible only if all its parents are, so the account tab must be chosen
    // and the window shown before the rows are checked.
    window.tabBar().setCurrentIndex(1);
    window.show();
    // The rows follow the account while the window is open.
    account.setState({Account::State::Kind(kind), email, name});
    QCOMPARE(child<QLabel>(window, "nameValue")->parentWidget()->isVisible(), nameRow);
    QCOMPARE(child<QLabel>(window, "emailValue")->text(), email);
    // The e-mail row stays even when it is empty; only the name row is hidden.
    QCOMPARE(child<QLabel>(window, "emailValue")->parentWidget()->isVisible(), true);
    QPushButton* signOut = child<QPushButton>(window, "signOutButton");
    QCOMPARE(signOut->isEnabled(), canSignOut);
    if (!canSignOut) return;

    const qsizetype before = AnalyticsClient::shared().pendingEvents().size();
    signOut->click();
    // Cutting off the events captured earlier leaves those of the click, which must be this one
    // alone.
    QCOMPARE(test::capturedEventNames().mid(before), QStringList{QStringLiteral("quillory_signed_out")});
    QCOMPARE(account.state().kind, Account::State::Kind::signedOut);
    QVERIFY(!signOut->isEnabled());
    QVERIFY(child<QLabel>(window, "emailValue")->text().isEmpty());
}

void AppShellTest::settingsToggles() {
    // The settings go to a file in this folder, so the switches start unwritten and the test
    // leaves the default store alone.
    test::Library folder;
    AppSettings settings(folder.path(QStringLiteral("settings.ini")));
    // Without a feed address updating counts as not configured, which the last two checks rely on.
    Updates updates(Updates::Configuration{std::nullopt, {}, &reader_, [](const Updates::Outcome&) {}});
    Account account;
    int preferenceChanges = 0;
    SettingsWindow window(account, updates, {&settings, [] {}, [&] { ++preferenceChanges; }});
    window.show();
    QSignalSpy quickStickyChanges(&window, &SettingsWindow::quickStickyEnabledChanged);

    // Neither key written: both on, and opening changes nothing.
    auto* quickSticky = child<QAbstractButton>(window, "quickStickyToggle");
    auto* share = child<QAbstractButton>(window, "shareUsageToggle");
    QVERIFY(quickSticky->isChecked());
    QVERIFY(share->isChecked());
    window.tabBar().setCurrentIndex(2);
    // Opening the window and changing tabs must not report a change of preference: only a click
    // does, once each time.
    QCOMPARE(preferenceChanges, 0);

    share->click();
    QVERIFY(!settings.sharesUsageData());
    QCOMPARE(preferenceChanges, 1);
    share->click();
    QVERIFY(settings.sharesUsageData());
    QCOMPARE(preferenceChanges, 2);

    quickSticky->click();
    QVERIFY(!SettingsWindow::readQuickStickyEnabled(settings));
    QCOMPARE(quickStickyChanges.count(), 1);
    QCOMPARE(quickStickyChanges.at(0).at(0).toBool(), false);
    // Replaces the off value the click has just stored. Text that is no clear "off" reads as on,
    // the same as a missing key.
    settings.store().setValue(QLatin1StringView(SettingsWindow::quickStickyEnabledKey), QStringLiteral("maybe"));
    QVERIFY(SettingsWindow::readQuickStickyEnabled(settings));

    // Updating not configured: Check Now stays disabled, and no switch promises checks.
    QVERIFY(!child<QPushButton>(window, "checkNowButton")->isEnabled());
    QVERIFY(!window.findChild<QAbstractButton*>(QStringLiteral("automaticUpdatesToggle")));
}

void AppShellTest::settingsCheckNowAndSize() {
    reader_.feeds.clear();
    Updates updates(Updates::Configuration{QUrl(QStringLiteral("https://quillory.app/feed.json")),
                                           {QStringLiteral("1.0"), QStringLiteral("7")}, &reader_,
                                           [](const Updates::Outcome&) {}});
    Account account;
    SettingsWindow window(account, updates, {nullptr, [] {}, [] {}});
    window.show();
    QCOMPARE(window.width(), SettingsWindow::fixedWidth);
    QCOMPARE(child<QLabel>(window, "versionLabel")->text(), Updates::versionText());

    auto* checkNow = child<QPushButton>(window, "checkNowButton");
    QVERIFY(checkNow->isEnabled());
    checkNow->click();
    QCOMPARE(reader_.feeds.size(), 1);
    QVERIFY(!checkNow->isEnabled());
    // The button is held back only while a check runs, and a failure releases it, so the user can
    // try again.
    reader_.answer(std::unexpected(QStringLiteral("offline")));
    QVERIFY(checkNow->isEnabled());

    // The window is as tall as the tab it shows.
    const int general = window.height();
    window.tabBar().setCurrentIndex(2);
    // Compares two tabs rather than fixed heights, so fonts and styles may change the numbers. The
    // width must stay the same for both.
    QVERIFY(window.height() < general);
    QCOMPARE(window.width(), SettingsWindow::fixedWidth);
    QCOMPARE(window.windowTitle(), QStringLiteral("Privacy"));
}

void AppShellTest::startsWithWindowsAndGrabs() {
    auto panel = std::make_unique<test::FakePanel>();
    // The pointer is taken before ownership moves into the environment and on to the application.
    // It stays usable for as long as the application keeps the panel.
    test::FakePanel* fake = panel.get();
    AppDelegate::Environment environment;
    environment.quickSticky = std::move(panel);
    QuilloryApp app(std::move(environment));
    // Closing the last window must not end the application, and this holds before start() is
    // called.
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    app.start();
    QMainWindow& main = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.windowTitle(), QStringLiteral("Quillory"));
    QCOMPARE(main.menuBar()->actions().size(), 4);
    test::saveGrab(main, QStringLiteral("app-main-window"));

    app.showSettings();
    SettingsWindow& settings = app.settingsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    test::saveGrab(settings, QStringLiteral("settings-general"));
    app.delegate().account().setState(Account::State::signedIn(QStringLiteral("ana@example.com"), QStringLiteral("Ana")));
    settings.tabBar().setCurrentIndex(1);
    test::saveGrab(settings, QStringLiteral("settings-account"));
    settings.tabBar().setCurrentIndex(2);
    test::saveGrab(settings, QStringLiteral("settings-privacy"));

    // The notch toggle reaches the panel at once.
    settings.tabBar().setCurrentIndex(0);
    child<QAbstractButton>(settings, "quickStickyToggle")->click();
    // The switch starts on because init() emptied the settings, so one click gives one false. A
    // single entry also shows that starting up reported no change.
    QCOMPARE(fake->enabledChanges, QList<bool>{false});
}

void AppShellTest::instanceHandOff() {
    test::Library folder;
    const QString path = folder.path(QStringLiteral("quillory-instance"));
    // A socket left behind by a crashed instance is taken over.
    folder.write(QStringLiteral("quillory-instance"), "stale");
    InstanceChannel running(path);
    QVERIFY(running.listen());
    const QFile::Permissions open = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // No permission bit for the group or others may be left on the socket, so other accounts
    // cannot connect.
    QCOMPARE(QFileInfo(path).permissions() & open, QFile::Permissions());
    InstanceChannel second(path);
    // A path with a live listener is refused, unlike the stale file above.
    QVERIFY(!second.listen());

    QSignalSpy links(&running, &InstanceChannel::linkReceived);
    QSignalSpy shows(&running, &InstanceChannel::showRequested);
    {
        // Only "quillory:" links pass.
        QLocalSocket socket;
        socket.connectToServer(path);
        QVERIFY(socket.waitForConnected(1000));
        // A request is one line of text: a verb, a space, the link and a line end. Writing it by
        // hand goes past any check on the sending side, so the receiving side is what gets tested.
        socket.write("open https://example.com/steal\n");
        QVERIFY(socket.waitForBytesWritten(1000));
    }
    // The sender waits for an answer that the channel in this thread must give, so the call is
    // made as another start; made directly, it would block the one who answers.
    const QUrl callback(QStringLiteral("quillory://auth/callback?code=abc"));
    // Answered only once the request went into the app.
    QVERIFY(test::fromAnotherStart([&] { return InstanceChannel::forward(path, callback); }));
    // A count of 2 would mean the https link above had been passed on too.
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.at(0).at(0).toString(), callback.toString());
    // Without a link, the request asks the running application to show itself.
    QVERIFY(test::fromAnotherStart([&] { return InstanceChannel::forward(path, std::nullopt); }));
    QCOMPARE(shows.count(), 1);

    // Called directly, as nobody listens on this path and so no answer has to come from this
    // thread.
    QVERIFY(!InstanceChannel::forward(folder.path(QStringLiteral("nobody")), callback, 200));
    // The program name and the option are passed over, and the link is found in a later position.
    QCOMPARE(InstanceChannel::linkFromArguments({"quillory", "--verbose", callback.toString()}),
             std::optional(callback.toString()));
    QCOMPARE(InstanceChannel::linkFromArguments({"quillory", "https://example.com"}), std::nullopt);

    // The running application hands a sign-in link to the account.
    QuilloryApp app;
    // The channel is declared before the application that serves it, so it outlives it. A received
    // link then travels through the delegate to the account session, where the test's own function
    // picks it up.
    app.serve(running);
    QList<QUrl> signIns;
    app.delegate().accountSession().openSignInLink = [&](const Url& url) { signIns.append(url.qurl()); };
    QVERIFY(test::fromAnotherStart([&] { return InstanceChannel::forward(path, callback); }));
    QTRY_COMPARE(signIns, QList<QUrl>{callback});
}

QUILLORY_TEST_MAIN(AppShellTest)
#include "tst_app_shell.moc"
