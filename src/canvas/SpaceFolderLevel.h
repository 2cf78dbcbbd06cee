#pragma once

#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>

namespace quillory {

// The open folder or board a canvas level shows instead of a space's top level.
struct SpaceFolderLevel {
    QString name;
    bool isBoard = false;  // a board: lines are shown and the backdrop carries dots
    std::function<void(const QString& name)> onRename;
    std::function<void()> onClose;
    std::function<void(const QSet<QUuid>& ids)> onMoveOut;

    // Closures are not compared: a level with the same name and kind shows the same thing.
    bool operator==(const SpaceFolderLevel& other) const {
        return name == other.name && isBoard == other.isBoard;
    }
};

}  // namespace quillory
