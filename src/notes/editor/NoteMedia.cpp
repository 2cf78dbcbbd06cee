/*
 * Converts between a note's block kind and its media value, leaving an image's width out on the
 * way in and taking it as an argument on the way out.
 */
#include "notes/editor/NoteMedia.h"

namespace quillory {

std::optional<NoteMedia> NoteMedia::of(const NoteBlockKind& kind) {
    if (const auto* image = kind.as<NoteBlockKind::Image>()) return NoteMedia{Image{image->fileID(), image->alt()}};
    if (const auto* card = kind.as<LinkCard>()) return NoteMedia{*card};
    if (const auto* table = kind.as<Table>()) return NoteMedia{*table};
    if (kind.is<Divider>()) return NoteMedia{Divider{}};
    return std::nullopt;
}

NoteBlockKind NoteMedia::blockKind(std::optional<double> imageWidth) const {
    if (const auto* image = as<Image>()) return NoteBlockKind::image(image->fileID, image->alt, imageWidth);
    if (const auto* card = as<LinkCard>()) return {*card};
    if (const auto* table = as<Table>()) return {*table};
    // Only the Divider alternative is left here.
    return {Divider{}};
}

}  // namespace quillory
