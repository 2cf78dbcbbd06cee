#include "account/Account.h"

#include "platform/MakerPages.h"
#include "platform/TestRunner.h"
#include "platform/UsageAnalytics.h"
#include "platform/WebSignInLauncher.h"

#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QPointer>

namespace quillory {

Account::Account(Environment environment, QObject* parent)
    : QObject(parent),
      auth_(environment.auth ? std::move(environment.auth)
                             : std::make_unique<AuthClient>(AuthClientConfiguration{}, nullptr)),
      identify_(std::move(environment.identify)),
      resetAnalytics_(std::move(environment.resetAnalytics)),
      site_(environment.site.isEmpty() ? siteURL() : environment.site),
      hasService_(environment.hasService) {
    webSignIn_ = environment.webSignIn ? environment.webSignIn.release() : new WebSignInLauncher;
    webSignIn_->setParent(this);
    siteNetwork_ = environment.siteNetwork ? environment.siteNetwork.release() : new QNetworkAccessManager;
    siteNetwork_->setParent(this);
    // One identity per account, so that a reset follows only a user this account identified.
    const auto identity = std::make_shared<AnalyticsIdentity>();
    if (!identify_) identify_ = [identity](const QUuid& user) { identity->follow(user); };
    if (!resetAnalytics_) resetAnalytics_ = [identity] { identity->follow(std::nullopt); };

    if (!hasService_) {
        // Nobody could sign in: no session will ever be reported, so none is waited for.
        state_ = State::signedOut();
        return;
    }
    if (!environment.listens.value_or(!isRunningUnderTests())) return;
    // The stream outlives nothing it needs: the account is only looked up, never kept alive.
    connect(auth_.get(), &AuthClient::authStateChanged, auth_.get(),
            [account = QPointer<Account>(this)](AuthEvent, const std::optional<AuthSession>& session) {
                if (account) account->applySession(session);
            });
    auth_->startListening();
}

Account::~Account() = default;

QUrl Account::callbackURL() {
    static const QUrl url(QStringLiteral("quillory://auth-callback"));
    return url;
}

QUrl Account::siteURL() { return makerpages::siteURL(); }
QUrl Account::termsURL() { return makerpages::termsPageURL(); }
QUrl Account::privacyURL() { return makerpages::privacyPolicyURL(); }
QUrl Account::contactURL() { return makerpages::supportMailURL(); }

template <typename T>
void Account::assign(T& field, const T& value, void (Account::*changed)()) {
    if (field == value) return;
    field = value;
    emit(this->*changed)();
}

void Account::setState(const State& state) { assign(state_, state, &Account::stateChanged); }

void Account::setLinkProblem(const std::optional<QString>& problem) {
    assign(linkProblem_, problem, &Account::linkProblemChanged);
}

void Account::setWaitsForWelcomeStory(bool waits) {
    assign(waitsForWelcomeStory_, waits, &Account::waitsForWelcomeStoryChanged);
}

void Account::setWelcomeName(const QString& name) { assign(welcomeName_, name, &Account::welcomeNameChanged); }

void Account::setShowingProfile(bool showing) {
    assign(isShowingProfile_, showing, &Account::isShowingProfileChanged);
}

bool Account::needsSignIn() const {
    return hasService_ && state_.kind == State::Kind::signedOut && !waitsForWelcomeStory_;
}

bool Account::showsProfile() const { return hasService_ && isShowingProfile_ && !needsSignIn(); }

void Account::setPendingName(const std::optional<QString>& name) {
    assign(pendingName_, name, &Account::pendingNameChanged);
}

void Account::applySession(const std::optional<AuthSession>& session) {
    if (!session) {
        if (userID_) resetAnalytics_();
        setState(State::signedOut());
        assign(memberSince_, std::optional<QDateTime>(), &Account::memberSinceChanged);
        assign(userID_, std::optional<QUuid>(), &Account::userIDChanged);
        setShowingProfile(false);
        return;
    }
    const AuthUser& user = session->user;
    // Only a text counts as a name; any other JSON value under the key is no name.
    const QJsonValue fullName = user.userMetadata.value(u"full_name");
    const QString name = fullName.isString() ? fullName.toString() : QString();
    setState(State::signedIn(user.email, name));
    assign(memberSince_, user.createdAt.isValid() ? std::optional(user.createdAt) : std::nullopt,
           &Account::memberSinceChanged);
    setLinkProblem(std::nullopt);
    if (userID_ != user.id) {
        assign(userID_, std::optional(user.id), &Account::userIDChanged);
        identify_(user.id);
    }
    // A name typed while creating the account reaches the service once it is signed in; what the
    // service already has wins, and a failed save leaves the reported name.
    if (pendingName_ && name.isEmpty()) saveName(*pendingName_);
    setPendingName(std::nullopt);
}

}  // namespace quillory
