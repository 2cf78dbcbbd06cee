#pragma once

#include <QList>
#include <QtConcurrent/QtConcurrentMap>
#include <functional>
#include <type_traits>

class QThreadPool;

namespace quillory {

// One thread, below the window's priority, for building the search before the palette asks.
// It lives as long as the process: nothing ever waits for work done ahead of need.
QThreadPool* searchAheadPool();

// Held by a task of `searchAheadPool` while it runs: the thread yields to the window's, and the
// search work it does stays on it (see searchMap). `stopped` says the build is no longer wanted:
// the runs left are skipped, and what it makes is not to be used. `hurried` says the user now
// waits for it: the runs left spread over the application's pool as any other build's.
class SearchAheadScope {
public:
    explicit SearchAheadScope(std::function<bool()> stopped, std::function<bool()> hurried = {});
    ~SearchAheadScope();
    SearchAheadScope(const SearchAheadScope&) = delete;
    SearchAheadScope& operator=(const SearchAheadScope&) = delete;

private:
    bool previous_;
    std::function<bool()> previousStopped_;
    std::function<bool()> previousHurried_;
};

// Whether the running thread builds the search ahead of need, and nobody waits for it yet.
bool buildsSearchAhead();
// Whether the build ahead on the running thread is no longer wanted.
bool searchAheadStopped();

// `map` on every item of `items`, spread over the application's pool; in turn on the thread that
// builds ahead, which leaves the other cores to the window.
template <class Sequence, class Map>
void searchMap(Sequence& items, Map map) {
    for (auto item = items.begin(); item != items.end(); ++item) {
        if (!buildsSearchAhead()) return QtConcurrent::blockingMap(item, items.end(), map);
        if (searchAheadStopped()) return;
        map(*item);
    }
}

// The items `map` makes of each of `items`, in their order; spread or in turn as searchMap.
template <class T, class Map>
auto searchMapped(const QList<T>& items, Map map) {
    using Made = std::decay_t<std::invoke_result_t<Map&, const T&>>;
    if (!buildsSearchAhead()) return QList<Made>(QtConcurrent::blockingMapped(items, map));
    QList<Made> made;
    made.reserve(items.size());
    for (auto item = items.cbegin(); item != items.cend(); ++item) {
        if (!buildsSearchAhead()) {
            made += QtConcurrent::blockingMapped<QList<Made>>(item, items.cend(), map);
            break;
        }
        made.append(searchAheadStopped() ? Made() : map(*item));
    }
    return made;
}

}  // namespace quillory
