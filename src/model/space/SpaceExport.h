#pragma once

#include "model/Url.h"
#include "model/note/NoteDocument.h"
#include "model/space/Space.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <variant>

namespace quillory {

// A whole space as the entries of a folder tree of ordinary files: documents from notes,
// stickies and text cards, imported files to copy, and one list of web links per folder. The
// folders mirror the space's folders and boards. Nothing here touches the file system.
namespace SpaceExport {

struct Document {
    QString title;  // the name the document is known by, before the export file-name rule
    NoteDocument document;
    bool operator==(const Document&) const = default;
};
struct File {
    QUuid id;  // the imported file to copy
    bool operator==(const File&) const = default;
};
struct Links {
    QList<Url> urls;  // in space order, written as "Links.md"
    bool operator==(const Links&) const = default;
};

struct Kind {
    std::variant<Document, File, Links> value;
    bool operator==(const Kind&) const = default;
};

struct Entry {
    // Folder names below the export's top folder, outermost first: safe file names, unique among
    // the folders of one parent without regard to letter case.
    QStringList folder;
    Kind kind;
    bool operator==(const Entry&) const = default;
};

// In the order of the space's placements, with every links entry at the end in order of first use.
// Note cards whose note is not in `notes` give no entry.
QList<Entry> entries(const Space& space, const QHash<QUuid, Note>& notes);

// "# Links\n\n" and one line "- [host](address)" per link, each ending in "\n".
QString linksDocument(const QList<Url>& urls);

}  // namespace SpaceExport

}  // namespace quillory
