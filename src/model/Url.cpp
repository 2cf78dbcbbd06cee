#include "model/Url.h"

namespace quillory {

namespace {

bool isSchemeStart(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isSchemeChar(QChar c) {
    return isSchemeStart(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

qsizetype schemeLength(QStringView text) {
    if (text.isEmpty() || !isSchemeStart(text[0])) return -1;
    qsizetype i = 1;
    while (i < text.size() && isSchemeChar(text[i])) ++i;
    return i < text.size() && text[i] == u':' ? i : -1;
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

std::optional<Url> Url::parse(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // Refuse what a strict URL reader refuses: white space, controls, broken escapes. QUrl's
    // own strict mode also rejects escapes in a host, which are valid and kept as written.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c <= 0x20 || c == 0x7F || QChar::isSpace(c)) return std::nullopt;
        if (c == u'%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return std::nullopt;
        }
    }
    if (!QUrl(text, QUrl::TolerantMode).isValid()) return std::nullopt;
    return Url(text);
}

Url Url::fromLocalFile(const QString& path) {
    return Url(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

std::optional<QString> Url::scheme() const {
    const qsizetype length = schemeLength(text_);
    if (length < 0) return std::nullopt;
    return text_.left(length);
}

std::optional<Url::Authority> Url::authority() const {
    const qsizetype length = schemeLength(text_);
    qsizetype start = length < 0 ? 0 : length + 1;
    if (!QStringView(text_).sliced(start).startsWith(u"//")) return std::nullopt;
    start += 2;
    qsizetype end = start;
    while (end < text_.size() && text_[end] != u'/' && text_[end] != u'?' && text_[end] != u'#') ++end;
    QStringView rest = QStringView(text_).sliced(start, end - start);
    Authority result;
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) {
        const QStringView info = rest.first(at);
        const qsizetype colon = info.indexOf(u':');
        result.user = (colon < 0 ? info : info.first(colon)).toString();
        if (colon >= 0) result.password = info.sliced(colon + 1).toString();
        rest = rest.sliced(at + 1);
    }
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        rest = close < 0 ? rest : rest.first(close + 1);
    } else if (const qsizetype colon = rest.lastIndexOf(u':'); colon >= 0) {
        rest = rest.first(colon);
    }
    result.host = rest.toString();
    return result;
}

std::optional<QString> Url::host() const {
    const auto a = authority();
    if (!a) return std::nullopt;
    return a->host;
}

std::optional<QString> Url::decodedHost() const {
    const auto h = host();
    if (!h) return std::nullopt;
    return QUrl::fromPercentEncoding(h->toUtf8());
}

std::optional<QString> Url::user() const {
    const auto a = authority();
    return a ? a->user : std::nullopt;
}

std::optional<QString> Url::password() const {
    const auto a = authority();
    return a ? a->password : std::nullopt;
}

bool Url::isFile() const {
    const auto s = scheme();
    return s && s->compare(u"file", Qt::CaseInsensitive) == 0;
}

QString Url::localPath() const { return isFile() ? qurl().toLocalFile() : QString(); }

QString percentEncodePath(QStringView text) {
    // Unreserved characters are never encoded by toPercentEncoding; add the rest of the set.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("!$&'()*+,;=:@/")));
}

}  // namespace quillory
