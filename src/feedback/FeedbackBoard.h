#pragma once

#include "account/Account.h"
#include "feedback/FeedbackIdea.h"
#include "platform/AnalyticsEvent.h"
#include "platform/UpdateFeed.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class AppSettings;

// Why a post failed, as one ready sentence.
struct FeedbackProblem {
    QString message;
    bool operator==(const FeedbackProblem&) const = default;
};

// What a board is made with; every empty member takes the application's own.
struct FeedbackBoardEnvironment {
    AppVersion appVersion;                  // sent with problem reports as "<short> (<build>)"
    std::optional<QString> systemVersion;   // none: the system's readable product name
    std::shared_ptr<AppSettings> settings;  // none: the application's settings
};

// The feedback board: the ideas the hosted database last sent, votes and posts made as the
// signed-in account, and the voted ideas that shipped since the user last looked (by the kit's
// clock). Main thread only; fields notify only when they change (an idea changed in place
// always notifies).
//
// Each `reset` (a sign-out) starts a new generation: outcomes of loads, votes and checks begun
// before it are dropped, so a later sign-in never sees the previous user's ideas or votes.
class FeedbackBoard : public QObject {
    Q_OBJECT
public:
    using Environment = FeedbackBoardEnvironment;
    using PostResult = QFuture<std::expected<void, FeedbackProblem>>;

    static constexpr const char* shippedSeenKey = "feedbackShippedSeen";
    static inline const QString shortTitleSentence = QStringLiteral("Give it a few more words.");

    explicit FeedbackBoard(Account* account, Environment environment = {}, QObject* parent = nullptr);
    ~FeedbackBoard() override;

    const QList<FeedbackIdea>& ideas() const { return ideas_; }
    bool hasLoaded() const { return hasLoaded_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& problem() const { return problem_; }
    bool isShowing() const { return isShowing_; }
    const QList<FeedbackIdea>& justShipped() const { return justShipped_; }
    Account* account() const { return account_; }

    void setIdeas(const QList<FeedbackIdea>& ideas);
    void setHasLoaded(bool loaded);
    void setIsLoading(bool loading);
    void setProblem(const std::optional<QString>& problem);
    void setIsShowing(bool showing);
    void setJustShipped(const QList<FeedbackIdea>& ideas);

    // Opens the panel and loads the ideas, only while signed in; every call starts a load.
    void show();
    // Loads the ideas unless a load of this generation runs; the outcome shows in the fields.
    QFuture<void> load();
    // Gives the idea a +1, or takes it back: shown at once, one call per idea in flight.
    QFuture<void> vote(const QUuid& id);
    // Posts an idea or a private problem report.
    PostResult post(AnalyticsEvent::FeedbackKind kind, const QString& title, const QString& body);
    // After a sign-in: loads, then lists the voted ideas shipped since the last check.
    QFuture<void> checkShipped();
    // After a sign-out: back to not loaded, panel closed; the last check's date stays.
    void reset();

    // "2.3 (41)", "?" for a missing part.
    static QString appVersionText(const AppVersion& version);

signals:
    void ideasChanged();
    void hasLoadedChanged();
    void isLoadingChanged();
    void problemChanged();
    void isShowingChanged();
    void justShippedChanged();

private:
    struct VoteFlight;
    FeedbackIdea* findIdea(const QUuid& id);
    void sendVote(const QUuid& id);
    void finishVote(const QUuid& id);
    AppSettings& settings();

    QPointer<Account> account_;
    Environment environment_;
    QList<FeedbackIdea> ideas_;
    bool hasLoaded_ = false;
    bool isLoading_ = false;
    std::optional<QString> problem_;
    bool isShowing_ = false;
    QList<FeedbackIdea> justShipped_;

    int generation_ = 0;
    QHash<QUuid, std::shared_ptr<VoteFlight>> votes_;
};

}  // namespace quillory
