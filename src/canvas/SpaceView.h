#pragma once

#include "canvas/SpaceCameraDriver.h"
#include "canvas/SpaceCanvasBackdrop.h"
#include "canvas/SpaceCardLayer.h"
#include "canvas/SpaceDisplayLink.h"
#include "canvas/SpaceViewCallbacks.h"
#include "canvas/SpaceViewGeometry.h"
#include "canvas/SpaceViewInputs.h"
#include "canvas/SpaceViewState.h"
#include "model/space/ConnectorGeometry.h"

#include <QGraphicsObject>
#include <QGraphicsView>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsScene;
class QLabel;
class QMimeData;
class QNativeGestureEvent;

namespace quillory {

class KitClock;
class ScrollOffsetModel;
class SpaceCanvasMenus;
class SpaceFolderCloseButton;
class SpaceFolderTitle;
class SpaceLiveZoom;
class SpaceLostCue;
class SpaceLostCueView;
class SpaceNavigationInput;
class SpaceScrollHandle;
class SpaceCreationCluster;
class SpaceShortcutButtons;
class SpaceZoomBarHost;
class SpaceZoomLayout;
class Tween;

// What a canvas is made with besides its inputs; tests replace the platform's pieces.
struct SpaceViewEnvironment {
    SpaceDisplayLinkFactory makeLink;                  // none: the screen's frame clock
    std::function<Qt::KeyboardModifiers()> modifiers;  // none: the keyboard's current state
};

// The view of one canvas level: a whole space, or the inside of one folder or board card. It
// owns no model: the builder hands it its inputs in one value and its callbacks in one struct,
// and everything the user does leaves through the callbacks. What it keeps is view state
// (selection, menus, camera, scroll and zoom bookkeeping, the viewport saver).
//
// Coordinates: scene coordinates are content points, world point (0, 0) at spaceCanvasOrigin;
// the scene is drawn at the live scale, so the scroll offset is in screen points.
class SpaceView : public QGraphicsView {
    Q_OBJECT
public:
    using CardMenu = SpaceCardMenu;
    using DropDestination = SpaceDropDestination;
    using SpreadState = SpaceSpreadState;
    using ViewportSample = SpaceViewportSample;
    using ViewportLayout = SpaceViewportLayout;

    static constexpr double viewportSaveDelay = 0.3;  // seconds after the last scroll sample
    static constexpr double zoomSettleDelay = 0.15;
    static constexpr double connectorHitReach = 8;    // screen points at every zoom
    static constexpr double lostCuePadding = 96;
    static constexpr double levelHintBottom = 40;
    static constexpr double overlayInset = 24;
    static constexpr double dropHighlightInset = 6;

    explicit SpaceView(QWidget* parent = nullptr, SpaceViewEnvironment environment = {});
    ~SpaceView() override;

    // Inputs: an equal value rebuilds nothing (its closures are still taken).
    void setInputs(SpaceViewInputs inputs);
    const SpaceViewInputs& inputs() const { return inputs_; }
    // `titlesChanged`: the titles the new callbacks give may differ from the old ones (the library
    // behind them changed); otherwise the cards keep the titles they read.
    void setCallbacks(SpaceViewCallbacks callbacks, bool titlesChanged = true);
    // Counts the callbacks whose titles may have changed.
    quint64 titlesRevision() const { return titlesRevision_; }
    const SpaceViewCallbacks& callbacks() const { return callbacks_; }

    // Replaces the plain card frames with the card layer's cards.
    void setCardLayer(std::unique_ptr<SpaceCardLayer> layer);
    SpaceCardLayer& cardLayer() const { return *cardLayer_; }

    // None follows the application's appearance; the builder sets the space theme's scheme.
    void setDarkAppearance(std::optional<bool> dark);
    bool isDark() const;

    // A level covered by another: assistive technology finds neither the canvas nor its cards.
    void setHiddenFromAccessibility(bool hidden);
    bool isHiddenFromAccessibility() const { return hiddenFromAccessibility_; }

