#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quillory {

// Runs `work` on a thread of its own and waits for it at most `limit`. Past the limit the
// caller goes on with nothing: the thread is left to finish (or spin) on its own and its result
// is dropped, so one file that makes a library loop can never hold up the queue that asked. The
// work must therefore own everything it touches (copies, never references to the caller).
template <class T>
std::optional<T> runWithinTimeLimit(std::chrono::milliseconds limit, std::function<T()> work) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> result;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, work = std::move(work)]() mutable {
        T value = work();
        const std::lock_guard lock(shared->mutex);
        shared->result.emplace(std::move(value));
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    shared->done.wait_for(lock, limit, [&] { return shared->result.has_value(); });
    if (!shared->result) return std::nullopt;
    return std::move(shared->result);
}

}  // namespace quillory
