#include "ui/kit/GlassBackdrop.h"

#include "model/Continuation.h"
#include "model/WorkerPool.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/BoxBlur.h"
#include "ui/kit/PictureMemory.h"
#include "ui/kit/ScaleFade.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace quillory {

namespace {

// Samples one device pixel of every two by two.
constexpr int sampleStride = 2;
// Whether anything sharp lies behind is judged a pixel of every four by four, in squares of 16:
// over a backdrop whose light varies less than this within every square (a canvas's gradient and
// grain), a blur would change nothing that shows through a fill.
constexpr int sharpStride = 4, sharpSquare = 16, flatRange = 32;

// Rows of 32-bit pixels from a paint device: in place, or copied (`copy`) when its format is
// another.
struct Part {
    QRect rect;   // device pixels
    QImage copy;  // when not read in place
    const QImage* device = nullptr;
    const QRgb* row(int y) const {
        if (device) return reinterpret_cast<const QRgb*>(device->constScanLine(y));
        return reinterpret_cast<const QRgb*>(copy.constScanLine(y - rect.top())) - rect.left();
    }
};

// The first device pixel at or after `from` on a lattice of `stride` from `corner`.
int firstOnLattice(int from, int corner, int stride) { return corner + ((from - corner + stride - 1) / stride) * stride; }

int lightOf(QRgb p) { return (qRed(p) * 77 + qGreen(p) * 150 + qBlue(p) * 29) >> 8; }

// Whether the light of `parts` varies by more than flatRange within a square of the surface.
bool holdsSomethingSharp(const QList<Part>& parts, const QRect& surface) {
    const int columns = (surface.width() + sharpSquare - 1) / sharpSquare;
    std::vector<std::pair<int, int>> range(static_cast<std::size_t>(columns));
    for (const Part& part : parts) {
        int square = -1;
        for (int y = firstOnLattice(part.rect.top(), surface.top(), sharpStride); y <= part.rect.bottom(); y += sharpStride) {
            if ((y - surface.top()) / sharpSquare != square) {
                square = (y - surface.top()) / sharpSquare;
                std::ranges::fill(range, std::pair{255, 0});
            }
            const QRgb* row = part.row(y);
            for (int x = firstOnLattice(part.rect.left(), surface.left(), sharpStride); x <= part.rect.right(); x += sharpStride) {
                auto& [low, high] = range[std::size_t((x - surface.left()) / sharpSquare)];
                const int light = lightOf(row[x]);
                low = std::min(low, light);
                high = std::max(high, light);
                if (high - low > flatRange) return true;
            }
        }
    }
    return false;
}

// The small picture: each pixel the mean of `side` × `side` samples.
QImage blockMeans(const QImage& samples, int side) {
    const int width = (samples.width() + side - 1) / side, height = (samples.height() + side - 1) / side;
    QImage small(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    std::vector<std::array<int, 5>> sums(std::size_t(small.width()));
    for (int by = 0; by < small.height(); ++by) {
        std::ranges::fill(sums, std::array<int, 5>{});
        const int last = std::min(samples.height(), (by + 1) * side);
        for (int y = by * side; y < last; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(samples.constScanLine(y));
            for (int bx = 0; bx < small.width(); ++bx) {
                std::array<int, 5>& sum = sums[std::size_t(bx)];
                const int end = std::min(samples.width(), (bx + 1) * side);
                for (int x = bx * side; x < end; ++x) {
                    const QRgb p = row[x];
                    sum[0] += qAlpha(p);
                    sum[1] += qRed(p);
                    sum[2] += qGreen(p);
                    sum[3] += qBlue(p);
                }
                sum[4] += end - bx * side;
            }
        }
        auto* out = reinterpret_cast<QRgb*>(small.scanLine(by));
        for (int bx = 0; bx < small.width(); ++bx) {
            const std::array<int, 5>& sum = sums[std::size_t(bx)];
            const int n = std::max(1, sum[4]);
            out[bx] = qRgba((sum[1] + n / 2) / n, (sum[2] + n / 2) / n, (sum[3] + n / 2) / n, (sum[0] + n / 2) / n);
        }
    }
    return small;
}

// The pixels of `a` and `b` (of one size) that differ.
QRect differing(const QImage& a, const QImage& b) {
    int left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (p[x] == q[x]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// `x` weighted `a` plus `y` weighted `b` (a + b = 256), each channel of premultiplied pixels.
inline uint mix256(uint x, uint a, uint y, uint b) {
    uint low = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    low = (low >> 8) & 0xff00ff;
    uint high = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    return (high & 0xff00ff00) | low;
}
// Each channel times `a` of 255.
inline uint times255(uint x, uint a) {
    uint low = (x & 0xff00ff) * a;
    low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint high = ((x >> 8) & 0xff00ff) * a;
    high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return high | low;
}

}  // namespace

// `small` laid over `size`, each of its pixels `step` a side and smoothed into its neighbours
// between their middles; within the mask (when given) only. Two by two device pixels take one
// value: a blur this wide has no detail finer than that.
QImage BlurredBackdrop::spread(const QImage& small, int step, QSize size, const Mask* mask, QImage into) {
    QImage out = into.size() == size && into.format() == QImage::Format_ARGB32_Premultiplied
                     ? std::move(into)
                     : QImage(size, QImage::Format_ARGB32_Premultiplied);
    const int last = small.width() - 1, lastRow = small.height() - 1, width = size.width();
    // Where a column or row falls between the small picture's middles, and how far (of 256).
    const auto place = [step](int at, int limit) {
        const int fixed = ((2 * at + 1) * 256) / (2 * step) - 128;
        const int index = std::clamp(fixed >> 8, 0, limit);
        return std::pair{index, fixed < 0 || index >= limit ? 0u : uint(fixed & 0xff)};
    };
    std::vector<std::pair<int, uint>> columns(std::size_t(width + 1) / 2);
    for (std::size_t pair = 0; pair < columns.size(); ++pair) columns[pair] = place(int(pair) * 2, last);
    std::vector<uint> line(std::size_t(small.width()) + 1);
    std::vector<uint> plain(std::size_t(width) + 1);
    for (int y = 0; y < size.height(); ++y) {
        if (y % 2 == 0) {
            const auto [row, wy] = place(y, lastRow);
            const auto* upper = reinterpret_cast<const QRgb*>(small.constScanLine(row));
            const auto* lower = reinterpret_cast<const QRgb*>(small.constScanLine(std::min(row + 1, lastRow)));
            for (int i = 0; i <= last; ++i) line[std::size_t(i)] = mix256(upper[i], 256 - wy, lower[i], wy);
            line[std::size_t(last) + 1] = line[std::size_t(last)];
            for (std::size_t pair = 0; pair < columns.size(); ++pair) {
                const auto [i, wx] = columns[pair];
                plain[2 * pair] = plain[2 * pair + 1] =
                    mix256(line[std::size_t(i)], 256 - wx, line[std::size_t(i) + 1], wx);
            }
        }
        auto* into = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (!mask) {
            std::copy_n(plain.data(), width, into);
            continue;
        }
        // Whole within the shape's solid run; faded by its edge's cover beyond it.
        const auto [first, end] = mask->solid[std::size_t(y)];
        const auto* cover = reinterpret_cast<const QRgb*>(mask->alpha.constScanLine(y));
        const auto faded = [&](int x) {
            const uint alpha = qAlpha(cover[x]);
            into[x] = alpha == 0 ? 0 : times255(plain[std::size_t(x)], alpha);
        };
        for (int x = 0; x < first; ++x) faded(x);
        std::copy(plain.data() + first, plain.data() + end, into + first);
        for (int x = end; x < width; ++x) faded(x);
    }
    return out;
}

namespace {

// Draws `image` over `rect` (device pixels) whatever the painter's transforms.
void drawOnDevice(QPainter& painter, const QRect& rect, const QImage& image) {
    painter.save();
    if (painter.viewTransformEnabled()) painter.resetTransform();
    else painter.setWorldTransform(QTransform());
    // What the painter applies beyond its own transforms (the pixel ratio, where a widget sits in
    // its window) still applies: device pixels are taken back through it.
    const QTransform fromDevice = painter.deviceTransform().inverted();
    if (image.size() != rect.size()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fromDevice.mapRect(QRectF(rect)), image);
    painter.restore();
}

}  // namespace

BlurredBackdrop::BlurredBackdrop(double blurRadius, Flat flat) : radius_(blurRadius), flatShown_(flat == Flat::shownAsItIs) {}

std::optional<QRectF> BlurredBackdrop::surfaceOnDevice(const QPainter& painter, const QRectF& rect) {
    return surfaceOnDevice(painter.deviceTransform(), rect);
}

std::optional<QRectF> BlurredBackdrop::surfaceOnDevice(const QTransform& device, const QRectF& rect) {
    if (device.type() > QTransform::TxScale || !(device.m11() > 0) || device.m11() != device.m22()) return std::nullopt;
    return device.mapRect(rect);
}

QRect BlurredBackdrop::onGrid(const QRectF& surface) {
    return QRect(QPoint(int(std::lround(surface.left())), int(std::lround(surface.top()))),
                 QSize(std::max(1, int(std::lround(surface.width()))), std::max(1, int(std::lround(surface.height())))));
}

QRegion BlurredBackdrop::paintedNow(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine) return {};
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty()) return clip;
    // No clip of the window's: the whole device is being drawn.
    const QPaintDevice* target = engine->paintDevice();
    if (!target) return {};
    if (target->devType() == QInternal::Image) return QRegion(static_cast<const QImage*>(target)->rect());
    if (target->devType() == QInternal::Pixmap) return QRegion(static_cast<const QPixmap*>(target)->rect());
    return {};
}

std::optional<BlurredBackdrop::Reading> BlurredBackdrop::readSamples(QPainter& painter, const QRectF& exact,
                                                                     const QRegion& fresh) {
    const QRect surface = onGrid(exact);
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    if (!target || surface.isEmpty()) return {};
    auto* image = target->devType() == QInternal::Image ? static_cast<QImage*>(target) : nullptr;
    auto* pixmap = target->devType() == QInternal::Pixmap ? static_cast<QPixmap*>(target) : nullptr;
    if (!image && !pixmap) return {};
    const QRegion read = fresh & surface & (image ? image->rect() : pixmap->rect());
    if (read.isEmpty()) return {};
    const qreal ratio = image ? image->devicePixelRatio() : pixmap->devicePixelRatio();

    // Read where they lie when the device holds 32-bit pixels (a window's backing store does; an
    // opaque one's alpha is whole), else copied.
    const bool inPlace = image && (image->format() == QImage::Format_ARGB32_Premultiplied ||
                                   image->format() == QImage::Format_RGB32);
    QList<Part> parts;
    for (const QRect& rect : read) {
        Part part{rect, {}, inPlace ? image : nullptr};
        if (!inPlace) {
            part.copy = image ? image->copy(rect) : pixmap->copy(rect).toImage();
            part.copy.convertTo(QImage::Format_ARGB32_Premultiplied);
        }
        parts.append(std::move(part));
    }
    // A picture of the surface alone (nothing under it yet) is no backdrop.
    const bool anything = std::ranges::any_of(parts, [&](const Part& part) {
        for (int y = firstOnLattice(part.rect.top(), surface.top(), sampleStride); y <= part.rect.bottom(); y += sampleStride) {
            const QRgb* row = part.row(y);
            for (int x = firstOnLattice(part.rect.left(), surface.left(), sampleStride); x <= part.rect.right(); x += sampleStride)
                if (qAlpha(row[x]) != 0) return true;
        }
        return false;
    });
    if (!anything) return {};
    known_ = true;
    if (flatShown_) {
        // Nothing sharp behind: what shows through is as it is, and nothing more is read.
        flat_ = !holdsSomethingSharp(parts, surface);
        if (flat_) return std::nullopt;
    }

    const QSize sampled((surface.width() + sampleStride - 1) / sampleStride, (surface.height() + sampleStride - 1) / sampleStride);
    if (size_ != surface.size() || ratio != scale_) {
        // What was read of the part still covered is kept; the rest is read as it grows. Into
        // memory written through before when there is some: a window's samples are hundreds of
        // pages, each dear on its first write.
        QImage kept = keptOrFresh(sampled);
        kept.fill(Qt::transparent);
        if (scale_ == ratio && !samples_.isNull()) {
            QPainter into(&kept);
            into.setCompositionMode(QPainter::CompositionMode_Source);
            into.drawImage(0, 0, samples_);
        }
        samples_ = std::move(kept);
        size_ = surface.size();
        scale_ = ratio;
        // An even number of pixels a side, so that each is whole samples.
        step_ = std::clamp(int(std::lround(radius_ * ratio / 3 / sampleStride)), 1, 16) * sampleStride;
        shown_ = QImage();
        ++reading_;
    }
    bool changedAny = false;
    for (const Part& part : parts) {
        const int first = firstOnLattice(part.rect.left(), surface.left(), sampleStride);
        for (int y = firstOnLattice(part.rect.top(), surface.top(), sampleStride); y <= part.rect.bottom(); y += sampleStride) {
            const QRgb* row = part.row(y);
            const int line = (y - surface.top()) / sampleStride;
            // Written only where something changed: a blur on a worker may still read them, and
            // a write would copy them all.
            const auto* kept = reinterpret_cast<const QRgb*>(std::as_const(samples_).constScanLine(line));
            QRgb* into = nullptr;
            for (int x = first; x <= part.rect.right(); x += sampleStride) {
                const int at = (x - surface.left()) / sampleStride;
                if (kept[at] == row[x]) continue;
                if (!into) kept = into = reinterpret_cast<QRgb*>(samples_.scanLine(line));
                into[at] = row[x];
                changedAny = true;
            }
        }
    }
    if (changedAny) ++reading_;
    return Reading{surface, read};
}

QRect BlurredBackdrop::show(QImage blurred) {
    const QRect changed = shown_.isNull() || shown_.size() != blurred.size() ? blurred.rect() : differing(shown_, blurred);
    shownOf_ = reading_;
    if (changed.isEmpty()) return {};
    shown_ = std::move(blurred);
    ++generation_;
    return changed;
}

QRegion BlurredBackdrop::take(QPainter& painter, const QRectF& exact, const QRegion& fresh) {
    const std::optional<Reading> reading = readSamples(painter, exact, fresh);
    if (!reading) return {};
    if (!shown_.isNull() && shownOf_ == reading_) return {};
    // Its blur is on its way: the surface is drawn again as it lands.
    if (onItsWay_ == reading_) return {};
    QImage blurred = boxBlurred(blockMeans(samples_, step_ / sampleStride), 2);
    ++blurs_;
    const QRect changed = show(std::move(blurred));
    if (changed.isEmpty()) return {};
    const QRect& surface = reading->surface;
    // The picture is smoothed between the small one's pixels: a change reaches a step further.
    const QRect reached = QRect(surface.topLeft() + changed.topLeft() * step_ - QPoint(step_, step_),
                                (changed.size() + QSize(2, 2)) * step_) &
                          surface;
    return QRegion(reached) - reading->read;
}

std::optional<BlurredBackdrop::Blurring> BlurredBackdrop::readAhead(QPainter& painter, const QRectF& exact,
                                                                    const QRegion& fresh) {
    if (!readSamples(painter, exact, fresh)) return std::nullopt;
    return nextAhead();
}

std::optional<BlurredBackdrop::Blurring> BlurredBackdrop::nextAhead() {
    // One at a time: a reading made while one is on its way is blurred once it has landed.
    if (!known_ || flat_ || samples_.isNull() || onItsWay_ != 0) return std::nullopt;
    if (!shown_.isNull() && shownOf_ == reading_) return std::nullopt;
    onItsWay_ = reading_;
    Blurring job;
    job.samples = samples_;
    job.step = step_;
    job.size = size_;
    job.reading = reading_;
    // The picture of the whole surface is of use only to a surface shown whole (or not yet shown).
    job.spreads = mask_.alpha.isNull();
    if (job.spreads) job.into = picture_memory::take(size_t(size_.width()) * size_t(size_.height()) * 4);
    return job;
}

void BlurredBackdrop::blur(Blurring& job) {
    job.shown = boxBlurred(blockMeans(job.samples, job.step / sampleStride), 2);
    job.samples = QImage();
    if (!job.spreads) return;
    QImage into = picture_memory::imageOver(job.into, job.size, qsizetype(job.size.width()) * 4,
                                            QImage::Format_ARGB32_Premultiplied);
    job.shaped = spread(job.shown, job.step, job.size, nullptr, std::move(into));
}

bool BlurredBackdrop::land(Blurring job) {
    if (onItsWay_ == job.reading) onItsWay_ = 0;
    const bool shows = [&] {
        // What lies behind changed since it was read, or was blurred here meanwhile.
        if (job.reading != reading_ || job.size != size_ || job.shown.isNull()) return false;
        if (!shown_.isNull() && shownOf_ == reading_) return false;
        ++blurs_;
        ++blursAhead_;
        return !show(std::move(job.shown)).isEmpty();
    }();
    // Fresh memory written on the worker cost the window nothing: it is not counted.
    if (shows && job.spreads && mask_.alpha.isNull() && !job.shaped.isNull()) {
        shaped_ = std::move(job.shaped);
        shapedOf_ = generation_;
    } else if (job.into.memory) {
        // Written through by the spread: kept for the next picture.
        job.shaped = QImage();
        picture_memory::keep(std::move(job.into));
    }
    return shows;
}

QImage BlurredBackdrop::keptOrFresh(QSize size) {
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
    QImage picture = picture_memory::imageOver(picture_memory::take(bytes), size, qsizetype(size.width()) * 4,
                                               QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        freshBytes_ += qint64(bytes);
    }
    return picture;
}

QImage BlurredBackdrop::picture() const {
    if (!known_ || flat_ || shown_.isNull()) return {};
    return spread(shown_, step_, size_, nullptr);
}

bool BlurredBackdrop::paint(QPainter& painter, const QRectF& exact, const QPainterPath& shape) {
    if (!known_ || flat_ || shown_.isNull()) return false;
    const QRect surface = onGrid(exact);
    if (surface.size() != size_) {
        // Drawn at another size than read (a zoom on its way): the last picture, stretched.
        if (shaped_.isNull()) return false;
        drawOnDevice(painter, surface, shaped_);
        return true;
    }
    // Cut to the shape once, then laid down as it is at every paint: a surface over what does not
    // change (the palette as keys come) costs one image draw. The shape lies on the pixel grid as
    // the surface does: moved by a fraction of a pixel, it is the same shape.
    const QPainterPath local = painter.deviceTransform().map(shape).translated(-exact.topLeft());
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(), QSizeF(size_)));
    if (local == whole) {
        // The whole surface (a backdrop behind a page) cuts nothing: no mask, no pass through one.
        if (!mask_.alpha.isNull()) {
            mask_ = Mask{};
            shaped_ = QImage();
        }
    } else if (mask_.alpha.size() != size_ || mask_.shape != local) {
        mask_.alpha = QImage(size_, QImage::Format_ARGB32_Premultiplied);
        mask_.alpha.fill(Qt::transparent);
        QPainter into(&mask_.alpha);
        into.setRenderHint(QPainter::Antialiasing);
        into.fillPath(local, Qt::black);
        into.end();
        mask_.shape = local;
        // Each row's run of whole cover.
        mask_.solid.assign(std::size_t(size_.height()), {0, 0});
        for (int y = 0; y < size_.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(mask_.alpha.constScanLine(y));
            int first = 0;
            while (first < size_.width() && qAlpha(row[first]) != 255) ++first;
            int end = first;
            while (end < size_.width() && qAlpha(row[end]) == 255) ++end;
            mask_.solid[std::size_t(y)] = {first, end};
        }
        shaped_ = QImage();
    }
    if (shaped_.isNull() || shapedOf_ != generation_) {
        // Each pixel is written afresh: into the last picture when nothing else holds it, else
        // into memory written through before, so that no blur writes fresh memory page by page.
        QImage into = std::exchange(shaped_, QImage());
        if (into.size() != size_ || !into.isDetached()) into = keptOrFresh(size_);
        shaped_ = spread(shown_, step_, size_, mask_.alpha.isNull() ? nullptr : &mask_, std::move(into));
        shapedOf_ = generation_;
    }
    drawOnDevice(painter, surface, shaped_);
    return true;
}

