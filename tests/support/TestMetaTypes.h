#pragma once

// Value types that test files of more than one kind hand to data tables and signal spies,
// declared once here: test files compiled together in one unit may not declare one twice.

#include "model/note/NoteDocument.h"
#include "model/space/SpacePlacement.h"
#include "notes/editor/NoteTextAttributes.h"

#include <QMetaType>

Q_DECLARE_METATYPE(quillory::NoteDocument)
Q_DECLARE_METATYPE(quillory::SpacePlacement)
Q_DECLARE_METATYPE(quillory::NoteParagraphInfo)
