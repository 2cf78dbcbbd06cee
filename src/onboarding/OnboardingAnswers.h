#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace quillory {

// What the user will keep in the library, as picked during the first-run story.
enum class OnboardingInterest { study, work, writing, inspiration, everything };

QString rawValue(OnboardingInterest interest);
std::optional<OnboardingInterest> onboardingInterest(QStringView raw);

// What the first-run story collects and hands to the window when it ends.
struct OnboardingAnswers {
    QString name;  // trimmed by the story
    QList<OnboardingInterest> interests;
    QString spaceName;
    QString theme = QStringLiteral("lagoon");  // a space theme id

    // The first space's name: the typed space name trimmed and cut to 40 characters when it is
    // not blank, else the name followed by "'s Space", else "My Space".
    QString resolvedSpaceName() const;

    bool operator==(const OnboardingAnswers&) const = default;
};

}  // namespace quillory
