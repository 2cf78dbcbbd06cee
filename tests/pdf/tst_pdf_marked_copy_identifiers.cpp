#include "support/TestSupport.h"

#include "../storage/MediaFixtures.h"
#include "PDFFixtures.h"
#include "PDFTestSupport.h"
#include "pdf/MarkedCopy.h"
#include "pdf/PDFReaderModel.h"
#include "storage/FileAssetStorage.h"
#include "ui/kit/KitClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quillory;

// A file's identifier in its trailer (/ID) that is no pair of strings (nulls, one string, a
// number) opens and renders; its marked copy is written all the same, with an identifier of its
// own, rather than refused with a sentence about previews.
class PDFMarkedCopyIdentifiersTest : public QObject, test::PDFLibrary {
    Q_OBJECT
    ManualClock clock;

private slots:
    void initTestCase() { QVERIFY(folder.isValid()); }
    void init() { KitClock::setCurrent(&clock); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void aCopyIsWrittenWhateverTheFileSaysItsIdentifierIs_data() {
        QTest::addColumn<QByteArray>("identifier");
        QTest::newRow("two nulls") << QByteArray("[null null]");
        QTest::newRow("one string") << QByteArray("[(lonely)]");
        QTest::newRow("a number") << QByteArray("5");
        QTest::newRow("a string and a null") << QByteArray("[<0A0B> null]");
        QTest::newRow("two strings") << QByteArray("[<0A0B> <0C0D>]");
    }
    void aCopyIsWrittenWhateverTheFileSaysItsIdentifierIs() {
        QFETCH(QByteArray, identifier);
        const QByteArray original = fixtures::withIdentifier(identifier);
        const FileAsset asset = import(original, QStringLiteral("Identified.pdf"));
        QVERIFY(!asset.id.isNull());

        // Saved from the reader with a highlight, as the user does.
        PDFReaderModel model(asset, *storage);
        model.pdfView()->resize(400, 500);
        model.pdfView()->show();
        test::await(model.load());
        QVERIFY(model.document());
        model.addMark(test::mark(PDFMarkKind::highlight, 1, {QRectF(72, 700, 90, 24)}, PDFMarkColor::green, QStringLiteral("Seen")));
        const QTemporaryDir downloads;
        model.setDownloadsFolderSource([&] { return std::optional(downloads.path()); });
        const auto saved = test::await(model.saveCopyToDownloads());
        QVERIFY2(saved, qPrintable(saved ? QString() : saved.error()));
        QCOMPARE(QFileInfo(*saved).fileName(), QStringLiteral("Identified (marked up).pdf"));
        model.close();

        QFile file(*saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        test::ReadPdf read(file.readAll());
        QVERIFY(read.isValid());
        QCOMPARE(read.annotations(0).size(), size_t(1));
        QCOMPARE(test::textOf(read.annotations(0).front(), "/Contents"), QStringLiteral("Seen"));
        // The copy carries an identifier as PDF readers expect one: two strings.
        QPDFObjectHandle id = read.file->qpdf().getTrailer().getKey("/ID");
        QVERIFY(id.isArray());
        QCOMPARE(id.getArrayNItems(), 2);
        QVERIFY(id.getArrayItem(0).isString() && id.getArrayItem(1).isString());
        QVERIFY(!id.getArrayItem(0).getStringValue().empty());
    }
};

QUILLORY_TEST_MAIN(PDFMarkedCopyIdentifiersTest)
#include "tst_pdf_marked_copy_identifiers.moc"
