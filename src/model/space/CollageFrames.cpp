/*
 * Computes the thumbnail rectangles row by row from the bottom up, moving a base line further into
 * negative y, which is above the box.
 */
#include "model/space/CollageFrames.h"

#include <algorithm>

namespace quillory {

QList<QRectF> collageFrames(const QList<QSizeF>& items, double width, double height) {
    const qsizetype n = items.size();
    if (n == 0) return {};
    const qsizetype perRow = n <= 3 ? n : n == 4 ? 2 : 3;
    const double itemWidth = width * (perRow == 1 ? 0.63 : perRow == 2 ? 0.46 : 0.36);
    const double gap = 0.04 * width;

    QList<QRectF> frames(n);
    double line = -0.11 * height;
    // Rows are cut from the end of the list, the first of them lowest.
    for (qsizetype end = n; end > 0;) {
        // With five items, 2 to 4 form the lowest row and 0 and 1 the one above.
        const qsizetype start = std::max<qsizetype>(0, end - perRow);
        const qsizetype m = end - start;
        // Negative for a full row of three: at width 100 it spans 3 * 36 + 2 * 4 = 116, so x
        // starts at -8.
        double x = (width - (double(m) * itemWidth + double(m - 1) * gap)) / 2;
        double tallest = 0;
        for (qsizetype i = start; i < end; ++i) {
            const QSizeF& item = items[i];
            const double itemHeight = item.width() > 0 ? itemWidth * (item.height() / item.width()) : 0;
            frames[i] = QRectF(x, line - itemHeight, itemWidth, itemHeight);
            tallest = std::max(tallest, itemHeight);
            x += gap + itemWidth;
        }
        line -= gap + tallest;
        end = start;
    }
    return frames;
}

}  // namespace quillory
