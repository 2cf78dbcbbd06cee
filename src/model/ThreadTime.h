#pragma once

#include <QtGlobal>
#include <ctime>

namespace quillory {

// The calling thread's own processor time, in ns: what its work costs, whatever else the machine
// runs meanwhile.
inline qint64 threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The whole process's processor time, in ns: the work of every thread so far.
inline qint64 processCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace quillory
