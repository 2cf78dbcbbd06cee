#include "AuthTestSupport.h"
#include "account/Account.h"
#include "app/AppTestSupport.h"
#include "app/QuilloryApp.h"
#include "app/SettingsWindow.h"
#include "platform/standin/ServiceStandIn.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "window/MainWindow.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

using namespace quillory;
using test::annEmail;
using test::await;

class AccountAppTest : public QObject {
    Q_OBJECT

private slots:
    void signsInOnTheEmbeddedStandIn();
};

void AccountAppTest::signsInOnTheEmbeddedStandIn() {
    // No service configured: the application runs its own stand-in.
    qunsetenv("QUILLORY_SERVICE_URL");
    qunsetenv("QUILLORY_SERVICE_KEY");
    // Capturing starts before the application is built, so that output from its start is searched
    // too.
    test::StdoutCapture output;
    AppDelegate::Environment environment;
    environment.quickSticky = std::make_unique<test::FakePanel>();
    environment.accountListens = true;  // as outside the test runner
    QuilloryApp app(std::move(environment));
    app.start();
    QVERIFY(QTest::qWaitForWindowExposed(&app.mainWindow()));

    ServiceStandIn* standIn = app.delegate().serviceStandIn();
    QVERIFY(standIn && standIn->isRunning());
    Account& account = app.delegate().account();
    QTRY_COMPARE(account.state(), Account::State::signedOut());
    QCOMPARE(account.auth().endpoint(), QUrl(standIn->baseURL().toString() + QStringLiteral("auth/v1")));

    QVERIFY(await(account.auth().signInWithOTP(annEmail, Account::callbackURL(), true,
                                                {{QStringLiteral("full_name"), QStringLiteral("Ann Lee")}})));
    const QString code = standIn->outbox().last().code;
    QVERIFY(await(account.auth().verifyOTP(annEmail, code)));
    QTRY_COMPARE(account.state(), Account::State::signedIn(annEmail, QStringLiteral("Ann Lee")));

    app.showSettings();
    SettingsWindow& settings = app.settingsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    settings.tabBar().setCurrentIndex(1);
    auto* email = settings.findChild<QLabel*>(QStringLiteral("emailValue"));
    auto* signOut = settings.findChild<QPushButton*>(QStringLiteral("signOutButton"));
    QVERIFY(email && signOut);
    QCOMPARE(email->text(), annEmail);
    QVERIFY(email->isVisible());
    QVERIFY(signOut->isVisible() && signOut->isEnabled());
    test::saveGrab(settings, QStringLiteral("account-settings-signed-in"));

    // Sign Out ends the session on this machine through the service's local sign-out.
    const QString token = account.auth().currentSession()->accessToken;
    // Both tokens are copied before the click, while there is still a session to read them from.
    const QString refresh = account.auth().currentSession()->refreshToken;
    QTest::mouseClick(signOut, Qt::LeftButton);
    QTRY_COMPARE(account.state(), Account::State::signedOut());
    QTRY_COMPARE(standIn->countRequests("POST", QStringLiteral("logout")), 1);
    QVERIFY(!signOut->isEnabled());

    const QString printed = output.text();
    QVERIFY2(printed.contains(standIn->baseURL().toString()), qPrintable(printed));
    for (const QString& secret : {code, token, refresh, standIn->publishableKey()})
        QVERIFY2(!printed.contains(secret), "a secret reached standard output");
}

QUILLORY_TEST_MAIN(AccountAppTest)
#include "tst_account_app.moc"
