#include "notes/editor/NoteMedia.h"

namespace quillory {

std::optional<NoteMedia> NoteMedia::of(const NoteBlockKind& kind) {
    if (const auto* image = kind.as<NoteBlockKind::Image>()) return NoteMedia{Image{image->fileID, image->alt}};
    if (const auto* card = kind.as<NoteBlockKind::LinkCard>()) return NoteMedia{LinkCard{card->url}};
    if (const auto* table = kind.as<NoteBlockKind::Table>()) return NoteMedia{Table{table->table}};
    if (kind.is<NoteBlockKind::Divider>()) return NoteMedia{Divider{}};
    return std::nullopt;
}

NoteBlockKind NoteMedia::blockKind(std::optional<double> imageWidth) const {
    if (const auto* image = as<Image>()) return NoteBlockKind::image(image->fileID, image->alt, imageWidth);
    if (const auto* card = as<LinkCard>()) return NoteBlockKind::linkCard(card->url);
    if (const auto* table = as<Table>()) return NoteBlockKind::table(table->table);
    return NoteBlockKind::divider();
}

}  // namespace quillory
