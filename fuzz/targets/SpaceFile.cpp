#include "fuzz/FuzzTarget.h"
#include "model/space/Space.h"

#include <QThreadPool>

using namespace quillory;

QUILLORY_FUZZ_TARGET(space_file) {
    const auto space = Space::decode(data);
    // Read again cut in pieces of a few bytes, on helper threads: the same space or the same error.
    static QThreadPool helpers;
    const auto inPieces = Space::read(data, &helpers, 16);
    QUILLORY_FUZZ_CHECK("space_file", bool(inPieces) == bool(space));
    if (!space) {
        QUILLORY_FUZZ_CHECK("space_file", inPieces.error().text() == space.error().text());
        return;
    }
    QUILLORY_FUZZ_CHECK("space_file", inPieces->space == *space);
    fuzz::checkRewrite("space_file", *space, [](const QByteArray& bytes) { return Space::decode(bytes); });
}
