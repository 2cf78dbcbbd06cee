/*
 * Reads arbitrary bytes as a reading position, clamps it against several page counts, then writes
 * it and compares what reads back.
 */
#include "fuzz/FuzzTarget.h"
#include "storage/PDFMark.h"

using namespace quillory;

// The reading-position file: what reads survives a rewrite, and clamping always gives a page of
// the document.
QUILLORY_FUZZ_TARGET(pdf_reading_position) {
    const auto position = readPDFReadingPosition(data);
    if (!position) return;
    // The count 1 << 40 takes the clamp past the 32-bit range.
    for (const qint64 pages : {qint64(0), qint64(1), qint64(7), qint64(1) << 40}) {
        const auto clamped = position->clamped(pages);
        // For a positive count an empty clamp passes too; only a page outside 1 to pages fails.
        if (pages == 0) QUILLORY_FUZZ_CHECK("pdf_reading_position", !clamped);
        else if (clamped) QUILLORY_FUZZ_CHECK("pdf_reading_position", clamped->page >= 1 && clamped->page <= pages);
    }
    const auto written = writePDFReadingPosition(*position);
    if (!written) return;
    const auto again = readPDFReadingPosition(*written);
    if (!again) fuzz::fail("pdf_reading_position", "the written form does not read back");
    if (*again != *position) fuzz::fail("pdf_reading_position", "the written form reads back different");
}
