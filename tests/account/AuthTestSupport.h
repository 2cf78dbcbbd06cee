#pragma once

#include "account/Account.h"
#include "platform/AuthClient.h"
#include "platform/standin/ServiceStandIn.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <memory>

namespace quillory::test {

// A clock that moves only when the test moves it.
struct AuthClock {
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    std::function<QDateTime()> function() {
        return [this] { return now; };
    }
};

// Waits on the future by running the event loop; the stand-in answers from the same thread.
template <typename T>
T await(QFuture<T> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20'000)) qFatal("an auth operation never finished");
    if constexpr (!std::is_void_v<T>) return future.result();
}

// Opens `url` as a browser would and answers where it is sent next (its "Location").
inline QUrl followOnce(const QUrl& url) {
    QNetworkAccessManager browser;
    browser.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(url)));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20'000)) return {};
    return QUrl::fromEncoded(reply->rawHeader("Location"));
}

inline const QString annEmail = QStringLiteral("ann@example.com");

// A stand-in on the manual clock and clients that talk to it.
struct AuthFixture {
    AuthClock clock;
    ServiceStandIn standIn;

    AuthFixture() {
        standIn.setClock(clock.function());
        if (!standIn.start()) qFatal("the stand-in could not listen");
    }

    AuthClientConfiguration configuration() {
        AuthClientConfiguration configuration;
        configuration.backendURL = standIn.baseURL();
        configuration.publishableKey = standIn.publishableKey();
        configuration.now = clock.function();
        configuration.refreshCheckInterval = std::chrono::milliseconds(5);
        return configuration;
    }

    std::unique_ptr<AuthClient> client(std::unique_ptr<SecretStore> store = nullptr) {
        if (!store) store = std::make_unique<MemorySecretStore>();
        return std::make_unique<AuthClient>(configuration(), std::move(store));
    }

    // What an account needs to follow this stand-in, with no analytics behind it.
    AccountEnvironment accountEnvironment() {
        AccountEnvironment environment;
        environment.auth = client();
        environment.identify = [](const QUuid&) {};
        environment.resetAnalytics = [] {};
        environment.listens = true;
        return environment;
    }

    // Asks for a code, reads it from the outbox and signs in with it.
    std::expected<AuthSession, AuthError> signInWithCode(AuthClient& client, const QString& email = annEmail,
                                                         const QString& name = QStringLiteral("Ann Lee")) {
        const auto sent = await(client.signInWithOTP(email, QUrl(QStringLiteral("quillory://auth-callback")), true,
                                                     {{QStringLiteral("full_name"), name}}));
        if (!sent) return std::unexpected(sent.error());
        return await(client.verifyOTP(email, standIn.outbox().last().code));
    }

    // The same through the e-mailed link and the callback it leads to.
    std::expected<AuthSession, AuthError> signInWithLink(AuthClient& client, const QString& email = annEmail) {
        const auto sent = await(client.signInWithOTP(email, QUrl(QStringLiteral("quillory://auth-callback")), true));
        if (!sent) return std::unexpected(sent.error());
        return await(client.sessionFromURL(followOnce(standIn.outbox().last().link)));
    }
};

// An account that follows the fixture's stand-in, with the stand-in as its web site too.
struct AccountFixture : AuthFixture {
    std::unique_ptr<Account> account;

    AccountFixture() {
        AccountEnvironment environment = accountEnvironment();
        environment.site = standIn.baseURL();
        account = std::make_unique<Account>(std::move(environment));
        if (!QTest::qWaitFor([this] { return account->state() == Account::State::signedOut(); }, 20'000))
            qFatal("the account never heard from the stand-in");
    }

    // Signs in through the account with an e-mailed code.
    bool signIn(const QString& email = annEmail, const std::optional<QString>& name = QStringLiteral("Ann Lee")) {
        if (!await(account->sendCode(email, name))) return false;
        if (!await(account->verifyCode(email, standIn.outbox().last().code))) return false;
        return QTest::qWaitFor([&] { return account->state().kind == Account::State::Kind::signedIn; }, 20'000);
    }
};

}  // namespace quillory::test