qsizetype BlurredBackdrop::heldBytes() const {
    return samples_.sizeInBytes() + shown_.sizeInBytes() + mask_.alpha.sizeInBytes() + shaped_.sizeInBytes();
}

bool KeptPixels::take(QPainter& painter, const QWidget& widget) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(target);
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale) return false;
    const QRectF exact = toDevice.mapRect(QRectF(widget.rect()));
    const QRect pixels = exact.toAlignedRect();
    if (pixels.isEmpty() || QRectF(pixels) != exact || !image->rect().contains(pixels)) return false;
    // Drawn afresh under all of it now, or part of it is what an earlier paint left.
    if (!(QRegion(pixels) - BlurredBackdrop::paintedNow(painter)).isEmpty()) return false;
    picture_ = image->copy(pixels);
    picture_.setDevicePixelRatio(image->devicePixelRatio());
    return true;
}

bool KeptPixels::lay(QPainter& painter) const {
    if (picture_.isNull()) return false;
    const QTransform toDevice = painter.deviceTransform();
    const QPointF corner = toDevice.map(QPointF());
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() != picture_.devicePixelRatio() ||
        toDevice.m22() != picture_.devicePixelRatio() || corner != corner.toPoint())
        return false;
    painter.save();
    // The pixels as they were, copied: nothing lies under them to blend with.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(1);
    painter.drawImage(QPointF(0, 0), picture_);
    painter.restore();
    return true;
}

