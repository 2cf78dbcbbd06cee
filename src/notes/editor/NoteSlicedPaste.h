#pragma once

#include "model/WebUrl.h"
#include "model/note/NoteDocument.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteRelease.h"

#include <QFuture>
#include <QString>
#include <QTextCursor>
#include <optional>
#include <utility>

namespace quillory {

// What a pasted text becomes: Markdown read into blocks, a web address alone, or (neither)
// plain text.
struct NoteEditorController::PastedText {
    std::optional<NoteDocument> document;
    std::optional<Url> link;
};

// A large paste on its way in: read on another thread, then inserted a slice of blocks at a
// time, each slice joining the undo step of the first.
struct NoteEditorController::SlicedPaste {
    static constexpr double sliceTime = 0.015;  // seconds a slice aims at

    int serial = 0;
    int generation = 0;
    QFuture<PastedText> reading;  // valid until taken
    QString text;                 // inserted as it is when it reads as plain text
    QTextCursor selection;        // the selection the paste was asked at, moving with the text
    QList<NoteBlock> blocks;
    qsizetype next = 0;
    QTextCursor end;  // after the last slice
    int caret = 0;    // where the caret waits while slices go in
    NoteTextRange target;
    bool replaces = false;
    int inserted = 0;
    qsizetype sliceCharacters = 0;  // adapted to the time a slice takes
    int historyFrom = -1;           // the undo step count before the first slice; -1: slices join one step
    bool isInserting = false;

    void releaseBlocks() { releaseNoteBlocks(std::move(blocks)); }
};

}  // namespace quillory
