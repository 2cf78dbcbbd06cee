#pragma once

#include "notes/editor/NoteTableSupport.h"

namespace quillory {

// The note tables as the editor sees them: measured layouts, their size and their printed rows.
class InstalledNoteTables final : public NoteTableSupport {
public:
    std::shared_ptr<const NoteTableLayout> layout(const NoteTable& table, const NoteTableLayout* earlier,
                                                  double width) const override;
    QSizeF contentSize(const NoteTableLayout& layout) const override;
    QList<QImage> printImage(const NoteTableLayout& layout) const override;

    // Makes these the editor's tables, shown by the table block; the application does it at start-up.
    static void install();
};

}  // namespace quillory
