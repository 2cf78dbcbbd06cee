#pragma once

#include "platform/RawValues.h"
#include "storage/PDFMark.h"

namespace quillory {

// The usage event names a mark's kind by its stored text.
template <>
struct RawValues<PDFMarkKind> {
    static constexpr std::array<const char*, 3> values = pdfMarkKindNames;
};

}  // namespace quillory
