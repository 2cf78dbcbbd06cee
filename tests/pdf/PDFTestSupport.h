#pragma once

#include "model/Uuid.h"
#include "storage/FileAsset.h"
#include "storage/FileAssetStorage.h"
#include "storage/PDFMark.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QList>
#include <QRectF>
#include <QString>
#include <QtTest>
#include <type_traits>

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
