/*
 * Finds a page's title, icon and preview image by scanning its text from tag to tag, without
 * building a document tree. The bytes are first decoded to text; then parseLinkPage walks the
 * head, with readTag splitting each tag into name and attributes, and collects candidates. Only
 * after the walk are they ranked and resolved to full addresses, so the order of tags such as
 * <base> and <link> does not matter. Input cut off in mid-tag ends the walk, and what was found so
 * far still counts.
 */
#include "platform/LinkPageParser.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace quillory {

namespace {

// Where a page states its charset, it does so within its first bytes.
constexpr qsizetype charsetWindow = 4096;

// Tries the byte order mark, then the charset of the Content-Type header, then that of a meta tag,
// and falls back to UTF-8. A header of text/html; charset="UTF-8" yields "utf-8", and the meta tag
// is not looked at.
QString decodePage(const QByteArray& html, const QByteArray& contentType) {
    if (const auto bom = QStringConverter::encodingForData(html)) return QStringDecoder(*bom).decode(html);
    static const QRegularExpression headerCharset(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9_:.\-]+))"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression metaCharset(
        QStringLiteral(R"(<meta[^>]*charset\s*=\s*["']?([A-Za-z0-9_:.\-]+))"), QRegularExpression::CaseInsensitiveOption);
    QString charset = headerCharset.match(QString::fromLatin1(contentType)).captured(1).toLower();
    // Latin-1 maps each byte to one character, so the ASCII letters of a meta tag can be searched
    // before the charset is known.
    if (charset.isEmpty()) charset = metaCharset.match(QString::fromLatin1(html.left(charsetWindow))).captured(1).toLower();
    static const QStringList latin = {QStringLiteral("iso-8859-1"), QStringLiteral("latin1"), QStringLiteral("windows-1252"),
                                      QStringLiteral("cp1252"), QStringLiteral("us-ascii"), QStringLiteral("ascii")};
    if (latin.contains(charset)) return QString::fromLatin1(html);
    QStringDecoder decoder(charset.toLatin1().constData());
    // An unknown charset name leaves the decoder invalid, and the page is read as UTF-8.
    if (!charset.isEmpty() && decoder.isValid()) return decoder.decode(html);
    return QString::fromUtf8(html);
}

// Decodes in a single pass, so replaced text is not decoded again: "&amp;lt;" becomes "&lt;", not
// "<". The closing semicolon is required, which leaves a query such as "?a=1&copy=2" intact.
QString decodeEntities(const QString& text) {
    if (!text.contains(u'&')) return text;
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},         {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},       {QStringLiteral("nbsp"), QStringLiteral("\u00A0")},
        {QStringLiteral("ndash"), QStringLiteral("\u2013")}, {QStringLiteral("mdash"), QStringLiteral("\u2014")},
        {QStringLiteral("lsquo"), QStringLiteral("\u2018")}, {QStringLiteral("rsquo"), QStringLiteral("\u2019")},
        {QStringLiteral("ldquo"), QStringLiteral("\u201C")}, {QStringLiteral("rdquo"), QStringLiteral("\u201D")},
        {QStringLiteral("hellip"), QStringLiteral("\u2026")}, {QStringLiteral("middot"), QStringLiteral("\u00B7")},
        {QStringLiteral("copy"), QStringLiteral("\u00A9")},  {QStringLiteral("reg"), QStringLiteral("\u00AE")},
        {QStringLiteral("trade"), QStringLiteral("\u2122")},
    };
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"));
    QString result;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QString name = match.captured(1);
        QString replacement;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Zero, values past 0x10FFFF and the surrogates are not characters; "&#0;" stays as
            // written.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t scalar = code;
                replacement = QString::fromUcs4(&scalar, 1);
            }
        } else {
            replacement = named.value(name.toLower());
        }
        // Leaves last where it was, so an unknown entity is copied with the text before the next
        // known one: in "a &foo; &amp;" the slice "a &foo; " goes first, then "&".
        if (replacement.isEmpty()) continue;
        result += QStringView(text).sliced(last, match.capturedStart() - last);
        result += replacement;
        last = match.capturedEnd();
    }
    return result + text.sliced(last);
}

