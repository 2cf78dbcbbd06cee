#include "search/PaletteSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace quillory {

namespace {

// How long the reader works before it hands what it found to the list.
constexpr qint64 batchNanoseconds = 30'000'000;

}  // namespace

PaletteSearch::PaletteSearch(int limit, QObject* parent) : QObject(parent), limit_(limit) {}

PaletteSearch::~PaletteSearch() { cancel(); }

void PaletteSearch::cancel() {
    if (stop_) stop_->store(true);
    stop_.reset();
}

void PaletteSearch::start(const QString& text, const QList<SearchEntry>& entries) {
    cancel();
    ++run_;
    const auto query = searchQuery(text);
    // Only among the same entries do the last query's matches say where the next one may be.
    const bool sameEntries = entries_.constData() == entries.constData() && entries_.size() == entries.size();
    const std::optional<QList<qsizetype>> among =
        query && query_ && sameEntries && possible_ && searchNarrows(*query, *query_) ? possible_ : std::nullopt;
    entries_ = entries;
    query_ = query;
    matched_.clear();
    best_.clear();
    snippets_.clear();
    complete_ = true;
    if (!query || limit_ <= 0) {
        possible_.reset();
        results_.clear();
        emit resultsChanged();
        return;
    }
    possible_ = among;

    // Titles first: an entry holding every word in its title is a match without its body.
    QList<SearchMatch> found;
    QList<qsizetype> unread;
    qsizetype unreadBytes = 0;
    const auto look = [&](qsizetype i) {
        const SearchEntry& entry = entries_.at(i);
        if (const auto match = matchSearchTitle(*query_, entry, i)) {
            found.append(*match);
        } else if (!entry.searchableBody.isEmpty()) {
            unread.append(i);
            unreadBytes += entry.searchableBody.size();
        }
    };
    if (among) {
        for (const qsizetype i : *among) look(i);
    } else {
        for (qsizetype i = 0; i < entries_.size(); ++i) look(i);
    }
    // Few bodies are read at once: the results are whole before the key is painted.
    if (unreadBytes <= bodiesReadAtOnce) {
        for (const qsizetype i : std::as_const(unread))
            if (const auto match = matchSearchEntry(*query_, entries_.at(i), i)) found.append(*match);
        add(found);
        possible_ = matched_;
        publish();
        return;
    }
    add(found);
    complete_ = false;
    publish();

    // The rest on another thread, in batches, each handed back as it is done.
    auto stop = std::make_shared<std::atomic_bool>(false);
    stop_ = stop;
    const quint64 run = run_;
    QPointer<PaletteSearch> self(this);
    (void)QtConcurrent::run([self, stop, run, entries = entries_, query = *query_, unread] {
        QList<SearchMatch> batch;
        QElapsedTimer timer;
        timer.start();
        for (qsizetype n = 0; n < unread.size(); ++n) {
            if (stop->load(std::memory_order_relaxed)) return;
            const qsizetype i = unread[n];
            if (const auto match = matchSearchEntry(query, entries[i], i)) batch.append(*match);
            const bool last = n + 1 == unread.size();
            if (last || timer.nsecsElapsed() > batchNanoseconds) {
                // Through the application, which outlives the search: whether the search is still
                // there is asked on its own thread.
                QMetaObject::invokeMethod(
                    qApp, [self, run, batch = std::exchange(batch, {}), last] {
                        if (self) self->take(run, batch, last);
                    },
                    Qt::QueuedConnection);
                timer.restart();
            }
        }
    });
}

void PaletteSearch::take(quint64 run, QList<SearchMatch> matches, bool last) {
    if (run != run_) return;
    add(matches);
    if (last) {
        complete_ = true;
        stop_.reset();
        possible_ = matched_;
    }
    publish();
}

void PaletteSearch::add(const QList<SearchMatch>& matches) {
    if (matches.isEmpty()) return;
    const auto before = [this](const SearchMatch& a, const SearchMatch& b) { return searchRanksBefore(a, b, entries_); };
    for (const SearchMatch& match : matches) matched_.append(match.entry);
    // A match that falls out of the best never comes back: later ones only push it further down.
    QList<SearchMatch> merged = best_ + matches;
    const qsizetype kept = std::min<qsizetype>(limit_, merged.size());
    std::partial_sort(merged.begin(), merged.begin() + kept, merged.end(), before);
    merged.resize(kept);
    best_ = std::move(merged);
    // Matched entries keep the order of the entries, so the next query looks in that order too.
    std::ranges::sort(matched_);
}

void PaletteSearch::publish() {
    QList<SearchResult> results;
    results.reserve(best_.size());
    for (const SearchMatch& match : std::as_const(best_)) {
        if (match.snippetWord < 0) {
            results.append({entries_.at(match.entry), match.score, QString()});
            continue;
        }
        auto snippet = snippets_.constFind(match.entry);
        if (snippet == snippets_.cend())
            snippet = snippets_.insert(match.entry, searchResult(match, entries_, *query_).snippet);
        results.append({entries_.at(match.entry), match.score, *snippet});
    }
    results_ = std::move(results);
    emit resultsChanged();
}

}  // namespace quillory
