#pragma once

#include "window/UndoRegistry.h"
#include "window/UndoStep.h"
#include "window/WindowState.h"

#include <QList>
#include <QObject>

namespace quillory {

// The canvas undo history of one window (ContentViewUndo.cpp): the last step of each stack is
// its top, and the registry offers the top steps as the window's Undo and Redo.
class UndoHistory : public QObject {
    Q_OBJECT

public:
    explicit UndoHistory(QObject* parent = nullptr);
    ~UndoHistory() override;

    UndoRegistry& registry() { return registry_; }

    QUILLORY_WINDOW_STATE(QList<UndoStep>, undoStack, setUndoStack, {})
    QUILLORY_WINDOW_STATE(QList<UndoStep>, redoStack, setRedoStack, {})

private:
    UndoRegistry registry_;
};

}  // namespace quillory
