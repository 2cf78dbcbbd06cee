#include "fuzz/FuzzTarget.h"
#include "model/space/Space.h"

using namespace quillory;

QUILLORY_FUZZ_TARGET(space_file) {
    const auto space = Space::decode(data);
    if (!space) {
        (void)space.error().text();
        return;
    }
    fuzz::checkRewrite("space_file", *space, [](const QByteArray& bytes) { return Space::decode(bytes); });
}
