#include "search/PanelSlices.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace quillory {

PanelSlices::PanelSlices(int referenceHeight, Draw draw) : referenceHeight_(referenceHeight), draw_(std::move(draw)) {}

void PanelSlices::paint(QPainter& painter, const QPointF& topLeft, const QSizeF& size) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // Only whole device pixels cut cleanly; anything else is drawn as it is.
    const QPointF device = topLeft * ratio;
    const bool whole = device == device.toPoint() && size.height() * ratio == std::round(size.height() * ratio);
    if (size.height() < referenceHeight_ || !whole) {
        painter.save();
        painter.translate(topLeft);
        draw_(painter, size);
        painter.restore();
        return;
    }
    if (image_.isNull() || image_.devicePixelRatio() != ratio || width_ != size.width()) {
        width_ = size.width();
        const QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(referenceHeight_ * ratio)));
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(ratio);
        image_.fill(Qt::transparent);
        QPainter picture(&image_);
        draw_(picture, QSizeF(size.width(), referenceHeight_));
        picture.end();
        // The middle row stacked: laid down pixel for pixel, where one row stretched over the
        // middle took the painter's slower scaling path at every paint.
        const int middleRow = image_.height() / 2;
        middle_ = QImage(image_.width(), middleRows, QImage::Format_ARGB32_Premultiplied);
        middle_.setDevicePixelRatio(ratio);
        for (int row = 0; row < middleRows; ++row)
            std::memcpy(middle_.scanLine(row), image_.constScanLine(middleRow), size_t(image_.bytesPerLine()));
    }
    const int rows = image_.height();
    const int top = rows / 2;
    const int bottom = rows - top - 1;
    const double width = image_.width() / ratio;
    const double topHeight = top / ratio, bottomHeight = bottom / ratio;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const double x = topLeft.x(), y = topLeft.y();
    painter.drawImage(QRectF(x, y, width, topHeight), image_, QRectF(0, 0, image_.width(), top));
    // Whole device rows: the heights and the origin are whole in device pixels here.
    const int middlePixels = int(std::round((size.height() - topHeight - bottomHeight) * ratio));
    for (int done = 0; done < middlePixels; done += middleRows) {
        const int part = std::min(middleRows, middlePixels - done);
        painter.drawImage(QRectF(x, y + topHeight + done / ratio, width, part / ratio), middle_,
                          QRectF(0, 0, middle_.width(), part));
    }
    painter.drawImage(QRectF(x, y + size.height() - bottomHeight, width, bottomHeight), image_,
                      QRectF(0, rows - bottom, image_.width(), bottom));
    painter.restore();
}

}  // namespace quillory
