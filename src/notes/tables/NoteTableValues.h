#pragma once

#include "notes/editor/NoteAttachment.h"

#include <QString>
#include <QUuid>

// The small values the table's views pass between them. Rows count the header as row 0.
namespace quillory {

// A rectangle of cells between two corners, both included. `anchor` stays put when the
// selection is extended; `focus` is the corner that keys, typing and menus act on.
struct NoteTableSelection {
    NoteTableCellPosition anchor;
    NoteTableCellPosition focus;
    bool operator==(const NoteTableSelection&) const = default;
};

// A row or column drag in progress: the line at `from` would land at `to`.
struct NoteTableReorder {
    bool isColumn = false;
    int from = 0;
    int to = 0;
    bool operator==(const NoteTableReorder&) const = default;
};

// One finished move for the drawn table to animate; the id is new for every move, so two equal
// moves in a row are two slides.
struct NoteTableSlide {
    NoteTableReorder moved;
    QUuid id;
    bool operator==(const NoteTableSlide&) const = default;
};

// The open table menu: the cell it was opened for and which menu it is.
struct NoteTableMenu {
    enum class Part { cell, row, column };
    NoteTableCellPosition cell;
    Part part = Part::cell;
    bool operator==(const NoteTableMenu&) const = default;

    // "row 3 0": the part's name, the row and the column; another text is another popover.
    QString identity() const;
};

}  // namespace quillory
