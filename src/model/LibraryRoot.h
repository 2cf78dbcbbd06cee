#pragma once

#include "model/Files.h"

#include <QString>

namespace quillory {

// The per-user folder of the application's own data, created when missing: the library's root
// when no folder is configured. Never a shared folder: its "Trash" must not become the
// desktop's trash.
FileResult<QString> defaultLibraryRoot();
// Where that folder is, without creating it: for those who only read the library.
FileResult<QString> defaultLibraryRootLocation();

}  // namespace quillory
