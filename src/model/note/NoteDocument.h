#pragma once

#include "model/Url.h"
#include "model/note/NoteInlineStyle.h"
#include "model/note/NoteRuns.h"
#include "model/note/NoteTable.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSet>
#include <QSharedData>
#include <QString>
#include <QTypeInfo>
#include <QUuid>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <variant>

namespace quillory {

// One byte: it sits in every list item's slot of a long note.
enum class NoteListKind : quint8 { bullet, numbered, checklist };

inline constexpr std::array<NoteListKind, 3> allNoteListKinds{NoteListKind::bullet, NoteListKind::numbered,
                                                               NoteListKind::checklist};
QString rawValue(NoteListKind kind);
// Only an exact, case-sensitive raw value gives a kind.
std::optional<NoteListKind> noteListKindFromRawValue(QStringView raw);

// A value held behind one pointer and shared between copies. A long note's block slots are as
// large as their largest kind, and blocks are mostly text: the fields of the rare kinds live
// here so that every slot stays small.
template <class T>
class NoteSharedValue {
public:
    NoteSharedValue() = default;
    explicit NoteSharedValue(T value) : d_(new Holder{{}, std::move(value)}) {}
    // Null for a value never set.
    const T* get() const { return d_ ? &d_->value : nullptr; }
    bool isSharedWith(const NoteSharedValue& other) const { return d_ == other.d_; }

private:
    struct Holder : QSharedData {
        T value;
    };
    QExplicitlySharedDataPointer<const Holder> d_;
};

struct NoteBlockKind {
    struct Heading {
        int level = 1;
        bool operator==(const Heading&) const = default;
    };
    struct ListItem {
        NoteListKind kind = NoteListKind::bullet;
        bool isChecked = false;
        // Indentation levels end up between 0 and 5; a level read from a file is first held
        // within this type's range, which changes no normalised level.
        qint16 level = 0;
        // The number a numbered list begun by this item counts from; 1 on every other item
        // once normalised.
        int start = 1;

        ListItem() = default;
        ListItem(NoteListKind kind, int level = 0, bool isChecked = false, int start = 1)
            : kind(kind), isChecked(isChecked), level(heldLevel(level)), start(start) {}
        static qint16 heldLevel(int level) { return qint16(std::clamp<int>(level, -32768, 32767)); }
        bool operator==(const ListItem&) const = default;
    };
    struct Image {
        Image() = default;
        Image(const QUuid& fileID, const QString& alt = {}, std::optional<double> width = {})
            : data_(Data{fileID, alt, width}) {}
        const QUuid& fileID() const;
        const QString& alt() const;
        std::optional<double> width() const { return data_.get() ? data_.get()->width : std::nullopt; }
        bool operator==(const Image& other) const;

    private:
        struct Data {
            QUuid fileID;
            QString alt;
            std::optional<double> width;
        };
        NoteSharedValue<Data> data_;
    };
    struct LinkCard {
        LinkCard(Url url) : url_(std::move(url)) {}
        const Url& url() const { return *url_.get(); }
        bool operator==(const LinkCard& other) const { return url_.isSharedWith(other.url_) || url() == other.url(); }

    private:
        NoteSharedValue<Url> url_;
    };
    struct Table {
        Table() = default;
        Table(NoteTable table) : table_(std::move(table)) {}
        const NoteTable& table() const;
        void setTable(NoteTable table) { table_ = NoteSharedValue<NoteTable>(std::move(table)); }
        bool operator==(const Table& other) const { return table_.isSharedWith(other.table_) || table() == other.table(); }

    private:
        NoteSharedValue<NoteTable> table_;
    };
    // `language` holds the fence's whole info text; its first word names the language
    // (`codeFenceLanguage`).
    struct CodeBlock {
        CodeBlock() = default;
        CodeBlock(std::optional<QString> language) { setLanguage(std::move(language)); }
        const std::optional<QString>& language() const;
        void setLanguage(std::optional<QString> language);
        bool operator==(const CodeBlock& other) const;

    private:
        NoteSharedValue<std::optional<QString>> language_;  // null for none
    };
    struct Callout {
        Callout() = default;
        Callout(QString kind);
        const QString& kind() const;
        bool operator==(const Callout& other) const;

    private:
        NoteSharedValue<QString> kind_;
    };
    struct Paragraph {
        bool operator==(const Paragraph&) const = default;
    };
    struct Quote {
        bool operator==(const Quote&) const = default;
    };
    struct Divider {
        bool operator==(const Divider&) const = default;
    };
    using Value = std::variant<Heading, ListItem, Image, LinkCard, Table, CodeBlock, Callout, Paragraph, Quote, Divider>;

    Value value = Paragraph{};

    static NoteBlockKind heading(int level) { return {Heading{level}}; }
    static NoteBlockKind listItem(NoteListKind kind, int level = 0, bool isChecked = false, int start = 1) {
        return {ListItem{kind, level, isChecked, start}};
    }
    static NoteBlockKind image(const QUuid& fileID, const QString& alt = {}, std::optional<double> width = {}) {
        return {Image{fileID, alt, width}};
    }
    static NoteBlockKind linkCard(const Url& url) { return {LinkCard{url}}; }
    static NoteBlockKind table(const NoteTable& table) { return {Table{table}}; }
    static NoteBlockKind codeBlock(std::optional<QString> language = {}) { return {CodeBlock{std::move(language)}}; }
    static NoteBlockKind callout(const QString& kind) { return {Callout{kind}}; }
    static NoteBlockKind paragraph() { return {Paragraph{}}; }
    static NoteBlockKind quote() { return {Quote{}}; }
    static NoteBlockKind divider() { return {Divider{}}; }

