#pragma once

#include "ui/kit/MenuKeyboardNavigation.h"

#include <QAbstractButton>

namespace quillory {

// What the menu rows share: a button drawn with RowButtonStyle behind the row's own painting,
// pointer hover tracking, and keyboard items for the menu around it. Rows never hold focus: the
// menu takes the keyboard as a whole.
class RowButton : public QAbstractButton, public MenuKeyboardPublisher {
    Q_OBJECT
public:
    explicit RowButton(QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    // The resting level the row asks for (0.1 or 0) and what is drawn now (0.14 while pressed).
    virtual double highlightLevel() const = 0;
    double backgroundLevel() const;

protected:
    virtual void paintRow(QPainter& painter, const QRectF& rect) = 0;
    virtual void hoverChanged(bool /*hovered*/) {}
    virtual void activated() = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool hovered_ = false;
};

}  // namespace quillory