GlassBackdrop::GlassBackdrop(QWidget& widget, double blurRadius)
    : QObject(&widget), widget_(widget), behind_(blurRadius) {
    widget.installEventFilter(this);
}

bool GlassBackdrop::eventFilter(QObject* watched, QEvent* event) {
    // Before the widget draws anything of its own: what the window drew under it (nothing, under
    // a widget that paints all of itself).
    if (watched == &widget_ && event->type() == QEvent::Paint && !Appearance::current().reduceTransparency() &&
        !std::exchange(readForPaint_, false) && !widget_.testAttribute(Qt::WA_OpaquePaintEvent)) {
        QPainter painter;
        if (painter.begin(&widget_)) {
            read(painter, BlurredBackdrop::paintedNow(painter));
            painter.end();
        }
    }
    return false;
}

GlassBackdrop* GlassBackdrop::of(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Widget) return nullptr;
    auto* widget = static_cast<QWidget*>(device);
    if (auto* kept = widget->findChild<GlassBackdrop*>(QString(), Qt::FindDirectChildrenOnly)) return kept;
    // The first paint of the widget's glass: what it drew before is its own, and is read with
    // what lies under it this once.
    auto* made = new GlassBackdrop(*widget);
    made->read(painter, BlurredBackdrop::paintedNow(painter));
    return made;
}

