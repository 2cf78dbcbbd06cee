#pragma once

#include "ui/kit/PictureMemory.h"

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

    // A blur made away from the window thread: what was read, and what it gives.
    struct Blurring {
        QImage samples;
        int step = 2;
        QSize size;           // the surface, device pixels
        quint64 reading = 0;  // which reading of what lies behind it stands for
        bool spreads = false;  // makes the picture of the whole surface as well
        PictureBlock into;    // memory written through before for that picture (none: fresh)
        QImage shown, shaped;
    };
    // Reads as take() does and blurs nothing: the blur to make (blur() on a worker, then land())
    // when what was read is not shown yet and no blur is on its way. While one is on its way,
    // take() leaves the blur of the same reading to it and has nothing drawn again.
    std::optional<Blurring> readAhead(QPainter& painter, const QRectF& surface, const QRegion& fresh);
    // Once one has landed: the blur of what was read meanwhile, if it is not shown.
    std::optional<Blurring> nextAhead();
    // On any thread.
    static void blur(Blurring& job);
    // Back on the thread that reads: whether the blur still stands for what was read last and is
    // now what the surface shows.
    bool land(Blurring job);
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
    // How many times it blurred what it read, and of them those made on a worker.
    int blursMade() const { return blurs_; }
    int blursMadeAhead() const { return blursAhead_; }
    // The bytes of fresh memory it wrote on the reading thread (none of its own to write into
    // again, no memory written through before): its samples of what lies behind, and the
    // pictures it drew its blur into.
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
    // What a read covered, once anything lay behind the surface that is not shown as it is.
    struct Reading {
        QRect surface;
        QRegion read;
    };
    std::optional<Reading> readSamples(QPainter& painter, const QRectF& exact, const QRegion& fresh);
    // `blurred` shown from now on; the pixels of the small picture that changed.
    QRect show(QImage blurred);
    // A picture of `size` over memory written through before, else over fresh memory (counted):
    // each of its pixels is about to be written.
    QImage keptOrFresh(QSize size);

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
    quint64 reading_ = 0;   // counts the changes of samples_
    quint64 shownOf_ = 0;   // the reading shown_ stands for
    quint64 onItsWay_ = 0;  // the reading a blur on a worker stands for; 0: none
    int blurs_ = 0;
    int blursAhead_ = 0;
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
    // As takeWithin, from a paint that draws `widget` as a picture into the window while it fades
    // in place (a page's backdrop), but each blur is made on a worker: the first paint of the
    // widget straight into the window finds it made. Until it lands the glass shows no blur.
    static void readAheadWithin(QWidget& widget, QPainter& painter);

    // Fills `shape` (the painter's coordinates) with what lies behind, blurred; false while
    // nothing was read.
    bool paint(QPainter& painter, const QPainterPath& shape);
    // Whether the widget's own reads have each blur made on a worker, the last one shown
    // meanwhile: for glass under a fill that lets little through, where a blur a frame or two
    // behind what lies under it does not show. Off: each is made as the widget paints.
    void setBlursAhead(bool ahead) { blursAhead_ = ahead; }
    bool isKnown() const { return behind_.isKnown(); }
    // The blurred picture in device pixels of the widget's rectangle (null while nothing was read).
    QImage blurred() const { return behind_.picture(); }
    // The memory it holds, in bytes.
    qsizetype heldBytes() const { return behind_.heldBytes(); }
    int blursMade() const { return behind_.blursMade(); }
    int blursMadeAhead() const { return behind_.blursMadeAhead(); }
    qint64 freshPictureBytes() const { return behind_.freshPictureBytes(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widget's rectangle in the device pixels `painter` paints.
    std::optional<QRectF> surface(const QPainter& painter) const;
    void read(QPainter& painter, const QRegion& fresh);
    // Calls `each` for every backdrop of `widget` and its children that `painter` paints the
    // window under now, with its surface and where the window is painted.
    template <class Each>
    static void forEachWithin(QWidget& widget, QPainter& painter, Each each);
    void blurAhead(BlurredBackdrop::Blurring job);

    QWidget& widget_;
    BlurredBackdrop behind_;
    bool readForPaint_ = false;  // read already for the widget's next paint
    bool blursAhead_ = false;
};

}  // namespace quillory
