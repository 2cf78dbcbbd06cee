#pragma once

#include "platform/FloatingPanel.h"
#include "platform/GlobalDragSource.h"
#include "platform/ScreenInfo.h"

#include <QList>
#include <QStringList>

namespace quillory::test {

// Screens the test lays out, in desktop points with y growing upward.
class FakeScreens : public ScreenInfo {
public:
    QList<ScreenDescription> list;
    QList<ScreenDescription> screens() const override { return list; }
    void change(const QList<ScreenDescription>& screens) {
        list = screens;
        emit screensChanged();
    }
};

// A 1512 × 982 screen whose menu bar is `menuBar` high, at the origin.
inline ScreenDescription laptopScreen(double menuBar = 32) {
    ScreenDescription screen;
    screen.frame = QRectF(0, 0, 1512, 982);
    screen.visibleFrame = QRectF(0, 0, 1512, 982 - menuBar);
    return screen;
}

// A panel that keeps what it is told and records how it was shown.
class FakeFloatingPanel : public FloatingPanel {
public:
    QRectF frame() const override { return frame_; }
    void setFrame(const QRectF& frame) override {
        frame_ = frame;
        frames.append(frame);
    }
    void showWithoutActivating() override {
        visible = true;
        ++shows;
    }
    void hide() override {
        visible = false;
        key = false;
        ++hides;
    }
    bool isVisible() const override { return visible; }
    bool isKey() const override { return key; }
    void makeKey() override { key = visible; }
    void setIgnoresMouse(bool ignores) override { ignoresMouse = ignores; }
    QWidget* contentHost() override { return host; }

    // The user clicks elsewhere: the panel loses the keyboard.
    void resignKey() {
        key = false;
        if (onResignKey) onResignKey();
    }

    QRectF frame_;
    QList<QRectF> frames;
    bool visible = false;
    bool key = false;
    bool ignoresMouse = false;
    int shows = 0;
    int hides = 0;
    // Where the view goes; none: a panel that draws nothing.
    QWidget* host = nullptr;
};

// The desktop's drag data and left button, moved by the test.
class FakeDragSource : public GlobalDragSource {
public:
    int changeCount() const override { return count; }
    bool holdsFile() const override { return offersFileOrImage(types); }
    QPointF pointerPosition() const override { return pointer; }

    // Another application starts a drag offering `offered`, pressed at `at`.
    void beginDrag(const QStringList& offered, QPointF at) {
        pointer = at;
        emit buttonDown();
        ++count;
        types = offered;
    }
    void moveTo(QPointF at) {
        pointer = at;
        emit dragged();
    }
    void release() { emit buttonUp(); }

    int count = 0;
    QStringList types;
    QPointF pointer;
};

}  // namespace quillory::test
