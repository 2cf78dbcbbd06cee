/*
 * Measures a table and answers what lies at a point of it. The constructor makes a text for each
 * cell, or shares the previous layout's, then settles column widths, row heights, list shifts and
 * line edges, in an order where later steps read earlier ones. The geometry and hit-test methods
 * work from these results, in points from the table's top left corner. Each cell text owns one
 * QTextDocument, restyled when the appearance changes and laid out again when another width is
 * asked for, so its layout fits only the width requested last.
 */
#include "notes/tables/NoteTableLayout.h"

#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextAttributes.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/tables/NoteTableCanvas.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

// A half-open stretch, start included and end not, counted from the start of its paragraph as
// format ranges are.
struct Span {
    int start = 0;
    int end = 0;
};

// The display formats of a paragraph with the link stretches recoloured; every other property of
// a stretch stays.
QList<QTextLayout::FormatRange> withLinkColour(const QList<QTextLayout::FormatRange>& formats,
                                               const QList<Span>& links, const QColor& colour) {
    QList<QTextLayout::FormatRange> result;
    for (const QTextLayout::FormatRange& range : formats) {
        int at = range.start;
        const int end = range.start + range.length;
        // Cuts the range wherever a link starts or ends. A range over 0 to 10 with a link from 3
        // to 6 becomes 0 to 3, 3 to 6 in the link colour, and 6 to 10. The next cut lies past the
        // current position in each case, so the loop ends.
        while (at < end) {
            int next = end;
            bool inLink = false;
            for (const Span& link : links) {
                if (at >= link.start && at < link.end) {
                    inLink = true;
                    next = std::min(next, link.end);
                } else if (link.start > at) {
                    next = std::min(next, link.start);
                }
            }
            QTextLayout::FormatRange stretch{at, next - at, range.format};
            if (inLink) stretch.format.setForeground(colour);
            result.append(stretch);
            at = next;
        }
    }
    return result;
}

QList<Span> linkSpans(const QTextBlock& paragraph) {
    QList<Span> spans;
    for (auto it = paragraph.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Fragment positions count from the start of the document, so the paragraph's own position
        // is taken off.
        if (noteLink(fragment.charFormat()))
            spans.append({fragment.position() - paragraph.position(),
                          fragment.position() - paragraph.position() + fragment.length()});
    }
    return spans;
}

// One space of the default cell font: what an empty cell measures as.
const QTextDocument& spaceText() {
    // Made on first use and not deleted, so the returned reference stays valid until the process
    // ends.
    static QTextDocument* text = [] {
        auto* document = new QTextDocument;
        document->setDocumentMargin(0);
        document->setDefaultFont(NoteTableLayout::defaultCellFont());
        document->setPlainText(QStringLiteral(" "));
        return document;
    }();
    return *text;
}

double measuredHeight(const QTextDocument& text) { return std::ceil(text.size().height()); }

// The number drawn for a numbered cell: the digits of its first line and the "." or ")" after them.
QString numberText(const QString& cellText) {
    const QString line = cellText.section(u'\n', 0, 0);
    qsizetype start = 0;
    while (start < line.size() && (line[start] == u' ' || line[start] == u'\t')) ++start;
    // For "  12. Milk" start is 2 and the number "12", so three characters from 2 give "12.". A
    // line without a numbered marker, or one that ends right after its digits, falls back to "1.".
    const auto marker = cellLineMarker(line);
    if (!marker || marker->kind != NoteCellLineMarker::Kind::numbered) return QStringLiteral("1.");
    const qsizetype after = start + marker->number.size();
    return after < line.size() ? line.mid(start, marker->number.size() + 1) : QStringLiteral("1.");
}

}  // namespace

// Cell text.

NoteTableCellText::NoteTableCellText(std::unique_ptr<QTextDocument> text, bool isHeader)
    : text_(std::move(text)), isHeader_(isHeader) {
    // hasLink_ has to be known before the styling call below, which recolours links only when it
    // is set and returns early on later calls with the same appearance. The search stops at the
    // first paragraph with a link.
    for (QTextBlock block = text_->begin(); block.isValid() && !hasLink_; block = block.next())
        hasLink_ = !linkSpans(block).isEmpty();
    styleForCurrentAppearance();
}

