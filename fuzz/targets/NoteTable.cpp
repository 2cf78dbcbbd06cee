#include "fuzz/FuzzTarget.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteTable.h"

using namespace quillory;

// The table form: pipe rows with their size and alignment comments, and tables pasted as text.
QUILLORY_FUZZ_TARGET(note_table) {
    const QString text = QString::fromUtf8(data);
    for (const QStringView line : QStringView(text).split(u'\n')) {
        (void)NoteMarkdown::tableCells(line);
        (void)NoteMarkdown::tableDelimiterRow(line);
        (void)NoteMarkdown::tableSizeComment(u"column widths", line);
        (void)NoteMarkdown::tableCellAlignmentsComment(line);
    }
    const NoteTable::Grid grid = NoteTable::pastedGrid(text);
    (void)NoteTable::tabSeparatedText(grid);

    for (const NoteBlock& block : NoteMarkdown::parse(text).blocks) {
        const auto* table = block.kind.as<NoteBlockKind::Table>();
        if (!table) continue;
        // Each table alone writes a form that reads back as that one table.
        const NoteDocument again = NoteMarkdown::parse(table->table().markdown());
        if (again.blocks.size() != 1 || again.blocks.front() != block)
            fuzz::fail("note_table", "a table's Markdown reads back different");
        (void)table->table().plainText();
        (void)table->table().pastingCells(grid, 1, 1);
    }
}