// The pattern lists ASCII white space only, so a no-break space inside the text survives;
// trimmed() removes one at either end.
QString collapsed(const QString& text) {
    static const QRegularExpression spaces(QStringLiteral("[ \\t\\n\\r\\f]+"));
    return QString(text).replace(spaces, QStringLiteral(" ")).trimmed();
}

bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_';
}

// One start or end tag with its attributes (names lower-case, values with entities decoded).
struct Tag {
    QString name;  // lower-case
    bool closing = false;
    QHash<QString, QString> attributes;
    qsizetype end = -1;  // just past '>'; -1 when the text ends inside the tag
};

// Expects start at the '<'. Quoted values are skipped as a whole, so a '>' inside quotes does not
// end the tag.
Tag readTag(const QString& text, qsizetype start) {
    Tag tag;
    qsizetype i = start + 1;
    if (i < text.size() && text[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < text.size() && isNameCharacter(text[i])) ++i;
    tag.name = text.mid(nameStart, i - nameStart).toLower();
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'>') {
            tag.end = i + 1;
            return tag;
        }
        if (c.isSpace() || c == u'/') {
            ++i;
            continue;
        }
        // Here the character is not '>', a slash or white space, so either the key takes it or,
        // for a stray '=', the branch below does; the loop moves on in both cases.
        const qsizetype keyStart = i;
        while (i < text.size() && !text[i].isSpace() && text[i] != u'=' && text[i] != u'>' && text[i] != u'/') ++i;
        const QString key = text.mid(keyStart, i - keyStart).toLower();
        while (i < text.size() && text[i].isSpace()) ++i;
        QString value;
        if (i < text.size() && text[i] == u'=') {
            ++i;
            while (i < text.size() && text[i].isSpace()) ++i;
            if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
                const qsizetype close = text.indexOf(text[i], i + 1);
                // An open quote without its partner leaves end at -1, which stops the caller.
                if (close < 0) return tag;
                value = text.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                // Unlike a key, an unquoted value may contain slashes: href=/a.png gives "/a.png".
                const qsizetype valueStart = i;
                while (i < text.size() && !text[i].isSpace() && text[i] != u'>') ++i;
                value = text.mid(valueStart, i - valueStart);
            }
        }
        // The first of two equal attributes wins; one without a value is stored with an empty one.
        if (!key.isEmpty() && !tag.attributes.contains(key)) tag.attributes.insert(key, decodeEntities(value));
    }
    return tag;
}

// The declared size of an icon link: its largest "WxH" in `sizes`, "any" counting as large.
int declaredSize(const QString& sizes) {
    int best = 0;
    for (const QString& size : sizes.split(u' ', Qt::SkipEmptyParts)) {
        if (size.compare(u"any", Qt::CaseInsensitive) == 0) return 1024;
        // Takes the width alone: "16x16 48x32" gives 48. A part that is not a number counts as 0.
        best = std::max(best, size.section(u'x', 0, 0, QString::SectionCaseInsensitiveSeps).toInt());
    }
    return best;
}

}  // namespace

// Shared by the fetcher, for the first address and each redirect, and by the parser for links
// found in a page. A relative address fails for want of a scheme, and one carrying a user name or
// password is refused.
bool isFetchableURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
           url.userName().isEmpty() && url.password().isEmpty();
}

