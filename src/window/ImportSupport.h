#pragma once

#include "model/note/NoteDocument.h"
#include "model/space/SpaceLayout.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace quillory {

// What one file or folder handed to an import is.
enum class ImportKind { textBundle, folder, text, media, convertibleImage, unsupported };

// The pure steps of importing files, folders and texts: classifying, reading and rewriting
// texts, converting pictures, laying out cards and wording the result. Paths are local file
// paths; nothing here touches the window or the library.
namespace ImportSupport {

const QSet<QString>& textExtensions();         // md, markdown, mdown, txt, text
const QSet<QString>& mediaExtensions();        // png, jpg, jpeg, pdf, mp4, mov, m4v
const QSet<QString>& convertibleExtensions();  // heic, heif, webp, gif, tif, tiff, bmp
const QSet<QString>& notePictureExtensions();  // png, jpg, jpeg

// A directory is a text package ("textbundle") or a folder; a dot file, a symbolic link and
// anything else that is not a regular file is unsupported; else the lower-cased extension
// decides. A path whose kind cannot be read counts as a file.
ImportKind classify(const QString& path);
// What an import takes for a path the user picked or dropped itself: the file a symbolic link
// leads to when that is a regular file, else the path as it is. Entries met inside a folder are
// never followed.
QString followPickedLink(const QString& path);

// The picker's name filter: the extensions an import takes, and nothing else.
QStringList pickerNameFilters();

// The first of text.md, text.markdown, text.txt, text.mdown inside the package.
std::optional<QString> textFileInPackage(const QString& package);

// UTF-8 (a byte-order mark dropped), UTF-16 only with a byte-order mark, Mac OS Roman, ISO Latin 1.
std::optional<QString> decodeImportedText(const QByteArray& bytes);
// The bytes of a regular file; none for anything else (a named pipe, a device, a link) or
// when it cannot be read. Never waits for a writer.
std::optional<QByteArray> readRegularFile(const QString& path);
std::optional<QString> readImportedText(const QString& path);

// A text file as the import takes it: its bytes, kept when they are UTF-8 with a byte-order mark
// and front matter cut off (the note reader then takes them line by line, and the whole text is
// never held decoded); else the text as `readImportedText` gives it, its front matter dropped.
struct ImportedText {
    QByteArray utf8;  // when set, `text` is empty
    QString text;
};
std::optional<ImportedText> readImportedFile(const QString& path);
// The same from a file's bytes.
std::optional<ImportedText> importedText(QByteArray bytes);

// A leading front-matter block between two "---" lines is dropped; otherwise the text unchanged.
QString normaliseImportedText(const QString& text);

// One local picture line of a text: a Markdown image or an embed standing alone on its line.
struct PictureReference {
    qsizetype line = 0;  // index among the text's "\n"-separated lines
    QString alt;
    QString source;  // percent escapes decoded when they decode
    bool operator==(const PictureReference&) const = default;
};
// Web addresses and data sources are not local and are left out.
QList<PictureReference> pictureReferences(const QString& text);
QList<PictureReference> pictureReferences(const ImportedText& text);
// The text with each answered line replaced by a library picture; "\r\n" becomes "\n".
QString applyPictureAnswers(const QString& text, const QHash<qsizetype, QUuid>& answers,
                            const QList<PictureReference>& references);

// The parsed text with the title as a level-1 heading in front, unless it begins with a heading.
NoteDocument blocksFromImportedLines(QString text, const QString& title);
// The note of a text `readImportedFile` gave: the answered picture lines (line index to the
// picture's file) rewritten, then read as `blocksFromImportedLines` reads it. Kept bytes are
// released as they are read.
NoteDocument importedDocument(ImportedText text, const QHash<qsizetype, QUuid>& answers,
                              const QList<PictureReference>& references, const QString& title);

// Note names in double square brackets made links to the notes of `titles` (lower-cased title to
// id); a note never links to itself. None when nothing changed.
std::optional<NoteDocument> rewriteImportedWikiLinks(const QList<NoteBlock>& blocks, const QHash<QString, QUuid>& titles,
                                                     const QUuid& ownID);
QList<NoteRun> rewriteWikiLinksInRun(const NoteRun& run, const QHash<QString, QUuid>& titles, const QUuid& ownID,
                                     bool& changed);

// A PNG (when the file declares an alpha channel) or JPEG (quality 90) copy, at most 8192 pixels
// on its longer side, named after the file with the type's usual extension, in a new folder of
// `stagingRoot`, which the caller removes. Safe off the main thread.
std::optional<QString> convertImageForImport(const QString& path);
// This process's folder for converted copies, "quillory-import-<UUID>" in the temporary folder,
// owned through a lock file beside it for as long as the process runs; made again when
// something removed it.
QString stagingRoot();
// Removes what crashed runs left in `temporaryFolder`: the copy folders whose process has ended
// and the "import-<UUID>" folders of earlier versions; never a folder of a running process.
void sweepStaleStaging(const QString& temporaryFolder);

using SpaceLayout::layoutImportedCards;

// A file card's size: the longer side at most 420 points, neither side below 1.
QSizeF importedCardSize(int pixelWidth, int pixelHeight);

// "1 note", "2 notes".
QString countedWord(int count, const QString& word);
// "Imported 3 notes, 2 files, 1 folder, with 4 pictures from the notes"; none when nothing arrived.
std::optional<QString> importSummary(int notes, int files, int folders, int pictures);
QString skippedSentence(int skipped);

// A folder's entries to import: no hidden entries, no symbolic links, in the localized order of
// names with numbers compared by value and without regard to letter case.
QStringList folderEntries(const QString& folder);
// Files below `root` by lower-cased name (a later one replaces an earlier one); hidden entries and
// symbolic links are skipped, sub-folders walked only when `recursive`, at most `limit` entries.
QHash<QString, QString> nameIndex(const QString& root, bool recursive, qsizetype limit);
inline constexpr qsizetype nameIndexLimit = 20000;
// `path` as its canonical path when that lies inside the canonical `root` (a path below it, never
// a sibling that only shares its prefix); none otherwise or when it does not exist.
std::optional<QString> pathInside(const QString& path, const QString& root);
// The picture file a reference names relative to the note folder, if it is inside the root.
std::optional<QString> pictureByPath(const QString& reference, const QString& noteFolder, const QString& root);

}  // namespace ImportSupport

}  // namespace quillory
