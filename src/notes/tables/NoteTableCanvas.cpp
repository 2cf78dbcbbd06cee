/*
 * Paints a note table from its layout and state, and plays a short slide when a row or column has
 * moved. New values come in through apply, which has the table photographed in its old layout
 * before swapping it when the slide's id is new. While the slide runs, clock frames trigger
 * repaints that move cut-out strips of that picture, or, under reduced motion, fade it out over
 * the new table. At other times the paint event goes straight to draw, which takes layout and
 * state as arguments and knows nothing of the slide. A running slide holds the clock's frames, and
 * stopSlide gives that hold back.
 */
#include "notes/tables/NoteTableCanvas.h"

#include "notes/editor/NoteCheckbox.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KitClock.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillory {

namespace {

// The note selection's tint over a table.
QColor noteSelectionTint(bool dark) {
    QColor tint = dark ? QColor(127, 180, 204) : QColor(51, 104, 160);
    tint.setAlphaF(dark ? 0.35f : 0.28f);
    return tint;
}

bool inRange(int index, int count) { return index >= 0 && index < count; }

// Checks one axis only: a column move says nothing about whether the table has rows, so callers
// test that separately before asking for a strip.
bool reorderInRange(const NoteTableReorder& reorder, const NoteTableLayout& layout) {
    const int count = reorder.isColumn ? layout.columnCount() : layout.rowCount();
    return inRange(reorder.from, count) && inRange(reorder.to, count);
}

// A whole row or column: the union of its first and last cells.
QRectF stripRect(const NoteTableLayout& layout, bool isColumn, int index) {
    // Needs at least one row and one column, because the last cell's index is the count less one
    // and would be -1 in an empty table.
    if (isColumn) return layout.cellRect(0, index).united(layout.cellRect(layout.rowCount() - 1, index));
    return layout.cellRect(index, 0).united(layout.cellRect(index, layout.columnCount() - 1));
}

}  // namespace

NoteTableCanvas::NoteTableCanvas(std::shared_ptr<const NoteTableLayout> layout,
                                 const std::optional<NoteTableSlide>& slide, QWidget* parent)
    : QWidget(parent), layout_(std::move(layout)), clock_(&KitClock::current()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
    // A slide that already exists when the canvas is made counts as played, so a fresh canvas does
    // not replay an old move.
    if (slide) lastSlide_ = slide->id;
    connect(clock_, &KitClock::frame, this, [this] { slideOn(); });
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
}

NoteTableCanvas::~NoteTableCanvas() { stopSlide(); }

void NoteTableCanvas::apply(std::shared_ptr<const NoteTableLayout> layout, const State& state,
                            const std::optional<NoteTableSlide>& slide) {
    // The id is noted even when the slide cannot start, so one move is tried once however often
    // apply runs. This step has to precede the layout swap below, because the picture is painted
    // from the old layout_.
    if (slide && slide->id != lastSlide_) {
        lastSlide_ = slide->id;
        if (layout) startSlide(slide->moved, *layout);
    }
    layout_ = std::move(layout);
    // Also puts back the drag and edit state that startSlide may have cleared for its picture.
    state_ = state;
    update();
}

