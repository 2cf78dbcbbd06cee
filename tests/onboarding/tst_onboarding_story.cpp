/*
 * Drives the onboarding story on a clock that moves only when a test advances it, so exact times
 * can be checked without waiting. The story types its lines, fires cues that pin mission cards,
 * and stops at five prompts in turn: name, mission, interests, space and open. Some tests listen
 * to the story's signals, while others answer through the real widgets with keys and clicks. A
 * prompt must be reached before its widgets are used, and it must be answered before the next one
 * can come. The remaining tests check line fonts, the caret, the page layout, wrapping rows and
 * the card animation.
 */
#include "model/Text.h"
#include "onboarding/FlowLayout.h"
#include "onboarding/MissionCards.h"
#include "onboarding/OnboardingLines.h"
#include "onboarding/OnboardingPrompts.h"
#include "onboarding/OnboardingStory.h"
#include "onboarding/OnboardingView.h"
#include "StoryRun.h"
#include "platform/AnalyticsEvent.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QShortcut>
#include <QTest>
#include <memory>

using namespace quillory;
using namespace quillory::test;

namespace {

// Builds long input for the length limits, such as "abcd" ten times for 40 characters.
QString repeated(QStringView piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

}  // namespace

class OnboardingStoryTest : public QObject {
    Q_OBJECT
private slots:
    // Reduced motion is a shared setting that outlives a single test. A failed check returns from
    // its test at once, so the reset is done here and in cleanup rather than at the end of each
    // test.
    void init() { Appearance::current().setReduceMotion(false); }
    void cleanup() { Appearance::current().setReduceMotion(false); }

