/*
 * Keeps the one process-wide table support in a function-local static, which shares its ownership
 * until the next install replaces it.
 */
#include "notes/editor/NoteTableSupport.h"

namespace quillory {

namespace {

std::shared_ptr<const NoteTableSupport>& installed() {
    static std::shared_ptr<const NoteTableSupport> support;
    return support;
}

}  // namespace

const NoteTableSupport* NoteTableSupport::current() { return installed().get(); }

void NoteTableSupport::install(std::shared_ptr<const NoteTableSupport> support) { installed() = std::move(support); }

}  // namespace quillory
