#pragma once

#include "../storage/MediaFixtures.h"
#include "model/Uuid.h"
#include "pdf/ReaderDocument.h"
#include "pdf/ReaderPDFView.h"
#include "storage/FileAsset.h"
#include "storage/FileAssetStorage.h"
#include "storage/PDFMark.h"
#include "storage/PdfStructure.h"
#include "storage/PdfWorker.h"
#include "storage/QpdfFile.h"
#include "support/ProcessWait.h"

#include <qpdf/QPDFAnnotationObjectHelper.hh>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QRectF>
#include <QTemporaryDir>
#include <QString>
#include <QtTest>
#include <memory>
#include <type_traits>
#include <vector>

// What the PDF reader's tests share: waiting on the store, and marks made to order.
namespace quillory::test {

// The future's result; one that never finishes ends the run here instead of blocking it.
template <class T>
T await(QFuture<T> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, processWait)) qFatal("a store operation never finished");
    if constexpr (!std::is_void_v<T>) return future.result();
}

// A new file of these bytes in `folder` (made when missing), under a name of its own.
inline QString writeInto(const QString& folder, const QByteArray& bytes, const QString& suffix = QStringLiteral(".pdf")) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(uuid::text(uuid::random()) + suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

// Imports `bytes` as a file called `name` through `storage`; an empty record when that fails.
inline FileAsset importPDF(FileAssetStorage& storage, const QString& inbox, const QByteArray& bytes, const QString& name) {
    QDir().mkpath(inbox);
    const QString path = QDir(inbox).filePath(name);
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    file.close();
    const auto result = await(storage.importFile(path));
    return result ? *result : FileAsset();
}

// The PDF workers of this process that have started since `before` was taken and still run.
inline QList<qint64> newWorkers(const QList<qint64>& before) {
    QList<qint64> now = PdfWorker::runningProcesses();
    now.removeIf([&](qint64 pid) { return before.contains(pid); });
    return now;
}

// A stand-in for the PDF worker that never answers and ends once its own program file is gone:
// removing the file ends the running workers and leaves nothing to start again.
inline const QByteArray holdingWorker = "#!/bin/sh\nwhile [ -e \"$0\" ]; do sleep 0.05; done\nexit 1\n";

// `script` written to `path` as a program its owner may run; false when that failed.
inline bool writeProgram(const QString& path, const QByteArray& script) {
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A library of the test's own in a temporary folder, into which PDFs are imported as a user does.
struct PDFLibrary {
    QTemporaryDir folder;
    std::unique_ptr<FileAssetStorage> storage =
        std::make_unique<FileAssetStorage>(folder.filePath(QStringLiteral("library")));

    FileAsset import(const QByteArray& bytes, const QString& name = QStringLiteral("Reading.pdf")) {
        return importPDF(*storage, folder.filePath(QStringLiteral("inbox")), bytes, name);
    }
};

// Lines of 24-point Helvetica at y = 700, 660, 620… from x = 72.
inline fixtures::PdfPage linesPage(const QList<QByteArray>& lines) {
    QByteArray content = "BT /F1 24 Tf 72 700 Td ";
    for (qsizetype i = 0; i < lines.size(); ++i) content += (i ? "0 -40 Td (" : "(") + lines[i] + ") Tj ";
    return {"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>", content + "ET"};
}

// The page boxes qpdf reads, as the reader hands them to its view; none for a file it refuses.
inline std::vector<PdfPageGeometry> pageGeometry(const QByteArray& bytes) {
    const auto structure = PdfStructure::read(bytes);
    return structure ? structure->pages : std::vector<PdfPageGeometry>();
}

// A file of `bytes` in `folder`, open as the reader opens documents.
inline std::unique_ptr<ReaderDocument> openDocument(const QTemporaryDir& folder, const QByteArray& bytes,
                                                   PdfWorkerOptions options = {}) {
    const QString path = folder.filePath(QStringLiteral("shown-%1.pdf").arg(uuid::text(uuid::random())));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return nullptr;
    file.close();
    auto document = std::make_unique<ReaderDocument>(path, options);
    const auto opened = await(document->open());
    if (!opened) return nullptr;
    return document;
}

// A reader's view over a document kept for the test, shown at a fixed size.
struct ShownView {
    QTemporaryDir folder;
    std::unique_ptr<ReaderDocument> document;
    ReaderPDFView view;
    int firstLayouts = 0;

    explicit ShownView(const QByteArray& bytes, QSize size = QSize(400, 600)) {
        document = openDocument(folder, bytes);
        view.onFirstLayout = [this] { ++firstLayouts; };
        view.resize(size);
        view.setDocument(document.get());
        view.show();
    }
    QWidget* surface() { return view.viewport(); }
    // Waits for the selection asked of the worker.
    bool selected() { return QTest::qWaitFor([&] { return !view.isSelecting(); }, processWait); }
    // Waits until every picture the view asks for now has come back.
    bool rendered() {
        if (!QTest::qWaitForWindowExposed(&view)) return false;
        // Painting asks for the pictures of what is on screen.
        view.viewport()->repaint();
        return QTest::qWaitFor([&] { return !view.isRendering(); }, processWait);
    }
};

// A written PDF read back through qpdf, for what a test looks at in it.
struct ReadPdf {
    std::unique_ptr<QpdfFile> file;
    std::vector<QPDFPageObjectHelper> pages;

    explicit ReadPdf(const QByteArray& bytes) {
        auto opened = QpdfFile::open(bytes);
        if (!opened) return;
        file = std::move(*opened);
        if (auto read = file->pages()) pages = std::move(*read);
    }
    bool isValid() const { return file && !pages.empty(); }
    // The dictionaries of a page's annotations, in order.
    std::vector<QPDFObjectHandle> annotations(size_t page) {
        std::vector<QPDFObjectHandle> found;
        if (page >= pages.size()) return found;
        for (QPDFAnnotationObjectHelper& annotation : pages[page].getAnnotations())
            found.push_back(annotation.getObjectHandle());
        return found;
    }
};

inline QByteArray nameOf(QPDFObjectHandle dictionary, const char* key) {
    QPDFObjectHandle value = dictionary.getKey(key);
    return value.isName() ? QByteArray::fromStdString(value.getName()) : QByteArray();
}
inline QString textOf(QPDFObjectHandle dictionary, const char* key) {
    QPDFObjectHandle value = dictionary.getKey(key);
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}
inline QList<double> numbersOf(QPDFObjectHandle dictionary, const char* key) {
    QList<double> list;
    QPDFObjectHandle array = dictionary.getKey(key);
    if (!array.isArray()) return list;
    for (int i = 0; i < array.getArrayNItems(); ++i) list << array.getArrayItem(i).getNumericValue();
    return list;
}

inline PDFMark mark(PDFMarkKind kind, qint64 page, QList<QRectF> rects, PDFMarkColor color = PDFMarkColor::yellow,
                    QString text = {}) {
    PDFMark m;
    m.id = uuid::random();
    m.kind = kind;
    m.page = page;
    m.rects = std::move(rects);
    m.color = color;
    m.text = std::move(text);
    m.createdAt = 800'000'000;
    return m;
}

}  // namespace quillory::test
