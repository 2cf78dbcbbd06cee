#pragma once

#include <QPointF>
#include <QWidget>

class QPainter;

namespace quillory {

class KitClock;

// The indeterminate spinner of the small control size: eight spokes fading behind a head that
// steps round twelve times a second on the kit's clock. It turns only while on screen.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr double side = 16;

    explicit ProgressSpinner(QWidget* parent = nullptr);
    ~ProgressSpinner() override;

    // The spokes around `centre` as they stand at `seconds` of the clock.
    static void paint(QPainter& painter, QPointF centre, double seconds);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setSpinning(bool spinning);

    KitClock& clock_;
    bool spinning_ = false;
};

}  // namespace quillory
