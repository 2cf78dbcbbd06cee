#pragma once

#include "model/Uuid.h"
#include "model/space/SpacePlacement.h"

#include <QList>
#include <QUuid>
#include <optional>

// Placements of one space built up card by card, for the space model's tests.
namespace quillory::test {

inline PlacedContent noteContent() { return PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}}; }
inline PlacedContent folderContent(const QString& name = QStringLiteral("F")) {
    Folder folder;
    folder.name = name;
    return PlacedContent{folder};
}
inline PlacedContent boardContent(const QString& name = QStringLiteral("B"), QList<Connector> connectors = {}) {
    return PlacedContent{Board{name, {}, std::move(connectors)}};
}
inline PlacedContent stickyContent(const QString& text, std::optional<bool> usesMarkdown = std::nullopt) {
    return PlacedContent{Sticky{uuid::random(), text, usesMarkdown, {}}};
}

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

    // Two folders named `a` and `b`, each the other's parent; returns the first one's id.
    QUuid addParentLoop(const QString& a = QStringLiteral("A"), const QString& b = QStringLiteral("B")) {
        const QUuid first = add(0, 0, 100, 100, std::nullopt, folderContent(a));
        const QUuid second = add(0, 0, 100, 100, first, folderContent(b));
        placements[placements.size() - 2].parentID = second;
        return first;
    }

    // The first card with `id`; the test has made it.
    const SpacePlacement& operator[](const QUuid& id) const {
        for (const SpacePlacement& p : placements)
            if (p.id == id) return p;
        Q_UNREACHABLE();
    }
};

}  // namespace quillory::test
