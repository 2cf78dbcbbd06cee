#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace quillory {

// Sees Delete and Backspace anywhere in the canvas's window before any widget does, so the
// selected or focused cards can be deleted whichever widget has focus. An application event
// filter, installed while the reader lives; it only acts while `isActive` and the canvas's window
// is the active one. Text input keeps its keys.
class SpaceDeleteKeyReader : public QObject {
    Q_OBJECT
public:
    explicit SpaceDeleteKeyReader(QWidget* view);
    ~SpaceDeleteKeyReader() override;

    bool isActive = false;
    // True when it handled the key; false lets the key go on.
    std::function<bool()> onDelete;

    // Backspace or Delete, with nothing but Shift (or keypad) held.
    static bool isDeleteKey(int key, Qt::KeyboardModifiers modifiers);
    // A widget that edits text, which keeps its own Delete.
    static bool takesTextInput(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool concerns(QObject* watched, const QKeyEvent& event) const;

    QPointer<QWidget> view_;
};

}  // namespace quillory