std::optional<QRectF> GlassBackdrop::surface(const QPainter& painter) const {
    // The widget's own coordinates: the painter's, with what the widget's paint turned them by
    // taken back.
    return BlurredBackdrop::surfaceOnDevice(painter.worldTransform().inverted() * painter.deviceTransform(),
                                            QRectF(widget_.rect()));
}

void GlassBackdrop::read(QPainter& painter, const QRegion& fresh) {
    const std::optional<QRectF> rect = surface(painter);
    if (!rect) return;
    if (blursAhead_) {
        if (std::optional<BlurredBackdrop::Blurring> job = behind_.readAhead(painter, *rect, fresh)) blurAhead(std::move(*job));
        return;
    }
    const QRegion changed = behind_.take(painter, *rect, fresh);
    if (changed.isEmpty()) return;
    // The blur carries a change past the pixels read: the rest of the widget it reaches is drawn
    // again (and reads what lies under it then).
    const double ratio = rect->width() / std::max(1, widget_.width());
    QRegion beyond;
    for (const QRect& part : changed)
        beyond += QRectF((QPointF(part.topLeft()) - rect->topLeft()) / ratio, QSizeF(part.size()) / ratio).toAlignedRect();
    widget_.update(beyond & widget_.rect());
}

void GlassBackdrop::take(QPainter& painter, const QRegion& region) {
    const std::optional<QRectF> rect = surface(painter);
    if (!rect) return;
    const double ratio = rect->width() / std::max(1, widget_.width());
    QRegion fresh;
    for (const QRect& part : region)
        fresh += QRectF(rect->topLeft() + QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio).toAlignedRect();
    read(painter, fresh);
}

