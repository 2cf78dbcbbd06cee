#pragma once

#include <QPixmap>
#include <QRect>
#include <QUuid>
#include <QWidget>
#include <functional>

namespace quillory {

class ContentView;
class SpaceView;
class Tween;

// The old canvas of a space switch as a picture that slides and fades away over the new one,
// so that the live canvas beneath is never put behind an opacity effect.
class SwitchSnapshot : public QWidget {
    Q_OBJECT
public:
    explicit SwitchSnapshot(QWidget* parent = nullptr);
    // Plays the leaving picture; `step` is told the progress (0 to 1) on every frame.
    void play(QPixmap picture, double removalOffset, double seconds, bool easeOut,
              std::function<void(double progress)> step);
    bool isPlaying() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    double removalOffset_ = 0;
    Tween* progress_;
    std::function<void(double)> step_;
};

// A transparent layer that closes the switcher and the library menu on a click anywhere else.
class ClickCatcher : public QWidget {
    Q_OBJECT
public:
    explicit ClickCatcher(std::function<void()> onClick, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
};

// One open folder or board level: a backdrop of the level fill that grows out of its card and
// shrinks back into it, and, once revealed, the container's own canvas. The canvas fades in
// and out under a cover of the backdrop's colour, which looks the same as fading the canvas.
class FolderLevelView : public QWidget {
    Q_OBJECT
public:
    FolderLevelView(const QUuid& id, ContentView& view, QWidget* parent = nullptr);
    ~FolderLevelView() override;

    const QUuid& id() const { return id_; }
    SpaceView* canvas() const { return canvas_; }
    bool isRevealed() const { return revealed_; }
    bool isLeaving() const { return leaving_; }
    bool isMoving() const;
    // How much of the canvas shows (0 to 1).
    double canvasOpacity() const;
    static QColor levelFill(bool dark);

    // Grows from `from` to `to` over the card transition, or jumps there.
    void grow(const QRect& from, const QRect& to, bool animated);
    // Shrinks into `to`, then `done` runs (it may delete the level).
    void shrink(const QRect& to, bool animated, std::function<void()> done);
    void setRevealed(bool revealed, bool animated);
    // Hands the canvas its inputs again (after a change of the window's state).
    void updateCanvas();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void moveTo(const QRect& from, const QRect& to, bool animated, std::function<void()> done);

    QUuid id_;
    ContentView& view_;
    SpaceView* canvas_ = nullptr;
    QWidget* cover_;
    Tween* coverOpacity_;
    Tween* motion_;
    QRect from_;
    QRect to_;
    std::function<void()> done_;
    bool revealed_ = false;
    bool leaving_ = false;
};

// The entry and exit of a banner or a toast: it moves in from the window's edge while it fades
// in, over the kit's 0.2 s ease-out, and goes the same way back; at once with reduced motion.
// The owner places the widget from `offset` on every step; the widget is hidden once out.
class EdgeSlide : public QObject {
    Q_OBJECT
public:
    static constexpr double seconds = 0.2;

    EdgeSlide(QWidget* widget, std::function<void()> onStep);

    void setShown(bool shown, bool animated);
    bool isShown() const { return shown_; }
    // Hidden or on its way out.
    bool isLeaving() const;
    // How far in it is: 0 off screen, 1 at rest.
    double progress() const;
    // The distance still to travel, of `travel` points in all.
    int offset(int travel) const;

private:
    void step();

    QWidget* widget_;
    std::function<void()> onStep_;
    Tween* progress_;
    bool shown_ = false;
};

}  // namespace quillory
