/*
 * Narrows text to a link in steps: checks on the raw text come first, then parsing, and the web
 * test has the last word.
 */
#include "model/WebUrl.h"

#include "model/Text.h"

#include <QRegularExpression>

namespace quillory {

bool isWebURL(const Url& url) { return url.isWeb(); }

std::optional<Url> webURLFromText(const QString& text, bool allowMissingScheme) {
    QString candidate = text::trimmed(text);
    if (candidate.isEmpty()) return std::nullopt;
    for (const QChar c : candidate)
        if (text::isWhiteSpace(char32_t(c.unicode()))) return std::nullopt;
    // Asking for "://" and not just a colon makes "example.com:8080" count as lacking a scheme.
    static const QRegularExpression schemePrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!schemePrefix.match(candidate).hasMatch()) {
        if (!allowMissingScheme) return std::nullopt;
        candidate.prepend(QStringLiteral("https://"));
    }
    const auto url = Url::parse(candidate);
    if (!url || !isWebURL(*url)) return std::nullopt;
    return url;
}

}  // namespace quillory
