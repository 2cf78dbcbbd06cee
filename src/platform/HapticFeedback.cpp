/*
 * Holds one process-wide pointer to the installed performer; while it is null, current() hands out
 * one that ignores its patterns.
 */
#include "platform/HapticFeedback.h"

namespace quillory {

namespace {

class SilentPerformer final : public HapticPerformer {
public:
    void perform(HapticPattern) override {}
};

SilentPerformer platformPerformer;
HapticPerformer* installed = nullptr;

}  // namespace

HapticPerformer& HapticPerformer::current() { return installed ? *installed : platformPerformer; }

void HapticPerformer::setCurrent(HapticPerformer* performer) { installed = performer; }

}  // namespace quillory
