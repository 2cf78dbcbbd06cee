#pragma once

#include "onboarding/OnboardingAnswers.h"
#include "platform/OnboardingPrompt.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <set>

class QRandomGenerator;

namespace quillory {

class AnalyticsEvent;
class KitClock;

// The typographic role of a typed line.
enum class LineStyle { large, largeSoft, medium, mediumStrong, small };

// The example cards beside the story's lines, in drawing order.
enum class MissionCard { list, reference, picture, question, answer };
using MissionCardSet = std::set<MissionCard>;

// One typed line: `shown` user-perceived characters of `text` are visible.
struct OnboardingLine {
    QUuid id;
    QString text;
    LineStyle style = LineStyle::large;
    qsizetype shown = 0;
};

// What a cue does when its phrase has been typed.
enum class StoryCue { pinList, referenceForList, pinPicture, pinQuestion, pinAnswer, align };

// One step of the first-run script.
struct StoryStep {
    enum class Kind {
        begin,          // reads whether the story was seen before and reports the start
        say,            // types `text` in `style`, running `cues` as their phrases appear
        pause,          // waits `seconds`
        ask,            // shows `prompt` and parks until it is answered
        clear,          // fades the lines and the prompt away, then empties the lines
        show,           // sets `flag` to `value`
        fillSpaceName,  // puts the resolved space name into the answers
        finish,         // ends the story, not skipped
    };
    enum class Flag { mission, theme };

    Kind kind = Kind::pause;
    QString text{};  // "%1" stands for the user's name where `addressesUser`
    LineStyle style = LineStyle::large;
    QList<std::pair<QString, StoryCue>> cues{};
    double seconds = 0;
    OnboardingPrompt prompt = OnboardingPrompt::name;
    Flag flag = Flag::mission;
    bool value = false;
    bool addressesUser = false;
    bool announcesAccount = false;  // promises the account step, which needs a service
};

// The whole script, in order (45 steps).
const QList<StoryStep>& onboardingScript();

// The first-run story without its widgets: an interpreter of the script above that types lines,
// waits and parks on prompts on the kit's clock. One timer is pending at a time, tagged with a
// generation number so that a superseded timer never runs a step.
class OnboardingStory : public QObject {
    Q_OBJECT
public:
    struct Environment {
        std::function<void(const OnboardingAnswers&)> onFinish{};
        // "hasCompletedOnboarding" as stored when the story starts.
        std::function<bool()> hasSeenStory{};
        std::function<void(const AnalyticsEvent&)> send{};  // none: AnalyticsEvent::send
        std::function<bool()> reduceMotion{};               // none: the appearance's
        QRandomGenerator* random = nullptr;                 // typing jitter; none: the global one
        // False where no service signs anyone in: the story then promises no account step.
        bool hasAccounts = true;
    };

    explicit OnboardingStory(Environment environment, QObject* parent = nullptr);
    ~OnboardingStory() override;

    // Runs the script from its first step; later calls do nothing.
    void start();
    bool hasStarted() const { return started_; }

    const QList<OnboardingLine>& lines() const { return lines_; }
    std::optional<OnboardingPrompt> prompt() const { return prompt_; }
    const OnboardingAnswers& answers() const { return answers_; }
    bool showsMission() const { return showsMission_; }
    const MissionCardSet& pinned() const { return pinned_; }
    bool aligned() const { return aligned_; }
    bool showsTheme() const { return showsTheme_; }
    bool linesFading() const { return linesFading_; }
    bool isWaiting() const { return waiting_.has_value(); }
    bool isFinished() const { return finished_; }
    bool isAbandoned() const { return abandoned_; }
    bool isReplay() const { return isReplay_; }
    bool reduceMotion() const;
    // 1-based number of the script step running now (0 before the start).
    int currentStep() const { return step_ + 1; }

    // The prompts' answers. The fields write every keystroke; Return submits.
    void setName(const QString& name);
    void setSpaceName(const QString& name);
    // Trims the name and keeps its first 30 characters; a blank name keeps the story waiting.
    void submitName();
    void toggleInterest(OnboardingInterest interest, bool wasChosen);
    void submitSpaceName();
    void chooseTheme(const QString& themeID);

    // Lets a parked story go on, once.
    void resumeStory();
    // Ends the story once: reports it and hands the answers over.
    void finish(bool skipped);
    // The story was taken away before its end (its view destroyed): it stops for good without
    // handing anything over or reporting anything more.
    void abandon();
    // Its view left the screen (its window closed): a waiting prompt counts as answered, the
    // remaining steps run at once without showing or waiting, and the story finishes, not skipped,
    // with the answers so far.
    void leaveScreen();
    bool hasLeftScreen() const { return leftScreen_; }

    static constexpr double punctuationWait = 0.27;
    static constexpr double characterWait = 0.038;
    static constexpr double longestReducedPause = 0.12;
    static constexpr double clearingPause = 0.4;

signals:
    void linesChanged();
    void promptChanged();
    void linesFadingChanged();
    void missionChanged();  // showsMission, pinned or aligned
    void themeShownChanged();
    void answersChanged();
    void finishedChanged();

private:
    struct Trigger {
        qsizetype offset;
        StoryCue cue;
    };
    struct Typing {
        qsizetype line = 0;  // index into lines_
        QStringList characters;
        qsizetype typed = 0;
        QList<Trigger> triggers;
    };

    void run(int step);
    void say(const StoryStep& step, int next);
    void typeNext(int next);
    void ask(OnboardingPrompt prompt, int next);
    void clearLines(int next);
    void pause(double seconds, std::function<void()> then);
    void wait(double seconds, std::function<void()> then);
    void endClearing();
    void act(StoryCue cue);
    void send(const AnalyticsEvent& event) const;

    Environment environment_;
    KitClock& clock_;
    QList<OnboardingLine> lines_;
    std::optional<OnboardingPrompt> prompt_;
    OnboardingAnswers answers_;
    bool showsMission_ = false;
    MissionCardSet pinned_;
    bool aligned_ = false;
    bool showsTheme_ = false;
    bool linesFading_ = false;
    bool finished_ = false;
    bool abandoned_ = false;
    bool started_ = false;
    bool leftScreen_ = false;
    bool isReplay_ = false;
    int step_ = -1;

    // The parked step: the prompt asked and the step that follows it.
    struct Parked {
        OnboardingPrompt prompt;
        int next;
    };
    std::optional<Parked> waiting_;
    Typing typing_;
    // The step waiting for its time.
    std::function<void()> waitingStep_;
    int timer_ = 0;
    quint64 generation_ = 0;
};

}  // namespace quillory
