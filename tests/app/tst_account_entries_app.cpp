#include "AppTestSupport.h"
#include "../account/AuthTestSupport.h"
#include "account/Account.h"
#include "account/SignInView.h"
#include "app/InstanceChannel.h"
#include "support/AnotherStart.h"
#include "app/QuilloryApp.h"
#include "feedback/FeedbackBoard.h"
#include "platform/AppSettings.h"
#include "platform/HostedService.h"
#include "search/LibraryMenu.h"
#include "search/SearchPalette.h"
#include "support/TestSupport.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/MenuRow.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/SignInGate.h"
#include "window/WindowBody.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

using namespace quillory;
using test::annEmail;
using test::await;

namespace {

// The same sentence is expected from the rows' and the action's toolTip() and from the tip that
// hovering shows.
const QString notSetUp = QStringLiteral("Accounts are not set up in this build.");

// The tool tip that hovering `widget` at `at` shows now; empty when none shows.
QString toolTipAt(QWidget& widget, QPoint at, const QString& grabName) {
    // The event is delivered synchronously, so a tip it brings up is already a top-level widget
    // when the loop below runs.
    QHelpEvent hover(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &hover);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* tip = qobject_cast<QLabel*>(top);
        // Qt's tip is a plain QLabel known only by its object name. A hidden one can be left from
        // an earlier hover, so visibility is checked too.
        if (!tip || top->objectName() != u"qtooltip_label" || !top->isVisible()) continue;
        test::saveGrab(*tip, grabName);
        return tip->text();
    }
    return {};
}

// Compares the raw title with its mnemonic ampersand, and gives null when no menu has it.
QMenu* helpMenu(MainWindow& window) {
    for (QAction* menu : window.menuBar()->actions())
        if (menu->text() == u"&Help") return menu->menu();
    return nullptr;
}

// Compares the raw text, so an ampersand that the user sees must be passed doubled. Null when no
// item matches.
QAction* action(QMenu& menu, const QString& title) {
    for (QAction* item : menu.actions())
        if (item->text() == title) return item;
    return nullptr;
}

// Unsets the variables for the whole process, not just for one app. The caller must keep `library`
// alive longer than the app, since its destructor deletes the folder; the tests declare it first
// for that reason.
AppDelegate::Environment appEnvironment(const QTemporaryDir& library) {
    qunsetenv("QUILLORY_SERVICE_URL");
    qunsetenv("QUILLORY_SERVICE_KEY");
    AppSettings().setHasCompletedOnboarding(true);
    AppDelegate::Environment environment;
    environment.quickSticky = std::make_unique<test::FakePanel>();
    environment.libraryDirectory = library.path();
    return environment;
}

// A wait that times out gives false instead of failing the test, so callers wrap the call in
// QVERIFY.
bool loaded(MainWindow& window) {
    const ContentView& view = window.contentView();
    return QTest::qWaitForWindowExposed(&window)
           && QTest::qWaitFor([&] { return view.didAttemptInitialLoad() && !view.isLoadingLibrary(); });
}

}  // namespace

// The account's entries in the running application: disabled with a reason in a build without a
// hosted service, and a sign-in link that this run did not ask for.
class AccountEntriesAppTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::captureEvents(); }
    // The setting outlives each app object, so it is put back once both tests are done.
    void cleanupTestCase() { AppSettings().setHasCompletedOnboarding(false); }
    void withoutAServiceTheEntriesSaySo();
    void linkFromAnEarlierRunSaysItFailed();
};

