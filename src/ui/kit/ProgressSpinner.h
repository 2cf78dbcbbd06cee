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

    // Drawn at this opacity (a caller fading it in), 1 at first.
    void setOpacity(double opacity);

    QSize sizeHint() const override;

    // The spinner centred on `centre` at `opacity`, its head placed for the clock's `seconds`:
    // for views that draw it themselves (canvas cards).
    static void paint(QPainter& painter, QPointF centre, double opacity, double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setSpinning(bool spinning);

    KitClock& clock_;
    double opacity_ = 1;
    bool spinning_ = false;
};

}  // namespace quillory
