#pragma once

#include "model/note/NoteDocument.h"

#include <QString>
#include <QStringView>

namespace quillory {

// Counts one walk over a document's lines for an entry's body (searchBodyWalks).
void countBodyWalk();

// Hands every block's line after the first block's to `line`, in order, as a QStringView or a
// QLatin1StringView: a table's plain text, else its runs' texts as the block holds them. A line
// is valid only during its call.
template <class Line>
void forEachBodyLine(const QList<NoteBlock>& blocks, Line line) {
    countBodyWalk();
    // One buffer for every table of every body this thread goes through; a very long table's
    // room is not kept.
    thread_local QString scratch;
    for (qsizetype i = 1; i < blocks.size(); ++i) {
        const NoteBlock& block = blocks[i];
        if (const auto* table = block.kind.as<NoteBlockKind::Table>()) {
            if (scratch.capacity() > 64 * 1024) scratch = QString();
            scratch.resize(0);
            table->table().appendPlainTextTo(scratch);
            line(QStringView(scratch));
            continue;
        }
        block.runs.visitText(line);
    }
}

}  // namespace quillory
