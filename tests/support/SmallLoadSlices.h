#pragma once

#include "notes/editor/NoteEditorController.h"

#include <QScopedValueRollback>

namespace quillory::test {

// While it lives, a long note loads in the smallest slices: a note of a few dozen kilobytes is
// still going in for dozens of turns of the event loop, its slices' seams in every kind of block.
struct SmallLoadSlices {
    QScopedValueRollback<qsizetype> longNote{NoteEditorController::slicedLoadCharacters, 8 * 1024};
    QScopedValueRollback<qsizetype> firstPart{NoteEditorController::firstLoadCharacters, 2 * 1024};
    QScopedValueRollback<double> sliceTime{NoteEditorController::loadSliceTime, 0.0};
};

}  // namespace quillory::test
