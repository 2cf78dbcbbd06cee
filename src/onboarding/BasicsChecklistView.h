#pragma once

#include "onboarding/BasicsLearned.h"

#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class QAbstractButton;
class QScrollArea;

namespace quillory {

class Tween;

// The step detail as label markup: the text escaped, then each "**…**" pair made bold.
QString boldMarkupHtml(const QString& text);

// The "Learn the basics" checklist over the canvas: a pill with a progress ring when folded, a
// card listing the eleven steps when not. It keeps no learned state: ticks and closing go to the
// owner through the callbacks, and the owner hands the new learned set back.
class BasicsChecklistView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 340;

    struct Fields {
        BasicsSteps learned{};
        bool isCollapsed = false;
        // The other half of the folded flag's binding: the view writes it from the pill and the
        // header button.
        std::function<void(bool)> setCollapsed{};
        std::function<void(BasicsStep)> onToggle{};
        std::function<void()> onClose{};
    };

    explicit BasicsChecklistView(QWidget* parent = nullptr);
    ~BasicsChecklistView() override;

    // Changes of the folded flag animate, whichever side made them.
    void setFields(Fields fields);
    const Fields& fields() const { return fields_; }
    // Draws in this scheme instead of the appearance's (over a themed canvas).
    void setDark(std::optional<bool> dark);
    std::optional<bool> isDark() const { return dark_; }
    // The height the window offers; a longer step list scrolls inside it.
    void setAvailableHeight(int height);

    int learnedCount() const { return int(fields_.learned.size()); }
    bool isComplete() const { return learnedCount() == basicsStepCount; }
    // "3 of 11".
    QString countText() const;
    // Under the card's title: the count, or "You've got the basics." when complete.
    QString subtitle() const;
    QString headerSymbol() const;
    // The step whose detail is open.
    std::optional<BasicsStep> expanded() const { return expanded_; }
    // 0 folded, 1 unfolded; between the two (and a little past, the spring's overshoot) while
    // it moves.
    double unfolding() const;
    // How far a row is open, 0 to 1.
    double openness(BasicsStep step) const;
    // The list scrolls: the window is too short for every row.
    bool listScrolls() const;

    QAbstractButton* pill() const;
    QWidget* card() const;
    QAbstractButton* headerButton() const;
    QAbstractButton* row(BasicsStep step) const;
    QAbstractButton* checkBox(BasicsStep step) const;
    QScrollArea* stepList() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The size it wants changed: a fold, an opening row, a new learned set.
    void preferredSizeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Pill;
    class Card;
    class HeaderButton;
    class StepRow;
    class CheckBox;

    void toggleRow(BasicsStep step);
    void foldOrClose();
    void unfoldChanged();
    void listChanged();
    void layoutForms();
    void showContextMenu(const QPoint& position);
    QSize pillSize() const;
    QSize cardSize() const;

    Fields fields_;
    std::optional<bool> dark_;
    int availableHeight_ = 10000;
    std::optional<BasicsStep> expanded_;
    bool hasFields_ = false;
    Tween* unfold_;
    Pill* pill_;
    Card* card_;
};

}  // namespace quillory
