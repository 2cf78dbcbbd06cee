#pragma once

#include "onboarding/BasicsChecklistView.h"

#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;

namespace quillory {

class Tween;

// The window's host of the basics checklist at the top trailing corner of the canvas area: it
// places the checklist there as its size changes, and fades it in and out.
class BasicsChecklistOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int topPadding = 16;
    static constexpr int trailingPadding = 24;
    static constexpr int bottomPadding = 96;

    using Fields = BasicsChecklistView::Fields;

    explicit BasicsChecklistOverlay(QWidget* parent = nullptr);
    void setFields(Fields fields);
    void setDark(bool dark);
    // Puts the checklist at the top trailing corner of `area` and keeps it there while it folds,
    // unfolds and opens rows.
    void place(const QRect& area);
    // Where the checklist goes in `area`, with the paddings around it.
    QRect placement(const QRect& area) const;

    // It fades in when it comes and out when it goes; `gone` runs once it is transparent.
    void appear(bool animated);
    void leave(bool animated, std::function<void()> gone);

    BasicsChecklistView* checklist() const { return checklist_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fadeChanged();

    BasicsChecklistView* checklist_;
    QRect area_;
    Tween* opacity_;
    std::function<void()> gone_;
};

}  // namespace quillory
