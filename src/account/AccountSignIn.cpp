/*
 * Signs a user in by an emailed code or link, or through Google in the browser, after tidying the
 * typed email, code and name. Requests go to auth_, and an answer becomes an analytics event plus
 * either success or a sentence the user can read. Google's route has two steps: webSignIn_ waits
 * for the browser's callback link, then auth_ turns that link into a session. Links opened from
 * outside enter through openSignInLink, which offers them to the waiting browser sign-in first and
 * to the pending email flow second.
 */
#include "account/Account.h"
#include "account/SignInSheetAnchor.h"
#include "model/Continuation.h"
#include "model/Text.h"
#include "platform/AnalyticsEvent.h"
#include "platform/WebSignInLauncher.h"
#include "ui/kit/KitClock.h"

#include <QJsonObject>

namespace quillory {

namespace {

const QString offlineSentence = QStringLiteral("Quillory can’t reach the internet. Check your connection and try again.");
const QString googleSentence = QStringLiteral("Signing in with Google didn’t finish. Try again, or use your email.");
const QString linkSentence = QStringLiteral("That link didn’t work. It may have expired or been opened on another "
                                            "device. Type the code from the email, or send a new one.");

bool hasWhiteSpace(QStringView text) {
    const QList<uint> scalars = text.toUcs4();
    return std::ranges::any_of(scalars, [](uint scalar) { return text::isWhiteSpace(char32_t(scalar)); });
}

// The text with every White_Space character left out, or every run of them made one space.
QString withoutWhiteSpace(QStringView text, bool keepSingleSpaces) {
    QList<uint> kept;
    bool gap = false;
    for (uint scalar : text.toUcs4()) {
        if (text::isWhiteSpace(char32_t(scalar))) {
            // A gap is only noted here and written just before the next kept character, so runs at
            // either end vanish: "  Ada   Lovelace " becomes "Ada Lovelace".
            gap = keepSingleSpaces && !kept.isEmpty();
            continue;
        }
        if (gap) kept.append(u' ');
        gap = false;
        kept.append(scalar);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// Wraps an outcome that is already known, so that a branch with nothing to wait for can return the
// same type as one that waits.
template <typename T>
AccountResult<T> ready(std::expected<T, SignInProblem> result) {
    return QtFuture::makeReadyFuture(std::move(result));
}

}  // namespace

std::optional<QString> Account::normalizedEmail(QStringView text) {
    const QString address = text::trimmed(text).toLower();
    const QStringList pieces = address.split(u'@', Qt::KeepEmptyParts);
    if (pieces.size() != 2 || pieces[0].isEmpty()) return std::nullopt;
    const QString& domain = pieces[1];
    // An empty domain has no dot, so "ada@" is refused here as well.
    if (!domain.contains(u'.') || domain.startsWith(u'.') || domain.endsWith(u'.')) return std::nullopt;
    if (hasWhiteSpace(address)) return std::nullopt;
    return address;
}

std::optional<QString> Account::normalizedCode(QStringView text) {
    QString digits = withoutWhiteSpace(text, false);
    // Codes may be typed in groups: "123 456" and "123-456" both give "123456".
    digits.remove(u'-');
    if (digits.size() < 6 || digits.size() > 10) return std::nullopt;
    // Compared with the ASCII digits themselves; QChar::isDigit would also let through the digits
    // of other scripts.
    if (!std::ranges::all_of(digits, [](QChar c) { return c >= u'0' && c <= u'9'; })) return std::nullopt;
    return digits;
}

std::optional<QString> Account::normalizedName(QStringView text) {
    const QString name = withoutWhiteSpace(text, true);
    // A name of nothing but white space counts as no name.
    if (name.isEmpty()) return std::nullopt;
    return text::graphemePrefix(name, 80);
}

QString Account::signInProblemMessage(const AuthError& error, bool sending) {
    // Tested first, so that a lost connection is not blamed on the address or the code.
    if (error.isOffline()) return offlineSentence;
    if (error.code == u"over_email_send_rate_limit")
        return QStringLiteral("Too many emails in a short time. Wait a minute, then send a new one.");
    return sending ? QStringLiteral("The email couldn’t be sent. Check the address and try again.")
                   : QStringLiteral("That code didn’t work. It may have expired; send a new one.");
}

AccountResult<void> Account::sendCode(const QString& email, const std::optional<QString>& name) {
    // Runs even when no name is given, so that an earlier request's name is not sent again; the
    // data below is built from pendingName_, so this must come first.
    setPendingName(name ? normalizedName(*name) : std::nullopt);
    QJsonObject data;
    if (pendingName_) data.insert(QStringLiteral("full_name"), *pendingName_);
    return thenOn(
        auth_->signInWithOTP(email, callbackURL(), true, data), this,
        [](std::expected<void, AuthError> sent) -> std::expected<void, SignInProblem> {
            if (sent) {
                AnalyticsEvent::send(AnalyticsEvent::SignInCodeSent{});
                return {};
            }
            AnalyticsEvent::send(AnalyticsEvent::SignInFailed{AnalyticsEvent::SignInStep::send, sent.error().isOffline()});
            return std::unexpected(SignInProblem{signInProblemMessage(sent.error(), true)});
        });
}

AccountResult<void> Account::verifyCode(const QString& email, const QString& code) {
    // The session itself is not handed on: the caller learns only whether the code worked and, if
    // not, which sentence to show.
    return thenOn(
        auth_->verifyOTP(email, code), this,
        [](std::expected<AuthSession, AuthError> verified) -> std::expected<void, SignInProblem> {
            if (verified) {
                AnalyticsEvent::send(AnalyticsEvent::SignedIn{AnalyticsEvent::SignInMethod::code});
                return {};
            }
            AnalyticsEvent::send(
                AnalyticsEvent::SignInFailed{AnalyticsEvent::SignInStep::code, verified.error().isOffline()});
            return std::unexpected(SignInProblem{signInProblemMessage(verified.error(), false)});
        });
}

AccountResult<void> Account::signInWithGoogle() {
    const QUrl authorization = auth_->webSignInURL(QStringLiteral("google"), callbackURL(),
                                                   {{QStringLiteral("prompt"), QStringLiteral("select_account")}});
    // Failures of both steps, the browser's and the session's, end here, so they are reported and
    // worded alike; a cancelled login does not come this way.
    const auto failed = [](bool offline) {
        AnalyticsEvent::send(AnalyticsEvent::SignInFailed{AnalyticsEvent::SignInStep::google, offline});
        return std::expected<void, SignInProblem>(std::unexpected(SignInProblem{offline ? offlineSentence : googleSentence}));
    };
    auto launched = webSignIn_->launch(authorization);
    // A sign-in left in the browser must not keep the screen waiting for ever.
    const int attempt = ++webSignInAttempt_;
    // The timer keeps its own attempt number: once a second attempt has raised the counter from 1
    // to 2, the first one's timer finds 1 against 2 and leaves the newer wait alone.
    KitClock::current().after(webSignInTimeout, this, [this, attempt] {
        if (attempt == webSignInAttempt_) webSignIn_->expire();
    });
    // The continuation returns a future itself, because a good callback still needs its session;
    // unwrapOn flattens the two into the one the caller holds.
    return unwrapOn(thenOn(launched, this,
                  [this, failed](std::expected<QString, WebSignInFailure> callback) -> AccountResult<void> {
                      // The browser had the user's attention; the sign-in continues here.
                      SignInSheetAnchor::raise();
                      if (!callback) {
                          // Backing out ends as success, with no event and no sentence, so success
                          // from this method does not prove that there is a session.
                          if (callback.error() == WebSignInFailure::cancelledLogin) return ready<void>({});
                          return ready(failed(callback.error() == WebSignInFailure::urlLoading));
                      }
                      return thenOn(
                          auth_->sessionFromURL(QUrl(*callback)), this,
                          [failed](std::expected<AuthSession, AuthError> session) {
                              if (!session) return failed(session.error().isOffline());
                              AnalyticsEvent::send(AnalyticsEvent::SignedIn{AnalyticsEvent::SignInMethod::google});
                              return std::expected<void, SignInProblem>();
                          });
                  }), this);
}

void Account::cancelWebSignIn() { webSignIn_->cancel(); }

// Covers both waits that openSignInLink can serve: the browser's and the email flow's.
bool Account::isSignInPending() const { return webSignIn_->isWaiting() || auth_->hasPendingFlow(); }

QFuture<void> Account::openSignInLink(const Url& link) {
    // Compared as written: only our own callback, never a look-alike.
    const QUrl callback = callbackURL();
    if (link.scheme() != callback.scheme() || link.host() != callback.host(QUrl::FullyEncoded))
        return QtFuture::makeReadyFuture();
    // A waiting Google sign-in takes the link; else the code's e-mailed link. A link nobody here
    // asked for could sign the user into someone else's account.
    if (webSignIn_->finish(link)) return QtFuture::makeReadyFuture();
    if (!auth_->hasPendingFlow()) {
        // Such as a link from an e-mail sent before Quillory restarted: its sign-in's secret
        // is gone with that run, so no service could take it. The user still hears why.
        if (state_.kind != State::Kind::signedIn) {
            AnalyticsEvent::send(AnalyticsEvent::SignInFailed{AnalyticsEvent::SignInStep::link, false});
            setLinkProblem(linkSentence);
        }
        return QtFuture::makeReadyFuture();
    }
    // The returned future carries no result, so a failure reaches the user only through
    // setLinkProblem.
    return thenOn(auth_->sessionFromURL(link.qurl()), this, [this](std::expected<AuthSession, AuthError> session) {
        if (session) {
            AnalyticsEvent::send(AnalyticsEvent::SignedIn{AnalyticsEvent::SignInMethod::link});
            return;
        }
        AnalyticsEvent::send(AnalyticsEvent::SignInFailed{AnalyticsEvent::SignInStep::link, session.error().isOffline()});
        setLinkProblem(linkSentence);
    });
}

}  // namespace quillory
