#include "search/PaletteSearch.h"

#include "search/SearchPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace quillory {

namespace {

// How long the reader works before it hands what it found to the list.
constexpr qint64 batchNanoseconds = 30'000'000;
// The entries a thread of the search takes at a time.
constexpr qsizetype placesAStretch = 1024;

std::atomic_int startIndexings{0};

}  // namespace

PaletteSearch::PaletteSearch(int limit, QObject* parent)
    : QObject(parent), limit_(limit), titles_(std::make_shared<SearchTitles>()), partial_(new QTimer(this)) {
    partial_->setSingleShot(true);
    connect(partial_, &QTimer::timeout, this, [this] { publish(); });
}

PaletteSearch::~PaletteSearch() { cancel(); }

void PaletteSearch::cancel() {
    if (stop_) stop_->store(true);
    stop_.reset();
}

std::shared_ptr<const SearchTitles> SearchTitles::of(const QList<SearchEntry>& entries) {
    auto titles = std::make_shared<SearchTitles>();
    titles->entries = entries;
    qsizetype size = 0;
    for (const SearchEntry& entry : entries) size += entry.searchableTitle.size() + 1;
    titles->text.reserve(size);
    titles->starts.reserve(entries.size());
    titles->bodySizes.reserve(entries.size());
    titles->spaces.reserve(entries.size());
    titles->bodies.reserve(entries.size());
    // Read through the held list: the bodies' views point into its elements.
    for (const SearchEntry& entry : std::as_const(titles->entries)) {
        titles->text += '\n';
        titles->starts.append(titles->text.size());
        titles->text += entry.searchableTitle;
        titles->bodySizes.append(entry.searchableBody.size());
        titles->bodies.append(&entry.searchableBody);
        titles->spaces.append(entry.kind == SearchEntry::Kind::space);
        titles->bodyBytes += entry.searchableBody.size();
    }
    return titles;
}

int PaletteSearch::titlesIndexedAtStart() { return startIndexings.load(); }

QList<SearchMatch> PaletteSearch::titleMatches(const std::optional<QList<qsizetype>>& among,
                                               Learnt& learning) const {
    // Every title holding the query's longest word is looked at whole; the others cannot hold
    // every word. Only the titles laid side by side are read, never the entries.
    const QByteArray& word = *std::ranges::max_element(query_->folded, {}, &QByteArray::size);
    const qsizetype words = query_->folded.size();
    QList<SearchMatch> found;
    const auto look = [&](qsizetype place, qsizetype i) {
        SearchWordAt* cells = place < 0 ? nullptr : learning.at.data() + place * words;
        if (const auto match = matchSearchTitle(*query_, titles_->title(i), titles_->spaces[i], i, cells))
            found.append(*match);
    };
    const QByteArrayView text(titles_->text);
    if (among && among->size() * 8 < entries_.size()) {
        // Few entries left to look among: their titles alone, in the same order a pass over all
        // of them meets them.
        for (qsizetype place = 0; place < among->size(); ++place) {
            const qsizetype i = (*among)[place];
            if (utf8Offset(word, titles_->title(i))) look(place, i);
        }
        return found;
    }
    qsizetype from = 0;
    while (from < text.size()) {
        const auto at = utf8Offset(word, text.sliced(from));
        if (!at) break;
        const qsizetype hit = from + *at;
        const auto next = std::ranges::upper_bound(titles_->starts, hit);
        const qsizetype i = (next - titles_->starts.cbegin()) - 1;
        look(learning.place(i), i);
        from = next == titles_->starts.cend() ? text.size() : *next;
    }
    return found;
}

