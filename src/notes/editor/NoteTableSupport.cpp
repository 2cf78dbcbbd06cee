#include "notes/editor/NoteTableSupport.h"

#include "ui/kit/Fonts.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

class LeastTableLayout : public NoteTableLayout {
public:
    explicit LeastTableLayout(QSizeF size) : size_(size) {}
    QSizeF contentSize() const override { return size_; }

private:
    QSizeF size_;
};

std::shared_ptr<const NoteTableSupport>& installed() {
    static std::shared_ptr<const NoteTableSupport> support = std::make_shared<LeastNoteTableSupport>();
    return support;
}

}  // namespace

const NoteTableSupport& NoteTableSupport::current() { return *installed(); }

void NoteTableSupport::install(std::shared_ptr<const NoteTableSupport> support) {
    installed() = support ? std::move(support) : std::make_shared<LeastNoteTableSupport>();
}

std::shared_ptr<const NoteTableLayout> LeastNoteTableSupport::layout(const NoteTable& table, const NoteTableLayout*,
                                                                     double width) const {
    const qsizetype columns = table.columnCount();
    if (columns == 0) return std::make_shared<LeastTableLayout>(QSizeF());
    const QFontMetricsF metrics(systemFont(16));
    QList<double> widths(columns, 0.0);
    const auto measureRow = [&](const QStringList& cells) {
        for (qsizetype c = 0; c < columns && c < cells.size(); ++c)
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(cells[c]));
    };
    measureRow(table.header);
    for (const QStringList& row : table.rows) measureRow(row);
    double total = 0;
    for (double& w : widths) total += (w = std::ceil(w + 2 * cellPadding));
    if (total > width && width > 0) total = width;
    const double rowHeight = std::ceil(metrics.lineSpacing() + 2 * cellPadding);
    return std::make_shared<LeastTableLayout>(QSizeF(total, rowHeight * double(1 + table.rows.size())));
}

}  // namespace quillory
