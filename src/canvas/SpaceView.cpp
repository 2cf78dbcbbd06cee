#include "canvas/SpaceView.h"

#include "canvas/ScrollOffsetModel.h"
#include "canvas/BoardDotGrid.h"
#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceCardCommands.h"
#include "canvas/SpaceCreationCluster.h"
#include "ui/kit/DroppedItems.h"
#include "canvas/SpaceCameraMath.h"
#include "canvas/SpaceFolderCloseButton.h"
#include "canvas/SpaceFolderTitle.h"
#include "canvas/SpaceFreeScrolling.h"
#include "canvas/SpaceLiveZoom.h"
#include "canvas/SpaceLostCue.h"
#include "canvas/SpaceLostCueView.h"
#include "canvas/SpaceNavigationInput.h"
#include "canvas/SpaceScrollHandle.h"
#include "canvas/SpaceZoomBarHost.h"
#include "canvas/SpaceZoomLayout.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PaintBands.h"
#include "ui/kit/Tween.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QGraphicsScene>
#include <QTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <cmath>
#include <span>
#include <utility>

namespace quillory {

namespace {

constexpr double pinchMinimumDelta = 0.01;
constexpr double dropHighlightRadius = 12;
constexpr double dropHighlightLine = 3;

// The hint of an empty level, in the secondary label colour of the appearance at each paint.
class LevelHint : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Appearance::current().secondary());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

bool positive(QSizeF size) { return size.width() > 0 && size.height() > 0; }

// A saved view as the camera can show it: a scale above 2 comes down to 2, and what is not a
// number, or no scale the canvas can show, is taken from `fitted`.
SpaceViewport cameraViewport(const SpaceViewport& saved, const SpaceViewport& fitted) {
    if (saved.isUsable() && spaceCanShow(saved)) return saved;
    SpaceViewport shown = saved;
    if (!std::isfinite(shown.centerX)) shown.centerX = fitted.centerX;
    if (!std::isfinite(shown.centerY)) shown.centerY = fitted.centerY;
    shown.scale = std::min(shown.scale, SpaceZoomRange::normal().upper);
    if (!spaceCanShow(shown)) shown.scale = fitted.scale;
    return spaceCanShow(shown) ? shown : fitted;
}

QSet<QUuid> placementIDs(const Space& space) {
    QSet<QUuid> ids;
    for (const SpacePlacement& p : space.placements) ids.insert(p.id);
    return ids;
}

QSet<QUuid> connectorIDs(const QList<Connector>& connectors) {
    QSet<QUuid> ids;
    for (const Connector& c : connectors) ids.insert(c.id);
    return ids;
}

}  // namespace

bool SpaceViewportSample::operator==(const SpaceViewportSample& other) const {
    return offset.x() == other.offset.x() && offset.y() == other.offset.y() && size.width() == other.size.width() &&
           size.height() == other.size.height();
}

bool SpaceViewportLayout::operator==(const SpaceViewportLayout& other) const {
    return spaceID == other.spaceID && ready == other.ready && size.width() == other.size.width() &&
           size.height() == other.size.height() && scale == other.scale && pending == other.pending;
}

namespace {

// The canvas as assistive technology sees it: while covered it reports itself invisible and
// offers nothing inside.
class SpaceViewAccessible : public QAccessibleWidget {
public:
    explicit SpaceViewAccessible(SpaceView* view) : QAccessibleWidget(view, QAccessible::Client) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (hidden()) {
            state.invisible = true;
            state.focusable = false;
            state.focused = false;
        }
        return state;
    }
    int childCount() const override { return hidden() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return hidden() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return hidden() ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return hidden() ? nullptr : QAccessibleWidget::childAt(x, y);
    }

private:
    bool hidden() const { return static_cast<const SpaceView*>(widget())->isHiddenFromAccessibility(); }
};

QAccessibleInterface* spaceViewAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(SpaceView::staticMetaObject.className())) return nullptr;
    auto* view = qobject_cast<SpaceView*>(object);
    return view ? new SpaceViewAccessible(view) : nullptr;
}

}  // namespace