void NoteTableCanvas::startSlide(const NoteTableReorder& moved, const NoteTableLayout& next) {
    // Without a visible, sized canvas holding an earlier layout there is nothing to photograph;
    // the table then simply appears in its new order.
    if (!layout_ || !isVisible() || width() <= 0 || height() <= 0) return;
    const NoteTableLayout& old = *layout_;
    const int count = moved.isColumn ? old.columnCount() : old.rowCount();
    if (!inRange(moved.from, count) || !inRange(moved.to, count)) return;
    // A strip is matched from old place to new by index, which holds only while both layouts have
    // the same shape.
    if (next.columnCount() != old.columnCount() || next.rowCount() != old.rowCount()) return;
    if (old.columnCount() == 0 || old.rowCount() == 0) return;

    // The picture shows no drag indication, and the edited cell's text as the table holds it
    // (its editor goes with the edit).
    state_.reordering.reset();
    state_.editing.reset();
    // Paints synchronously through paintEvent, so the cleared state above and the old layout are
    // what it captures.
    const QPixmap picture = grab();
    if (picture.isNull()) return;
    const double scale = picture.devicePixelRatio();

    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // After the move, order[i] is the old index of the line now at place i. With four columns and
    // a move from 0 to 2 it reads 1, 2, 0, 3, so the strip for place 2 is cut from old column 0.
    order.move(moved.from, moved.to);
    Sliding slide;
    for (int i = 0; i < count; ++i) {
        const int o = order[i];
        const QRectF from = stripRect(old, moved.isColumn, o);
        const QRectF to = stripRect(next, moved.isColumn, i);
        // The picture is cut in device pixels while the layout counts in points: at a ratio of 2,
        // a strip at x 100 and 80 wide is cut at pixel 200, 160 wide. Rounding outward keeps
        // partly covered edge pixels.
        const QRect pixels = QRectF(from.topLeft() * scale, from.size() * scale).toAlignedRect();
        QPixmap image = picture.copy(pixels);
        if (image.isNull()) continue;
        image.setDevicePixelRatio(scale);
        // The moved strip goes last, so it is drawn over the others.
        if (o == moved.from) slide.strips.append({image, from, to});
        else slide.strips.prepend({image, from, to});
    }
    slide.before = picture;
    slide.start = clock_ ? clock_->seconds() : 0;
    sliding_ = std::move(slide);
    // A slide that replaces a running one keeps the existing hold, so the single release in
    // stopSlide still balances it.
    if (clock_ && !holdingFrames_) {
        clock_->holdFrames();
        holdingFrames_ = true;
    }
}

void NoteTableCanvas::slideOn() {
    // A hair of slack: start + 0.3 − start may come out just below 0.3.
    if (sliding_ && clock_ && clock_->seconds() - sliding_->start >= slideDuration - 1e-9) stopSlide();
    // Runs after the slide has been stopped too, so the frame that ends it replaces the strips
    // with the real table.
    update();
}

// May be called with no slide running: the flag lets a hold be released once and no more.
void NoteTableCanvas::stopSlide() {
    sliding_.reset();
    if (holdingFrames_ && clock_) clock_->releaseFrames();
    holdingFrames_ = false;
}

void NoteTableCanvas::hideEvent(QHideEvent* event) {
    // A hidden canvas has no use for frames, so the hold must not outlast its visibility.
    stopSlide();
    QWidget::hideEvent(event);
}

bool NoteTableCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) stopSlide();
    return QWidget::event(event);
}

