#pragma once

#include <QGraphicsEffect>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>

class QPainter;

namespace quillory {

// What the floating panels share: the tinted glass behind the rows, the
// hairline between row groups, and repainting every part when the look changes.

// Regular glass tinted with the window background at 40 %, corner radius 20.
void paintPopoverPanel(QPainter& painter, const QRectF& rect);

// Repaints `widget` and everything inside it.
void repaintTree(QWidget* widget);

// The floating panels' shadow (black at 14 %, radius 24, 12 points down) under `panel`, a child of
// the widget that carries this effect. It falls outside that widget, onto whatever lies beneath,
// and goes with the panel: none while the panel is hidden, scaled and faded with the panel's own
// entry and exit (call update() at each of their steps).
class PopoverShadowEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;

    explicit PopoverShadowEffect(QWidget* panel, QObject* parent = nullptr);

    struct Look {
        QRectF rect;  // the panel's rectangle as drawn now, in the carrying widget
        double opacity = 1;
    };
    // What the shadow falls from now; none while the panel is hidden.
    std::optional<Look> look() const;

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> panel_;
};

// A hairline across the widget's middle, inset 12 points on both sides.
class PopoverDivider final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillory
