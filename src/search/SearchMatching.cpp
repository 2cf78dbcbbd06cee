#include "search/SearchMatching.h"

#include "model/Text.h"
#include "model/SearchFolding.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <bit>
#include <cstring>
#include <unicode/uchar.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillory {

namespace {

constexpr QChar snippetMark = u'\u2026';

// Whitespace or punctuation (connector, dash, open, close, initial, final and other); symbols
// such as "+" or "$" are neither.
bool isWordBoundary(char32_t scalar) {
    if (u_isUWhiteSpace(UChar32(scalar))) return true;
    return (U_GET_GC_MASK(UChar32(scalar)) & U_GC_P_MASK) != 0;
}

// Whether the character of the folded title that ends at `offset` is a word boundary.
bool followsWordBoundary(QByteArrayView title, qsizetype offset) {
    const auto previous = uchar(title[offset - 1]);
    // Two ASCII bytes in a row: the character before is that one byte alone (or CR LF, which
    // is whitespace either way).
    if (previous < 0x80 && (offset == 1 || uchar(title[offset - 2]) < 0x80)) return isWordBoundary(previous);
    const QString before = QString::fromUtf8(title.first(offset));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, before);
    finder.toEnd();
    const qsizetype start = std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    return isWordBoundary(text::firstScalar(QStringView(before).sliced(start)));
}

constexpr int wholeTitlePoints = 120;  // the most a word scores: the whole title
constexpr int bodyPoints = 30;
constexpr int spacePoints = 5;

int titlePoints(QByteArrayView word, QByteArrayView title, qsizetype offset) {
    if (offset == 0) return title.size() == word.size() ? wholeTitlePoints : 100;
    return followsWordBoundary(title, offset) ? 80 : 60;
}

bool isLineTerminator(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The first line of `text` whose folded form holds `needle`. Folding never joins or makes
// line terminators, so this is the line of the first occurrence in the folded whole.
std::optional<QStringView> lineHolding(QStringView text, QByteArrayView needle) {
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineTerminator(text[end])) ++end;
        const QStringView line = text.sliced(start, end - start);
        if (searchFolded(line).contains(needle)) return line;
        if (end == text.size()) break;
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return std::nullopt;
}

bool isSpaceOrTab(QChar c) { return c == u' ' || c == u'\t'; }

// Where `word` first occurs in `text`, looking from `from` on (a bound: absent, unknown or an
// offset); absent when it does not.
qint32 firstAt(QByteArrayView word, QByteArrayView text, qint32 from) {
    if (from == SearchWordAt::absent) return SearchWordAt::absent;
    const qsizetype start = std::max<qint32>(from, 0);
    if (start > text.size()) return SearchWordAt::absent;
    const auto at = utf8Offset(word, text.sliced(start));
    return at ? qint32(start + *at) : SearchWordAt::absent;
}

qint32 firstAt(QByteArrayView word, const SearchableBody& body, qint32 from) {
    if (from == SearchWordAt::absent) return SearchWordAt::absent;
    const auto at = body.find(word, std::max<qint32>(from, 0));
    return at ? qint32(*at) : SearchWordAt::absent;
}

}  // namespace

QStringList searchWords(QStringView text) {
    QStringList words;
    QString word;
    text::forEachGrapheme(text, [&](QStringView character) {
        if (text::isWhiteSpace(character)) {
            if (!word.isEmpty()) words.append(std::exchange(word, QString()));
        } else {
            word += character;
        }
        return true;
    });
    if (!word.isEmpty()) words.append(word);
    return words;
}