void AccountEntriesAppTest::withoutAServiceTheEntriesSaySo() {
    QTemporaryDir library;
    QuilloryApp app(appEnvironment(library));
    // Signed out for good from the start: nothing waits on a service.
    Account& account = app.delegate().account();
    QVERIFY(!account.hasService());
    QCOMPARE(account.state(), Account::State::signedOut());
    app.start();
    MainWindow& window = app.mainWindow();
    QVERIFY(loaded(window));
    QVERIFY(!window.signInGate().needsSignIn());
    QVERIFY(!window.signInGate().signInView());

    // The library menu: the account row and Sign Out are disabled and say why.
    LibraryMenu* menu = window.body().libraryMenu();
    QVERIFY(menu);
    QTest::mouseClick(menu->button(), Qt::LeftButton);
    QTRY_VERIFY(menu->rows().first()->isVisible());
    QTest::qWait(300);  // the real clock's entry
    const QList<MenuRow*> rows = menu->rows();
    // Rows are addressed by position. Row 1, between the two disabled ones, must stay enabled and
    // have no tip.
    for (int row : {0, 2}) {
        QVERIFY2(!rows[row]->isEnabled(), qPrintable(rows[row]->fields().title));
        QCOMPARE(rows[row]->toolTip(), notSetUp);
    }
    QVERIFY(rows[1]->isEnabled());
    QVERIFY(rows[1]->toolTip().isEmpty());
    test::saveGrab(window, QStringLiteral("account-entries-library-menu"));
    QCOMPARE(toolTipAt(*rows[0], rows[0]->rect().center(), QStringLiteral("account-entries-library-menu-tip")), notSetUp);
    // A disabled row must swallow the click: neither the profile flag nor the sidebar may change.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    QVERIFY(!account.isShowingProfile());
    QVERIFY(!window.signInGate().profileSidebar());

    // Help › "Feedback & Ideas…" likewise.
    QMenu* help = helpMenu(window);
    QVERIFY(help);
    // Qt takes a single ampersand in a menu title as a mnemonic, hence the double one. The palette
    // titles further down are compared with just one.
    QAction* feedback = action(*help, QStringLiteral("Feedback && Ideas…"));
    QVERIFY(feedback);
    QVERIFY(!feedback->isEnabled());
    QCOMPARE(feedback->toolTip(), notSetUp);
    // popup() returns at once, unlike exec(), so the test can go on while the menu is open.
    help->popup(window.mapToGlobal(QPoint(40, 40)));
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // The geometry is in the menu's own coordinates, as the hover and the click below need it.
    const QPoint item = help->actionGeometry(feedback).center();
    QTest::mouseMove(help, item);
    test::saveGrab(*help, QStringLiteral("account-entries-help-menu"));
    QCOMPARE(toolTipAt(*help, item, QStringLiteral("account-entries-help-menu-tip")), notSetUp);
    QTest::mouseClick(help, Qt::LeftButton, {}, item);
    QVERIFY(!app.delegate().feedback().isShowing());
    help->close();

    // The palette offers no account commands either.
    QCOMPARE(window.contentView().accountsUnavailable(), true);
    for (const PaletteCommand& command : window.contentView().paletteCommands())
        QVERIFY2(command.title != u"Account" && command.title != u"Sign Out" && command.title != u"Feedback & Ideas",
                 qPrintable(command.title));
}

void AccountEntriesAppTest::linkFromAnEarlierRunSaysItFailed() {
    QTemporaryDir library;
    AppDelegate::Environment environment = appEnvironment(library);
    environment.accountListens = true;  // the stand-in plays the service
    QuilloryApp app(std::move(environment));
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("quillory-instance"));
    // The path is the meeting point: this channel listens on it, and the other start forwards its
    // link to the same one.
    InstanceChannel channel(path);
    QVERIFY(channel.listen());
    app.serve(channel);
    app.start();
    MainWindow& window = app.mainWindow();
    QVERIFY(loaded(window));
    Account& account = app.delegate().account();
    QTRY_COMPARE(account.state(), Account::State::signedOut());
    QTRY_VERIFY(window.signInGate().signInView());
    // Dereferenced only after the check above, because the gate has no sign-in view until one is
    // needed.
    SignInView& screen = *window.signInGate().signInView();

    // The e-mail was asked for by an earlier run of Quillory: its sign-in is not this one's.
    ServiceStandIn* standIn = app.delegate().serviceStandIn();
    QVERIFY(standIn);
    AuthClientConfiguration configuration;
    configuration.backendURL = standIn->baseURL();
    configuration.publishableKey = standIn->publishableKey();
    // A client with a memory store of its own: what it keeps about the sign-in it starts never
    // reaches the app's account.
    AuthClient earlier(configuration, std::make_unique<MemorySecretStore>());
    QVERIFY(await(earlier.signInWithOTP(annEmail, Account::callbackURL(), true)));
    const QUrl link = test::followOnce(standIn->outbox().last().link);
    // The precondition of the case: with a sign-in pending here, the link could count as an answer
    // to it.
    QVERIFY(!account.isSignInPending());

    // Opened now, it reaches this run and the screen says it did not work.
    const qsizetype before = AnalyticsClient::shared().pendingEvents().size();
    QVERIFY(test::fromAnotherStart([&] { return InstanceChannel::forward(path, link); }));
    const QString sentence = QStringLiteral("That link didn’t work. It may have expired or been opened on another "
                                            "device. Type the code from the email, or send a new one.");
    // Polled, because the link reaches the screen only while the event loop runs.
    QTRY_COMPARE(screen.shownProblem(), std::optional(sentence));
    auto* line = screen.findChild<QLabel*>(QStringLiteral("signInProblem"));
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->text(), sentence);
    QCOMPARE(account.state(), Account::State::signedOut());
    // Exactly one new event is allowed, so a failure reported twice would be caught as well.
    QCOMPARE(test::capturedEventNames().mid(before), QStringList{QStringLiteral("quillory_sign_in_failed")});
    QTest::qWait(1200);  // the cards land
    test::saveGrab(window, QStringLiteral("account-link-from-earlier-run"));
}

QUILLORY_TEST_MAIN(AccountEntriesAppTest)
#include "tst_account_entries_app.moc"
