// Replays fuzz corpora through the targets' entry points: `quillory_fuzz_replay <target> <file or
// folder>...`. Built under AddressSanitizer so that CI catches a regression on any saved input.
#include "fuzz/FuzzTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <string>

namespace quillory::fuzz {

namespace {

std::map<std::string, Entry>& targets() {
    static std::map<std::string, Entry> registered;
    return registered;
}

// Every regular file under the path, sorted so a failing run is repeatable.
QStringList inputsOf(const QString& path) {
    if (!QFileInfo(path).isDir()) return {path};
    QStringList files;
    const QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) files.append(folder.filePath(name));
    return files;
}

}  // namespace

bool registerTarget(const char* name, Entry entry) {
    targets().emplace(name, entry);
    return true;
}

}  // namespace quillory::fuzz

int main(int argc, char** argv) {
    using namespace quillory::fuzz;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\ntargets:", argv[0]);
        for (const auto& [name, entry] : targets()) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const auto found = targets().find(argv[1]);
    if (found == targets().end()) {
        std::fprintf(stderr, "unknown target %s\n", argv[1]);
        return 2;
    }
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        const QStringList inputs = inputsOf(QString::fromLocal8Bit(argv[i]));
        for (const QString& path : inputs) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray data = file.readAll();
            // Named first, so a crash inside the target shows which input caused it.
            std::fprintf(stderr, "%s\n", qPrintable(path));
            found->second(data);
            ++count;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "no inputs for %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d inputs replayed\n", argv[1], count);
    return 0;
}
