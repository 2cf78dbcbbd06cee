#include "search/SearchableBody.h"

#include "search/BodyLines.h"
#include "search/SearchMatching.h"
#include "search/SearchTextFolding.h"

#include <QAtomicInt>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillory {

struct SearchableBody::Data {
    QAtomicInt ref{1};
    qint32 pieceCount = 0;  // none: `folded` is the whole text
    qsizetype size = 0;
    qsizetype heldSize = 0;   // the bytes of its own after the pieces
    QList<NoteBlock> blocks;  // what the cased pieces read
    QByteArray folded;

    Piece* pieces() { return reinterpret_cast<Piece*>(this + 1); }
    const Piece* pieces() const { return reinterpret_cast<const Piece*>(this + 1); }
    // A body of pieces holds its own bytes in the same block, after its pieces.
    char* held() { return reinterpret_cast<char*>(pieces() + pieceCount); }
};

namespace {

// Whether every byte is ASCII and none is zero: the text folds to its own lower case, and a zero
// byte can stand for the line feed between two lines.
bool isPlainASCII(QLatin1StringView text) {
    const char* bytes = text.data();
    const qsizetype size = text.size();
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a library's notes hold tens of megabytes of such lines.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(_mm_or_si128(chunk, _mm_cmpeq_epi8(chunk, zero))) != 0) return false;
    }
#endif
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if ((word & highs) || ((word - ones) & ~word & highs)) return false;
    }
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0 || byte >= 0x80) return false;
    }
    return true;
}

// A needle byte matches a haystack byte when the haystack byte, with this mask OR-ed in, equals it:
// a lower-case letter takes its upper case too, every other byte only itself.
inline std::uint8_t caseMask(char c) { return c >= 'a' && c <= 'z' ? 0x20 : 0; }

}  // namespace

std::optional<qsizetype> asciiCaselessOffset(QByteArrayView needle, QByteArrayView haystack) {
    const qsizetype length = needle.size(), size = haystack.size();
    if (length == 0 || length > size) return std::nullopt;
    const char* text = haystack.data();
    const char* word = needle.data();
    const auto matchesAt = [&](qsizetype at) {
        for (qsizetype k = 0; k < length; ++k)
            if (char(text[at + k] | caseMask(word[k])) != word[k]) return false;
        return true;
    };
    const qsizetype starts = size - length + 1;
    qsizetype at = 0;
#if defined(__SSE2__)
    // As utf8Offset: sixteen places at a time tested for the needle's first and last byte, each
    // read with its case mask, and only where both match is the rest compared.
    const __m128i first = _mm_set1_epi8(word[0]), firstMask = _mm_set1_epi8(char(caseMask(word[0])));
    const __m128i last = _mm_set1_epi8(word[length - 1]), lastMask = _mm_set1_epi8(char(caseMask(word[length - 1])));
    for (; at + 16 <= starts; at += 16) {
        const __m128i heads = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), firstMask);
        const __m128i tails =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + length - 1)), lastMask);
        unsigned both = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        while (both) {
            const qsizetype candidate = at + std::countr_zero(both);
            if (matchesAt(candidate)) return candidate;
            both &= both - 1;
        }
    }
#endif
    for (; at < starts; ++at)
        if (matchesAt(at)) return at;
    return std::nullopt;
}

SearchableBody::SearchableBody(QByteArray folded) {
    if (folded.isEmpty()) return;
    d_ = allocate(0, 0);
    d_->size = folded.size();
    d_->folded = std::move(folded);
}

SearchableBody::Data* SearchableBody::allocate(qsizetype pieces, qsizetype held) {
    static_assert(sizeof(Data) % alignof(Piece) == 0);  // the pieces follow the data
    void* memory = ::operator new(sizeof(Data) + sizeof(Piece) * size_t(pieces) + size_t(held));
    Data* data = new (memory) Data;
    data->pieceCount = qint32(pieces);
    data->heldSize = held;
    return data;
}

SearchableBody SearchableBody::ofText(QStringView text) { return SearchableBody(searchFoldedText(text)); }

namespace {

// A piece of a body as it is made: a folded one points into the folded bytes, which grow
// meanwhile, so it keeps its offset there until the end.
struct MadePiece {
    const char* data;
    qsizetype foldedAt;
    qsizetype at;
    qsizetype length;
    bool cased;
};

// What one thread folds a body with: its pieces and bytes are made here, with room kept from
// one body to the next, and only the finished body gets memory of its own, once, at its size.
// A library folds tens of thousands of bodies at each opening of the palette.
struct BodyScratch {
    QList<MadePiece> made;
    QByteArray folded;

    // Room kept for the next body; a thread that folded one very long body does not keep that.
    static constexpr qsizetype keptBytes = 256 * 1024;
    void reset() {
        if (folded.capacity() > keptBytes) folded = QByteArray();
        if (made.capacity() > keptBytes / qsizetype(sizeof(MadePiece))) made = QList<MadePiece>();
        folded.resize(0);
        made.resize(0);
    }
};

}  // namespace