LinkPageInfo parseLinkPage(const QByteArray& html, const QByteArray& contentType, const QUrl& pageURL) {
    static const QStringList titleKeys = {QStringLiteral("og:title"), QStringLiteral("twitter:title")};
    static const QStringList imageKeys = {QStringLiteral("og:image"), QStringLiteral("og:image:secure_url"),
                                          QStringLiteral("og:image:url"), QStringLiteral("twitter:image"),
                                          QStringLiteral("twitter:image:src")};
    const QString text = decodePage(html, contentType);
    std::optional<QString> documentTitle, baseHref;
    QHash<QString, QString> metas;  // the first content of each wanted key
    struct Icon {
        QString href;
        int rank;
    };
    QList<Icon> icons;

    qsizetype i = 0;
    while ((i = text.indexOf(u'<', i)) >= 0) {
        if (QStringView(text).sliced(i).startsWith(u"<!--")) {
            const qsizetype close = text.indexOf(QStringLiteral("-->"), i + 4);
            if (close < 0) break;
            i = close + 3;
            continue;
        }
        const Tag tag = readTag(text, i);
        if (tag.end < 0) break;
        // A doctype or a lone '<' has no name. Only the '<' is stepped over, since a real tag may
        // begin before the '>' that readTag found.
        if (tag.name.isEmpty()) {
            ++i;
            continue;
        }
        // The head ends here, so a title inside the body, as in an inline drawing, is not taken
        // for the page's.
        if (tag.name == u"body" || (tag.closing && tag.name == u"head")) break;
        i = tag.end;
        if (tag.closing) continue;
        // Raw text elements: their content holds no tags of the page.
        if (tag.name == u"script" || tag.name == u"style" || tag.name == u"title" || tag.name == u"template") {
            // Scanning resumes at the end tag, which the next round passes over as a closing tag.
            // An unclosed element runs to the end of the text and so ends the scan.
            qsizetype close = text.indexOf(QStringLiteral("</") + tag.name, i, Qt::CaseInsensitive);
            if (close < 0) close = text.size();
            if (tag.name == u"title" && !documentTitle) documentTitle = collapsed(decodeEntities(text.mid(i, close - i)));
            i = close;
        } else if (tag.name == u"meta") {
            // The property attribute goes before name, which is read only when property is absent.
            const QString key = tag.attributes.value(QStringLiteral("property"), tag.attributes.value(QStringLiteral("name"))).toLower();
            const QString content = tag.attributes.value(QStringLiteral("content")).trimmed();
            if ((titleKeys.contains(key) || imageKeys.contains(key)) && !content.isEmpty() && !metas.contains(key))
                metas.insert(key, content);
        } else if (tag.name == u"link") {
            const QStringList rel = tag.attributes.value(QStringLiteral("rel")).toLower().split(u' ', Qt::SkipEmptyParts);
            const QString href = tag.attributes.value(QStringLiteral("href")).trimmed();
            if (href.isEmpty()) continue;
            const int size = declaredSize(tag.attributes.value(QStringLiteral("sizes")));
            // The offset puts touch icons ahead of ordinary ones: a touch icon without sizes ranks
            // 100000, an ordinary icon with "any" 1024.
            if (rel.contains(u"apple-touch-icon") || rel.contains(u"apple-touch-icon-precomposed"))
                icons.append({href, 100'000 + size});
            else if (rel.contains(u"icon"))
                icons.append({href, size});
        } else if (tag.name == u"base" && !baseHref) {
            baseHref = tag.attributes.value(QStringLiteral("href")).trimmed();
        }
    }

    // A relative base is itself resolved against the page: for a page at /a/b.html with base
    // "/static/", the link "i.png" becomes /static/i.png.
    const QUrl base = baseHref && !baseHref->isEmpty() ? pageURL.resolved(QUrl(*baseHref)) : pageURL;
    const auto resolved = [&](const QString& href) -> std::optional<QUrl> {
        const QUrl url = base.resolved(QUrl(href));
        // Drops embedded data: images and other schemes, so that the next candidate gets its turn.
        if (!isFetchableURL(url)) return std::nullopt;
        return url;
    };

    LinkPageInfo info;
    // The order of titleKeys decides, not the order in the page; the <title> element is used only
    // when neither key gives text.
    for (const QString& key : titleKeys) {
        const QString title = collapsed(metas.value(key));
        if (!title.isEmpty()) {
            info.title = title;
            break;
        }
    }
    if (!info.title && documentTitle) info.title = documentTitle;
    for (const QString& key : imageKeys) {
        // The assignment is also the test: an address that cannot be fetched leaves the image
        // empty and the loop tries the next key.
        if (metas.contains(key) && (info.image = resolved(metas.value(key)))) break;
    }
    // A stable sort keeps the page's order among icons of equal rank.
    std::stable_sort(icons.begin(), icons.end(), [](const Icon& a, const Icon& b) { return a.rank > b.rank; });
    for (const Icon& icon : icons) {
        if ((info.icon = resolved(icon.href))) break;
    }
    // The site's own icon, even when <base> points elsewhere.
    if (const QUrl favicon = pageURL.resolved(QUrl(QStringLiteral("/favicon.ico"))); !info.icon && isFetchableURL(favicon))
        info.icon = favicon;
    return info;
}

}  // namespace quillory
