#pragma once

#include "onboarding/OnboardingStory.h"
#include "model/space/SpaceTheme.h"
#include "ui/kit/AccentPill.h"
#include "ui/kit/PressableButton.h"

#include <QList>
#include <array>
#include <QWidget>

class QLineEdit;

namespace quillory {

// The chip title of an interest.
QString interestTitle(OnboardingInterest interest);
inline constexpr std::array allOnboardingInterests{OnboardingInterest::study, OnboardingInterest::work,
                                                   OnboardingInterest::writing, OnboardingInterest::inspiration,
                                                   OnboardingInterest::everything};

// An interest to pick: a capsule, accent-filled while chosen.
class InterestChip : public PressableButton {
    Q_OBJECT
public:
    InterestChip(OnboardingInterest interest, QWidget* parent = nullptr);
    OnboardingInterest interest() const { return interest_; }
    void setChosen(bool chosen);
    bool isChosen() const { return chosen_; }
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;

private:
    OnboardingInterest interest_;
    bool chosen_ = false;
};

// A theme to pick for the first space: its gradient in a 34-point circle, ringed while chosen.
class ThemeSwatch : public PressableButton {
    Q_OBJECT
public:
    ThemeSwatch(const SpaceTheme& theme, QWidget* parent = nullptr);
    const QString& themeID() const { return theme_.id; }
    void setChosen(bool chosen);
    bool isChosen() const { return chosen_; }
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;

private:
    SpaceTheme theme_;
    bool chosen_ = false;
};

// The story's accent pill, always drawn in the dark scheme.
class StoryPill : public AccentPill {
    Q_OBJECT
public:
    using AccentPill::AccentPill;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The controls of one prompt, writing into the story's answers and letting it go on.
class OnboardingPromptView : public QWidget {
    Q_OBJECT
public:
    OnboardingPromptView(OnboardingStory& story, OnboardingPrompt prompt, double baseSize, QWidget* parent = nullptr);

    OnboardingPrompt prompt() const { return prompt_; }
    void setBaseSize(double base);

    // What the prompt shows (none where it has no such control).
    QLineEdit* field() const { return field_; }
    StoryPill* pill() const { return pill_; }
    const QList<InterestChip*>& chips() const { return chips_; }
    const QList<ThemeSwatch*>& swatches() const { return swatches_; }

    // Puts the keyboard focus into the text field, if there is one.
    void focusField();

private:
    void sync();

    OnboardingStory& story_;
    OnboardingPrompt prompt_;
    QLineEdit* field_ = nullptr;
    StoryPill* pill_ = nullptr;
    QList<InterestChip*> chips_;
    QList<ThemeSwatch*> swatches_;
};

}  // namespace quillory
