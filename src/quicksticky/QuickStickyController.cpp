/*
 * Keeps a panel on screen in step with the model's phases. start hooks up the callbacks and runs
 * refresh, which finds the notch, makes the panel and its view when needed and places them; after
 * that phaseChanged resizes, hides or focuses the panel as the model moves. Pointer, keyboard and
 * drag events travel the other way, into the model. notch_ and panel_ stay empty until a refresh
 * finds the setting on and a screen, so handlers check them first.
 */
#include "quicksticky/QuickStickyController.h"

#include "platform/FloatingPanel.h"
#include "platform/GlobalDragSource.h"
#include "platform/ScreenInfo.h"
#include "platform/x11/X11FloatingPanel.h"
#include "platform/x11/X11GlobalDragSource.h"
#include "quicksticky/QuickStickySetting.h"
#include "quicksticky/QuickStickyView.h"
#include "ui/kit/KitClock.h"

#include <QGuiApplication>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace quillory {

namespace {

// The prefix also covers variants such as wayland-egl.
bool desktopRestsPanelHidden() { return QGuiApplication::platformName().startsWith(u"wayland"); }

}  // namespace

// The model and the watcher are children of this object, so QObject's destructor deletes them
// after the members, the panel among them, are gone.
QuickStickyController::QuickStickyController(Environment environment, QObject* parent)
    : QObject(parent),
      model_(new QuickStickyModel(environment.clock, this)),
      dragWatcher_(new FileDragWatcher(this)),
      screens_(std::move(environment.screens)),
      panelFactory_(std::move(environment.makePanel)),
      dragSource_(std::move(environment.dragSource)),
      isEnabled_(std::move(environment.isEnabled)),
      restsHidden_(environment.restsHidden.value_or(desktopRestsPanelHidden())),
      resize_(environment.clock ? *environment.clock : KitClock::current(), this) {}

QuickStickyController::~QuickStickyController() {
    // A panel losing the keyboard as it goes, or a model step, must not reach a controller
    // that is half gone.
    model_->onPhaseChange = nullptr;
    if (panel_) panel_->onEnter = panel_->onExit = panel_->onResignKey = nullptr;
}

void QuickStickyController::setSubmit(Submit submit) { model_->submit = std::move(submit); }

void QuickStickyController::setSubmitFiles(SubmitFiles submitFiles) { model_->submitFiles = std::move(submitFiles); }

bool QuickStickyController::isEnabled() const {
    if (isEnabled_) return isEnabled_();
    return isQuickStickyEnabled(QSettings());
}

void QuickStickyController::start() {
    // A second start would connect screensChanged again and run refresh twice for each change.
    if (started_) return;
    started_ = true;
    model_->onPhaseChange = [this](Phase phase) { phaseChanged(phase); };

    if (!screens_) screens_ = std::make_unique<QtScreenInfo>();
    connect(screens_.get(), &ScreenInfo::screensChanged, this, &QuickStickyController::refresh);

    dragWatcher_->onMove = [this](QPointF point) { dragMoved(point); };
    dragWatcher_->onEnd = [this] { dragEnded(); };
    if (!dragSource_ && !restsHidden_) dragSource_ = std::make_unique<X11GlobalDragSource>();
    if (dragSource_) dragWatcher_->watch(*dragSource_);

    // Comes last because it reads screens_ and may show the panel, whose events need the callbacks
    // set above.
    refresh();
}

// Can be repeated: it reuses the panel and, for an unchanged notch size, the view. Without screens
// it hides the panel but keeps the phase, so the next screen brings it back in the same state.
void QuickStickyController::refresh() {
    if (!isEnabled()) {
        if (panel_) panel_->hide();
        return;
    }
    const QList<ScreenDescription> screens = screens_ ? screens_->screens() : QList<ScreenDescription>();
    const std::optional<NotchGeometry> notch = NotchGeometry::compute(screens);
    if (!notch) {
        if (panel_) panel_->hide();
        return;
    }
    notch_ = notch;

    FloatingPanel& panel = panel_ ? *panel_ : makePanel();
    // Frame and view are set before showing, so the panel does not appear at its old place.
    panel.setFrame(panelFrame(model_->phase(), *notch_));
    placeView(panel);
    if (restsHiddenIn(model_->phase())) panel.hide();
    else panel.showWithoutActivating();
}

FloatingPanel& QuickStickyController::makePanel() {
    panel_ = panelFactory_ ? panelFactory_() : std::make_unique<X11FloatingPanel>(QStringLiteral("Quick Sticky"));
    panel_->onEnter = [this] { model_->pointerEntered(); };
    panel_->onExit = [this] { model_->pointerExited(); };
    panel_->onResignKey = [this] { panelResignedKey(); };
    return *panel_;
}

QuickStickyView* QuickStickyController::view() const { return view_.data(); }

