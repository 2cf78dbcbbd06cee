/*
 * Plays the script step by step: types its lines, waits, asks, and at the end hands over the
 * answers. run() walks the steps in a loop and returns at one that must wait, giving it the index
 * to continue from; a timer's callback or resumeStory() later calls run() with that index. A timed
 * step sits in waitingStep_, an asked prompt in waiting_, and the two are not pending together.
 * Once the story is finished or off screen, the same loop passes over steps; once it is abandoned,
 * the loop stops.
 */
#include "onboarding/OnboardingStory.h"

#include "model/Text.h"
#include "platform/AnalyticsEvent.h"
#include "platform/HostedService.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QRandomGenerator>
#include <algorithm>

namespace quillory {

namespace {

using Kind = StoryStep::Kind;

StoryStep say(QString text, LineStyle style, QList<std::pair<QString, StoryCue>> cues = {}) {
    return {Kind::say, std::move(text), style, std::move(cues)};
}
StoryStep pause(double seconds) { return {.kind = Kind::pause, .seconds = seconds}; }
StoryStep ask(OnboardingPrompt prompt) { return {.kind = Kind::ask, .prompt = prompt}; }
StoryStep clear() { return {.kind = Kind::clear}; }
StoryStep show(StoryStep::Flag flag, bool value) { return {.kind = Kind::show, .flag = flag, .value = value}; }

bool isPunctuation(QStringView character) {
    return character == u"." || character == u"," || character == u"?" || character == u"!";
}

}  // namespace

const QList<StoryStep>& onboardingScript() {
    using enum LineStyle;
    using Flag = StoryStep::Flag;
    static const QList<StoryStep> script = [] {
        QList<StoryStep> steps{
            {.kind = Kind::begin},
            pause(0.5),
            say(QStringLiteral("Hello."), large),
            pause(0.9),
            say(QStringLiteral("Welcome to Quillory."), largeSoft),
            pause(0.7),
            say(QStringLiteral("What should I call you?"), largeSoft),
            ask(OnboardingPrompt::name),
            clear(),
            say(QStringLiteral("Nice to meet you, %1."), large),
            pause(1.1),
            clear(),
            show(Flag::mission, true),
            pause(0.3),
            say(QStringLiteral("Sometimes our brains don't work in lists."), mediumStrong,
                {{QStringLiteral("lists"), StoryCue::pinList}}),
            pause(1.2),
            say(QStringLiteral("We need to save references, pin up the picture that made it click, and keep the "
                               "question next to the answer."),
                medium,
                {{QStringLiteral("save references"), StoryCue::referenceForList},
                 {QStringLiteral("made it click"), StoryCue::pinPicture},
                 {QStringLiteral("the question"), StoryCue::pinQuestion},
                 {QStringLiteral("the answer"), StoryCue::pinAnswer}}),
            pause(1.0),
            say(QStringLiteral("Quillory is a space for that kind of thinking, where everything you're learning can "
                               "sit side by side."),
                medium, {{QStringLiteral("side by side"), StoryCue::align}}),
            pause(1.4),
            clear(),
            say(QStringLiteral("A place for visual learners :)"), large),
            pause(0.9),
            say(QStringLiteral("I'm Corvalen, by the way. I built Quillory because my mind works this way too."),
                small),
            pause(0.4),
            ask(OnboardingPrompt::mission),
            clear(),
            show(Flag::mission, false),
            pause(0.4),
            say(QStringLiteral("So, what will you keep here?"), largeSoft),
            ask(OnboardingPrompt::interests),
            clear(),
            {.kind = Kind::fillSpaceName},
            say(QStringLiteral("Let's make your first space."), large),
            pause(0.5),
            say(QStringLiteral("Give it a name and a color."), largeSoft),
            show(Flag::theme, true),
            ask(OnboardingPrompt::space),
            clear(),
            say(QStringLiteral("Your notes and files are saved on this computer, not on our servers."), large),
            pause(0.6),
            say(QStringLiteral("One last thing: your account, so Quillory knows it's you."), small),
            pause(0.5),
            ask(OnboardingPrompt::open),
            {.kind = Kind::finish},
        };
        // Indexes count from 0, so these are the tenth and the forty-second step: the greeting
        // with %1 and the line about the account. A step added or removed ahead of them must shift
        // these numbers; otherwise the greeting would show %1 as it stands.
        steps[9].addressesUser = true;
        steps[41].announcesAccount = true;
        return steps;
    }();
    return script;
}

OnboardingStory::OnboardingStory(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), clock_(KitClock::current()) {}

OnboardingStory::~OnboardingStory() {
    if (timer_) clock_.cancel(timer_);
}

bool OnboardingStory::reduceMotion() const {
    // Asked anew each time, so a change of the setting takes hold during the story, from the next
    // line or pause.
    return environment_.reduceMotion ? environment_.reduceMotion() : Appearance::current().reduceMotion();
}

void OnboardingStory::send(const AnalyticsEvent& event) const {
    if (environment_.send) environment_.send(event);
    else AnalyticsEvent::send(event);
}

void OnboardingStory::start() {
    if (started_ || abandoned_) return;
    started_ = true;
    run(0);
}

// Runs steps until one has to wait; the waiting step continues from its timer or its answer.
void OnboardingStory::run(int index) {
    // In the switch, break goes on to the next step at once, and return leaves the loop because a
    // timer or an answer will call run() again. Doing both for one step would run the rest of the
    // script twice.
    const QList<StoryStep>& script = onboardingScript();
    for (; index < script.size() && !abandoned_; ++index) {
        step_ = index;
        const StoryStep& step = script[index];
        switch (step.kind) {
        case Kind::begin:
            isReplay_ = environment_.hasSeenStory && environment_.hasSeenStory();
            send(AnalyticsEvent::OnboardingStarted{isReplay_});
            break;
        case Kind::say:
            // Once finished, lines and prompts are passed over, but the other steps still take
            // effect.
            if (finished_ || leftScreen_) break;
            say(step, index + 1);
            // With reduced motion the line is already whole and no timer was set, so the loop must
            // go on by itself.
            if (reduceMotion()) break;
            return;
        case Kind::pause:
            // Off screen nothing waits.
            if (leftScreen_) break;
            pause(step.seconds, [this, next = index + 1] { run(next); });
            return;
        case Kind::ask:
            if (finished_ || leftScreen_) break;
            ask(step.prompt, index + 1);
            return;
        case Kind::clear:
            clearLines(index + 1);
            if (leftScreen_) break;
            return;
        case Kind::show:
            if (step.flag == StoryStep::Flag::mission) {
                showsMission_ = step.value;
                emit missionChanged();
            } else {
                showsTheme_ = step.value;
                emit themeShownChanged();
            }
            break;
        case Kind::fillSpaceName:
            // Done before the space prompt is asked, so that its field opens with the resolved
            // name.
            answers_.spaceName = answers_.resolvedSpaceName();
            emit answersChanged();
            break;
        case Kind::finish:
            finish(false);
            break;
        }
    }
}

void OnboardingStory::say(const StoryStep& step, int next) {
    QString text = step.addressesUser ? step.text.arg(answers_.name) : step.text;
    if (step.announcesAccount && !environment_.hasAccounts) text = accountsNotSetUpSentence.toString();
    lines_.append({QUuid::createUuid(), text, step.style, 0});
    typing_ = Typing{lines_.size() - 1, {}, 0, {}};
    text::forEachGrapheme(text, [this](QStringView character) {
        typing_.characters.append(character.toString());
        return true;
    });
    // A cue fires once the last character of its phrase shows.
    for (const auto& [phrase, cue] : step.cues) {
        // The offset counts graphemes up to the phrase's end: "lists" starts at 35 and is 5 long,
        // so its cue fires when 40 of the line's 41 characters show. A phrase that the text lacks
        // gets no trigger.
        const qsizetype at = text.indexOf(phrase, 0, Qt::CaseSensitive);
        if (at < 0) continue;
        typing_.triggers.append({text::graphemeCount(QStringView(text).left(at + phrase.size())), cue});
    }
    // typeNext() looks only at the front trigger, so they must be in order of offset; the sort is
    // stable, so cues with equal offsets keep the script's order.
    std::ranges::stable_sort(typing_.triggers, {}, &Trigger::offset);

    if (reduceMotion()) {
        lines_.last().shown = typing_.characters.size();
        emit linesChanged();
        for (const Trigger& trigger : std::exchange(typing_.triggers, {})) act(trigger.cue);
        emit missionChanged();
        return;
    }
    emit linesChanged();
    typeNext(next);
}

void OnboardingStory::typeNext(int next) {
    // The line is gone (cleared), fully typed or off screen: the say step is over.
    if (leftScreen_ || typing_.line >= lines_.size() || typing_.typed >= typing_.characters.size()) {
        typing_.triggers.clear();
        run(next);
        return;
    }
    const QString& character = typing_.characters[typing_.typed];
    lines_[typing_.line].shown = ++typing_.typed;
    emit linesChanged();
    bool changed = false;
    // A loop, since several cues can fall due at the same character; one signal then covers them
    // all.
    while (!typing_.triggers.isEmpty() && typing_.triggers.first().offset <= typing_.typed) {
        act(typing_.triggers.takeFirst().cue);
        changed = true;
    }
    if (changed) emit missionChanged();
    QRandomGenerator& random = environment_.random ? *environment_.random : *QRandomGenerator::global();
    // generateDouble() runs from 0 up to but not including 1, so a character waits 0.6 to 1.4
    // times 0.038 s, about 0.023 to 0.053 s, which makes the rhythm uneven. After punctuation the
    // wait is a fixed 0.27 s.
    const double delay = isPunctuation(character) ? punctuationWait : characterWait * (0.6 + 0.8 * random.generateDouble());
    wait(delay, [this, next] { typeNext(next); });
}

void OnboardingStory::act(StoryCue cue) {
    // Changes the state without a signal; the callers emit missionChanged once their cues have
    // run.
    switch (cue) {
    case StoryCue::pinList: pinned_.insert(MissionCard::list); break;
    case StoryCue::referenceForList:
        pinned_.erase(MissionCard::list);
        pinned_.insert(MissionCard::reference);
        break;
    case StoryCue::pinPicture: pinned_.insert(MissionCard::picture); break;
    case StoryCue::pinQuestion: pinned_.insert(MissionCard::question); break;
    case StoryCue::pinAnswer: pinned_.insert(MissionCard::answer); break;
    case StoryCue::align: aligned_ = true; break;
    }
}

void OnboardingStory::ask(OnboardingPrompt prompt, int next) {
    // Parked before the signal, so that a slot which answers at once finds something to resume.
    waiting_ = Parked{prompt, next};
    prompt_ = prompt;
    emit promptChanged();
}

void OnboardingStory::resumeStory() {
    if (!waiting_ || abandoned_) return;
    // Taken out before going on, so a second click or Return finds nothing parked and does
    // nothing. For the name prompt, asked at index 7, next is 8, the clear step that also takes
    // the prompt away.
    const Parked parked = *std::exchange(waiting_, std::nullopt);
    if (!finished_) send(AnalyticsEvent::OnboardingStepCompleted{parked.prompt});
    run(parked.next);
}

// Off screen the lines go at once; the caller then goes on with the next step itself.
void OnboardingStory::clearLines(int next) {
    linesFading_ = true;
    prompt_.reset();
    emit linesFadingChanged();
    emit promptChanged();
    if (leftScreen_) return endClearing();
    pause(clearingPause, [this, next] {
        endClearing();
        run(next);
    });
}

void OnboardingStory::endClearing() {
    lines_.clear();
    linesFading_ = false;
    emit linesChanged();
    emit linesFadingChanged();
}

void OnboardingStory::pause(double seconds, std::function<void()> then) {
    wait(reduceMotion() ? std::min(seconds, longestReducedPause) : seconds, std::move(then));
}

// Replaces any earlier wait, whose step is then dropped without running.
void OnboardingStory::wait(double seconds, std::function<void()> then) {
    if (timer_) clock_.cancel(std::exchange(timer_, 0));
    const quint64 generation = ++generation_;
    waitingStep_ = std::move(then);
    timer_ = clock_.after(seconds, this, [this, generation] {
        if (generation != generation_ || abandoned_) return;
        // The timer and the step are both cleared before the step runs, because the step may call
        // wait() again; clearing them afterwards would wipe out the new ones.
        timer_ = 0;
        std::exchange(waitingStep_, nullptr)();
    });
}

void OnboardingStory::leaveScreen() {
    if (!started_ || leftScreen_ || abandoned_) return;
    leftScreen_ = true;
    // A wait under way ends now and its step goes on, seeing that the story is off screen.
    if (timer_) clock_.cancel(std::exchange(timer_, 0));
    ++generation_;
    // If the window closes during typing, typeNext() sees leftScreen_ and calls run(), which
    // passes over lines, pauses and prompts, clears at once and reaches finish(false).
    // resumeStory() below then finds nothing parked.
    if (auto step = std::exchange(waitingStep_, nullptr)) step();
    // A waiting prompt counts as answered; the rest of the script then runs through.
    resumeStory();
}

void OnboardingStory::finish(bool skipped) {
    if (finished_ || abandoned_) return;
    finished_ = true;
    send(AnalyticsEvent::OnboardingFinished{skipped, isReplay_, answers_.theme});
    answers_.name = text::trimmed(answers_.name);
    emit finishedChanged();
    if (environment_.onFinish) environment_.onFinish(answers_);
    // A skip at a prompt leaves it parked; resuming takes the script on to its end, without a
    // completed event for that prompt because finished_ is already set.
    resumeStory();
}

void OnboardingStory::abandon() {
    if (abandoned_) return;
    // run() tests this flag before each step, so abandoning from within a slot stops the loop too.
    abandoned_ = true;
    waiting_.reset();
    waitingStep_ = nullptr;
    ++generation_;
    if (timer_) clock_.cancel(std::exchange(timer_, 0));
}

// MARK: Answers

void OnboardingStory::setName(const QString& name) {
    // Stored as typed: were the name trimmed here, the field, which follows the answers, would
    // lose a trailing space as soon as it was typed.
    if (answers_.name == name) return;
    answers_.name = name;
    emit answersChanged();
}

void OnboardingStory::setSpaceName(const QString& name) {
    if (answers_.spaceName == name) return;
    answers_.spaceName = name;
    emit answersChanged();
}

void OnboardingStory::submitName() {
    // Trimmed before cutting, so that blanks in front do not use up the 30 characters.
    const QString name = text::graphemePrefix(text::trimmed(answers_.name), 30);
    if (name.isEmpty()) return;
    answers_.name = name;
    emit answersChanged();
    resumeStory();
}

void OnboardingStory::toggleInterest(OnboardingInterest interest, bool wasChosen) {
    // wasChosen must be the state before the click; append does not look for a duplicate, so a
    // wrong value could list an interest twice.
    if (wasChosen) answers_.interests.removeAll(interest);
    else answers_.interests.append(interest);
    emit answersChanged();
}

void OnboardingStory::submitSpaceName() {
    answers_.spaceName = answers_.resolvedSpaceName();
    emit answersChanged();
    resumeStory();
}

void OnboardingStory::chooseTheme(const QString& themeID) {
    // Picking a theme does not resume the story, so the choice can still be changed until the
    // space name is submitted.
    if (answers_.theme == themeID) return;
    answers_.theme = themeID;
    emit answersChanged();
}

}  // namespace quillory
