#pragma once

namespace quillory {

// Whether this process runs under our test runner: the environment holds "QUILLORY_UNDER_TEST"
// (whatever its value), which CTest and every test main set. Read once, on first use. Under it
// the launch sequence does nothing, updating is not configured and the main window stays empty.
bool isRunningUnderTests();

}  // namespace quillory
