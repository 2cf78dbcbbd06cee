#pragma once

#include "account/DatabaseCallProblem.h"
#include "account/SignInProblem.h"
#include "model/Url.h"
#include "platform/AuthClient.h"
#include "platform/WebSignInLauncher.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// What an account is made with; every empty member takes the application's own.
struct AccountEnvironment {
    std::unique_ptr<AuthClient> auth;            // none: a client with no service, which no request reaches
    std::function<void(const QUuid&)> identify;  // none: the usage-analytics identity
    std::function<void()> resetAnalytics;        // none: the usage-analytics reset
    std::optional<bool> listens;                 // none: everywhere but under the test runner
    std::unique_ptr<WebSignInLauncher> webSignIn;        // none: the user's browser and the link hand-off
    std::unique_ptr<QNetworkAccessManager> siteNetwork;  // none: one of the account's own
    QUrl site;                                           // none: `Account::siteURL()`
    // False in a build that reaches no hosted service: the account is signed out for good and
    // nothing of it waits on a service.
    bool hasService = true;
};

// The signed-in user: follows the auth client's stream of sessions and turns each into its
// fields. Nothing else signs in or out: every change arrives through that stream. Lives on the
// main thread; each field notifies only when its value really changes.
class Account : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { signedIn, checking, signedOut };
        Kind kind = Kind::checking;
        QString email;  // set while signed in; empty when the service has none
        QString name;   // empty when the user has none

        static State signedIn(const QString& email, const QString& name) { return {Kind::signedIn, email, name}; }
        static State checking() { return {Kind::checking, {}, {}}; }
        static State signedOut() { return {Kind::signedOut, {}, {}}; }
        bool operator==(const State&) const = default;
    };
    using Environment = AccountEnvironment;

    explicit Account(Environment environment = {}, QObject* parent = nullptr);
    ~Account() override;

    // Where sign-in links and web sign-ins come back to.
    static QUrl callbackURL();
    static QUrl siteURL();
    static QUrl termsURL();
    static QUrl privacyURL();
    static QUrl contactURL();

    AuthClient& auth() { return *auth_; }
    // Whether anyone can sign in at all; without a service the account's entries are disabled.
    bool hasService() const { return hasService_; }

    const State& state() const { return state_; }
    // The account's own operations (a saved display name) and tests; sign-ins and sign-outs
    // arrive through `applySession`.
    void setState(const State& state);

    // The sentence the sign-in screen shows after a failed sign-in link.
    const std::optional<QString>& linkProblem() const { return linkProblem_; }
    void setLinkProblem(const std::optional<QString>& problem);

    // True until the library load knows whether the first-run story shows; while it does, a
    // signed-out account does not cover the window.
    bool waitsForWelcomeStory() const { return waitsForWelcomeStory_; }
    void setWaitsForWelcomeStory(bool waits);

    QString welcomeName() const { return welcomeName_; }
    void setWelcomeName(const QString& name);

    // The profile panel is asked for; whether it shows is `showsProfile`.
    bool isShowingProfile() const { return isShowingProfile_; }
    void setShowingProfile(bool showing);

    // The one rule for what the account lays over the window, which the sign-in gate draws and
    // the window reads as its covered canvas. Without a service nobody could sign in or open a
    // profile, so the account covers nothing however signed out it is.
    bool needsSignIn() const;
    bool showsProfile() const;
    bool coversWindow() const { return needsSignIn() || showsProfile(); }

    const std::optional<QDateTime>& memberSince() const { return memberSince_; }
    const std::optional<QUuid>& userID() const { return userID_; }

    // A display name typed while creating the account, saved once it is signed in.
    const std::optional<QString>& pendingName() const { return pendingName_; }
    void setPendingName(const std::optional<QString>& name);

    // One report of the auth-state stream: a session signs in (or updates) the user, none signs out.
    void applySession(const std::optional<AuthSession>& session);

    // Sign-in methods (AccountSignIn.cpp). None of them sets `state`: the session arrives through
    // the auth-state stream. A callback link is taken only while a sign-in of this process waits.
    static std::optional<QString> normalizedEmail(QStringView text);
    static std::optional<QString> normalizedCode(QStringView text);
    static std::optional<QString> normalizedName(QStringView text);
    // The sentence for a failed code step: sending when `sending`, else verifying.
    static QString signInProblemMessage(const AuthError& error, bool sending);
    AccountResult<void> sendCode(const QString& email, const std::optional<QString>& name = std::nullopt);
    AccountResult<void> verifyCode(const QString& email, const QString& code);
    // Google in the user's browser; a cancelled sign-in is no failure, one that brings nothing
    // back within `webSignInTimeout` seconds fails.
    AccountResult<void> signInWithGoogle();
    static constexpr double webSignInTimeout = 600;
    void cancelWebSignIn();
    bool isSignInPending() const;
    QFuture<void> openSignInLink(const Url& link);

    // Account actions (AccountActions.cpp).
    AccountResult<void> saveName(const QString& name);
    // POSTs `body` as JSON to `path` on the site with the session's bearer token; the body of a
    // 200 answer, else the site's "error" sentence or `fallback`.
    AccountResult<QByteArray> postToSite(const QString& path, const QMap<QString, QString>& body,
                                         const QString& fallback);
    AccountResult<void> deleteAccount();
    // The hosted database's remote procedures, called as the signed-in user.
    using DatabaseCallResult = QFuture<std::expected<QByteArray, DatabaseCallProblem>>;
    // Posts `arguments` (one compact JSON object) to the function `name`; answers the body of a
    // 200 answer, on the main thread.
    DatabaseCallResult callDatabaseFunction(const QString& name, const QByteArray& arguments);
    // The message of a refused call's body: an object whose every value is a string or null.
    static QString refusalMessage(const QByteArray& body);

signals:
    void stateChanged();
    void linkProblemChanged();
    void waitsForWelcomeStoryChanged();
    void welcomeNameChanged();
    void isShowingProfileChanged();
    void memberSinceChanged();
    void userIDChanged();
    void pendingNameChanged();

private:
    template <typename T>
    void assign(T& field, const T& value, void (Account::*changed)());

    std::unique_ptr<AuthClient> auth_;
    std::function<void(const QUuid&)> identify_;
    std::function<void()> resetAnalytics_;
    State state_;
    std::optional<QString> linkProblem_;
    bool waitsForWelcomeStory_ = true;
    QString welcomeName_;
    bool isShowingProfile_ = false;
    std::optional<QDateTime> memberSince_;
    std::optional<QUuid> userID_;
    std::optional<QString> pendingName_;
    WebSignInLauncher* webSignIn_ = nullptr;
    int webSignInAttempt_ = 0;
    QNetworkAccessManager* siteNetwork_ = nullptr;
    QUrl site_;
    bool hasService_ = true;
};

}  // namespace quillory
