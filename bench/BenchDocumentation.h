#pragma once

#include "../tests/support/Gzip.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QList>
#include <algorithm>
#include <utility>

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

// An API reference as one note: the Markdown pages of the largest reference installed here
// (Node.js's), whole, in path order, until `bytes` are taken; where it is missing, the largest
// Markdown files of the documentation instead. Read in place, the same text on every run.
inline QByteArray apiReference(qsizetype bytes) {
    QList<std::pair<QString, QByteArray>> files;
    forEachDocumentationFile({QStringLiteral("/usr/share/doc/nodejs/api")}, true,
                             [&](const QString& path, const QByteArray& text) { files.append({path, text}); });
    if (files.isEmpty()) {
        forEachDocumentationFile(documentationFolders(), true,
                                 [&](const QString& path, const QByteArray& text) { files.append({path, text}); });
        std::ranges::stable_sort(files, [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    }
    QByteArray text;
    for (const auto& file : files) {
        if (text.size() >= bytes) break;
        if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
        text += file.second;
    }
    return text;
}

}  // namespace quillory::bench
