#include "fuzz/FuzzTarget.h"
#include "model/note/NoteMarkdown.h"

using namespace quillory;

// For any text t with d = parse(t): parse(markdown(d)) == d, so saving a note never changes it.
QUILLORY_FUZZ_TARGET(markdown_round_trip) {
    const NoteDocument document = NoteMarkdown::parse(QString::fromUtf8(data));
    const QString written = NoteMarkdown::markdown(document);
    if (NoteMarkdown::parse(written) != document) fuzz::fail("markdown_round_trip", "parse(markdown(d)) != d");
    // The written form is a fixed point as well.
    if (NoteMarkdown::markdown(NoteMarkdown::parse(written)) != written)
        fuzz::fail("markdown_round_trip", "markdown(parse(markdown(d))) != markdown(d)");
}
