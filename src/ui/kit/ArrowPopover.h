#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

namespace quillory {

// A floating panel on tinted glass with an arrow on one edge pointing at an anchor rectangle. It
// is a frameless popup that takes the keyboard into its content; Escape, a click outside or
// `dismiss` close it, and the closing is reported once through `onDismiss`.
class ArrowPopover : public QWidget {
    Q_OBJECT
public:
    enum class ArrowEdge { leading, trailing, top, bottom };
    static constexpr double arrowLength = 9;
    static constexpr double arrowBase = 18;
    static constexpr double cornerRadius = 20;

    // Takes `content` (laid inside the glass) into the popover.
    ArrowPopover(QWidget* content, ArrowEdge edge, QWidget* parent = nullptr);
    ~ArrowPopover() override;

    QWidget* content() const { return content_; }
    ArrowEdge arrowEdge() const { return edge_; }
    // Shows the popover beside `anchor` (global coordinates), the arrow at the anchor's middle,
    // kept on the anchor's screen (or the one nearest it) at whatever size it takes; shown again
    // it moves.
    void present(const QRect& anchor);
    // Closes it; reports the closing when it was open.
    void dismiss();
    bool isPresented() const { return presented_; }
    // Where the arrow's tip lies, in the popover's coordinates.
    QPointF arrowTip() const { return tip_; }
    // The glass panel without the arrow, in the popover's coordinates.
    QRectF panelRect() const;

    std::function<void()> onDismiss = [] {};

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The available area of the screen that shows `anchor`, or of the screen nearest it.
    static QRect screenBounds(const QRect& anchor);
    // Beside the anchor at the popover's present size, slid along the arrow's edge onto the screen.
    void place();
    QMargins arrowMargins() const;
    QPainterPath arrowPath() const;
    void closed();

    QWidget* content_;
    ArrowEdge edge_;
    QRect anchor_;
    QPointF tip_;
    bool presented_ = false;
};

}  // namespace quillory
