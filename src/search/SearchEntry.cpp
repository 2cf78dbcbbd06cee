#include "search/SearchEntry.h"

#include "model/space/SpaceIcons.h"
#include "model/space/StickyDocument.h"
#include "model/SearchFolding.h"
#include "search/SearchWork.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <memory>

namespace quillory {

namespace {

// Every block's line after the first block's: a table's plain text, else its runs' texts.
QString blockLines(const NoteDocument& document) {
    // Made at its full size at once: a library's bodies are tens of megabytes, and growing each
    // one as it fills costs more than reading the blocks twice.
    qsizetype size = 0;
    for (qsizetype i = 1; i < document.blocks.size(); ++i) {
        const NoteBlock& block = document.blocks[i];
        const auto* table = block.kind.as<NoteBlockKind::Table>();
        size += (table ? table->table().plainText().size() : block.runs.textLength()) + 1;
    }
    QString lines;
    lines.reserve(size);
    for (qsizetype i = 1; i < document.blocks.size(); ++i) {
        if (i > 1) lines += u'\n';
        const NoteBlock& block = document.blocks[i];
        if (const auto* table = block.kind.as<NoteBlockKind::Table>()) lines += table->table().plainText();
        else block.runs.appendTextTo(lines);
    }
    return lines;
}

CardSearchText documentText(const NoteDocument& document, const QString& untitled, const QString& symbol) {
    QString title = document.title().value_or(QString());
    if (title.isEmpty()) title = untitled;
    return {title, blockLines(document), symbol};
}

QString linkTitle(const Url& url) {
    const auto host = url.host();
    return host && !host->isEmpty() ? *host : url.text();
}

struct Containers {
    QList<QUuid> path;
    QStringList names;
};

// The folders and boards above a card, outermost first. A parent that is not in the space,
// or one already met (two containers holding each other), ends the chain there.
Containers containers(const SpacePlacement& card, const QHash<QUuid, const SpacePlacement*>& byID) {
    Containers found;
    QSet<QUuid> met;
    std::optional<QUuid> current = card.parentID;
    while (current && !met.contains(*current)) {
        const SpacePlacement* parent = byID.value(*current);
        if (!parent) break;
        met.insert(*current);
        found.path.prepend(*current);
        if (const auto* folder = parent->content.as<Folder>()) found.names.prepend(folder->name);
        else if (const auto* board = parent->content.as<Board>()) found.names.prepend(board->name);
        else found.names.prepend(QStringLiteral("Folder"));
        current = parent->parentID;
    }
    return found;
}

// Fields already filled hold their text folded (a caller may carry them over from an earlier
// folding of the same text); only empty ones are folded.
void fold(SearchEntry& entry) {
    if (entry.searchableTitle.isEmpty()) entry.searchableTitle = searchFolded(entry.title);
    if (entry.searchableBody.isEmpty()) entry.searchableBody = searchFolded(entry.body);
}

CardSearchText noteText(const Note& note) {
    return documentText(note.document, QStringLiteral("Untitled Note"), QStringLiteral("note.text"));
}

// Runs of consecutive items of about `share` each, for work done side by side.
template <class Size>
QList<std::pair<qsizetype, qsizetype>> runsOf(qsizetype count, qsizetype share, Size size) {
    QList<std::pair<qsizetype, qsizetype>> runs;
    qsizetype begin = 0, taken = 0;
    for (qsizetype i = 0; i < count; ++i) {
        taken += size(i);
        if (taken >= share || i + 1 == count) {
            runs.append({begin, i + 1});
            begin = i + 1;
            taken = 0;
        }
    }
    return runs;
}

// About a megabyte of text a run: a library's text is tens of megabytes, and every entry folds
// on its own.
constexpr qsizetype foldRunText = 1 << 20;

QList<std::pair<qsizetype, qsizetype>> foldRuns(const QList<SearchEntry>& entries) {
    return runsOf(entries.size(), foldRunText,
                  [&](qsizetype i) { return entries[i].title.size() + entries[i].body.size() + 16; });
}

}  // namespace

SearchNoteTexts searchNoteTexts(const SearchSpaces& spaces, const QHash<QUuid, Note>& notes,
                                const SearchNoteTexts& kept) {
    SearchNoteTexts texts;
    QList<const Note*> made;
    for (const auto& pair : spaces) {
        for (const SpacePlacement& card : pair.second.placements) {
            const auto* placed = card.content.as<PlacedNote>();
            if (!placed || texts.notes.contains(placed->id)) continue;
            const auto note = notes.constFind(placed->id);
            if (note == notes.cend()) continue;
            const auto old = kept.notes.constFind(placed->id);
            if (old != kept.notes.cend() && old->blocks.isSharedWith(note->document.blocks)) {
                texts.notes.insert(placed->id, *old);
            } else {
                // A placeholder, so the note is counted once; filled below.
                texts.notes.insert(placed->id, {});
                made.append(&*note);
            }
        }
    }
    QList<SearchNoteTexts::Text> fresh(made.size());
    const auto runs = runsOf(made.size(), foldRunText / 2, [&](qsizetype i) {
        return made[i]->document.blocks.size() * 64;  // a guess at the text before it is read
    });
    searchMap(runs, [&made, &fresh](const std::pair<qsizetype, qsizetype>& run) {
        for (qsizetype i = run.first; i < run.second; ++i) {
            SearchNoteTexts::Text& text = fresh[i];
            text.blocks = made[i]->document.blocks;
            text.text = noteText(*made[i]);
            text.searchableTitle = searchFolded(text.text.title);
            text.searchableBody = searchFolded(text.text.body);
        }
    });
    for (qsizetype i = 0; i < made.size(); ++i) texts.notes[made[i]->id] = std::move(fresh[i]);
    return texts;
}

std::optional<CardSearchText> cardSearchEntry(const SpacePlacement& card, const QHash<QUuid, Note>& notes,
                                              const QHash<QUuid, FileAsset>& fileAssets,
                                              const QHash<QUuid, QString>& pdfTexts) {
    const PlacedContent& content = card.content;
    if (const auto* note = content.as<PlacedNote>()) {
        const auto found = notes.constFind(note->id);
        if (found == notes.cend()) return std::nullopt;
        return noteText(*found);
    }
    if (const auto* file = content.as<PlacedFile>()) {
        const auto asset = fileAssets.constFind(file->id);
        if (asset == fileAssets.cend()) return std::nullopt;
        if (asset->isPDF()) return CardSearchText{asset->displayName(), pdfTexts.value(file->id), QStringLiteral("doc.richtext")};
        return CardSearchText{asset->displayName(), {},
                              asset->isVideo() ? QStringLiteral("play.rectangle") : QStringLiteral("photo")};
    }
    if (const auto* link = content.as<PlacedLink>()) return CardSearchText{linkTitle(link->url), link->url.text(), QStringLiteral("link")};
    if (const auto* text = content.as<PlacedText>()) return CardSearchText{text->text, {}, QStringLiteral("textformat")};
    if (const auto* sticky = content.as<Sticky>())
        return documentText(stickyDocument(*sticky), QStringLiteral("Sticky"), QStringLiteral("note"));
    if (const auto* folder = content.as<Folder>()) return CardSearchText{folder->name, {}, QStringLiteral("folder")};
    if (const auto* board = content.as<Board>()) return CardSearchText{board->name, {}, QStringLiteral("square.grid.2x2")};
    if (const auto* shape = content.as<DiagramShape>()) {
        if (shape->text.isEmpty()) return std::nullopt;
        return CardSearchText{shape->text, {}, QStringLiteral("square.on.circle")};
    }
    return std::nullopt;
}

QList<SearchEntry> buildSearchEntries(const SearchSpaces& spaces, const QHash<QUuid, Note>& notes,
                                      const QHash<QUuid, FileAsset>& fileAssets,
                                      const QHash<QUuid, QString>& pdfTexts, bool foldNow,
                                      const SearchNoteTexts* noteTexts) {
    QList<SearchEntry> entries;
    qsizetype cards = 0;
    for (const auto& pair : spaces) cards += pair.second.placements.size();
    entries.reserve(spaces.size() + cards);  // growing would copy every entry made so far
    for (const auto& [spaceEntry, space] : spaces) {
        SearchEntry spaceItem;
        spaceItem.id = spaceEntry.id;
        spaceItem.kind = SearchEntry::Kind::space;
        spaceItem.title = spaceEntry.name;
        spaceItem.symbol = shownSpaceIcon(spaceEntry.icon);
        spaceItem.spaceID = spaceEntry.id;
        spaceItem.spaceName = spaceEntry.name;
        if (foldNow) spaceItem.searchableTitle = searchFolded(spaceItem.title);
        entries.append(std::move(spaceItem));

        QHash<QUuid, const SpacePlacement*> byID;
        byID.reserve(space.placements.size());
        for (const SpacePlacement& card : space.placements) {
            if (!byID.contains(card.id)) byID.insert(card.id, &card);
        }
        // The entries hold their cards through one shared copy of the space's list.
        const auto cards = std::make_shared<const QList<SpacePlacement>>(space.placements);
        for (qsizetype c = 0; c < cards->size(); ++c) {
            const SpacePlacement& card = cards->at(c);
            const SearchNoteTexts::Text* kept = nullptr;
            if (const auto* placed = card.content.as<PlacedNote>(); placed && noteTexts) {
                const auto found = noteTexts->notes.constFind(placed->id);
                if (found != noteTexts->notes.cend()) kept = &*found;
            }
            auto text = kept ? std::optional(kept->text) : cardSearchEntry(card, notes, fileAssets, pdfTexts);
            if (!text) continue;
            auto [path, names] = containers(card, byID);
            SearchEntry item;
            item.id = card.id;
            item.kind = SearchEntry::Kind::card;
            item.title = std::move(text->title);
            item.body = std::move(text->body);
            item.symbol = std::move(text->symbol);
            item.spaceID = spaceEntry.id;
            item.spaceName = spaceEntry.name;
            item.placementID = card.id;
            item.containerPath = std::move(path);
            item.containerNames = std::move(names);
            if (const auto* note = card.content.as<PlacedNote>()) item.noteID = note->id;
            item.placement = SearchPlacement(cards, c);
            if (kept) {
                item.searchableTitle = kept->searchableTitle;
                item.searchableBody = kept->searchableBody;
            }
            if (foldNow) fold(item);
            entries.append(std::move(item));
        }
    }
    return entries;
}

QFuture<QList<SearchEntry>> foldSearchEntries(const QList<SearchEntry>& entries) {
    auto runs = std::make_shared<QList<std::pair<qsizetype, qsizetype>>>(foldRuns(entries));
    // The caller's entries are not touched: the folded copy is made of a copy of them.
    auto result = std::make_shared<QList<SearchEntry>>(entries);
    SearchEntry* const cells = result->data();  // detached here, once; each run writes its own cells
    return QtConcurrent::map(*runs, [cells](const std::pair<qsizetype, qsizetype>& run) {
               for (qsizetype i = run.first; i < run.second; ++i) fold(cells[i]);
           })
        .then([runs, result] { return std::move(*result); });
}

void foldSearchEntriesNow(QList<SearchEntry>& entries) {
    SearchEntry* const cells = entries.data();
    auto runs = foldRuns(entries);
    searchMap(runs, [cells](const std::pair<qsizetype, qsizetype>& run) {
        for (qsizetype i = run.first; i < run.second; ++i) fold(cells[i]);
    });
}

}  // namespace quillory
