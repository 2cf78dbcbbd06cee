/*
 * Puts copied cards on a pasteboard as JSON under a private type, reads them back, and sorts an
 * ordinary paste into one kind of content. Card and ordinary content are separate calls: read
 * never looks for the card type, so a paste that may hold cards needs readCards as well.
 */
#include "model/space/SpaceClipboard.h"

#include "model/Text.h"
#include "model/WebUrl.h"

namespace quillory::SpaceClipboard {

json::Result<void> writeCards(Pasteboard& pasteboard, const SpaceCardCopy& copy) {
    const auto json = copy.encode();
    if (!json) return std::unexpected(json.error());
    pasteboard.clearContents();
    pasteboard.setData(QString::fromUtf16(cardsType), *json);
    return {};
}

std::optional<SpaceCardCopy> readCards(const Pasteboard& pasteboard) {
    const auto bytes = pasteboard.data(QString::fromUtf16(cardsType));
    if (!bytes) return std::nullopt;
    auto copy = SpaceCardCopy::decode(*bytes);
    if (!copy) return std::nullopt;
    return std::move(*copy);
}

std::optional<Content> read(const Pasteboard& pasteboard) {
    if (QList<Url> files = pasteboard.urls(true); !files.isEmpty()) return Content{Content::Files{std::move(files)}};
    for (const Url& url : pasteboard.urls(false))
        if (isWebURL(url)) return Content{Content::Link{url}};
    if (const auto string = pasteboard.string()) {
        // Trimming comes first, so surrounding white space does not count towards the limit. Text
        // of white space alone falls through to the image.
        const QString trimmed = text::trimmed(*string);
        if (!trimmed.isEmpty()) {
            if (auto url = webURLFromText(trimmed, false)) return Content{Content::Link{*url}};
            return Content{Content::Text{text::graphemePrefix(trimmed, textLimit)}};
        }
    }
    if (auto png = pngDataFromPasteboard(pasteboard)) return Content{Content::Image{std::move(*png)}};
    return std::nullopt;
}

}  // namespace quillory::SpaceClipboard
