#pragma once

#include <QAbstractButton>
#include <functional>

namespace quillory {

class Tween;

// The press feedback of nearly every custom button: while held the label shrinks to `scale`
// (never under reduced motion) and dims to 0.8; released it eases back over 0.12 s; disabled it
// draws at 0.4.
struct PressableButtonStyle {
    double scale = 0.94;

    double scaleFor(bool pressed, bool reduceMotion) const { return pressed && !reduceMotion ? scale : 1; }
    static double opacityFor(bool pressed, bool enabled) { return !enabled ? 0.4 : pressed ? 0.8 : 1; }
};

// `RowButtonStyle`: the rounded highlight behind menu and palette rows, at the row's `fill`
// level, 0.14 while pressed; no motion.
struct RowButtonStyle {
    double fill = 0;

    double levelFor(bool pressed) const { return pressed ? 0.14 : fill; }
    // Primary colour at `level` in a continuous rounded rectangle of radius 12.
    static void paint(QPainter& painter, const QRectF& rect, double level);
};

// A button drawn by its subclass and styled with PressableButtonStyle. The subclass paints its
// label in paintLabel(); the base applies scale and opacity around it.
class PressableButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PressableButton(PressableButtonStyle pressStyle = {}, QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // Title (text and accessible name) and action of a text button, taken on each rebuild.
    void setTitleAndAction(const QString& title, std::function<void()> action);
    const PressableButtonStyle& pressStyle() const { return pressStyle_; }
    bool isHovered() const { return hovered_; }

    // What is drawn now (mid-animation values included), and where the press is heading.
    double displayedScale() const;
    double displayedOpacity() const;
    double targetScale() const;
    double targetOpacity() const;

protected:
    virtual void paintLabel(QPainter& painter, const QRectF& rect) = 0;
    // An extra scale of the subclass (a hover lift), multiplied with the press scale.
    virtual double extraScale() const { return 1; }
    virtual void hoverChanged(bool /*hovered*/) {}

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void pressChanged();

    PressableButtonStyle pressStyle_;
    std::function<void()> action_;
    Tween* scale_;
    Tween* opacity_;
    bool hovered_ = false;
};

}  // namespace quillory