    void typesWithItsPace();
    void cuesFireAtTheirCharacters();
    void reducedMotionShowsLinesWhole();
    void escapeSkipsOnce_data();
    void escapeSkipsOnce();
    void fullRunAnswersEveryPrompt();
    void namePrompt_data();
    void namePrompt();
    void interestsAndSpacePrompts();
    void resolvedSpaceName_data();
    void resolvedSpaceName();
    void lineLook();
    void caretBlinksOnTheLastLineOnly();
    void layoutFollowsTheWidth();
    void flowLayoutRows_data();
    void flowLayoutRows();
    void missionCards();
};

void OnboardingStoryTest::typesWithItsPace() {
    Run run;
    // One snapshot for each visible change: the clock time, how many lines there are, and how many
    // characters of the last one show.
    struct Tick {
        double at;
        qsizetype lines;
        qsizetype shown;
    };
    QList<Tick> ticks;
    connect(run.story.get(), &OnboardingStory::linesChanged, this, [&] {
        const auto& lines = run.story->lines();
        if (!lines.isEmpty() && lines.last().shown > 0)
            ticks.append({run.clock.seconds(), lines.size(), lines.last().shown});
    });
    run.story->start();
    // Stops a millisecond short of the half-second start, so a line that comes early is caught.
    run.clock.advance(0.499);
    QVERIFY(run.story->lines().isEmpty());
    run.clock.advance(3);

    // "Hello." appears at 0.5 s with its first character, one character per tick.
    QVERIFY(ticks.size() >= 8);
    QCOMPARE(ticks[0].lines, 1);
    QCOMPARE(ticks[0].at, 0.5);
    QCOMPARE(ticks[0].shown, 1);
    // Waits are rounded to whole microseconds before they go into the set, so rounding noise does
    // not make equal waits look different.
    QSet<double> waits;
    // "Hello." has six characters: tick 0 shows the first, and ticks 1 to 5 show the rest.
    for (int k = 1; k < 6; ++k) {
        QCOMPARE(ticks[k].shown, k + 1);
        const double wait = ticks[k].at - ticks[k - 1].at;
        // The bounds are 0.038 s less or more 40 percent: 0.038 * 0.6 = 0.0228 and 0.038 * 1.4 =
        // 0.0532.
        QVERIFY2(wait >= 0.0228 - 1e-9 && wait <= 0.0532 + 1e-9, qPrintable(QString::number(wait)));
        waits.insert(std::round(wait * 1e6));
    }
    QVERIFY(waits.size() > 1);  // jittered, not a fixed beat
    // After "." 0.27 s, then the script's 0.9 s before the next line starts.
    QCOMPARE(ticks[6].lines, 2);
    QCOMPARE(run.story->lines()[1].text, QStringLiteral("Welcome to Quillory."));
    QCOMPARE(ticks[6].shown, 1);
    QVERIFY(qAbs(ticks[6].at - ticks[5].at - (0.27 + 0.9)) < 1e-9);
}

void OnboardingStoryTest::cuesFireAtTheirCharacters() {
    Run run;
    // What the story looked like at the moment a cue fired, taken inside the signal handler
    // because typing goes on afterwards.
    struct Pin {
        QString line;
        qsizetype shown;
        MissionCardSet pinned;
        bool aligned;
    };
    QList<Pin> pins;
    connect(run.story.get(), &OnboardingStory::missionChanged, this, [&] {
        const auto& lines = run.story->lines();
        // The mission can change while no line is on screen, and last() must not be called on an
        // empty list.
        if (lines.isEmpty()) return;
        pins.append({lines.last().text, lines.last().shown, run.story->pinned(), run.story->aligned()});
    });
    run.story->start();
    QVERIFY(run.reach(Prompt::name));
    // The story waits at the name prompt until a name is submitted, and the cues checked here come
    // on the way to the next prompt.
    run.story->setName(QStringLiteral("Ana"));
    run.story->submitName();
    QVERIFY(run.reach(Prompt::mission));

    using enum MissionCard;
    // Six changes are expected: the list is pinned, four cards come one at a time, then the cards
    // are aligned.
    QCOMPARE(pins.size(), 6);
    // The cue comes at character 40 of 41, just before the line is complete.
    QCOMPARE(pins[0].shown, 40);
    QCOMPARE(text::graphemeCount(pins[0].line), 41);
    QCOMPARE(pins[0].pinned, MissionCardSet{list});
    QCOMPARE(text::graphemeCount(pins[1].line), 108);
    // Each pair gives the characters shown when the cue fires and the full pinned set after it.
    // The list is gone as soon as the reference card arrives, and the last cue again comes one
    // character before the end, at 107 of 108.
    const QList<std::pair<qsizetype, MissionCardSet>> step17{{26, {reference}},
                                                             {65, {reference, picture}},
                                                             {88, {reference, picture, question}},
                                                             {107, {reference, picture, question, answer}}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(pins[1 + i].shown, step17[i].first);
        QCOMPARE(pins[1 + i].pinned, step17[i].second);
        QVERIFY(!pins[1 + i].aligned);
    }
    QCOMPARE(pins[5].shown, 100);
    QCOMPARE(text::graphemeCount(pins[5].line), 101);
    QVERIFY(pins[5].aligned);
    // Aligning moves the cards but leaves the pinned set as it was.
    QCOMPARE(run.story->pinned(), (MissionCardSet{reference, picture, question, answer}));
}

// With reduced motion a line must be complete the first time it is seen. Every visible change also
// records its time, so the longest pause can be checked at the end.
void OnboardingStoryTest::reducedMotionShowsLinesWhole() {
    Run run(true);
    QList<double> times;
    const auto note = [&] { times.append(run.clock.seconds()); };
    QList<MissionCardSet> pinned;
    connect(run.story.get(), &OnboardingStory::linesChanged, this, [&] {
        note();
        for (const OnboardingLine& line : run.story->lines())
            QCOMPARE(line.shown, text::graphemeCount(line.text));
    });
    connect(run.story.get(), &OnboardingStory::missionChanged, this, [&] {
        note();
        pinned.append(run.story->pinned());
    });
    // The list holds one pointer type, so these three signals can share a handler. Line and
    // mission changes are connected on their own because their handlers check or record more.
    for (auto signal : {&OnboardingStory::promptChanged, &OnboardingStory::linesFadingChanged,
                        &OnboardingStory::themeShownChanged})
        connect(run.story.get(), signal, this, note);
    run.story->start();
    const QList<Prompt> prompts{Prompt::name, Prompt::mission, Prompt::interests, Prompt::space, Prompt::open};
    // Name and interests get an answer before the story goes on; mission, space and open are
    // resumed as they stand.
    for (Prompt prompt : prompts) {
        QVERIFY(run.reach(prompt));
        if (prompt == Prompt::name) run.story->setName(QStringLiteral("Ana"));
        if (prompt == Prompt::interests) run.story->toggleInterest(OnboardingInterest::work, false);
        run.story->resumeStory();
    }
    QVERIFY(run.story->isFinished());
    QCOMPARE(run.finished.size(), 1);
    // Step 17's cues run together: the list gives way to all four cards at once.
    using enum MissionCard;
    QVERIFY(pinned.contains(MissionCardSet{reference, picture, question, answer}));
    // While typing, the reference card alone is the first of four stages. Here that stage must not
    // show up.
    QVERIFY(!pinned.contains(MissionCardSet{reference}));
    // Between two visible changes the story never rests longer than 0.12 s, clearing included.
    for (qsizetype i = 1; i < times.size(); ++i) QVERIFY2(times[i] - times[i - 1] <= 0.12 + 1e-9, qPrintable(QString::number(i)));
}

void OnboardingStoryTest::escapeSkipsOnce_data() {
    QTest::addColumn<bool>("seen");
    QTest::newRow("first run") << false;
    QTest::newRow("replay") << true;
}

// The view makes its own story from the environment built here, so Run serves as the clock and the
// place where results are recorded.
void OnboardingStoryTest::escapeSkipsOnce() {
    QFETCH(bool, seen);
    Run run(false, seen);
    OnboardingStory::Environment environment;
    // The callbacks hold references to run, which is declared before the window and therefore
    // outlives the window and its view.
    environment.onFinish = [&run](const OnboardingAnswers& answers) { run.finished.append(answers); };
    environment.hasSeenStory = [seen] { return seen; };
    environment.send = [&run](const AnalyticsEvent& event) { run.events.append(event); };
    QWidget window;
    auto* view = new OnboardingView(std::move(environment), &window);
    window.resize(1000, 700);
    view->resize(window.size());
    window.show();
    window.activateWindow();
    // The checks below depend on keyboard focus, which a widget gets only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Gives the story at most 30 s of clock time (3000 steps of 0.01 s) to show its first prompt.
    for (int tick = 0; tick < 3000 && !view->promptView(); ++tick) run.clock.advance(0.01);
    QVERIFY(view->promptView());
    QLineEdit* field = view->promptView()->field();
    QVERIFY(field && field->hasFocus());

    // Escape reaches the story through the focused name field; a second one changes nothing.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(view->story().isFinished());
    QCOMPARE(run.finished.size(), 1);
    // The name field may have gone with its prompt, leaving no focus widget; the key then goes to
    // the window itself.
    QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, Qt::Key_Escape);
    // Leaves time for a delayed second finish to appear before the count is checked again.
    run.clock.advance(5);
    QCOMPARE(run.finished.size(), 1);
    // Skipping still delivers a full set of answers, made of the defaults, with lagoon as the
    // theme.
    QCOMPARE(run.finished[0], OnboardingAnswers{});
    QCOMPARE(run.finished[0].theme, QStringLiteral("lagoon"));
    QVERIFY(run.completedSteps().isEmpty());
    const auto finished = run.finishedEvent();
    QVERIFY(finished);
    // The first value is true after Escape and false in the full run; the second repeats whether
    // the story had been seen before.
    QCOMPARE(*finished, (AnalyticsEvent::OnboardingFinished{true, seen, QStringLiteral("lagoon")}));
    QCOMPARE(run.events.first(), AnalyticsEvent(AnalyticsEvent::OnboardingStarted{seen}));
    // Only the start and the finish are reported, so a skipped prompt does not count as a
    // completed step.
    QCOMPARE(run.events.size(), 2);
}

