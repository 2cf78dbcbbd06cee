#pragma once

// `releaseNoteBlocks` lives beside the note's blocks, which compare with its help.
#include "model/note/NoteDocument.h"