NoteTableCellText::~NoteTableCellText() = default;

void NoteTableCellText::styleForCurrentAppearance() const {
    const bool dark = Appearance::current().isDark();
    // Styling is redone only when the appearance has switched between light and dark, so calling
    // this before each use is cheap.
    if (styledDark_ == dark) return;
    styledDark_ = dark;
    const QColor accent = AppAccent(dark);
    for (QTextBlock block = text_->begin(); block.isValid(); block = block.next()) {
        applyNoteStyling(block, false, isHeader_ ? NoteStyleMode::headerCell : NoteStyleMode::cell);
        if (!hasLink_) continue;
        const QList<Span> links = linkSpans(block);
        if (links.isEmpty()) continue;
        // Runs after applyNoteStyling because it recolours the formats found on the paragraph's
        // layout. These are set on the layout and not in the document's text, so the document has
        // to be told that the stretch is dirty and needs laying out again.
        block.layout()->setFormats(withLinkColour(block.layout()->formats(), links, accent));
        text_->markContentsDirty(block.position(), block.length());
    }
}

const QTextDocument& NoteTableCellText::document(double width) const {
    styleForCurrentAppearance();
    // Qt takes a negative text width as no wrapping at all, so a column too narrow for its insets
    // is held at 1 instead. The width is also set again after unboundedWidth has switched wrapping
    // off.
    const double w = std::max(width, 1.0);
    if (text_->textWidth() != w) text_->setTextWidth(w);
    return *text_;
}

// A QTextDocument counts the final paragraph separator as a character: an empty one has 1, and
// "abc" has 4 and a length of 3.
bool NoteTableCellText::isEmpty() const { return text_->characterCount() <= 1; }

int NoteTableCellText::length() const { return std::max(0, text_->characterCount() - 1); }

double NoteTableCellText::ascender() const {
    const QFont& fallback = NoteTableLayout::defaultCellFont();
    if (isEmpty()) return QFontMetricsF(fallback).ascent();
    const QTextBlock first = text_->begin();
    for (const QTextLayout::FormatRange& range : first.layout()->formats()) {
        // Keeps only a range that covers the first character. It must also carry a font size;
        // otherwise the default cell font gives the ascent.
        if (range.start > 0 || range.start + range.length <= 0) continue;
        if (range.format.hasProperty(QTextFormat::FontPixelSize) || range.format.hasProperty(QTextFormat::FontPointSize))
            return QFontMetricsF(range.format.font()).ascent();
    }
    return QFontMetricsF(fallback).ascent();
}

// The width of the longest line without wrapping, worked out once and kept. An empty cell takes
// the width of one space. Measuring leaves the document unwrapped, which is why document and
// height compare the text width before they use it.
double NoteTableCellText::unboundedWidth() const {
    if (!unboundedWidth_) {
        if (isEmpty()) {
            QTextDocument& space = const_cast<QTextDocument&>(spaceText());
            space.setTextWidth(-1);
            unboundedWidth_ = std::ceil(space.idealWidth());
        } else {
            text_->setTextWidth(-1);
            unboundedWidth_ = std::ceil(text_->idealWidth());
        }
    }
    return *unboundedWidth_;
}

double NoteTableCellText::height(double width) const {
    const double w = std::max(width, 1.0);
    // Only the last width asked for is remembered, so asking for the same one again costs nothing,
    // while switching between two widths measures each time.
    if (heightWidth_ != w) {
        heightWidth_ = w;
        if (isEmpty()) {
            static const double spaceHeight = measuredHeight(spaceText());
            height_ = spaceHeight;
        } else {
            if (text_->textWidth() != w) text_->setTextWidth(w);
            height_ = measuredHeight(*text_);
        }
    }
    return height_;
}

// Layout.

const QFont& NoteTableLayout::defaultCellFont() {
    static const QFont font = systemFont(16);
    return font;
}