std::optional<qsizetype> utf8Offset(QByteArrayView needle, QByteArrayView haystack) {
    if (needle.isEmpty()) return std::nullopt;
#if defined(__SSE2__)
    // Sixteen places at a time are tested for the needle's first and last byte together, and
    // only where both match is the rest compared: a few times faster than the C library's search
    // on the palette's titles and bodies, where every key reads them all.
    const qsizetype length = needle.size(), size = haystack.size();
    if (length > size) return std::nullopt;
    const char* text = haystack.data();
    const char* word = needle.data();
    if (length == 1) {
        const void* found = std::memchr(text, word[0], size_t(size));
        if (!found) return std::nullopt;
        return static_cast<const char*>(found) - text;
    }
    const __m128i first = _mm_set1_epi8(word[0]);
    const __m128i last = _mm_set1_epi8(word[length - 1]);
    const qsizetype starts = size - length + 1;  // the places the needle can begin
    const auto restMatches = [&](qsizetype at) {
        return std::memcmp(text + at + 1, word + 1, size_t(length - 2)) == 0;
    };
    qsizetype at = 0;
    for (; at + 16 <= starts; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + length - 1));
        unsigned both = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        while (both) {
            const qsizetype candidate = at + std::countr_zero(both);
            if (restMatches(candidate)) return candidate;
            both &= both - 1;
        }
    }
    for (; at < starts; ++at) {
        if (text[at] == word[0] && text[at + length - 1] == word[length - 1] && restMatches(at)) return at;
    }
    return std::nullopt;
#elif defined(__GLIBC__) || defined(__APPLE__)
    // The C library's search is several times faster than Qt's on long haystacks, and a miss
    // reads every body of the library.
    const void* found = memmem(haystack.data(), size_t(haystack.size()), needle.data(), size_t(needle.size()));
    if (!found) return std::nullopt;
    return static_cast<const char*>(found) - haystack.data();
#else
    const qsizetype at = haystack.indexOf(needle);
    if (at < 0) return std::nullopt;
    return at;
#endif
}

std::optional<SearchQuery> searchQuery(QStringView text) {
    SearchQuery query;
    query.typed = searchWords(text);
    if (query.typed.isEmpty()) return std::nullopt;
    query.folded.reserve(query.typed.size());
    for (const QString& word : std::as_const(query.typed)) query.folded.append(searchFolded(word));
    // A word that folds to nothing matches no entry, so neither does the query.
    if (std::ranges::any_of(query.folded, &QByteArray::isEmpty)) return std::nullopt;
    return query;
}

bool searchNarrows(const SearchQuery& narrower, const SearchQuery& wider) {
    return std::ranges::all_of(wider.folded, [&](const QByteArray& word) {
        return std::ranges::any_of(narrower.folded, [&](const QByteArray& longer) { return longer.contains(word); });
    });
}

std::optional<SearchMatch> matchSearchEntry(const SearchQuery& query, const SearchEntry& entry, qsizetype index,
                                            const SearchWordAt* from, SearchWordAt* found) {
    return matchSearchEntry(query, entry.searchableTitle, entry.searchableBody, entry.kind == SearchEntry::Kind::space,
                            index, from, 0, found);
}

std::optional<SearchMatch> matchSearchEntry(const SearchQuery& query, QByteArrayView title, const SearchableBody& body,
                                            bool isSpace, qsizetype index, const SearchWordAt* from, quint64 exact,
                                            SearchWordAt* found) {
    SearchMatch match{index, 0, -1};
    for (qsizetype w = 0; w < query.folded.size(); ++w) {
        const QByteArray& word = query.folded[w];
        const SearchWordAt start = from ? from[w] : SearchWordAt{};
        // Where the word is already known to be, the body is not read again.
        const bool known = w < 64 && (exact >> w & 1) != 0;
        SearchWordAt at;
        at.title = known && start.title != SearchWordAt::unknown ? start.title : firstAt(word, title, start.title);
        if (at.title >= 0) {
            match.score += titlePoints(word, title, at.title);
        } else {
            at.body = known && start.body != SearchWordAt::unknown ? start.body : firstAt(word, body, start.body);
            if (at.body >= 0) {
                match.score += bodyPoints;
                if (match.snippetWord < 0) match.snippetWord = w;
            }
        }
        if (found) found[w] = at;
        if (at.title < 0 && at.body < 0) return std::nullopt;
    }
    if (isSpace) match.score += spacePoints;
    return match;
}

std::optional<SearchMatch> matchSearchTitle(const SearchQuery& query, const SearchEntry& entry, qsizetype index) {
    return matchSearchTitle(query, entry.searchableTitle, entry.kind == SearchEntry::Kind::space, index);
}

std::optional<SearchMatch> matchSearchTitle(const SearchQuery& query, QByteArrayView title, bool isSpace,
                                            qsizetype index, SearchWordAt* found) {
    SearchMatch match{index, 0, -1};
    for (qsizetype w = 0; w < query.folded.size(); ++w) {
        const QByteArray& word = query.folded[w];
        const qint32 at = firstAt(word, title, 0);
        if (found) found[w].title = at;
        if (at < 0) return std::nullopt;
        match.score += titlePoints(word, title, at);
    }
    if (isSpace) match.score += spacePoints;
    return match;
}