    template <class T>
    bool is() const { return std::holds_alternative<T>(value); }
    template <class T>
    const T* as() const { return std::get_if<T>(&value); }
    template <class T>
    T* as() { return std::get_if<T>(&value); }

    // Image, link card, table and divider: blocks without text.
    bool isMedia() const { return is<Image>() || is<LinkCard>() || is<Table>() || is<Divider>(); }

    bool operator==(const NoteBlockKind&) const = default;
};

struct NoteBlock {
    NoteBlockKind kind;
    NoteRuns runs;

    // The run texts joined without separator.
    QString plainText() const { return runs.text(); }

    bool operator==(const NoteBlock&) const = default;
};

}  // namespace quillory

// Every member moves as its bytes: a long note's block list then grows and shrinks in place
// instead of being held twice while it is copied.
Q_DECLARE_TYPEINFO(quillory::NoteBlock, Q_RELOCATABLE_TYPE);
// A long note holds a slot per block: its kind in 16 bytes, its text and runs in 32.
static_assert(sizeof(void*) != 8 || sizeof(quillory::NoteBlock) == 48);

namespace quillory {

struct NotePreviewSegment {
    struct Text {
        QString text;
        bool operator==(const Text& other) const;
    };
    struct Image {
        QUuid fileID;
        std::optional<double> width;
        bool operator==(const Image&) const = default;
    };
    struct Table {
        NoteTable table;
        bool operator==(const Table&) const = default;
    };
    std::variant<Text, Image, Table> value;

    bool operator==(const NotePreviewSegment&) const = default;
};

struct NoteDocument {
    QList<NoteBlock> blocks;

    // The canonical shape every reader, converter and writer brings a document into.
    NoteDocument normalized() const;
    // The first non-empty trimmed text of a text block, cut to 200 characters.
    std::optional<QString> title() const;
    bool isBlank() const;
    // One line per block after the first (the title's), trimmed; for trash records.
    QString plainText() const;
    QList<NotePreviewSegment> previewSegments() const;
    // The preview's start: its text is cut at a white space once it holds `textLimit` characters,
    // and what follows is left out (`isCut`). A card shows no more than that of a long note.
    struct PreviewStart {
        QList<NotePreviewSegment> segments;
        bool isCut = false;
    };
    PreviewStart previewStart(qsizetype textLimit) const;
    QSet<QUuid> imageFileIDs() const;

    // Compared as `sameNoteBlocks` does.
    bool operator==(const NoteDocument& other) const;
};

// Whether two versions of a note's blocks are equal. A long note's comparison reads every block
// up to the first change, and the window asks it of the same two versions several times over a
// hand-out and its save: each thread remembers its last answers about long lists. It holds
// copies of them, so neither can change while remembered, and lets go of them as `releaseNoteBlocks`.
bool sameNoteBlocks(const QList<NoteBlock>& a, const QList<NoteBlock>& b);

// The comparison of `sameNoteBlocks` made a stretch of blocks per call, so that a long note's
// walk to its first change need not hold the window in one go. Its answer is remembered as
// `sameNoteBlocks`'s own, on the thread that made it.
class NoteBlocksComparison {
public:
    NoteBlocksComparison(QList<NoteBlock> a, QList<NoteBlock> b);
    // Goes on for about `seconds`; whether the answer is in.
    bool compareSome(double seconds);
    // Once `compareSome` said so.
    bool same() const { return same_.value_or(false); }

private:
    QList<NoteBlock> a_, b_;
    qsizetype next_ = 0;
    std::optional<bool> same_;
};

// Lets go of a long note's blocks on another thread: its paragraphs and runs are millions of
// small allocations, which would hold the window a tenth of a second to free. Where they are
// still held elsewhere, only that hold is given up. A short note's blocks go at once.
void releaseNoteBlocks(QList<NoteBlock>&& blocks);

struct Note {
    QUuid id;
    NoteDocument document;

    bool operator==(const Note&) const = default;
};

// One entry per block: its list kind (none for a block that is not a list item), level and the
// number a numbered list it begins counts from.
struct NoteListEntry {
    std::optional<NoteListKind> kind;
    int level = 0;
    int start = 1;
};
// The display number of every numbered item; none for every other entry.
QList<std::optional<int>> noteListNumbers(const QList<NoteListEntry>& entries);
// The same numbers entry by entry, for a walk over a long note.
class NoteListNumbering {
public:
    std::optional<int> next(const NoteListEntry& entry);
    // Whether `entry`, taken next, is a numbered item that begins a list (counts from its start).
    bool beginsList(const NoteListEntry& entry) const;

private:
    QList<int> counters_;
    QList<std::optional<NoteListKind>> kinds_;
};

// The first word of a fence's info text with backticks removed; none when nothing is left.
std::optional<QString> codeFenceLanguage(const std::optional<QString>& info);
// A fence's info text as a code block keeps it: trimmed of white space; none when empty.
std::optional<QString> codeFenceInfo(const std::optional<QString>& info);

// The highest number a list marker can carry (nine digits).
inline constexpr int largestListNumber = 999'999'999;

}  // namespace quillory