std::pair<std::shared_ptr<const NoteTableCellText>, std::optional<NoteTableLayout::Marker>>
NoteTableLayout::cellContent(const QString& cellText, bool isHeader, NoteTable::Alignment alignment) {
    const NoteBlock block = NoteTable::blocksFromCellText(cellText);
    auto text = std::make_unique<QTextDocument>();
    writeNoteText(*text, NoteDocument{{block}}, nullptr, false);  // styled as a cell once it is made
    // The layout adds the cell insets itself, so a document margin would count the space around
    // the text twice.
    text->setDocumentMargin(0);
    text->setDefaultFont(defaultCellFont());
    // A trailing newline would measure as one more line.
    if (text->blockCount() > 1 && text->lastBlock().length() <= 1) {
        QTextCursor cursor(text.get());
        cursor.movePosition(QTextCursor::End);
        cursor.deletePreviousChar();
    }
    const auto* item = block.kind.as<NoteBlockKind::ListItem>();
    // List paragraphs stay left-aligned; the list shift moves the whole list block instead.
    Qt::Alignment paragraph = Qt::AlignLeft;
    if (!item && alignment == NoteTable::Alignment::center) paragraph = Qt::AlignHCenter;
    else if (!item && alignment == NoteTable::Alignment::right) paragraph = Qt::AlignRight;
    QTextBlockFormat aligned;
    aligned.setAlignment(paragraph);
    QTextCursor all(text.get());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(aligned);

    std::optional<Marker> marker;
    if (item) {
        marker = Marker{item->kind, item->isChecked, std::nullopt};
        // The number comes from the raw cell text, so it is drawn as typed.
        if (item->kind == NoteListKind::numbered) marker->number = numberText(cellText);
    }
    return {std::make_shared<const NoteTableCellText>(std::move(text), isHeader), marker};
}

