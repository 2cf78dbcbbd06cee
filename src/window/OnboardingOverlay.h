#pragma once

#include "onboarding/OnboardingStory.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

namespace quillory {

class OnboardingView;
class Tween;

// The window's host of the first-run story, covering the whole window.
class OnboardingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingOverlay(OnboardingStory::Environment environment, QWidget* parent = nullptr);
    ~OnboardingOverlay() override;

    // Leaves with a fade, growing to 1.06 while it fades unless `reduceMotion`; `done` runs
    // once it is gone.
    void leave(bool reduceMotion, std::function<void()> done);
    bool isLeaving() const { return leaving_ != nullptr; }

    OnboardingView* view() const { return view_; }
    OnboardingStory& story() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnboardingView* view_;
    Tween* leaving_ = nullptr;
    std::function<void()> gone_;
    QPixmap picture_;
    bool grows_ = true;
};

}  // namespace quillory
