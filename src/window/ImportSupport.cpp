#include "window/ImportSupport.h"

#include "model/Uuid.h"
#include "model/note/NoteLinks.h"
#include "model/note/NoteMarkdown.h"
#include "storage/ImageDecoding.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>
#include <QLockFile>
#include <QMap>
#include <QMimeDatabase>
#include <QMutex>
#include <QStringDecoder>
#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory::ImportSupport {

namespace {

QSet<QString> setOf(std::initializer_list<const char*> names) {
    QSet<QString> set;
    for (const char* name : names) set.insert(QString::fromLatin1(name));
    return set;
}

QString lowerExtension(const QString& path) { return QFileInfo(path).suffix().toLower(); }

QString spacesAndTabsTrimmed(QStringView text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t')) ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    return text.sliced(start, end - start).toString();
}

QStringList lines(const QString& text) {
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return unified.split(u'\n');
}

constexpr QByteArrayView byteOrderMark = "\xEF\xBB\xBF";

// The characters of a line of UTF-8 bytes, a byte-order mark kept as the character it is there.
QString decodedLine(QByteArrayView line) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(line);
}
QString lineText(QStringView line) { return line.toString(); }
QString lineText(QByteArrayView line) { return decodedLine(line); }

// The lines of a text (split at "\n", a "\r" before it left out) that hold `marker`, with their
// index among all lines: a large text is walked without a copy of each line.
template <class View, class Marker, class Visit>
void forEachLineWith(View text, Marker marker, Visit visit) {
    qsizetype index = 0, counted = 0;  // `index` line ends lie before `counted`
    for (qsizetype found = text.indexOf(marker); found >= 0; found = text.indexOf(marker, counted)) {
        index += text.sliced(counted, found - counted).count('\n');
        const qsizetype start = found == 0 ? 0 : text.lastIndexOf('\n', found - 1) + 1;
        const qsizetype newline = text.indexOf('\n', found);
        View line = text.sliced(start, (newline < 0 ? text.size() : newline) - start);
        if (line.endsWith('\r')) line.chop(1);
        visit(index, line);
        if (newline < 0) return;
        counted = newline + 1;
        ++index;
    }
}

// A line that is "---" between spaces and tabs, a "\r" at its end left out.
template <class View>
bool isRuleLine(View line) {
    if (line.endsWith('\r')) line.chop(1);
    while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t')) line = line.sliced(1);
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t')) line.chop(1);
    return line.size() == 3 && line.count('-') == 3;
}

// Where the text after a leading front-matter block lies, without the line breaks around it;
// none when the text opens with no such block.
template <class View>
std::optional<std::pair<qsizetype, qsizetype>> afterFrontMatter(View all) {
    for (qsizetype start = 0, index = 0; start <= all.size(); ++index) {
        const qsizetype newline = all.indexOf('\n', start);
        const qsizetype end = newline < 0 ? all.size() : newline;
        const bool rule = isRuleLine(all.sliced(start, end - start));
        if (index == 0 && !rule) return std::nullopt;
        start = end + 1;
        if (index == 0 || !rule) continue;
        qsizetype begin = std::min(start, all.size()), last = all.size();
        while (begin < last && (all[begin] == '\n' || all[begin] == '\r')) ++begin;
        while (last > begin && (all[last - 1] == '\n' || all[last - 1] == '\r')) --last;
        return std::pair(begin, last);
    }
    return std::nullopt;
}

// Compiled at once, so that threads only ever read it.
QRegularExpression compiled(const QString& pattern) {
    QRegularExpression expression(pattern);
    expression.optimize();
    return expression;
}

const QRegularExpression& imageLineExpression() {
    static const QRegularExpression shared = compiled(QStringLiteral(R"(^\s*!\[([^\]]*)\]\(\s*<?([^)>\s]+)>?(?:\s+"[^"]*")?\s*\)\s*$)"));
    return shared;
}

const QRegularExpression& embedExpression() {
    static const QRegularExpression shared = compiled(QStringLiteral(R"(^\s*!\[\[([^\]|]+)(?:\|[^\]]*)?\]\]\s*$)"));
    return shared;
}

