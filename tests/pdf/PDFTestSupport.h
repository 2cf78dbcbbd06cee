#pragma once

#include "model/Uuid.h"
#include "storage/FileAsset.h"
#include "storage/FileAssetStorage.h"
#include "storage/PDFMark.h"
#include "storage/QpdfFile.h"

#include <qpdf/QPDFAnnotationObjectHelper.hh>

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QList>
#include <QRectF>
#include <QString>
#include <QtTest>
#include <memory>
#include <type_traits>
#include <vector>

// What the PDF reader's tests share: waiting on the store, and marks made to order.
namespace quillory::test {

template <class T>
T await(QFuture<T> future) {
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000); }();
    if constexpr (!std::is_void_v<T>) return future.result();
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
