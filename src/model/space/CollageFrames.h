#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace quillory {

// Preview thumbnails of the given sizes (only their ratios matter) laid out in centred rows
// above a box of `width` × `height`: the last items form the lowest row, standing on a line just
// above the box's top edge. One rectangle per item, in input order, in the box's coordinates.
QList<QRectF> collageFrames(const QList<QSizeF>& items, double width, double height);

}  // namespace quillory