namespace {

// One worker: a blur made ahead is a few milliseconds, and seldom more than one is on its way.
QThreadPool* backdropWorkers() {
    static WorkerPool pool({.maxThreads = 1});
    return pool.get();
}

// Whether `glass` or a widget between it and `outer` (`outer` left out) plays a scale and fade.
bool playsScaleFadeWithin(const QWidget& glass, const QWidget& outer) {
    for (const QWidget* at = &glass; at && at != &outer; at = at->parentWidget())
        if (ScaleFadeEffect::of(at)) return true;
    return false;
}

}  // namespace

template <class Each>
void GlassBackdrop::forEachWithin(QWidget& widget, QPainter& painter, Each each) {
    const QList<GlassBackdrop*> backdrops = widget.findChildren<GlassBackdrop*>();
    if (backdrops.isEmpty() || !painter.paintEngine()) return;
    // Only where the window is painting now does it hold what lies under the widget.
    const QRegion painting = BlurredBackdrop::paintedNow(painter);
    for (GlassBackdrop* backdrop : backdrops) {
        QWidget& glass = backdrop->widget_;
        if (!glass.isVisible() || (&glass != &widget && !widget.isAncestorOf(&glass))) continue;
        // A part that plays a scale and fade of its own reads for its glass as it draws, from what
        // lies right under it then: read here as well, the two would take turns and blur at every
        // frame.
        if (playsScaleFadeWithin(glass, widget)) continue;
        painter.save();
        painter.translate(&glass == &widget ? QPoint() : glass.mapTo(&widget, QPoint(0, 0)));
        // Here the painter's own transform places the widget: it is read as it stands.
        if (const std::optional<QRectF> rect = BlurredBackdrop::surfaceOnDevice(painter, QRectF(glass.rect())))
            each(*backdrop, *rect, painting);
        painter.restore();
    }
}

