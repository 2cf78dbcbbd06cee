/*
 * Drives onboarding under a manual clock, either as a bare story in Run or through a real window
 * in Page. Tests call reach to step virtual time until a prompt is up, then read back the events
 * and answers that the environment's callbacks stored. Page has a story of its own but borrows
 * Run's clock, random source and lists, so the Run must outlive it.
 */
#pragma once

#include "onboarding/OnboardingPrompts.h"
#include "onboarding/OnboardingStory.h"
#include "onboarding/OnboardingView.h"
#include "platform/AnalyticsEvent.h"
#include "ui/kit/KitClock.h"

#include <QRandomGenerator>
#include <QTest>
#include <QWidget>
#include <memory>

namespace quillory::test {

using Prompt = OnboardingPrompt;

// One story with a manual clock, a seeded jitter and the events and answers it hands out.
struct Run {
    explicit Run(bool reduceMotion = false, bool seen = false) {
        // Installed before the story is built, so that code asking for the current clock during
        // construction already gets the manual one.
        KitClock::setCurrent(&clock);
        OnboardingStory::Environment environment;
        environment.onFinish = [this](const OnboardingAnswers& answers) { finished.append(answers); };
        environment.hasSeenStory = [seen] { return seen; };
        environment.send = [this](const AnalyticsEvent& event) { events.append(event); };
        environment.reduceMotion = [reduceMotion] { return reduceMotion; };
        environment.random = &random;
        story = std::make_unique<OnboardingStory>(std::move(environment));
    }
    ~Run() { KitClock::setCurrent(nullptr); }

    // Lets the story run until it asks `prompt`.
    bool reach(Prompt prompt, double limit = 60) {
        // The check comes before the advance, so a prompt already waiting returns true without
        // moving time. The limit is virtual seconds: 60 in steps of 0.01 is about 6000 advances.
        for (double spent = 0; spent < limit; spent += 0.01) {
            if (story->prompt() == prompt && story->isWaiting()) return true;
            clock.advance(0.01);
        }
        return false;
    }
    // Keeps the order of sending and any repeats, so a step completed twice shows up twice.
    QList<Prompt> completedSteps() const {
        QList<Prompt> steps;
        for (const AnalyticsEvent& event : events)
            if (const auto* done = std::get_if<AnalyticsEvent::OnboardingStepCompleted>(&event.payload()))
                steps.append(done->step);
        return steps;
    }
    std::optional<AnalyticsEvent::OnboardingFinished> finishedEvent() const {
        for (const AnalyticsEvent& event : events)
            if (const auto* done = std::get_if<AnalyticsEvent::OnboardingFinished>(&event.payload())) return *done;
        return std::nullopt;
    }

    // The story is declared last and so destroyed first, while the clock, random source and lists
    // it uses still exist.
    ManualClock clock;
    QRandomGenerator random{73};
    QList<AnalyticsEvent> events;
    QList<OnboardingAnswers> finished;
    std::unique_ptr<OnboardingStory> story;
};

// A view in a window of its own, shown and active, so keys go where a user's would.
struct Page {
    explicit Page(Run& run, int width = 1200, int height = 800) {
        OnboardingStory::Environment environment;
        environment.onFinish = [&run](const OnboardingAnswers& answers) { run.finished.append(answers); };
        environment.hasSeenStory = [] { return false; };
        environment.send = [&run](const AnalyticsEvent& event) { run.events.append(event); };
        environment.random = &run.random;
        // The window owns the view as its child, so the raw pointer needs no delete.
        view = new OnboardingView(std::move(environment), &window);
        window.resize(width, height);
        view->setGeometry(0, 0, width, height);
        window.show();
        window.activateWindow();
        shown = QTest::qWaitForWindowActive(&window);
    }
    OnboardingStory& story() { return view->story(); }
    bool reach(Run& run, Prompt prompt) {
        for (int tick = 0; tick < 6000; ++tick) {
            if (story().prompt() == prompt && view->promptView()) return true;
            run.clock.advance(0.01);
        }
        return false;
    }
    QWidget window;
    OnboardingView* view = nullptr;
    bool shown = false;
};

}  // namespace quillory::test
