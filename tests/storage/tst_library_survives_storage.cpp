#include "model/Files.h"
#include "storage/FileAssetStorage.h"
#include "storage/MediaProbe.h"
#include "support/ProcessWait.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace quillory;

namespace {

// The failure of an import, for a test's message; empty when it succeeded.
QString failure(const StorageResult<FileAsset>& result) { return result ? QString() : result.error().text(); }

}  // namespace

// Files from elsewhere that the storage takes in: what they are and what they are called must
// not stop them.
class LibrarySurvivesStorageTest : public QObject {
    Q_OBJECT

private slots:
    void pictureMentioningPDFIsAPicture();
    void fileNamesThatAreNotUTF8();

private:
    QTemporaryDir dir_;
};

void LibrarySurvivesStorageTest::pictureMentioningPDFIsAPicture() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setText(u"Comment"_qs, u"%PDF-1.7 is only words here"_qs);
    const QString picture = dir_.filePath(u"mentions.png"_qs);
    QVERIFY(image.save(picture, "PNG"));
    QVERIFY(files::read(picture).value().left(1024).contains("%PDF-"));
    QCOMPARE(MediaProbe::isPDFFile(picture).value(), false);

    FileAssetStorage assets(dir_.path());
    QFuture<StorageResult<FileAsset>> imported = assets.importFile(picture);
    QTRY_VERIFY_WITH_TIMEOUT(imported.isFinished(), test::workWait);
    QVERIFY2(imported.result().has_value(), qPrintable(failure(imported.result())));
    QCOMPARE(imported.result()->contentType, QStringView(contenttypes::png).toString());
    QCOMPARE(imported.result()->pixelWidth, 40);
}

void LibrarySurvivesStorageTest::fileNamesThatAreNotUTF8() {
    // "café.png" in Latin-1: Qt reads the name with U+FFFD in place of the "é", and that path
    // names nothing.
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    const QByteArray nativeName = QFile::encodeName(dir_.path()) + "/caf\xe9.png";
    const int fd = ::open(nativeName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, png.constData(), size_t(png.size())), ssize_t(png.size()));
    ::close(fd);
    // The path as a dropped address or the file picker gives it.
    const QString listed = QFile::decodeName(nativeName);
    QVERIFY(listed.contains(QChar::ReplacementCharacter));
    QVERIFY(!QFileInfo::exists(listed));

    QCOMPARE(files::read(listed).value(), png);
    FileAssetStorage assets(dir_.path());
    QFuture<StorageResult<FileAsset>> imported = assets.importFile(listed);
    QTRY_VERIFY_WITH_TIMEOUT(imported.isFinished(), test::workWait);
    QVERIFY2(imported.result().has_value(), qPrintable(failure(imported.result())));
    QCOMPARE(imported.result()->pixelWidth, 12);

    // A file that is not there is named in the message, never the folder it was to be copied to.
    const QString missing = dir_.filePath(u"nowhere.png"_qs);
    QFuture<StorageResult<FileAsset>> refused = assets.importFile(missing);
    QTRY_VERIFY_WITH_TIMEOUT(refused.isFinished(), test::workWait);
    const QString message = failure(refused.result());
    QVERIFY2(message.startsWith(missing), qPrintable(message));
    QVERIFY(!message.contains(u".import-"_qs));
}

QTEST_MAIN(LibrarySurvivesStorageTest)
#include "tst_library_survives_storage.moc"
