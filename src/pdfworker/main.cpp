// quillory-pdf-worker: the PDF engine in a process of its own. It reads requests on standard
// input and answers each on standard output (storage/PdfWorkerProtocol.h), one at a time, until
// its input closes. The app that starts it sets its limits and ends it when a request outlasts
// them; nothing here needs to be trusted to stop.
#include "pdfworker/PdfEngine.h"
#include "storage/PdfWorkerProtocol.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cerrno>
#include <exception>
#include <unistd.h>

namespace {

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t now = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) return false;
        written += now;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The replies go out on a copy of standard output of their own; anything else the libraries
    // print lands on standard error, where it cannot break a reply.
    const int replies = ::dup(STDOUT_FILENO);
    if (replies < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    // An allocation past the address-space limit ends the worker at once and quietly: the app
    // sees it gone and says the file could not be read.
    std::set_terminate([] { ::_exit(70); });
    QCoreApplication application(argc, argv);
    // Qt draws large pictures a band per thread of its pool and waits for every band; a thread
    // that cannot start (its stack past the address-space limit) leaves the drawing waiting for
    // ever. The pool's one thread starts now, while the space is free, and stays: the bands
    // queue for it and no thread is ever started later.
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
    pool.start([] {});
    quillory::PdfEngine engine;
    QByteArray buffer;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 0;
        buffer.append(chunk.constData(), got);
        bool broken = false;
        while (auto payload = quillory::pdfworker::takeFrame(buffer, broken)) {
            const auto request = quillory::pdfworker::decodeRequest(*payload);
            if (!request) return 2;
            const QByteArray reply = quillory::pdfworker::frame(quillory::pdfworker::encode(engine.handle(*request)));
            if (!writeAll(replies, reply)) return 3;
        }
        if (broken) return 2;
    }
}
