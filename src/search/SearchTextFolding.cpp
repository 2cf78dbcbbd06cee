#include "search/SearchTextFolding.h"

#include "model/SearchFolding.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quillory {

namespace {

constexpr std::uint64_t eachByte(std::uint8_t b) { return 0x0101010101010101ULL * b; }
constexpr std::uint64_t eachUnit = 0x0001000100010001ULL;

// ASCII lanes of a word (bytes when `lane` is eachByte(1), UTF-16 units when it is eachUnit)
// lowered at once. Every lane is below 0x80, so neither sum carries into the next lane; a lane's
// 0x80 bit then says whether it is at least 'A', and more than 'Z'.
constexpr std::uint64_t loweredLanes(std::uint64_t word, std::uint64_t lane) {
    const std::uint64_t fromA = word + lane * (0x80 - 'A');
    const std::uint64_t pastZ = word + lane * (0x80 - 'Z' - 1);
    return word | (((fromA & ~pastZ) & (lane * 0x80)) >> 2);
}

inline char loweredASCII(char16_t c) { return char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c); }

// Lowers the ASCII units from `from` onward into `to`, stopping at the first other one; the
// count lowered.
qsizetype lowerASCIIRun(const char* from, qsizetype count, char* to) {
    qsizetype k = 0;
    for (; k + 8 <= count; k += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + k, 8);
        if (word & eachByte(0x80)) break;
        word = loweredLanes(word, eachByte(1));
        std::memcpy(to + k, &word, 8);
    }
    for (; k < count && static_cast<unsigned char>(from[k]) < 0x80; ++k) to[k] = loweredASCII(char16_t(from[k]));
    return k;
}

qsizetype lowerASCIIRun(const char16_t* from, qsizetype count, char* to) {
    qsizetype k = 0;
    // Four units at once, each lane below 0x80 as a byte's would be; the unit first in memory is
    // the word's lowest.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    for (; k + 4 <= count; k += 4) {
        std::uint64_t word;
        std::memcpy(&word, from + k, 8);
        if (word & (eachUnit * 0xFF80)) break;
        word = loweredLanes(word, eachUnit);
        const auto bytes = std::uint32_t((word & 0xFF) | ((word >> 8) & 0xFF00) | ((word >> 16) & 0xFF0000)
                                         | ((word >> 24) & 0xFF000000));
        std::memcpy(to + k, &bytes, 4);
    }
    for (; k < count && from[k] < 0x80; ++k) to[k] = loweredASCII(from[k]);
    return k;
}

// Each Latin-1 character above ASCII folded on its own, as the whole folding gives it.
struct Latin1Folds {
    std::array<QByteArray, 128> folded;
    Latin1Folds() {
        for (char16_t c = 0x80; c <= 0xFF; ++c) folded[c - 0x80] = searchFolded(QStringView(&c, 1));
    }
};

const Latin1Folds& latin1Folds() {
    static const Latin1Folds made;
    return made;
}

// A stretch of Latin-1 characters (after the ASCII one before it, if any) folds character by
// character: none of them is or holds a combining mark, and what each folds to (letters of Latin
// or Greek, without marks) composes with nothing before or after it, so the whole folding of the
// stretch is the folded characters end to end. Most accented text of a library is of this kind,
// and the whole folding takes several passes and allocations for every stretch.
template <class Unit>
bool appendLatin1Stretch(QByteArray& out, const Unit* units, qsizetype count) {
    using Unsigned = std::make_unsigned_t<Unit>;
    for (qsizetype k = 0; k < count; ++k)
        if (static_cast<Unsigned>(units[k]) > 0xFF) return false;
    const Latin1Folds& folds = latin1Folds();
    for (qsizetype k = 0; k < count; ++k) {
        const auto c = static_cast<Unsigned>(units[k]);
        if (c < 0x80) out += loweredASCII(char16_t(c));
        else out += folds.folded[c - 0x80];
    }
    return true;
}

// Room for one stretch folded, kept by each thread from one to the next.
QByteArray& stretchRoom() {
    thread_local QByteArray room;
    if (room.capacity() > 64 * 1024) room = QByteArray();
    room.resize(0);
    return room;
}

// Other characters go through the whole folding as UTF-16.
const QByteArray& foldedStretch(const char16_t* units, qsizetype count) {
    QByteArray& folded = stretchRoom();
    if (!appendLatin1Stretch(folded, units, count)) folded = searchFolded(QStringView(units, count));
    return folded;
}

const QByteArray& foldedStretch(const char* latin1, qsizetype count) {
    QByteArray& folded = stretchRoom();
    appendLatin1Stretch(folded, latin1, count);
    return folded;
}

template <class Unit>
void appendFolded(QByteArray& out, const Unit* units, qsizetype count) {
    // Room for one byte a unit, which every ASCII character takes; a stretch that folds longer
    // makes more room for itself and what follows.
    qsizetype at = out.size();
    out.resize(at + count);
    qsizetype i = 0;
    while (i < count) {
        const qsizetype other = i + lowerASCIIRun(units + i, count - i, out.data() + at);
        if (other == count) {
            at += other - i;
            break;
        }
        // The ASCII character right before other characters goes with them: a combining mark
        // after it changes it (e and U+0301 fold to e; a letter may compose with its mark).
        const qsizetype plainEnd = other > i ? other - 1 : other;
        at += plainEnd - i;
        qsizetype end = other;
        while (end < count && static_cast<std::make_unsigned_t<Unit>>(units[end]) >= 0x80) ++end;
        // Folding never joins what lies on both sides of an ASCII character: it is a starter that
        // composes with nothing before it and holds no mark.
        const QByteArray& stretch = foldedStretch(units + plainEnd, end - plainEnd);
        const qsizetype needed = at + stretch.size() + (count - end);
        if (needed > out.size()) out.resize(needed);
        std::memcpy(out.data() + at, stretch.constData(), size_t(stretch.size()));
        at += stretch.size();
        i = end;
    }
    out.resize(at);
}

}  // namespace

QByteArray searchFoldedText(QStringView text) {
    QByteArray folded;
    appendSearchFolded(folded, text);
    return folded;
}

void appendSearchFolded(QByteArray& out, QStringView text) { appendFolded(out, text.utf16(), text.size()); }

void appendSearchFolded(QByteArray& out, QLatin1StringView text) { appendFolded(out, text.data(), text.size()); }

}  // namespace quillory
