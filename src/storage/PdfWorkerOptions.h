#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

namespace quillory {

struct PdfWorkerOptions {
    // The worker's executable; empty: quillory-pdf-worker beside the application, else the one
    // this build made (what tests and benchmarks run from the build tree use).
    QString executable;
    // How long one request may take, leaving out what its worker waited for a processor; past it
    // the worker is ended and the request fails.
    std::chrono::milliseconds timeLimit{std::chrono::seconds(20)};
    // The worker's address space (RLIMIT_AS): past it the engine's allocations fail and the
    // worker ends, the request with it.
    qint64 memoryLimit = qint64(1) << 30;
    // Whether the worker yields the processor to every other program. Pictures and the search
    // index's text may wait a moment on a busy machine; an answer the user waits for (a find, a
    // selection) may not wait behind every other program's work.
    bool yields = true;
};

// Where this build put the worker, for programs run from the build tree.
QString builtPdfWorkerPath();

}  // namespace quillory
