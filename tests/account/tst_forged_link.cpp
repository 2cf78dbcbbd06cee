#include "AuthTestSupport.h"
#include "account/Account.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace quillory;
using test::annEmail;
using test::await;

// A sign-in link that is not the one e-mailed for this sign-in (a forged code, or one from
// another flow) leaves the sign-in waiting: the real link still signs in after it.
class ForgedLinkTest : public QObject {
    Q_OBJECT
private slots:
    void forgedLinkLeavesTheSignInWaiting_data() {
        QTest::addColumn<QString>("forged");
        QTest::newRow("unknown code") << QStringLiteral("quillory://auth-callback?code=forged");
        QTest::newRow("another flow's code") << QString();
    }

    void forgedLinkLeavesTheSignInWaiting() {
        QFETCH(QString, forged);
        test::AuthFixture f;
        Account account(f.accountEnvironment());
        const auto callbackFromOutbox = [&f] {
            return *Url::parse(QString::fromUtf8(test::followOnce(f.standIn.outbox().last().link).toEncoded()));
        };
        QTRY_COMPARE_WITH_TIMEOUT(account.state(), Account::State::signedOut(), 20'000);

        if (forged.isEmpty()) {
            // A real link of someone else's sign-in: made for another verifier.
            QVERIFY(await(account.sendCode(QStringLiteral("mallory@example.com"))));
            forged = callbackFromOutbox().text();
        }
        QVERIFY(await(account.sendCode(annEmail)));
        const Url real = callbackFromOutbox();
        await(account.openSignInLink(*Url::parse(forged)));
        QVERIFY(account.isSignInPending());
        QCOMPARE(account.state(), Account::State::signedOut());

        await(account.openSignInLink(real));
        QTRY_COMPARE(account.state().kind, Account::State::Kind::signedIn);
        QVERIFY(!account.isSignInPending());
    }
};

QTEST_MAIN(ForgedLinkTest)
#include "tst_forged_link.moc"
