#include "AppTestSupport.h"
#include "../account/AuthTestSupport.h"
#include "account/Account.h"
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

namespace {

const QString notSetUp = QStringLiteral("Accounts are not set up in this build.");

// The tool tip that hovering `widget` at `at` shows now; empty when none shows.
QString toolTipAt(QWidget& widget, QPoint at, const QString& grabName) {
    QHelpEvent hover(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &hover);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* tip = qobject_cast<QLabel*>(top);
        if (!tip || top->objectName() != u"qtooltip_label" || !top->isVisible()) continue;
        test::saveGrab(*tip, grabName);
        return tip->text();
    }
    return {};
}

QMenu* helpMenu(MainWindow& window) {
    for (QAction* menu : window.menuBar()->actions())
        if (menu->text() == u"&Help") return menu->menu();
    return nullptr;
}

QAction* action(QMenu& menu, const QString& title) {
    for (QAction* item : menu.actions())
        if (item->text() == title) return item;
    return nullptr;
}

AppDelegate::Environment appEnvironment(const QTemporaryDir& library) {
    qunsetenv("QUILLORY_SERVICE_URL");
    qunsetenv("QUILLORY_SERVICE_KEY");
    AppSettings().setHasCompletedOnboarding(true);
    AppDelegate::Environment environment;
    environment.quickSticky = std::make_unique<test::FakePanel>();
    environment.libraryDirectory = library.path();
    return environment;
}

bool loaded(MainWindow& window) {
    const ContentView& view = window.contentView();
    return QTest::qWaitForWindowExposed(&window)
           && QTest::qWaitFor([&] { return view.didAttemptInitialLoad() && !view.isLoadingLibrary(); });
}

}  // namespace

// The account's entries in the running application: disabled with a reason in a build without a
// hosted service.
class AccountEntriesAppTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::captureEvents(); }
    void cleanupTestCase() { AppSettings().setHasCompletedOnboarding(false); }
    void withoutAServiceTheEntriesSaySo();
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
    for (int row : {0, 2}) {
        QVERIFY2(!rows[row]->isEnabled(), qPrintable(rows[row]->fields().title));
        QCOMPARE(rows[row]->toolTip(), notSetUp);
    }
    QVERIFY(rows[1]->isEnabled());
    QVERIFY(rows[1]->toolTip().isEmpty());
    test::saveGrab(window, QStringLiteral("account-entries-library-menu"));
    QCOMPARE(toolTipAt(*rows[0], rows[0]->rect().center(), QStringLiteral("account-entries-library-menu-tip")), notSetUp);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    QVERIFY(!account.isShowingProfile());
    QVERIFY(!window.signInGate().profileSidebar());

    // Help › "Feedback & Ideas…" likewise.
    QMenu* help = helpMenu(window);
    QVERIFY(help);
    QAction* feedback = action(*help, QStringLiteral("Feedback && Ideas…"));
    QVERIFY(feedback);
    QVERIFY(!feedback->isEnabled());
    QCOMPARE(feedback->toolTip(), notSetUp);
    help->popup(window.mapToGlobal(QPoint(40, 40)));
    QVERIFY(QTest::qWaitForWindowExposed(help));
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

QUILLORY_TEST_MAIN(AccountEntriesAppTest)
#include "tst_account_entries_app.moc"
