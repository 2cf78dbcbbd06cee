#pragma once

#include "model/note/NoteDocument.h"
#include "model/space/Space.h"
#include "model/space/SpaceIndex.h"
#include "storage/FileAsset.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>

namespace quillory {

// One thing the search palette can find: a space, or a card of some space.
struct SearchEntry {
    enum class Kind { card, space };

    QUuid id;  // the space's id, or the card's placement id
    Kind kind = Kind::card;
    QUuid spaceID;  // the space holding the card, or the space itself
    std::optional<QUuid> placementID;
    QList<QUuid> containerPath;  // the folders and boards holding the card, outermost first
    std::optional<QUuid> noteID;  // set for note cards
    std::optional<SpacePlacement> placement;
    QString title;
    QString body;
    // Case- and accent-free forms of the title and body, filled by foldSearchEntries.
    QString foldedTitle;
    QString foldedBody;

    bool operator==(const SearchEntry&) const = default;
};

using SearchSpaces = QList<std::pair<SpaceEntry, Space>>;

// One entry per space, then one per card of that space, spaces in the given order. With
// `foldNow` false the folded fields stay empty.
QList<SearchEntry> buildSearchEntries(const SearchSpaces& spaces, const QHash<QUuid, Note>& notes,
                                      const QHash<QUuid, FileAsset>& fileAssets,
                                      const QHash<QUuid, QString>& pdfTexts, bool foldNow);
// The text as the palette matches it: case-folded, without combining marks.
QString foldSearchText(const QString& text);
// Fills the folded fields on a worker thread.
QFuture<QList<SearchEntry>> foldSearchEntries(QList<SearchEntry> entries);
// The card entries named by the comma-separated ids, in that order, skipping ids without an
// entry, at most `limit`.
QList<SearchEntry> recentEntries(const QString& recentCards, const QList<SearchEntry>& entries, int limit);

// One command row of the palette, identified by "command-" and its title.
struct PaletteCommand {
    QString title;
    QString symbol;
    std::optional<QString> shortcut;
    std::function<void()> run;

    QString identifier() const { return QStringLiteral("command-") + title; }
};

}  // namespace quillory
