#pragma once

namespace quillory::test {

// How long a test waits for what another process answers (the PDF worker's pages, text and
// selections, and the stores' answers that wait on it) before it counts the answer as lost, in
// milliseconds. Far past what a loaded machine needs, since a passing wait ends as soon as the
// answer is there: a worker is a process of its own that a busy machine may schedule seconds
// late, and it yields to every other program.
inline constexpr int processWait = 60000;

// How long a test waits for work that is not one turn of the window's thread: a library's load,
// an import or an export, a store's or a thread pool's answer, a search that reads bodies, a
// build or layout spread over many turns, the loopback services' answers. Such work takes as
// long as the machine gives it; on a loaded one a second's work takes many, and a passing wait
// ends as soon as the result is there.
inline constexpr int workWait = 60000;

// How long a test waits for a worker that must first spend the whole of one of its limits (its
// processor time, its memory) before it is ended and answers: a worker gets processor time last,
// so a loaded machine gives it that time slowly.
inline constexpr int workerLimitWait = 10 * processWait;

}  // namespace quillory::test