const QRegularExpression& wikiLinkExpression() {
    static const QRegularExpression shared = compiled(QStringLiteral(R"(\[\[([^\]\|#]+)(?:#[^\]\|]*)?(?:\|([^\]]+))?\]\])"));
    return shared;
}

QString percentDecoded(const QString& source) {
    const QByteArray bytes = QByteArray::fromPercentEncoding(source.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    return decoder.hasError() ? source : decoded;
}

bool isHiddenBelow(const QString& path, const QString& root) {
    const QString relative = QDir(root).relativeFilePath(path);
    const auto parts = QStringView(relative).split(u'/');
    return std::ranges::any_of(parts, [](QStringView part) { return part.startsWith(u'.') && part != u".."; });
}

// Runs of digits compare by value and the text between them by the collator, so "2" comes
// before "10" also where the collator has no numeric mode of its own (the C locale).
int compareNames(const QCollator& collator, QStringView a, QStringView b) {
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digits = isDigit(a[i]) && isDigit(b[j]);
        qsizetype endA = i, endB = j;
        if (digits) {
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            QStringView numberA = a.sliced(i, endA - i), numberB = b.sliced(j, endB - j);
            while (numberA.size() > 1 && numberA.front() == u'0') numberA = numberA.sliced(1);
            while (numberB.size() > 1 && numberB.front() == u'0') numberB = numberB.sliced(1);
            if (numberA.size() != numberB.size()) return numberA.size() < numberB.size() ? -1 : 1;
            if (const int order = numberA.compare(numberB); order != 0) return order;
        } else {
            while (endA < a.size() && !isDigit(a[endA])) ++endA;
            while (endB < b.size() && !isDigit(b[endB])) ++endB;
            if (endA == i || endB == j) return isDigit(a[i]) ? -1 : 1;  // digits sort first
            if (const int order = collator.compare(a.sliced(i, endA - i), b.sliced(j, endB - j)); order != 0)
                return order;
        }
        i = endA;
        j = endB;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return collator.compare(a, b);
}

}  // namespace

const QSet<QString>& textExtensions() {
    static const QSet<QString> set = setOf({"md", "markdown", "mdown", "txt", "text"});
    return set;
}
const QSet<QString>& mediaExtensions() {
    static const QSet<QString> set = setOf({"png", "jpg", "jpeg", "pdf", "mp4", "mov", "m4v"});
    return set;
}
const QSet<QString>& convertibleExtensions() {
    static const QSet<QString> set = setOf({"heic", "heif", "webp", "gif", "tif", "tiff", "bmp"});
    return set;
}
const QSet<QString>& notePictureExtensions() {
    static const QSet<QString> set = setOf({"png", "jpg", "jpeg"});
    return set;
}

ImportKind classify(const QString& path) {
    const QFileInfo info(path);
    const QString extension = lowerExtension(path);
    // The entry itself decides, never what a link points to: a named pipe or a device would
    // block the reading thread for good, and a link could lead out of a dropped folder.
    struct stat status {};
    const bool exists = ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) return extension == u"textbundle" ? ImportKind::textBundle : ImportKind::folder;
    if (exists && !S_ISREG(status.st_mode)) return ImportKind::unsupported;
    if (info.fileName().startsWith(u'.')) return ImportKind::unsupported;
    if (textExtensions().contains(extension)) return ImportKind::text;
    if (mediaExtensions().contains(extension)) return ImportKind::media;
    if (convertibleExtensions().contains(extension)) return ImportKind::convertibleImage;
    return ImportKind::unsupported;
}

QString followPickedLink(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    // The whole chain resolved; a link to a folder, a pipe or a device, or one that leads nowhere,
    // stays the link, which counts as skipped.
    const QString target = info.canonicalFilePath();
    struct stat status {};
    if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return path;
    return target;
}

QStringList pickerNameFilters() {
    QStringList patterns;
    for (const QSet<QString>* set : {&mediaExtensions(), &convertibleExtensions(), &textExtensions()}) {
        QStringList sorted = set->values();
        sorted.sort();
        for (const QString& extension : sorted) patterns.append(QStringLiteral("*.") + extension);
    }
    // Only what an import takes: a file of another kind would only come back as skipped.
    return {QStringLiteral("Pictures, PDFs, videos, Markdown and text files (") + patterns.join(u' ') + u')'};
}