// Goes through all five prompts with the real widgets, mixing keys and clicks, and compares the
// final answers and events.
void OnboardingStoryTest::fullRunAnswersEveryPrompt() {
    Run run;
    Page page(run);
    QVERIFY(page.shown);
    OnboardingStory& story = page.story();

    QVERIFY(page.reach(run, Prompt::name));
    QLineEdit* name = page.view->promptView()->field();
    QTest::keyClicks(name, QStringLiteral("Ana"));
    QTest::keyClick(name, Qt::Key_Return);
    QString greeting;
    // Looks for the greeting in steps of 0.01 s, up to 3 s, and stops at the first step where it
    // exists. That is why a single character is showing below.
    for (int tick = 0; tick < 300 && greeting.isEmpty(); ++tick) {
        run.clock.advance(0.01);
        if (story.currentStep() == 10 && !story.lines().isEmpty()) greeting = story.lines().first().text;
    }
    QCOMPARE(greeting, QStringLiteral("Nice to meet you, Ana."));
    QCOMPARE(story.lines().first().shown, 1);  // typed like any other line
    // Assistive tools get the whole sentence at once, even though only its first letter is drawn.
    QCOMPARE(page.view->lines()->accessibleName(), greeting);

    QVERIFY(page.reach(run, Prompt::mission));
    QVERIFY(page.view->hasFocus());  // the keyboard stayed with the page when the field left
    QCOMPARE(page.view->promptView()->pill()->text(), QStringLiteral("Sounds like me"));
    QTest::keyClick(&page.window, Qt::Key_Return);  // the pill is the default action

    QVERIFY(page.reach(run, Prompt::interests));
    OnboardingPromptView* interests = page.view->promptView();
    // The second chip is "Work projects", which gives the work interest in the expected answers.
    QTest::mouseClick(interests->chips()[1], Qt::LeftButton);
    QTest::mouseClick(interests->pill(), Qt::LeftButton);

    QVERIFY(page.reach(run, Prompt::space));
    OnboardingPromptView* space = page.view->promptView();
    // The field comes filled in from the name given earlier, so pressing Return without typing
    // accepts it.
    QCOMPARE(space->field()->text(), QStringLiteral("Ana's Space"));
    QVERIFY(story.showsTheme());
    // The second swatch is Dusk and replaces the default theme.
    QTest::mouseClick(space->swatches()[1], Qt::LeftButton);
    QTest::keyClick(space->field(), Qt::Key_Return);

    QVERIFY(page.reach(run, Prompt::open));
    QTest::mouseClick(page.view->promptView()->pill(), Qt::LeftButton);
    // The story ends a little after the last click, so the clock has to move before the result is
    // there.
    run.clock.advance(1);

    QCOMPARE(run.completedSteps(),
             (QList<Prompt>{Prompt::name, Prompt::mission, Prompt::interests, Prompt::space, Prompt::open}));
    QCOMPARE(run.finished.size(), 1);
    const OnboardingAnswers expected{QStringLiteral("Ana"), {OnboardingInterest::work}, QStringLiteral("Ana's Space"),
                                     QStringLiteral("dusk")};
    QCOMPARE(run.finished[0], expected);
    QCOMPARE(*run.finishedEvent(), (AnalyticsEvent::OnboardingFinished{false, false, QStringLiteral("dusk")}));
}

