#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace quillory::test {

// Counts the paint events a widget gets; `before`, when given, runs as each one arrives, ahead of
// the widget's own painting.
class PaintCount final : public QObject {
public:
    explicit PaintCount(QWidget& widget, std::function<void()> before = {}) : before_(std::move(before)) {
        widget.installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (before_) before_();
        }
        return false;
    }

private:
    std::function<void()> before_;
};

}  // namespace quillory::test
