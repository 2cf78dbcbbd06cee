#pragma once

#include "search/SearchEntry.h"
#include "search/SearchMatching.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

class QTimer;

namespace quillory {

// The folded titles of a list of entries end to end, each after a line feed (which no word of a
// query holds), so that one pass finds every title holding a word; and each body's size. Made
// where the entries are built, off the window's thread: a library has tens of thousands of them.
struct SearchTitles {
    // The list indexed, held so the views of its bodies stay.
    QList<SearchEntry> entries;
    QByteArray text;
    QList<qsizetype> starts;  // where each entry's title begins in `text`
    QList<qsizetype> bodySizes;
    // Each entry's folded body, where the entries hold it: side by side, the views are read
    // without reaching into every entry.
    QList<const SearchableBody*> bodies;
    QList<bool> spaces;  // whether each entry is a space
    qsizetype bodyBytes = 0;

    // The index of `entries`, folded already.
    static std::shared_ptr<const SearchTitles> of(const QList<SearchEntry>& entries);
    // Whether this is the index of that very list (not of an equal one elsewhere).
    bool indexes(const QList<SearchEntry>& list) const {
        return entries.constData() == list.constData() && entries.size() == list.size();
    }

    QByteArrayView title(qsizetype i) const {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
        return QByteArrayView(text).sliced(starts[i], end - starts[i]);
    }
    // The search's order, from the titles here: they lie side by side, which a sort of
    // thousands of matches reads far faster than the entries' own.
    bool ranksBefore(const SearchMatch& a, const SearchMatch& b) const {
        return searchRanksBefore(a, title(a.entry), b, title(b.entry));
    }
};

// The palette's search as the user types: the same results in the same order as searchEntries,
// found so that no key waits for the whole library. A query that only adds to the last one looks
// among the last one's matches alone; every title is looked at at once, and when the bodies left
// to read are many, they are read on another thread and the results grow as they come.
class PaletteSearch : public QObject {
    Q_OBJECT
public:
    // Bodies up to this many bytes are read at once, on this thread.
    static constexpr qsizetype bodiesReadAtOnce = 2 * 1024 * 1024;

    // Body results found before this many ms after the key wait for the rest: a search that
    // ends soon shows its whole list once, instead of a list that moves at every batch.
    static constexpr int partialDelay = 50;

    explicit PaletteSearch(int limit, QObject* parent = nullptr);
    ~PaletteSearch() override;

    // Searches `entries` for `query`; what an earlier search still reads is dropped. `titles`,
    // when it is the index of that list, is taken instead of indexing it here.
    void start(const QString& query, const QList<SearchEntry>& entries,
               const std::shared_ptr<const SearchTitles>& titles = nullptr);
    // The results so far, best first, at most the limit.
    const QList<SearchResult>& results() const { return results_; }
    // The results are final: every body has been read, or no body can change them. The bodies
    // may still be read after that, for what the next query learns from this one.
    bool isComplete() const { return complete_; }
    // The entries the last search looked among and made room to learn about: a query that
    // narrows the one before looks among that one's matches alone.
    qsizetype placesLookedAmong() const { return placesLookedAmong_; }
    // How many lists of entries every search so far indexed itself, on its own thread, for want
    // of an index made with them.
    static int titlesIndexedAtStart();

signals:
    // More results came in (or the last bodies were read).
    void resultsChanged();

private:
    // Where the words of a search were found in each entry it looked at (entries × words): a
    // later query whose words begin with those looks on from there, and not where they are not.
    // Only the entries a search looked among have cells: a query that narrows the last one
    // makes room for its few entries, not for the whole library at every key.
    struct Learnt {
        QList<QByteArray> words;
        std::optional<QList<qsizetype>> among;  // the entries with cells, in order; none: all
        QList<SearchWordAt> at;                 // places × words

        // The place of an entry's cells; -1 for an entry the search did not look at.
        qsizetype place(qsizetype entry) const {
            if (!among) return entry;
            const auto found = std::lower_bound(among->cbegin(), among->cend(), entry);
            return found != among->cend() && *found == entry ? found - among->cbegin() : -1;
        }
        // The cells of an entry; none for one the search did not look at.
        const SearchWordAt* cells(qsizetype entry) const {
            const qsizetype at = place(entry);
            return at < 0 ? nullptr : this->at.constData() + at * words.size();
        }
    };
    // A search that read every body, kept so that a query typed again (a backspace back to it)
    // has its results at once.
    struct Finished {
        QStringList words;
        QList<SearchMatch> best;
        QList<SearchResult> results;
        QList<qsizetype> possible;
        std::shared_ptr<const Learnt> learnt;
    };
    static constexpr qsizetype finishedKept = 12;

    // Answers the query from a search kept for the same words; false when none is.
    bool restore(const SearchQuery& query);
    // The search has read every body: what it found and learnt is kept.
    void finish();
    // The entries whose titles hold every word, in the entries' order; among `among` only when
    // given (all the entries a narrower query can match).
    QList<SearchMatch> titleMatches(const std::optional<QList<qsizetype>>& among, Learnt& learning) const;
    // `best` are the best of `matched`, in order, at most the limit.
    void take(quint64 run, const QList<qsizetype>& matched, QList<SearchMatch> best, bool last);
    void add(const QList<SearchMatch>& matches);
    // Adds matches already ranked: the entries matched and the best of them.
    void addRanked(const QList<qsizetype>& matched, QList<SearchMatch> best);
    // Every match is in: the entries the next query may match, in the entries' order.
    void settlePossible();
    // Whether the best title matches alone are the results: at least the limit of them rank
    // above any entry a word of the query is found in the body of.
    bool titlesDecide(const QList<SearchMatch>& titled) const;
    // Hands the results to the list when they changed (or `always`, for a new query).
    void publish(bool always = false);
    void cancel();

    int limit_;
    QList<SearchEntry> entries_;
    std::shared_ptr<const SearchTitles> titles_;
    std::optional<SearchQuery> query_;
    // The entries that may hold the last query: its matches once every body was read, else the
    // entries it looked among (none: all of them).
    std::optional<QList<qsizetype>> possible_;
    // Every match of this run so far: the title matches, then those of the bodies, each in the
    // entries' order.
    QList<qsizetype> matched_;
    qsizetype titleMatched_ = 0;
    QList<SearchMatch> best_;   // the best so far, in order, at most the limit
    QHash<qsizetype, QString> snippets_;  // by entry, for this run
    QList<SearchResult> results_;
    QList<SearchMatch> published_;  // what results_ was made from
    bool publishedComplete_ = true;
    bool complete_ = true;
    std::shared_ptr<Learnt> learning_;     // this search's, filled as it looks
    std::shared_ptr<const Learnt> learnt_;  // the last finished search's
    QList<Finished> finished_;              // most recent first
    qsizetype placesLookedAmong_ = 0;
    quint64 run_ = 0;
    std::shared_ptr<std::atomic_bool> stop_;
    QElapsedTimer started_;  // since the key
    QTimer* partial_;        // publishes what the bodies gave once the search is no longer quick
};

}  // namespace quillory
