#pragma once

#include "search/SearchEntry.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace quillory {

// One hit of a search: the entry, its score and, for a hit found only in the body, a piece of
// the body around the first such word.
struct SearchResult {
    SearchEntry entry;
    int score = 0;
    QString snippet;

    bool operator==(const SearchResult&) const = default;
};

// Characters kept around a body hit, and the mark at a cut.
inline constexpr int snippetCharactersBefore = 24;
inline constexpr int snippetCharactersAfter = 80;

// The results for the typed query, best first, at most `limit`. Every word must occur in the
// folded title or body; entries still unfolded match nothing.
QList<SearchResult> searchEntries(QStringView query, const QList<SearchEntry>& entries, int limit);

// The pieces of that search, for a search that answers from the titles first and reads the
// bodies later (PaletteSearch): the same pieces give the same results in the same order.

// A query's words as typed and as the search folds them.
struct SearchQuery {
    QStringList typed;
    QList<QByteArray> folded;
};
// None when the query has no words, or a word folds to nothing (then nothing matches).
std::optional<SearchQuery> searchQuery(QStringView query);
// Whether every entry holding all words of `narrower` holds all words of `wider`: each word of
// the wider query lies inside a word of the narrower one.
bool searchNarrows(const SearchQuery& narrower, const SearchQuery& wider);

// An entry holding every word: its place in the entries, its score, and the first word found in
// its body only (-1 for none).
struct SearchMatch {
    qsizetype entry = 0;
    int score = 0;
    qsizetype snippetWord = -1;
};
// Where one word of a query first occurs in an entry's folded title and body (byte offsets), as
// far as a search looked. As a bound it says where a search for the word may start: a word that
// begins with an earlier word first occurs no sooner than it, and not at all where it did not.
struct SearchWordAt {
    static constexpr qint32 unknown = -2;
    static constexpr qint32 absent = -1;
    qint32 title = unknown;
    qint32 body = unknown;
};
// The match of entry `index`; none when a word is in neither its title nor its body. With
// `from`, word w is looked for from from[w] on; with `found`, found[w] gets where it was found.
std::optional<SearchMatch> matchSearchEntry(const SearchQuery& query, const SearchEntry& entry, qsizetype index,
                                            const SearchWordAt* from = nullptr, SearchWordAt* found = nullptr);
// The same from the entry's folded title and body alone; bit w of `exact` says from[w] is where
// word w is (as far as it was looked for), not only where to look from.
std::optional<SearchMatch> matchSearchEntry(const SearchQuery& query, QByteArrayView title, const SearchableBody& body,
                                            bool isSpace, qsizetype index, const SearchWordAt* from, quint64 exact,
                                            SearchWordAt* found);
// The match of entry `index` when every word is in its title, which needs no look at the body.
std::optional<SearchMatch> matchSearchTitle(const SearchQuery& query, const SearchEntry& entry, qsizetype index);
// The same from the entry's folded title alone (and whether the entry is a space); with `found`,
// found[w].title gets where word w is, as far as the look went.
std::optional<SearchMatch> matchSearchTitle(const SearchQuery& query, QByteArrayView title, bool isSpace,
                                            qsizetype index, SearchWordAt* found = nullptr);
// The most an entry can score for a query of `words` words when one of them is found in its body
// only: any entry holding every word in its title and scoring more ranks above every such entry.
int searchBestBodyScore(qsizetype words);
// The search's order: score, then folded title, then place in the entries.
bool searchRanksBefore(const SearchMatch& a, const SearchMatch& b, const QList<SearchEntry>& entries);
// The same, given the two entries' folded titles.
bool searchRanksBefore(const SearchMatch& a, QByteArrayView aTitle, const SearchMatch& b, QByteArrayView bTitle);
// The match as a result, with its snippet.
SearchResult searchResult(const SearchMatch& match, const QList<SearchEntry>& entries, const SearchQuery& query);

// The query's words: the text split at every White_Space character, empty pieces dropped.
QStringList searchWords(QStringView text);

// Byte offset of the first occurrence of `needle` in `haystack`; none when the needle is empty
// or absent.
std::optional<qsizetype> utf8Offset(QByteArrayView needle, QByteArrayView haystack);

// The line of `body` holding the first occurrence of `word` (as search folds both), cut to
// `before` characters before the hit and `after` after it at word boundaries, with "…" where
// it was cut; empty when the body does not hold the word.
QString searchSnippet(QStringView body, QStringView word, int before, int after);

}  // namespace quillory
