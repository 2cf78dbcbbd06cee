#pragma once

#include <QObject>
#include <QPointF>
#include <functional>

namespace quillory {

class GlobalDragSource;

// Notices a file drag anywhere on the desktop: at a button press it remembers the drag data's
// change count; the first drag motion after a change decides whether the new data holds a file
// or an image, and while it does every motion reports the pointer until the button comes up.
// Constant work per event: a comparison of two counts. Main thread only.
class FileDragWatcher : public QObject {
    Q_OBJECT
public:
    enum class Event { buttonDown, dragged, buttonUp };

    explicit FileDragWatcher(QObject* parent = nullptr) : QObject(parent) {}

    // Listens to `source` from now on (never undone; the source lives as long as the watcher).
    void watch(GlobalDragSource& source);
    void handle(Event event);

    std::function<void(QPointF)> onMove = [](QPointF) {};
    std::function<void()> onEnd = [] {};
    int changeCount = 0;
    bool isDragging = false;

private:
    GlobalDragSource* source_ = nullptr;
};

}  // namespace quillory
