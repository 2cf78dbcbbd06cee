#pragma once

#include "ui/kit/PressableButton.h"

#include <optional>

namespace quillory {

class BackButtonHover;

// The round glass icon button that closes panels and sheets and goes back from full-window
// views. It lifts to 1.08 under the pointer; only the circle takes clicks. It binds no key:
// where its tooltip names Escape, the screen showing it handles that key.
class GlassRoundButton : public PressableButton {
    Q_OBJECT
public:
    enum class Size { regular, small };

    struct Fields {
        QString symbol{};
        QString label{};  // accessibility label; the tooltip when `help` is absent
        std::optional<QString> help{};  // tooltip
        Size size = Size::regular;
        std::function<void()> action{};
    };

    // How the button answers the pointer: the plain style (no press scale) with the hover lift, or
    // a press scale without the lift, as the library menu's gear.
    struct Motion {
        double pressedScale = 1;
        bool liftsOnHover = true;
    };

    explicit GlassRoundButton(Fields fields, QWidget* parent = nullptr);
    GlassRoundButton(Fields fields, Motion motion, QWidget* parent = nullptr);
    void setFields(Fields fields);
    // Draws in this scheme instead of the appearance's (a button over a themed canvas).
    void setDark(std::optional<bool> dark);
    std::optional<bool> isDark() const { return dark_; }
    const Fields& fields() const { return fields_; }

    static double diameter(Size size);          // 36 or 28
    static double symbolPointSize(Size size);  // 14 or 12, drawn semibold
    QRectF circleRect() const;
    const BackButtonHover& hoverLift() const { return *hover_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override;
    double extraScale() const override;
    void hoverChanged(bool hovered) override;
    bool hitButton(const QPoint& position) const override;

private:
    Fields fields_;
    bool liftsOnHover_;
    BackButtonHover* hover_;
    std::optional<bool> dark_;
};

}  // namespace quillory
