#include "search/SearchEntry.h"

#include "model/space/SpaceIcons.h"
#include "model/space/StickyDocument.h"
#include "search/BodyLines.h"
#include "search/SearchPool.h"
#include "search/SearchTextFolding.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <memory>

namespace quillory {

namespace {

// About how many characters the lines hold, without making them.
qsizetype linesLength(const QList<NoteBlock>& blocks) {
    qsizetype length = 0;
    for (qsizetype i = 1; i < blocks.size(); ++i) {
        const NoteBlock& block = blocks[i];
        // A table's text is not at hand without making it; a guess does for a size.
        length += (block.kind.is<NoteBlockKind::Table>() ? 64 : block.runs.textLength()) + 1;
    }
    return length;
}

CardSearchText documentText(const NoteDocument& document, const QString& untitled, const QString& symbol) {
    QString title = document.title().value_or(QString());
    if (title.isEmpty()) title = untitled;
    return {title, SearchBody::lines(document.blocks), symbol};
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
    if (entry.searchableTitle.isEmpty()) entry.searchableTitle = searchFoldedText(entry.title);
    if (entry.searchableBody.isEmpty()) entry.searchableBody = entry.body.searchable();
}

// About a megabyte of text a run: a library's text is tens of megabytes, and every entry folds
// on its own.
constexpr qsizetype foldRunText = 1 << 20;

QList<std::pair<qsizetype, qsizetype>> foldRuns(const QList<SearchEntry>& entries) {
    QList<std::pair<qsizetype, qsizetype>> runs;
    qsizetype begin = 0, taken = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        taken += entries[i].title.size() + entries[i].body.lengthHint() + 16;
        if (taken >= foldRunText || i + 1 == entries.size()) {
            runs.append({begin, i + 1});
            begin = i + 1;
            taken = 0;
        }
    }
    return runs;
}

// The entries of one space: its own, then its cards'.
QList<SearchEntry> spaceEntries(const SpaceEntry& spaceEntry, const Space& space, const QHash<QUuid, Note>& notes,
                                const QHash<QUuid, FileAsset>& fileAssets, const QHash<QUuid, QString>& pdfTexts,
                                bool foldNow) {
    QList<SearchEntry> entries;
    entries.reserve(1 + space.placements.size());  // growing would copy every entry made so far
    SearchEntry spaceItem;
    spaceItem.id = spaceEntry.id;
    spaceItem.kind = SearchEntry::Kind::space;
    spaceItem.title = spaceEntry.name;
    spaceItem.symbol = shownSpaceIcon(spaceEntry.icon);
    spaceItem.spaceID = spaceEntry.id;
    spaceItem.spaceName = spaceEntry.name;
    if (foldNow) spaceItem.searchableTitle = searchFoldedText(spaceItem.title);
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
        auto text = cardSearchEntry(card, notes, fileAssets, pdfTexts);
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
        if (foldNow) fold(item);
        entries.append(std::move(item));
    }
    return entries;
}

}  // namespace

// MARK: Bodies

SearchBody SearchBody::lines(const QList<NoteBlock>& blocks) {
    SearchBody body;
    if (blocks.size() > 1) body.blocks_ = blocks;
    return body;
}

QString SearchBody::text() const {
    if (!blocks_) return text_;
    QString text;
    text.reserve(linesLength(*blocks_));
    bool first = true;
    forEachBodyLine(*blocks_, [&](auto line) {
        if (!std::exchange(first, false)) text += u'\n';
        text += line;
    });
    return text;
}

bool SearchBody::isEmpty() const {
    if (!blocks_) return text_.isEmpty();
    // Three blocks or more give a line feed at least.
    return blocks_->size() <= 2 && text().isEmpty();
}

qsizetype SearchBody::lengthHint() const { return blocks_ ? linesLength(*blocks_) : text_.size(); }

SearchableBody SearchBody::searchable() const {
    return blocks_ ? SearchableBody::ofLines(*blocks_) : SearchableBody::ofText(text_);
}

bool operator==(const SearchBody& a, const SearchBody& b) {
    if (a.blocks_ && b.blocks_ && a.blocks_->isSharedWith(*b.blocks_)) return true;
    if (!a.blocks_ && !b.blocks_) return a.text_ == b.text_;
    return a.text() == b.text();
}

// MARK: Entries

std::optional<CardSearchText> cardSearchEntry(const SpacePlacement& card, const QHash<QUuid, Note>& notes,
                                              const QHash<QUuid, FileAsset>& fileAssets,
                                              const QHash<QUuid, QString>& pdfTexts) {
    const PlacedContent& content = card.content;
    if (const auto* note = content.as<PlacedNote>()) {
        const auto found = notes.constFind(note->id);
        if (found == notes.cend()) return std::nullopt;
        return documentText(found->document, QStringLiteral("Untitled Note"), QStringLiteral("note.text"));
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
                                      const QHash<QUuid, QString>& pdfTexts, bool foldNow) {
    // Each space's entries are its own: a library's titles are read side by side.
    QList<QList<SearchEntry>> made = whileWaitingOnSearch([&] {
        return QtConcurrent::blockingMapped<QList<QList<SearchEntry>>>(
            searchPool(), spaces, [&](const std::pair<SpaceEntry, Space>& pair) {
                return spaceEntries(pair.first, pair.second, notes, fileAssets, pdfTexts, foldNow);
            });
    });
    qsizetype count = 0;
    for (const QList<SearchEntry>& part : std::as_const(made)) count += part.size();
    QList<SearchEntry> entries;
    entries.reserve(count);
    for (QList<SearchEntry>& part : made) entries.append(std::move(part));
    return entries;
}

QFuture<QList<SearchEntry>> foldSearchEntries(const QList<SearchEntry>& entries) {
    auto runs = std::make_shared<QList<std::pair<qsizetype, qsizetype>>>(foldRuns(entries));
    // The caller's entries are not touched: the folded copy is made of a copy of them.
    auto result = std::make_shared<QList<SearchEntry>>(entries);
    SearchEntry* const cells = result->data();  // detached here, once; each run writes its own cells
    // One task that waits for the map: a continuation attached to the map's future races with
    // the pool thread that finishes it in this Qt.
    return QtConcurrent::run(searchPool(), [runs, result, cells] {
        whileWaitingOnSearch([&] {
            QtConcurrent::blockingMap(searchPool(), *runs, [cells](const std::pair<qsizetype, qsizetype>& run) {
                for (qsizetype i = run.first; i < run.second; ++i) fold(cells[i]);
            });
        });
        return std::move(*result);
    });
}

void foldSearchEntriesNow(QList<SearchEntry>& entries) {
    SearchEntry* const cells = entries.data();
    auto runs = foldRuns(entries);
    whileWaitingOnSearch([&] {
        QtConcurrent::blockingMap(searchPool(), runs, [cells](const std::pair<qsizetype, qsizetype>& run) {
            for (qsizetype i = run.first; i < run.second; ++i) fold(cells[i]);
        });
    });
}

}  // namespace quillory
