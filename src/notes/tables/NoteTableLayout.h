#pragma once

#include "model/Url.h"
#include "model/note/NoteDocument.h"
#include "notes/editor/NoteAttachment.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

class QTextDocument;

namespace quillory {

// The display text of one cell: its blocks as styled note text in the header or body cell look.
// Layouts of one table share it while the cell keeps its text and alignment. Its colours follow
// the appearance it is drawn in, so a kept text never shows the other appearance's colours.
class NoteTableCellText {
public:
    NoteTableCellText(std::unique_ptr<QTextDocument> text, bool isHeader);
    ~NoteTableCellText();

    // The text in the current appearance, laid out `width` wide (at least 1).
    const QTextDocument& document(double width) const;
    bool isEmpty() const;
    int length() const;
    bool hasLink() const { return hasLink_; }
    // The ascender of the font at the first character; the default cell font's when it has none.
    double ascender() const;
    // The width the text takes on one unbounded line, and its height at `width` (at least 1),
    // both rounded up; an empty text measures as one space of the default cell font.
    double unboundedWidth() const;
    double height(double width) const;

private:
    void styleForCurrentAppearance() const;

    std::unique_ptr<QTextDocument> text_;
    bool isHeader_ = false;
    bool hasLink_ = false;
    mutable std::optional<bool> styledDark_;
    mutable std::optional<double> unboundedWidth_;
    mutable double heightWidth_ = -1;
    mutable double height_ = 0;
};

// A table measured at one available width: the display text and list marker of every cell, the
// column widths, the row heights and the shift of centred or right-aligned list cells, with the
// geometry every view of the table works from. Points, origin at the table's top-left, y down;
// row 0 is the header. Never changes once made.
class NoteTableLayout {
public:
    struct Marker {
        NoteListKind kind = NoteListKind::bullet;
        bool isChecked = false;
        std::optional<QString> number;  // numbered markers: the digits and their "." or ")"
        bool operator==(const Marker&) const = default;
    };

    static constexpr double cellInsetX = 12;
    static constexpr double cellInsetY = 8;
    static constexpr double smallestStoredWidth = 72;
    static constexpr double naturalWidthMin = 120;
    static constexpr double naturalWidthMax = 320;
    static constexpr double shrinkFloor = 72;
    static constexpr double listGutter = 26;
    static constexpr double rowEdgeTolerance = 6;
    static constexpr double checkboxSize = 15;
    static constexpr double checkboxHitSlop = 3;
    static constexpr double linkSlop = 2;

    // Measures `table` for `width`; cells of `previous` whose text and alignment did not change
    // keep their display text when the table has the same shape.
    NoteTableLayout(const NoteTable& table, const NoteTableLayout* previous, double width);

    QList<QList<std::shared_ptr<const NoteTableCellText>>> cells;
    QList<QList<std::optional<Marker>>> markers;
    QList<double> columnWidths;
    QList<double> rowHeights;
    QList<double> fittedRowHeights;
    QList<QList<double>> listShifts;
    NoteTable table;  // normalised

    int rowCount() const { return int(rowHeights.size()); }
    int columnCount() const { return int(columnWidths.size()); }

    QSizeF contentSize() const;
    // Indices must be in range.
    QRectF cellRect(int row, int column) const;
    // The cell inset by 12 and 8, moved right (and narrowed) by its list shift.
    QRectF textRect(int row, int column) const;
    QPointF markerAnchor(int row, int column) const;
    QRectF checkboxRect(int row, int column) const;

    std::optional<NoteTableCellPosition> cellAtPoint(QPointF point) const;
    std::optional<NoteTableCellPosition> clampedCellAtPoint(QPointF point) const;
    std::optional<int> rowEdgeNearPoint(QPointF point) const;
    std::optional<NoteTableCellPosition> checkboxCellAtPoint(QPointF point) const;
    std::optional<Url> linkAtPoint(QPointF point) const;
    int characterIndexAtPoint(int row, int column, QPointF point) const;

    // One light picture per row, as wide as the table and as high as the row; none for a table
    // without width or height.
    QList<QImage> printImage() const;

    // The display text and marker of a cell's source text.
    static std::pair<std::shared_ptr<const NoteTableCellText>, std::optional<Marker>>
    cellContent(const QString& cellText, bool isHeader, NoteTable::Alignment alignment);
    // System font, 16 pt.
    static const QFont& defaultCellFont();

private:
    QList<double> rowTops_;     // rows + 1 edges
    QList<double> columnLefts_; // columns + 1 edges
};

}  // namespace quillory
