#include "model/Url.h"

#include <algorithm>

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

// A host name of plain labels: letters, digits and inner hyphens, at most 63 a label, with a
// letter in the last one (so it is never read as an address of digits).
bool isPlainHostName(QStringView host) {
    if (host.isEmpty() || host.size() > 253) return false;
    qsizetype labelStart = 0;
    bool letterInLabel = false;
    for (qsizetype i = 0; i <= host.size(); ++i) {
        const char16_t c = i < host.size() ? host[i].unicode() : u'.';
        if (c == u'.') {
            const qsizetype length = i - labelStart;
            if (length == 0 || length > 63 || host[labelStart] == u'-' || host[i - 1] == u'-') return false;
            if (i == host.size() && !letterInLabel) return false;
            labelStart = i + 1;
            letterInLabel = false;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            letterInLabel = true;
        } else if (c == u'-') {
            // Two hyphens in a row mark an encoded label; those are left to the full reader.
            if (i > labelStart && host[i - 1] == u'-') return false;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// Whether `text`, already free of white space, controls and broken escapes, is a URL the
// platform's reader accepts, decided without it for the common shape: printable ASCII, a
// scheme, and either no authority or one of a plain host name with an optional port. False
// means "not decided here", never "invalid".
bool isPlainValidURL(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() > 0x7E) return false;
    const qsizetype scheme = schemeLength(text);
    if (scheme < 0) return false;
    const QStringView rest = text.sliced(scheme + 1);
    // Without an authority, any path, query and fragment is read (and re-encoded) as it is.
    if (!rest.startsWith(u"//")) return true;
    qsizetype end = 2;
    while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#') ++end;
    QStringView authority = rest.sliced(2, end - 2);
    if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
        const QStringView port = authority.sliced(colon + 1);
        if (port.isEmpty() || port.size() > 5) return false;
        int value = 0;
        for (const QChar digit : port) {
            if (digit < u'0' || digit > u'9') return false;
            value = value * 10 + (digit.unicode() - u'0');
        }
        if (value > 65535) return false;
        authority = authority.first(colon);
    }
    return isPlainHostName(authority);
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
    if (!isPlainValidURL(text) && !QUrl(text, QUrl::TolerantMode).isValid()) return std::nullopt;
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
        result.user = colon < 0 ? info : info.first(colon);
        if (colon >= 0) result.password = info.sliced(colon + 1);
        rest = rest.sliced(at + 1);
    }
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        rest = close < 0 ? rest : rest.first(close + 1);
    } else if (const qsizetype colon = rest.lastIndexOf(u':'); colon >= 0) {
        rest = rest.first(colon);
    }
    result.host = rest;
    return result;
}

std::optional<QString> Url::host() const {
    const auto a = authority();
    if (!a) return std::nullopt;
    return a->host.toString();
}

std::optional<QString> Url::decodedHost() const {
    const auto h = host();
    if (!h) return std::nullopt;
    return QUrl::fromPercentEncoding(h->toUtf8());
}

std::optional<QString> Url::user() const {
    const auto a = authority();
    if (!a || !a->user) return std::nullopt;
    return a->user->toString();
}

std::optional<QString> Url::password() const {
    const auto a = authority();
    if (!a || !a->password) return std::nullopt;
    return a->password->toString();
}

bool Url::isWeb() const {
    const qsizetype length = schemeLength(text_);
    const QStringView scheme = QStringView(text_).first(std::max<qsizetype>(length, 0));
    if (scheme.compare(u"http", Qt::CaseInsensitive) != 0 && scheme.compare(u"https", Qt::CaseInsensitive) != 0)
        return false;
    const auto a = authority();
    return a && !a->host.isEmpty() && !a->user && !a->password;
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
