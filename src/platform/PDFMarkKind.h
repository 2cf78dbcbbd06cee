#pragma once

#include "platform/RawValues.h"

namespace quillory {

// What a mark in the PDF reader is.
enum class PDFMarkKind { highlight, underline, note };

template <>
struct RawValues<PDFMarkKind> {
    static constexpr std::array<const char*, 3> values{"highlight", "underline", "note"};
};

}  // namespace quillory
