/*
 * Holds the process-wide look that controls read, and derives its colours from one question: is it
 * dark now? The answer comes from a temporary drawing value, then the override, then the
 * application palette. Setters emit `changed` only when the stored value differs, and an event
 * filter on the application passes on palette changes.
 */
#include "ui/kit/Appearance.h"

#include "platform/DesktopMotion.h"
#include "ui/kit/Colors.h"

#include <QEvent>
#include <QGuiApplication>

namespace quillory {

bool isDarkAppearance(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

Appearance& Appearance::current() {
    static Appearance* shared = new Appearance;  // lives for the process, like the palette it mirrors
    return *shared;
}

Appearance::Appearance() {
    if (qGuiApp) qGuiApp->installEventFilter(this);
}

// With an override set, a new application palette does not alter isDark(), so nothing is
// announced. Returning false lets the event continue to the application.
bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange && !darkOverride_)
        emit changed();
    return false;
}

bool Appearance::isDark() const {
    if (drawingDark_) return *drawingDark_;
    if (darkOverride_) return *darkOverride_;
    return qGuiApp && isDarkAppearance(QGuiApplication::palette());
}

void Appearance::setDarkOverride(std::optional<bool> dark) {
    if (darkOverride_ == dark) return;
    darkOverride_ = dark;
    emit changed();
}

// Keeps the previous value rather than clearing it, so guards can nest: a light one inside a dark
// one returns to dark when it ends. They must end in reverse order of creation, as scoped objects
// do.
Appearance::Drawing::Drawing(bool dark) : previous_(current().drawingDark_) { current().drawingDark_ = dark; }

Appearance::Drawing::~Drawing() { current().drawingDark_ = previous_; }

void Appearance::setReduceMotion(bool on) {
    if (reduceMotion_ == on) return;
    reduceMotion_ = on;
    emit changed();
}

void Appearance::followDesktopMotion(DesktopMotion* desktop) {
    // Dropping the old connection first leaves one source in charge, and following the same object
    // twice does not connect it twice.
    if (desktopMotion_) desktopMotion_->disconnect(this);
    desktopMotion_ = desktop;
    if (!desktop) return;
    connect(desktop, &DesktopMotion::changed, this, [this, desktop] { setReduceMotion(desktop->reduceMotion()); });
    // The signal reports later changes only, so the present value is taken over here.
    setReduceMotion(desktop->reduceMotion());
}

void Appearance::setReduceTransparency(bool on) {
    if (reduceTransparency_ == on) return;
    reduceTransparency_ = on;
    emit changed();
}

namespace {
QColor label(bool dark, double alpha) {
    return dark ? QColor::fromRgbF(1, 1, 1, float(alpha)) : QColor::fromRgbF(0, 0, 0, float(alpha));
}
}  // namespace

// The opacity scales the label's own 0.85, so primary(0.1) has an alpha of 0.085.
QColor Appearance::primary(double opacity) const { return label(isDark(), 0.85 * opacity); }
QColor Appearance::secondary() const { return label(isDark(), isDark() ? 0.55 : 0.5); }
QColor Appearance::tertiary() const { return label(isDark(), 0.26); }
QColor Appearance::windowBackground() const { return isDark() ? QColor(40, 40, 42) : QColor(246, 246, 247); }
QColor Appearance::separator() const { return label(isDark(), 0.1); }
QColor Appearance::destructiveRed() const { return isDark() ? QColor(255, 69, 58) : QColor(255, 59, 48); }

// Every colour depends on isDark(), so a palette requested inside a Drawing guard matches the
// guard and not the window.
QPalette Appearance::palette() const {
    const bool dark = isDark();
    QPalette p;
    const QColor window = windowBackground();
    const QColor text = dark ? QColor(236, 236, 238) : QColor(28, 28, 30);
    const QColor base = dark ? QColor(30, 30, 32) : QColor(255, 255, 255);
    // Both groups get the same colours, so widgets keep their look when the window loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::PlaceholderText, secondary());
        p.setColor(group, QPalette::Highlight, AppAccent(dark));
        p.setColor(group, QPalette::HighlightedText, AppAccentLabel(dark));
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
    }
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, base);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, tertiary());
    return p;
}

}  // namespace quillory