void OnboardingStoryTest::namePrompt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty: the story keeps waiting
    QTest::newRow("spaces around") << QStringLiteral("  Ana  ") << QStringLiteral("Ana");
    QTest::newRow("spaces only") << QStringLiteral("   ") << QString();
    // Names are cut to 30 characters: seven times "abcd" is 28, and "ab" makes 30.
    QTest::newRow("forty characters") << repeated(u"abcd", 10) << repeated(u"abcd", 7) + QStringLiteral("ab");
}

void OnboardingStoryTest::namePrompt() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Run run;
    Page page(run);
    QVERIFY(page.shown);
    QVERIFY(page.reach(run, Prompt::name));
    QLineEdit* field = page.view->promptView()->field();
    QVERIFY(field->hasFocus());
    QTest::keyClicks(field, typed);
    // While typing, the answer mirrors the field exactly, spaces included. Trimming and cutting
    // happen on Return.
    QCOMPARE(page.story().answers().name, typed);
    QTest::keyClick(field, Qt::Key_Return);
    // A name of spaces only is refused: the story keeps waiting, the field keeps its text, and no
    // completed step is reported.
    if (stored.isEmpty()) {
        QVERIFY(page.story().isWaiting());
        QCOMPARE(field->text(), typed);
        QVERIFY(run.completedSteps().isEmpty());
    } else {
        QVERIFY(!page.story().isWaiting());
        QCOMPARE(page.story().answers().name, stored);
        QCOMPARE(run.completedSteps(), QList<Prompt>{Prompt::name});
    }
}

