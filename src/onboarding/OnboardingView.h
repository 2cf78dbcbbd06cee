#pragma once

#include "onboarding/OnboardingPrompts.h"
#include "onboarding/OnboardingStory.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QShortcut;

namespace quillory {

class MissionCards;
class OnboardingLines;
class Tween;

// The first-run story on screen: a dark page over the whole window with the typed lines, the
// prompt controls below them, the mission cards beside them and the chosen theme washed over
// the background. The story starts when the page first shows; when the page leaves the screen
// (its window closed, not minimised) the story runs to its end with the answers so far, and a
// page destroyed abandons it.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(OnboardingStory::Environment environment, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingStory& story() { return *story_; }
    OnboardingLines* lines() const { return lines_; }
    // The controls of the prompt shown now (none while no prompt is shown or it is leaving).
    OnboardingPromptView* promptView() const { return prompt_; }
    MissionCards* missionCards() const { return mission_; }
    QShortcut* skipShortcut() const { return skip_; }

    // What the layout shows now.
    double baseSize() const;
    bool showsMissionColumn() const;
    QRect linesColumn() const;
    double washOpacity() const;

    static constexpr double missionColumnMinimumWidth = 760;
    static constexpr QStringView hint = u"Return to continue  \u00B7  Esc to skip";

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void relayout();
    void promptChanged();
    void missionChanged();
    void themeChanged();
    void placePrompt(OnboardingPromptView* view, double appearance, int top);

    OnboardingStory* story_;
    OnboardingLines* lines_;
    MissionCards* mission_;
    QPointer<OnboardingPromptView> prompt_;
    QPointer<OnboardingPromptView> leavingPrompt_;
    QShortcut* skip_;
    Tween* linesOpacity_;
    Tween* promptIn_;
    Tween* promptOut_;
    Tween* missionOpacity_;
    Tween* wash_;
    Tween* themeBlend_;
    QString shownTheme_;
    QString previousTheme_;
    QImage washImage_;
    QImage previousWashImage_;
};

}  // namespace quillory
