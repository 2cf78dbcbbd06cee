/*
 * Fills an area with a faint wash carrying either a symbol or a spinner that fades in once the
 * wait outlasts loadingSpinnerDelay. LoadingWash starts that wait when shown, cancels it when
 * hidden, and uses a child widget for the spinner. WashSpinner runs the same delay for views that
 * paint the wash themselves: setWaiting starts or ends it, changed asks for a repaint, and its
 * opacity and seconds suit the last two arguments of the static paint. In both, a timer_ of 0
 * means no callback is pending.
 */
#include "ui/kit/LoadingWash.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/ProgressSpinner.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>

namespace quillory {

namespace {
constexpr double titleSymbolSize = 22;  // the platform's title font
}  // namespace

LoadingWash::LoadingWash(std::optional<QString> symbol, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), clock_(KitClock::current()), spinnerFade_(new Tween(0, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Appearance::current(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // With a symbol there is no spinner, so spinner_ stays null and later uses must check for
    // that.
    if (symbol_) return;
    spinner_ = new ProgressSpinner(this);
    spinner_->hide();
    connect(spinnerFade_, &Tween::valueChanged, spinner_, [this] { spinner_->setOpacity(spinnerFade_->value()); });
}

LoadingWash::~LoadingWash() {
    if (timer_) clock_.cancel(timer_);
}

double LoadingWash::spinnerOpacity() const { return showsSpinner() ? spinnerFade_->value() : 0; }

void LoadingWash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a minimised window being restored,
    // and do not restart the wait. Nor does a show while a wait is running or after the wash
    // turned slow.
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
}

void LoadingWash::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!spinner_) return;
    const QSize side = spinner_->sizeHint();
    // Integer centring: a 16 by 16 spinner in a 100 by 60 wash has its centre at (49, 29) and its
    // corner at (41, 21).
    spinner_->setGeometry(QRect(rect().center() - QPoint(side.width() / 2, side.height() / 2), side));
}

void LoadingWash::becomeSlow() {
    if (slow_) return;
    slow_ = true;
    if (symbol_) return;
    // Made transparent before it is shown, so it does not flash before the fade's first step.
    spinner_->setOpacity(0);
    spinner_->show();
    spinnerFade_->animateTo(1, appFade);
}

WashSpinner::WashSpinner(QObject* parent)
    : QObject(parent), clock_(KitClock::current()), fade_(new Tween(0, this)) {
    connect(fade_, &Tween::valueChanged, this, &WashSpinner::changed);
}

WashSpinner::~WashSpinner() {
    if (timer_) clock_.cancel(timer_);
    // Gives back a frame hold still in place; otherwise the clock would keep its frames running
    // for a holder that is gone.
    hold(false);
}

double WashSpinner::opacity() const { return waiting_ ? fade_->value() : 0; }
double WashSpinner::seconds() const { return clock_.seconds(); }

void WashSpinner::setWaiting(bool waiting) {
    if (waiting == waiting_) return;
    waiting_ = waiting;
    if (!waiting) {
        // A wait that ends before the delay is cancelled here, having never held frames or shown a
        // spinner.
        if (timer_) clock_.cancel(timer_);
        timer_ = 0;
        hold(false);
        // Back to zero at once, so the next wait fades in from nothing.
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
    // The clock counts holders, so each hold must be matched by exactly one release; repeated
    // calls stop here.
    if (held == held_) return;
    held_ = held;
    if (held) {
        clock_.holdFrames();
        // Each frame asks for a repaint, which keeps the spinner turning after the fade has ended.
        connect(&clock_, &KitClock::frame, this, &WashSpinner::changed);
    } else {
        disconnect(&clock_, &KitClock::frame, this, &WashSpinner::changed);
        clock_.releaseFrames();
    }
}

void LoadingWash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The spinner is a child widget of its own here.
    paint(painter, rect(), symbol_, 0, 0);
}

void LoadingWash::paint(QPainter& painter, const QRectF& bounds, const std::optional<QString>& symbol,
                        double spinnerOpacity, double seconds) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance& appearance = Appearance::current();
    painter.fillRect(bounds, appearance.primary(0.05));
    if (symbol)
        paintSymbol(painter, bounds, *symbol, titleSymbolSize, appearance.tertiary());
    else
        ProgressSpinner::paint(painter, bounds.center(), spinnerOpacity, seconds);
    painter.restore();
}

}  // namespace quillory
