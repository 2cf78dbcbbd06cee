#pragma once

#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QWidget;

namespace quillory {

// What lies behind a surface of glass, blurred, for the glass to show: the one blur of every glass
// and material of the application. The window draws what lies under a translucent surface before
// the surface, in every paint that reaches it: the backdrop reads those pixels (one device pixel of
// every two by two) where the surface is about to paint, keeps them, and blurs them again only
// when they changed: what the glass shows follows from what lies behind it now, whatever came
// before. A paint with nothing under it (a picture of the surface alone, as a fade draws it) reads
// nothing and keeps what was read.
// All in device pixels of the paint device (a window's backing store, a picture of it).
class BlurredBackdrop {
public:
    // What a surface shows over a flat backdrop (light varying by no more than an eighth within
    // any 16 pixels, as a canvas's gradient and grain do): the blur, or the backdrop as it is, for
    // a surface whose fill lets little through, where a blur would change nothing that shows.
    enum class Flat { blurred, shownAsItIs };
    // `blurRadius` in points.
    explicit BlurredBackdrop(double blurRadius = 24, Flat flat = Flat::blurred);

    // The surface's rectangle in the device pixels `painter` paints, from a rectangle in its
    // coordinates; none under a painter that turns or skews.
    static std::optional<QRectF> surfaceOnDevice(const QPainter& painter, const QRectF& rect);
    static std::optional<QRectF> surfaceOnDevice(const QTransform& toDevice, const QRectF& rect);
    // The pixels that stand for a surface: its rectangle on the pixel grid.
    static QRect onGrid(const QRectF& surface);
    // Where the paint device is being drawn afresh now (device pixels); empty when unknown.
    static QRegion paintedNow(const QPainter& painter);

    // Reads what `painter`'s device holds under `surface` within `fresh` (both device pixels).
    // Returns the device pixels outside `fresh` whose picture changed, to be drawn again.
    QRegion take(QPainter& painter, const QRectF& surface, const QRegion& fresh);
    // Fills `shape` (the painter's coordinates) with what lies behind, blurred; the surface where
    // the painter now draws it is `surface` (device pixels). Drawn at another size than it was read
    // (a zoom on its way), the last picture is stretched over it. False while nothing was read.
    bool paint(QPainter& painter, const QRectF& surface, const QPainterPath& shape);

    bool isKnown() const { return known_; }
    // Nothing sharp behind, shown as it is (Flat::shownAsItIs): paint draws nothing.
    bool isFlat() const { return flat_; }
    // The blurred picture over the surface as last read (null while nothing was read).
    QImage picture() const;
    // The memory it holds, in bytes.
    qsizetype heldBytes() const;
    // How many times it blurred what it read.
    int blursMade() const { return blurs_; }
    // The bytes of the pictures it drew its blur into that were fresh memory (no picture of its
    // own to draw into again, no memory written through before).
    qint64 freshPictureBytes() const { return freshBytes_; }

private:
    // The shape last painted, over the surface, with each row's run of whole cover.
    struct Mask {
        QImage alpha;
        QPainterPath shape;  // device pixels from the surface's corner
        std::vector<std::pair<int, int>> solid;  // first column, end
    };
    // Into `into` when it is of that size.
    static QImage spread(const QImage& small, int step, QSize size, const Mask* mask, QImage into = {});

    double radius_;
    bool flatShown_;
    bool flat_ = false;
    qreal scale_ = 0;   // the device's pixel ratio when read
    QSize size_;        // the surface, device pixels
    int step_ = 2;      // device pixels a side of one pixel of the small picture
    QImage samples_;    // every other device pixel each way from the surface's corner
    QImage shown_;      // the small picture, blurred, that the surface shows
    quint64 generation_ = 0;  // of shown_
    Mask mask_;
    QImage shaped_;     // shown_ over the surface within the shape
    quint64 shapedOf_ = 0;
    bool known_ = false;
    int blurs_ = 0;
    qint64 freshBytes_ = 0;
};

// What the window holds under a widget's rectangle once a paint drew all of it, kept to be laid
// down again in place of drawing it all anew (a still picture below, glass that does not change).
// In device pixels of the window's picture.
class KeptPixels {
public:
    bool isKept() const { return !picture_.isNull(); }
    // Keeps what `painter`, painting `widget`, has under the widget's rectangle, when it paints a
    // picture of the window (a picture of the widget apart holds nothing below it) and all of it
    // was drawn in this paint. Whether it keeps them now.
    bool take(QPainter& painter, const QWidget& widget);
    // Lays the kept pixels down at the painter's origin, in place of what is there; false when
    // the painter does not place them pixel for pixel as they were taken.
    bool lay(QPainter& painter) const;
    void forget() { picture_ = QImage(); }

private:
    QImage picture_;
};

// A widget's backdrop: its whole rectangle is the surface, read at the start of each of its paints
// (before the widget draws anything). Kept by the widget, as its child.
class GlassBackdrop : public QObject {
    Q_OBJECT
public:
    // `blurRadius` in points.
    explicit GlassBackdrop(QWidget& widget, double blurRadius = 24);

    // The backdrop of the widget `painter` paints, made (and read) on first use; none when it
    // paints no widget.
    static GlassBackdrop* of(QPainter& painter);

    // Reads what lies under `region` (widget points) from where `painter` paints; done at the
    // start of every paint of the widget already.
    void take(QPainter& painter, const QRegion& region);
    // Reads for every backdrop of `widget` and its children from `painter`, which paints into the
    // window at `widget`'s place (a fade about to draw its picture of the widget). `beforeOwnPaint`:
    // the window is about to draw something of the widget's own under it (its shadow) and then the
    // widget: the reading at the start of the widget's paint is left out this once.
    static void takeWithin(QWidget& widget, QPainter& painter, bool beforeOwnPaint = false);

    // Fills `shape` (the painter's coordinates) with what lies behind, blurred; false while
    // nothing was read.
    bool paint(QPainter& painter, const QPainterPath& shape);
    bool isKnown() const { return behind_.isKnown(); }
    // The blurred picture in device pixels of the widget's rectangle (null while nothing was read).
    QImage blurred() const { return behind_.picture(); }
    // The memory it holds, in bytes.
    qsizetype heldBytes() const { return behind_.heldBytes(); }
    int blursMade() const { return behind_.blursMade(); }
    qint64 freshPictureBytes() const { return behind_.freshPictureBytes(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widget's rectangle in the device pixels `painter` paints.
    std::optional<QRectF> surface(const QPainter& painter) const;
    void read(QPainter& painter, const QRegion& fresh);

    QWidget& widget_;
    BlurredBackdrop behind_;
    bool readForPaint_ = false;  // read already for the widget's next paint
};

}  // namespace quillory
