/*
 * Caches the environment check, so changing the variable after the first call has no effect.
 */
#include "platform/TestRunner.h"

#include <QtGlobal>

namespace quillory {

bool isRunningUnderTests() {
    static const bool underTests = qEnvironmentVariableIsSet("QUILLORY_UNDER_TEST");
    return underTests;
}

}  // namespace quillory
