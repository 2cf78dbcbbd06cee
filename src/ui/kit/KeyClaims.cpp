/*
 * Accepts the ShortcutOverride for unmodified Escape, so Qt delivers it as an ordinary key press
 * instead of triggering a shortcut.
 */
#include "ui/kit/KeyClaims.h"

#include <QKeyEvent>

namespace quillory {

bool claimPlainEscape(QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
    event->accept();
    return true;
}

}  // namespace quillory
