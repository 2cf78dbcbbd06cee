/*
 * Tests what the asset store keeps beside a PDF: marks.json, reading.json, the search text in
 * text.txt, and the page images held in a cache. Most tests create a PdfLibrary with its own
 * temporary folder, put a file in place by importing it or writing it by hand, call the store,
 * wait for the future with awaitPdf, and compare both the answer and the bytes on disk. Removing
 * the original between two calls shows whether an answer came from a cache. The helpers above the
 * class build marks as objects and as raw JSON, so that reading can be tested apart from writing.
 */
#include "MediaFixtures.h"
#include "model/Dates.h"
#include "model/Text.h"
#include "model/Uuid.h"
#include "storage/FileAssetStorage.h"
#include "storage/PDFPageImageCache.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

using namespace quillory;

namespace {

// Waits with qWaitFor, which keeps events running and returns a bool, so it fits a function with a
// return value. T must be default constructible, because a failure hands back an empty T.
template <class T>
T awaitPdf(QFuture<T> future) {
    // A cancelled future also counts as finished but may hold no result, so it is caught before
    // result() is called.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, test::processWait) || future.isCanceled()) {
        QTest::qFail("the future did not finish with a result", __FILE__, __LINE__);
        return T();
    }
    return future.result();
}

// Separate overload because a void future has no value to return; saving a reading position is
// such a case.
void awaitPdf(QFuture<void> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, test::processWait))
        QTest::qFail("the future did not finish", __FILE__, __LINE__);
}

// A missing file and an empty one both give empty bytes; tests for which that matters check for
// existence as well.
QByteArray readPdfFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders, so it also serves as the way to make an asset's folder by hand. A
// failed QVERIFY leaves this helper and marks the test as failed, but the caller goes on. The
// bytes are flushed when the file object is destroyed on return.
void writePdfFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString pdfMissingSentence() { return AssetError(AssetError::missingOriginal).message(); }

// A library folder with one store; an asset's folder is made by importing or by hand.
struct PdfLibrary {
    QTemporaryDir dir;
    // Must be declared after dir: members are built in order, and the store needs the path. On
    // destruction the store then goes first, while the folder still exists.
    FileAssetStorage store{dir.path()};

    QString folder(const QUuid& id) const { return dir.filePath(QStringLiteral("Files/")) + uuid::text(id); }
    QString file(const QUuid& id, QStringView name) const { return folder(id) + u'/' + name.toString(); }

    // Writes the bytes to a folder beside the library's Files folder and imports them from there.
    // On failure the test is marked as failed and an empty record comes back, so callers can use
    // the result directly.
    FileAsset import(const QString& name, const QByteArray& bytes) {
        const QString source = dir.filePath(QStringLiteral("sources/") + name);
        writePdfFile(source, bytes);
        const auto record = awaitPdf(store.importFile(source));
        if (!record) QTest::qFail(qPrintable(record.error().text()), __FILE__, __LINE__);
        return record.value_or(FileAsset());
    }
    // An empty path means that the original could not be located.
    QString original(const FileAsset& asset) const { return awaitPdf(const_cast<FileAssetStorage&>(store).originalURL(asset)).value_or(QString()); }
};

// Gives a mark with a new id at each call, so two samples can stand in one list. The coordinates
// are halves and quarters, which are exact in binary and can be compared for equality after a
// round trip. The text holds a slash and quotes to exercise the escaping.
PDFMark sampleMark() {
    PDFMark mark;
    mark.id = uuid::random();
    mark.kind = PDFMarkKind::underline;
    mark.page = 3;
    mark.rects = {QRectF(72, 540.5, 210.25, 12), QRectF(72, 526, 88, 12)};
    mark.color = PDFMarkColor::pink;
    mark.text = QStringLiteral("see p. 4 / \"Notes\"");
    mark.setCreatedDate(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    return mark;
}

// One element of "marks" as JSON text, with the given members replaced or removed (null).
QByteArray markJson(const QJsonObject& changes = {}, const QString& id = QStringLiteral("6F0C2B4E-6E1A-4B8E-9B61-3C2D7E0F1A2B")) {
    QJsonObject mark{{"id", id},
                     {"kind", "highlight"},
                     {"page", 2},
                     {"rects", QJsonArray{QJsonArray{QJsonArray{10, 20}, QJsonArray{30, 12}}}},
                     {"color", "green"},
                     {"text", "a comment"},
                     {"createdAt", 725760000.25}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A null removes the member, so a null in the changes tests an absent member, not one
        // written as null.
        if (it.value().isNull()) mark.remove(it.key());
        else mark.insert(it.key(), it.value());
    }
    return QJsonDocument(mark).toJson(QJsonDocument::Compact);
}

QByteArray marksFile(const QList<QByteArray>& elements) {
    QByteArray out = "{\"marks\":[";
    // The comma goes before each element but the first. The elements are joined as text, so they
    // need not form valid marks.
    for (qsizetype i = 0; i < elements.size(); ++i) out += (i ? "," : "") + elements[i];
    return out + "]}";
}

// A rectangle is stored as two pairs, the origin and then the size.
QJsonArray rect(double x, double y, double w, double h) { return QJsonArray{QJsonArray{x, y}, QJsonArray{w, h}}; }

}  // namespace

