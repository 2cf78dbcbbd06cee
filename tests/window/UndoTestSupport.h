#pragma once

#include "WindowTestSupport.h"

#include "window/ContentViewUndo.h"

#include <QTest>

namespace quillory::test {

// Chooses Undo or Redo in the window; true once the step's inverse is on the other stack.
inline bool chooseUndoOrRedo(LibraryWindow& window, bool undo) {
    UndoHistory& history = window.view->undo();
    const auto to = [&history, undo] { return undo ? history.redoStack().size() : history.undoStack().size(); };
    const qsizetype before = to();
    undo ? history.registry().undo() : history.registry().redo();
    return QTest::qWaitFor([&] { return to() == before + 1; }, workWait);
}

// The names of the steps, in the stack's order.
inline QStringList stepNames(const QList<UndoStep>& steps) {
    QStringList list;
    for (const UndoStep& step : steps) list.append(step.name);
    return list;
}

}  // namespace quillory::test
