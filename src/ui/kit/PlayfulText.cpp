/*
 * Shows one phrase of a list at a time and moves to the next when the clock enters a new period.
 * Showing the widget runs start(), whose first tick() notes the period without moving; a tick
 * books the next one just past the coming boundary, and a changed period runs the tween from 0 to
 * 1. While it runs, paintEvent() blends the phrase kept in leaving_ with the one at shown_.
 * Hiding, destruction and a new schedule go through stop(), which cancels the booked tick and
 * forgets the period.
 */
#include "ui/kit/PlayfulText.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/Tween.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {
constexpr double riseOffset = 8;
constexpr double blurRadius = 6;
}  // namespace

PlayfulText::PlayfulText(Fields fields, QWidget* parent)
    : QWidget(parent), clock_(KitClock::current()), transition_(new Tween(1, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(transition_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&Appearance::current(), &Appearance::changed, this, [this] {
        if (isVisible()) start();  // the form may have changed with reduced motion
        QWidget::update();
    });
    setFields(std::move(fields));
}

PlayfulText::~PlayfulText() { stop(); }

void PlayfulText::setFields(Fields fields) {
    // Only the interval and the number of lines shape the schedule. Changed words, font or colour
    // just need a repaint, and isActive is read by the next tick.
    const bool timelineChanged = fields.interval != fields_.interval || fields.lines.size() != fields_.lines.size();
    fields_ = std::move(fields);
    setAccessibleName(displayedLine());
    updateGeometry();
    if (timelineChanged && isVisible()) {
        // Same view, new schedule: keep the phrase in view, wait for the next boundary.
        stop();
        if (isAnimated()) tick(true);
    }
    QWidget::update();
}

qint64 PlayfulText::periodNumber(const QDateTime& moment, double interval) {
    if (!(interval > 0)) return 0;
    // Rounding down keeps the periods even before the reference too: with 3.6 s, the moment 10 s
    // after it is in period 2 (2.78), and 1 s before it is in period -1, where cutting off the
    // fraction would give 0 on both sides.
    const double seconds = double(moment.toMSecsSinceEpoch()) / 1000.0 - double(referenceUnixSeconds);
    return qint64(std::floor(seconds / interval));
}

bool PlayfulText::isAnimated() const {
    return !Appearance::current().reduceMotion() && fields_.lines.size() >= 2 && fields_.interval > 0;
}

QString PlayfulText::lineAt(int index) const {
    if (fields_.lines.isEmpty()) return {};
    // shown_ can lie past the end after the list has shrunk: 4 with two lines reads index 1.
    return fields_.lines.at(std::min<qsizetype>(index, fields_.lines.size() - 1));
}

QString PlayfulText::displayedLine() const { return isAnimated() ? lineAt(shown_) : lineAt(0); }

double PlayfulText::transitionProgress() const { return isAnimated() ? transition_->value() : 1; }

QSize PlayfulText::sizeHint() const {
    const QFontMetricsF metrics(fields_.font);
    QSizeF size;
    for (const QString& line : fields_.lines)
        size = size.expandedTo(metrics.boundingRect(QRectF(0, 0, 10000, 10000), int(fields_.alignment), line).size());
    if (fields_.lines.isEmpty()) size.setHeight(metrics.height());
    return size.toSize() + QSize(1, 1);
}

int PlayfulText::heightForWidth(int width) const {
    const QFontMetricsF metrics(fields_.font);
    qreal height = metrics.height();
    const int flags = int(fields_.alignment) | Qt::TextWordWrap;
    for (const QString& line : fields_.lines)
        height = std::max(height, metrics.boundingRect(QRectF(0, 0, width, 100000), flags, line).height());
    return int(std::ceil(height)) + 1;
}

void PlayfulText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is restored; the phrase in
    // view then stays.
    if (event->spontaneous()) return;
    shown_ = 0;
    start();
}

void PlayfulText::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) stop();
}

void PlayfulText::start() {
    stop();
    transition_->jumpTo(1);
    if (isAnimated()) tick(true);
}

void PlayfulText::stop() {
    if (timer_) clock_.cancel(timer_);
    timer_ = 0;
    lastPeriod_.reset();
}

void PlayfulText::tick(bool firstUpdate) {
    timer_ = 0;
    if (!isAnimated()) return;
    const QDateTime now = clock_.now();
    const qint64 period = periodNumber(now, fields_.interval);
    // While isActive is false the period is still noted below, so a text made active again waits
    // for the next boundary instead of changing at once.
    if (!firstUpdate && lastPeriod_ && *lastPeriod_ != period && fields_.isActive) {
        // One step per observed change, however many periods went by.
        leaving_ = lineAt(shown_);
        shown_ = (shown_ + 1) % int(fields_.lines.size());
        setAccessibleName(displayedLine());
        transition_->jumpTo(0);
        transition_->animateTo(1, playfulTextChange);
    }
    lastPeriod_ = period;
    // Wake just after the next boundary.
    const double sinceReference = double(now.toMSecsSinceEpoch()) / 1000.0 - double(referenceUnixSeconds);
    // At 10 s with 3.6 s periods the next boundary is 3 × 3.6 = 10.8, so the delay is 0.801 s. The
    // extra millisecond puts the wake inside the new period.
    const double delay = double(period + 1) * fields_.interval - sinceReference + 0.001;
    timer_ = clock_.after(std::max(0.001, delay), this, [this] { tick(false); });
}

void PlayfulText::paintPhrase(QPainter& painter, const QString& text, double offset, double opacity, double blur) {
    if (opacity <= 0.001) return;
    const QColor color = fields_.color.value_or(Appearance::current().primary());
    const int flags = int(fields_.alignment) | Qt::AlignVCenter | Qt::TextWordWrap;
    if (blur < 0.25) {
        painter.save();
        painter.setOpacity(opacity);
        painter.setFont(fields_.font);
        painter.setPen(color);
        painter.drawText(QRectF(rect()).translated(0, offset), flags, text);
        painter.restore();
        return;
    }
    // Blurred phrases are drawn into an image first, with room for the blur to spread.
    const qreal ratio = devicePixelRatioF();
    // A blur of 3 gives a margin of 6: the image is 12 points larger both ways and is drawn 6
    // points up and left, so the text stays in place.
    const int margin = int(std::ceil(blur * 2));
    QImage image((size() + QSize(2 * margin, 2 * margin)) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(fields_.font);
        p.setPen(color);
        p.drawText(QRectF(margin, margin, width(), height()), flags, text);
    }
    QImage soft = blurredImage(image, blur * ratio);
    soft.setDevicePixelRatio(ratio);
    painter.save();
    painter.setOpacity(opacity);
    painter.drawImage(QPointF(-margin, offset - margin), soft);
    painter.restore();
}

void PlayfulText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double progress = transitionProgress();
    if (progress >= 1) {
        paintPhrase(painter, displayedLine(), 0, 1, 0);
        return;
    }
    // The old phrase leaves upwards, the new one rises from below.
    paintPhrase(painter, leaving_, -riseOffset * progress, 1 - progress, blurRadius * progress);
    // At progress 0.25 the old phrase is 2 points up at opacity 0.75, the new one 6 points down at
    // 0.25 with a blur of 4.5.
    paintPhrase(painter, displayedLine(), riseOffset * (1 - progress), progress, blurRadius * (1 - progress));
}

}  // namespace quillory