int searchBestBodyScore(qsizetype words) {
    return int(std::max<qsizetype>(words - 1, 0)) * wholeTitlePoints + bodyPoints + spacePoints;
}

bool searchRanksBefore(const SearchMatch& a, const SearchMatch& b, const QList<SearchEntry>& entries) {
    return searchRanksBefore(a, entries[a.entry].searchableTitle, b, entries[b.entry].searchableTitle);
}

bool searchRanksBefore(const SearchMatch& a, QByteArrayView aTitle, const SearchMatch& b, QByteArrayView bTitle) {
    // UTF-8 bytes compare in scalar order, as the titles' text does. Entry order breaks the
    // remaining ties, which makes a partial sort of the first few equal to a stable sort.
    if (a.score != b.score) return a.score > b.score;
    if (const int order = aTitle.compare(bTitle)) return order < 0;
    return a.entry < b.entry;
}

SearchResult searchResult(const SearchMatch& match, const QList<SearchEntry>& entries, const SearchQuery& query) {
    const SearchEntry& entry = entries[match.entry];
    const QString snippet =
        match.snippetWord < 0
            ? QString()
            : searchSnippet(entry.body.text(), query.typed[match.snippetWord], snippetCharactersBefore, snippetCharactersAfter);
    return {entry, match.score, snippet};
}

QList<SearchResult> searchEntries(QStringView text, const QList<SearchEntry>& entries, int limit) {
    const auto query = searchQuery(text);
    if (!query || limit <= 0) return {};
    QList<SearchMatch> matches;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (const auto match = matchSearchEntry(*query, entries[i], i)) matches.append(*match);
    const qsizetype kept = std::min<qsizetype>(limit, matches.size());
    std::partial_sort(matches.begin(), matches.begin() + kept, matches.end(),
                      [&](const SearchMatch& a, const SearchMatch& b) { return searchRanksBefore(a, b, entries); });
    matches.resize(kept);

    QList<SearchResult> results;
    results.reserve(matches.size());
    for (const SearchMatch& match : std::as_const(matches)) results.append(searchResult(match, entries, *query));
    return results;
}

QString searchSnippet(QStringView body, QStringView word, int before, int after) {
    const QByteArray needle = searchFolded(word);
    if (needle.isEmpty()) return {};
    const auto holding = lineHolding(body, needle);
    if (!holding) return {};
    const QString line = text::trimmed(*holding);
    const FoldedText folded = searchFoldedWithOffsets(line);
    const qsizetype at = folded.bytes.indexOf(needle);
    if (at < 0) return line;
    const auto [matchStart, matchEnd] = folded.sourceRange(at, needle.size(), line.size());

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    const auto previous = [&](qsizetype position) {
        finder.setPosition(position);
        return std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    };
    const auto next = [&](qsizetype position) {
        finder.setPosition(position);
        const qsizetype boundary = finder.toNextBoundary();
        return boundary < 0 ? line.size() : boundary;
    };
    qsizetype start = matchStart;
    for (int i = 0; i < before && start > 0; ++i) start = previous(start);
    qsizetype end = matchEnd;
    for (int i = 0; i < after && end < line.size(); ++i) end = next(end);

    // A cut starts after whitespace and ends before it, unless only the match is left.
    const bool cutFront = start > 0;
    if (cutFront) {
        while (start < matchStart && !text::isWhiteSpace(QStringView(line).sliced(previous(start), start - previous(start))))
            start = next(start);
    }
    const bool cutBack = end < line.size();
    if (cutBack) {
        while (end > matchEnd && !text::isWhiteSpace(QStringView(line).sliced(end, next(end) - end))) end = previous(end);
    }
    qsizetype first = start, last = end;
    while (first < last && isSpaceOrTab(line[first])) ++first;
    while (last > first && isSpaceOrTab(line[last - 1])) --last;
    QString snippet = line.sliced(first, last - first);
    if (cutFront) snippet.prepend(snippetMark);
    if (cutBack) snippet.append(snippetMark);
    return snippet;
}

}  // namespace quillory
