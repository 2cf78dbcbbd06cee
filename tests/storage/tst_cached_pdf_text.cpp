#include "MediaFixtures.h"
#include "model/Uuid.h"
#include "storage/FileAssetStorage.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quillory;

namespace {

template <class T>
T await(QFuture<T> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) {
        QTest::qFail("the future did not finish", __FILE__, __LINE__);
        return T();
    }
    return future.result();
}

}  // namespace

// The text kept beside an imported PDF is read only as far as the search index keeps it.
class CachedPDFTextTest : public QObject {
    Q_OBJECT
private slots:
    void cachedTextIsReadOnlyAsFarAsKept() {
        QTemporaryDir root;
        FileAssetStorage storage(root.path());
        const QByteArray pdf = fixtures::pdf(
            {"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
             "BT /F1 24 Tf 72 700 Td (Harvest) Tj ET"});
        const QString source = root.filePath(QStringLiteral("harvest.pdf"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pdf);
        }
        const auto imported = await(storage.importFile(source));
        QVERIFY(imported.has_value());
        QVERIFY(!await(storage.pdfSearchText(*imported)).isEmpty());

        // A cache grown far past what the index keeps (here by a tenth, and with letters of two
        // and three bytes across the read's chunk borders): only the kept characters come back.
        const qsizetype kept = FileAssetStorage::pdfSearchTextLength;
        const QString path = root.filePath(QStringLiteral("Files/%1/text.txt").arg(uuid::text(imported->id)));
        QString text;
        text.reserve(kept + kept / 10);
        const QString letters = QStringLiteral("aé€ ");
        for (qsizetype i = 0; text.size() < kept + kept / 10; ++i) text += letters[i % letters.size()];
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
        }
        const QString read = await(storage.pdfSearchText(*imported));
        QCOMPARE(read.size(), kept);
        QCOMPARE(read, text.first(kept));

        // A cache of broken UTF-8 is made again from the PDF.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("Harv\xff\xfe");
        }
        QVERIFY(await(storage.pdfSearchText(*imported)).contains(QStringLiteral("Harvest")));
    }
};

QTEST_MAIN(CachedPDFTextTest)
#include "tst_cached_pdf_text.moc"
