/*
 * Converts interests to and from their raw names through one shared table, and chooses the first
 * space's name from the answers.
 */
#include "onboarding/OnboardingAnswers.h"

#include "model/Text.h"

#include <array>

namespace quillory {

namespace {

constexpr std::array<std::pair<OnboardingInterest, QStringView>, 5> interestNames{{
    {OnboardingInterest::study, u"study"},
    {OnboardingInterest::work, u"work"},
    {OnboardingInterest::writing, u"writing"},
    {OnboardingInterest::inspiration, u"inspiration"},
    {OnboardingInterest::everything, u"everything"},
}};

}  // namespace

// An interest without a table row gives an empty string, so a new enumerator needs a row and a
// larger array size.
QString rawValue(OnboardingInterest interest) {
    for (const auto& [value, name] : interestNames) {
        if (value == interest) return name.toString();
    }
    return {};
}

std::optional<OnboardingInterest> onboardingInterest(QStringView raw) {
    for (const auto& [value, name] : interestNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

QString OnboardingAnswers::resolvedSpaceName() const {
    const QString typed = text::trimmed(spaceName);
    // Trimming comes before the cut, so leading blanks do not use up the 40 characters. The limit
    // applies to a typed name alone; one built from the person's name keeps its full length.
    if (!typed.isEmpty()) return text::graphemePrefix(typed, 40);
    const QString person = text::trimmed(name);
    if (!person.isEmpty()) return person + QStringLiteral("'s Space");
    return QStringLiteral("My Space");
}

}  // namespace quillory
