#pragma once

#include "model/note/NoteDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringView>
#include <optional>

namespace quillory {

// A body's folded text (searchFolded, UTF-8) as the search reads it. A line that a note holds in
// ASCII folds to its own lower case, so the search reads it where the note holds it, without
// regard to ASCII case, and nothing is made for it; only the other lines are folded into bytes of
// the body's own. A library's notes hold tens of megabytes of such lines, which would otherwise
// be held twice. Copies share everything; the note's text stays held as long as a copy is.
class SearchableBody {
public:
    SearchableBody() = default;
    // Folded bytes, held as they are.
    SearchableBody(QByteArray folded);
    // The folded lines of every block after the first (a table's plain text, else its runs'
    // texts), joined by line feeds.
    static SearchableBody ofLines(const QList<NoteBlock>& blocks);
    // `text` folded.
    static SearchableBody ofText(QStringView text);

    SearchableBody(const SearchableBody& other);
    SearchableBody(SearchableBody&& other) noexcept;
    SearchableBody& operator=(SearchableBody other) noexcept;
    ~SearchableBody();

    // The length of the folded text in bytes.
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    void clear() { *this = SearchableBody(); }
    // The folded text made whole.
    QByteArray bytes() const;
    // The bytes this body holds of its own (what it does not read where a note holds it).
    qsizetype heldBytes() const;

    // The byte offset of the first occurrence of the folded `word` at or after `from`; none when
    // the word is empty or absent there. A word holds no white space, as the search's words never
    // do: none runs across a line.
    std::optional<qsizetype> find(QByteArrayView word, qsizetype from = 0) const;

    // The same folded text.
    friend bool operator==(const SearchableBody& a, const SearchableBody& b);

private:
    // A stretch of the folded text: bytes of the body's own, or a note's ASCII text read without
    // regard to case. Stretches never join in a word: each holds whole lines, and a stretch of
    // several lines of a note holds a zero byte where the folded text holds a line feed.
    struct Piece {
        const char* data;
        qint32 at;  // where it begins in the folded text
        quint32 length : 31;
        quint32 cased : 1;  // the note's own text: upper-case ASCII stands for its lower case
    };
    struct Data;
    explicit SearchableBody(Data* data) : d_(data) {}
    // Data with room for `pieces` pieces, not yet made, and `held` bytes of its own after them.
    static Data* allocate(qsizetype pieces, qsizetype held);

    Data* d_ = nullptr;
};

// The byte offset of the first occurrence of `needle` (folded, so without upper-case ASCII) in
// `haystack`, reading the haystack's upper-case ASCII as its lower case; none when the needle is
// empty or absent.
std::optional<qsizetype> asciiCaselessOffset(QByteArrayView needle, QByteArrayView haystack);

}  // namespace quillory