void PaletteSearch::start(const QString& text, const QList<SearchEntry>& entries,
                          const std::shared_ptr<const SearchTitles>& titles) {
    cancel();
    partial_->stop();
    started_.start();
    ++run_;
    const auto query = searchQuery(text);
    // Only among the same entries do the last query's matches say where the next one may be.
    const bool sameEntries = entries_.constData() == entries.constData() && entries_.size() == entries.size();
    const std::optional<QList<qsizetype>> among =
        query && query_ && sameEntries && possible_ && searchNarrows(*query, *query_) ? possible_ : std::nullopt;
    if (!sameEntries || !titles_->indexes(entries)) {
        entries_ = entries;
        if (titles && titles->indexes(entries)) {
            titles_ = titles;
        } else {
            ++startIndexings;
            titles_ = SearchTitles::of(entries_);
        }
        learnt_.reset();
        finished_.clear();
    }
    learning_.reset();
    if (query && limit_ > 0 && restore(*query)) return;
    query_ = query;
    matched_.clear();
    titleMatched_ = 0;
    best_.clear();
    snippets_.clear();
    complete_ = true;
    if (!query || limit_ <= 0) {
        possible_.reset();
        results_.clear();
        published_.clear();
        publishedComplete_ = true;
        emit resultsChanged();
        return;
    }
    possible_ = among;

    // What the last finished search learnt says where each word may be: from where a word it
    // began with was found on.
    const qsizetype words = query_->folded.size();
    auto learning = std::make_shared<Learnt>();
    learning->words = query_->folded;
    learning->among = among;
    placesLookedAmong_ = among ? among->size() : entries_.size();
    learning->at.resize(placesLookedAmong_ * words);
    SearchWordAt* const cells = learning->at.data();  // each place's cells are written by one thread
    learning_ = learning;
    QList<qsizetype> plan(words, -1);  // for each word, the learnt word it begins with
    quint64 exact = 0;                 // the words learnt as they are
    const std::shared_ptr<const Learnt> learnt = learnt_;
    if (learnt) {
        for (qsizetype w = 0; w < words; ++w) {
            for (qsizetype k = 0; k < learnt->words.size(); ++k) {
                if (query_->folded[w].startsWith(learnt->words[k]) &&
                    (plan[w] < 0 || learnt->words[k].size() > learnt->words[plan[w]].size()))
                    plan[w] = k;
            }
            if (w < 64 && plan[w] >= 0 && learnt->words[plan[w]] == query_->folded[w]) exact |= quint64(1) << w;
        }
    }
    const bool learns = std::ranges::any_of(plan, [](qsizetype k) { return k >= 0; });
    const auto match = [learnt, learns, plan, exact, words, cells](const SearchQuery& query, const SearchTitles& titles,
                                                                  qsizetype place, qsizetype i) {
        QVarLengthArray<SearchWordAt, 8> from(words);
        // An entry the learnt search did not look at is read from the start.
        const SearchWordAt* known = learns ? learnt->cells(i) : nullptr;
        if (known) {
            for (qsizetype w = 0; w < words; ++w)
                if (plan[w] >= 0) from[w] = known[plan[w]];
        }
        return matchSearchEntry(query, titles.title(i), *titles.bodies[i], titles.spaces[i], i, from.constData(),
                                known ? exact : 0, cells + place * words);
    };

    // Titles first: an entry holding every word in its title is a match without its body. Those
    // are among the entries the last query leaves, as every match is.
    QList<SearchMatch> found = titleMatches(among, *learning);
    QList<qsizetype> titled;
    titled.reserve(found.size());
    for (const SearchMatch& match : std::as_const(found)) titled.append(match.entry);
    titleMatched_ = titled.size();
    // The bodies left to read: every entry looked among but those.
    qsizetype unreadBytes = 0;
    if (among) {
        for (const qsizetype i : *among) unreadBytes += titles_->bodySizes[i];
    } else {
        unreadBytes = titles_->bodyBytes;
    }
    for (const qsizetype i : std::as_const(titled)) unreadBytes -= titles_->bodySizes[i];
    // The entries looked among from place `from` to place `to` of that walk, in order.
    const qsizetype places = among ? among->size() : entries_.size();
    const auto unread = [among, titled, bodySizes = titles_->bodySizes](qsizetype from, qsizetype to, auto&& read) {
        const auto entryAt = [&](qsizetype place) { return among ? (*among)[place] : place; };
        if (from >= to) return;
        qsizetype t = std::lower_bound(titled.cbegin(), titled.cend(), entryAt(from)) - titled.cbegin();
        for (qsizetype place = from; place < to; ++place) {
            const qsizetype i = entryAt(place);
            while (t < titled.size() && titled[t] < i) ++t;
            if ((t < titled.size() && titled[t] == i) || bodySizes[i] == 0) continue;
            if (!read(place, i)) return;
        }
    };
    // Few bodies are read at once: the results are whole before the key is painted.
    if (unreadBytes <= bodiesReadAtOnce) {
        unread(0, places, [&](qsizetype place, qsizetype i) {
            if (const auto matched = match(*query_, *titles_, place, i)) found.append(*matched);
            return true;
        });
        add(found);
        settlePossible();
        publish(true);
        finish();
        return;
    }
    // Most often a short query whose titles alone fill the list: its list is final now, and the
    // bodies are read behind it only for what the next query learns.
    complete_ = titlesDecide(found);
    add(found);
    publish(true);

    // The rest on the search's threads, each taking the next stretch of the walk until none is
    // left (a thread the machine leaves waiting holds up one stretch, not a whole share), its
    // matches handed back in batches; the last thread to end says the search is whole once every
    // batch before it is on its way.
    auto stop = std::make_shared<std::atomic_bool>(false);
    stop_ = stop;
    const quint64 run = run_;
    QPointer<PaletteSearch> self(this);
    const qsizetype stretches = (places + placesAStretch - 1) / placesAStretch;
    const qsizetype shares = std::clamp<qsizetype>(searchPool()->maxThreadCount(), 1, std::max<qsizetype>(stretches, 1));
    auto left = std::make_shared<std::atomic<qsizetype>>(shares);
    auto next = std::make_shared<std::atomic<qsizetype>>(0);
    const auto hand = [self, run](QList<qsizetype> matched, QList<SearchMatch> best, bool last) {
        // Through the application, which outlives the search: whether the search is still
        // there is asked on its own thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, run, matched = std::move(matched), best = std::move(best), last] {
                if (self) self->take(run, matched, best, last);
            },
            Qt::QueuedConnection);
    };
    for (qsizetype share = 0; share < shares; ++share) {
        // The index holds the entries its views of their bodies point into.
        (void)QtConcurrent::run(searchPool(), [stop, left, next, stretches, places, hand, titles = titles_,
                                               query = *query_, unread, match, learning, limit = limit_] {
            QList<qsizetype> matched;
            QList<SearchMatch> batch;
            QElapsedTimer timer;
            timer.start();
            const auto send = [&] {
                // Ranked here, so the window's thread merges a few best ones and not the whole batch.
                const qsizetype kept = std::min<qsizetype>(limit, batch.size());
                std::partial_sort(batch.begin(), batch.begin() + kept, batch.end(),
                                  [&titles](const SearchMatch& a, const SearchMatch& b) { return titles->ranksBefore(a, b); });
                batch.resize(kept);
                hand(std::exchange(matched, {}), std::exchange(batch, {}), false);
                timer.restart();
            };
            bool stopped = false;
            for (qsizetype stretch = next->fetch_add(1); stretch < stretches && !stopped; stretch = next->fetch_add(1)) {
                const qsizetype from = stretch * placesAStretch;
                unread(from, std::min(places, from + placesAStretch), [&](qsizetype place, qsizetype i) {
                    if (stop->load(std::memory_order_relaxed)) {
                        stopped = true;
                        return false;
                    }
                    if (const auto found = match(query, *titles, place, i)) {
                        matched.append(i);
                        batch.append(*found);
                    }
                    if (timer.nsecsElapsed() > batchNanoseconds) send();
                    return true;
                });
            }
            if (stopped) return;
            send();
            if (left->fetch_sub(1) == 1) hand({}, {}, true);
        });
    }
}

