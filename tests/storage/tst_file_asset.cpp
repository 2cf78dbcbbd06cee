/*
 * Exercises the asset record by itself, with no store behind it: the names it shows and saves
 * under, its JSON form, its equality and the sentences of asset errors. The table tests pair a
 * _data function with a test of the same name, which Qt Test runs once per row; a null QString in
 * a row stands for "no value". Records mostly come from one helper with a fixed id and size, so a
 * test sets only the fields it is about. Reading is tested from raw JSON text, because many of its
 * cases cannot be written by the encoder.
 */
#include "model/Dates.h"
#include "model/Uuid.h"
#include "storage/AssetError.h"
#include "storage/FileAsset.h"
#include "storage/StorageError.h"
#include "support/TestSupport.h"

#include <limits>

using namespace quillory;

namespace {

const QString jpeg = QStringView(contenttypes::jpeg).toString();
const QString png = QStringView(contenttypes::png).toString();
const QString pdf = QStringView(contenttypes::pdf).toString();
const QString mp4 = QStringView(contenttypes::mpeg4Movie).toString();
const QString mov = QStringView(contenttypes::quickTimeMovie).toString();
const QString m4v = QStringView(contenttypes::m4vVideo).toString();

// The upper case matters: the compact metadata test expects this exact spelling back after the id
// has been parsed into a QUuid and written out again.
const QString assetID = QStringLiteral("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");

// Leaves the optional members unset, which the compact metadata test relies on when it expects no
// keys for them.
FileAsset asset(const QString& originalName, const QString& contentType) {
    FileAsset record;
    record.id = *uuid::parse(assetID);
    record.originalName = originalName;
    record.contentType = contentType;
    record.pixelWidth = 4032;
    record.pixelHeight = 3024;
    return record;
}

}  // namespace

class FileAssetTest : public QObject {
    Q_OBJECT

private slots:
    void naming_data();
    void naming();
    void fileExtension_data();
    void fileExtension();
    void kinds();
    void metadataIsCompactWithOptionalsLeftOut();
    void metadataRoundTrip();
    void metadataReading_data();
    void metadataReading();
    void equality();
    void assetErrorSentences_data();
    void assetErrorSentences();
};

void FileAssetTest::naming_data() {
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("custom");  // a null string: no custom name
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("fileName");

    // A default-constructed QString is null, while "" in a row becomes an empty string that is not
    // null. naming() tells the two apart, so "no custom name" and "an empty custom name" can share
    // a column.
    const QString none;
    // The outer spaces go first, then the extension in whatever case; the file name then takes the
    // type's own lower-case extension. " Report.PDF  " becomes "Report" and then "Report.pdf".
    QTest::newRow("capitalised pdf") << " Report.PDF  " << none << pdf << "Report" << "Report.pdf";
    // One media extension is taken off, not a chain of them, so ".jpeg" stays part of the shown
    // name.
    QTest::newRow("two media extensions") << "photo.jpeg.png" << none << png << "photo.jpeg" << "photo.jpeg.png";
    QTest::newRow("other extension") << "notes.txt" << none << png << "notes.txt" << "notes.txt.png";
    QTest::newRow("capitals, trailing space") << "archive.PNG " << none << png << "archive" << "archive.png";
    QTest::newRow("movie") << "Holiday 2024.MOV" << none << mov << "Holiday 2024" << "Holiday 2024.mov";
    QTest::newRow("m4v") << "clip.m4v" << none << m4v << "clip" << "clip.m4v";
    // A name that is nothing but an extension is kept whole, since taking it off would leave no
    // name at all.
    QTest::newRow("dot-file name") << ".png" << none << png << ".png" << ".png.png";
    QTest::newRow("space before the extension") << "trip .jpg" << none << jpeg << "trip" << "trip.jpg";
    // An empty custom name still overrides the original: "Beach.jpg" is not used, and the
    // placeholder follows the kind of the content type.
    QTest::newRow("empty custom, image") << "Beach.jpg" << "" << jpeg << "Untitled image" << "Untitled image.jpg";
    QTest::newRow("empty custom, pdf") << "Paper.pdf" << "" << pdf << "Untitled PDF" << "Untitled PDF.pdf";
    QTest::newRow("empty custom, video") << "clip.mp4" << "" << mp4 << "Untitled video" << "Untitled video.mp4";
    QTest::newRow("blank original, image") << " \t\n" << none << jpeg << "Untitled image" << "Untitled image.jpg";
    QTest::newRow("blank original, video") << "  " << none << mov << "Untitled video" << "Untitled video.mov";
    QTest::newRow("extension only") << ".PDF" << " x.pdf" << pdf << "x" << "x.pdf";
    QTest::newRow("renamed jpeg") << "IMG_1.jpeg" << "Beach.png" << jpeg << "Beach" << "Beach.jpg";
    QTest::newRow("custom name on lines") << "a.png" << "Trip\n" << png << "Trip" << "Trip.png";
    // ".HEIC" is not among the extensions that are taken off, and the unknown type has none to
    // add, so both names equal the original.
    QTest::newRow("unknown type") << "IMG_2.HEIC" << none << "public.heic" << "IMG_2.HEIC" << "IMG_2.HEIC";
    QTest::newRow("unknown type, empty") << "" << none << "public.heic" << "Untitled image" << "Untitled image";
    // The shown name keeps its slashes and only the file name has them replaced: "../../x.png"
    // loses ".png", becomes "..-..-x" and gets ".png" back.
    QTest::newRow("slash in custom name") << "a.png" << "../../x.png" << png << "../../x" << "..-..-x.png";
    // With no extension to follow it, ".." would mean the parent folder, so the file name falls
    // back to "Untitled".
    QTest::newRow("dot dot, unknown type") << "a" << ".." << "public.heic" << ".." << "Untitled";
    QTest::newRow("separators, unknown type") << "a" << "..\\b/c" << "public.heic" << "..\\b/c" << "..-b-c";
}