void QuickStickyController::placeView(FloatingPanel& panel) {
    QWidget* host = panel.contentHost();
    if (!host || !notch_) return;
    // A notch of equal size on another screen keeps the view and whatever state it holds.
    if (view_ && view_->notchSize() == notch_->frame.size()) return;
    delete view_;
    // The layout outlives the views: it is made once per host and takes each new one.
    if (!host->layout()) {
        auto* fill = new QVBoxLayout(host);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    view_ = new QuickStickyView(*model_, notch_->frame.size(), host);
    view_->onMenuTracking = [this](bool began) {
        if (began) menuDidBeginTracking();
        else menuDidEndTracking();
    };
    view_->onShapeChange = [this](const QPainterPath& shape) {
        if (panel_) panel_->setVisibleShape(shape);
    };
    host->layout()->addWidget(view_);
}

// For a notch of 190 by 32 centred at x 720 with top edge 900, idle gives 310 by 42 at (565, 858)
// and open gives 520 by 248 at (460, 652).
QRectF QuickStickyController::panelFrame(Phase phase, const NotchGeometry& notch) {
    const double w = notch.frame.width();
    const double h = notch.frame.height();
    QSizeF size;
    switch (phase) {
    case Phase::idle:
    case Phase::peek: size = {w + 120, h + 10}; break;
    case Phase::open:
    case Phase::sending: size = {520, 248}; break;
    case Phase::saved: size = {w + 594, h + 4}; break;
    case Phase::dropZone: size = {std::max(w + 120, 300.0) + 96, h + 136}; break;
    }
    // With y growing upward the notch's top edge is its maximum y, QRectF's bottom().
    return QRectF(notch.frame.center().x() - size.width() / 2, notch.frame.bottom() - size.height(), size.width(),
                  size.height());
}

void QuickStickyController::phaseChanged(Phase phase) {
    if (!panel_ || !notch_) return;
    // A shrink left over from the previous phase would otherwise cut into this one's transition.
    resize_.cancel();
    const QRectF target = panelFrame(phase, *notch_);
    // Growing takes effect at once, shrinking waits. From idle to open the union already is the
    // target; from sending to saved, with a 190 by 32 notch, the panel is first 784 by 248 and
    // later 784 by 36.
    panel_->setFrame(panel_->frame().united(target));
    if (panel_->frame() != target) {
        // The old and the new content both fit while the view moves between them; then the
        // panel takes the frame of whatever phase holds by then.
        resize_.schedule(resizeDelay, [this] {
            if (panel_ && notch_) panel_->setFrame(panelFrame(model_->phase(), *notch_));
        });
    }
    // Set on every change, so leaving these two phases also turns it off again.
    panel_->setIgnoresMouse(phase == Phase::sending || phase == Phase::saved);

    // Hiding can cost the panel the keyboard and so call panelResignedKey; the model has already
    // left open by then, so its send returns at once.
    if (restsHiddenIn(phase)) {
        panel_->hide();
    } else if (phase == Phase::open) {
        if (!panel_->isVisible()) panel_->showWithoutActivating();
        panel_->makeKey();
    } else if (panel_->isKey()) {
        // Hidden and shown again at once: the keyboard goes back, the panel stays on screen.
        panel_->hide();
        panel_->showWithoutActivating();
    }
}

// A notch spanning x 625 to 815 and y 868 to 900 is near from x 425 to 1015 and y 708 to 900,
// borders included.
bool QuickStickyController::isNear(QPointF point, const NotchGeometry& notch) {
    const QRectF& frame = notch.frame;
    return point.x() >= frame.left() - nearX && point.x() <= frame.right() + nearX &&
           point.y() >= frame.top() - nearBelow && point.y() <= frame.bottom();
}

void QuickStickyController::dragMoved(QPointF point) {
    // A hidden panel cannot take a drop, so the model hears nothing of the drag.
    if (!notch_ || !panel_ || !panel_->isVisible()) return;
    model_->fileDragMoved(isNear(point, *notch_));
}

// The button's release may be noticed before the drop is delivered, so the zone closes after a
// delay; an accepted receiveFiles cancels that step.
void QuickStickyController::dragEnded() {
    model_->isDragUnderway = false;
    if (model_->phase() == Phase::dropZone && !model_->isReceivingDrop)
        model_->schedule(QuickStickyModel::leaveDropZoneDelay, &QuickStickyModel::leaveDropZone);
}

void QuickStickyController::defaultsChanged() {
    const bool visible = panel_ && panel_->isVisible();
    const bool enabled = isEnabled();
    if (restsHidden_) {
        // Nothing shows at rest here; switching off only closes an open sticky.
        if (!enabled && visible) {
            model_->collapse();
            panel_->hide();
        }
        return;
    }
    // Already as the setting wants it, so a repeated call changes nothing.
    if (visible == enabled) return;
    if (enabled) {
        refresh();
    } else {
        // Collapsing before hiding takes an open sticky out of its phase; otherwise the loss of
        // the keyboard would send the draft.
        model_->collapse();
        panel_->hide();
    }
}

// The argument is unused: isEnabled() reads the setting itself, so the new value must be in place
// before this call.
void QuickStickyController::setEnabled(bool) { defaultsChanged(); }

void QuickStickyController::showPanel() {
    if (!started_ || !isEnabled()) return;
    refresh();
    if (!panel_) return;
    // An open model would report no phase change, so showing and focusing are done here directly.
    if (model_->phase() == Phase::open) {
        panel_->showWithoutActivating();
        panel_->makeKey();
    } else {
        model_->open();
    }
}

void QuickStickyController::updateSpaces(const QList<SpaceEntry>& spaces, const std::optional<QUuid>& activeID) {
    model_->updateSpaces(spaces, activeID);
}

// Counts only in the open phase. While picking is set, neither the pointer's exit nor the loss of
// the keyboard closes the sticky.
void QuickStickyController::menuDidBeginTracking() { model_->setPicking(model_->phase() == Phase::open); }

void QuickStickyController::menuDidEndTracking() { model_->setPicking(false); }

void QuickStickyController::panelResignedKey() {
    // The space menu is a window of its own; opening it is no click elsewhere.
    if (model_->isPicking()) return;
    model_->send();
}

}  // namespace quillory
