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
