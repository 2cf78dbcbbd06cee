/*
 * Decodes arbitrary bytes as a space index; a failure has its error text built, a success goes
 * through the rewrite check.
 */
#include "fuzz/FuzzTarget.h"
#include "model/space/SpaceIndex.h"

using namespace quillory;

QUILLORY_FUZZ_TARGET(space_index) {
    const auto index = SpaceIndex::decode(data);
    if (!index) {
        (void)index.error().text();
        return;
    }
    fuzz::checkRewrite("space_index", *index, [](const QByteArray& bytes) { return SpaceIndex::decode(bytes); });
}
