#pragma once

// A second start of the app runs in a process of its own and waits there until the running app
// answers that it took the request. A test whose event loop is the running app's hands over from
// a thread instead, so that its loop can read and answer meanwhile.

#include <QTest>
#include <chrono>
#include <functional>
#include <future>

namespace quillory::test {

inline bool fromAnotherStart(std::function<bool()> handOver) {
    auto answer = std::async(std::launch::async, std::move(handOver));
    // The hand-over's own wait for an answer bounds this one.
    while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) QTest::qWait(5);
    return answer.get();
}

}  // namespace quillory::test
