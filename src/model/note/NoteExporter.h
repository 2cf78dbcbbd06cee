#pragma once

#include "model/Files.h"
#include "model/note/NoteDocument.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace quillory {

// The one rule that turns a title into a file or folder name for every export: characters that
// file systems refuse, control and format characters and line breaks become spaces; white space
// collapses; at most 80 characters and at most 239 bytes of UTF-8 (so a number and an extension
// still fit the 255 bytes a Linux name may have); dots and spaces trimmed from both ends; the
// fallback, unchanged, when nothing is left.
QString exportFileName(const QString& title, const QString& fallback);

// One note to export, with the pictures its image blocks show.
struct ExportDocument {
    struct Image {
        QUuid id;          // the file id of the image blocks
        QString filename;  // the copy's name, extension included
        QString source;    // path of the file to copy
        bool operator==(const Image&) const = default;
    };
    QString title;
    NoteDocument document;
    QList<Image> images;  // one entry per picture, in copying order
};

// Writes notes as ordinary Markdown files into `directory`: "<title>.md" for a note without
// pictures, else a folder "<title>" holding "<title>.md" and an "assets" folder with the
// pictures. Names that are taken get " 2", " 3"…; nothing existing is ever replaced.
struct NoteExporter {
    QString directory;

    // One path per document, in order. The first failure ends the call: documents before it stay
    // on disk, those after it are not written.
    FileResult<QStringList> exportAll(const QList<ExportDocument>& documents) const;
    // The path of the .md file, or of the document's folder when it has pictures. A failed copy or
    // write removes the document's folder again.
    FileResult<QString> exportDocument(const ExportDocument& document) const;

    // Picture id to its name in "assets", distinct without regard to letter case; the first entry
    // of an id wins.
    static QHash<QUuid, QString> assetFileNames(const QList<ExportDocument::Image>& images);
    // Blank paragraphs dropped, heading line breaks as spaces, note links as "[[title]]" text.
    static QList<NoteBlock> exportBlocks(const NoteDocument& document);
    // The export's Markdown: image references point into "assets", or read "*[image unavailable]*".
    static QString exportMarkdown(const NoteDocument& document, const QHash<QUuid, QString>& assetNames);
    // The image references the Markdown writer makes; built once, shared by every thread.
    static const QRegularExpression& imageReferencePattern();
};

}  // namespace quillory