SpaceView::SpaceView(QWidget* parent, SpaceViewEnvironment environment)
    : QGraphicsView(parent),
      environment_(std::move(environment)),
      clock_(KitClock::current()),
      scene_(new QGraphicsScene(this)),
      liveZoom_(new SpaceLiveZoom(this)),
      gridOffset_(new ScrollOffsetModel(this)),
      lostCue_(new SpaceLostCue(this)),
      camera_(new SpaceCameraDriver(environment_.makeLink, this)),
      scroller_(new SpaceScrollHandle({}, this)),
      backdropFade_(new Tween(1, this)),
      dropHighlight_(new Tween(0, this)) {
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(spaceViewAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleFactoryInstalled);
    // No tree of item bounds: at the fill level the quiet cards sleep, hidden (see SpaceCardView),
    // and above it those set aside out of the view's reach; passing over a sleeping card costs
    // less than a tree, which the canvas had to build anew at each crossing of the fill level.
    scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(scene_);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The backdrop stays put while the content scrolls, so every scroll redraws the viewport.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // No smooth pixmap transform for the whole scene: with it the raster engine blends even a
    // picture drawn 1:1 by its general path, which hands each one's rows to the global thread
    // pool and waits (the kept drawings of cards, a frame's most pictures). Items that scale
    // pictures ask for it themselves.
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The backdrop covers the viewport: Qt's own fill under it would be a second full-screen fill
    // a frame. Where the backdrop lets it through, drawBackground fills it instead.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    contentSize_ = canvasContentSize(QPointF(), {}, state_.zoom.scale);
    zoomLayout_ = new SpaceZoomLayout(*this, *liveZoom_, contentSize_, this);
    new SpaceFreeScrolling(*this, scroller_, this);

    navigation_ = new SpaceNavigationInput(this, this);
    SpaceNavigationHandlers handlers;
    handlers.onInterrupt = [this] { stopCamera(); };
    handlers.onPanBegan = [this] { beginPan(); };
    handlers.onPan = [this](QSizeF translation, double timestamp) { panBy(translation, timestamp); };
    handlers.onPanEnded = [this](double timestamp) { endPan(timestamp); };
    handlers.onZoom = [this](double factor, QPointF point) { scrollZoom(factor, point); };
    handlers.onSmartZoom = [this](QPointF point) { smartZoom(point); };
    handlers.onPointerDown = [this](QPointF point) { handlePointerDown(point); };
    navigation_->setHandlers(std::move(handlers));

    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &SpaceView::takeScrollSample);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &SpaceView::takeScrollSample);
    connect(liveZoom_, &SpaceLiveZoom::scaleChanged, viewport(), qOverload<>(&QWidget::update));
    connect(liveZoom_, &SpaceLiveZoom::scaleChanged, this, &SpaceView::followZoomFlight);
    connect(this, &SpaceView::stateChanged, this, &SpaceView::followZoomFlight);
    connect(gridOffset_, &ScrollOffsetModel::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(backdropFade_, &Tween::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(dropHighlight_, &Tween::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&Appearance::current(), &Appearance::changed, this, [this] {
        backdropChanged(false);
        cardLayer_->update();
    });

    cardLayer_ = std::make_unique<SpacePlainCardLayer>();
    cardLayer_->attach(*this);
    menus_ = new SpaceCanvasMenus(*this);
    creationCluster_ = new SpaceCreationCluster(*this);
    zoomBar_ = new SpaceZoomBarHost(*this);
    shortcuts_ = new SpaceShortcutButtons(*this);
    backdropChanged(false);
    refresh();
}

SpaceView::~SpaceView() {
    // The menu panels go first: their focus moving away must not reach a canvas half gone.
    delete menus_;
    // The last position reaches the model before the level goes.
    flushViewportSave();
    if (boxes_.zoomSettle.task) clock_.cancel(boxes_.zoomSettle.task);
    cardLayer_.reset();
}

// ---- inputs, callbacks, state

void SpaceView::setInputs(SpaceViewInputs inputs) {
    if (hasInputs_ && inputs == inputs_) {
        inputs_ = std::move(inputs);  // the same picture; the level's closures may be new
        updateChrome();
        return;
    }
    const SpaceViewInputs old = std::exchange(inputs_, std::move(inputs));
    const bool initial = !hasInputs_;
    hasInputs_ = true;
    updateContentSize();
    // Change handlers answer changes, not the value the canvas starts with.
    if (!initial) inputsDidChange(old);
    refresh();
    emit inputsChanged();
}

void SpaceView::setCallbacks(SpaceViewCallbacks callbacks, bool titlesChanged) {
    callbacks_ = std::move(callbacks);
    if (titlesChanged) ++titlesRevision_;
    cardLayer_->update();
}

void SpaceView::setCardLayer(std::unique_ptr<SpaceCardLayer> layer) {
    if (!layer) return;
    cardLayer_ = std::move(layer);
    cardLayer_->attach(*this);
    cardLayer_->update();
}

void SpaceView::setDarkAppearance(std::optional<bool> dark) {
    if (dark == darkOverride_) return;
    darkOverride_ = dark;
    backdropChanged(false);
    cardLayer_->update();
}

void SpaceView::setHiddenFromAccessibility(bool hidden) {
    if (hidden == hiddenFromAccessibility_) return;
    hiddenFromAccessibility_ = hidden;
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

bool SpaceView::isDark() const { return darkOverride_ ? *darkOverride_ : Appearance::current().isDark(); }

void SpaceView::inputsDidChange(const SpaceViewInputs& old) {
    const Space& space = inputs_.space;
    if (space.placements != old.space.placements) {
        lostCueFramesRead_ = false;
        updateLostCue();
    }
    if (old.isVisible && !inputs_.isVisible) closeMenus();
    // One canvas serves every space: the menus and the zoom bar opened over the old one go with it.
    if (space.id != old.space.id) {
        closeMenus();
        changeState([](SpaceViewState& s) { s.isZoomBarOpen = false; });
    }
    // A viewport placed while the library still loaded was not taken then: it is now.
    if (!old.isReady && inputs_.isReady && old.isShownEarly && isRestored()) {
        commitViewport(currentViewport());
        updateLostCue();
    }
    if (inputs_.viewCommand != old.viewCommand) handleViewCommand(inputs_.viewCommand);
    if (inputs_.revealRequest != old.revealRequest) handleRevealRequest(inputs_.revealRequest);
    if (!sameCardsInOrder(space.placements, old.space.placements)) {
        if (const QSet<QUuid> ids = placementIDs(space); ids != placementIDs(old.space))
            changeState([&](SpaceViewState& s) {
                s.selectedIDs.intersect(ids);
                // Keyboard focus goes with its card (a space switch takes them all): a stale id
                // would keep the space bar from the canvas.
                if (s.focusedPlacementID && !ids.contains(*s.focusedPlacementID)) s.focusedPlacementID.reset();
            });
    }
    const QSet<QUuid> lines = connectorIDs(inputs_.connectors);
    if (lines != connectorIDs(old.connectors)) {
        changeState([&](SpaceViewState& s) {
            if (s.selectedConnectorID && !lines.contains(*s.selectedConnectorID)) s.selectedConnectorID.reset();
            if (s.editingConnectorID && !lines.contains(*s.editingConnectorID)) s.editingConnectorID.reset();
        });
    }
    if (old.isVisible && !inputs_.isVisible) handleVisibilityLoss();
}

void SpaceView::changeState(const std::function<void(SpaceViewState&)>& change) {
    if (handlingState_) {
        change(state_);  // the change being handled takes this one along
        return;
    }
    const SpaceViewState old = state_;
    change(state_);
    if (state_ == old) return;
    handlingState_ = true;
    runStateHandlers(old);
    handlingState_ = false;
    stateDidChange(old);
}

void SpaceView::runStateHandlers(const SpaceViewState& old) {
    SpaceViewState& s = state_;
    if (old.isMagnifying && !s.isMagnifying) endPinch();
    if (old.isCardInteracting && !s.isCardInteracting) resetCardDrag();
    if (old.isResizing && !s.isResizing) s.resizeSession.reset();
    if (!old.selectedIDs.isEmpty() && s.selectedIDs.isEmpty()) s.isBuildingSelection = false;
    if (s.selectedIDs != old.selectedIDs && !s.selectedIDs.isEmpty()) s.selectedConnectorID.reset();
    if (!old.isCanvasFocused && s.isCanvasFocused) setFocus(Qt::OtherFocusReason);
}

void SpaceView::stateDidChange(const SpaceViewState& old) {
    // The cards' far corner moves only with what they show; a zoom or a new viewport size keeps
    // it, and reading it again over thousands of cards would be most of a zoom's settle.
    const bool cardsShownAnew = state_.spread != old.spread || state_.resizeSession != old.resizeSession;
    if (cardsShownAnew || state_.zoom != old.zoom || state_.viewportSize != old.viewportSize)
        updateContentSize(cardsShownAnew);
    refresh();
    emit stateChanged();
}

void SpaceView::refresh() {
    checkViewportLayout();
    updateNavigation();
    updateChrome();
    backdropChanged(true);
    const bool highlight = state_.isDropTargeted && inputs_.isReady && inputs_.isVisible;
    dropHighlight_->moveTo(highlight ? 1 : 0, appQuick, !Appearance::current().reduceMotion());
    cardLayer_->update();
    viewport()->update();
}

void SpaceView::updateContentSize(bool cardsChanged) {
    if (cardsChanged)
        cardsFarCorner_ = spaceCardsFarCorner(inputs_.space.placements,
                                              [this](const SpacePlacement& p) { return displayedRect(p); });
    contentSize_ = canvasContentSize(cardsFarCorner_, state_.viewportSize, state_.zoom.scale);
    zoomLayout_->setCanvasSize(contentSize_);
    // The scene's extent is kept here, growing with the canvas. Left to Qt it is the bounds of
    // every item, measured again over all of them whenever it is asked after a change (at each
    // whole-scene update), which a large space makes a stall.
    const QRectF canvas(QPointF(0, 0), contentSize_);
    if (!sceneExtentHeld_ || !scene_->sceneRect().contains(canvas)) {
        scene_->setSceneRect(sceneExtentHeld_ ? scene_->sceneRect().united(canvas) : canvas);
        sceneExtentHeld_ = true;
    }
}

// ---- geometry

double SpaceView::liveZoomScale() const { return liveZoom_->scale(); }

QList<SpacePlacement> SpaceView::displayedPlacements() const {
    QList<SpacePlacement> shown;
    shown.reserve(inputs_.space.placements.size());
    for (const SpacePlacement& p : inputs_.space.placements) shown.append(displayedPlacement(p));
    return shown;
}

QSizeF SpaceView::contentSize(QSizeF viewSize, double scale) const {
    return canvasContentSize(cardsFarCorner_, viewSize, scale);
}

QPointF SpaceView::worldPoint(QPointF viewportPoint) const {
    const CameraStand camera = cameraStand();
    return spaceWorldPoint(viewportPoint, camera.offset, camera.scale);
}

SpaceViewport SpaceView::currentViewport() const {
    const CameraStand camera = cameraStand();
    const QSizeF size = state_.viewportSize;
    return spaceViewportAt(camera.offset, size, contentSize(size, camera.scale), camera.scale);
}

SpaceView::CameraStand SpaceView::cameraStand() const {
    const QSizeF size = state_.viewportSize;
    const CameraStand shown{boxes_.scrollOffsetCache.value, liveZoom_->scale()};
    if (!positive(size)) return shown;
    std::optional<SpaceViewport> placing = state_.pendingViewport;
    if (!placing && state_.restoredSpaceID != inputs_.space.id && (inputs_.isReady || inputs_.isShownEarly))
        placing = openingViewport();
    if (!placing || !spaceCanShow(*placing)) return shown;
    // Where the restore will put it: the same offset for the same scale.
    const double scale = placing->scale;
    return {centeredScrollOffset(size, contentSize(size, scale), spaceCanvasOrigin,
                                 QPointF(placing->centerX, placing->centerY), scale),
            scale};
}

SpaceViewport SpaceView::currentCameraViewport() const {
    if (camera_->motion() && camera_->destination()) return *camera_->destination();
    return currentViewport();
}

SpaceViewportLayout SpaceView::viewportLayout() const {
    return {inputs_.space.id, inputs_.isReady || inputs_.isShownEarly, state_.viewportSize, state_.zoom.scale,
            state_.pendingViewport};
}

// ---- hit tests and taps

SpacePlacement SpaceView::displayedPlacement(const SpacePlacement& placement) const {
    if (state_.spread && placement.pileID == state_.spread->pileID) {
        const auto frame = state_.spread->layout.frames.constFind(placement.id);
        if (frame != state_.spread->layout.frames.constEnd()) {
            SpacePlacement shown = placement;
            shown.x = frame->x;
            shown.y = frame->y;
            shown.width = frame->width;
            shown.height = frame->height;
            return shown;
        }
    }
    if (state_.resizeSession) return state_.resizeSession->resizedPlacement(placement);
    return placement;
}

// Where a card is drawn, without a copy of it when that is where it lies.
QRectF SpaceView::displayedRect(const SpacePlacement& placement) const {
    if (state_.resizeSession || (state_.spread && placement.pileID == state_.spread->pileID)) {
        const SpacePlacement shown = displayedPlacement(placement);
        return {shown.x, shown.y, shown.width, shown.height};
    }
    return {placement.x, placement.y, placement.width, placement.height};
}

QList<ConnectorElement> SpaceView::connectorElements() const {
    QList<ConnectorElement> elements;
    elements.reserve(inputs_.space.placements.size());
    for (const SpacePlacement& p : inputs_.space.placements) elements.append({p.id, displayedRect(p)});
    return elements;
}

std::optional<QUuid> SpaceView::connectorAt(QPointF contentPoint) const {
    const double scale = liveZoom_->scale();
    if (inputs_.connectors.isEmpty() || !(scale > 0)) return std::nullopt;
    return Connector::hit(inputs_.connectors, connectorRects(connectorElements()), contentPoint - spaceCanvasOrigin,
                          connectorHitReach / scale);
}

void SpaceView::handleCanvasTap(QPointF contentPoint) {
    // A sticky's or shape's inline editor closes on a tap beside it; other editors stay open.
    if (const auto editing = state_.editingTitleID) {
        for (const SpacePlacement& p : std::as_const(inputs_.space.placements)) {
            if (p.id != *editing) continue;
            const auto kind = p.content.kind();
            if (kind == PlacedContent::Kind::sticky || kind == PlacedContent::Kind::shape)
                changeState([](SpaceViewState& s) { s.editingTitleID.reset(); });
            break;
        }
    }
    if (inputs_.folder && inputs_.folder->isBoard) {
        if (const auto line = connectorAt(contentPoint)) {
            changeState([&](SpaceViewState& s) {
                s.focusedPlacementID.reset();
                s.selectedIDs.clear();
                s.isBuildingSelection = false;
                s.selectedConnectorID = line;
                s.isCanvasFocused = true;
            });
            return;
        }
    }
    // Read now, not from the tap: a Shift-click beside the cards keeps the selection.
    const bool keepsSelection = modifiers().testFlag(Qt::ShiftModifier);
    changeState([&](SpaceViewState& s) {
        s.selectedConnectorID.reset();
        s.focusedPlacementID.reset();
        if (!keepsSelection) {
            s.selectedIDs.clear();
            s.isBuildingSelection = false;
        }
    });
}

void SpaceView::clearSelection() {
    changeState([](SpaceViewState& s) {
        s.selectedIDs.clear();
        s.isBuildingSelection = false;
    });
}

Qt::KeyboardModifiers SpaceView::modifiers() const {
    return environment_.modifiers ? environment_.modifiers() : QGuiApplication::queryKeyboardModifiers();
}

// ---- backdrop

SpaceCanvasBackdropPlan SpaceView::backdropPlan() const {
    const bool inside = inputs_.folder.has_value();
    const bool board = inside && inputs_.folder->isBoard;
    return SpaceCanvasBackdropPlan::make(inputs_.theme, inside, board, isDark(), Appearance::current().primary());
}

QColor SpaceView::canvasFillColor() const { return quillory::canvasFillColor(isDark()); }

bool SpaceView::backdropIsLight(const std::optional<QRectF>& frame) const {
    if (inputs_.folder) return !isDark();
    const SpaceBackdropSpot spot =
        spaceBackdropSpot(frame, state_.viewportSize, boxes_.scrollOffsetCache.value, state_.zoom.scale);
    return quillory::backdropIsLight(inputs_.theme, spot, isDark());
}

bool SpaceView::showsDotGrid() const {
    return inputs_.folder ? inputs_.folder->isBoard : inputs_.theme.dots.has_value();
}

void SpaceView::backdropChanged(bool animate) {
    const SpaceCanvasBackdropPlan plan = backdropPlan();
    const SpaceTheme& theme = inputs_.theme;
    if (plan == backdropPlan_ && theme == backdropTheme_ && !backdropCache_.isNull()) return;
    const bool themeSwitched = theme.id != backdropTheme_.id && !inputs_.folder;
    if (animate && themeSwitched && !backdropCache_.isNull() && !Appearance::current().reduceMotion()) {
        fadingBackdrop_ = backdropCache_;
        backdropFade_->jumpTo(0);
        backdropFade_->animateTo(1, appSlowSpring);  // the theme spring: response 0.5 s, no bounce
    } else {
        fadingBackdrop_ = QPixmap();
        backdropFade_->jumpTo(1);
    }
    const bool dotsCameOn = plan.overlay == SpaceCanvasBackdropPlan::Overlay::dots &&
                            backdropPlan_.overlay != SpaceCanvasBackdropPlan::Overlay::dots;
    backdropPlan_ = plan;
    backdropTheme_ = theme;
    backdropCache_ = QPixmap();
    if (dotsCameOn) gridOffset_->setValue(boxes_.scrollOffsetCache.value);
    viewport()->update();
}

namespace {

bool coversAll(const QPixmap& pixmap) {
    if (!pixmap.hasAlphaChannel()) return true;
    // Read as it is where it can be (alpha is the same byte premultiplied or not): each new
    // size of the window makes the backdrop again, and a converted copy would be one more.
    QImage image = pixmap.toImage();
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}

}  // namespace

QPixmap SpaceView::backdropPixmap(const SpaceCanvasBackdropPlan& plan, const SpaceTheme& theme, QSize size) const {
    const qreal ratio = viewport()->devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCanvasBackdrop(painter, QRectF(QPointF(0, 0), QSizeF(size)), plan, theme);
    return pixmap;
}

void SpaceView::drawBackground(QPainter* painter, const QRectF&) {
    const QSize size = viewport()->size();
    if (size.isEmpty()) return;
    if (backdropCache_.isNull() || backdropCache_.deviceIndependentSize().toSize() != size) {
        backdropCache_ = backdropPixmap(backdropPlan_, backdropTheme_, size);
        backdropOpaque_ = coversAll(backdropCache_);
    }
    painter->save();
    painter->resetTransform();
    const double fade = backdropFade_->value();
    const bool fading = fade < 1 && !fadingBackdrop_.isNull();
    if (!backdropOpaque_ || fading)
        painter->fillRect(viewport()->rect(), viewport()->palette().brush(viewport()->backgroundRole()));
    // Every frame: one whole-view image would wake the raster engine's threads each time.
    paintInBands(
        *painter, viewport()->rect(),
        [&](QPainter& band) {
            if (fading) {
                band.drawPixmap(0, 0, fadingBackdrop_);
                band.setOpacity(fade);
            } else if (backdropOpaque_) {
                // Every pixel opaque: laid over what is below is the same as copied, which is cheaper.
                band.setCompositionMode(QPainter::CompositionMode_Source);
            }
            band.drawPixmap(0, 0, backdropCache_);
        },
        imageBandPixels, std::numeric_limits<int>::max());
    if (fading) painter->setOpacity(fade);
    if (backdropPlan_.overlay == SpaceCanvasBackdropPlan::Overlay::dots) {
        BoardDotGrid::paint(*painter, QSizeF(size), gridOffset_->value(), liveZoom_->scale(), spaceCanvasOrigin,
                            backdropPlan_.dotColor);
    }
    painter->restore();
}

void SpaceView::drawForeground(QPainter* painter, const QRectF&) {
    const double opacity = dropHighlight_->value();
    if (opacity <= 0) return;
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(opacity);
    const QRectF area = QRectF(viewport()->rect()).adjusted(dropHighlightInset, dropHighlightInset,
                                                            -dropHighlightInset, -dropHighlightInset);
    const QColor accent = AppAccent(isDark());
    painter->fillPath(continuousRoundedRect(area, dropHighlightRadius), withOpacity(accent, 0.08));
    // Stroked inside the edge.
    const double half = dropHighlightLine / 2;
    painter->setPen(QPen(withOpacity(accent, 0.8), dropHighlightLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(continuousRoundedRect(area.adjusted(half, half, -half, -half), dropHighlightRadius - half));
    painter->restore();
}

double SpaceView::dropHighlightOpacity() const { return dropHighlight_->value(); }
double SpaceView::backdropTransition() const { return backdropFade_->value(); }

// ---- viewport tracking

bool SpaceView::isRestored() const {
    return state_.restoredSpaceID == inputs_.space.id && !state_.pendingViewport;
}

void SpaceView::checkViewportLayout() {
    const ViewportLayout key = viewportLayout();
    if (layoutKey_ == key) return;
    layoutKey_ = key;
    const quint64 generation = ++restoreGeneration_;
    // The queued call is the restore's yield: a newer key cancels this pass before it acts.
    QMetaObject::invokeMethod(this, [this, generation] { restoreViewport(generation); }, Qt::QueuedConnection);
}

void SpaceView::restoreViewport(quint64 generation) {
    if (generation != restoreGeneration_) return;
    const Space& space = inputs_.space;
    const QSizeF size = state_.viewportSize;
    if (!(inputs_.isReady || inputs_.isShownEarly) || !positive(size)) return;
    if (state_.restoredSpaceID != space.id && !state_.pendingViewport) {
        const SpaceViewport opening = openingViewport();
        changeState([&](SpaceViewState& s) { s.pendingViewport = opening; });
        return;
    }
    if (!state_.pendingViewport) return;
    const SpaceViewport pending = *state_.pendingViewport;
    if (!spaceCanShow(pending)) {
        // Never applied: a broken viewport would leave the canvas nowhere.
        changeState([](SpaceViewState& s) { s.pendingViewport.reset(); });
        return;
    }
    if (state_.zoom.scale != pending.scale || liveZoom_->scale() != pending.scale) {
        liveZoom_->setScale(pending.scale);
        changeState([&](SpaceViewState& s) { s.zoom.scale = pending.scale; });
        // Only the live scale differed: the key stays, so the next pass is asked for here.
        if (layoutKey_ == viewportLayout()) {
            layoutKey_.reset();
            checkViewportLayout();
        }
        return;
    }
    const QPointF offset = centeredScrollOffset(size, contentSize_, spaceCanvasOrigin,
                                                QPointF(pending.centerX, pending.centerY), pending.scale);
    setScrollOffset(offset);
    changeState([&](SpaceViewState& s) {
        s.restoredSpaceID = space.id;
        s.pendingViewport.reset();
    });
    commitViewport(spaceViewportAt(offset, size, contentSize_, liveZoom_->scale()));
    updateLostCue();
}

SpaceViewport SpaceView::openingViewport() const {
    // Always one the canvas can show: a view it dropped would be computed again on every turn of
    // the event loop.
    const Space& space = inputs_.space;
    const QSizeF size = state_.viewportSize;
    return cameraViewport(SpaceViewport::restored(space.viewport, space.placements, inputs_.folder.has_value(), size),
                          spaceFittingViewport(space.placements, size));
}

void SpaceView::takeScrollSample() {
    // The bars hold whole points. Where they sit at the offset the canvas placed them at, rounded,
    // that offset keeps its fractions, so that zoom steps about an anchor do not drift by rounding.
    const QPointF kept = placedOffset_;
    const int x = horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    const QPointF offset(x == SpaceScrollHandle::barValue(kept.x()) ? kept.x() : x,
                         y == SpaceScrollHandle::barValue(kept.y()) ? kept.y() : y);
    const ViewportSample sample{offset, QSizeF(viewport()->size())};
    if (lastSample_ == sample) return;
    lastSample_ = sample;
    sampleViewport(sample);
}

void SpaceView::sampleViewport(const ViewportSample& sample) {
    boxes_.scrollOffsetCache.value = sample.offset;
    if (showsDotGrid()) gridOffset_->setValue(sample.offset);
    updateLostCue();
    if (inputs_.isReady && inputs_.isVisible && isRestored())
        scheduleViewportSave(spaceViewportAt(sample.offset, sample.size, contentSize_, liveZoom_->scale()));
}

void SpaceView::scheduleViewportSave(const SpaceViewport& viewport) {
    auto& saver = boxes_.viewportSaver;
    saver.latest = viewport;
    saver.levelID = inputs_.space.id;
    if (saver.task) clock_.cancel(saver.task);
    saver.task = clock_.after(viewportSaveDelay, this, [this] {
        boxes_.viewportSaver.task = 0;
        flushViewportSave();
    });
}

void SpaceView::flushViewportSave() {
    auto& saver = boxes_.viewportSaver;
    if (saver.task) clock_.cancel(saver.task);
    saver.task = 0;
    if (!saver.latest) return;
    const SpaceViewport viewport = *std::exchange(saver.latest, std::nullopt);
    // A report taken on a level that is no longer shown would land in the wrong space.
    if (saver.levelID != inputs_.space.id) return;
    if (callbacks_.onViewportChange) callbacks_.onViewportChange(viewport, saver.levelID);
}

void SpaceView::commitViewport(const SpaceViewport& viewport) {
    auto& saver = boxes_.viewportSaver;
    if (saver.task) clock_.cancel(saver.task);
    saver.task = 0;
    saver.latest.reset();
    if (callbacks_.onViewportChange) callbacks_.onViewportChange(viewport, inputs_.space.id);
}

void SpaceView::updateLostCue() {
    // A view being placed moves its scale and each bar apart: the cue looks once it is placed.
    if (placingView_) return;
    const QSizeF size = state_.viewportSize;
    if (!inputs_.isReady || !inputs_.isVisible || !isRestored() || !positive(size)) return;
    QList<QRectF>& frames = lostCueFrames_;
    if (!lostCueFramesRead_) {
        frames.clear();
        frames.reserve(inputs_.space.placements.size());
        for (const SpacePlacement& p : std::as_const(inputs_.space.placements))
            frames.append(QRectF(p.x, p.y, p.width, p.height));
        lostCueFramesRead_ = true;
    }
    const QRectF visible = spaceVisibleWorldRect(boxes_.scrollOffsetCache.value, size, liveZoom_->scale());
    lostCue_->setDirection(
        lostCardsOffset(std::span<const QRectF>(frames.constData(), frames.size()), visible, &lostCueInView_));
}

void SpaceView::placeView(double scale, QPointF offset) {
    placingView_ = true;
    liveZoom_->setScale(scale);
    setScrollOffset(offset);
    placingView_ = false;
    updateLostCue();
    emit viewPlaced();
}

void SpaceView::setScrollOffset(QPointF offset) {
    boxes_.scrollOffsetCache.value = offset;
    placedOffset_ = offset;
    if (scroller_->scrollView()) {
        scroller_->scrollTo(offset);
        return;
    }
    horizontalScrollBar()->setValue(SpaceScrollHandle::barValue(offset.x()));
    verticalScrollBar()->setValue(SpaceScrollHandle::barValue(offset.y()));
}

void SpaceView::scheduleZoomSettle() {
    auto& settle = boxes_.zoomSettle;
    if (settle.task) clock_.cancel(settle.task);
    settle.task = clock_.after(zoomSettleDelay, this, [this] {
        boxes_.zoomSettle.task = 0;
        settleZoomNow();
    });
}

void SpaceView::followZoomFlight() {
    const bool flying = liveZoom_->scale() != state_.zoom.scale;
    if (flying == zoomInFlight_) return;
    zoomInFlight_ = flying;
    if (!flying) {
        for (const QPointer<QGraphicsObject>& item : std::exchange(drawingsLetGo_, {}))
            if (item) item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        return;
    }
    // A jump that settles at once (a view command, a restore) lets nothing go: only a zoom still
    // moving on the next turn does. Only the cards in view draw in its frames; the rest keep
    // their drawings until they come into view.
    QTimer::singleShot(0, this, [this] {
        if (!zoomInFlight_ || !drawingsLetGo_.isEmpty()) return;
        const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
        for (QGraphicsItem* item : scene()->items(shown, Qt::IntersectsItemBoundingRect, Qt::AscendingOrder)) {
            if (item->cacheMode() != QGraphicsItem::DeviceCoordinateCache || !item->isVisible()) continue;
            if (QGraphicsObject* object = item->toGraphicsObject()) {
                object->setCacheMode(QGraphicsItem::NoCache);
                drawingsLetGo_.append(object);
            }
        }
    });
}

void SpaceView::settleZoomNow() {
    auto& settle = boxes_.zoomSettle;
    if (settle.task) clock_.cancel(settle.task);
    settle.task = 0;
    const double live = liveZoom_->scale();
    if (state_.zoom.scale != live) changeState([live](SpaceViewState& s) { s.zoom.scale = live; });
}

// ---- camera

void SpaceView::stopCamera() { camera_->stop(); }

void SpaceView::applyCameraViewport(const SpaceViewport& viewport) {
    const QSizeF size = state_.viewportSize;
    if (!spaceCanShow(viewport) || !positive(size)) return;
    const QSizeF content = contentSize(size, viewport.scale);
    const QPointF offset = centeredScrollOffset(size, content, spaceCanvasOrigin,
                                                QPointF(viewport.centerX, viewport.centerY), viewport.scale);
    placeView(viewport.scale, offset);
    scheduleZoomSettle();
    scheduleViewportSave(spaceViewportAt(offset, size, content, viewport.scale));
}

// ---- zoom

bool SpaceView::zoomRefused() const {
    return state_.editingTitleID || state_.isResizing || state_.resizeSession;
}

void SpaceView::zoomAt(double scale, QPointF anchor, QSizeF viewSize) {
    const double old = liveZoom_->scale();
    // A broken scale would leave the canvas nowhere.
    if (!(scale > 0) || !std::isfinite(scale) || !(old > 0)) return;
    const QPointF offset = (anchor + boxes_.scrollOffsetCache.value) * scale / old - anchor;
    placeView(scale, offset);  // the offset unclamped: the scroll view holds it to its range
    scheduleZoomSettle();
    if (state_.restoredSpaceID != inputs_.space.id) return;
    scheduleViewportSave(spaceViewportAt(offset, viewSize, contentSize(viewSize, scale), scale));
}

void SpaceView::setZoom(double scale, QPointF anchor, QSizeF viewSize, std::optional<SpaceZoomRange> limits) {
    if (zoomRefused()) return;
    const double live = liveZoom_->scale();
    const double held = limits.value_or(SpaceZoomRange::around(live)).clamped(scale);
    if (held != live) zoomAt(held, anchor, viewSize);
}

void SpaceView::startZoomChase() {
    if (camera_->start([this](double dt) { return zoomChaseStep(dt); }))
        camera_->setMotion(SpaceCameraDriver::Motion::chase);
}

bool SpaceView::zoomChaseStep(double dt) {
    auto& chase = boxes_.zoomChase;
    if (!chase.target) return false;
    const double next = chaseZoomScale(liveZoom_->scale(), *chase.target, dt);
    // Refused (an editor opened meanwhile), the chase holds its place and goes on.
    setZoom(next, chase.anchor, state_.viewportSize);
    if (next == *chase.target) {
        chase.target.reset();
        return false;
    }
    return true;
}

void SpaceView::scrollZoom(double factor, QPointF anchor) {
    if (zoomRefused() || !(factor > 0) || !std::isfinite(factor)) return;
    const double live = liveZoom_->scale();
    auto& chase = boxes_.zoomChase;
    const bool chasing = camera_->motion() == SpaceCameraDriver::Motion::chase;
    // Quick steps compound on the running chase's aim, not on the lagging live scale.
    const double base = chasing && chase.target ? *chase.target : live;
    const double target = SpaceZoomRange::around(live).clamped(factor * base);
    chase.anchor = anchor;
    if (Appearance::current().reduceMotion()) {
        stopCamera();
        setZoom(target, anchor, state_.viewportSize);
        return;
    }
    chase.target = target;
    if (!chasing) startZoomChase();  // a running chase picks up the new target and anchor
}

void SpaceView::pinchChanged(const SpacePinchValue& value, QSizeF viewSize) {
    if (state_.editingTitleID || state_.isCardInteracting || state_.marqueeBase || state_.isResizing) return;
    stopCamera();  // a pinch takes over from any flight, coast or chase
    const QPointF anchor(viewSize.width() * value.startAnchor.x(), viewSize.height() * value.startAnchor.y());
    auto& limits = boxes_.pinchLimits;
    if (!state_.pinchStartScale) {
        const double live = liveZoom_->scale();
        changeState([live](SpaceViewState& s) { s.pinchStartScale = live; });
        limits.range = SpaceZoomRange::around(live);
    }
    limits.anchor = anchor;
    const double before = liveZoom_->scale();
    applyPinchScale(state_.pinchStartScale.value_or(before) * value.magnification, anchor, viewSize);
    // Passing actual size is felt, either way; nothing else is.
    if ((before < 1.0) != (liveZoom_->scale() < 1.0)) HapticPerformer::current().perform(HapticPattern::levelChange);
}

void SpaceView::applyPinchScale(double scale, QPointF anchor, QSizeF viewSize) {
    if (zoomRefused()) return;
    const SpaceZoomRange& range = boxes_.pinchLimits.range;
    const double shown = rubberBandZoomScale(scale, range.lower, range.upper);
    if (shown != liveZoom_->scale()) zoomAt(shown, anchor, viewSize);
}

void SpaceView::endPinch() {
    if (!state_.pinchStartScale) return;
    changeState([](SpaceViewState& s) { s.pinchStartScale.reset(); });
    const auto& limits = boxes_.pinchLimits;
    const double live = liveZoom_->scale();
    if (limits.range.contains(live)) return;
    const double target = limits.range.clamped(live);
    if (Appearance::current().reduceMotion()) {
        setZoom(target, limits.anchor, state_.viewportSize, limits.range);
        return;
    }
    boxes_.zoomChase.target = target;
    boxes_.zoomChase.anchor = limits.anchor;
    startZoomChase();
}

bool SpaceView::nativeGesture(const QNativeGestureEvent& event) {
    const QSizeF size = state_.viewportSize;
    switch (event.gestureType()) {
    case Qt::BeginNativeGesture:
        pinchGesture_.reset();
        return false;
    case Qt::ZoomNativeGesture: {
        if (!positive(size)) return true;
        if (!pinchGesture_) {
            const QPointF at = event.position();
            pinchGesture_ = PinchGesture{QPointF(at.x() / size.width(), at.y() / size.height()), 1, false};
        }
        PinchGesture& pinch = *pinchGesture_;
        pinch.magnification *= 1 + event.value();  // each event carries the change since the last
        // Like a magnify gesture, a pinch begins only once it has moved by a hundredth.
        if (!pinch.recognized && std::abs(pinch.magnification - 1) < pinchMinimumDelta) return true;
        if (!pinch.recognized) {
            pinch.recognized = true;
            changeState([](SpaceViewState& s) { s.isMagnifying = true; });
        }
        pinchChanged({pinch.magnification, pinch.startAnchor}, size);
        return true;
    }
    case Qt::EndNativeGesture: {
        const bool recognized = pinchGesture_ && pinchGesture_->recognized;
        pinchGesture_.reset();
        if (!recognized) return false;
        changeState([](SpaceViewState& s) { s.isMagnifying = false; });
        endPinch();  // found already ended by the watch of isMagnifying
        return true;
    }
    default:
        return false;
    }
}

// ---- requests and upkeep

void SpaceView::closeMenus() {
    changeState([](SpaceViewState& s) {
        s.isShowingSendTo = false;
        s.isChoosingColor = false;
        s.isCreationMenuPresented = false;
        s.rightClickPoint.reset();
        s.cardMenu.reset();
        s.linkEntryPoint.reset();
        s.linkText.clear();
        s.linkEntryFailed = false;
    });
}

void SpaceView::resetCardDrag() {
    changeState([](SpaceViewState& s) {
        s.draggingIDs.clear();
        s.dropTargetID.reset();
        s.isExitTargeted = false;
    });
    cardLayer_->resetCardDrag();
}

void SpaceView::handleVisibilityLoss() {
    changeState([](SpaceViewState& s) {
        s.resizeSession.reset();
        s.connectorSession.reset();
        s.editingConnectorID.reset();
    });
    stopCamera();
    flushViewportSave();
}

void SpaceView::handleDisappear() {
    changeState([](SpaceViewState& s) { s.resizeSession.reset(); });
    cardLayer_->cancelHoverExit();
    stopCamera();
    settleZoomNow();
    flushViewportSave();
}

// ---- drops

bool SpaceView::canLoadDroppedItems(const QMimeData& data) { return quillory::canLoadDroppedItems(data); }

std::optional<QUuid> SpaceView::dropParent(QPointF point) const {
    std::optional<QUuid> parent;
    for (const SpacePlacement& p : inputs_.space.placements) {
        if (p.content.isContainer() && QRectF(p.x, p.y, p.width, p.height).contains(point)) parent = p.id;
    }
    return parent;
}

bool SpaceView::handleDrop(const QMimeData& data, QPointF viewportPoint) {
    if (!inputs_.isReady || !inputs_.isVisible || !canLoadDroppedItems(data)) return false;
    closeMenus();
    const QPointF point = worldPoint(viewportPoint);
    const std::optional<QUuid> parent = dropParent(point);
    // Read now, while the drop's data lives; an image becomes a file of its own.
    const QList<QUrl> files = droppedFileURLs(data);
    // Handed over once the drop itself is over, as a loaded drop would be.
    QMetaObject::invokeMethod(
        this,
        [this, files, point, parent] {
            if (!files.isEmpty() && callbacks_.onDropFiles) callbacks_.onDropFiles(files, point, parent);
        },
        Qt::QueuedConnection);
    return true;
}

bool SpaceView::isNavigationActive() const {
    return inputs_.isReady && inputs_.isVisible && !state_.pendingViewport && !state_.isResizing &&
           !state_.editingTitleID && !state_.linkEntryPoint && !state_.editingConnectorID;
}

void SpaceView::updateNavigation() {
    navigation_->setActive(isNavigationActive());
    navigation_->setClaimsSpaceKey(!state_.focusedPlacementID);
}

// ---- chrome

void SpaceView::updateChrome() {
    // A cue host made again starts afresh: its wait begins when it comes.
    const bool hostsCue = inputs_.isReady && inputs_.isVisible;
    if (hostsCue && !lostCueView_) {
        lostCueView_ = new SpaceLostCueView(*lostCue_, [this] { returnToCards(); }, this);
        layoutOverlays();
    } else if (!hostsCue && lostCueView_) {
        delete lostCueView_;
    }
    const auto& folder = inputs_.folder;
    if (!folder) {
        delete folderClose_;
        delete folderTitle_;
        delete levelHint_;
        return;
    }
    if (!folderClose_) {
        folderClose_ = new SpaceFolderCloseButton(this);
        folderTitle_ = new SpaceFolderTitle(this);
        levelHint_ = new LevelHint(QStringLiteral("Start a note or drop something in"), this);
        levelHint_->setFont(appBody());
        levelHint_->setAttribute(Qt::WA_TransparentForMouseEvents);
        levelHint_->setAlignment(Qt::AlignCenter);
        for (QWidget* chrome : {static_cast<QWidget*>(folderClose_), static_cast<QWidget*>(folderTitle_),
                                static_cast<QWidget*>(levelHint_)})
            chrome->show();
    }
    folderClose_->setCloseAction(folder->onClose);
    folderClose_->setDropTarget(state_.isExitTargeted);
    folderTitle_->setLevel(folder->name, folder->isBoard ? QStringLiteral("Board name") : QStringLiteral("Folder name"),
                           folder->onRename);
    folderClose_->setEnabled(inputs_.isVisible);
    folderTitle_->setEnabled(inputs_.isVisible);
    layoutOverlays();
}

SpaceFolderTitle* SpaceView::folderTitle() const { return folderTitle_; }
SpaceFolderCloseButton* SpaceView::folderCloseButton() const { return folderClose_; }
QLabel* SpaceView::levelHint() const { return levelHint_; }
SpaceLostCueView* SpaceView::lostCueView() const { return lostCueView_; }

void SpaceView::layoutOverlays() {
    const QSize size = this->size();
    if (folderClose_) {
        const QSize button = folderClose_->sizeHint();
        folderClose_->setGeometry(int(overlayInset), int(overlayInset), button.width(), button.height());
        const int titleWidth = std::min(SpaceFolderTitle::maximumWidth, std::max(0, size.width() - 32 - 120));
        folderTitle_->setGeometry(size.width() - 32 - titleWidth, int(overlayInset), titleWidth,
                                  SpaceFolderTitle::rowHeight);
        const QSize hint = levelHint_->sizeHint();
        levelHint_->setGeometry((size.width() - hint.width()) / 2, size.height() - int(levelHintBottom) - hint.height(),
                                hint.width(), hint.height());
        folderClose_->raise();
        folderTitle_->raise();
    }
    if (lostCueView_) {
        const QSize cue = lostCueView_->size();
        lostCueView_->move((size.width() - cue.width()) / 2, size.height() - int(lostCuePadding) - cue.height());
        lostCueView_->raise();
    }
}

// ---- events

void SpaceView::viewportFrameChanged() {
    const QSizeF size = QSizeF(viewport()->size());
    const QPointF origin = window() ? QPointF(viewport()->mapTo(window(), QPoint(0, 0))) : QPointF();
    changeState([&](SpaceViewState& s) {
        s.viewportOrigin = origin;
        s.viewportSize = size;
    });
    updateLostCue();
    layoutOverlays();
    takeScrollSample();
}

void SpaceView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    backdropCache_ = QPixmap();
    viewportFrameChanged();
}

void SpaceView::moveEvent(QMoveEvent* event) {
    QGraphicsView::moveEvent(event);
    viewportFrameChanged();
}

void SpaceView::hideEvent(QHideEvent* event) {
    QGraphicsView::hideEvent(event);
    if (!event->spontaneous()) handleDisappear();
}

bool SpaceView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture && nativeGesture(*static_cast<QNativeGestureEvent*>(event)))
        return true;
    return QGraphicsView::viewportEvent(event);
}

bool SpaceView::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) endPointerGrab();
    return QGraphicsView::event(event);
}

