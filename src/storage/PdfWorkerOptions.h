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
};

// Where this build put the worker, for programs run from the build tree.
QString builtPdfWorkerPath();

}  // namespace quillory
