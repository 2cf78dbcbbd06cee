#pragma once

#include "model/note/NoteDocument.h"

#include <QList>
#include <QStringList>

namespace quillory::test {

inline NoteTable makeTable(const QStringList& header, const QList<QStringList>& rows = {}) {
    NoteTable table;
    table.header = header;
    table.rows = rows;
    return table.normalized();
}

// Empty cells: every column is 120 wide and every row one line of the default cell font tall.
inline NoteTable emptyTable(int columns, int bodyRows) {
    return makeTable(QStringList(columns), QList<QStringList>(bodyRows, QStringList(columns)));
}

}  // namespace quillory::test
