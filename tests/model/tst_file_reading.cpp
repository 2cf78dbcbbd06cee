// Reading a file straight from the system gives the bytes and the errors the platform's file
// reader gives, for every kind of entry a library folder may hold.
#include "model/Files.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quillory;

class FileReadingTest : public QObject {
    Q_OBJECT
private slots:
    void bytesAsWritten_data();
    void bytesAsWritten();
    void entriesThatAreNotFiles();
};

void FileReadingTest::bytesAsWritten_data() {
    QTest::addColumn<QByteArray>("bytes");
    QRandomGenerator random(7);
    const auto randomBytes = [&random](qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes) c = char(random.bounded(256));
        return bytes;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("zeros inside") << QByteArray("a\0b\0", 4);
    QTest::newRow("a page") << randomBytes(4096);
    QTest::newRow("a page and one") << randomBytes(4097);
    QTest::newRow("two megabytes") << randomBytes(2 * 1024 * 1024 + 3);
}

void FileReadingTest::bytesAsWritten() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.md"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(files::read(path).value(), bytes);
    // Through a link, and under a name whose bytes are not UTF-8.
    const QString link = dir.filePath(QStringLiteral("link.md"));
    QVERIFY(QFile::link(path, link));
    QCOMPARE(files::read(link).value(), bytes);
    const QByteArray oddName = QFile::encodeName(dir.path()) + "/caf\xe9.md";
    QVERIFY(::symlink(QFile::encodeName(path).constData(), oddName.constData()) == 0);
    QCOMPARE(files::read(QFile::decodeName(oddName)).value(), bytes);
}

void FileReadingTest::entriesThatAreNotFiles() {
    QTemporaryDir dir;
    const auto missing = files::read(dir.filePath(QStringLiteral("absent.md")));
    QVERIFY(!missing);
    QCOMPARE(missing.error().code, int(FileError::readNoSuchFile));
    // A folder is refused, and not as a missing file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.md")));
    const auto folder = files::read(dir.filePath(QStringLiteral("folder.md")));
    QVERIFY(!folder);
    QCOMPARE(folder.error().code, int(FileError::readUnknown));
    // A link to nothing names no file.
    const QString dangling = dir.filePath(QStringLiteral("dangling.md"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));
    const auto broken = files::read(dangling);
    QVERIFY(!broken);
    QCOMPARE(broken.error().code, int(FileError::readNoSuchFile));
}

QTEST_GUILESS_MAIN(FileReadingTest)
#include "tst_file_reading.moc"
