/*
 * Turns notes into Markdown files under `directory`, with the pictures of each copied next to its
 * text. A document without pictures becomes a single file; one with pictures gets a new folder
 * holding an `assets` folder and a text file of the folder's own name. Titles and picture file
 * names first pass through `cleanName`, then get a number where the name is taken. The same map
 * from picture id to asset name drives both the copying and the references in the text, so the two
 * cannot disagree. The text is made by rendering adapted blocks to Markdown and then replacing the
 * internal picture references in the result.
 */
#include "model/note/NoteExporter.h"

#include "model/Text.h"
#include "model/Url.h"
#include "model/Uuid.h"
#include "model/note/NoteLinks.h"
#include "model/note/NoteMarkdown.h"

#include <QDir>
#include <QSet>

namespace quillory {

namespace {

// Counted in graphemes, whereas the limit below counts UTF-8 bytes; whichever is reached first
// ends the name. 80 Latin letters fit, but of a title in three-byte characters only 79 do: 79 take
// 237 bytes, and one more would make 240, over 239.
constexpr qsizetype nameCharacterLimit = 80;
// 255 bytes per name on Linux, less room for " 99999" and an extension such as ".pdf".
constexpr qsizetype nameByteLimit = 255 - 16;

const QString unavailableImage = QStringLiteral("*[image unavailable]*");

bool isRefusedInNames(char32_t c) {
    switch (c) {
    case U'/': case U'\\': case U':': case U'*': case U'?': case U'"': case U'<': case U'>': case U'|':
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        break;
    }
    // Catches the remaining control characters and invisible ones such as direction marks. U+2028
    // and U+2029 have separator categories of their own, so the switch has to name them.
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isTrimmedFromNames(QChar c) { return c == u'.' || c == u'\t' || c.category() == QChar::Separator_Space; }

// Gives a name without extension or number; callers add those within the bytes they held back.
// "Q1: Plan/Draft" becomes "Q1 Plan Draft", and a title with nothing usable, such as "...",
// becomes `fallback`, which is returned as it is.
QString cleanName(const QString& title, const QString& fallback, qsizetype byteLimit) {
    // Refused characters become spaces, then every run of white space becomes one space.
    QString collapsed;
    bool pendingSpace = false;
    for (char32_t c : title.toUcs4()) {
        if (isRefusedInNames(c) || text::isWhiteSpace(c)) {
            // Stays false while nothing has been kept, so leading white space vanishes; a space
            // still pending at the end is never written.
            pendingSpace = !collapsed.isEmpty();
            continue;
        }
        if (pendingSpace) collapsed.append(u' ');
        pendingSpace = false;
        collapsed.append(QString::fromUcs4(&c, 1));
    }

    QString cut;
    qsizetype characters = 0, bytes = 0;
    text::forEachGrapheme(collapsed, [&](QStringView grapheme) {
        const qsizetype size = grapheme.toUtf8().size();
        // Tested before appending, so a grapheme goes in whole or not at all and no character is
        // cut in the middle of its bytes.
        if (characters == nameCharacterLimit || bytes + size > byteLimit) return false;
        cut.append(grapheme);
        ++characters;
        bytes += size;
        return true;
    });

    // Trimmed only after the cut, since cutting can itself leave a space or dot at the end. Taking
    // leading dots off also keeps the name from being hidden on Linux.
    qsizetype start = 0, end = cut.size();
    while (start < end && isTrimmedFromNames(cut.at(start))) ++start;
    while (end > start && isTrimmedFromNames(cut.at(end - 1))) --end;
    if (start == end) return fallback;
    return cut.mid(start, end - start);
}

// "Plan", "Plan 2", "Plan 3"… with the suffix after the number; the first for which `isFree` holds.
template <class IsFree>
QString numberedName(const QString& base, const QString& suffix, IsFree isFree) {
    if (isFree(base + suffix)) return base + suffix;
    for (int n = 2;; ++n) {
        const QString name = base + u' ' + QString::number(n) + suffix;
        if (isFree(name)) return name;
    }
}

struct NameParts {
    QString stem;
    QString extension;  // empty when the last path component has none
};
NameParts nameParts(const QString& filename) {
    const QString last = filename.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // -1 means no dot, 0 a name such as ".hidden"; both count as having no extension. Otherwise
    // the stem keeps any folder part: "photos/cat.jpeg" gives "photos/cat" and "jpeg", and
    // `cleanName` later turns the slash into a space.
    if (dot <= 0) return {filename, {}};
    const QString extension = last.mid(dot + 1);
    return {filename.left(filename.size() - extension.size() - 1), extension};
}

// Makes a new folder in `directory` named `base`, "base 2"…; never one that already exists,
// so a failed export can remove it again without touching anything else.
FileResult<QString> makeDocumentFolder(const QString& directory, const QString& base) {
    if (auto made = files::createFolder(directory); !made) return std::unexpected(made.error());
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : base + u' ' + QString::number(n);
        const QString path = directory + u'/' + name;
        if (files::exists(path)) continue;
        // `mkdir` fails on a folder that already exists, so success proves that this call made it.
        // The check after a failure tells a name just taken, where the next number is tried, from
        // a real error, which would otherwise loop forever.
        if (QDir().mkdir(path)) return name;
        if (files::exists(path)) continue;  // made by someone else in the meantime
        return std::unexpected(FileError{FileError::writeNoPermission, path + QStringLiteral(": Could not create the folder")});
    }
}

QString assetReference(const QString& name) {
    QString encoded = percentEncodePath(name);
    // A bare parenthesis could end the Markdown link target early, so "(1)" is written as
    // "%281%29".
    encoded.replace(u'(', QStringLiteral("%28")).replace(u')', QStringLiteral("%29"));
    return QStringLiteral("assets/") + encoded;
}

}  // namespace

QString exportFileName(const QString& title, const QString& fallback) { return cleanName(title, fallback, nameByteLimit); }

// Works in order and stops at the first error; documents exported before it stay on disk. Each one
// sees the files of those before it, so two picture-less notes titled "Plan" become "Plan.md" and
// "Plan 2.md".
FileResult<QStringList> NoteExporter::exportAll(const QList<ExportDocument>& documents) const {
    QStringList paths;
    for (const ExportDocument& document : documents) {
        auto path = exportDocument(document);
        if (!path) return std::unexpected(path.error());
        paths.append(*path);
    }
    return paths;
}

FileResult<QString> NoteExporter::exportDocument(const ExportDocument& document) const {
    const QString base = exportFileName(document.title, QStringLiteral("Untitled"));

    if (document.images.isEmpty()) {
        const QString name = numberedName(base, QStringLiteral(".md"),
                                          [&](const QString& n) { return !files::exists(directory + u'/' + n); });
        const QString path = directory + u'/' + name;
        if (auto written = files::writeNew(path, exportMarkdown(document.document, {}).toUtf8()); !written)
            return std::unexpected(written.error());
        return path;
    }

    const auto folderName = makeDocumentFolder(directory, base);
    if (!folderName) return std::unexpected(folderName.error());
    const QString folder = directory + u'/' + *folderName;
    const QString assets = folder + QStringLiteral("/assets");
    if (auto made = files::createFolder(assets); !made) return std::unexpected(made.error());

    // For a failed copy or text write: takes away the folder with whatever was copied so far. The
    // removal's own result is dropped, so the caller gets the error that stopped the export.
    const auto failed = [&](const FileError& error) -> FileResult<QString> {
        (void)files::remove(folder);
        return std::unexpected(error);
    };
    const QHash<QUuid, QString> names = assetFileNames(document.images);
    QSet<QUuid> copied;
    for (const ExportDocument::Image& image : document.images) {
        if (copied.contains(image.id)) continue;  // a picture listed twice is copied once
        copied.insert(image.id);
        if (auto done = files::copy(image.source, assets + u'/' + names.value(image.id)); !done) return failed(done.error());
    }
    const QString text = exportMarkdown(document.document, names);
    if (auto written = files::writeNew(folder + u'/' + *folderName + QStringLiteral(".md"), text.toUtf8()); !written)
        return failed(written.error());
    return folder;
}

// The first entry for an id decides its name, just as the copy loop uses the first entry's source.
// Names are compared in lower case because some file systems ignore case: after "Photo.jpg",
// "photo.JPG" becomes "photo 2.JPG".
QHash<QUuid, QString> NoteExporter::assetFileNames(const QList<ExportDocument::Image>& images) {
    QHash<QUuid, QString> names;
    QSet<QString> taken;
    for (const ExportDocument::Image& image : images) {
        if (names.contains(image.id)) continue;
        const NameParts parts = nameParts(image.filename);
        const QString suffix = parts.extension.isEmpty() ? QString() : u'.' + parts.extension;
        // The stem gets what the suffix leaves, 235 bytes for ".png". The floor of 16 keeps a very
        // long extension from using up the limit, which would turn every such stem into the
        // fallback.
        const qsizetype byteLimit = std::max<qsizetype>(16, nameByteLimit - suffix.toUtf8().size());
        const QString stem = cleanName(parts.stem, QStringLiteral("Image"), byteLimit);
        const QString name = numberedName(stem, suffix, [&](const QString& n) { return !taken.contains(n.toLower()); });
        taken.insert(name.toLower());
        names.insert(image.id, name);
    }
    return names;
}

// Adapts copies of the blocks for other programs, leaving the document as it was. Paragraphs of
// nothing but white space are dropped, and code blocks pass through unchanged.
QList<NoteBlock> NoteExporter::exportBlocks(const NoteDocument& document) {
    QList<NoteBlock> result;
    for (NoteBlock block : document.blocks) {
        if (block.kind.is<NoteBlockKind::Paragraph>() && text::trimmed(block.plainText()).isEmpty()) continue;
        if (block.kind.is<NoteBlockKind::CodeBlock>()) {
            result.append(std::move(block));
            continue;
        }
        QList<NoteRun> runs = block.runs;
        for (NoteRun& run : runs) {
            // A Markdown heading ends with its line, so a line separator inside one would push the
            // rest of it out of the heading.
            if (block.kind.is<NoteBlockKind::Heading>()) run.text.replace(QChar(0x2028), u' ');
            if (!run.link || !isNoteLinkURL(*run.link)) continue;
            // Other programs know no note links; the linked title stays readable.
            run.text = QStringLiteral("[[") + run.text + QStringLiteral("]]");
            run.link.reset();
            run.style = run.style.subtracting(NoteInlineStyle::code);
        }
        block.runs = runs;
        result.append(std::move(block));
    }
    return result;
}

QString NoteExporter::exportMarkdown(const NoteDocument& document, const QHash<QUuid, QString>& assetNames) {
    const QString markdown = NoteMarkdown::markdown(NoteDocument{exportBlocks(document)});
    QString result;
    // End of the last reference handled. The text between it and the next match is copied
    // unchanged, and the remainder follows after the loop.
    qsizetype carried = 0;
    for (auto it = imageReferencePattern().globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result.append(QStringView(markdown).mid(carried, match.capturedStart(0) - carried));
        carried = match.capturedEnd(0);
        const auto id = uuid::parse(match.capturedView(2));
        // An id that does not parse and one without an asset both end up at `constEnd`. With the
        // empty map of a picture-less export, every reference therefore becomes the unavailable
        // text.
        const auto name = id ? assetNames.constFind(*id) : assetNames.constEnd();
        if (name == assetNames.constEnd()) {
            result.append(unavailableImage);
            continue;
        }
        result.append(QStringLiteral("![")).append(match.capturedView(1)).append(QStringLiteral("](")).append(assetReference(*name)).append(u')');
    }
    result.append(QStringView(markdown).mid(carried));
    return result;
}

// Group 1 is the alt text, group 2 the id. A backslash takes the next character with it, so the
// alt text in `![a\]b](` runs on past the escaped bracket; it is written back still escaped. The
// optional width is matched but not captured, which drops it from the export.
const QRegularExpression& NoteExporter::imageReferencePattern() {
    static const QRegularExpression shared = [] {
        QRegularExpression e(QStringLiteral(R"(!\[((?:\\.|[^\]\\])*)\]\()") + QStringLiteral("quillory-file") +
                             QStringLiteral(R"(://([0-9A-Fa-f-]{36})(?:\?width=\d+)?\))"));
        e.optimize();  // compile now, so threads only ever read it
        return e;
    }();
    return shared;
}

}  // namespace quillory