    // Between a new zoom and the scroll that goes with it, while the area shown is neither the
    // old one nor the new; `viewPlaced` follows.
    bool isPlacingView() const { return placingView_; }

    // View state. Every change goes through changeState, which runs the change handlers of the
    // canvas and tells readers through stateChanged when anything differs.
    const SpaceViewState& state() const { return state_; }
    void changeState(const std::function<void(SpaceViewState&)>& change);
    SpaceViewBoxes& boxes() { return boxes_; }
    const SpaceViewBoxes& boxes() const { return boxes_; }

    // The observed objects: readers follow their change signals.
    SpaceLiveZoom& liveZoom() const { return *liveZoom_; }
    ScrollOffsetModel& gridOffset() const { return *gridOffset_; }
    SpaceLostCue& lostCue() const { return *lostCue_; }
    SpaceCameraDriver& camera() const { return *camera_; }
    SpaceScrollHandle& scroller() const { return *scroller_; }
    SpaceNavigationInput& navigation() const { return *navigation_; }
    double liveZoomScale() const;

    // Geometry of this build.
    QList<SpacePlacement> displayedPlacements() const;
    // The scroll content at scale 1 for the committed scale, and for any other scale.
    QSizeF contentSize() const { return contentSize_; }
    QSizeF contentSize(QSizeF viewSize, double scale) const;
    // Both read the camera as it stands for the level shown (see cameraStand()).
    QPointF worldPoint(QPointF viewportPoint) const;
    // The view as it is now: offset held to its range, centre at the live scale.
    SpaceViewport currentViewport() const;
    // Where the camera is heading: a motion's destination, else the current view.
    SpaceViewport currentCameraViewport() const;
    ViewportLayout viewportLayout() const;

    // Hit tests and taps (content points where said).
    SpacePlacement displayedPlacement(const SpacePlacement& placement) const;
    QRectF displayedRect(const SpacePlacement& placement) const;
    QList<ConnectorElement> connectorElements() const;
    std::optional<QUuid> connectorAt(QPointF contentPoint) const;
    void handleCanvasTap(QPointF contentPoint);
    void clearSelection();

    // Backdrop decisions.
    SpaceCanvasBackdropPlan backdropPlan() const;
    QColor canvasFillColor() const;
    // True for a light scheme (dark text) over the backdrop at `frame` (world points).
    bool backdropIsLight(const std::optional<QRectF>& frame = std::nullopt) const;

    // Viewport tracking.
    void sampleViewport(const ViewportSample& sample);
    // Reports `viewport` 0.3 s from now unless a newer one comes first.
    void scheduleViewportSave(const SpaceViewport& viewport);
    // Reports the waiting viewport now, if any.
    void flushViewportSave();
    // Reports `viewport` at once; a waiting report is dropped.
    void commitViewport(const SpaceViewport& viewport);
    void updateLostCue();
    // Moves the scroll view to `offset` (kept with its fractions) and records it.
    void setScrollOffset(QPointF offset);
    // A new zoom and its scroll, told as one move.
    void placeView(double scale, QPointF offset);
    // Commits the live scale 0.15 s after the last call, or now.
    void scheduleZoomSettle();
    void settleZoomNow();

    // Camera.
    void stopCamera();
    // Flights and view commands live in SpaceViewCommands.cpp, pans and coasts in SpaceCoasting.cpp.
    // Flies the camera to `target`; jumps there through the pending viewport instead under reduced
    // motion and whenever a flight cannot run (not restored, a viewport pending, no size).
    void flyTo(const SpaceViewport& target);
    // Zoom steps and actual size keep the centre and start from where the camera is heading.
    void zoomStep(double factor);
    void zoomToActualSize();
    // Fits the selected cards, else the focused card; nothing without either.
    void zoomToSelection();
    // The lost cue's "Back to your cards": every card shown, unless an editor, a resize or a card
    // gesture is running.
    void returnToCards();
    // Puts the canvas at `viewport` now (every frame of a flight ends here) and reports it later.
    void applyCameraViewport(const SpaceViewport& viewport);
    void beginPan();
    void panBy(QSizeF translation, double timestamp);
    void endPan(double timestamp);
    void clearPanSamples();
    void smartZoom(QPointF point);
    // A press outside the open zoom bar closes it.
    void handlePointerDown(QPointF point);

