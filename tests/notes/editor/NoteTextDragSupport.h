#pragma once

#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextView.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>

namespace quillory::test {

// Drags the selected text of `view` by the point `press` (viewport coordinates, on the
// selection): a press there and a move with the button held past the drag distance start the
// view's own session, run here as the platform would run it over the text: an enter and a move
// at `drop`, then the drop there. A move is the session's own action; the copy modifier offers
// the copy as well. Returns whether the text took the drop.
inline bool dragSelectedText(NoteTextView& view, QPoint press, QPoint drop, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* viewport = view.viewport();
    bool taken = false;
    NoteMediaDragSource::setRunner([&](QDrag& drag) {
        const Qt::DropActions actions =
            modifiers & Qt::ControlModifier ? Qt::CopyAction | Qt::MoveAction : Qt::MoveAction;
        QDragEnterEvent enter(drop, actions, drag.mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(drop, actions, drag.mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        QDropEvent release(drop, actions, drag.mimeData(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &release);
        taken = release.isAccepted();
        return taken ? release.dropAction() : Qt::IgnoreAction;
    });
    QMouseEvent down(QEvent::MouseButtonPress, press, viewport->mapToGlobal(press), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &down);
    const QPoint away = press + QPoint(0, 3 * QApplication::startDragDistance());
    QMouseEvent travel(QEvent::MouseMove, away, viewport->mapToGlobal(away), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &travel);
    NoteMediaDragSource::setRunner({});
    return taken;
}

}  // namespace quillory::test
