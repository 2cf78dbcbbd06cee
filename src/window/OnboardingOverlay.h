#pragma once

#include "onboarding/OnboardingAnswers.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace quillory {

class Tween;

// The window's host of the first-run story, covering the whole window. Until the story's own
// view exists it asks for the name and the first space's name on one page; "Begin" and "Skip"
// end it, handing over the answers once.
class OnboardingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingOverlay(std::function<void(const OnboardingAnswers&)> onFinish, QWidget* parent = nullptr);
    ~OnboardingOverlay() override;

    // Leaves with a fade, growing to 1.06 while it fades unless `reduceMotion`; `done` runs
    // once it is gone.
    void leave(bool reduceMotion, std::function<void()> done);
    bool isLeaving() const { return leaving_ != nullptr; }

    QLineEdit* nameField() const { return name_; }
    QLineEdit* spaceNameField() const { return spaceName_; }
    QPushButton* beginButton() const { return begin_; }
    QPushButton* skipButton() const { return skip_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish();

    std::function<void(const OnboardingAnswers&)> onFinish_;
    bool finished_ = false;
    QLineEdit* name_;
    QLineEdit* spaceName_;
    QPushButton* begin_;
    QPushButton* skip_;
    QWidget* page_;
    Tween* leaving_ = nullptr;
    std::function<void()> gone_;
    QPixmap picture_;
    bool grows_ = true;
};

}  // namespace quillory
