#include "AuthTestSupport.h"
#include "account/Account.h"
#include "account/ProfileSidebar.h"
#include "app/AppTestSupport.h"
#include "app/QuilloryApp.h"
#include "search/LibraryMenu.h"
#include "support/TestSupport.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/MenuRow.h"
#include "window/MainWindow.h"
#include "window/SignInGate.h"
#include "window/WindowBody.h"

#include <QLabel>
#include <QLineEdit>

using namespace quillory;
using test::annEmail;
using test::await;

class ProfileSidebarAppTest : public QObject {
    Q_OBJECT

private slots:
    void libraryMenuOpensTheSidebar();
};

void ProfileSidebarAppTest::libraryMenuOpensTheSidebar() {
    // No service configured: the application signs in to its own stand-in.
    qunsetenv("QUILLORY_SERVICE_URL");
    qunsetenv("QUILLORY_SERVICE_KEY");
    // Set before any window is built, because the checks further down compare English text such as
    // "3 notes" and "Member since ".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    test::Library library;
    QVERIFY(QDir(library.dir.path()).mkpath(QStringLiteral("Notes")));
    library.write(QStringLiteral("Notes/8F0C7A52-3E1B-4C55-9E0B-1C0E2D6F4A01.md"), "# Plans\n\nFirst note.\n");
    library.write(QStringLiteral("Notes/8F0C7A52-3E1B-4C55-9E0B-1C0E2D6F4A02.md"), "# Ideas\n\nSecond note.\n");
    library.write(QStringLiteral("Notes/8F0C7A52-3E1B-4C55-9E0B-1C0E2D6F4A03.md"), "# Later\n");
    AppDelegate::Environment environment;
    environment.quickSticky = std::make_unique<test::FakePanel>();
    environment.accountListens = true;
    environment.libraryDirectory = library.dir.path();
    // The environment is moved away here, so whatever the application is to receive has to be set
    // above this line.
    QuilloryApp app(std::move(environment));
    app.start();
    MainWindow& window = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Account& account = app.delegate().account();
    ServiceStandIn* standIn = app.delegate().serviceStandIn();
    QVERIFY(standIn && standIn->isRunning());
    QTRY_COMPARE(account.state(), Account::State::signedOut());
    QVERIFY(await(account.sendCode(annEmail, QStringLiteral("Ann Marie Lee"))));
    // The code is taken from the newest message in the outbox, which is filled only once the
    // awaited sendCode has gone through.
    QVERIFY(await(account.verifyCode(annEmail, standIn->outbox().last().code)));
    QTRY_COMPARE(account.state(), Account::State::signedIn(annEmail, QStringLiteral("Ann Marie Lee")));
    QTRY_VERIFY(!window.signInGate().isSignInShowing());
    QTRY_VERIFY(window.contentView().didAttemptInitialLoad() && !window.contentView().isLoadingLibrary());

    // The library menu's account entry.
    window.contentView().setLibraryMenuOpen(true);
    LibraryMenu* menu = window.body().libraryMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->rows().first()->isVisible());
    QTest::mouseClick(menu->rows().first(), Qt::LeftButton);
    QVERIFY(account.isShowingProfile());
    ProfileSidebar* sidebar = window.signInGate().profileSidebar();
    QVERIFY(sidebar);
    QTRY_VERIFY(sidebar->isVisible() && sidebar->library().has_value());
    // The window's own library is the one counted.
    QCOMPARE(sidebar->library()->notes, 3);
    // Three files written to one folder give 1 space and 3 notes. Only the first three figures are
    // compared; later ones are left open.
    QCOMPARE(sidebar->figures().mid(0, 3), (QStringList{"1 space", "3 notes", "0 files"}));
    // Initials come from the first and last words: "Ann Marie Lee" gives "AL", without the M.
    QCOMPARE(sidebar->initials(), QStringLiteral("AL"));
    QCOMPARE(sidebar->findChild<QLineEdit*>(QStringLiteral("nameField"))->text(), QStringLiteral("Ann Marie Lee"));
    QVERIFY(sidebar->findChild<QLabel*>(QStringLiteral("memberSince"))->isVisible());
    QVERIFY(sidebar->findChild<QLabel*>(QStringLiteral("memberSince"))->text().startsWith(u"Member since "));
    QTest::qWait(400);  // the real clock's entry
    test::saveGrab(window, QStringLiteral("profile-sidebar-app"));

    QTest::mouseClick(sidebar->findChild<QWidget*>(QStringLiteral("deleteAccountLink")), Qt::LeftButton);
    QVERIFY(sidebar->isConfirmingDelete());
    QTest::qWait(300);
    test::saveGrab(window, QStringLiteral("profile-sidebar-app-confirm"));

    // Closing is tried while the delete question is still open. The account's flag drops at once,
    // but the sidebar goes a little later, hence the polling check at the end.
    QTest::mouseClick(sidebar->findChild<QWidget*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(!account.isShowingProfile());
    QTRY_VERIFY(!window.signInGate().profileSidebar());
}

QUILLORY_TEST_MAIN(ProfileSidebarAppTest)
#include "tst_profile_sidebar_app.moc"