// Normalizes the table first, and every later index refers to that copy. Row 0 is the header and
// row r is body row r - 1, so there is one row more than table.rows holds.
NoteTableLayout::NoteTableLayout(const NoteTable& source, const NoteTableLayout* previous, double width)
    : table(source.normalized()) {
    const int columns = int(table.columnCount());
    const int rows = int(table.rows.size()) + 1;
    // Cells are compared by row and column, so a previous layout with other counts is dropped and
    // all cells are built anew.
    if (previous && (previous->table.columnCount() != columns || previous->table.rows.size() != table.rows.size()))
        previous = nullptr;
    const auto textAt = [](const NoteTable& t, int r, int c) -> const QString& {
        return r == 0 ? t.header[c] : t.rows[r - 1][c];
    };

    // Texts and markers; unchanged cells keep the previous layout's.
    cells.reserve(rows);
    markers.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QList<std::shared_ptr<const NoteTableCellText>> rowCells;
        QList<std::optional<Marker>> rowMarkers;
        rowCells.reserve(columns);
        rowMarkers.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            const QString& text = textAt(table, r, c);
            const NoteTable::Alignment alignment = table.effectiveAlignment(r, c);
            // Text and alignment both have to match, since the alignment is written into the
            // document's paragraphs. A shared cell brings its cached measurements along, so an
            // edit to one cell does not measure the others again.
            if (previous && textAt(previous->table, r, c) == text &&
                previous->table.effectiveAlignment(r, c) == alignment) {
                rowCells.append(previous->cells[r][c]);
                rowMarkers.append(previous->markers[r][c]);
                continue;
            }
            auto [cell, marker] = cellContent(text, r == 0, alignment);
            rowCells.append(std::move(cell));
            rowMarkers.append(marker);
        }
        cells.append(std::move(rowCells));
        markers.append(std::move(rowMarkers));
    }

    // Column widths: stored ones (at least 72), else natural ones between 120 and 320.
    columnWidths.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        if (const std::optional<double> stored = table.widths.isEmpty() ? std::nullopt : table.widths[c]) {
            columnWidths.append(std::max(*stored, smallestStoredWidth));
            continue;
        }
        // The widest cell decides, header included. The insets on both sides are added before
        // clamping, so the limits apply to the whole column and not to its text.
        double natural = 0;
        for (int r = 0; r < rows; ++r) natural = std::max(natural, cells[r][c]->unboundedWidth());
        columnWidths.append(std::clamp(std::ceil(natural + 2 * cellInsetX), naturalWidthMin, naturalWidthMax));
    }

    // Shrinking: only columns without a stored width give up room, in proportion to their room
    // above 72.
    double total = 0, slack = 0;
    for (int c = 0; c < columns; ++c) {
        total += columnWidths[c];
        if (table.widths.isEmpty() || !table.widths[c]) slack += columnWidths[c] - shrinkFloor;
    }
    // Example with shrinkFloor at 72: two unstored columns of 320 and 196 make 516, and a width of
    // 330 leaves 186 too much. The slack is 248 + 124 = 372, so the ratio is 0.5 and the columns
    // become 196 and 134. The ratio stops at 1, so no column is pushed below the floor; the table
    // then stays wider than asked. Rounding down keeps fractions from adding up past the width.
    const double overflow = total - width;
    if (overflow > 0 && slack > 0) {
        const double ratio = std::min(overflow / slack, 1.0);
        for (int c = 0; c < columns; ++c)
            if (table.widths.isEmpty() || !table.widths[c])
                columnWidths[c] = std::floor(columnWidths[c] - ratio * (columnWidths[c] - shrinkFloor));
    }

    // Row heights: what the text needs at the final widths; a stored height only makes a row taller.
    fittedRowHeights.reserve(rows);
    rowHeights.reserve(rows);
    // Has to follow the shrinking, because narrower columns wrap into more lines. The fitted
    // height is kept apart from the final one, so the height the text needs stays known when a
    // stored height is larger.
    for (int r = 0; r < rows; ++r) {
        double fitted = 0;
        for (int c = 0; c < columns; ++c)
            fitted = std::max(fitted, cells[r][c]->height(columnWidths[c] - 2 * cellInsetX));
        fitted += 2 * cellInsetY;
        fittedRowHeights.append(fitted);
        const double stored = table.heights.isEmpty() ? 0 : table.heights[r].value_or(0);
        rowHeights.append(std::max(fitted, stored));
    }

    // List shifts: a centred or right-aligned list moves as a whole inside its cell.
    listShifts.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QList<double> shifts(columns, 0.0);
        for (int c = 0; c < columns; ++c) {
            const NoteTable::Alignment alignment = table.effectiveAlignment(r, c);
            if (!markers[r][c] || (alignment != NoteTable::Alignment::center && alignment != NoteTable::Alignment::right))
                continue;
            const double content = cells[r][c]->isEmpty() ? listGutter : cells[r][c]->unboundedWidth();
            // With 200 points inside the insets and a list 120 wide, 80 are free: a right-aligned
            // list moves by 80, a centred one by 40. A list wider than its cell has no room and
            // stays at the left.
            const double free = std::max(0.0, columnWidths[c] - 2 * cellInsetX - content);
            shifts[c] = alignment == NoteTable::Alignment::right ? free : std::floor(free / 2);
        }
        listShifts.append(std::move(shifts));
    }

    // Running sums with one entry more than there are lines: row heights of 30 and 40 give 0, 30
    // and 70. Entry r is the top of row r, entry r + 1 its bottom, and the last one the size of
    // the table.
    rowTops_.reserve(rows + 1);
    rowTops_.append(0);
    for (double h : rowHeights) rowTops_.append(rowTops_.last() + h);
    columnLefts_.reserve(columns + 1);
    columnLefts_.append(0);
    for (double w : columnWidths) columnLefts_.append(columnLefts_.last() + w);
}

QSizeF NoteTableLayout::contentSize() const { return {columnLefts_.last(), rowTops_.last()}; }

QRectF NoteTableLayout::cellRect(int row, int column) const {
    return {columnLefts_[column], rowTops_[row], columnWidths[column], rowHeights[row]};
}

