#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>

namespace quillory {

// A URL that keeps the text it was made from. QUrl lower-cases the scheme and host and may
// re-encode; stored files, hashes and hosts shown to the user need the text as written,
// so components are read from the original text and QUrl only judges validity.
class Url {
public:
    // None for text that is not a valid URL (spaces, bad escapes, empty text).
    static std::optional<Url> parse(const QString& text);
    static Url fromLocalFile(const QString& path);

    const QString& text() const { return text_; }
    QUrl qurl() const { return QUrl(text_, QUrl::StrictMode); }

    // The scheme as written, without ':'; none when the text has no scheme.
    std::optional<QString> scheme() const;
    // The host as written (percent-encoded form) or decoded; none without an authority.
    std::optional<QString> host() const;
    std::optional<QString> decodedHost() const;
    std::optional<QString> user() const;
    std::optional<QString> password() const;
    bool isFile() const;
    // An http or https URL with a host and no user or password.
    bool isWeb() const;
    // Local path of a file URL (empty for other URLs).
    QString localPath() const;

    bool operator==(const Url&) const = default;

private:
    explicit Url(QString text) : text_(std::move(text)) {}
    struct Authority {
        std::optional<QStringView> user, password;
        QStringView host;
    };
    std::optional<Authority> authority() const;

    QString text_;
};

// Percent-encodes every character outside RFC 3986's path set (unreserved, sub-delimiters,
// ':', '@' and '/') as UTF-8 bytes with upper-case hex digits.
QString percentEncodePath(QStringView text);

}  // namespace quillory
