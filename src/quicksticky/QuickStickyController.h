#pragma once

#include "platform/FloatingPanel.h"
#include "platform/GlobalDragSource.h"
#include "platform/QuickStickyPanel.h"
#include "platform/ScreenInfo.h"
#include "quicksticky/FileDragWatcher.h"
#include "quicksticky/NotchGeometry.h"
#include "quicksticky/QuickStickyModel.h"
#include "quicksticky/TimedStep.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class KitClock;
class QuickStickyView;

// What the controller is made with; every empty member takes the desktop's own.
struct QuickStickyControllerEnvironment {
    KitClock* clock = nullptr;                               // none: the kit's current clock
    std::unique_ptr<ScreenInfo> screens;                     // none: Qt's screens
    std::function<std::unique_ptr<FloatingPanel>()> makePanel;  // none: a top-level tool window
    std::unique_ptr<GlobalDragSource> dragSource;            // none: the X11 drag watch
    std::function<bool()> isEnabled;                         // none: the application's settings
    // Whether the panel rests hidden and only opens on request; none: where the desktop gives
    // no global pointer, placement or drag watch (Wayland).
    std::optional<bool> restsHidden;
};

// The notch panel's controller: owns the model, the drag watcher and the panel, keeps the panel
// at the notch in the frame of the model's phase, hears the screens, the setting and drags from
// other applications, and turns the panel's loss of the keyboard into a send. Made once by the
// application delegate; started once after launch, never torn down. Main thread only.
class QuickStickyController final : public QObject, public QuickStickyPanel {
    Q_OBJECT
public:
    using Environment = QuickStickyControllerEnvironment;
    using Phase = QuickStickyModel::Phase;

    static constexpr double resizeDelay = 0.55;
    static constexpr double nearX = 200;
    static constexpr double nearBelow = 160;

    explicit QuickStickyController(Environment environment = {}, QObject* parent = nullptr);
    ~QuickStickyController() override;

    void setSubmit(Submit submit) override;
    void setSubmitFiles(SubmitFiles submitFiles) override;
    void start() override;
    void setEnabled(bool enabled) override;
    void showPanel() override;
    void updateSpaces(const QList<SpaceEntry>& spaces, const std::optional<QUuid>& activeID) override;

    QuickStickyModel& model() { return *model_; }
    FileDragWatcher& dragWatcher() { return *dragWatcher_; }
    // None until the first refresh with the setting on and a screen.
    FloatingPanel* panel() { return panel_.get(); }
    // The view inside the panel; none while the panel has no place for one.
    QuickStickyView* view() const;
    const std::optional<NotchGeometry>& notch() const { return notch_; }
    bool hasPendingResize() const { return resize_.isPending(); }

    // The panel's frame in each phase: centred on the notch, hanging from its top edge.
    static QRectF panelFrame(Phase phase, const NotchGeometry& notch);
    // Whether a dragged pointer is close enough to the notch to offer the drop zone.
    static bool isNear(QPointF point, const NotchGeometry& notch);

    void refresh();
    void phaseChanged(Phase phase);
    void dragMoved(QPointF point);
    void dragEnded();
    void defaultsChanged();
    void menuDidBeginTracking();
    void menuDidEndTracking();
    // The panel stopped taking the keyboard: what was written is sent, an empty sticky collapses.
    void panelResignedKey();

private:
    FloatingPanel& makePanel();
    // Made anew for each notch size, so that the view's own state starts afresh with it.
    void placeView(FloatingPanel& panel);
    bool isEnabled() const;
    bool restsHiddenIn(Phase phase) const { return restsHidden_ && phase == Phase::idle; }

    QuickStickyModel* model_;
    FileDragWatcher* dragWatcher_;
    std::unique_ptr<ScreenInfo> screens_;
    std::function<std::unique_ptr<FloatingPanel>()> panelFactory_;
    std::unique_ptr<GlobalDragSource> dragSource_;
    std::function<bool()> isEnabled_;
    bool restsHidden_;
    std::unique_ptr<FloatingPanel> panel_;
    std::optional<NotchGeometry> notch_;
    QPointer<QuickStickyView> view_;
    TimedStep resize_;
    bool started_ = false;
};

}  // namespace quillory