SearchableBody SearchableBody::ofLines(const QList<NoteBlock>& blocks) {
    if (blocks.size() <= 1) return {};
    thread_local BodyScratch scratch;
    scratch.reset();
    QList<MadePiece>& made = scratch.made;
    QByteArray& folded = scratch.folded;
    qsizetype at = 0;
    bool first = true;
    bool cased = false;
    forEachBodyLine(blocks, [&](auto line) {
        if (!std::exchange(first, false)) ++at;  // the line feed before this line
        if constexpr (std::is_same_v<decltype(line), QLatin1StringView>) {
            if (!line.isEmpty() && isPlainASCII(line)) {
                cased = true;
                MadePiece* previous = made.isEmpty() ? nullptr : &made.last();
                // The note's next line right after this one's end (where its text holds a zero) is
                // read with it in one stretch.
                if (previous && previous->cased && previous->at + previous->length + 1 == at &&
                    previous->data + previous->length + 1 == line.data() && previous->data[previous->length] == '\0')
                    previous->length += 1 + line.size();
                else
                    made.append({line.data(), 0, at, line.size(), true});
                at += line.size();
                return;
            }
        }
        // Folded lines right after each other are one stretch of the body's own bytes, joined by
        // their line feeds.
        const bool joins = !made.isEmpty() && !made.last().cased && made.last().at + made.last().length + 1 == at;
        if (joins) folded += '\n';
        const qsizetype before = folded.size();
        appendSearchFolded(folded, line);
        const qsizetype length = folded.size() - before;
        if (joins) made.last().length += 1 + length;
        else if (length > 0) made.append({nullptr, before, at, length, false});
        at += length;
    });
    if (at == 0) return {};
    if (!cased) {
        // All of it the body's own: its bytes as they read, line feeds between the pieces.
        QByteArray whole(at, '\n');
        for (const MadePiece& piece : std::as_const(made))
            std::memcpy(whole.data() + piece.at, folded.constData() + piece.foldedAt, size_t(piece.length));
        return SearchableBody(std::move(whole));
    }
    Data* data = allocate(made.size(), folded.size());
    data->size = at;
    data->blocks = blocks;
    char* const held = data->held();
    if (!folded.isEmpty()) std::memcpy(held, folded.constData(), size_t(folded.size()));
    // The pieces of the body's own bytes point into them where they stay.
    Piece* pieces = data->pieces();
    for (qsizetype i = 0; i < made.size(); ++i) {
        const MadePiece& piece = made[i];
        const char* bytes = piece.cased ? piece.data : held + piece.foldedAt;
        new (&pieces[i]) Piece{bytes, qint32(piece.at), quint32(piece.length), piece.cased ? 1u : 0u};
    }
    return SearchableBody(data);
}

SearchableBody::SearchableBody(const SearchableBody& other) : d_(other.d_) {
    if (d_) d_->ref.ref();
}

SearchableBody::SearchableBody(SearchableBody&& other) noexcept : d_(std::exchange(other.d_, nullptr)) {}

SearchableBody& SearchableBody::operator=(SearchableBody other) noexcept {
    std::swap(d_, other.d_);
    return *this;
}

SearchableBody::~SearchableBody() {
    if (d_ && !d_->ref.deref()) {
        d_->~Data();
        ::operator delete(d_);
    }
}

qsizetype SearchableBody::size() const { return d_ ? d_->size : 0; }

qsizetype SearchableBody::heldBytes() const { return d_ ? (d_->pieceCount == 0 ? d_->folded.size() : d_->heldSize) : 0; }

QByteArray SearchableBody::bytes() const {
    if (!d_) return {};
    if (d_->pieceCount == 0) return d_->folded;
    // Between the pieces, and inside a piece of several note lines, the text holds line feeds.
    QByteArray whole(d_->size, '\n');
    for (const Piece* piece = d_->pieces(); piece != d_->pieces() + d_->pieceCount; ++piece) {
        char* to = whole.data() + piece->at;
        for (qint32 k = 0; k < piece->length; ++k) {
            const char c = piece->data[k];
            to[k] = piece->cased ? (c == '\0' ? '\n' : c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c) : c;
        }
    }
    return whole;
}

std::optional<qsizetype> SearchableBody::find(QByteArrayView word, qsizetype from) const {
    if (!d_ || word.isEmpty()) return std::nullopt;
    from = std::max<qsizetype>(from, 0);
    if (d_->pieceCount == 0) {
        if (from > d_->folded.size()) return std::nullopt;
        const auto at = utf8Offset(word, QByteArrayView(d_->folded).sliced(from));
        return at ? std::optional<qsizetype>(from + *at) : std::nullopt;
    }
    // A note's own text is ASCII without zeros: a word holding anything else is not in it.
    const bool inCased = std::ranges::all_of(word, [](char c) { return c > 0; });
    for (const Piece* piece = d_->pieces(); piece != d_->pieces() + d_->pieceCount; ++piece) {
        if (piece->at + piece->length <= from) continue;
        if (piece->cased && !inCased) continue;
        const qsizetype skip = std::max<qsizetype>(0, from - piece->at);
        const QByteArrayView stretch(piece->data + skip, piece->length - skip);
        const auto at = piece->cased ? asciiCaselessOffset(word, stretch) : utf8Offset(word, stretch);
        if (at) return piece->at + skip + *at;
    }
    return std::nullopt;
}

bool operator==(const SearchableBody& a, const SearchableBody& b) {
    if (a.d_ == b.d_) return true;
    if (a.size() != b.size()) return false;
    if (a.d_ && b.d_ && a.d_->pieceCount == 0 && b.d_->pieceCount == 0) return a.d_->folded == b.d_->folded;
    return a.bytes() == b.bytes();
}

}  // namespace quillory
