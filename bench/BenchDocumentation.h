#pragma once

#include "../tests/support/Gzip.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace quillory::bench {

// Where the packages of this machine install their Markdown documentation. Its licences are
// many, so it is read where it lies and never copied into the repository.
inline QStringList documentationFolders() {
    return {QStringLiteral("/usr/share/doc"), QStringLiteral("/usr/lib/node_modules/npm/docs"),
            QStringLiteral("/usr/lib/python3/dist-packages")};
}

// Every Markdown file below the folders (gzipped ones unpacked), with its path and bytes; empty
// files are left out. `sorted`: in the order of their paths, the same on every run.
template <class Visit>
void forEachDocumentationFile(const QStringList& folders, bool sorted, Visit visit) {
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.md"), QStringLiteral("*.md.gz"), QStringLiteral("*.markdown")},
                        QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext()) paths.append(it.next());
        if (sorted) std::ranges::sort(paths);
        for (const QString& path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            QByteArray bytes = file.readAll();
            if (path.endsWith(QStringLiteral(".gz"))) bytes = test::gunzipped(bytes);
            if (!bytes.isEmpty()) visit(path, bytes);
        }
    }
}

}  // namespace quillory::bench
