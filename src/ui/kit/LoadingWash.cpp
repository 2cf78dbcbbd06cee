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
    spinner_->setGeometry(QRect(rect().center() - QPoint(side.width() / 2, side.height() / 2), side));
}

void LoadingWash::becomeSlow() {
    if (slow_) return;
    slow_ = true;
    if (symbol_) return;
    spinner_->setOpacity(0);
    spinner_->show();
    spinnerFade_->animateTo(1, appFade);
}

void LoadingWash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance& appearance = Appearance::current();
    const QRectF bounds = rect();
    painter.fillRect(bounds, appearance.primary(0.05));
    if (symbol_) {
        paintSymbol(painter, bounds, *symbol_, titleSymbolSize, appearance.tertiary());
    }
}

}  // namespace quillory