void NoteTableCanvas::paintEvent(QPaintEvent* event) {
    if (!layout_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool reduceMotion = Appearance::current().reduceMotion();
    double eased = 1;
    if (sliding_ && clock_) {
        const double t = (clock_->seconds() - sliding_->start) / slideDuration;
        // The share of the way still to go, falling steeply at first and gently at the end:
        // halfway through the time it is 0.5 cubed, 0.125, so the strips have covered 0.875 of
        // their path. A clock reading before the start counts as the start.
        eased = t < 0 ? 1 : std::pow(1 - std::min(t, 1.0), 3);
    }
    const double progress = 1 - eased;

    if (sliding_ && !reduceMotion) {
        // Pictures only: no text is drawn while the strips move.
        const auto current = [progress](const Strip& strip) {
            // Only the position moves; the strip keeps its old size even if the new layout gives
            // its line another one, so the picture is not stretched.
            return QRectF(strip.from.topLeft() + progress * (strip.to.topLeft() - strip.from.topLeft()),
                          strip.from.size());
        };
        painter.save();
        if (!sliding_->strips.isEmpty()) {
            QPainterPath clip;
            // With the odd-even rule, the area covered by both rectangles falls outside the clip.
            // The other strips are thus cut away beneath the moved one and cannot show through
            // where its picture is translucent.
            clip.setFillRule(Qt::OddEvenFill);
            clip.addRect(QRectF(rect()));
            clip.addRect(current(sliding_->strips.last()));
            painter.setClipPath(clip);
        }
        // Stops before the last strip, which is drawn after the clip is lifted because the clip
        // excludes its own area.
        for (qsizetype i = 0; i + 1 < sliding_->strips.size(); ++i)
            painter.drawPixmap(current(sliding_->strips[i]), sliding_->strips[i].image,
                               QRectF(sliding_->strips[i].image.rect()));
        painter.restore();
        if (!sliding_->strips.isEmpty()) {
            const Strip& moved = sliding_->strips.last();
            painter.drawPixmap(current(moved), moved.image, QRectF(moved.image.rect()));
        }
        return;
    }

    draw(painter, state_, *layout_, QRectF(event->rect()));
    if (sliding_ && reduceMotion) {
        // The old table fades out over the new one.
        painter.setOpacity(eased);
        painter.drawPixmap(QRectF(rect()), sliding_->before, QRectF(sliding_->before.rect()));
    }
}

std::optional<NoteTableSelection> NoteTableCanvas::clampedSelection(const std::optional<NoteTableSelection>& selection,
                                                                    const NoteTableLayout& layout) {
    // An empty table has to leave here, since clamping between 0 and -1 is undefined.
    if (!selection || layout.rowCount() == 0 || layout.columnCount() == 0) return std::nullopt;
    const auto clamp = [&](NoteTableCellPosition cell) {
        // A selection can outlive the rows it was made on: in a table of 3 rows and 2 columns, a
        // corner at row 5, column 2 becomes row 2, column 1.
        return NoteTableCellPosition{std::clamp(cell.row, 0, layout.rowCount() - 1),
                                     std::clamp(cell.column, 0, layout.columnCount() - 1)};
    };
    return NoteTableSelection{clamp(selection->anchor), clamp(selection->focus)};
}

// Builds the ring around a cell range, clockwise from the middle of the top edge. A corner is
// rounded only where it coincides with a corner of the whole table; the others stay square. The
// first row and column must not exceed the last, as the corner tests rely on that order.
QPainterPath NoteTableCanvas::selectionPath(const NoteTableLayout& layout, int firstRow, int lastRow, int firstColumn,
                                            int lastColumn) {
    // The inset of 1 is half the ring's 2-point pen, which keeps the stroke inside the cells.
    const QRectF box = layout.cellRect(firstRow, firstColumn)
                           .united(layout.cellRect(lastRow, lastColumn))
                           .adjusted(1, 1, -1, -1);
    const bool lastRowOfTable = lastRow == layout.rowCount() - 1;
    const bool lastColumnOfTable = lastColumn == layout.columnCount() - 1;
    const bool topRight = firstRow == 0 && lastColumnOfTable;
    const bool bottomRight = lastRowOfTable && lastColumnOfTable;
    const bool bottomLeft = lastRowOfTable && firstColumn == 0;
    const bool topLeft = firstRow == 0 && firstColumn == 0;
    // The table outline has radius 8 at an inset of 0.5 and this path has 7.5 at an inset of 1, so
    // both arcs centre 8.5 points from the edges and run parallel.
    constexpr double r = 7.5, d = 2 * r;
    const double left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();

    QPainterPath path(QPointF(box.center().x(), top));
    if (topRight) {
        path.lineTo(right - r, top);
        // Qt measures angles counterclockwise from three o'clock, so a sweep of -90 from 90 turns
        // clockwise from the top to the right side. The other corners follow the same pattern.
        path.arcTo(QRectF(right - d, top, d, d), 90, -90);
    } else {
        path.lineTo(right, top);
    }
    if (bottomRight) {
        path.lineTo(right, bottom - r);
        path.arcTo(QRectF(right - d, bottom - d, d, d), 0, -90);
    } else {
        path.lineTo(right, bottom);
    }
    if (bottomLeft) {
        path.lineTo(left + r, bottom);
        path.arcTo(QRectF(left, bottom - d, d, d), 270, -90);
    } else {
        path.lineTo(left, bottom);
    }
    if (topLeft) {
        path.lineTo(left, top + r);
        path.arcTo(QRectF(left, top, d, d), 180, -90);
    } else {
        path.lineTo(left, top);
    }
    path.closeSubpath();
    return path;
}

// Paints from back to front: washes, grid lines and cell contents inside the table's clip, then
// the outline, drop line and ring above it. `exposed` limits the work and is in the table's own
// coordinates.
void NoteTableCanvas::draw(QPainter& painter, const State& state, const NoteTableLayout& layout,
                           const QRectF& exposed) {
    const Appearance& appearance = Appearance::current();
    const bool dark = appearance.isDark();
    const QColor accent = AppAccent(dark);
    const QColor separator = appearance.separator();
    const QSizeF size = layout.contentSize();
    const double width = size.width(), height = size.height();
    const int rows = layout.rowCount(), columns = layout.columnCount();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath outline;
    // The half-point inset keeps the 1-point outline stroke within the table's size.
    outline.addRoundedRect(QRectF(0, 0, width, height).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The limit of 8.5 is the outline's inset of 0.5 plus its radius of 8, the height over which
    // the corners curve.
    painter.save();
    // Away from the rounded corners the outline is a plain rectangle, much cheaper as a clip.
    const bool nearCorners = exposed.top() < 8.5 || exposed.bottom() > height - 8.5;
    // Intersecting keeps a clip the caller has already set on the painter.
    if (nearCorners) painter.setClipPath(outline, Qt::IntersectClip);
    else painter.setClipRect(QRectF(0.5, exposed.top(), std::max(0.0, width - 1), exposed.height()), Qt::IntersectClip);

    if (rows > 0) painter.fillRect(QRectF(0, 0, width, layout.rowHeights[0]), appearance.primary(0.05));
    if (state.isInNoteSelection) painter.fillRect(QRectF(0, 0, width, height), noteSelectionTint(dark));

    const std::optional<NoteTableSelection> selection = clampedSelection(state.selection, layout);
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    if (selection) {
        firstRow = std::min(selection->anchor.row, selection->focus.row);
        lastRow = std::max(selection->anchor.row, selection->focus.row);
        firstColumn = std::min(selection->anchor.column, selection->focus.column);
        lastColumn = std::max(selection->anchor.column, selection->focus.column);
        // A single selected cell gets the ring alone; the wash marks ranges of two cells or more.
        if (selection->anchor != selection->focus)
            painter.fillRect(layout.cellRect(firstRow, firstColumn).united(layout.cellRect(lastRow, lastColumn)),
                             withOpacity(accent, 0.1));
    }
    // Both counts are tested because the range check covers one axis and stripRect needs a cell on
    // each.
    const bool dragging = state.reordering && reorderInRange(*state.reordering, layout) && rows > 0 && columns > 0;
    if (dragging)
        painter.fillRect(stripRect(layout, state.reordering->isColumn, state.reordering->from), withOpacity(accent, 0.1));

    double edge = 0;
    // Only the lines in the exposed part: a printed row of a long table draws its own two.
    const QRectF shown = exposed.intersected(QRectF(0, 0, width, height));
    // Draws inner boundaries only, as the outline closes the last row. Heights of 30, 40 and 30
    // give lines centred at 30 and 70, the first filling 29.5 to 30.5.
    for (int r = 0; r + 1 < rows; ++r) {
        edge += layout.rowHeights[r];
        if (edge + 0.5 >= shown.top() && edge - 0.5 <= shown.bottom())
            painter.fillRect(QRectF(0, edge - 0.5, width, 1), separator);
    }
    edge = 0;
    for (int c = 0; c + 1 < columns; ++c) {
        edge += layout.columnWidths[c];
        painter.fillRect(QRectF(edge - 0.5, shown.top(), 1, shown.height()), separator);
    }

    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own takes this one, so it follows the appearance at each paint.
    context.palette.setColor(QPalette::Text, appearance.primary());
    const QFont numberFont = withMonospacedDigits(systemFont(16));
    const QFontMetricsF numberMetrics(numberFont);
    for (int r = 0; r < rows && columns > 0; ++r) {
        const QRectF rowRect = layout.cellRect(r, 0);
        if (rowRect.bottom() < exposed.top() || rowRect.top() > exposed.bottom()) continue;
        for (int c = 0; c < columns; ++c) {
            // The cell being edited is left empty, marker included, since the editor placed over
            // it shows the text.
            if (state.editing && state.editing->row == r && state.editing->column == c) continue;
            const QRectF cell = layout.cellRect(r, c);
            if (cell.right() < exposed.left() || cell.left() > exposed.right()) continue;
            const QRectF text = layout.textRect(r, c);
            // The width is the column less the inset on both sides, so lines break within the
            // cell's text area.
            const QTextDocument& document =
                layout.cells[r][c]->document(layout.columnWidths[c] - 2 * NoteTableLayout::cellInsetX);
            painter.save();
            // A document draws from its own origin. The restore afterwards matters, as the marker
            // positions below are in table coordinates.
            painter.translate(text.topLeft());
            document.documentLayout()->draw(&painter, context);
            painter.restore();

            const auto& marker = layout.markers[r][c];
            if (!marker) continue;
            const QPointF anchor = layout.markerAnchor(r, c);
            switch (marker->kind) {
            case NoteListKind::bullet:
                painter.setPen(Qt::NoPen);
                painter.setBrush(appearance.primary(0.75));
                painter.drawEllipse(QRectF(anchor.x() - 15, anchor.y() - 8, 6, 6));
                break;
            case NoteListKind::checklist:
                drawNoteCheckbox(painter, layout.checkboxRect(r, c), marker->isChecked);
                break;
            case NoteListKind::numbered:
                // A numbered marker without a number draws nothing.
                if (!marker->number) break;
                painter.setFont(numberFont);
                painter.setPen(appearance.secondary());
                // Right-aligned to end 8 points before the anchor: a number 22 wide with its
                // anchor at x 100 starts at 70 and ends at 92. The anchor's y serves as the text
                // baseline.
                painter.drawText(QPointF(anchor.x() - 8 - numberMetrics.horizontalAdvance(*marker->number), anchor.y()),
                                 *marker->number);
                break;
            }
        }
    }
    // Lifts the clip before the outline is stroked; the clip runs along the middle of that stroke
    // and would cut off its outer half.
    painter.restore();

    painter.setPen(QPen(separator, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    // A drag back to its own place changes nothing, so it shows no drop line.
    if (dragging && state.reordering->from != state.reordering->to) {
        const NoteTableReorder& drag = *state.reordering;
        const QRectF target = stripRect(layout, drag.isColumn, drag.to);
        if (drag.isColumn) {
            // A line dragged forward lands after its target, so the mark goes on the far edge;
            // dragged backward, on the near one. Less 1 centres the 2-point mark, and the clamp
            // keeps it inside: at the right end of a table 300 wide, 299 becomes 298.
            const double x = std::clamp((drag.from < drag.to ? target.right() : target.left()) - 1, 0.0,
                                        std::max(0.0, width - 2));
            painter.fillRect(QRectF(x, 0, 2, height), accent);
        } else {
            const double y = std::clamp((drag.from < drag.to ? target.bottom() : target.top()) - 1, 0.0,
                                        std::max(0.0, height - 2));
            painter.fillRect(QRectF(0, y, width, 2), accent);
        }
    }

    std::optional<QPainterPath> selected;
    // Editing takes precedence over a selection. Its cell is checked rather than clamped, so an
    // edit position outside the layout never rings a wrong cell.
    if (state.editing && inRange(state.editing->row, rows) && inRange(state.editing->column, columns))
        selected = selectionPath(layout, state.editing->row, state.editing->row, state.editing->column,
                                 state.editing->column);
    else if (selection)
        selected = selectionPath(layout, firstRow, lastRow, firstColumn, lastColumn);
    if (selected) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(*selected);
    }
    painter.restore();
}

}  // namespace quillory
