#pragma once

#include "model/Url.h"

#include <QString>
#include <optional>

namespace quillory {

// True for an http or https URL (scheme in any letter case) with a non-empty host and no
// user name or password: the only links a card, a note or a paste will take.
bool isWebURL(const Url& url);

// A web URL from typed or pasted text: trimmed, refused when white space remains inside;
// without "scheme://" it is refused unless `allowMissingScheme`, which puts "https://" in front.
std::optional<Url> webURLFromText(const QString& text, bool allowMissingScheme);

}  // namespace quillory
