#pragma once

#include "canvas/SpaceResizePolicy.h"
#include "canvas/SpaceResizePreview.h"
#include "model/space/SpaceFrame.h"
#include "model/space/SpacePlacement.h"

#include <QList>
#include <QSet>
#include <QSizeF>
#include <QUuid>
#include <functional>
#include <optional>

namespace quillory {

// One running resize: the card as it began, the pointer's translation so far, and the other
// selected cards that follow it. Nothing is written to the space while it runs; the canvas keeps
// it as its resize preview, draws cards as `resizedPlacement` shows them and reports the frames
// once at the end. A value: a change is a new session stored in the canvas's state.
struct SpaceResizeSession : SpaceResizePreview {
    struct Companion {
        SpacePlacement start;
        SpaceResizePolicy policy;
    };

    SpacePlacement start;
    SpaceResizePolicy policy;
    double zoomScale = 1;           // translations are screen points, divided by it
    QSizeF translation{0, 0};       // since the resize began, screen points
    bool isCancelled = false;       // Escape: shows and commits the start size
    bool reflowsText = false;       // the right edge of a free-text card: rewrap at the font size
    QList<Companion> companions;

    using PolicyFor = std::function<SpaceResizePolicy(const SpacePlacement&)>;

    // A session for `placement` with the host's policies. The other selected placements of the
    // space follow it (in space order) when the card itself is selected with at least one other.
    static SpaceResizeSession begin(const SpacePlacement& placement, double zoomScale, QSizeF translation,
                                    const QList<SpacePlacement>& spacePlacements, const QSet<QUuid>& selectedIDs,
                                    const PolicyFor& policyFor);

    // For a free-text start card: the width policy that rewraps the text at its font size.
    std::optional<SpaceResizePolicy> reflowPolicy() const;

    SpacePlacement resizedStart() const;
    // The resized card, then each companion in order.
    QList<SpacePlacement> resizedPlacements() const;
    // The placement as the session shows it; unchanged when it takes no part.
    SpacePlacement resizedPlacement(const SpacePlacement& placement) const override;

    // The frames to report at the end: one per resized card still in the space whose width or
    // height differs from the space's, with a text scale for free-text cards only.
    SpaceFrames committedFrames(const QList<SpacePlacement>& spacePlacements) const;
};

}  // namespace quillory