void OnboardingStoryTest::interestsAndSpacePrompts() {
    Run run;
    Page page(run);
    QVERIFY(page.shown);
    OnboardingStory& story = page.story();
    QVERIFY(page.reach(run, Prompt::name));
    QTest::keyClicks(page.view->promptView()->field(), QStringLiteral("Ana"));
    QTest::keyClick(page.view->promptView()->field(), Qt::Key_Return);
    QVERIFY(page.reach(run, Prompt::mission));
    QTest::mouseClick(page.view->promptView()->pill(), Qt::LeftButton);

    QVERIFY(page.reach(run, Prompt::interests));
    OnboardingPromptView* prompt = page.view->promptView();
    QCOMPARE(prompt->chips().size(), 5);
    QStringList titles;
    for (InterestChip* chip : prompt->chips()) titles.append(chip->text());
    QCOMPARE(titles, (QStringList{"School & studies", "Work projects", "Writing & ideas", "Things I love",
                                  "A bit of everything"}));
    // With no interest chosen the pill is disabled, and Return must not get round it.
    QVERIFY(!prompt->pill()->isEnabled());
    QTest::keyClick(&page.window, Qt::Key_Return);
    QVERIFY(story.isWaiting());
    InterestChip* study = prompt->chips()[0];
    InterestChip* work = prompt->chips()[1];
    // Work is clicked before study although its chip comes second, so the next check shows that
    // answers keep the order of choosing.
    QTest::mouseClick(work, Qt::LeftButton);
    QTest::mouseClick(study, Qt::LeftButton);
    QCOMPARE(story.answers().interests, (QList{OnboardingInterest::work, OnboardingInterest::study}));
    QVERIFY(prompt->pill()->isEnabled() && work->isChosen());
    // A second click on a chip takes the interest back.
    QTest::mouseClick(work, Qt::LeftButton);
    QCOMPARE(story.answers().interests, QList{OnboardingInterest::study});
    QVERIFY(!work->isChosen());
    // Removing the last interest disables the pill again, so study is chosen once more before
    // going on.
    QTest::mouseClick(study, Qt::LeftButton);
    QVERIFY(!prompt->pill()->isEnabled());
    QTest::mouseClick(study, Qt::LeftButton);
    QTest::mouseClick(prompt->pill(), Qt::LeftButton);
    QVERIFY(!story.isWaiting());

    QVERIFY(page.reach(run, Prompt::space));
    prompt = page.view->promptView();
    QStringList themes;
    for (ThemeSwatch* swatch : prompt->swatches()) themes.append(swatch->toolTip());
    QCOMPARE(themes, (QStringList{"Lagoon", "Dusk", "Meadow", "Ember", "Mist", "Ink", "Paper", "Sand", "Sage",
                                  "Cobalt"}));
    QVERIFY(prompt->swatches()[0]->isChosen());
    // The fourth swatch is Ember. Choosing it clears the first, since one theme is chosen at a
    // time.
    QTest::mouseClick(prompt->swatches()[3], Qt::LeftButton);
    QVERIFY(prompt->swatches()[3]->isChosen() && !prompt->swatches()[0]->isChosen());
    QCOMPARE(story.answers().theme, QStringLiteral("ember"));
    QVERIFY(story.isWaiting());  // a swatch does not end the prompt
    test::saveGrab(*page.view, QStringLiteral("onboarding-space-prompt"));

    // An emptied field and Return: the resolved name.
    QLineEdit* field = prompt->field();
    QVERIFY(field->hasFocus());
    // The field starts with the suggested name, so it has to be emptied. The empty answer is kept
    // as it is until Return, which puts the resolved name in its place.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(story.answers().spaceName, QString());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(story.answers().spaceName, QStringLiteral("Ana's Space"));
    QVERIFY(!story.isWaiting());
}

void OnboardingStoryTest::resolvedSpaceName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spaceName");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("typed") << "Ana" << "  Trips " << "Trips";
    // Space names are cut to 40 characters: 50 go in, and eight times "abcde" come out.
    QTest::newRow("fifty") << "Ana" << repeated(u"abcde", 10) << repeated(u"abcde", 8);
    // A line break counts as blank too, so the name falls back to the person's own. With that
    // empty as well, the next row gives the fixed default.
    QTest::newRow("blank") << "Ana" << " \n " << "Ana's Space";
    QTest::newRow("both empty") << "" << "" << "My Space";
}