class PDFFilesTest : public QObject {
    Q_OBJECT

private slots:
    // --- marks.json ---

    void markRoundTrip() {
        PdfLibrary library;
        const QUuid id = uuid::random();
        // The folder has to be made by hand, because a save into a missing one fails.
        QDir().mkpath(library.folder(id));
        const QList<PDFMark> marks{sampleMark(), sampleMark()};
        QVERIFY(awaitPdf(library.store.savePDFMarks(marks, id)).has_value());
        QCOMPARE(awaitPdf(library.store.pdfMarks(id)), marks);

        const QByteArray bytes = readPdfFile(library.file(id, u"marks.json"));
        // On disk the slash is written as \/ and a quote as \", the same form that the test of
        // link previews reads.
        QVERIFY2(bytes.contains("\"see p. 4 \\/ \\\"Notes\\\"\""), bytes.constData());
        const QJsonObject first = QJsonDocument::fromJson(bytes).object()["marks"].toArray()[0].toObject();
        // keys() returns the names sorted, so this checks which members exist, not their order in
        // the file.
        QCOMPARE(first.keys(), (QStringList{"color", "createdAt", "id", "kind", "page", "rects", "text"}));
        QCOMPARE(first["id"].toString(), uuid::text(marks[0].id));
        QCOMPARE(first["id"].toString(), first["id"].toString().toUpper());
        QCOMPARE(first["rects"].toArray(), (QJsonArray{rect(72, 540.5, 210.25, 12), rect(72, 526, 88, 12)}));
        // The stored number counts seconds from the start of 2001: up to 1 January 2024 that is
        // 8400 days of 86400 s, or 725760000.
        QCOMPARE(first["createdAt"].toDouble(), 725760000.0);
        QCOMPARE(first["kind"].toString(), QStringLiteral("underline"));
        QCOMPARE(first["color"].toString(), QStringLiteral("pink"));
        QVERIFY(!QFileInfo::exists(library.file(id, u"marks.unreadable.json")));
    }

    void rewrittenMarkKeepsItsFraction() {
        PdfLibrary library;
        const QUuid id = uuid::random();
        writePdfFile(library.file(id, u"marks.json"), marksFile({markJson()}));
        const QList<PDFMark> read = awaitPdf(library.store.pdfMarks(id));
        QCOMPARE(read.size(), 1);
        // A quarter is exact in binary, so equality can be asked for. The check of the text below
        // also rules out rounding and exponent notation in the written file.
        QCOMPARE(read[0].createdAt, 725760000.25);
        QVERIFY(awaitPdf(library.store.savePDFMarks(read, id)).has_value());
        QVERIFY(readPdfFile(library.file(id, u"marks.json")).contains("\"createdAt\":725760000.25"));
    }