bool PaletteSearch::titlesDecide(const QList<SearchMatch>& titled) const {
    const int bodyBest = searchBestBodyScore(query_->folded.size());
    const auto above = std::ranges::count_if(titled, [bodyBest](const SearchMatch& match) { return match.score > bodyBest; });
    return above >= limit_;
}

void PaletteSearch::take(quint64 run, const QList<qsizetype>& matched, QList<SearchMatch> best, bool last) {
    if (run != run_) return;
    if (complete_ && !last) {
        // The list is final: the bodies only tell where the next query may look.
        matched_ += matched;
        return;
    }
    addRanked(matched, std::move(best));
    if (last) {
        complete_ = true;
        stop_.reset();
        settlePossible();
        partial_->stop();
    } else if (const qint64 waited = started_.elapsed(); waited < partialDelay) {
        if (!partial_->isActive()) partial_->start(int(partialDelay - waited));
        return;
    }
    publish();
    if (last) finish();
}

void PaletteSearch::finish() {
    if (!learning_ || !query_) return;
    learnt_ = std::move(learning_);
    finished_.removeIf([this](const Finished& kept) { return kept.words == query_->typed; });
    finished_.prepend({query_->typed, best_, results_, *possible_, learnt_});
    if (finished_.size() > finishedKept) finished_.resize(finishedKept);
}