void OnboardingStoryTest::resolvedSpaceName() {
    QFETCH(QString, name);
    QFETCH(QString, spaceName);
    QFETCH(QString, resolved);
    QCOMPARE((OnboardingAnswers{name, {}, spaceName}).resolvedSpaceName(), resolved);
}

void OnboardingStoryTest::lineLook() {
    QCOMPARE(lineSize(LineStyle::small, 30), 14.0);
    QCOMPARE(lineSize(LineStyle::medium, 30), 19.2);
    QCOMPARE(lineFont(LineStyle::medium, 30).letterSpacing(), 0.0);
    QCOMPARE(lineSize(LineStyle::small, 40), 16.0);
    QCOMPARE(lineSize(LineStyle::medium, 40), 25.6);
    // The same style has no tightening at 19.2 and about 0.6 at 25.6, so letter spacing depends on
    // the size and not on the style alone.
    QVERIFY(qAbs(lineFont(LineStyle::medium, 40).letterSpacing() + 0.6) < 0.01);
    QCOMPARE(lineFont(LineStyle::medium, 40).letterSpacingType(), QFont::AbsoluteSpacing);
    QVERIFY(qAbs(lineFont(LineStyle::large, 26).letterSpacing() + 0.6) < 0.01);
    QCOMPARE(lineFont(LineStyle::mediumStrong, 40).weight(), QFont::DemiBold);
    QCOMPARE(lineFont(LineStyle::largeSoft, 40).weight(), QFont::Medium);
    // Even with no character typed the caret is drawn, so an empty line still shows something.
    QCOMPARE(OnboardingLines::drawnText({{}, QStringLiteral("Hello."), LineStyle::large, 0}), QString(typingCaret));
    QCOMPARE(OnboardingLines::drawnText({{}, QStringLiteral("Hello."), LineStyle::large, 3}),
             QStringLiteral("Hel") + typingCaret);
    // Shown counts whole visible characters. The first one here is an e followed by a combining
    // accent, so a count of 1 must keep both code units.
    QCOMPARE(OnboardingLines::drawnText({{}, QStringLiteral("e\u0301t\u00e9"), LineStyle::large, 1}),
             QStringLiteral("e\u0301") + typingCaret);
    // A count past the end of the text draws the whole text and nothing more.
    QCOMPARE(OnboardingLines::drawnText({{}, QStringLiteral("Hi"), LineStyle::large, 9}), QStringLiteral("Hi") + typingCaret);
}

void OnboardingStoryTest::caretBlinksOnTheLastLineOnly() {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // The caret runs on a one-second cycle counted from the start of 2001 in UTC: on at 100 ms,
    // off at 600 ms, on again at 1200 ms. With the second argument true it stays on at 600 ms.
    QVERIFY(caretPhaseOn(reference.addMSecs(100), false));
    QVERIFY(!caretPhaseOn(reference.addMSecs(600), false));
    QVERIFY(caretPhaseOn(reference.addMSecs(1200), false));
    QVERIFY(caretPhaseOn(reference.addMSecs(600), true));

    Run run;
    // A whole number of seconds after the reference puts the clock at the start of a blink cycle,
    // so adding 100 or 600 ms below lands in the on or the off half.
    run.clock.setNow(reference.addSecs(800'000'000));
    OnboardingLines lines(*run.story);
    run.story->start();
    run.clock.advance(2);  // "Hello." typed, "Welcome" begun
    QCOMPARE(run.story->lines().size(), 2);
    QVERIFY(!lines.caretVisible(0));
    // On for half a second, off for the next half.
    run.clock.setNow(reference.addSecs(800'000'000).addMSecs(100));
    QVERIFY(lines.caretVisible(1));
    run.clock.setNow(reference.addSecs(800'000'000).addMSecs(600));
    QVERIFY(!lines.caretVisible(1));
    QVERIFY(run.reach(Prompt::name));
    // This moment is in the on half, so a hidden caret can only come from the story waiting at a
    // prompt.
    run.clock.setNow(reference.addSecs(800'000'000).addMSecs(100));
    QVERIFY(!lines.caretVisible(run.story->lines().size() - 1));
}

