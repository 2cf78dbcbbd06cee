#pragma once

#include "model/note/NoteExporter.h"
#include "notes/editor/NotePrinting.h"
#include "window/ContentView.h"

#include <QString>

namespace quillory {

// The open note's printable view and title (ContentViewExport.cpp).
struct ContentView::OpenNotePrint {
    NotePrintView print;
    QString title;
};

}  // namespace quillory