bool PaletteSearch::restore(const SearchQuery& query) {
    const auto kept = std::ranges::find(finished_, query.typed, &Finished::words);
    if (kept == finished_.end()) return false;
    Finished found = *kept;
    finished_.erase(kept);
    query_ = query;
    possible_ = found.possible;
    matched_ = found.possible;
    titleMatched_ = found.possible.size();
    best_ = found.best;
    snippets_.clear();
    complete_ = true;
    published_ = found.best;
    publishedComplete_ = true;
    results_ = found.results;
    learnt_ = found.learnt;
    finished_.prepend(std::move(found));
    emit resultsChanged();
    return true;
}

void PaletteSearch::settlePossible() {
    // The title matches are in the entries' order already, the body matches in that order within
    // each stretch of the walk, the stretches as they ended; the next query looks in the entries' order.
    possible_ = matched_;
    const auto bodies = possible_->begin() + std::min(titleMatched_, possible_->size());
    std::sort(bodies, possible_->end());
    std::inplace_merge(possible_->begin(), bodies, possible_->end());
}

void PaletteSearch::addRanked(const QList<qsizetype>& matched, QList<SearchMatch> best) {
    matched_ += matched;
    if (best.isEmpty()) return;
    // A match that falls out of the best never comes back: later ones only push it further down.
    QList<SearchMatch> merged = best_ + best;
    const qsizetype kept = std::min<qsizetype>(limit_, merged.size());
    std::partial_sort(merged.begin(), merged.begin() + kept, merged.end(),
                      [this](const SearchMatch& a, const SearchMatch& b) { return titles_->ranksBefore(a, b); });
    merged.resize(kept);
    best_ = std::move(merged);
}

void PaletteSearch::add(const QList<SearchMatch>& matches) {
    if (matches.isEmpty()) return;
    QList<qsizetype> matched;
    matched.reserve(matches.size());
    for (const SearchMatch& match : matches) matched.append(match.entry);
    QList<SearchMatch> best = matches;
    const qsizetype kept = std::min<qsizetype>(limit_, best.size());
    std::partial_sort(best.begin(), best.begin() + kept, best.end(),
                      [this](const SearchMatch& a, const SearchMatch& b) { return titles_->ranksBefore(a, b); });
    best.resize(kept);
    addRanked(matched, std::move(best));
}

void PaletteSearch::publish(bool always) {
    // A batch that changes neither the best results nor whether the search is whole leaves the
    // rows as they are: nothing to build again, nothing to repaint.
    const bool same = std::ranges::equal(best_, published_, [](const SearchMatch& a, const SearchMatch& b) {
        return a.entry == b.entry && a.score == b.score && a.snippetWord == b.snippetWord;
    });
    if (!always && same && publishedComplete_ == complete_) return;
    published_ = best_;
    publishedComplete_ = complete_;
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
