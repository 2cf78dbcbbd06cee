#include "fuzz/FuzzTarget.h"
#include "storage/PDFMark.h"

using namespace quillory;

// marks.json as any file may hold it: the marks kept survive a rewrite unchanged, and a
// rewritten file reads back clean.
QUILLORY_FUZZ_TARGET(pdf_marks) {
    const PDFMarksRead read = readPDFMarks(data);
    for (const PDFMark& mark : read.marks) (void)mark.bounds();
    const auto written = writePDFMarks(read.marks);
    if (!written) return;
    const PDFMarksRead again = readPDFMarks(*written);
    if (!again.clean) fuzz::fail("pdf_marks", "a written file reads back unclean");
    if (again.marks != read.marks) fuzz::fail("pdf_marks", "the written marks read back different");
}