void FileAssetTest::naming() {
    QFETCH(QString, original);
    QFETCH(QString, custom);
    QFETCH(QString, type);
    QFETCH(QString, displayName);
    QFETCH(QString, fileName);
    FileAsset record = asset(original, type);
    // An empty cell passes this check and is set as an empty custom name; only a null one leaves
    // the member unset.
    if (!custom.isNull()) record.customName = custom;
    QCOMPARE(record.displayName(), displayName);
    QCOMPARE(record.fileName(), fileName);
}

void FileAssetTest::fileExtension_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("extension");  // a null string: none
    QTest::newRow("png") << png << "png";
    QTest::newRow("jpeg") << jpeg << "jpg";
    QTest::newRow("pdf") << pdf << "pdf";
    QTest::newRow("mpeg-4") << mp4 << "mp4";
    QTest::newRow("quicktime") << mov << "mov";
    QTest::newRow("m4v") << m4v << "m4v";
    // Content types are compared with their case, unlike the extensions in file names.
    QTest::newRow("case differs") << "public.PNG" << QString();
    QTest::newRow("heic") << "public.heic" << QString();
    QTest::newRow("empty") << "" << QString();
}

void FileAssetTest::fileExtension() {
    QFETCH(QString, type);
    QFETCH(QString, extension);
    QCOMPARE(FileAsset::fileExtension(type), extension.isNull() ? std::nullopt : std::optional<QString>(extension));
}

void FileAssetTest::kinds() {
    // Compared as sets, so the order of the types does not matter.
    QCOMPARE(FileAsset::videoContentTypes(), (QSet<QString>{mp4, mov, m4v}));
    QVERIFY(asset("a", mov).isVideo());
    QVERIFY(!asset("a", mov).isPDF());
    QVERIFY(asset("a", pdf).isPDF());
    QVERIFY(!asset("a", "public.heic").isVideo());
}

void FileAssetTest::metadataIsCompactWithOptionalsLeftOut() {
    FileAsset record = asset(QStringLiteral("Holiday 2024/1.JPG"), jpeg);
    // Dates are written as seconds from the start of 2001 in UTC: one day and half a second later
    // gives 86400.5.
    record.importedAt = QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC);
    // The whole text is compared, so the order of the keys, the missing white space and the
    // escaped slash are all part of the format.
    QCOMPARE(record.encode().value(),
             QStringLiteral(R"({"id":"%1","originalName":"Holiday 2024\/1.JPG","contentType":"public.jpeg",)"
                            R"("pixelWidth":4032,"pixelHeight":3024,"importedAt":86400.5})")
                 .arg(assetID)
                 .toUtf8());

    // JSON has no way to write NaN, so the record must fail to encode instead of giving text that
    // cannot be read back.
    record.duration = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(!record.encode());
}

void FileAssetTest::metadataRoundTrip() {
    FileAsset record = asset(QStringLiteral("clip.mov"), mov);
    record.customName = QStringLiteral("Dinner");
    record.pageCount = 3;
    record.importedAt = QDateTime(QDate(2025, 6, 1), QTime(9, 30, 15, 250), Qt::UTC);
    record.duration = 12.75;
    record.note = QStringLiteral("Shot at \"home\"\nsecond line");
    const QByteArray bytes = record.encode().value();
    QCOMPARE(FileAsset::decode(bytes).value(), record);

    // A moment before 2001 is stored as a negative number, here -31622401, and has to survive the
    // round trip as well.
    record.importedAt = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    QCOMPARE(FileAsset::decode(record.encode().value()).value(), record);
}

