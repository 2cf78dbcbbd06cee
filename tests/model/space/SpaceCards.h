#pragma once

#include "model/Uuid.h"
#include "model/space/SpacePlacement.h"

#include <QList>
#include <QUuid>
#include <optional>

// Placements of one space built up card by card, for the space model's tests.
namespace quillory::test {

inline PlacedContent noteContent() { return PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}}; }

struct SpaceCards {
    QList<SpacePlacement> placements;

    QUuid add(double x, double y, double width = 200, double height = 100, std::optional<QUuid> parent = std::nullopt,
              PlacedContent content = noteContent()) {
        SpacePlacement p;
        p.content = std::move(content);
        p.x = x;
        p.y = y;
        p.width = width;
        p.height = height;
        p.parentID = parent;
        placements.append(p);
        return p.id;
    }

    // The first card with `id`; the test has made it.
    const SpacePlacement& operator[](const QUuid& id) const {
        for (const SpacePlacement& p : placements)
            if (p.id == id) return p;
        Q_UNREACHABLE();
    }
};

}  // namespace quillory::test
