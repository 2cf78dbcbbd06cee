#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <optional>

namespace quillory {

class DesktopMotion;

// True when the palette reads as dark: its window is darker than its text. A palette that is
// neither (equal lightness) counts as light.
bool isDarkAppearance(const QPalette& palette);

// The look and the accessibility wishes every kit control reads: light or dark, reduced motion,
// reduced transparency. Qt has no such settings of its own, so this one object holds them; the
// appearance follows the application palette unless overridden (tests render both).
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance& current();

    bool isDark() const;
    bool reduceMotion() const { return reduceMotion_; }
    bool reduceTransparency() const { return reduceTransparency_; }

    // None follows the application palette again.
    void setDarkOverride(std::optional<bool> dark);
    void setReduceMotion(bool on);
    // Takes reduced motion from the desktop from now on, including its later changes; nullptr
    // stops following (the flag keeps its value).
    void followDesktopMotion(DesktopMotion* desktop);
    void setReduceTransparency(bool on);

    // The platform's hierarchical label colours: text and symbols, and translucent washes of
    // `primary` (highlights at 5 %, 10 %, ...).
    QColor primary(double opacity = 1) const;
    QColor secondary() const;
    QColor tertiary() const;
    QColor windowBackground() const;
    QColor destructiveRed() const;
    // Hairlines between parts of a control: the label colour at a tenth.
    QColor separator() const;

    // A palette of this appearance for plain Qt widgets inside kit controls.
    QPalette palette() const;

    // While one lives, isDark() answers its value without telling anyone: drawing for another
    // appearance than the window's (a printed table is always light) happens inside one.
    class Drawing {
    public:
        explicit Drawing(bool dark);
        ~Drawing();
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;

    private:
        std::optional<bool> previous_;
    };

signals:
    // Any of the above changed; controls repaint.
    void changed();

private:
    Appearance();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::optional<bool> darkOverride_;
    std::optional<bool> drawingDark_;
    QPointer<DesktopMotion> desktopMotion_;
    bool reduceMotion_ = false;
    bool reduceTransparency_ = false;
};

}  // namespace quillory
