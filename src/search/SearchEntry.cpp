#include "search/SearchEntry.h"

#include "model/space/SpaceIcons.h"
#include "model/space/StickyDocument.h"
#include "search/BodyLines.h"
#include "search/SearchPool.h"
#include "search/SearchTextFolding.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>

namespace quillory {

namespace {

std::atomic_int bodyWalks{0};

// About how many characters the lines hold, without making them.
qsizetype linesLength(const QList<NoteBlock>& blocks) {
    countBodyWalk();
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

// The entries of an earlier build by id, whose folded text an entry of the same card with the
// same title and body takes over.
using EarlierEntries = QHash<QUuid, const SearchEntry*>;

EarlierEntries earlierByID(const QList<SearchEntry>& earlier) {
    EarlierEntries byID;
    byID.reserve(earlier.size());
    for (const SearchEntry& entry : earlier) byID.insert(entry.id, &entry);
    return byID;
}

// Folds an entry just made, or takes the folding of the same text from an earlier build. A
// note's body compares at once while it still shares its blocks with the document read before.
void foldMade(SearchEntry& entry, const EarlierEntries& earlier) {
    if (!earlier.isEmpty()) {
        const SearchEntry* old = earlier.value(entry.id);
        if (old && old->title == entry.title && old->body == entry.body) {
            entry.searchableTitle = old->searchableTitle;
            entry.searchableBody = old->searchableBody;
        }
    }
    fold(entry);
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

// What every piece of one space's build reads: its cards by id, and one shared copy of its list
// that the entries hold their cards through.
struct SpaceCards {
    QHash<QUuid, const SpacePlacement*> byID;
    std::shared_ptr<const QList<SpacePlacement>> cards;
};

SpaceCards spaceCards(const Space& space) {
    SpaceCards made;
    made.cards = std::make_shared<const QList<SpacePlacement>>(space.placements);
    made.byID.reserve(made.cards->size());
    for (const SpacePlacement& card : *made.cards) {
        if (!made.byID.contains(card.id)) made.byID.insert(card.id, &card);
    }
    return made;
}

void writeSpaceEntry(const SpaceEntry& spaceEntry, bool foldNow, const EarlierEntries& earlier, SearchEntry& spaceItem) {
    spaceItem.id = spaceEntry.id;
    spaceItem.kind = SearchEntry::Kind::space;
    spaceItem.title = spaceEntry.name;
    spaceItem.symbol = shownSpaceIcon(spaceEntry.icon);
    spaceItem.spaceID = spaceEntry.id;
    spaceItem.spaceName = spaceEntry.name;
    if (foldNow) foldMade(spaceItem, earlier);
}

// Writes the entries of a space's cards `from` to `to` into `cells`, which holds room for one
// each, in order. The count written.
qsizetype cardEntries(const SpaceEntry& spaceEntry, const SpaceCards& space, qsizetype from, qsizetype to,
                      const SearchNotes& notes, const QHash<QUuid, FileAsset>& fileAssets,
                      const PdfSearchTexts& pdfTexts, bool foldNow, const EarlierEntries& earlier,
                      SearchEntry* cells) {
    SearchEntry* next = cells;
    for (qsizetype c = from; c < to; ++c) {
        const SpacePlacement& card = space.cards->at(c);
        auto text = cardSearchEntry(card, notes, fileAssets, pdfTexts);
        if (!text) continue;
        auto [path, names] = containers(card, space.byID);
        SearchEntry& item = *next++;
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
        item.placement = SearchPlacement(space.cards, c);
        // Folded while the card's text was just read, not in a pass of its own over every entry.
        if (foldNow) foldMade(item, earlier);
    }
    return next - cells;
}

// A stretch of one space's build: some of its cards, and its own entry with the first.
struct BuildPiece {
    qsizetype space;
    qsizetype from;
    qsizetype to;
};

// The cards one thread of the build takes at a time: a space of tens of thousands of cards is
// built on every thread, not on one.
constexpr qsizetype cardsAPiece = 1024;

std::atomic_int piecesBuilt{0};

}  // namespace

// MARK: Bodies

namespace {
std::atomic_int pdfTextsHeld{0};
std::atomic_int pdfTextsMade{0};
}  // namespace

PdfSearchText::PdfSearchText(QStringView text) {
    if (text.isEmpty()) return;
    ++pdfTextsHeld;
    QByteArray utf8 = text.toUtf8();
    utf8.squeeze();  // made with room for three bytes a character
    auto data = std::make_shared<Data>();
    data->utf8 = std::move(utf8);
    data->folded = SearchableBody::ofText(text);
    d_ = std::move(data);
}

QString PdfSearchText::text() const {
    if (!d_) return {};
    std::call_once(d_->made, [this] {
        ++pdfTextsMade;
        d_->text = QString::fromUtf8(d_->utf8);
    });
    return d_->text;
}

const SearchableBody& PdfSearchText::folded() const {
    static const SearchableBody none;
    return d_ ? d_->folded : none;
}

int PdfSearchText::textsHeld() { return pdfTextsHeld.load(); }

int PdfSearchText::textsMade() { return pdfTextsMade.load(); }

PdfSearchTexts heldPdfSearchTexts(const QHash<QUuid, QString>& texts) {
    PdfSearchTexts held;
    held.reserve(texts.size());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) held.insert(it.key(), PdfSearchText(it.value()));
    return held;
}

SearchBody SearchBody::lines(const QList<NoteBlock>& blocks) {
    SearchBody body;
    if (blocks.size() > 1) body.held_ = blocks;
    return body;
}

QString SearchBody::text() const {
    if (const auto* text = std::get_if<QString>(&held_)) return *text;
    if (const auto* pdf = std::get_if<PdfSearchText>(&held_)) return pdf->text();
    const auto& blocks = std::get<QList<NoteBlock>>(held_);
    QString text;
    text.reserve(linesLength(blocks));
    bool first = true;
    forEachBodyLine(blocks, [&](auto line) {
        if (!std::exchange(first, false)) text += u'\n';
        text += line;
    });
    return text;
}

bool SearchBody::isEmpty() const {
    if (const auto* text = std::get_if<QString>(&held_)) return text->isEmpty();
    if (const auto* pdf = std::get_if<PdfSearchText>(&held_)) return pdf->isEmpty();
    // Three blocks or more give a line feed at least.
    return std::get<QList<NoteBlock>>(held_).size() <= 2 && text().isEmpty();
}

qsizetype SearchBody::lengthHint() const {
    if (const auto* text = std::get_if<QString>(&held_)) return text->size();
    if (const auto* pdf = std::get_if<PdfSearchText>(&held_)) return pdf->utf8Size();
    return linesLength(std::get<QList<NoteBlock>>(held_));
}

SearchableBody SearchBody::searchable() const {
    if (const auto* text = std::get_if<QString>(&held_)) return SearchableBody::ofText(*text);
    if (const auto* pdf = std::get_if<PdfSearchText>(&held_)) return pdf->folded();
    return SearchableBody::ofLines(std::get<QList<NoteBlock>>(held_));
}

bool operator==(const SearchBody& a, const SearchBody& b) {
    if (const auto* blocks = std::get_if<QList<NoteBlock>>(&a.held_)) {
        const auto* others = std::get_if<QList<NoteBlock>>(&b.held_);
        if (others && blocks->isSharedWith(*others)) return true;
    }
    if (const auto* text = std::get_if<QString>(&a.held_)) {
        if (const auto* other = std::get_if<QString>(&b.held_)) return *text == *other;
    }
    if (const auto* pdf = std::get_if<PdfSearchText>(&a.held_)) {
        if (const auto* other = std::get_if<PdfSearchText>(&b.held_)) return *pdf == *other;
    }
    return a.text() == b.text();
}

// MARK: Entries

std::optional<CardSearchText> cardSearchEntry(const SpacePlacement& card, const SearchNotes& notes,
                                              const QHash<QUuid, FileAsset>& fileAssets,
                                              const QHash<QUuid, QString>& pdfTexts) {
    return cardSearchEntry(card, notes, fileAssets, heldPdfSearchTexts(pdfTexts));
}

std::optional<CardSearchText> cardSearchEntry(const SpacePlacement& card, const SearchNotes& notes,
                                              const QHash<QUuid, FileAsset>& fileAssets,
                                              const PdfSearchTexts& pdfTexts) {
    const PlacedContent& content = card.content;
    if (const auto* note = content.as<PlacedNote>()) {
        const Note* found = notes.find(note->id);
        if (!found) return std::nullopt;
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

QList<SearchEntry> buildSearchEntries(const SearchSpaces& spaces, const SearchNotes& notes,
                                      const QHash<QUuid, FileAsset>& fileAssets,
                                      const QHash<QUuid, QString>& pdfTexts, bool foldNow,
                                      const QList<SearchEntry>& earlier) {
    return buildSearchEntries(spaces, notes, fileAssets, heldPdfSearchTexts(pdfTexts), foldNow, earlier);
}

QList<SearchEntry> buildSearchEntries(const SearchSpaces& spaces, const SearchNotes& notes,
                                      const QHash<QUuid, FileAsset>& fileAssets,
                                      const PdfSearchTexts& pdfTexts, bool foldNow,
                                      const QList<SearchEntry>& earlier) {
    const EarlierEntries earlierIDs = foldNow ? earlierByID(earlier) : EarlierEntries();
    // One list with room for every space and card, each space's entries written into its own
    // stretch side by side: entries made apart and joined after were made twice over, and a
    // library has tens of thousands of them.
    QList<qsizetype> starts;
    starts.reserve(spaces.size() + 1);
    qsizetype room = 0;
    for (const auto& pair : spaces) {
        starts.append(room);
        room += 1 + pair.second.placements.size();
    }
    starts.append(room);
    QList<SpaceCards> shared(spaces.size());
    QList<BuildPiece> pieces;
    for (qsizetype s = 0; s < spaces.size(); ++s) {
        const qsizetype cards = spaces[s].second.placements.size();
        qsizetype from = 0;
        do {
            pieces.append({s, from, std::min(cards, from + cardsAPiece)});
            from += cardsAPiece;
        } while (from < cards);
    }
    piecesBuilt += int(pieces.size());
    // The room is made ready where each stretch is written, on the thread that writes it: made
    // ready all at once, its first touch of tens of megabytes ran on one thread.
    QArrayDataPointer<SearchEntry> storage(QTypedArrayData<SearchEntry>::allocate(room));
    SearchEntry* const cells = storage.data();
    QList<qsizetype> made(pieces.size());
    QList<qsizetype> order(spaces.size());
    std::iota(order.begin(), order.end(), 0);
    whileWaitingOnSearch([&] {
        QtConcurrent::blockingMap(searchPool(), order, [&](qsizetype s) { shared[s] = spaceCards(spaces[s].second); });
        QtConcurrent::blockingMap(searchPool(), pieces, [&](const BuildPiece& piece) {
            const qsizetype p = &piece - pieces.constData();
            const SpaceEntry& entry = spaces[piece.space].first;
            // The space's own entry comes first, each card's room after it.
            SearchEntry* const room = cells + starts[piece.space];
            SearchEntry* const first = piece.from == 0 ? room : room + 1 + piece.from;
            std::uninitialized_default_construct(first, room + 1 + piece.to);
            if (piece.from == 0) writeSpaceEntry(entry, foldNow, earlierIDs, *room);
            made[p] = (piece.from == 0 ? 1 : 0) + cardEntries(entry, shared[piece.space], piece.from, piece.to, notes,
                                                               fileAssets, pdfTexts, foldNow, earlierIDs,
                                                               room + 1 + piece.from);
        });
    });
    storage.size = room;  // every cell is made now
    QList<SearchEntry> entries(std::move(storage));
    // Cards without an entry leave room behind them: the entries after close up.
    qsizetype end = 0;
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const BuildPiece& piece = pieces[p];
        const qsizetype at = starts[piece.space] + (piece.from == 0 ? 0 : 1 + piece.from);
        if (end != at) std::move(cells + at, cells + at + made[p], cells + end);
        end += made[p];
    }
    entries.resize(end);
    return entries;
}

int searchEntryPiecesBuilt() { return piecesBuilt.load(); }

void countBodyWalk() { ++bodyWalks; }

int searchBodyWalks() { return bodyWalks.load(); }

// MARK: Notes

namespace {

// Any order of ids does for finding them; QUuid's own looks at their variants first. Compared as
// two words: a library's ids are sorted at every opening of the palette.
bool idOrder(const std::pair<QUuid, qsizetype>& a, const std::pair<QUuid, qsizetype>& b) {
    static_assert(sizeof(QUuid) == 2 * sizeof(quint64));
    quint64 x[2], y[2];
    std::memcpy(x, &a.first, sizeof(QUuid));
    std::memcpy(y, &b.first, sizeof(QUuid));
    if (x[0] != y[0]) return x[0] < y[0];
    if (x[1] != y[1]) return x[1] < y[1];
    return a.second < b.second;
}

}  // namespace

SearchNotes::SearchNotes(const QList<Note>& notes) : list_(&notes) {
    sorted_.reserve(notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i) sorted_.append({notes[i].id, i});
    std::ranges::sort(sorted_, idOrder);
}

const Note* SearchNotes::find(const QUuid& id) const {
    if (byID_) {
        const auto found = byID_->constFind(id);
        return found == byID_->cend() ? nullptr : &*found;
    }
    if (!list_) return nullptr;
    const auto found = std::ranges::lower_bound(sorted_, std::pair(id, qsizetype(-1)), idOrder);
    return found != sorted_.cend() && found->first == id ? &list_->at(found->second) : nullptr;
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

}  // namespace quillory
