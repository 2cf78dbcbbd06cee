#pragma once

#include "model/Json.h"
#include "model/JsonWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace quillory {

// Content-type identifiers of the files the library keeps.
namespace contenttypes {
inline constexpr char16_t png[] = u"public.png";
inline constexpr char16_t jpeg[] = u"public.jpeg";
inline constexpr char16_t pdf[] = u"com.adobe.pdf";
inline constexpr char16_t mpeg4Movie[] = u"public.mpeg-4";
inline constexpr char16_t quickTimeMovie[] = u"com.apple.quicktime-movie";
inline constexpr char16_t m4vVideo[] = u"com.apple.m4v-video";
}  // namespace contenttypes

// The description of one imported file, stored as "metadata.json" in the file's folder
// Files/<UUID>. The first five fields are fixed at import; the optional ones can change.
struct FileAsset {
    static constexpr char16_t metadataFileName[] = u"metadata.json";

    QUuid id;
    QString originalName;  // the imported file's name, extension included, exactly as given
    QString contentType;   // one of `contenttypes`; other values decode but are not kept
    int pixelWidth = 1;    // upright size as shown
    int pixelHeight = 1;
    std::optional<QString> customName;
    std::optional<int> pageCount;       // PDFs only
    std::optional<QDateTime> importedAt;
    std::optional<double> duration;     // videos only, in seconds
    std::optional<QString> note;

    bool isVideo() const;
    bool isPDF() const;

    // The title shown for the file everywhere.
    QString displayName() const;
    // The name for an exported original: the title and the extension of the content type,
    // made one path component.
    QString fileName() const;

    static std::optional<QString> fileExtension(QStringView contentType);
    // Trims the text and drops one media file extension ("png", "jpg", "jpeg", "pdf", "mp4",
    // "mov", "m4v", in any case).
    static QString stripMediaExtension(QStringView text);
    static const QSet<QString>& videoContentTypes();

    // The text of "metadata.json". Fails, writing nothing, when the duration is not finite.
    json::Result<QByteArray> encode() const;
    void write(JsonWriter& writer) const;
    static json::Result<FileAsset> decode(const QByteArray& json);
    static json::Result<FileAsset> decode(const QJsonObject& object);

    bool operator==(const FileAsset& other) const;
};

}  // namespace quillory
