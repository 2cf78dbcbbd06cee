#pragma once

#include "platform/RawValues.h"

namespace quillory {

// A step of the basics checklist; its raw text is sent unchanged in usage events.
enum class BasicsStep {
    note,
    sticky,
    quickSticky,
    title,
    image,
    imageNote,
    color,
    folder,
    pile,
    search,
    space,
};

template <>
struct RawValues<BasicsStep> {
    static constexpr std::array<const char*, 11> values{
        "note", "sticky", "quickSticky", "title", "image", "imageNote",
        "color", "folder", "pile", "search", "space"};
};

}  // namespace quillory