void OnboardingStoryTest::layoutFollowsTheWidth() {
    // The three values fit 3.6 percent of the width, held between 26 and 44: 700 gives 25.2 and is
    // raised, 1000 gives 36, and 1300 gives 46.8 and is lowered.
    QCOMPARE(onboardingBaseSize(700), 26.0);
    QCOMPARE(onboardingBaseSize(1000), 36.0);
    QCOMPARE(onboardingBaseSize(1300), 44.0);

    Run run;
    Page page(run, 760, 600);
    QVERIFY(page.shown);
    QVERIFY(page.reach(run, Prompt::name));
    QTest::keyClicks(page.view->promptView()->field(), QStringLiteral("Ana"));
    QTest::keyClick(page.view->promptView()->field(), Qt::Key_Return);
    run.clock.advance(4);
    // The story already wants the mission shown, but at 760 wide the page has no room for the
    // column. The two states are separate.
    QVERIFY(page.story().showsMission());
    QVERIFY(!page.view->showsMissionColumn());
    QVERIFY(!page.view->missionCards()->isVisible());
    // The side margin is 8 percent of the width: 60.8 rounds to 61 on the left, and 760 - 121.6 =
    // 638.4 gives a column 638 wide.
    QCOMPARE(page.view->linesColumn().left(), qRound(0.08 * 760));
    QCOMPARE(page.view->linesColumn().width(), qRound(760 - 2 * 0.08 * 760));

    // Wider, the column shows beside the lines with the cards pinned so far.
    page.window.resize(1000, 600);
    page.view->resize(1000, 600);
    QVERIFY(page.view->showsMissionColumn());
    run.clock.advance(0.1);
    QVERIFY(page.view->missionCards()->isVisible());
    QCOMPARE(page.view->missionCards()->width(), 340);
    // From 1000, two margins of 80, a gap of 50 and the 340 wide card column are taken, which
    // leaves 450 for the lines.
    QCOMPARE(page.view->linesColumn().width(), int(1000 - 160 - 50 - 340));
    QCOMPARE(page.view->baseSize(), 36.0);
}

void OnboardingStoryTest::flowLayoutRows_data() {
    QTest::addColumn<QList<QSizeF>>("sizes");
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<QList<int>>>("rows");
    QTest::addColumn<QList<double>>("tops");
    const QList<QSizeF> three{{40, 20}, {50, 30}, {20, 10}};
    // With a gap of 10, 40 + 10 + 50 fills the width of 100 exactly and still fits. The third item
    // wraps, and its row starts at 40, which is the tallest item above, 30, plus the gap.
    QTest::newRow("wraps") << three << 100.0 << QList<QList<int>>{{0, 1}, {2}} << QList<double>{0, 40};
    QTest::newRow("no width") << three << FlowLayout::unlimited << QList<QList<int>>{{0, 1, 2}} << QList<double>{0};
    // An item wider than the limit gets a row of its own, with no empty row before it. The next
    // row starts at 20 + 10 = 30.
    QTest::newRow("wide first") << QList<QSizeF>{{150, 20}, {30, 20}} << 100.0 << QList<QList<int>>{{0}, {1}}
                                << QList<double>{0, 30};
    // No items still give one empty row at the top, so callers get at least one row here.
    QTest::newRow("none") << QList<QSizeF>{} << 100.0 << QList<QList<int>>{{}} << QList<double>{0};
}

void OnboardingStoryTest::flowLayoutRows() {
    QFETCH(QList<QSizeF>, sizes);
    QFETCH(double, width);
    QFETCH(QList<QList<int>>, rows);
    QFETCH(QList<double>, tops);
    const QList<FlowLayout::Row> laid = FlowLayout::rows(sizes, width, 10);
    QCOMPARE(laid.size(), rows.size());
    for (qsizetype i = 0; i < laid.size(); ++i) {
        QCOMPARE(laid[i].indices, rows[i]);
        QCOMPARE(laid[i].y, tops[i]);
    }
}

