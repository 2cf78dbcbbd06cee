/*
 * Describes one imported file: its type tests, the names shown and exported for it, and its JSON
 * form. `displayName` cleans the custom or original name with `stripMediaExtension`, and
 * `fileName` builds on that title, adding the extension that `fileExtension` finds for the content
 * type. That table also decides which types the library keeps, since a type without an entry has
 * no extension. `write` and `decode` have to use the same keys.
 */
#include "storage/FileAsset.h"

#include "model/Dates.h"
#include "model/Text.h"
#include "model/space/SpaceCoding.h"
#include "storage/LibraryFolders.h"

#include <array>
#include <utility>

namespace quillory {

namespace {

// In this order: the first identifier that matches gives its extension.
constexpr std::array<std::pair<QStringView, QStringView>, 6> storedExtensions{{
    {contenttypes::png, u"png"},
    {contenttypes::jpeg, u"jpg"},
    {contenttypes::pdf, u"pdf"},
    {contenttypes::mpeg4Movie, u"mp4"},
    {contenttypes::quickTimeMovie, u"mov"},
    {contenttypes::m4vVideo, u"m4v"},
}};

// Position of the dot before the last name's extension, or -1. A dot that starts the last
// name ("."-files) is part of the name, not an extension's.
qsizetype extensionDot(QStringView path) {
    // Without a slash `lastIndexOf` gives -1, so the name starts at 0. For "photo.png" the dot is
    // at 5 and is returned; for "a.b/c" the name starts at 4, after the dot, and the result is -1.
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > nameStart ? dot : -1;
}

// A title made one path component: separators and control characters become "-".
QString asFileNameComponent(const QString& name) {
    // Works on a copy, so "Q1/Q2" becomes "Q1-Q2" and the caller's title stays as it was.
    QString component = name;
    for (QChar& c : component)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'-';
    return component;
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const QSet<QString>& FileAsset::videoContentTypes() {
    static const QSet<QString> types{QStringView(contenttypes::mpeg4Movie).toString(),
                                     QStringView(contenttypes::quickTimeMovie).toString(),
                                     QStringView(contenttypes::m4vVideo).toString()};
    return types;
}

bool FileAsset::isVideo() const { return videoContentTypes().contains(contentType); }

bool FileAsset::isPDF() const { return contentType == QStringView(contenttypes::pdf); }

// An empty answer means the library does not keep this type; the match is exact, including case.
std::optional<QString> FileAsset::fileExtension(QStringView contentType) {
    for (const auto& [type, extension] : storedExtensions)
        if (type == contentType) return extension.toString();
    return std::nullopt;
}

// Trims again after the cut, so "Trip .PNG" gives "Trip". Only the last extension goes:
// "a.png.jpg" becomes "a.png". Other endings stay, and so does a name that is nothing but ".png".
QString FileAsset::stripMediaExtension(QStringView text) {
    static const QSet<QString> media{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("pdf"), QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    QString name = text::trimmed(text);
    if (const qsizetype dot = extensionDot(name); dot >= 0 && media.contains(name.sliced(dot + 1).toLower()))
        name.truncate(dot);
    return text::trimmed(name);
}

QString FileAsset::displayName() const {
    // A custom name replaces the original one even when nothing is left of it after stripping; the
    // result is then the "Untitled" text for the type, not the original name.
    const QString name = stripMediaExtension(customName.value_or(originalName));
    if (!name.isEmpty()) return name;
    if (isPDF()) return QStringLiteral("Untitled PDF");
    if (isVideo()) return QStringLiteral("Untitled video");
    return QStringLiteral("Untitled image");
}

QString FileAsset::fileName() const {
    const QString name = asFileNameComponent(displayName());
    const auto extension = fileExtension(contentType);
    // The added extension also makes a title such as ".." an ordinary name, here "...pdf".
    if (extension) return name + u'.' + *extension;
    // Only a type the library does not keep comes here; its name must still stay inside a folder.
    if (!LibraryFolders::isPlainFileName(name)) return QStringLiteral("Untitled");
    return name;
}

json::Result<QByteArray> FileAsset::encode() const {
    JsonWriter writer;
    write(writer);
    return writer.finish();
}

void FileAsset::write(JsonWriter& writer) const {
    writer.beginObject()
        .field(u"id", id)
        .field(u"originalName", originalName)
        .field(u"contentType", contentType)
        .field(u"pixelWidth", pixelWidth)
        .field(u"pixelHeight", pixelHeight)
        .field(u"customName", customName)
        .field(u"pageCount", pageCount);
    // The date is converted by `dates::referenceSeconds`, unlike the ISO text in a trash record,
    // and the key is left out when there is no date.
    if (importedAt) writer.field(u"importedAt", dates::referenceSeconds(*importedAt));
    writer.field(u"duration", duration).field(u"note", note).endObject();
}

json::Result<FileAsset> FileAsset::decode(const QByteArray& json) {
    const auto object = json::parseObject(json);
    if (!object) return std::unexpected(object.error());
    return decode(*object);
}

// Checks presence and JSON type only. An unknown content type or a width of 0 passes here, and
// `FileAssetStorage::loadAssets` filters those out.
json::Result<FileAsset> FileAsset::decode(const QJsonObject& object) {
    FileAsset asset;
    json::FieldCollector fields;
    const auto take = [&](auto result, auto& member) { fields.take(std::move(result), member); };
    take(json::required<QUuid>(object, QStringLiteral("id")), asset.id);
    take(json::required<QString>(object, QStringLiteral("originalName")), asset.originalName);
    take(json::required<QString>(object, QStringLiteral("contentType")), asset.contentType);
    take(json::required<int>(object, QStringLiteral("pixelWidth")), asset.pixelWidth);
    take(json::required<int>(object, QStringLiteral("pixelHeight")), asset.pixelHeight);
    take(json::optional<QString>(object, QStringLiteral("customName")), asset.customName);
    take(json::optional<int>(object, QStringLiteral("pageCount")), asset.pageCount);
    take(json::optional<QDateTime>(object, QStringLiteral("importedAt")), asset.importedAt);
    take(json::optional<double>(object, QStringLiteral("duration")), asset.duration);
    take(json::optional<QString>(object, QStringLiteral("note")), asset.note);
    if (fields.failed()) return std::unexpected(*fields.error());
    return asset;
}

bool FileAsset::operator==(const FileAsset& other) const {
    // Texts compare as canonically equivalent, like every text of the library's records.
    using spacecoding::sameText;
    // The content type, numbers and date have to match exactly; an absent optional equals only
    // another absent one.
    return id == other.id && sameText(originalName, other.originalName) &&
           contentType == other.contentType && pixelWidth == other.pixelWidth && pixelHeight == other.pixelHeight &&
           sameText(customName, other.customName) && pageCount == other.pageCount && importedAt == other.importedAt &&
           duration == other.duration && sameText(note, other.note);
}

}  // namespace quillory
