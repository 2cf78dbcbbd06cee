#pragma once

#include "model/note/NoteDocument.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <memory>

namespace quillory {

// The measured layout of one table at one width; the note tables define it. The editor only
// keeps layouts and asks the installed support about them.
class NoteTableLayout;

// What the editor needs of the note tables. The application installs the tables' own support at
// start-up; the editor never links the tables.
class NoteTableSupport {
public:
    virtual ~NoteTableSupport() = default;
    // The layout of `table` at `width`, measured with the help of an earlier layout of it (if any).
    virtual std::shared_ptr<const NoteTableLayout> layout(const NoteTable& table, const NoteTableLayout* earlier,
                                                          double width) const = 0;
    // The sum of the column widths by the sum of the row heights.
    virtual QSizeF contentSize(const NoteTableLayout& layout) const = 0;
    // One picture per row, top to bottom, in the light appearance; empty when nothing can be drawn.
    virtual QList<QImage> printImage(const NoteTableLayout& layout) const = 0;

    // The installed support; none until one is installed, and then tables take no room.
    static const NoteTableSupport* current();
    static void install(std::shared_ptr<const NoteTableSupport> support);
};

}  // namespace quillory