void SpaceView::focusInEvent(QFocusEvent* event) {
    // The scene hands the keys back to the card that had them when the canvas lost them. A card
    // the canvas has let go of meanwhile (opening the link entry does) takes none back.
    const bool cardHadKeys = state_.focusedPlacementID.has_value();
    QGraphicsView::focusInEvent(event);
    if (!cardHadKeys && state_.focusedPlacementID)
        changeState([](SpaceViewState& s) { s.focusedPlacementID.reset(); });
}

void SpaceView::focusOutEvent(QFocusEvent* event) {
    QGraphicsView::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason) endPointerGrab();
}

void SpaceView::endPointerGrab() {
    // The window was left in the middle of a drag: its release may never come here, and the
    // item holding the pointer would take the next press as the same drag. Losing the grab
    // ends every drag the way a lost grab does.
    if (QGraphicsItem* grabber = scene() ? scene()->mouseGrabberItem() : nullptr) grabber->ungrabMouse();
}

void SpaceView::mousePressEvent(QMouseEvent* event) {
    // A press on empty canvas is the canvas's own tap; cards and their layer take the rest.
    if (event->button() == Qt::LeftButton && !itemAt(event->pos())) handleCanvasTap(mapToScene(event->pos()));
    QGraphicsView::mousePressEvent(event);
}

void SpaceView::wheelEvent(QWheelEvent* event) {
    if (state_.isResizing) {
        event->accept();  // the canvas holds still under a resize
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void SpaceView::dragEnterEvent(QDragEnterEvent* event) {
    if (!canLoadDroppedItems(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    changeState([](SpaceViewState& s) { s.isDropTargeted = true; });
}

void SpaceView::dragMoveEvent(QDragMoveEvent* event) {
    if (canLoadDroppedItems(*event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void SpaceView::dragLeaveEvent(QDragLeaveEvent* event) {
    event->accept();
    changeState([](SpaceViewState& s) { s.isDropTargeted = false; });
}

void SpaceView::dropEvent(QDropEvent* event) {
    changeState([](SpaceViewState& s) { s.isDropTargeted = false; });
    if (handleDrop(*event->mimeData(), event->position())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

}  // namespace quillory
