#pragma once

namespace quillory {

class LibraryLock;

// What writes of an earlier run left in the library when they were cut short (the app killed, a
// crash, the power gone): the temporary files of the library's own atomic writes, each complete
// or not, beside the file it was to replace.
struct LibraryLeftovers {
    // Removes them, at a start that holds the library's lock and before it writes anything: only
    // temporaries of the library's own files, in the folders where it writes them; never a file
    // of any other name. Without the lock nothing goes, since the app that holds it may be
    // writing them now.
    static void sweep(const LibraryLock& lock);
};

}  // namespace quillory
