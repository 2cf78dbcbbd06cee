// The main of a folder's test program: `program tst_x [Qt Test arguments]` runs the test file
// tst_x alone (CTest runs each file so, under its own name); `program` alone runs every file of
// the program in turn, each in a process of its own, and returns the sum of their failures.

#include "support/TestRegistry.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace quillory::test {
namespace {

struct Entry {
    std::string name;
    TestRun run;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> registered;
    return registered;
}

const Entry* find(std::string_view name) {
    for (const Entry& entry : entries())
        if (entry.name == name) return &entry;
    return nullptr;
}

// Runs each file as `argv[0] name` and adds up what they return (Qt Test returns the number of
// failed test functions).
int runEach(const char* self) {
    int failures = 0;
    for (const Entry& entry : entries()) {
        std::string name = entry.name;
        char* args[] = {const_cast<char*>(self), name.data(), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args, environ) != 0 ||
            waitpid(child, &status, 0) < 0) {
            std::fprintf(stderr, "%s: could not start %s\n", self, name.c_str());
            ++failures;
            continue;
        }
        const int failed = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        if (failed) std::fprintf(stderr, "%s: %s failed (%d)\n", self, name.c_str(), failed);
        failures += failed;
    }
    return std::min(failures, 127);
}

}  // namespace

TestRegistration::TestRegistration(const char* file, TestRun run) {
    std::string_view name(file);
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    name = name.substr(0, name.find('.'));
    entries().push_back({std::string(name), run});
}

}  // namespace quillory::test

int main(int argc, char* argv[]) {
    using namespace quillory::test;
    std::sort(entries().begin(), entries().end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    if (argc < 2) return runEach(argv[0]);
    const Entry* entry = find(argv[1]);
    if (!entry) {
        std::fprintf(stderr, "usage: %s [test [Qt Test arguments]]\nthe tests of this program:\n", argv[0]);
        for (const Entry& known : entries()) std::fprintf(stderr, "  %s\n", known.name.c_str());
        return std::strcmp(argv[1], "--list") == 0 || std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    // The application takes its name from argv[0], and with the name its settings and data
    // folders: each test keeps its own, as when every test was a program of its own.
    std::string self(argv[0]);
    const auto slash = self.find_last_of('/');
    self = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + entry->name;
    std::vector<char*> args{self.data()};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    return entry->run(argc - 1, args.data());
}
