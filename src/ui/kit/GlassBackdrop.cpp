#include "ui/kit/GlassBackdrop.h"

#include "ui/kit/BoxBlur.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillory {

namespace {

// A wide soft blur of about `radius` pixels: made small, blurred there by three box passes each
// way (close to a Gaussian), and laid back over the whole size smoothly. Words become a wash.
QImage wideBlur(const QImage& source, double radius) {
    const int step = std::clamp(int(std::round(radius / 3)), 1, 32);
    const QSize small(std::max(1, source.width() / step), std::max(1, source.height() / step));
    const QImage image = boxBlurred(source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 2);
    return image.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool coversAnything(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0) return true;
    }
    return false;
}

}  // namespace

GlassBackdrop::GlassBackdrop(QWidget& widget, double blurRadius) : QObject(&widget), widget_(widget), radius_(blurRadius) {}

void GlassBackdrop::take(QPainter& painter, const QRegion& region) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* target = engine ? engine->paintDevice() : nullptr;
    if (!target || region.isEmpty()) return;
    auto* image = target->devType() == QInternal::Image ? static_cast<QImage*>(target) : nullptr;
    auto* pixmap = target->devType() == QInternal::Pixmap ? static_cast<QPixmap*>(target) : nullptr;
    if (!image && !pixmap) return;
    // In device pixels, where the window's pixels lie (its pixel ratio and the widget's place in
    // it included).
    const QTransform device = painter.deviceTransform();
    const double ratio = device.m11();
    if (device.type() > QTransform::TxScale || !(ratio > 0) || ratio != device.m22()) return;
    const QRect pixels = device.mapRect(QRectF(widget_.rect())).toAlignedRect();
    const QRegion read = device.map(region) & pixels & (image ? image->rect() : pixmap->rect());
    if (read.isEmpty()) return;

    // Read where they lie when the device holds 32-bit pixels (a window's backing store does; an
    // opaque one's alpha is whole), else copied.
    const bool inPlace = image && (image->format() == QImage::Format_ARGB32_Premultiplied ||
                                   image->format() == QImage::Format_RGB32);
    QList<std::pair<QRect, QImage>> parts;
    bool anything = false;
    for (const QRect& rect : read) {
        QImage part = inPlace ? QImage(image->constScanLine(rect.top()) + std::size_t(rect.left()) * 4, rect.width(),
                                       rect.height(), image->bytesPerLine(), QImage::Format_ARGB32_Premultiplied)
                    : image ? image->copy(rect) : pixmap->copy(rect).toImage();
        if (part.format() != QImage::Format_ARGB32_Premultiplied) part.convertTo(QImage::Format_ARGB32_Premultiplied);
        anything = anything || coversAnything(part);
        parts.append({rect, std::move(part)});
    }
    if (!anything) return;

    if (behind_.size() != pixels.size() || ratio_ != ratio) {
        const QRect kept(QPoint(0, 0), pixels.size());
        if (ratio_ == ratio && !behind_.isNull() && behind_.rect().contains(kept)) {
            // Shrunk (a panel easing shorter): the part still covered, its blur as it was.
            behind_ = behind_.copy(kept);
            if (!blurred_.isNull()) blurred_ = blurred_.copy(kept);
        } else {
            // What was read of the part still covered is kept; the rest is read as it grows.
            QImage resized(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            resized.fill(Qt::transparent);
            if (ratio_ == ratio && !behind_.isNull()) {
                QPainter into(&resized);
                into.setCompositionMode(QPainter::CompositionMode_Source);
                into.drawImage(0, 0, behind_);
            }
            behind_ = std::move(resized);
            stale_ = true;
        }
        ratio_ = ratio;
    }
    QRect changed;
    for (const auto& [rect, part] : parts) {
        const QPoint at = rect.topLeft() - pixels.topLeft();
        const std::size_t bytes = std::size_t(part.width()) * 4;
        for (int y = 0; y < part.height(); ++y) {
            const uchar* from = part.constScanLine(y);
            uchar* to = behind_.scanLine(at.y() + y) + std::size_t(at.x()) * 4;
            if (std::memcmp(from, to, bytes) == 0) continue;
            std::memcpy(to, from, bytes);
            changed |= QRect(at.x(), at.y() + y, part.width(), 1);
        }
    }
    known_ = true;
    if (changed.isEmpty()) return;
    stale_ = true;
    // The blur carries a change past the pixels read: the rest of the widget it reaches is drawn
    // again (and reads what lies under it then).
    const int reach = int(std::ceil(radius_ * ratio * 2)) + 1;
    const QRegion beyond = QRegion(changed.adjusted(-reach, -reach, reach, reach).translated(pixels.topLeft()) & pixels) - read;
    if (!beyond.isEmpty()) widget_.update(device.inverted().map(beyond) & widget_.rect());
}

void GlassBackdrop::takeWithin(QWidget& widget, QPainter& painter) {
    const QList<GlassBackdrop*> backdrops = widget.findChildren<GlassBackdrop*>();
    if (backdrops.isEmpty() || !painter.paintEngine()) return;
    // Only where the window is painting now does it hold what lies under the widget.
    const QRegion painting = painter.paintEngine()->systemClip();
    for (GlassBackdrop* backdrop : backdrops) {
        QWidget& glass = backdrop->widget_;
        if (!glass.isVisible() || (&glass != &widget && !widget.isAncestorOf(&glass))) continue;
        painter.save();
        painter.translate(&glass == &widget ? QPoint() : glass.mapTo(&widget, QPoint(0, 0)));
        QRegion region(glass.rect());
        if (!painting.isEmpty()) region &= painter.deviceTransform().inverted().map(painting);
        backdrop->take(painter, region);
        painter.restore();
    }
}

QImage GlassBackdrop::blurred() {
    if (!known_) return {};
    if (stale_ || blurred_.isNull()) {
        blurred_ = wideBlur(behind_, radius_ * ratio_);
        stale_ = false;
    }
    return blurred_;
}

bool GlassBackdrop::paint(QPainter& painter, const QPainterPath& shape) {
    const QImage picture = blurred();
    if (picture.isNull()) return false;
    // Cut to the shape once, then laid down as it is at every paint: a panel that stays put (the
    // palette as keys come) costs one image draw.
    if (shaped_.isNull() || shapedFrom_ != picture.cacheKey() || shapedFor_ != shape) {
        QImage mask(picture.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter into(&mask);
            into.setRenderHint(QPainter::Antialiasing);
            into.scale(ratio_, ratio_);
            into.fillPath(shape, Qt::black);
        }
        shaped_ = picture.copy();
        QPainter into(&shaped_);
        into.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        into.drawImage(0, 0, mask);
        into.end();
        shaped_.setDevicePixelRatio(ratio_);
        shapedFrom_ = picture.cacheKey();
        shapedFor_ = shape;
    }
    painter.drawImage(QPointF(0, 0), shaped_);
    return true;
}

}  // namespace quillory
