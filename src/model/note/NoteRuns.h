#pragma once

#include "model/Url.h"
#include "model/note/NoteInlineStyle.h"

#include <QByteArray>
#include <QList>
#include <QAtomicInt>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillory {

class NoteRuns;

// Moves the short texts of a note just read, one after another, into shared chunks, each text a
// slice of one: a long note of short blocks would otherwise pay an allocation's header and
// rounding for every block, as much again as its text. A text changed later is copied out as any
// shared text is.
class NoteTextPacker {
public:
    // Packs the text when it is short and nothing else holds it. `roomHint`: about how many
    // units this text and those still to come take, each with its terminator: a new chunk is
    // no larger, so a short note is not given a long note's room.
    void pack(NoteRuns& runs, qsizetype roomHint);
    // `NoteRuns::squeeze` and `pack` in one: a text packed is squeezed by the packing itself,
    // so it is neither narrowed nor trimmed on its own first.
    void squeezeAndPack(NoteRuns& runs, qsizetype roomHint);
    // One plain run of the text as `pack` would leave it: a short text is copied straight
    // into the chunk, a longer one gets a string of its own.
    NoteRuns packed(QStringView text, qsizetype roomHint);
    NoteRuns packed(QLatin1StringView text, qsizetype roomHint);
    // Whether the text is one `pack` moves.
    static bool packable(const NoteRuns& runs);

private:
    // Makes the runs one plain run of the text, a slice of a chunk.
    void placeWide(NoteRuns& runs, QStringView text, qsizetype roomHint);
    template <class Write>
    QByteArray narrowSlice(qsizetype size, qsizetype roomHint, Write write);

    QString chunk_;
    QByteArray narrowChunk_;
    qsizetype used_ = 0, narrowUsed_ = 0;
};

// A stretch of block text with one style and link. A line break inside a block is U+2028.
struct NoteRun {
    QString text;
    NoteInlineStyle style;
    std::optional<Url> link;

    // Texts compare canonically (NFC); links by their text.
    bool operator==(const NoteRun& other) const;
};

// The runs of one block, kept as the block's whole text and one small span per run: a long
// note holds millions of runs, and a string and list entry for each cost several times their
// text. It reads like a list of runs; a run read from it is a copy, so runs are changed by
// building the list anew or appending. Equal lists compare equal however they were built.
class NoteRuns {
public:
    // A run seen in place: valid while the runs are neither changed nor destroyed.
    struct View {
        QStringView text;
        NoteInlineStyle style;
        const Url* link = nullptr;

        NoteRun run() const { return NoteRun{text.toString(), style, link ? std::optional(*link) : std::nullopt}; }
    };

    template <bool views>
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::forward_iterator_tag;
        using value_type = std::conditional_t<views, View, NoteRun>;
        using difference_type = std::ptrdiff_t;
        // Runs are made on reading; const, so that assigning into one does not compile.
        using reference = const value_type;
        using pointer = void;
        struct Arrow {
            value_type value;
            const value_type* operator->() const { return &value; }
        };

        Iterator() = default;
        Iterator(const NoteRuns* runs, qsizetype index, qsizetype offset, QStringView whole = {})
            : runs_(runs), whole_(whole), index_(index), offset_(offset) {}
        reference operator*() const {
            if constexpr (views) return runs_->viewAt(whole_, index_, offset_);
            else return runs_->runAt(index_, offset_);
        }
        Arrow operator->() const { return Arrow{**this}; }
        Iterator& operator++() {
            offset_ += runs_->lengthAt(index_);
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        const NoteRuns* runs_ = nullptr;
        QStringView whole_;  // the runs' text, for views
        qsizetype index_ = 0, offset_ = 0;
    };
    using const_iterator = Iterator<false>;
    using iterator = const_iterator;
    using value_type = NoteRun;
    using size_type = qsizetype;

    // The runs in place, for loops over long notes that only read. The views are valid while
    // this range and the runs live and the runs are not changed: it holds the runs' text.
    class Views {
    public:
        explicit Views(const NoteRuns* runs) : runs_(runs), text_(runs->text()) {}
        Iterator<true> begin() const { return {runs_, 0, 0, text_}; }
        Iterator<true> end() const { return {runs_, runs_->size(), text_.size(), text_}; }
        View at(qsizetype i) const;