void GlassBackdrop::takeWithin(QWidget& widget, QPainter& painter, bool beforeOwnPaint) {
    forEachWithin(widget, painter, [&](GlassBackdrop& backdrop, const QRectF& rect, const QRegion& painting) {
        const QRegion changed = backdrop.behind_.take(painter, rect, painting);
        if (!changed.isEmpty()) backdrop.widget_.update();
        if (beforeOwnPaint && painting.intersects(BlurredBackdrop::onGrid(rect))) backdrop.readForPaint_ = true;
    });
}

void GlassBackdrop::readAheadWithin(QWidget& widget, QPainter& painter) {
    if (Appearance::current().reduceTransparency()) return;
    forEachWithin(widget, painter, [&](GlassBackdrop& backdrop, const QRectF& rect, const QRegion& painting) {
        if (std::optional<BlurredBackdrop::Blurring> job = backdrop.behind_.readAhead(painter, rect, painting))
            backdrop.blurAhead(std::move(*job));
    });
}

void GlassBackdrop::blurAhead(BlurredBackdrop::Blurring job) {
    QFuture<BlurredBackdrop::Blurring> made = QtConcurrent::run(backdropWorkers(), [job = std::move(job)]() mutable {
        BlurredBackdrop::blur(job);
        return job;
    });
    (void)thenOn(made, this, [this](const BlurredBackdrop::Blurring& done) {
        if (behind_.land(done)) widget_.update();
        if (std::optional<BlurredBackdrop::Blurring> next = behind_.nextAhead()) blurAhead(std::move(*next));
    });
}

bool GlassBackdrop::paint(QPainter& painter, const QPainterPath& shape) {
    const std::optional<QRectF> rect = surface(painter);
    return rect && behind_.paint(painter, *rect, shape);
}

}  // namespace quillory