// The shift moves only the left edge, so a shifted list gets a narrower rectangle. It still holds
// the list's unwrapped width, so the row height measured at the full inner width stays right.
QRectF NoteTableLayout::textRect(int row, int column) const {
    const double shift = listShifts[row][column];
    return cellRect(row, column).adjusted(cellInsetX + shift, cellInsetY, -cellInsetX, -cellInsetY);
}

// The right end of the list gutter, at the first line's ascent below the text's top. It is built
// on textRect, so markers move along with a shifted list.
QPointF NoteTableLayout::markerAnchor(int row, int column) const {
    const QRectF text = textRect(row, column);
    return {text.left() + listGutter, text.top() + cells[row][column]->ascender()};
}

QRectF NoteTableLayout::checkboxRect(int row, int column) const {
    const QPointF anchor = markerAnchor(row, column);
    return {anchor.x() - 22, anchor.y() - 14, checkboxSize, checkboxSize};
}

std::optional<NoteTableCellPosition> NoteTableLayout::cellAtPoint(QPointF point) const {
    const double x = point.x(), y = point.y();
    // A NaN would pass both comparisons with 0, so it is tested separately.
    if (std::isnan(x) || std::isnan(y) || x < 0 || y < 0) return std::nullopt;
    // The first edge past the point: a point on an inner edge belongs to the following line.
    const auto row = std::upper_bound(rowTops_.cbegin() + 1, rowTops_.cend(), y);
    const auto column = std::upper_bound(columnLefts_.cbegin() + 1, columnLefts_.cend(), x);
    if (row == rowTops_.cend() || column == columnLefts_.cend()) return std::nullopt;
    return NoteTableCellPosition{int(row - rowTops_.cbegin()) - 1, int(column - columnLefts_.cbegin()) - 1};
}