    // Two degrees of trouble are told apart. A mark with an unusable id, kind, page or rectangle
    // is dropped, and the whole file is then set aside. A missing or odd colour, text or date
    // takes a default and does not count as damage.
    void damagedMarks_data() {
        QTest::addColumn<QByteArray>("bytes");  // "-" for no file at all
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("setAside");
        // Changes the last digit of the id, because marks that share an id would be reduced to one
        // and spoil the count.
        const auto other = [](int n) { return QStringLiteral("6F0C2B4E-6E1A-4B8E-9B61-3C2D7E0F1A2%1").arg(n); };
        QTest::newRow("no file") << QByteArray("-") << 0 << false;
        QTest::newRow("no marks") << QByteArray(R"({"marks":[]})") << 0 << false;
        QTest::newRow("empty object") << QByteArray("{}") << 0 << true;
        QTest::newRow("array") << QByteArray("[]") << 0 << true;
        QTest::newRow("no json") << QByteArray("not json") << 0 << true;
        QTest::newRow("marks not an array") << QByteArray(R"({"marks":{}})") << 0 << true;
        // The middle mark is refused and its neighbours survive, giving 2, yet the file is set
        // aside because something was lost.
        QTest::newRow("one unknown kind of three")
            << marksFile({markJson({}, other(1)), markJson({{"kind", "scribble"}}, other(2)), markJson({}, other(3))}) << 2
            << true;
        QTest::newRow("unknown colour") << marksFile({markJson({{"color", "mauve"}})}) << 1 << false;
        QTest::newRow("no text, no date") << marksFile({markJson({{"text", QJsonValue()}, {"createdAt", QJsonValue()}})})
                                          << 1 << false;
        QTest::newRow("page 0") << marksFile({markJson({{"page", 0}})}) << 0 << true;
        QTest::newRow("page as text") << marksFile({markJson({{"page", "2"}})}) << 0 << true;
        QTest::newRow("no id") << marksFile({markJson({{"id", QJsonValue()}})}) << 0 << true;
        QTest::newRow("empty rects") << marksFile({markJson({{"rects", QJsonArray()}})}) << 0 << true;
        QTest::newRow("width 0") << marksFile({markJson({{"rects", QJsonArray{rect(1, 2, 0, 5)}}})}) << 0 << true;
        // A width of zero is refused, but a negative one is accepted and kept as it is.
        QTest::newRow("width -5 kept") << marksFile({markJson({{"rects", QJsonArray{rect(1, 2, -5, 5)}}})}) << 1 << false;
        // A repeated id leaves one mark of the two and counts as damage.
        QTest::newRow("repeated id") << marksFile({markJson(), markJson({{"page", 7}})}) << 1 << true;
        QTest::newRow("unknown keys ignored") << QByteArray(R"({"version":2,"marks":[)" + markJson({{"extra", 1}}) + "]}")
                                             << 1 << false;
    }

