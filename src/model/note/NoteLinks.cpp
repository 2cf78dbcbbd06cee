/*
 * Turns note ids into link URLs and back, and finds hashtags in text. The id is carried as the
 * URL's host, so reading a link checks the scheme and then parses the host alone. Looking up a tag
 * by position matches the whole text again on each call.
 */
#include "model/note/NoteLinks.h"

#include "model/Uuid.h"

namespace quillory {

namespace {

constexpr QStringView noteLinkScheme = u"quillory-note";

bool holdsLetter(QStringView text) {
    // Goes by code points, as a letter outside the BMP is two surrogates and neither is a letter
    // alone.
    for (const char32_t scalar : text.toUcs4())
        if (QChar::isLetter(scalar)) return true;
    return false;
}

}  // namespace

Url noteLinkURL(const QUuid& noteID) {
    if (auto url = Url::parse(noteLinkScheme.toString() + QStringLiteral("://") + uuid::text(noteID))) return *url;
    return Url::fromLocalFile(QStringLiteral("/"));
}

std::optional<QUuid> noteLinkID(const Url& url) {
    const auto scheme = url.scheme();
    if (!scheme || *scheme != noteLinkScheme) return std::nullopt;
    const auto host = url.decodedHost();
    if (!host) return std::nullopt;
    return uuid::parse(*host);
}

bool isNoteLinkURL(const Url& url) { return noteLinkID(url).has_value(); }

namespace NoteTags {

const QRegularExpression& expression() {
    static const QRegularExpression shared = [] {
        // The lookbehind stops a "#" from opening a tag mid-word or after "/", "&" or another "#":
        // "a#b" and "##b" give none.
        QRegularExpression e(QStringLiteral(R"((?<![\p{L}\p{N}_#/&])#([\p{L}\p{N}_][\p{L}\p{N}_\-]*))"),
                             QRegularExpression::UseUnicodePropertiesOption);
        e.optimize();  // compile now, so threads only ever read it
        return e;
    }();
    return shared;
}

QList<Match> matches(const QString& text) {
    QList<Match> result;
    for (auto it = expression().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        if (!holdsLetter(name)) continue;
        result.append({m.capturedStart(0), m.capturedLength(0), name});
    }
    return result;
}

std::optional<QString> tag(qsizetype location, const QString& text) {
    // The end is exclusive: "#ab" at 3 holds 3 to 5, not 6.
    for (const Match& m : matches(text))
        if (location >= m.location && location < m.location + m.length) return m.name;
    return std::nullopt;
}

}  // namespace NoteTags

}  // namespace quillory