void OnboardingStoryTest::missionCards() {
    ManualClock clock;
    // The cards read their animation time from this shared clock, so it is set before any of them
    // is created.
    KitClock::setCurrent(&clock);
    // The cards are laid out in the largest centred square. In 300 by 200 it has a side of 200 and
    // starts at 50, which is the 50 added to the x positions below.
    QCOMPARE(MissionCards::square(QRectF(0, 0, 300, 200)), QRectF(50, 0, 200, 200));
    {
        MissionCards cards;
        cards.resize(300, 200);
        using enum MissionCard;
        // Unpinned: laid out, invisible, shrunk.
        const MissionCards::Look hidden = cards.look(answer);
        // A card is 0.46 of the square's side wide: 0.46 * 200 = 92.
        QCOMPARE(hidden.frame.width(), 92.0);
        QCOMPARE(hidden.frame.topLeft(), QPointF(50 + 0.5 * 200, 0.64 * 200));
        QCOMPARE(hidden.opacity, 0.0);
        QCOMPARE(hidden.scale, 0.8);
        QCOMPARE(hidden.angle, -3.0);

        // Pinned, the question grows in with a spring; mid-flight it is part way.
        cards.setPinned({question});
        clock.advance(0.1);
        const MissionCards::Look growing = cards.look(question);
        QVERIFY(growing.opacity > 0 && growing.opacity < 1);
        QVERIFY(growing.scale > 0.8 && growing.scale < 1);
        // Two seconds are enough for the spring to settle, so exact values can be compared again.
        clock.advance(2);
        QCOMPARE(cards.look(question).opacity, 1.0);
        QCOMPARE(cards.look(question).frame.topLeft(), QPointF(50 + 0.04 * 200, 0.5 * 200));

        // Aligning moves the cards into two straight columns.
        cards.setPinned({reference, picture, question, answer});
        cards.setAligned(true);
        clock.advance(0.2);
        // Read while the move is under way: the picture's tilt has begun to shrink but has not
        // reached zero.
        const double midway = cards.look(picture).angle;
        QVERIFY(midway > 0 && midway < 4);
        clock.advance(3);
        // Positions are fractions of the square. The columns start at 0 and 0.54, and 0.54 + 0.46
        // = 1, so the right column ends at the square's edge with a gap of 16 between the two.
        const QList<std::pair<MissionCard, QPointF>> aligned{
            {picture, {0, 0}}, {reference, {0, 0.68}}, {question, {0.54, 0}}, {answer, {0.54, 0.24}}};
        for (const auto& [card, at] : aligned) {
            const MissionCards::Look look = cards.look(card);
            QCOMPARE(look.frame.topLeft(), QPointF(50 + at.x() * 200, at.y() * 200));
            QCOMPARE(look.frame.width(), 92.0);
            QCOMPARE(look.angle, 0.0);
        }

        // Without the demo picture its card is empty and the rest draw as before.
        cards.setPicture(QImage());
        QCOMPARE(cards.look(picture).frame.height(), 0.0);
        // Grabbing paints the widget, which runs the drawing code with a null picture.
        QVERIFY(!cards.grab().isNull());
    }
    {
        Appearance::current().setReduceMotion(true);
        MissionCards cards;
        cards.resize(200, 200);
        // With reduced motion an unpinned card is already at full size, so only its opacity
        // changes when it is pinned.
        QCOMPARE(cards.look(MissionCard::question).scale, 1.0);
        cards.setAligned(true);
        // The position is read without moving the clock, so the aligned place must be taken at
        // once.
        QCOMPARE(cards.look(MissionCard::question).frame.topLeft(), QPointF(0.54 * 200, 0));
        cards.setPinned({MissionCard::question});
        // Fading remains under reduced motion: after 0.15 s the card is partly visible while its
        // scale stays at 1.
        clock.advance(0.15);
        const MissionCards::Look fading = cards.look(MissionCard::question);
        QVERIFY(fading.opacity > 0 && fading.opacity < 1);
        QCOMPARE(fading.scale, 1.0);
    }
    QVERIFY(!MissionCards::palmsPicture().isNull());
    // The clock is a local variable, so the shared pointer is cleared before it goes away. The
    // braces above have already destroyed the cards that used it.
    KitClock::setCurrent(nullptr);
}

QTEST_MAIN(OnboardingStoryTest)
#include "tst_onboarding_story.moc"
