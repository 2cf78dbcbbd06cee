#pragma once

#include "platform/RawValues.h"

namespace quillory {

// The first-run story's questions, in the order they are asked.
enum class OnboardingPrompt { name, mission, interests, space, open };

template <>
struct RawValues<OnboardingPrompt> {
    static constexpr std::array<const char*, 5> values{"name", "mission", "interests", "space", "open"};
};

}  // namespace quillory
