/*
 * Draws a turning spinner whose position is computed from the clock's seconds alone, so it has no
 * animation state of its own and spinners painted for the same seconds look alike. Showing and
 * hiding switch the clock's frame signal on and off through setSpinning(), and a frame only asks
 * for a repaint.
 */
#include "ui/kit/ProgressSpinner.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QPainter>
#include <QPen>
#include <QShowEvent>
#include <cmath>

namespace quillory {

namespace {
constexpr int spokes = 8;
}  // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent), clock_(KitClock::current()) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Gives the frame hold back when the widget is destroyed while still spinning; otherwise this does
// nothing.
ProgressSpinner::~ProgressSpinner() { setSpinning(false); }

QSize ProgressSpinner::sizeHint() const { return QSize(int(side), int(side)); }

void ProgressSpinner::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()).center(), opacity_, clock_.seconds());
}

// Our indeterminate spinner: spokes fading behind a head that steps round twelve times a second.
void ProgressSpinner::paint(QPainter& painter, QPointF centre, double opacity, double seconds) {
    if (opacity <= 0) return;
    const Appearance& appearance = Appearance::current();
    // At 1.5 s the step is 18, so the head is spoke 18 % 8 = 2; a full turn takes 8 / 12 s.
    const int head = int(std::floor(seconds * 12)) % spokes;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity);
    painter.translate(centre);
    for (int i = 0; i < spokes; ++i) {
        // Steps since the head passed this spoke; adding `spokes` keeps it from going negative.
        // With the head at 2, spoke 1 has age 1 (level 0.9) and spoke 3 has age 7 (level 0.3).
        const int age = (head - i + spokes) % spokes;
        painter.setPen(QPen(appearance.primary(1.0 - 0.1 * age), 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 / spokes * i);
        painter.drawLine(QPointF(0, -side * 0.24), QPointF(0, -side * 0.46));
        painter.restore();
    }
    painter.restore();
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setSpinning(true);
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    setSpinning(false);
}

void ProgressSpinner::setSpinning(bool spinning) {
    // holdFrames() and releaseFrames() must stay paired, so a repeated call may not pass: hiding
    // and then destroying the widget would otherwise release twice.
    if (spinning == spinning_) return;
    spinning_ = spinning;
    if (spinning) {
        clock_.holdFrames();
        connect(&clock_, &KitClock::frame, this, qOverload<>(&QWidget::update));
    } else {
        disconnect(&clock_, &KitClock::frame, this, nullptr);
        clock_.releaseFrames();
    }
}

}  // namespace quillory
