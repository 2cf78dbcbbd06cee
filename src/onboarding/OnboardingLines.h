#pragma once

#include "onboarding/OnboardingStory.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QWidget>

class QTextLayout;

namespace quillory {

class KitClock;

// The story's base type size B for a screen `width` points wide: 3.6 % of it, within 26 to 44.
double onboardingBaseSize(double width);
// The type size, weight and kerning of a line style at base size `base`.
double lineSize(LineStyle style, double base);
QFont lineFont(LineStyle style, double base);
// The style's colour in the story's dark scheme.
QColor lineColor(LineStyle style);
// Whether the blinking caret is in its visible half at `now`: on while the whole part of twice
// the seconds since 2001-01-01 is even; always on under reduced motion.
bool caretPhaseOn(const QDateTime& now, bool reduceMotion);

// Lays `layout` out in lines `width` wide, `lineSpacing` apart; returns its height.
double layOutWrapped(QTextLayout& layout, double width, double lineSpacing = 0);

inline constexpr QChar typingCaret = QChar(0x258F);

// The typed lines, oldest first, 10 points apart, each with the caret after its typed part; the
// caret shows on the last line only, while no prompt is shown, and blinks every half second.
class OnboardingLines : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingLines(const OnboardingStory& story, QWidget* parent = nullptr);
    ~OnboardingLines() override;

    void setBaseSize(double base);
    double baseSize() const { return base_; }
    // How visible the whole column is (the story fades it when it clears).
    void setColumnOpacity(double opacity);

    // The text drawn for a line: its typed characters and the caret.
    static QString drawnText(const OnboardingLine& line);
    // Whether line `index`'s caret is drawn now.
    bool caretVisible(qsizetype index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleBlink();

    const OnboardingStory& story_;
    KitClock& clock_;
    double base_ = 26;
    double opacity_ = 1;
    int blink_ = 0;
};

}  // namespace quillory
