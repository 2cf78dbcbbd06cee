#pragma once

#include "model/note/NoteDocument.h"
#include "model/space/Space.h"
#include "model/space/SpaceIndex.h"
#include "search/SearchableBody.h"
#include "storage/FileAsset.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace quillory {

// A card's placement as a search entry holds it: shared by every copy of the entry, as a library
// has tens of thousands of entries and each is copied into the results. Reads as an optional.
class SearchPlacement {
public:
    SearchPlacement() = default;
    SearchPlacement(std::nullopt_t) {}
    SearchPlacement(const SpacePlacement& placement) : value_(std::make_shared<const SpacePlacement>(placement)) {}
    // The card at `index` of a space's cards, held with them rather than copied.
    SearchPlacement(const std::shared_ptr<const QList<SpacePlacement>>& cards, qsizetype index)
        : value_(cards, &cards->at(index)) {}

    explicit operator bool() const { return bool(value_); }
    bool has_value() const { return bool(value_); }
    const SpacePlacement& operator*() const { return *value_; }
    const SpacePlacement* operator->() const { return value_.get(); }

    bool operator==(const SearchPlacement& other) const {
        return value_ == other.value_ || (value_ && other.value_ && *value_ == *other.value_);
    }

private:
    std::shared_ptr<const SpacePlacement> value_;
};

// A PDF's search text as the window holds it from one opening of the palette to the next: as
// UTF-8, which for most documents takes half the room of the text as read, beside its folding,
// made once when the text is read, so that no opening converts or folds hundreds of thousands of
// characters again. Copies share both.
class PdfSearchText {
public:
    PdfSearchText() = default;
    // `text` held as UTF-8 and folded.
    explicit PdfSearchText(QStringView text);

    // The text as read, made from its UTF-8 when first asked (for a snippet) and kept from then on:
    // every key that finds the PDF makes its snippet from it.
    QString text() const;
    qsizetype utf8Size() const { return d_ ? d_->utf8.size() : 0; }
    bool isEmpty() const { return utf8Size() == 0; }
    const SearchableBody& folded() const;

    // How many texts were held (turned into UTF-8 and folded) so far, and how many held texts were
    // turned back into text.
    static int textsHeld();
    static int textsMade();

    friend bool operator==(const PdfSearchText& a, const PdfSearchText& b) {
        return a.d_ == b.d_ || (a.utf8Size() == b.utf8Size() && (a.isEmpty() || a.d_->utf8 == b.d_->utf8));
    }

private:
    struct Data {
        QByteArray utf8;
        SearchableBody folded;
        mutable std::once_flag made;
        mutable QString text;
    };
    std::shared_ptr<const Data> d_;
};

using PdfSearchTexts = QHash<QUuid, PdfSearchText>;

// The further text of an entry. A card that shows a document (a note, a sticky) holds the
// document's blocks, shared with the document, and makes its text when asked: a library's notes
// hold tens of megabytes of it, and the palette shows a few dozen at a time. A PDF's card holds
// its text as the window holds it, folded already. Any other holds its text. Reads as text; two
// are equal when their texts are.
class SearchBody {
public:
    SearchBody() = default;
    SearchBody(const QString& text) : held_(text) {}
    SearchBody(QString&& text) : held_(std::move(text)) {}
    SearchBody(const char16_t* text) : held_(QString::fromUtf16(text)) {}
    SearchBody(const PdfSearchText& text) : held_(text) {}
    // Every block's line after the first block's, joined by line feeds: a table's plain text,
    // else its runs' texts.
    static SearchBody lines(const QList<NoteBlock>& blocks);

    QString text() const;
    operator QString() const { return text(); }
    bool isEmpty() const;
    // About how many characters the text holds, without making it.
    qsizetype lengthHint() const;
    // The text folded for search (searchFolded), as the search reads it: a document's ASCII
    // lines where the document holds them.
    SearchableBody searchable() const;

    friend bool operator==(const SearchBody& a, const SearchBody& b);

private:
    std::variant<QString, QList<NoteBlock>, PdfSearchText> held_;
};

// One thing the search palette can find: a space, or a card of some space.
struct SearchEntry {
    enum class Kind { card, space };

