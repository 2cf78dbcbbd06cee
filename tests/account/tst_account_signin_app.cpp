#include "AuthTestSupport.h"
#include "account/Account.h"
#include "app/AppTestSupport.h"
#include "app/InstanceChannel.h"
#include "support/AnotherStart.h"
#include "app/QuilloryApp.h"
#include "app/SettingsWindow.h"
#include "platform/standin/ServiceStandIn.h"
#include "support/TestSupport.h"
#include "window/MainWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace quillory;
using test::annEmail;
using test::await;

class AccountSignInAppTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::captureEvents(); }
    void emailedLinkSignsInTheRunningApp();
};

void AccountSignInAppTest::emailedLinkSignsInTheRunningApp() {
    // No service configured: the application runs its own stand-in, which the account follows.
    qunsetenv("QUILLORY_SERVICE_URL");
    qunsetenv("QUILLORY_SERVICE_KEY");
    AppDelegate::Environment environment;
    environment.quickSticky = std::make_unique<test::FakePanel>();
    environment.accountListens = true;  // as once the sign-in screen exists
    QuilloryApp app(std::move(environment));
    QTemporaryDir runtime;
    InstanceChannel channel(runtime.filePath(QStringLiteral("quillory-instance")));
    QVERIFY(channel.listen());
    app.serve(channel);
    app.start();
    QVERIFY(QTest::qWaitForWindowExposed(&app.mainWindow()));

    ServiceStandIn* standIn = app.delegate().serviceStandIn();
    QVERIFY(standIn && standIn->isRunning());
    Account& account = app.delegate().account();
    QTRY_COMPARE(account.state(), Account::State::signedOut());

    QVERIFY(await(account.sendCode(annEmail, QStringLiteral("Ann Lee"))));
    // A second start hands the e-mailed link to this one.
    const QUrl link = test::followOnce(standIn->outbox().last().link);
    QVERIFY(test::fromAnotherStart(
        [&] { return InstanceChannel::forward(runtime.filePath(QStringLiteral("quillory-instance")), link); }));
    QTRY_COMPARE(account.state(), Account::State::signedIn(annEmail, QStringLiteral("Ann Lee")));
    // The event follows the session's answer, a turn after the account has taken the session.
    QTRY_VERIFY(test::capturedEventNames().contains(QStringLiteral("quillory_signed_in")));

    app.showSettings();
    SettingsWindow& settings = app.settingsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    settings.tabBar().setCurrentIndex(1);
    auto* email = settings.findChild<QLabel*>(QStringLiteral("emailValue"));
    auto* name = settings.findChild<QLabel*>(QStringLiteral("nameValue"));
    auto* signOut = settings.findChild<QPushButton*>(QStringLiteral("signOutButton"));
    QVERIFY(email && name && signOut);
    QCOMPARE(email->text(), annEmail);
    QCOMPARE(name->text(), QStringLiteral("Ann Lee"));
    QVERIFY(email->isVisible() && name->isVisible());
    test::saveGrab(settings, QStringLiteral("account-settings-signed-in-by-link"));

    // Signing out in the settings: the event, then the local sign-out.
    QTest::mouseClick(signOut, Qt::LeftButton);
    QTRY_COMPARE(account.state(), Account::State::signedOut());
    QTRY_COMPARE(standIn->countRequests("POST", QStringLiteral("logout"), QUrlQuery(QStringLiteral("scope=local"))), 1);
    QCOMPARE(test::capturedEventNames().last(), QStringLiteral("quillory_signed_out"));
    // The link is spent: nothing waits for one any more.
    QVERIFY(!account.isSignInPending());
}

QUILLORY_TEST_MAIN(AccountSignInAppTest)
#include "tst_account_signin_app.moc"