std::optional<QString> textFileInPackage(const QString& package) {
    for (const char* name : {"text.md", "text.markdown", "text.txt", "text.mdown"}) {
        const QString path = package + u'/' + QString::fromLatin1(name);
        if (QFileInfo(path).isFile()) return path;
    }
    return std::nullopt;
}

std::optional<QString> decodeImportedText(const QByteArray& bytes) {
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        if (!utf8.hasError()) return text;
    }
    // Without a byte-order mark almost any even-length file would pass as UTF-16.
    const bool littleEndianMark = bytes.startsWith("\xFF\xFE");
    const bool bigEndianMark = bytes.startsWith("\xFE\xFF");
    if (littleEndianMark || bigEndianMark) {
        QStringDecoder utf16(littleEndianMark ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        QString text = utf16(bytes.sliced(2));
        if (!utf16.hasError()) return text;
    }
    QStringDecoder roman("macintosh", QStringDecoder::Flag::Stateless);
    if (roman.isValid()) {
        QString text = roman(bytes);
        if (!roman.hasError()) return text;
    }
    return QString::fromLatin1(bytes);
}

std::optional<QByteArray> readRegularFile(const QString& path) {
    // Opened without waiting and without following a link, then checked: a named pipe put in
    // place of the file after it was classified cannot block the thread either.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

std::optional<QString> readImportedText(const QString& path) {
    const auto bytes = readRegularFile(path);
    if (!bytes) return std::nullopt;
    return decodeImportedText(*bytes);
}

std::optional<ImportedText> readImportedFile(const QString& path) {
    auto bytes = readRegularFile(path);
    if (!bytes) return std::nullopt;
    return importedText(std::move(*bytes));
}

std::optional<ImportedText> importedText(QByteArray bytes) {
    // The decoded text's "\r\n" become "\n" before the reader takes every "\r" for a line end,
    // so a "\r" just before a "\r\n" ends no line there; the few texts that hold one go that way.
    if (QByteArrayView(bytes).isValidUtf8() && !bytes.contains("\r\r\n")) {
        // The mark and the front matter are cut off in place: the bytes are not copied.
        if (bytes.startsWith(byteOrderMark)) bytes.remove(0, byteOrderMark.size());
        if (const auto kept = afterFrontMatter(QByteArrayView(bytes))) {
            bytes.truncate(kept->second);
            bytes.remove(0, kept->first);
        }
        return ImportedText{std::move(bytes), {}};
    }
    auto text = decodeImportedText(std::exchange(bytes, {}));
    if (!text) return std::nullopt;
    return ImportedText{{}, normaliseImportedText(*text)};
}

QString normaliseImportedText(const QString& text) {
    const auto kept = afterFrontMatter(QStringView(text));
    if (!kept) return text;
    QString result = text.sliced(kept->first, kept->second - kept->first);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

namespace {

template <class View, class Marker>
QList<PictureReference> pictureReferencesIn(View text, Marker marker) {
    QList<PictureReference> references;
    // Both forms start with "![": the expressions only see the few lines that can match.
    forEachLineWith(text, marker, [&](qsizetype i, View view) {
        const QString line = lineText(view);
        PictureReference reference{i, {}, {}};
        if (const auto image = imageLineExpression().match(line); image.hasMatch()) {
            reference.alt = image.captured(1);
            reference.source = image.captured(2);
        } else if (const auto embed = embedExpression().match(line); embed.hasMatch()) {
            reference.source = spacesAndTabsTrimmed(embed.capturedView(1));
            const qsizetype dot = reference.source.lastIndexOf(u'.');
            const bool hasExtension = dot > reference.source.lastIndexOf(u'/') + 1;
            reference.alt = hasExtension ? reference.source.left(dot) : reference.source;
        } else {
            return;
        }
        const QString lower = reference.source.toLower();
        if (lower.startsWith(u"http://") || lower.startsWith(u"https://") || lower.startsWith(u"data:")) return;
        reference.source = percentDecoded(reference.source);
        references.append(reference);
    });
    return references;
}

QString pictureLine(QString alt, const QUuid& id) {
    alt.replace(u']', QStringLiteral("\\]"));
    return QStringLiteral("![") + alt + QStringLiteral("](quillory-file://") + uuid::text(id) + u')';
}

// The answered lines, by index.
QMap<qsizetype, QString> answeredLines(const QHash<qsizetype, QUuid>& answers, const QList<PictureReference>& references) {
    QMap<qsizetype, QString> lines;
    for (const PictureReference& reference : references)
        if (const auto answer = answers.constFind(reference.line); answer != answers.constEnd())
            lines.insert(reference.line, pictureLine(reference.alt, *answer));
    return lines;
}

}  // namespace

QList<PictureReference> pictureReferences(const QString& text) { return pictureReferencesIn(QStringView(text), u"!["); }

QList<PictureReference> pictureReferences(const ImportedText& text) {
    if (text.utf8.isEmpty()) return pictureReferences(text.text);
    return pictureReferencesIn(QByteArrayView(text.utf8), "![");
}

QString applyPictureAnswers(const QString& text, const QHash<qsizetype, QUuid>& answers,
                            const QList<PictureReference>& references) {
    if (answers.isEmpty()) {
        QString unified = text;
        unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return unified;
    }
    QStringList all = lines(text);
    for (const auto& [line, replacement] : answeredLines(answers, references).asKeyValueRange())
        if (line < all.size()) all[line] = replacement;
    return all.join(u'\n');
}

namespace {

NoteDocument titled(NoteDocument document, const QString& title) {
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty()) return document;
    if (!document.blocks.isEmpty() && document.blocks.first().kind.is<NoteBlockKind::Heading>()) return document;
    document.blocks.prepend(NoteBlock{NoteBlockKind::heading(1), {NoteRun{trimmedTitle, {}, std::nullopt}}});
    return document;
}

// The lines of UTF-8 bytes read in place of what they hold: the answered picture lines (a
// whole line, from its start to its line break), and a first line that opens with a byte-order
// mark, which is a character of the text here (the file's own mark is cut off when it is read)
// and which the reader would drop.
QList<NoteMarkdown::LineReplacement> replacedLines(QByteArrayView bytes, QMap<qsizetype, QString> lines) {
    QList<NoteMarkdown::LineReplacement> replaced;
    if (bytes.startsWith(byteOrderMark) && !lines.contains(0)) {
        qsizetype end = 0;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        replaced.append({0, end, decodedLine(bytes.first(end))});
    }
    qsizetype index = 0, start = 0;
    for (const auto& [line, text] : lines.asKeyValueRange()) {
        for (; index < line && start <= bytes.size(); ++index) {
            const qsizetype newline = bytes.indexOf('\n', start);
            start = newline < 0 ? bytes.size() + 1 : newline + 1;
        }
        if (start > bytes.size()) break;
        const qsizetype newline = bytes.indexOf('\n', start);
        replaced.append({start, newline < 0 ? bytes.size() : newline, text});
    }
    return replaced;
}

}  // namespace

NoteDocument blocksFromImportedLines(QString text, const QString& title) {
    return titled(NoteMarkdown::parse(std::move(text)), title);
}

NoteDocument importedDocument(ImportedText text, const QHash<qsizetype, QUuid>& answers,
                              const QList<PictureReference>& references, const QString& title) {
    if (text.utf8.isEmpty())
        return blocksFromImportedLines(applyPictureAnswers(std::exchange(text.text, {}), answers, references), title);
    const auto replaced = replacedLines(text.utf8, answeredLines(answers, references));
    // Checked as UTF-8 when it was read, so the reader takes it whole, and lets it go as it reads.
    return titled(NoteMarkdown::parseUtf8(std::exchange(text.utf8, {}), replaced).value_or(NoteDocument{}), title);
}

QList<NoteRun> rewriteWikiLinksInRun(const NoteRun& run, const QHash<QString, QUuid>& titles, const QUuid& ownID,
                                     bool& changed) {
    if (run.link || run.style.contains(NoteInlineStyle::code) || !run.text.contains(QStringLiteral("[[")))
        return {run};
    QList<NoteRun> output;
    qsizetype cursor = 0;
    for (auto matches = wikiLinkExpression().globalMatch(run.text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        const QString name = spacesAndTabsTrimmed(match.capturedView(1));
        const auto target = titles.constFind(name.toLower());
        if (target == titles.constEnd() || *target == ownID) continue;
        if (match.capturedStart(0) > cursor)
            output.append(NoteRun{run.text.mid(cursor, match.capturedStart(0) - cursor), run.style, std::nullopt});
        const QString shown = match.hasCaptured(2) ? match.captured(2) : name;
        output.append(NoteRun{shown, run.style, noteLinkURL(*target)});
        cursor = match.capturedEnd(0);
        changed = true;
    }
    if (cursor == 0) return {run};
    if (cursor < run.text.size()) output.append(NoteRun{run.text.mid(cursor), run.style, std::nullopt});
    return output;
}

std::optional<NoteDocument> rewriteImportedWikiLinks(const QList<NoteBlock>& blocks, const QHash<QString, QUuid>& titles,
                                                     const QUuid& ownID) {
    // Most texts hold no such name, or none of a note: a large one is not copied to find that
    // out, and only the blocks that change are made anew.
    bool changed = false;
    QList<NoteBlock> result = blocks;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const NoteBlock& block = blocks[i];
        const auto& kind = block.kind;
        if (kind.isMedia() || kind.is<NoteBlockKind::CodeBlock>() || !block.runs.textContains(u"[[")) continue;
        bool blockChanged = false;
        NoteBlock rewritten{block.kind, {}};
        for (const NoteRun& run : block.runs) rewritten.runs.append(rewriteWikiLinksInRun(run, titles, ownID, blockChanged));
        if (!blockChanged) continue;
        result[i] = std::move(rewritten);
        changed = true;
    }
    if (!changed) return std::nullopt;
    return NoteDocument{std::move(result)}.normalized();
}

namespace {

constexpr QStringView stagingPrefix = u"quillory-import-";
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QStringView earlierStagingPrefix = u"import-";

// This process's folder for converted copies and the lock file that marks it as in use.
struct Staging {
    QString folder = QDir::tempPath() + u'/' + stagingPrefix.toString() + uuid::text(uuid::random());
    QString lockPath = folder + QStringLiteral(".lock");
    QLockFile owner{lockPath};
    QMutex mutex;
};

Staging& staging() {
    static Staging shared;
    return shared;
}

// Makes the folder (and takes its lock) again when something removed them since the last
// conversion, as a cleaner of the temporary folder may during a long session. The lock comes
// first, so a sweep by another process never sees the folder unowned.
bool ensureStagingFolder() {
    Staging& shared = staging();
    const QMutexLocker locked(&shared.mutex);
    if (!QFileInfo::exists(shared.lockPath)) {
        shared.owner.setStaleLockTime(0);
        (void)shared.owner.tryLock(0);
    }
    if (QFileInfo(shared.folder).isDir()) return true;
    (void)QDir().mkpath(QFileInfo(shared.folder).absolutePath());
    return QDir().mkdir(shared.folder, ownerOnly) || QFileInfo(shared.folder).isDir();
}

// The type's usual file extension, "png" when the type names none.
QString preferredExtension(const QString& mimeType) {
    const QString suffix = QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
    return suffix.isEmpty() ? QStringLiteral("png") : suffix;
}

}  // namespace

std::optional<QString> convertImageForImport(const QString& path) {
    constexpr int largestSide = 8192;
    const auto decoded = DecodedImage::thumbnailFromURL(path, largestSide);
    if (!decoded) return std::nullopt;

    // The copy is the user's picture: only the user may read it while it waits for the import.
    if (!ensureStagingFolder()) return std::nullopt;
    const QString folder = staging().folder + u'/' + uuid::text(uuid::random());
    if (!QDir().mkdir(folder, ownerOnly)) return std::nullopt;
    const bool png = decoded->fileHasAlpha;
    const QString target = folder + u'/' + QFileInfo(path).completeBaseName() + u'.' +
                           preferredExtension(png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg"));
    QImageWriter writer(target, png ? "png" : "jpeg");
    if (!png) writer.setQuality(90);
    if (!writer.write(decoded->image)) {
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    return target;
}

QString stagingRoot() {
    (void)ensureStagingFolder();
    return staging().folder;
}

void sweepStaleStaging(const QString& temporaryFolder) {
    const QDir folder(temporaryFolder);
    const QStringList names = folder.entryList({stagingPrefix.toString() + u'*', earlierStagingPrefix.toString() + u'*'},
                                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        if (name.startsWith(earlierStagingPrefix)) {
            // Earlier versions converted into "import-<UUID>" without an owner; none runs now.
            if (uuid::parse(QStringView(name).sliced(earlierStagingPrefix.size()))) QDir(path).removeRecursively();
            continue;
        }
        if (!uuid::parse(QStringView(name).sliced(stagingPrefix.size())) || path == stagingRoot()) continue;
        // Taken only when its process has ended: a running import keeps its folder.
        QLockFile owner(path + QStringLiteral(".lock"));
        owner.setStaleLockTime(0);
        if (!owner.tryLock(0)) continue;
        QDir(path).removeRecursively();
        owner.unlock();
    }
}

QSizeF importedCardSize(int pixelWidth, int pixelHeight) {
    constexpr double longestSide = 420;
    const double longer = std::max(pixelWidth, pixelHeight);
    const double scale = longer > 0 ? std::min(longestSide / longer, 1.0) : 1.0;
    return {std::max(pixelWidth * scale, 1.0), std::max(pixelHeight * scale, 1.0)};
}

QString countedWord(int count, const QString& word) {
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

std::optional<QString> importSummary(int notes, int files, int folders, int pictures) {
    QStringList parts;
    if (notes >= 1) parts.append(countedWord(notes, QStringLiteral("note")));
    if (files >= 1) parts.append(countedWord(files, QStringLiteral("file")));
    if (folders >= 1) parts.append(countedWord(folders, QStringLiteral("folder")));
    if (parts.isEmpty()) return std::nullopt;
    QString summary = QStringLiteral("Imported ") + parts.join(QStringLiteral(", "));
    if (pictures > 0)
        summary += QStringLiteral(", with ") + countedWord(pictures, QStringLiteral("picture")) + QStringLiteral(" from the notes");
    return summary;
}

QString skippedSentence(int skipped) {
    return countedWord(skipped, QStringLiteral("item")) +
           QStringLiteral(" couldn’t be imported. Quillory brings in pictures, PDFs, videos, Markdown and text "
                          "files, and folders of them.");
}

QStringList folderEntries(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (it.hasNext()) entries.append(it.next());
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::ranges::stable_sort(entries, [&](const QString& a, const QString& b) {
        return compareNames(collator, QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
    });
    return entries;
}

QHash<QString, QString> nameIndex(const QString& root, bool recursive, qsizetype limit) {
    QHash<QString, QString> index;
    // Folders count towards the bound too: a tree of many folders and few files ends as soon.
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    for (qsizetype seen = 0; it.hasNext() && seen < limit; ++seen) {
        const QString path = it.next();
        if (it.fileInfo().isDir() || isHiddenBelow(path, root)) continue;
        index.insert(it.fileName().toLower(), path);
    }
    return index;
}

std::optional<QString> pathInside(const QString& path, const QString& root) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonical.isEmpty() || canonicalRoot.isEmpty()) return std::nullopt;
    const QString prefix = canonicalRoot.endsWith(u'/') ? canonicalRoot : canonicalRoot + u'/';
    if (!canonical.startsWith(prefix)) return std::nullopt;
    return canonical;
}

std::optional<QString> pictureByPath(const QString& reference, const QString& noteFolder, const QString& root) {
    const QString joined = QDir::isAbsolutePath(reference) ? reference : noteFolder + u'/' + reference;
    const QString cleaned = QDir::cleanPath(joined);
    if (!QFileInfo(cleaned).isFile()) return std::nullopt;
    return pathInside(cleaned, root);
}

}  // namespace quillory::ImportSupport
