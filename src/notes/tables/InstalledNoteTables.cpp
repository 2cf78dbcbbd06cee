/*
 * Implements the editor's table interface on top of NoteTableLayout, and registers both that
 * implementation and the block widget in one install call.
 */
#include "notes/tables/InstalledNoteTables.h"

#include "notes/tables/NoteTableBlock.h"
#include "notes/tables/NoteTableLayout.h"

namespace quillory {

// The earlier layout may be null; the new one can take over the texts of unchanged cells from it.
std::shared_ptr<const NoteTableLayout> InstalledNoteTables::layout(const NoteTable& table,
                                                                   const NoteTableLayout* earlier, double width) const {
    return std::make_shared<const NoteTableLayout>(table, earlier, width);
}

QSizeF InstalledNoteTables::contentSize(const NoteTableLayout& layout) const { return layout.contentSize(); }

QList<QImage> InstalledNoteTables::printImage(const NoteTableLayout& layout) const { return layout.printImage(); }

void InstalledNoteTables::install() {
    NoteTableSupport::install(std::make_shared<InstalledNoteTables>());
    NoteTableBlock::install();
}

}  // namespace quillory
