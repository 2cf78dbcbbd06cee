#pragma once

#include "model/JsonWriter.h"
#include "model/space/SpaceDecodeError.h"

#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <optional>

namespace quillory {

struct SpacePlacement;

// The saved view of a level: the canvas point at the centre and view points per canvas point.
struct SpaceViewport {
    double centerX = 0;
    double centerY = 0;
    double scale = 1;

    // Finite centre and 0 < scale <= 2: only such a view is kept when read from a file.
    bool isUsable() const;

    void write(JsonWriter& writer) const;
    static SpaceResult<SpaceViewport> decode(const QJsonValue& value);
    // How spaces, folders and boards read their saved view: anything unreadable or unusable is none.
    static std::optional<SpaceViewport> decodeUsable(const QJsonValue& value);

    // The view that frames all usable card frames of a level within margins, never zoomed in
    // beyond actual size; an empty level shows (260, 220) at scale 1.
    static SpaceViewport fitting(const QList<SpacePlacement>& cards, const QSizeF& viewSize);
    // The saved view of a level while it still shows enough of its cards (at the top level at
    // least half of them, inside an open folder or board all of them), else the fitting. A level
    // without cards, and a saved view that is not usable, come back as saved (the canvas makes the
    // view one it can show when it applies it); no saved view gives the fitting.
    static SpaceViewport restored(const std::optional<SpaceViewport>& saved, const QList<SpacePlacement>& cards,
                                  bool insideContainer, const QSizeF& viewSize);

    bool operator==(const SpaceViewport&) const = default;
};

// The scroll offset (view points) that puts canvas `point` at the centre of the view, kept within
// the scrollable range. `origin` is where canvas point (0, 0) lies in the unscaled content.
QPointF centeredScrollOffset(const QSizeF& viewSize, const QSizeF& contentSize, const QPointF& origin,
                             const QPointF& point, double scale);

}  // namespace quillory