    private:
        const NoteRuns* runs_;
        QString text_;
    };

    NoteRuns() : wide_() {}
    NoteRuns(const NoteRuns& other);
    NoteRuns(NoteRuns&& other) noexcept;
    NoteRuns& operator=(const NoteRuns& other);
    NoteRuns& operator=(NoteRuns&& other) noexcept;
    ~NoteRuns() { destroyText(); }
    NoteRuns(std::initializer_list<NoteRun> runs);
    NoteRuns(const QList<NoteRun>& runs);
    // One plain run of all the text (none when it is empty), sharing it.
    explicit NoteRuns(QString text) : wide_(std::move(text)) {}

    QList<NoteRun> toList() const;
    operator QList<NoteRun>() const { return toList(); }

    qsizetype size() const { return spans_ ? spans_.size() : (textLength() == 0 ? 0 : 1); }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    bool isEmpty() const { return size() == 0; }

    const NoteRun at(qsizetype i) const;
    const NoteRun operator[](qsizetype i) const { return at(i); }
    const NoteRun first() const { return at(0); }
    const NoteRun last() const;
    const NoteRun constFirst() const { return first(); }
    const NoteRun constLast() const { return last(); }
    const NoteRun front() const { return first(); }
    const NoteRun back() const { return last(); }

    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, size(), textLength()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    Views views() const& { return Views(this); }
    Views views() const&& = delete;

    // The run texts joined without separator: shared, without a copy, unless the text is held
    // in Latin-1 (see `squeeze`).
    QString text() const { return narrow() ? widenedText() : wide_; }
    qsizetype textLength() const { return narrow() ? narrow_.size() : wide_.size(); }
    // For walks over every block of a long note: no text of its own is made for these.
    void appendTextTo(QString& out) const;
    // Hands the text as it is held to `visit`: a QLatin1StringView or a QStringView.
    template <class Visit>
    decltype(auto) visitText(Visit&& visit) const {
        return narrow() ? visit(QLatin1StringView(narrow_)) : visit(QStringView(wide_));
    }
    bool textContains(QStringView needle) const;

    void append(const NoteRun& run);
    void append(const QList<NoteRun>& runs);
    void append(const NoteRuns& runs);
    NoteRuns& operator+=(const NoteRun& run) { append(run); return *this; }
    NoteRuns& operator<<(const NoteRun& run) { append(run); return *this; }
    void push_back(const NoteRun& run) { append(run); }
    // Appends a run, or joins it to the last run when style and link are the same; an empty
    // text adds nothing.
    void appendMerged(QStringView text, NoteInlineStyle style, const Url* link);
    // A run to append, its text and link held by the caller.
    struct Piece {
        QStringView text;
        NoteInlineStyle style;
        const Url* link = nullptr;
    };
    // Makes the runs the pieces, as `appendMerged` of each in turn would, with the text and spans
    // given exactly their room at once: a note's blocks are built this way by the thousand.
    void assignMerged(const Piece* pieces, qsizetype count);
    void clear();
    void reserve(qsizetype characters, qsizetype runs);
    // Room for exactly what is appended next: `runs` spans holding `links` links (none for one
    // plain run), so that squeezing the runs once built finds nothing to trim.
    void reserveExactly(qsizetype characters, qsizetype runs, qsizetype links);
    // Frees the room left for growth; call once built. A text whose every character is in
    // Latin-1 is then held in one byte a character (half of a long note's memory is its text).
    void squeeze();
    // Whether the runs are one plain run of all the text or none: no span is held.
    bool isOnePlainRun() const { return !spans_; }