    void damagedMarks() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(bool, setAside);
        PdfLibrary library;
        const QUuid id = uuid::random();
        QDir().mkpath(library.folder(id));
        if (bytes != "-") writePdfFile(library.file(id, u"marks.json"), bytes);
        const QList<PDFMark> marks = awaitPdf(library.store.pdfMarks(id));
        QCOMPARE(marks.size(), count);
        QCOMPARE(QFileInfo::exists(library.file(id, u"marks.unreadable.json")), setAside);
        // The set-aside file has to be an exact copy of the bytes, so that what was dropped can
        // still be recovered from it.
        if (setAside) QCOMPARE(readPdfFile(library.file(id, u"marks.unreadable.json")), bytes);
        // Nothing read ever rewrites the file itself.
        if (bytes != "-") QCOMPARE(readPdfFile(library.file(id, u"marks.json")), bytes);
    }

    void lenientMembersTakeTheirDefaults() {
        PdfLibrary library;
        const QUuid id = uuid::random();
        // 5999 letters and an "e" with a combining accent are 6001 code units but 6000 characters
        // as a reader counts them. The text is cut to 5000 such characters.
        const QString long6000 = QString(5999, u'a') + QStringLiteral("e\u0301");
        writePdfFile(library.file(id, u"marks.json"),
                  marksFile({markJson({{"color", "mauve"}, {"text", QJsonValue()}, {"createdAt", QJsonValue()}}),
                             markJson({{"color", 3}, {"text", long6000}, {"rects", QJsonArray{rect(1, 2, -5, 5)}}},
                                      QStringLiteral("6f0c2b4e-6e1a-4b8e-9b61-3c2d7e0f1a2c"))}));
        const QList<PDFMark> marks = awaitPdf(library.store.pdfMarks(id));
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks[0].color, PDFMarkColor::yellow);
        QCOMPARE(marks[0].text, QString());
        // A missing date reads as the start of 1970, which is not what a stored 0 would mean,
        // since stored numbers count from 2001.
        QCOMPARE(marks[0].createdDate(), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        QCOMPARE(marks[1].color, PDFMarkColor::yellow);
        QCOMPARE(text::graphemeCount(marks[1].text), 5000);
        QCOMPARE(marks[1].text, QString(5000, u'a'));
        QCOMPARE(marks[1].rects, QList<QRectF>{QRectF(1, 2, -5, 5)});
        // The file has this id in lower case; reading accepts either case, although writing uses
        // upper case.
        QCOMPARE(marks[1].id, QUuid::fromString(QStringLiteral("6F0C2B4E-6E1A-4B8E-9B61-3C2D7E0F1A2C")));
        QVERIFY(!QFileInfo::exists(library.file(id, u"marks.unreadable.json")));
    }

    void firstDamagedVersionIsKept() {
        PdfLibrary library;
        const QUuid id = uuid::random();
        writePdfFile(library.file(id, u"marks.json"), "{}");
        QCOMPARE(awaitPdf(library.store.pdfMarks(id)).size(), 0);
        writePdfFile(library.file(id, u"marks.json"), "not json at all");
        QCOMPARE(awaitPdf(library.store.pdfMarks(id)).size(), 0);
        // The second damaged version does not replace the copy of the first.
        QCOMPARE(readPdfFile(library.file(id, u"marks.unreadable.json")), QByteArray("{}"));
    }

    void savingNoMarks() {
        PdfLibrary library;
        const QUuid id = uuid::random();
        QDir().mkpath(library.folder(id));
        // Nothing there: nothing happens and nothing fails.
        QVERIFY(awaitPdf(library.store.savePDFMarks({}, id)).has_value());
        QVERIFY(!QFileInfo::exists(library.file(id, u"marks.json")));
        QVERIFY(awaitPdf(library.store.savePDFMarks({sampleMark()}, id)).has_value());
        QVERIFY(QFileInfo::exists(library.file(id, u"marks.json")));
        writePdfFile(library.file(id, u"marks.unreadable.json"), "kept");
        // Saving an empty list removes marks.json instead of writing an empty one, but the
        // set-aside copy beside it is left alone.
        QVERIFY(awaitPdf(library.store.savePDFMarks({}, id)).has_value());
        QVERIFY(!QFileInfo::exists(library.file(id, u"marks.json")));
        QCOMPARE(readPdfFile(library.file(id, u"marks.unreadable.json")), QByteArray("kept"));
    }

    void savingIntoAMissingFolderFails() {
        PdfLibrary library;
        const QUuid id = uuid::random();
        // The save fails and does not create the folder, so a save for an asset that is gone
        // cannot bring its folder back.
        QVERIFY(!awaitPdf(library.store.savePDFMarks({sampleMark()}, id)).has_value());
        QVERIFY(!QFileInfo::exists(library.folder(id)));
        // A number that cannot be stored fails the write and keeps the old file.
        QDir().mkpath(library.folder(id));
        QVERIFY(awaitPdf(library.store.savePDFMarks({sampleMark()}, id)).has_value());
        const QByteArray before = readPdfFile(library.file(id, u"marks.json"));
        PDFMark broken = sampleMark();
        // JSON has no form for infinity. The save must refuse the mark before the good file is
        // replaced.
        broken.rects = {QRectF(std::numeric_limits<double>::infinity(), 0, 1, 1)};
        QVERIFY(!awaitPdf(library.store.savePDFMarks({broken}, id)).has_value());
        QCOMPARE(readPdfFile(library.file(id, u"marks.json")), before);
    }

    void boundsUniteTheRectangles() {
        PDFMark mark = sampleMark();
        // The union runs from y = 526 to 540.5 + 12 = 552.5, a height of 26.5, and takes the wider
        // 210.25 as its width. Without rectangles it is empty.
        QCOMPARE(mark.bounds(), QRectF(72, 526, 210.25, 26.5));
        mark.rects.clear();
        QCOMPARE(mark.bounds(), QRectF());
    }

    // --- reading.json ---

    void readingPositionRoundTrip() {
        PdfLibrary library;
        const QUuid id = uuid::random();
        QDir().mkpath(library.folder(id));
        const PDFReadingPosition position{12, 633.5, std::nullopt};
        awaitPdf(library.store.savePDFReadingPosition(position, id));
        // An absent zoom is left out of the file and not written as null.
        QCOMPARE(readPdfFile(library.file(id, u"reading.json")), QByteArray(R"({"page":12,"top":633.5})"));
        QCOMPARE(awaitPdf(library.store.pdfReadingPosition(id)), std::optional(position));

        const PDFReadingPosition zoomed{3, std::nullopt, 1.25};
        awaitPdf(library.store.savePDFReadingPosition(zoomed, id));
        // Comparing the whole position shows that the new one replaces the old: the earlier top is
        // gone.
        QCOMPARE(awaitPdf(library.store.pdfReadingPosition(id)), std::optional(zoomed));
        // A position that cannot be stored keeps the last one.
        awaitPdf(library.store.savePDFReadingPosition({4, std::nan(""), std::nullopt}, id));
        // The save returns a void future and so reports no failure; reading back is how the test
        // learns that nothing was overwritten.
        QCOMPARE(awaitPdf(library.store.pdfReadingPosition(id)), std::optional(zoomed));
    }

    void unreadableReadingPositions_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no page") << QByteArray(R"({"top":10,"zoom":2})");
        QTest::newRow("page as text") << QByteArray(R"({"page":"3"})");
        // A top of the wrong type spoils the whole position, even though the page beside it is
        // usable.
        QTest::newRow("top as text") << QByteArray(R"({"page":3,"top":"up"})");
        QTest::newRow("array") << QByteArray("[3]");
        QTest::newRow("no json") << QByteArray("page 3");
    }

    void unreadableReadingPositions() {
        QFETCH(QByteArray, bytes);
        PdfLibrary library;
        const QUuid id = uuid::random();
        writePdfFile(library.file(id, u"reading.json"), bytes);
        QCOMPARE(awaitPdf(library.store.pdfReadingPosition(id)), std::nullopt);
        // An asset without a file gives the same empty answer as one with an unreadable file.
        QVERIFY(!awaitPdf(library.store.pdfReadingPosition(uuid::random())));
    }

    // Pages count from 1, so 0 of 10 becomes 1 and 99 of 10 becomes 10. A document without pages
    // has no position. A top that is not finite, or a zoom that is not finite and above zero, is
    // dropped without losing the page.
    void clampedPositions_data() {
        QTest::addColumn<qint64>("page");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<qint64>("pageCount");
        QTest::addColumn<qint64>("expectedPage");  // 0: no position
        QTest::addColumn<bool>("keepsTop");
        QTest::addColumn<bool>("keepsZoom");
        const double nan = std::nan("");
        QTest::newRow("page 0 of 10") << qint64(0) << 5.0 << 2.0 << qint64(10) << qint64(1) << true << true;
        QTest::newRow("page 99 of 10") << qint64(99) << 5.0 << 2.0 << qint64(10) << qint64(10) << true << true;
        QTest::newRow("no pages") << qint64(3) << 5.0 << 2.0 << qint64(0) << qint64(0) << false << false;
        QTest::newRow("zoom 0") << qint64(3) << 5.0 << 0.0 << qint64(10) << qint64(3) << true << false;
        QTest::newRow("zoom -1") << qint64(3) << 5.0 << -1.0 << qint64(10) << qint64(3) << true << false;
        QTest::newRow("top NaN") << qint64(3) << nan << 2.0 << qint64(10) << qint64(3) << false << true;
        QTest::newRow("zoom infinite") << qint64(3) << 5.0 << std::numeric_limits<double>::infinity() << qint64(10)
                                       << qint64(3) << true << false;
    }

    void clampedPositions() {
        QFETCH(qint64, page);
        QFETCH(double, top);
        QFETCH(double, zoom);
        QFETCH(qint64, pageCount);
        QFETCH(qint64, expectedPage);
        QFETCH(bool, keepsTop);
        QFETCH(bool, keepsZoom);
        const auto clamped = PDFReadingPosition{page, top, zoom}.clamped(pageCount);
        QCOMPARE(clamped.has_value(), expectedPage > 0);
        // Rows without a position stop here, as the checks below read the clamped value.
        if (!clamped) return;
        QCOMPARE(clamped->page, expectedPage);
        QCOMPARE(clamped->top, keepsTop ? std::optional(top) : std::nullopt);
        QCOMPARE(clamped->zoom, keepsZoom ? std::optional(zoom) : std::nullopt);
    }

    // --- text.txt ---

    void searchTextOfNoPDF() {
        PdfLibrary library;
        const FileAsset picture = library.import(QStringLiteral("a.png"), fixtures::png({20, 20}));
        QCOMPARE(awaitPdf(library.store.pdfSearchText(picture)), QString());
        // A file that is no PDF gets an empty answer and leaves no cache file behind.
        QVERIFY(!QFileInfo::exists(library.file(picture.id, u"text.txt")));
    }

    void searchTextOfAPDFWithoutText() {
        PdfLibrary library;
        const FileAsset pdf = library.import(QStringLiteral("blank.pdf"), fixtures::pdf());
        QCOMPARE(awaitPdf(library.store.pdfSearchText(pdf)), QString());
        // Existence is checked apart from the content, because an empty cache file is a valid
        // answer: the text was looked for and there is none.
        QVERIFY(QFileInfo::exists(library.file(pdf.id, u"text.txt")));
        QCOMPARE(readPdfFile(library.file(pdf.id, u"text.txt")), QByteArray());
        // From now on the empty file answers, without the document.
        QVERIFY(QFile::remove(library.original(pdf)));
        QCOMPARE(awaitPdf(library.store.pdfSearchText(pdf)), QString());
    }

    void searchTextReplacesInvalidUTF8() {
        PdfLibrary library;
        const FileAsset pdf = library.import(QStringLiteral("words.pdf"),
                                             fixtures::pdfPages({fixtures::textPage("alpha"), fixtures::textPage("Quince")}));
        // \xC3 opens a two-byte character, but \x28 cannot continue it, so the cached text is
        // invalid. The store then has to extract the text from the original again and rewrite the
        // cache.
        writePdfFile(library.file(pdf.id, u"text.txt"), QByteArray("broken \xC3\x28 bytes"));
        const QString text = awaitPdf(library.store.pdfSearchText(pdf));
        QVERIFY2(text.contains(QStringLiteral("alpha")) && text.contains(QStringLiteral("Quince")), qPrintable(text));
        QCOMPARE(readPdfFile(library.file(pdf.id, u"text.txt")), text.toUtf8());
    }

    void searchTextIsCut() {
        PdfLibrary library;
        // 410000 letters in lines of 200, and line breaks; every line break the extractor reports
        // is "\r\n", one character of two code points.
        QList<fixtures::PdfPage> pages;
        // 41 pages of 50 lines with 200 letters make 410000 letters, just over the 400,000 that
        // are kept. The lines go down 8 points at a time from 780, so the last one, at 388, is
        // still on the page.
        for (int p = 0; p < 41; ++p) {
            QByteArray content = "BT /F1 4 Tf 10 780 Td ";
            for (int line = 0; line < 50; ++line) content += "(" + QByteArray(200, char('a' + p % 26)) + ") Tj 0 -8 Td ";
            pages.append({"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
                          content + "ET"});
        }
        const FileAsset pdf = library.import(QStringLiteral("long.pdf"), fixtures::pdfPages(pages));
        const QString text = awaitPdf(library.store.pdfSearchText(pdf));
        QCOMPARE(text::graphemeCount(text), FileAssetStorage::pdfSearchTextLength);
        QVERIFY(text.contains(QStringLiteral("\r\n")));
        // A line break is one character but two code units, so the cut text is longer in code
        // units than the limit it was counted against.
        QVERIFY(text.size() > FileAssetStorage::pdfSearchTextLength);
        QCOMPARE(readPdfFile(library.file(pdf.id, u"text.txt")), text.toUtf8());
    }

    // A cache file grown far past what the index keeps (written by someone else, or by a fault)
    // is read only as far as kept: what comes back is cut to 400,000 characters, and bytes far
    // beyond them, even broken ones, are never read. Letters of three and four bytes put the
    // reader's chunk borders inside characters and before the cut.
    void searchTextReadsALongerFileOfOthersOnlyAsFarAsKept() {
        PdfLibrary library;
        const FileAsset pdf = library.import(QStringLiteral("words.pdf"), fixtures::pdfPages({fixtures::textPage("alpha")}));
        const qsizetype kept = FileAssetStorage::pdfSearchTextLength;
        // The four characters take 3 + 4 + 3 + 1 = 11 bytes and five code units. Repeated to
        // 1,600,000 code units they make about 3.5 million bytes, of which the first 1.1 million
        // hold the 400,000 characters kept.
        const QString letters = QStringLiteral("€\U0001F600€a");
        QString longer;
        while (longer.size() < 4 * kept) longer += letters;
        QByteArray bytes = longer.toUtf8();
        QVERIFY(bytes.size() > 3 * (1 << 20));
        // The byte 0xff does not occur in UTF-8. Had these bytes been read, the cache would have
        // counted as invalid and the answer would have been the text of the PDF, "alpha".
        bytes += QByteArray(1 << 20, '\xff');
        writePdfFile(library.file(pdf.id, u"text.txt"), bytes);
        const QString text = awaitPdf(library.store.pdfSearchText(pdf));
        QCOMPARE(text::graphemeCount(text), kept);
        QVERIFY(text == text::graphemePrefix(longer, kept));
        // The cache stays as it was: it is only read.
        QCOMPARE(readPdfFile(library.file(pdf.id, u"text.txt")).size(), bytes.size());
    }

    // --- page images ---

    void pageImageFailures_data() {
        QTest::addColumn<bool>("isPDF");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<int>("error");
        QTest::newRow("no PDF") << false << qint64(1) << int(AssetError::unsupportedFile);
        QTest::newRow("page 0") << true << qint64(0) << int(AssetError::missingOriginal);
        QTest::newRow("page -1") << true << qint64(-1) << int(AssetError::missingOriginal);
        // The document has two pages, so 3 is the first number past the end. A page that does not
        // exist is reported like a missing original.
        QTest::newRow("past the end") << true << qint64(3) << int(AssetError::missingOriginal);
    }

    void pageImageFailures() {
        QFETCH(bool, isPDF);
        QFETCH(qint64, page);
        QFETCH(int, error);
        PdfLibrary library;
        const FileAsset asset = isPDF ? library.import(QStringLiteral("two.pdf"), fixtures::pdfPages({{}, {}}))
                                      : library.import(QStringLiteral("a.png"), fixtures::png({20, 20}));
        const auto png = awaitPdf(library.store.pdfPageImage(asset, page, 1024));
        QVERIFY(!png);
        QCOMPARE(png.error().assetError(), std::optional(AssetError(AssetError::Case(error))));
        // A failure leaves nothing in the cache, so a later request is not answered from it.
        QVERIFY(!pdf_page_image_cache::find(pdf_page_image_cache::key(asset.id, page, 1024)));
    }

    void pageImagesAreCachedPerSize() {
        PdfLibrary library;
        const FileAsset pdf = library.import(QStringLiteral("two.pdf"),
                                             fixtures::pdfPages({{}, {"/MediaBox [0 0 400 200]", {}}}));
        const auto large = awaitPdf(library.store.pdfPageImage(pdf, 2, 1024));
        const auto small = awaitPdf(library.store.pdfPageImage(pdf, 2, 512));
        QVERIFY(large && small);
        QVERIFY(*large != *small);
        QCOMPARE(pdf_page_image_cache::find(pdf_page_image_cache::key(pdf.id, 2, 1024)), std::optional(*large));
        QCOMPARE(pdf_page_image_cache::find(pdf_page_image_cache::key(pdf.id, 2, 512)), std::optional(*small));
        const QImage image = QImage::fromData(*large, "PNG");
        // The size asked for limits the longer side: the page of 400 x 200 becomes 1024 wide here
        // and 512 wide in the smaller image.
        QCOMPARE(std::max(image.width(), image.height()), 1024);
        QCOMPARE(QImage::fromData(*small, "PNG").width(), 512);
        // A blank page is white and opaque.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));

        // Once cached the original is not needed any more.
        QVERIFY(QFile::remove(library.original(pdf)));
        QCOMPARE(awaitPdf(library.store.pdfPageImage(pdf, 2, 1024)), large);
        // Page 1 was not drawn before, so it still needs the original and fails, while page 2
        // comes from the cache.
        QCOMPARE(awaitPdf(library.store.pdfPageImage(pdf, 1, 1024)).error().text(), pdfMissingSentence());
    }

    void cacheKeyNamesAssetPageAndSize() {
        const QUuid id = QUuid::fromString(QStringLiteral("6f0c2b4e-6e1a-4b8e-9b61-3c2d7e0f1a2b"));
        // The id is written in upper case even though it was parsed from lower case, so both
        // spellings lead to one entry.
        QCOMPARE(pdf_page_image_cache::key(id, 12, 1024), QStringLiteral("6F0C2B4E-6E1A-4B8E-9B61-3C2D7E0F1A2B#12#1024"));
    }
};

QUILLORY_TEST_MAIN(PDFFilesTest)
#include "tst_pdf_files.moc"
