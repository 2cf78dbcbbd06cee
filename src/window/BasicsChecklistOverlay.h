#pragma once

#include "onboarding/BasicsLearned.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillory {

class Tween;

// The window's host of the basics checklist at its top-trailing corner. Until the checklist's
// own view exists it shows a plain card: the title, the number learned, fold and close buttons
// and, unfolded, one tick box per step.
class BasicsChecklistOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int topPadding = 16;
    static constexpr int trailingPadding = 24;
    static constexpr int bottomPadding = 96;

    struct Fields {
        BasicsSteps learned;
        bool isCollapsed = false;
        std::function<void(bool)> setCollapsed;
        std::function<void(BasicsStep)> onToggle;
        std::function<void()> onClose;
    };

    explicit BasicsChecklistOverlay(QWidget* parent = nullptr);
    void setFields(Fields fields);
    void setDark(bool dark);
    // Where the card goes in a window of `area`, with the paddings around it.
    QRect placement(const QRect& area) const;

    // It fades in when it comes and out when it goes; `gone` runs once it is transparent.
    void appear(bool animated);
    void leave(bool animated, std::function<void()> gone);

    QCheckBox* stepBox(BasicsStep step) const;
    QPushButton* foldButton() const { return fold_; }
    QPushButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields fields_;
    bool dark_ = false;
    QLabel* title_;
    QLabel* count_;
    QPushButton* fold_;
    QPushButton* close_;
    QWidget* steps_;
    QList<QCheckBox*> boxes_;
    QGraphicsOpacityEffect* fade_;
    Tween* opacity_;
    std::function<void()> gone_;
};

}  // namespace quillory
