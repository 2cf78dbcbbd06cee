#pragma once

#include "model/note/NoteDocument.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <memory>

namespace quillory {

// The measured layout of one table at one width. The note tables supply the real one; until they
// are installed, a least layout of one plain line per cell stands in.
class NoteTableLayout {
public:
    virtual ~NoteTableLayout() = default;
    // The sum of the column widths by the sum of the row heights.
    virtual QSizeF contentSize() const = 0;
    // One picture per row, top to bottom, in the light appearance; empty when nothing can be drawn.
    virtual QList<QImage> printImage() const { return {}; }
};

// What the editor needs of the note tables. The application installs the tables' own support;
// the editor never links the tables.
class NoteTableSupport {
public:
    virtual ~NoteTableSupport() = default;
    // The layout of `table` at `width`, measured with the help of an earlier layout of it (if any).
    virtual std::shared_ptr<const NoteTableLayout> layout(const NoteTable& table, const NoteTableLayout* earlier,
                                                          double width) const = 0;

    // The installed support; the least one until another is installed. None restores the least one.
    static const NoteTableSupport& current();
    static void install(std::shared_ptr<const NoteTableSupport> support);
};

// One plain 16-point line per cell: columns as wide as their widest cell plus padding, shrunk
// together when they do not fit the width.
class LeastNoteTableSupport : public NoteTableSupport {
public:
    static constexpr double cellPadding = 8;

    std::shared_ptr<const NoteTableLayout> layout(const NoteTable& table, const NoteTableLayout* earlier,
                                                  double width) const override;
};

}  // namespace quillory
