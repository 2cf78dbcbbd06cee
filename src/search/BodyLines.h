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
    QString scratch;  // one buffer for every table
    for (qsizetype i = 1; i < blocks.size(); ++i) {
        const NoteBlock& block = blocks[i];
        if (const auto* table = block.kind.as<NoteBlockKind::Table>()) {
            scratch.resize(0);
            table->table().appendPlainTextTo(scratch);
            line(QStringView(scratch));
            continue;
        }
        block.runs.visitText(line);
    }
}

}  // namespace quillory