void FileAssetTest::metadataReading_data() {
    QTest::addColumn<QString>("extra");  // members added to the five required ones, or a whole text starting with "!"
    QTest::addColumn<bool>("readable");

    QTest::newRow("required only") << "" << true;
    QTest::newRow("null note") << R"(,"note":null)" << true;
    QTest::newRow("null optionals") << R"(,"customName":null,"pageCount":null,"importedAt":null,"duration":null)" << true;
    QTest::newRow("unknown key") << R"(,"colour":"red")" << true;
    // A number counts as whole by its value, not its spelling: 2.0 is read as 2, while 2.5 makes
    // the whole record unreadable.
    QTest::newRow("page count written 2.0") << R"(,"pageCount":2.0)" << true;
    QTest::newRow("page count 2.5") << R"(,"pageCount":2.5)" << false;
    QTest::newRow("date as text") << R"(,"importedAt":"2025-01-01T00:00:00Z")" << false;
    QTest::newRow("custom name of wrong type") << R"(,"customName":5)" << false;
    QTest::newRow("duration as bool") << R"(,"duration":true)" << false;
    // The five required members get no default: a missing one, a null or a wrong type refuses the
    // record, whereas null is fine for the optional ones.
    QTest::newRow("missing pixelHeight") << "!" R"({"id":"%1","originalName":"a","contentType":"public.png","pixelWidth":1})"
                                         << false;
    QTest::newRow("null pixelWidth") << "!" R"({"id":"%1","originalName":"a","contentType":"public.png","pixelWidth":null,"pixelHeight":1})"
                                     << false;
    QTest::newRow("size as text") << "!" R"({"id":"%1","originalName":"a","contentType":"public.png","pixelWidth":"1","pixelHeight":1})"
                                  << false;
    // Decoding checks types, not sense: an unknown content type, a width of -3 and a height of 0
    // pass here. Such records are dropped later, when the store loads them.
    QTest::newRow("lower-case id") << "!" R"({"id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9","originalName":"a","contentType":"x","pixelWidth":-3,"pixelHeight":0})"
                                   << true;
    QTest::newRow("id not a uuid") << "!" R"({"id":"photo","originalName":"a","contentType":"public.png","pixelWidth":1,"pixelHeight":1})"
                                   << false;
    QTest::newRow("array") << "![]" << false;
    QTest::newRow("not json") << "!metadata" << false;
}

void FileAssetTest::metadataReading() {
    QFETCH(QString, extra);
    QFETCH(bool, readable);
    // The leading "!" is cut off before the id is filled in. Texts without a %1, such as "[]",
    // come out of arg() unchanged, with a warning from Qt.
    const QString text = extra.startsWith(u'!')
                             ? extra.sliced(1).arg(assetID)
                             : QStringLiteral(R"({"id":"%1","originalName":"a.png","contentType":"public.png",)"
                                              R"("pixelWidth":10,"pixelHeight":20%2})")
                                   .arg(assetID, extra);
    const auto record = FileAsset::decode(text.toUtf8());
    QCOMPARE(bool(record), readable);
    if (record && extra.isEmpty()) {
        QCOMPARE(record->pixelHeight, 20);
        QVERIFY(!record->note && !record->customName && !record->importedAt && !record->duration && !record->pageCount);
    }
    // The row with 2.5 contains this text too, but it gives no record and so never gets to the
    // comparison.
    if (record && extra.contains(u"\"pageCount\":2")) QCOMPARE(record->pageCount, std::optional<int>(2));
}

void FileAssetTest::equality() {
    const FileAsset base = asset(QStringLiteral("a.png"), png);
    FileAsset other = base;
    QCOMPARE(other, base);
    other.importedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    QVERIFY(other != base);
    FileAsset later = other;
    // One millisecond is enough to make two records differ.
    later.importedAt = later.importedAt->addMSecs(1);
    QVERIFY(later != other);
    other = base;
    other.note = QString();
    QVERIFY(other != base);  // an empty note is not the same as no note
}

void FileAssetTest::assetErrorSentences_data() {
    // The error case travels through the table as an int and is turned back into an AssetError in
    // the test.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("unsupportedFile") << int(AssetError::unsupportedFile)
                                     << "Choose a readable PNG, JPEG, PDF, MP4, MOV, or M4V file.";
    QTest::newRow("protectedPDF") << int(AssetError::protectedPDF) << "Password-protected PDFs can't be imported.";
    QTest::newRow("missingOriginal") << int(AssetError::missingOriginal) << "The imported file could not be found.";
    QTest::newRow("previewFailed") << int(AssetError::previewFailed) << "A preview could not be created for this file.";
    QTest::newRow("invalidName") << int(AssetError::invalidName) << "Enter a name on one line.";
}

void FileAssetTest::assetErrorSentences() {
    QFETCH(int, value);
    QFETCH(QString, sentence);
    const AssetError error{AssetError::Case(value)};
    QCOMPARE(error.message(), sentence);
    // U+2019 is the curly apostrophe; the sentences use the plain one, as in "can't".
    QVERIFY(!sentence.contains(QChar(0x2019)));

    // Carried through a store's error unchanged.
    const StorageError carried = StorageError::asset(error);
    QCOMPARE(carried.assetError(), std::optional<AssetError>(error));
    QCOMPARE(carried.message, sentence);
    QVERIFY(!StorageError::file(FileError{}).assetError());

    // For the first two rows the error is already in the set, so hashing and equality have to
    // agree on it.
    const QSet<AssetError> cases{AssetError::unsupportedFile, AssetError::protectedPDF, error};
    QCOMPARE(cases.contains(error), true);
    QVERIFY(error == AssetError{AssetError::Case(value)});
}

QUILLORY_TEST_CORE_MAIN(FileAssetTest)
#include "tst_file_asset.moc"
