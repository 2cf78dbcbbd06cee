#pragma once

#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

namespace quillory::test {

// One test function's kit: a manual clock installed, the light appearance, reduced motion as
// asked. Everything goes back when it ends.
struct KitTestEnvironment {
    ManualClock clock;

    explicit KitTestEnvironment(bool reduceMotion = false) {
        KitClock::setCurrent(&clock);
        Appearance::current().setDarkOverride(false);
        Appearance::current().setReduceMotion(reduceMotion);
    }
    ~KitTestEnvironment() {
        KitClock::setCurrent(nullptr);
        Appearance::current().setDarkOverride(std::nullopt);
        Appearance::current().setReduceMotion(false);
    }
    KitTestEnvironment(const KitTestEnvironment&) = delete;
    KitTestEnvironment& operator=(const KitTestEnvironment&) = delete;
};

}  // namespace quillory::test