    // Zoom. Anchors are viewport points whose canvas point stays where it is on screen.
    // The core: live scale `scale` about `anchor`, checking nothing.
    void zoomAt(double scale, QPointF anchor, QSizeF viewSize);
    // The core, held to `limits` (none: SpaceZoomRange::around the live scale); nothing while a
    // text editor is open or a card is resized.
    void setZoom(double scale, QPointF anchor, QSizeF viewSize, std::optional<SpaceZoomRange> limits = {});
    // The zoom chase: eases the live scale towards the chase's target, one step per frame.
    void startZoomChase();
    bool zoomChaseStep(double dt);
    // Ctrl- or Command-scrolling: multiplies the scale by `factor` about `anchor`.
    void scrollZoom(double factor, QPointF anchor);
    // The pinch: a change of the running gesture, its scale with the rubber band, its end.
    void pinchChanged(const SpacePinchValue& value, QSizeF viewSize);
    void applyPinchScale(double scale, QPointF anchor, QSizeF viewSize);
    void endPinch();

    // Requests and state upkeep.
    void handleViewCommand(const std::optional<SpaceViewCommand>& command);
    void handleRevealRequest(const std::optional<SpaceRevealRequest>& request);
    void closeMenus();
    void resetCardDrag();
    void handleVisibilityLoss();
    void handleDisappear();
    // Ends whatever drag holds the pointer, as a lost grab does.
    void endPointerGrab();

    // Drops of files: refused unless ready, visible and something can be loaded.
    static bool canLoadDroppedItems(const QMimeData& data);
    bool handleDrop(const QMimeData& data, QPointF viewportPoint);
    std::optional<QUuid> dropParent(QPointF worldPoint) const;

    // The navigation layer takes input only while this holds.
    bool isNavigationActive() const;
    // The keyboard's modifiers now (the environment's in tests), not those of an event.
    Qt::KeyboardModifiers modifiers() const;

    // The level chrome inside a folder or board (for tests and the card layer).
    SpaceFolderTitle* folderTitle() const;
    SpaceFolderCloseButton* folderCloseButton() const;
    QLabel* levelHint() const;
    // The "Back to your cards" host: there only while the canvas is ready and visible.
    SpaceLostCueView* lostCueView() const;
    // The readers and menu layers over the canvas.
    SpaceCanvasMenus& menus() const { return *menus_; }
    // The zoom bar in the bottom-leading corner.
    SpaceZoomBarHost& zoomBar() const { return *zoomBar_; }
    // Select All, Copy, Cut, Duplicate and Paste on their keys.
    SpaceShortcutButtons& shortcuts() const { return *shortcuts_; }
    // The + button and its menu in the bottom-trailing corner.
    SpaceCreationCluster& creationCluster() const { return *creationCluster_; }
    // Opacity of the drop highlight as drawn now.
    double dropHighlightOpacity() const;
    // How far a theme change has faded the new backdrop in over the old one (1: done).
    double backdropTransition() const;

signals:
    // The view state changed (after the change handlers ran).
    void stateChanged();
    // The inputs changed.
    void inputsChanged();
    // A new zoom and its scroll were both set.
    void viewPlaced();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void inputsDidChange(const SpaceViewInputs& old);
    void stateDidChange(const SpaceViewState& old);
    void runStateHandlers(const SpaceViewState& old);
    void refresh();
    // `cardsChanged`: the cards or how they show changed, not only the zoom or the viewport.
    void updateContentSize(bool cardsChanged = true);
    void checkViewportLayout();
    void restoreViewport(quint64 generation);
    // The view a level opens at when nothing placed it yet: its saved one as the camera can show it.
    SpaceViewport openingViewport() const;
    // The scroll offset and scale of the camera as it stands for the level shown. While a view is
    // being placed (a space just shown, a jump), the scroll position and zoom still hold what was
    // shown before, a level that is gone: the view being placed stands in for them.
    struct CameraStand {
        QPointF offset;
        double scale = 1;
    };
    CameraStand cameraStand() const;
    void takeScrollSample();
    void viewportFrameChanged();
    bool zoomRefused() const;
    bool nativeGesture(const QNativeGestureEvent& event);
    bool isRestored() const;
    bool showsDotGrid() const;
    void updateNavigation();
    void updateChrome();
    void layoutOverlays();
    void backdropChanged(bool animate);
    QPixmap backdropPixmap(const SpaceCanvasBackdropPlan& plan, const SpaceTheme& theme, QSize size) const;