    friend bool operator==(const NoteRuns& a, const NoteRuns& b);
    friend bool operator==(const NoteRuns& a, const QList<NoteRun>& b);
    friend class NoteTextPacker;

private:
    struct Span {
        NoteInlineStyle style;
        qint32 length = 0;
        qint32 link = -1;  // index into links
        bool operator==(const Span&) const = default;
    };
    // The spans and links of a block of several runs in one allocation: a long note holds
    // hundreds of thousands of such blocks, and a list each for spans and links would cost more
    // than what they hold. Shared between copies until one of them changes. The spans of a
    // block whose styles are all in the first sixteen bits take eight bytes each, else sixteen.
    class Spans {
    public:
        Spans() = default;
        Spans(const Spans& other) : bits_(other.bits_) { if (Header* d = data()) d->ref.ref(); }
        Spans(Spans&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
        Spans& operator=(Spans other) noexcept {
            std::swap(bits_, other.bits_);
            return *this;
        }
        ~Spans() { release(data()); }

        explicit operator bool() const { return data() != nullptr; }
        bool isSharedWith(const Spans& other) const { return data() == other.data(); }
        qsizetype size() const { return data() ? data()->spanCount : 0; }
        qsizetype linkCount() const { return data() ? data()->linkCount : 0; }
        Span at(qsizetype i) const {
            const Header* d = data();
            if (d->wide) return reinterpret_cast<const Span*>(spansOf(d))[i];
            const NarrowSpan& span = reinterpret_cast<const NarrowSpan*>(spansOf(d))[i];
            return Span{NoteInlineStyle(qint64(span.style)), span.length, span.link};
        }
        const Url& link(qsizetype i) const { return linksOf(data())[i]; }
        // One bit of its owner's, kept in the pointer's spare bit so that a block's slot stays
        // small: it goes with copies and moves, and only `setMark` changes it.
        bool mark() const { return bits_ & 1; }
        void setMark(bool on) { bits_ = (bits_ & ~quintptr(1)) | quintptr(on); }

        // These make the data this value's own first.
        void lengthenLast(qint32 by);
        void append(const Span& span);
        // The index of the link, the last one again when it is equal.
        qint32 appendLink(const Url& link);
        void reserve(qsizetype spans, qsizetype links = 0);
        void squeeze();
        // Unshared data with exactly this room, in the wide form when asked, for the `inRoom`
        // appends below, which neither check nor grow it.
        void makeRoom(qsizetype spans, qsizetype links, bool wide);
        void appendInRoom(const Span& span) { put(data(), data()->spanCount++, span); }
        void lengthenLastInRoom(qint32 by);
        qint32 appendLinkInRoom(const Url& link);
        static bool fitsNarrow(const Span& span) {
            return quint64(span.style.rawValue) <= 0xFFFF && span.link >= -1 && span.link <= 0x7FFF;
        }

    private:
        struct NarrowSpan {
            qint32 length;
            quint16 style;
            qint16 link;
        };
        struct alignas(8) Header {
            QAtomicInt ref;
            qint32 spanCount = 0, spanRoom = 0, linkCount = 0, linkRoom = 0;
            bool wide = false;  // the spans are `Span`s, else `NarrowSpan`s
        };
        static qsizetype spanBytes(const Header* d) { return d->wide ? qsizetype(sizeof(Span)) : qsizetype(sizeof(NarrowSpan)); }
        static char* spansOf(const Header* d) { return reinterpret_cast<char*>(const_cast<Header*>(d) + 1); }
        static Url* linksOf(const Header* d) { return reinterpret_cast<Url*>(spansOf(d) + d->spanRoom * spanBytes(d)); }
        static void put(Header* d, qsizetype i, const Span& span);
        static void release(Header* d);
        Header* data() const { return reinterpret_cast<Header*>(bits_ & ~quintptr(1)); }
        // Makes the data unshared with room for at least this many spans and links, in the
        // wide form when asked or already so; `trim` leaves no more room than that.
        void own(qsizetype spanRoom, qsizetype linkRoom, bool wide = false, bool trim = false);

        quintptr bits_ = 0;  // the data's address and the mark
    };

    qsizetype lengthAt(qsizetype i) const { return spans_ ? spans_.at(i).length : textLength(); }
    View viewAt(QStringView whole, qsizetype i, qsizetype offset) const;
    NoteRun runAt(qsizetype i, qsizetype offset) const;
    qsizetype offsetOf(qsizetype i) const;
    Spans& spans();
    bool narrow() const { return spans_.mark(); }
    QString widenedText() const;
    void appendText(QStringView text);
    // The two halves of `squeeze`.
    void squeezeText();
    void squeezeSpans();
    void destroyText();
    // These replace the text with one held in UTF-16 or in Latin-1.
    void makeWide(QString text = {});
    void makeNarrow(QByteArray text);

    // The text: in Latin-1 when the spans' mark is set, else UTF-16.
    union {
        QString wide_;
        QByteArray narrow_;
    };
    // Absent for no run and for a single plain run of all the text, as most blocks have.
    Spans spans_;
};

}  // namespace quillory
