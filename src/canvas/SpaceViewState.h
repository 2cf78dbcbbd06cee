#pragma once

#include "canvas/ConnectorSession.h"
#include "canvas/SpacePanTracker.h"
#include "canvas/SpaceResizePreview.h"
#include "model/space/SpacePiles.h"
#include "model/space/SpacePlacement.h"
#include "model/space/SpaceViewport.h"

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

namespace quillory {

// The committed scale: it sizes the scroll content and keys the viewport restore. The live scale
// (SpaceLiveZoom) follows every frame of a gesture; this one follows once the gesture settles.
struct SpaceZoom {
    double scale = 1.0;
    bool operator==(const SpaceZoom&) const = default;
};

// A closed range of zoom scales.
struct SpaceZoomRange {
    double lower = 0.1;
    double upper = 2.0;

    // The scales reachable without an over-pinch.
    static constexpr SpaceZoomRange normal() { return {}; }
    // The limits a zoom uses when given none: the normal range widened to take in `scale`, so a
    // scale already outside it never jumps.
    static SpaceZoomRange around(double scale) { return {std::min(scale, 0.1), std::max(scale, 2.0)}; }

    bool contains(double scale) const { return lower <= scale && scale <= upper; }
    double clamped(double scale) const { return std::clamp(scale, lower, upper); }
    bool operator==(const SpaceZoomRange&) const = default;
};

// The open card menu: for which card and where (viewport points).
struct SpaceCardMenu {
    SpacePlacement placement;
    QPointF point;
    bool operator==(const SpaceCardMenu&) const = default;
};

// Where dropped cards go: into a folder or board card, or out of the open container.
struct SpaceDropDestination {
    struct Folder {
        QUuid id;
        bool operator==(const Folder&) const = default;
    };
    struct MoveOut {
        bool operator==(const MoveOut&) const = default;
    };
    std::variant<Folder, MoveOut> value;
    bool operator==(const SpaceDropDestination&) const = default;
};

// An open pile spread: its pile, centre, the visible world rectangle it was laid out for and the
// frames of its cards.
struct SpaceSpreadState {
    QUuid pileID;
    QPointF center;
    QRectF visible;
    SpacePiles::Spread layout;
    bool operator==(const SpaceSpreadState&) const = default;
};

// One scroll sample: the scroll content offset and the visible size, both compared exactly.
struct SpaceViewportSample {
    QPointF offset;
    QSizeF size;
    bool operator==(const SpaceViewportSample& other) const;
};

// The key of the viewport restore: any change starts it again.
struct SpaceViewportLayout {
    QUuid spaceID;
    bool ready = false;
    QSizeF size;
    double scale = 1;
    std::optional<SpaceViewport> pending;
    bool operator==(const SpaceViewportLayout& other) const;
};

// One change of a pinch: the magnification since it began, and where it began in unit
// coordinates of the canvas ((0, 0) top-left, (1, 1) bottom-right).
struct SpacePinchValue {
    double magnification = 1;
    QPointF startAnchor;
};

// The last click on a sticky, for telling a double click.
struct SpaceStickyClick {
    QUuid id;
    double time = 0;
    bool operator==(const SpaceStickyClick&) const = default;
};

// The view state of one canvas level that its readers draw from. It starts as below whenever a
// canvas is made; the canvas changes it through SpaceView::changeState, which runs the change
// handlers and tells its readers.
struct SpaceViewState {
    std::optional<QUuid> restoredSpaceID;         // the space whose viewport has been applied
    std::optional<SpaceViewport> pendingViewport;  // a viewport being applied; samples are not saved meanwhile
    std::optional<QUuid> focusedPlacementID;       // the card with keyboard focus
    bool isCanvasFocused = false;                  // the empty canvas has keyboard focus
    std::optional<QUuid> selectedConnectorID;
    std::optional<QUuid> editingConnectorID;       // the line whose label editor is open
    std::optional<ConnectorSession> connectorSession;
    QSet<QUuid> draggingIDs;
    QSet<QUuid> selectedIDs;
    std::optional<QRectF> marquee;                 // content points
    std::optional<QSet<QUuid>> marqueeBase;        // the selection when the rubber band began
    bool isBuildingSelection = false;
    std::optional<QUuid> dropTargetID;             // the folder, board or card under dragged cards
    std::optional<SpaceSpreadState> spread;
    bool isExitTargeted = false;                   // dragged cards are over the level's close button
    QPointF viewportOrigin;                        // the canvas's origin in window coordinates
    std::optional<SpaceStickyClick> lastStickyClick;
    std::optional<QUuid> editingTitleID;           // the card whose inline text, sticky or shape editor is open
    std::shared_ptr<const SpaceResizePreview> resizeSession;  // the running resize
    bool isResizing = false;                       // a resize gesture runs
    bool isCreationMenuPresented = false;
    std::optional<QString> hoveredCreationTitle;
    std::optional<QPointF> rightClickPoint;        // where a secondary click opened the creation menu
    std::optional<SpaceCardMenu> cardMenu;
    std::optional<QPointF> linkEntryPoint;
    QString linkText;
    bool linkEntryFailed = false;
    bool isLinkFieldFocused = false;
    bool isShowingSendTo = false;
    double sendToRowY = 0;
    QSet<QUuid> departingIDs;                      // cards flying out to another space
    QPointF departureTarget;                       // world point
    QSet<QUuid> arrivingIDs;
    QSet<QUuid> removingIDs;
    QSet<QUuid> stackingIDs;
    QPointF stackingCorner;
    QSizeF viewportSize;                           // the canvas view
    bool isChoosingColor = false;
    bool isDropTargeted = false;                   // files or images hover over the canvas
    SpaceZoom zoom;                                // the committed scale
    bool isZoomBarOpen = false;
    std::optional<double> pinchStartScale;
    bool isMagnifying = false;                     // a pinch runs
    bool isCardInteracting = false;                // a card drag runs

    bool operator==(const SpaceViewState&) const = default;
};

// The camera's holders: small records written many times a frame; writing them draws nothing.
// They are made with the canvas and live as long as it does.
struct SpaceViewBoxes {
    struct ScrollOffsetCache {
        QPointF value;  // the last known scroll offset, screen points, fractions kept
    };
    struct PanState {
        QPointF startOffset;  // the scroll offset when the pan began
        SpacePanTracker tracker;
    };
    struct ZoomSettle {
        int task = 0;  // the clock's id of the pending commit of the live scale, 0 for none
    };
    struct ZoomBarFrame {
        QRectF global;  // the zoom bar in window coordinates
    };
    struct ZoomChase {
        std::optional<double> target;  // the scale a running chase heads for
        QPointF anchor;                // viewport point kept in place
    };
    struct PinchLimits {
        SpaceZoomRange range;  // of the current (or last) pinch
        QPointF anchor;        // viewport point the pinch zooms about
    };
    struct ViewportSaver {
        std::optional<SpaceViewport> latest;  // waiting to be reported
        QUuid levelID;  // the level `latest` was taken on
        int task = 0;   // the clock's id of the waiting report, 0 for none
    };

    ScrollOffsetCache scrollOffsetCache;
    PanState panState;
    ZoomSettle zoomSettle;
    ZoomBarFrame zoomBarFrame;
    ZoomChase zoomChase;
    PinchLimits pinchLimits;
    ViewportSaver viewportSaver;
};

}  // namespace quillory