std::optional<NoteTableCellPosition> NoteTableLayout::clampedCellAtPoint(QPointF point) const {
    const QSizeF size = contentSize();
    if (!(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
    if (std::isnan(point.x()) || std::isnan(point.y())) return std::nullopt;
    // One point is taken off the far sides because cellAtPoint counts the outer edge as outside.
    // In a table 300 wide, x = 500 becomes 299 and lands in the last column, and x = -20 becomes
    // 0.
    return cellAtPoint({std::clamp(point.x(), 0.0, size.width() - 1), std::clamp(point.y(), 0.0, size.height() - 1)});
}

std::optional<int> NoteTableLayout::rowEdgeNearPoint(QPointF point) const {
    // Written as a negated range so that a NaN is refused too.
    if (!(point.x() >= 0 && point.x() < contentSize().width())) return std::nullopt;
    // Looks at the bottom edge of each row, the last included; the table's top edge belongs to no
    // row. If two edges are within the tolerance, the upper row is taken.
    for (int r = 0; r < rowCount(); ++r)
        if (std::abs(point.y() - rowTops_[r + 1]) <= rowEdgeTolerance) return r;
    return std::nullopt;
}

std::optional<NoteTableCellPosition> NoteTableLayout::checkboxCellAtPoint(QPointF point) const {
    const auto cell = cellAtPoint(point);
    if (!cell) return std::nullopt;
    const auto& marker = markers[cell->row][cell->column];
    if (!marker || marker->kind != NoteListKind::checklist) return std::nullopt;
    // The slop widens the box, but the cell was already chosen from the point itself, so a point
    // in a neighbouring cell does not hit this checkbox.
    const QRectF hit = checkboxRect(cell->row, cell->column)
                           .adjusted(-checkboxHitSlop, -checkboxHitSlop, checkboxHitSlop, checkboxHitSlop);
    return hit.contains(point) ? cell : std::nullopt;
}

namespace {

// The character whose glyphs lie under `point` (text coordinates) and their box, or none.
std::optional<std::pair<int, QRectF>> characterUnder(const QTextDocument& text, QPointF point) {
    text.documentLayout()->documentSize();  // lays the text out
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF lineRect = line.rect().translated(origin);
            const bool lastLine = !block.next().isValid() && i == layout->lineCount() - 1;
            // A point below the last line is still tried against that line, and one above the
            // first against the first. The returned box lets the caller judge whether the point is
            // near enough.
            if (point.y() >= lineRect.bottom() && !lastLine) continue;
            const int at = line.xToCursor(point.x() - origin.x(), QTextLine::CursorOnCharacter);
            // Past the last character of the line, or on the paragraph's separator, there is no
            // glyph to hit.
            if (at >= line.textStart() + line.textLength() || at >= block.length() - 1) return std::nullopt;
            const double left = line.cursorToX(at), right = line.cursorToX(at + 1);
            // In right-to-left text the next cursor position lies to the left, hence the minimum
            // and the absolute width.
            const QRectF glyph(origin.x() + std::min(left, right), lineRect.top(), std::abs(right - left),
                               lineRect.height());
            return std::pair{block.position() + at, glyph};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Url> NoteTableLayout::linkAtPoint(QPointF point) const {
    const auto cell = cellAtPoint(point);
    if (!cell) return std::nullopt;
    const NoteTableCellText& cellText = *cells[cell->row][cell->column];
    if (!cellText.hasLink()) return std::nullopt;
    const QRectF rect = textRect(cell->row, cell->column);
    // Asks for the width of textRect, list shift included, so that lines break as they do inside
    // that rectangle.
    const QTextDocument& text = cellText.document(rect.width());
    const QPointF local = point - rect.topLeft();
    const auto under = characterUnder(text, local);
    if (!under || under->first >= cellText.length()) return std::nullopt;
    // characterUnder may return a character away from the point, so its box, widened by linkSlop,
    // has to contain the point.
    if (!under->second.adjusted(-linkSlop, -linkSlop, linkSlop, linkSlop).contains(local)) return std::nullopt;
    QTextCursor cursor(const_cast<QTextDocument*>(&text));
    // A cursor reports the format of the character before it, so it is placed one past the
    // character that was hit.
    cursor.setPosition(under->first + 1);
    return noteLink(cursor.charFormat());
}

// Row and column must exist in this layout, as they index the cells directly. An empty cell has 0
// as its only insertion point.
int NoteTableLayout::characterIndexAtPoint(int row, int column, QPointF point) const {
    const NoteTableCellText& cellText = *cells[row][column];
    if (cellText.isEmpty()) return 0;
    const QRectF rect = textRect(row, column);
    const QTextDocument& text = cellText.document(rect.width());
    // The fuzzy hit is the nearest insertion point: one more once past half-way to the next.
    const int at = text.documentLayout()->hitTest(point - rect.topLeft(), Qt::FuzzyHit);
    // Keeps the result among the text's insertion points, also when the hit test returns -1 for no
    // hit.
    return std::clamp(at, 0, cellText.length());
}

// Gives one transparent image per row, top to bottom, or an empty list for a table without area.
QList<QImage> NoteTableLayout::printImage() const {
    const QSizeF size = contentSize();
    if (!(size.width() > 0) || !(size.height() > 0)) return {};
    // Printed tables always have the light look.
    const Appearance::Drawing light(false);
    constexpr double scale = 2;
    QList<QImage> images;
    for (int r = 0; r < rowCount(); ++r) {
        const QRectF row(0, rowTops_[r], size.width(), rowHeights[r]);
        // Sized in pixels, two to a point and rounded up: a row of 300 by 41.5 points becomes 600
        // by 83. The device pixel ratio set below lets the painter go on working in points.
        QImage image(QSize(int(std::ceil(row.width() * scale)), int(std::ceil(row.height() * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Set before the translation, so the clip is the image's own area, and drawing meant for
        // neighbouring rows is cut off. The translation then brings the row's top to 0.
        painter.setClipRect(QRectF(QPointF(), row.size()));
        painter.translate(0, -row.top());
        NoteTableCanvas::draw(painter, NoteTableCanvas::State{}, *this, row);
        // Painting has to end before the image is copied into the list, because the copy shares
        // its pixels.
        painter.end();
        images.append(image);
    }
    return images;
}

}  // namespace quillory
