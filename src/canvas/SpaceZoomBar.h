#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QSlider;

namespace quillory {

class KitClock;
class SpaceLiveZoom;
class Tween;

// The zoom bar in the bottom-leading corner of the canvas: a pill with the zoom in percent (a
// click opens the slider) and a show-all button; open, a second pill above it with a slider from
// 10 % to 200 % on a logarithmic scale and an actual-size button. The open slider closes 4 s after
// its last use unless the pointer rests on the bar. It handles no keys: the application's zoom
// commands reach the canvas as view commands.
//
// The canvas owns whether it is open: it sets it with setOpen and hears of the bar's own changes
// (toggle, auto-close) through onOpenChange.
class SpaceZoomBar : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(double scale)> onZoom;  // the slider asks for a scale
        std::function<void()> onActualSize;
        std::function<void()> onFit;
        std::function<void(QRectF frame)> onFrameChange;  // window coordinates, whenever it changes
        std::function<void(bool open)> onOpenChange;
    };

    static constexpr int sliderSteps = 1000;  // the slider's 0 ... 1 in whole steps
    static constexpr double autoCloseDelay = 4;
    static constexpr double pillHeight = 36;
    static constexpr double pillPadding = 14;
    static constexpr double spacing = 8;
    static constexpr double sliderWidth = 160;

    SpaceZoomBar(SpaceLiveZoom& zoom, QWidget* parent = nullptr);
    ~SpaceZoomBar() override;

    // The zoom in whole percent, halves rounded away from zero.
    static int percent(double scale);
    // The slider's position 0 ... 1 for a scale (10 % at 0, 200 % at 1), and back.
    static double sliderPosition(double scale);
    static double scaleAtPosition(double position);

    // Tells the new onFrameChange the frame at once.
    void setCallbacks(Callbacks callbacks);
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    bool isFitEnabled() const { return fitEnabled_; }
    void setFitEnabled(bool enabled);
    bool isHovering() const { return hovering_; }
    int touches() const { return touches_; }

    // Where the bar's bottom-leading corner sits in its parent; the bar grows upwards from it.
    void setAnchor(QPointF bottomLeft);
    // Tells onFrameChange when the frame in window coordinates differs from the last one told.
    void reportFrame();

    QAbstractButton* zoomToggle() const;
    QAbstractButton* showAllButton() const;
    QAbstractButton* actualSizeButton() const;
    QSlider* slider() const { return slider_; }
    // The slider pill as drawn now: 0 hidden ... 1 shown.
    double sliderPillOpacity() const;
    // Its scale about its bottom-leading corner: from 0.96 while it enters, else 1.
    double sliderPillScale() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scaleChanged();
    void tintSlider();
    void sliderMoved(int value);
    void actualSize();
    void toggle();
    void changeOpen(bool open, bool tell);
    void setHovering(bool hovering);
    void touch();
    void activityChanged();
    void pillOpacityChanged();
    void place();
    bool showsSliderPill() const;
    QRectF zoomPillRect() const;
    QRectF sliderPillRect() const;

    KitClock& clock_;
    QPointer<SpaceLiveZoom> zoom_;
    Callbacks callbacks_;
    bool open_ = false;
    bool fitEnabled_ = true;
    bool hovering_ = false;
    int touches_ = 0;
    int autoClose_ = 0;  // the clock's id of the waiting close, 0 for none
    bool syncing_ = false;
    QPointF anchor_;
    QRectF toldFrame_;
    bool hasToldFrame_ = false;

    QWidget* sliderPill_;
    QSlider* slider_;
    QAbstractButton* actualSize_;
    QAbstractButton* toggle_;
    QAbstractButton* showAll_;
    Tween* pillOpacity_;
    bool pillGrows_ = false;  // the entry scales as well as fades (not under reduced motion)
};

}  // namespace quillory