    SpaceViewEnvironment environment_;
    KitClock& clock_;
    SpaceViewInputs inputs_;
    bool hasInputs_ = false;
    SpaceViewCallbacks callbacks_;
    SpaceViewState state_;
    SpaceViewBoxes boxes_;
    bool handlingState_ = false;
    bool placingView_ = false;

    QGraphicsScene* scene_;
    SpaceLiveZoom* liveZoom_;
    ScrollOffsetModel* gridOffset_;
    SpaceLostCue* lostCue_;
    // Every card's frame, read again when the placements change: each scroll asks the cue.
    QList<QRectF> lostCueFrames_;
    bool lostCueFramesRead_ = false;
    std::size_t lostCueInView_ = 0;  // the card last found in view, asked first
    SpaceCameraDriver* camera_;
    SpaceScrollHandle* scroller_;
    SpaceZoomLayout* zoomLayout_;
    SpaceNavigationInput* navigation_;
    std::unique_ptr<SpaceCardLayer> cardLayer_;
    quint64 titlesRevision_ = 0;
    QSizeF contentSize_;
    QPointF cardsFarCorner_;  // of the displayed cards, which the content size follows
    bool sceneExtentHeld_ = false;  // the scene's rectangle is set (updateContentSize)

    // The platform's pinch while it runs: where it began (unit point) and how far it has got.
    struct PinchGesture {
        QPointF startAnchor;
        double magnification = 1;
        bool recognized = false;  // moved far enough to count as a pinch
    };
    std::optional<PinchGesture> pinchGesture_;

    std::optional<ViewportLayout> layoutKey_;
    quint64 restoreGeneration_ = 0;
    std::optional<ViewportSample> lastSample_;
    QPointF placedOffset_;  // where the canvas last put the scroll bars, fractions kept

    std::optional<bool> darkOverride_;
    bool hiddenFromAccessibility_ = false;
    SpaceCanvasBackdropPlan backdropPlan_;
    SpaceTheme backdropTheme_;
    QPixmap backdropCache_;
    bool backdropOpaque_ = false;  // whether it covers everything under it
    QPixmap fadingBackdrop_;  // the backdrop a theme change fades out of
    Tween* backdropFade_;     // 0 ... 1: the new backdrop over the old one
    Tween* dropHighlight_;

    QPointer<SpaceLostCueView> lostCueView_;
    SpaceCanvasMenus* menus_ = nullptr;
    SpaceZoomBarHost* zoomBar_ = nullptr;
    SpaceShortcutButtons* shortcuts_ = nullptr;
    SpaceCreationCluster* creationCluster_ = nullptr;
    QPointer<SpaceFolderCloseButton> folderClose_;
    QPointer<SpaceFolderTitle> folderTitle_;
    QPointer<QLabel> levelHint_;

    // Items that keep their drawing in device pixels would draw it again every frame of a zoom,
    // and draw it twice: while the live scale runs ahead of the committed one they draw straight.
    void followZoomFlight();
    bool zoomInFlight_ = false;
    QList<QPointer<QGraphicsObject>> drawingsLetGo_;
};

}  // namespace quillory
