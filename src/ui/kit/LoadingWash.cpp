#include "ui/kit/LoadingWash.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QPainter>
#include <QShowEvent>
#include <cmath>

namespace quillory {

namespace {
constexpr double titleSymbolSize = 22;  // the platform's title font
constexpr double spinnerSide = 16;      // the small control size
constexpr int spinnerSpokes = 8;
}  // namespace

LoadingWash::LoadingWash(std::optional<QString> symbol, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), clock_(KitClock::current()), spinnerFade_(new Tween(0, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(spinnerFade_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

LoadingWash::~LoadingWash() {
    if (timer_) clock_.cancel(timer_);
    setSpinning(false);
}

double LoadingWash::spinnerOpacity() const { return showsSpinner() ? spinnerFade_->value() : 0; }

void LoadingWash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || slow_ || timer_) return;
    timer_ = clock_.after(loadingSpinnerDelay, this, [this] {
        timer_ = 0;
        becomeSlow();
    });
}

void LoadingWash::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    // Off screen the wait is over; a wash shown again waits afresh unless it already turned slow.
    if (timer_) clock_.cancel(timer_);
    timer_ = 0;
    setSpinning(false);
}

void LoadingWash::becomeSlow() {
    if (slow_) return;
    slow_ = true;
    if (symbol_) return;
    spinnerFade_->animateTo(1, appFade);
    setSpinning(isVisible());
}

void LoadingWash::setSpinning(bool spinning) {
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

WashSpinner::WashSpinner(QObject* parent)
    : QObject(parent), clock_(KitClock::current()), fade_(new Tween(0, this)) {
    connect(fade_, &Tween::valueChanged, this, &WashSpinner::changed);
}

WashSpinner::~WashSpinner() {
    if (timer_) clock_.cancel(timer_);
    hold(false);
}

double WashSpinner::opacity() const { return waiting_ ? fade_->value() : 0; }
double WashSpinner::seconds() const { return clock_.seconds(); }

void WashSpinner::setWaiting(bool waiting) {
    if (waiting == waiting_) return;
    waiting_ = waiting;
    if (!waiting) {
        if (timer_) clock_.cancel(timer_);
        timer_ = 0;
        hold(false);
        fade_->jumpTo(0);
        emit changed();
        return;
    }
    timer_ = clock_.after(loadingSpinnerDelay, this, [this] {
        timer_ = 0;
        hold(true);
        fade_->animateTo(1, appFade);
    });
}

void WashSpinner::hold(bool held) {
    if (held == held_) return;
    held_ = held;
    if (held) {
        clock_.holdFrames();
        connect(&clock_, &KitClock::frame, this, &WashSpinner::changed);
    } else {
        disconnect(&clock_, &KitClock::frame, this, &WashSpinner::changed);
        clock_.releaseFrames();
    }
}

void LoadingWash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), symbol_, spinnerOpacity(), clock_.seconds());
}

void LoadingWash::paint(QPainter& painter, const QRectF& bounds, const std::optional<QString>& symbol,
                        double opacity, double seconds) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance& appearance = Appearance::current();
    painter.fillRect(bounds, appearance.primary(0.05));
    if (symbol) {
        paintSymbol(painter, bounds, *symbol, titleSymbolSize, appearance.tertiary());
    } else if (opacity > 0) {
        // Our indeterminate spinner: spokes fading behind a head that steps round twelve times a second.
        const int head = int(std::floor(seconds * 12)) % spinnerSpokes;
        painter.translate(bounds.center());
        painter.setOpacity(painter.opacity() * opacity);
        for (int i = 0; i < spinnerSpokes; ++i) {
            const int age = (head - i + spinnerSpokes) % spinnerSpokes;
            QPen pen(appearance.primary(1.0 - 0.1 * age), 1.8, Qt::SolidLine, Qt::RoundCap);
            painter.setPen(pen);
            painter.save();
            painter.rotate(360.0 / spinnerSpokes * i);
            painter.drawLine(QPointF(0, -spinnerSide * 0.24), QPointF(0, -spinnerSide * 0.46));
            painter.restore();
        }
    }
    painter.restore();
}

}  // namespace quillory
