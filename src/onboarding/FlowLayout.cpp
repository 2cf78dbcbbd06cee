/*
 * Arranges layout items in wrapping rows. The static rows() does the arithmetic on bare sizes, and
 * both fittingSize and setGeometry go through it, so the height reported for a width matches the
 * rows placed at that width. Nothing is cached; sizes are asked of the items on each call.
 */
#include "onboarding/FlowLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace quillory {

FlowLayout::FlowLayout(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so those not taken out with takeAt are deleted here.
FlowLayout::~FlowLayout() {
    while (!items_.isEmpty()) delete items_.takeLast();
}

QList<FlowLayout::Row> FlowLayout::rows(const QList<QSizeF>& sizes, double maxWidth, double spacing) {
    QList<Row> result{Row{}};
    for (int index = 0; index < sizes.size(); ++index) {
        const QSizeF size = sizes[index];
        Row* row = &result.last();
        // With width 120 and spacing 10, items 50 and 60 wide share a row (50 + 10 + 60 is exactly
        // 120), and a third 40 wide wraps.
        if (!row->indices.isEmpty() && row->width + spacing + size.width() > maxWidth) {
            result.append(Row{{}, 0, 0, row->y + row->height + spacing});
            // Appending may move the list's storage, so the pointer has to be fetched again.
            row = &result.last();
        }
        if (!row->indices.isEmpty()) row->width += spacing;
        row->indices.append(index);
        row->width += size.width();
        row->height = std::max(row->height, size.height());
    }
    return result;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QList<QSizeF> FlowLayout::itemSizes() const {
    QList<QSizeF> sizes;
    for (QLayoutItem* item : items_) sizes.append(item->isEmpty() ? QSizeF() : QSizeF(item->sizeHint()));
    return sizes;
}

QSizeF FlowLayout::fittingSize(double maxWidth) const {
    if (items_.isEmpty()) return {};
    const QList<Row> laid = rows(itemSizes(), maxWidth, spacing_);
    double width = 0;
    for (const Row& row : laid) width = std::max(width, row.width);
    return {width, laid.last().y + laid.last().height};
}

int FlowLayout::heightForWidth(int width) const { return int(std::ceil(fittingSize(width).height())); }

QSize FlowLayout::sizeHint() const {
    const QSizeF size = fittingSize(unlimited);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

// Just the largest single item has to fit, since the rest can wrap below it.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QList<QSizeF> sizes = itemSizes();
    for (const Row& row : rows(sizes, rect.width(), spacing_)) {
        double x = rect.left();
        for (int index : row.indices) {
            const QSizeF size = sizes[index];
            // x stays fractional and is rounded per item, so rounding errors do not add up along
            // the row.
            items_[index]->setGeometry(QRect(int(std::lround(x)), int(std::lround(rect.top() + row.y)),
                                             int(std::ceil(size.width())), int(std::ceil(size.height()))));
            x += size.width() + spacing_;
        }
    }
}

}  // namespace quillory