    QUuid id;  // the space's id, or the card's placement id
    Kind kind = Kind::card;
    QString title;
    SearchBody body;
    // `title` and `body` folded as UTF-8 (searchFolded); empty until folding has run.
    QByteArray searchableTitle;
    SearchableBody searchableBody;
    QString symbol;
    QUuid spaceID;      // the space holding the card, or the space itself
    QString spaceName;  // as the library index names it
    std::optional<QUuid> placementID;
    QList<QUuid> containerPath;  // the folders and boards holding the card, outermost first
    QStringList containerNames;  // their names, in the same order
    std::optional<QUuid> noteID;  // set for note cards of either style
    SearchPlacement placement;

    bool operator==(const SearchEntry&) const = default;
};

// What one card shows to search.
struct CardSearchText {
    QString title;
    SearchBody body;
    QString symbol;

    bool operator==(const CardSearchText&) const = default;
};

using SearchSpaces = QList<std::pair<SpaceEntry, Space>>;

// The notes a build of the entries reads, by id, read where the caller holds them: a library
// has tens of thousands, and copying them into a table of their own at every opening of the
// palette cost more than finding them. The caller's notes outlive it. When two notes share an
// id, the first in the list is found.
class SearchNotes {
public:
    SearchNotes() = default;
    SearchNotes(const QHash<QUuid, Note>& notes) : byID_(&notes) {}
    // Only the ids and places are laid out, side by side, in one piece.
    explicit SearchNotes(const QList<Note>& notes);

    const Note* find(const QUuid& id) const;

private:
    const QHash<QUuid, Note>* byID_ = nullptr;
    const QList<Note>* list_ = nullptr;
    QList<std::pair<QUuid, qsizetype>> sorted_;  // by id, then by place
};

// One entry per space, then one per card of that space that has something to find, spaces in
// the given order; the spaces, and the cards of a large one, are gone through side by side. With
// `foldNow` false the searchable fields stay empty; with it, each entry is folded as it is made,
// or takes the folded text of the entry in `earlier` with the same id, title and body. Pure.
QList<SearchEntry> buildSearchEntries(const SearchSpaces& spaces, const SearchNotes& notes,
                                      const QHash<QUuid, FileAsset>& fileAssets,
                                      const PdfSearchTexts& pdfTexts, bool foldNow,
                                      const QList<SearchEntry>& earlier = {});
// The same with the PDFs' texts as read.
QList<SearchEntry> buildSearchEntries(const SearchSpaces& spaces, const SearchNotes& notes,
                                      const QHash<QUuid, FileAsset>& fileAssets,
                                      const QHash<QUuid, QString>& pdfTexts, bool foldNow,
                                      const QList<SearchEntry>& earlier = {});
// How many pieces every build so far went through: each stretch of up to a thousand cards of a
// space (the first with the space's own entry), one thread's at a time.
int searchEntryPiecesBuilt();
// How many times so far the lines of a document were gone through for an entry's body: to size
// it, fold it or make its text.
int searchBodyWalks();

// The title, body and symbol of one card; none when the card gets no entry.
std::optional<CardSearchText> cardSearchEntry(const SpacePlacement& card, const SearchNotes& notes,
                                              const QHash<QUuid, FileAsset>& fileAssets,
                                              const PdfSearchTexts& pdfTexts);
std::optional<CardSearchText> cardSearchEntry(const SpacePlacement& card, const SearchNotes& notes,
                                              const QHash<QUuid, FileAsset>& fileAssets,
                                              const QHash<QUuid, QString>& pdfTexts);
// The texts as the window holds them.
PdfSearchTexts heldPdfSearchTexts(const QHash<QUuid, QString>& texts);

// Fills the searchable fields of copies of the entries in one background task; the result
// keeps the entries' order and every other field.
QFuture<QList<SearchEntry>> foldSearchEntries(const QList<SearchEntry>& entries);

// One command row of the palette, identified by "command-" and its title.
struct PaletteCommand {
    QString title;
    QString symbol;
    std::optional<QString> shortcut;
    std::function<void()> run;

    QString identifier() const { return QStringLiteral("command-") + title; }
};

}  // namespace quillory
