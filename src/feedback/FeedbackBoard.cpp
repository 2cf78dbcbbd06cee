/*
 * Turns the user's actions into database calls made through the account, and turns each outcome
 * into board fields that notify on change. A vote changes the idea at once; `sendVote` and
 * `finishVote` then settle it with the server, with the state per idea kept in `votes_`. Loads,
 * votes and the shipped check note `generation_` when they begin and drop their outcome once
 * `reset` has raised it. A post changes no board field and reports only through its future.
 * `checkShipped` builds on `load`, since it compares dates in the loaded list.
 */
#include "feedback/FeedbackBoard.h"

#include "account/Account.h"
#include "feedback/FeedbackDatabase.h"
#include "model/Continuation.h"
#include "model/Text.h"
#include "platform/AppSettings.h"
#include "ui/kit/KitClock.h"

#include <QPromise>
#include <QSysInfo>

namespace quillory {

namespace {

using Outcome = std::expected<QByteArray, DatabaseCallProblem>;

// The field is written before the signal goes out, so a slot that reads the board back sees the
// new value.
template <typename T>
void assign(FeedbackBoard* board, T& field, const T& value, void (FeedbackBoard::*changed)()) {
    if (field == value) return;
    field = value;
    emit(board->*changed)();
}

}  // namespace

// The vote calls of one idea: one in flight at a time, whatever the presses meanwhile.
struct FeedbackBoard::VoteFlight {
    bool wanted = false;          // what the latest press asked for
    bool sent = false;            // what the call in flight asks for
    bool confirmedVoted = false;  // the server's state as last known
    qint64 confirmedCount = 0;
    qint64 shownCount = 0;        // the count the presses put on the idea
    // Shared by all presses during one flight: an early press's future also waits for the calls
    // that later presses cause.
    QPromise<void> done;
};

FeedbackBoard::FeedbackBoard(Account* account, Environment environment, QObject* parent)
    : QObject(parent), account_(account), environment_(std::move(environment)) {}

FeedbackBoard::~FeedbackBoard() {
    // A `QPromise` destroyed unfinished cancels its future; finishing it here lets those who wait
    // on a vote end normally.
    for (const auto& flight : std::as_const(votes_)) flight->done.finish();
}

AppSettings& FeedbackBoard::settings() {
    // Made on first need and then kept, so later calls use the same object.
    if (!environment_.settings) environment_.settings = std::make_shared<AppSettings>();
    return *environment_.settings;
}

QString FeedbackBoard::appVersionText(const AppVersion& version) {
    return QStringLiteral("%1 (%2)").arg(version.shortVersion.value_or(QStringLiteral("?")),
                                         version.build.value_or(QStringLiteral("?")));
}

void FeedbackBoard::setIdeas(const QList<FeedbackIdea>& ideas) { assign(this, ideas_, ideas, &FeedbackBoard::ideasChanged); }
void FeedbackBoard::setHasLoaded(bool loaded) { assign(this, hasLoaded_, loaded, &FeedbackBoard::hasLoadedChanged); }
void FeedbackBoard::setIsLoading(bool loading) { assign(this, isLoading_, loading, &FeedbackBoard::isLoadingChanged); }
void FeedbackBoard::setProblem(const std::optional<QString>& problem) {
    assign(this, problem_, problem, &FeedbackBoard::problemChanged);
}
void FeedbackBoard::setIsShowing(bool showing) { assign(this, isShowing_, showing, &FeedbackBoard::isShowingChanged); }
void FeedbackBoard::setJustShipped(const QList<FeedbackIdea>& ideas) {
    assign(this, justShipped_, ideas, &FeedbackBoard::justShippedChanged);
}

// The pointer leads into `ideas_` and holds only until that list is replaced, so callbacks look
// the idea up again instead of keeping it.
FeedbackIdea* FeedbackBoard::findIdea(const QUuid& id) {
    const auto found = std::ranges::find(ideas_, id, &FeedbackIdea::id);
    return found == ideas_.end() ? nullptr : &*found;
}

void FeedbackBoard::show() {
    if (!account_ || account_->state().kind != Account::State::Kind::signedIn) return;
    setIsShowing(true);
    // Also while showing: the load's own guard drops it while another one runs.
    load();
}

QFuture<void> FeedbackBoard::load() {
    // While a load runs, or without an account, the caller gets a finished future that says
    // nothing about whether ideas have arrived.
    if (isLoading_ || !account_) return QtFuture::makeReadyFuture();
    setIsLoading(true);
    const int generation = generation_;
    return thenOn(account_->callDatabaseFunction(feedbackdb::boardFunction, feedbackdb::boardArguments()), this,
                  [this, generation](const Outcome& outcome) {
                      // Begun before a sign-out: these are someone else's ideas.
                      if (generation != generation_) return;
                      // A failure leaves `ideas_` and `hasLoaded_` as they were, so an earlier
                      // list stays visible beside the sentence.
                      if (!outcome) {
                          setProblem(feedbackdb::problemSentence(outcome.error(), feedbackdb::loadSentence));
                      } else if (auto ideas = FeedbackIdea::listFromJson(*outcome)) {
                          setIdeas(*ideas);
                          setHasLoaded(true);
                          setProblem(std::nullopt);
                      } else {
                          setProblem(feedbackdb::loadSentence);
                      }
                      // Reached only within the same generation: an outcome from before a reset
                      // must not lower the flag that a newer load has raised.
                      setIsLoading(false);
                  });
}

QFuture<void> FeedbackBoard::vote(const QUuid& id) {
    FeedbackIdea* idea = findIdea(id);
    if (!idea || !account_) return QtFuture::makeReadyFuture();
    // For an idea with no flight, `[]` inserts a null pointer, which is how the first press is
    // told from later ones.
    std::shared_ptr<VoteFlight>& flight = votes_[id];
    const bool starts = !flight;
    if (starts) {
        flight = std::make_shared<VoteFlight>();
        // Read before the press changes the idea: these are the values a failed call goes back to.
        flight->confirmedVoted = idea->voted;
        flight->confirmedCount = idea->voteCount;
        flight->done.start();
    }
    // From 5 and not voted, one press shows 6 and voted; a second press during the call shows 5
    // again and sets `wanted` to false, so a second call follows when the first succeeds.
    idea->voteCount += idea->voted ? -1 : 1;
    idea->voted = !idea->voted;
    flight->wanted = idea->voted;
    flight->shownCount = idea->voteCount;
    QFuture<void> done = flight->done.future();
    emit ideasChanged();
    // A press while a call runs only records what it wants; the call's end sends it if need be.
    if (starts) sendVote(id);
    return done;
}

// Sends the latest wish and calls itself again when a press during the call changed it. The
// callback holds its own pointer to the flight, which therefore outlives its entry in `votes_`.
void FeedbackBoard::sendVote(const QUuid& id) {
    const std::shared_ptr<VoteFlight> flight = votes_.value(id);
    flight->sent = flight->wanted;
    const int generation = generation_;
    thenOn(
        account_->callDatabaseFunction(feedbackdb::voteFunction, feedbackdb::encode({id, flight->sent})), this,
        [this, id, flight, generation](const Outcome& outcome) {
            // The reset has already finished this flight's promise and emptied `votes_`, so
            // nothing is left to settle.
            if (generation != generation_) return;
            if (!outcome) {
                setProblem(feedbackdb::problemSentence(outcome.error(), feedbackdb::voteSentence));
                // Back to what the server holds, unless a load has shown other values meanwhile.
                FeedbackIdea* idea = findIdea(id);
                // The idea must still show what the presses put there. With 5 confirmed and 6
                // shown, a failure brings back 5; if a load has set 9 meanwhile, 9 stays. The last
                // two tests avoid a signal when nothing would change.
                if (idea && idea->voted == flight->wanted && idea->voteCount == flight->shownCount &&
                    (idea->voted != flight->confirmedVoted || idea->voteCount != flight->confirmedCount)) {
                    idea->voted = flight->confirmedVoted;
                    idea->voteCount = flight->confirmedCount;
                    emit ideasChanged();
                }
                // A failure ends the flight even when a later press wanted another state; nothing
                // is sent again.
                return finishVote(id);
            }
            const std::optional<qint64> count = feedbackdb::readVoteCount(*outcome);
            // Without a readable count the last one is moved by the vote itself, 5 to 6 or back,
            // so that a later failure still has a count to return to.
            flight->confirmedCount = count.value_or(flight->confirmedCount + (flight->sent ? 1 : -1));
            flight->confirmedVoted = flight->sent;
            if (flight->sent) AnalyticsEvent::send(AnalyticsEvent::FeedbackVoted{});
            setProblem(std::nullopt);
            // A later press asked for the other state: only that call's count will apply.
            if (flight->wanted != flight->sent) return sendVote(id);
            // Looked up again because a load may have replaced the list. Without a readable count,
            // the number the presses put there stays.
            FeedbackIdea* idea = findIdea(id);
            if (count && idea && idea->voteCount != *count) {
                idea->voteCount = *count;
                emit ideasChanged();
            }
            finishVote(id);
        });
}

void FeedbackBoard::finishVote(const QUuid& id) {
    // The entry leaves `votes_` before the promise finishes, so code that runs on the finish and
    // votes again starts a new flight.
    if (const std::shared_ptr<VoteFlight> flight = votes_.take(id)) flight->done.finish();
}

FeedbackBoard::PostResult FeedbackBoard::post(AnalyticsEvent::FeedbackKind kind, const QString& title,
                                              const QString& body) {
    using Result = std::expected<void, FeedbackProblem>;
    const QString trimmed = text::trimmed(title);
    // Counted after trimming and in user-perceived characters: "  ab " has 2 and is refused
    // without a call.
    if (text::graphemeCount(trimmed) < 3)
        return QtFuture::makeReadyFuture(Result(std::unexpected(FeedbackProblem{shortTitleSentence})));
    if (!account_)
        return QtFuture::makeReadyFuture(Result(std::unexpected(FeedbackProblem{*DatabaseCallProblem::signedOut().sentence()})));
    const bool isProblem = kind == AnalyticsEvent::FeedbackKind::problem;
    // The cut at 120 falls between whole characters. Both versions start absent and are filled in
    // for problem reports only.
    feedbackdb::PostArguments arguments{rawValue(kind), text::graphemePrefix(trimmed, 120), text::trimmed(body), {}, {}};
    if (isProblem) {
        arguments.appVersion = appVersionText(environment_.appVersion);
        arguments.systemVersion = environment_.systemVersion.value_or(QSysInfo::prettyProductName());
    }
    // There is no generation check here: the caller gets the outcome even after a reset.
    return thenOn(
        account_->callDatabaseFunction(feedbackdb::postFunction, feedbackdb::encode(arguments)), this,
        [kind, isProblem](const Outcome& outcome) -> Result {
            if (!outcome)
                return std::unexpected(FeedbackProblem{feedbackdb::problemSentence(
                    outcome.error(), isProblem ? feedbackdb::problemPostSentence : feedbackdb::ideaPostSentence)});
            AnalyticsEvent::send(AnalyticsEvent::FeedbackPosted{kind});
            return {};
        });
}

QFuture<void> FeedbackBoard::checkShipped() {
    const int generation = generation_;
    return thenOn(load(), this, [this, generation] {
        // With no list loaded the seen date must not move, or ideas shipped before this moment
        // would be passed over by the next check.
        if (generation != generation_ || !hasLoaded_) return;
        // The old date is compared before the next line overwrites it. On a first check there is
        // none, so nothing is listed and only the date is stored.
        if (const auto seen = settings().feedbackShippedSeen()) setJustShipped(shippedSince(ideas_, *seen));
        settings().setFeedbackShippedSeen(KitClock::current().now());
    });
}

void FeedbackBoard::reset() {
    // Raised before the fields change, so callbacks of earlier calls already count as outdated
    // when slots run below.
    ++generation_;
    // The exchange empties `votes_` first, so code run by a finishing promise cannot change the
    // hash being looped over.
    for (const auto& flight : std::exchange(votes_, {})) flight->done.finish();
    setIdeas({});
    setHasLoaded(false);
    // The load still running was the previous user's: a new sign-in loads afresh.
    setIsLoading(false);
    setProblem(std::nullopt);
    setIsShowing(false);
    setJustShipped({});
}

}  // namespace quillory
