#include "fuzz/FuzzTarget.h"
#include "storage/PdfWorkerProtocol.h"

using namespace quillory;

// What a PDF worker sends back, as the app reads it: a worker reads hostile files, so its
// replies are read as hostile too. The stream is cut into frames as it would arrive; every reply
// that reads is written again and must read back to the same bytes. Requests read the same way.
QUILLORY_FUZZ_TARGET(pdf_worker_reply) {
    QByteArray stream = data;
    bool broken = false;
    while (auto payload = pdfworker::takeFrame(stream, broken)) {
        // Read where it lies in its whole frame, as the app reads it, a reply reads the same.
        const auto inFrame = pdfworker::decodeReply(pdfworker::frame(*payload), 4);
        const auto alone = pdfworker::decodeReply(*payload);
        if (inFrame.has_value() != alone.has_value() ||
            (inFrame && pdfworker::encode(*inFrame) != pdfworker::encode(*alone)))
            fuzz::fail("pdf_worker_reply", "a reply reads differently in its frame");
        if (const auto& reply = alone) {
            const QByteArray written = pdfworker::encode(*reply);
            const auto again = pdfworker::decodeReply(written);
            if (!again) fuzz::fail("pdf_worker_reply", "a written reply does not read back");
            if (pdfworker::encode(*again) != written) fuzz::fail("pdf_worker_reply", "a written reply reads back different");
        }
        if (const auto request = pdfworker::decodeRequest(*payload)) {
            const QByteArray written = pdfworker::encode(*request);
            const auto again = pdfworker::decodeRequest(written);
            if (!again || pdfworker::encode(*again) != written)
                fuzz::fail("pdf_worker_reply", "a written request reads back different");
        }
    }
}
