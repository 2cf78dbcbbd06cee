#include "canvas/SpaceScrollHandle.h"

#include "canvas/SpaceDisplayLink.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <climits>
#include <cmath>

namespace quillory {

namespace {

constexpr double holdTolerance = 0.5;

}  // namespace

SpaceScrollHandle::SpaceScrollHandle(std::function<double()> clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : std::function<double()>(mediaTime)) {}

SpaceScrollHandle::~SpaceScrollHandle() { detach(); }

void SpaceScrollHandle::attach(QAbstractScrollArea* scrollView) {
    if (!scrollView || scrollView_ == scrollView) return;
    for (const auto& connection : observer_) disconnect(connection);
    observer_.clear();
    scrollView_ = scrollView;
    // The range of either bar changes when the content is resized: the moment to try again.
    for (QScrollBar* bar : {scrollView->horizontalScrollBar(), scrollView->verticalScrollBar()}) {
        if (bar) observer_.push_back(connect(bar, &QScrollBar::rangeChanged, this, &SpaceScrollHandle::applyPending));
    }
}

void SpaceScrollHandle::detach() {
    for (const auto& connection : observer_) disconnect(connection);
    observer_.clear();
    scrollView_.clear();
    pending_.reset();
}

void SpaceScrollHandle::applyPending() {
    if (!scrollView_ || !pending_) return;
    const Pending wanted = *pending_;
    if (now() > wanted.deadline || !std::isfinite(wanted.offset.x()) || !std::isfinite(wanted.offset.y())) {
        pending_.reset();
        return;
    }
    QScrollBar* horizontal = scrollView_->horizontalScrollBar();
    QScrollBar* vertical = scrollView_->verticalScrollBar();
    horizontal->setValue(barValue(wanted.offset.x()));
    vertical->setValue(barValue(wanted.offset.y()));
    // Setting a value can reach code that sets a newer offset; only this one may be dropped here.
    if (pending_ != wanted) return;
    if (std::abs(horizontal->value() - wanted.offset.x()) <= holdTolerance &&
        std::abs(vertical->value() - wanted.offset.y()) <= holdTolerance) {
        pending_.reset();
    }
}

int SpaceScrollHandle::barValue(double offset) {
    // A wanted offset beyond the int range cannot hold anyway; NaN goes nowhere.
    if (std::isnan(offset)) return 0;
    return int(std::clamp(std::round(offset), double(INT_MIN), double(INT_MAX)));
}

void SpaceScrollHandle::scrollTo(QPointF offset) {
    setPending(offset, now() + pendingDuration);
    applyPending();
}

}  // namespace quillory
