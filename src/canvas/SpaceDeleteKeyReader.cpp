/*
 * Hands a plain Backspace or Delete to onDelete before the focused widget sees it, by filtering
 * the events of the whole application. eventFilter lets through whatever is not a key press or a
 * shortcut override, then concerns checks the reader's state, the key, the window and the focus.
 * An override is only claimed; the press that follows runs the handler, whose result decides
 * whether the press goes on.
 */
#include "canvas/SpaceDeleteKeyReader.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace quillory {

SpaceDeleteKeyReader::SpaceDeleteKeyReader(QWidget* view) : QObject(view), view_(view) {
    qApp->installEventFilter(this);
}

SpaceDeleteKeyReader::~SpaceDeleteKeyReader() { qApp->removeEventFilter(this); }

bool SpaceDeleteKeyReader::isDeleteKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Backspace && key != Qt::Key_Delete) return false;
    return !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool SpaceDeleteKeyReader::takesTextInput(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    // Editors of other classes count as well once they accept input-method text.
    return widget->testAttribute(Qt::WA_InputMethodEnabled);
}

bool SpaceDeleteKeyReader::concerns(QObject* watched, const QKeyEvent& event) const {
    if (!isActive || !view_ || !onDelete) return false;
    if (!isDeleteKey(event.key(), event.modifiers())) return false;
    QWidget* window = view_->window();
    if (!window->isActiveWindow()) return false;
    // One key event is sent to the focus widget and then to its parents; only the first counts.
    auto* target = qobject_cast<QWidget*>(watched);
    // With no focus widget the window itself is the target. Objects that are not widgets, such as
    // the QWindow the key passes first, fail the cast and are let through.
    if (!target || target->window() != window || target != (QApplication::focusWidget() ? QApplication::focusWidget() : window))
        return false;
    return !takesTextInput(QApplication::focusWidget());
}

bool SpaceDeleteKeyReader::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    const auto& key = static_cast<QKeyEvent&>(*event);
    if (!concerns(watched, key)) return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key from window shortcuts so the press reaches this filter.
        event->accept();
        return true;
    }
    return onDelete();
}

}  // namespace quillory
