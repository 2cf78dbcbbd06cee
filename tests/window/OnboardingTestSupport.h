#pragma once

#include "support/ProcessWait.h"

#include "onboarding/OnboardingPrompts.h"
#include "onboarding/OnboardingView.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"
#include "window/OnboardingOverlay.h"

#include <QLineEdit>
#include <QTest>

namespace quillory::test {

// Lets the story type until it asks `prompt` (false when it never does within a minute).
inline bool storyReaches(OnboardingOverlay& overlay, ManualClock& clock, OnboardingPrompt prompt) {
    for (int tick = 0; tick < 6000; ++tick) {
        if (overlay.story().prompt() == prompt && overlay.view()->promptView()) return true;
        clock.advance(0.01);
    }
    return false;
}

// Lets the story's hand-off run until the window has taken the answers and left the story
// (false when it never does).
inline bool storyHandedOff(ContentView& view, ManualClock& clock) {
    return QTest::qWaitFor([&] {
        clock.advance(0.05);
        return !view.showingOnboarding() && !view.isChangingLibrary();
    }, workWait);
}

// Types `name` into the story's name field, as the user would, and skips the rest with Escape.
inline bool typeNameAndSkip(OnboardingOverlay& overlay, ManualClock& clock, const QString& name) {
    if (!storyReaches(overlay, clock, OnboardingPrompt::name)) return false;
    QLineEdit* field = overlay.view()->promptView()->field();
    if (!field) return false;
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Escape);
    return overlay.story().isFinished();
}

}  // namespace quillory::test
