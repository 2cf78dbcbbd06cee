#include "MediaFixtures.h"
#include "storage/FileAsset.h"
#include "storage/ImageDecoding.h"
#include "storage/MediaProbe.h"
#include "storage/MovieHeader.h"
#include "storage/PosterFrameProvider.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtPdf/QPdfDocument>

using namespace quillory;

namespace {

QString decodingStr(QStringView view) { return view.toString(); }

QImage decodePng(const QByteArray& png) { return QImage::fromData(png, "PNG"); }

// A folder for files the checks write; removed with the test object.
struct Scratch {
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
        return path;
    }
};

}  // namespace

class ImageDecodingTest : public QObject {
    Q_OBJECT

private slots:
    void pdfPages_data();
    void pdfPages();
    void pdfTransparentAreasComeOutWhite();
    void pdfMeasuring_data();
    void pdfMeasuring();
    void imageThumbnails_data();
    void imageThumbnails();
    void decodedImages();
    void movieContentTypes_data();
    void movieContentTypes();
    void movieHeaders_data();
    void movieHeaders();
    void posterTimes_data();
    void posterTimes();

private:
    Scratch scratch;
};

void ImageDecodingTest::pdfPages_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QSize>("size");  // invalid: previewFailed

    QTest::newRow("letter") << QByteArray() << QSize(791, 1024);
    QTest::newRow("rotated a quarter") << QByteArray("/Rotate 90") << QSize(1024, 791);
    QTest::newRow("rotated half") << QByteArray("/Rotate 180") << QSize(791, 1024);
    QTest::newRow("crop box") << QByteArray("/CropBox [0 0 306 792]") << QSize(396, 1024);
    QTest::newRow("empty crop box") << QByteArray("/CropBox [700 900 800 1000]") << QSize();
}

void ImageDecodingTest::pdfPages() {
    QFETCH(QByteArray, extra);
    QFETCH(QSize, size);
    QPdfDocument document;
    QCOMPARE(document.load(scratch.write(QStringLiteral("page.pdf"), fixtures::pdf({extra, {}}))), QPdfDocument::Error::None);
    const auto png = renderPDFPagePNG(document, 0, 1024);
    if (!size.isValid()) {
        QVERIFY(!png);
        QCOMPARE(png.error().text(), QStringLiteral("A preview could not be created for this file."));
        return;
    }
    QVERIFY(png);
    QCOMPARE(decodePng(*png).size(), size);
}

void ImageDecodingTest::pdfTransparentAreasComeOutWhite() {
    // The left half is painted red; the right half is left empty.
    QPdfDocument document;
    document.load(scratch.write(QStringLiteral("half.pdf"), fixtures::pdf({{}, "1 0 0 rg 0 0 306 792 re f"})));
    const QImage image = decodePng(*renderPDFPagePNG(document, 0, 400));
    QCOMPARE(image.pixelColor(50, 200), QColor(Qt::red));
    QCOMPARE(image.pixelColor(image.width() - 20, 200), QColor(Qt::white));
    QVERIFY(!image.hasAlphaChannel() || image.pixelColor(image.width() - 1, image.height() - 1).alpha() == 255);
}

void ImageDecodingTest::pdfMeasuring_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");  // 0: fails with `message`
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("message");

    QTest::newRow("letter") << fixtures::pdf() << 612 << 792 << QString();
    QTest::newRow("rotated: the crop box's height is the width") << fixtures::pdf({"/Rotate 270", {}}) << 792 << 612 << QString();
    QTest::newRow("fractional crop box") << fixtures::pdf({"/CropBox [0 0 100.5 99.4]", {}}) << 101 << 99 << QString();
    QTest::newRow("password") << fixtures::passwordPdf() << 0 << 0 << "Password-protected PDFs can't be imported.";
    QTest::newRow("empty crop box") << fixtures::pdf({"/CropBox [700 900 800 1000]", {}}) << 0 << 0
                                    << "A preview could not be created for this file.";
    QTest::newRow("signature, then nothing") << QByteArray("%PDF-1.4\ngarbage") << 0 << 0
                                             << "Choose a readable PNG, JPEG, PDF, MP4, MOV, or M4V file.";
}

void ImageDecodingTest::pdfMeasuring() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, message);
    const auto probe = MediaProbe::inspectPDF(scratch.write(QStringLiteral("measure.pdf"), bytes));
    if (width == 0) {
        QVERIFY(!probe);
        QCOMPARE(probe.error().text(), message);
        return;
    }
    QVERIFY(probe);
    QCOMPARE(probe->contentType, decodingStr(contenttypes::pdf));
    QCOMPARE(QSize(probe->pixelWidth, probe->pixelHeight), QSize(width, height));
    QCOMPARE(probe->pageCount, std::optional<int>(1));
    QCOMPARE(probe->duration, std::nullopt);
    const QSize thumbnail = decodePng(probe->thumbnail).size();
    QCOMPARE(std::max(thumbnail.width(), thumbnail.height()), 1024);
}

void ImageDecodingTest::imageThumbnails_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<QSize>("upright");    // the recorded size
    QTest::addColumn<QSize>("thumbnail");  // invalid: no thumbnail

    QTest::newRow("landscape jpeg") << fixtures::jpeg({2000, 1000}) << 640 << QSize(2000, 1000) << QSize(640, 320);
    QTest::newRow("exif 6 turns the photo upright") << fixtures::jpeg({400, 300}, 6) << 200 << QSize(300, 400) << QSize(150, 200);
    QTest::newRow("exif 8") << fixtures::jpeg({400, 300}, 8) << 1024 << QSize(300, 400) << QSize(300, 400);
    QTest::newRow("exif 3 keeps the size") << fixtures::jpeg({400, 300}, 3) << 1024 << QSize(400, 300) << QSize(400, 300);
    QTest::newRow("small png is not enlarged") << fixtures::png({30, 20}) << 1024 << QSize(30, 20) << QSize(30, 20);
    QTest::newRow("not an image") << QByteArray("hello, world") << 1024 << QSize() << QSize();
}

void ImageDecodingTest::imageThumbnails() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxSize);
    QFETCH(QSize, upright);
    QFETCH(QSize, thumbnail);

    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    prepareImageReader(reader);
    QCOMPARE(uprightImageSize(reader), upright);
    const auto png = thumbnailPNG(reader, maxSize);
    const auto downscaled = downscaledPNG(bytes, maxSize);
    if (!thumbnail.isValid()) {
        QVERIFY(!png);
        QCOMPARE(png.error().assetError(), AssetError(AssetError::unsupportedFile));
        QVERIFY(!downscaled);
        return;
    }
    QVERIFY(png);
    QCOMPARE(decodePng(*png).size(), thumbnail);
    QVERIFY(downscaled);
    QCOMPARE(decodePng(*downscaled).size(), thumbnail);
    QCOMPARE(DecodedImage::thumbnailFromURL(scratch.write(QStringLiteral("image"), bytes), maxSize)->image.size(), thumbnail);
}

void ImageDecodingTest::decodedImages() {
    const auto decoded = DecodedImage::fromData(fixtures::png({300, 200}));
    QVERIFY(decoded);
    QCOMPARE(decoded->image.size(), QSize(300, 200));
    QVERIFY(!DecodedImage::fromData("not an image"));
    QVERIFY(!DecodedImage::thumbnailFromURL(scratch.dir.filePath(QStringLiteral("missing.png")), 100));

    // Transparent areas stay transparent in an image's thumbnail.
    QImage half(40, 40, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x) half.setPixelColor(x, y, Qt::blue);
    QByteArray bytes = fixtures::png(half);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    prepareImageReader(reader);
    const QImage thumbnail = decodePng(*thumbnailPNG(reader, 1024));
    QCOMPARE(thumbnail.pixelColor(30, 10).alpha(), 0);
    QCOMPARE(thumbnail.pixelColor(5, 10), QColor(Qt::blue));
}

void ImageDecodingTest::movieContentTypes_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("type");  // empty: none

    const QString mov = decodingStr(contenttypes::quickTimeMovie), m4v = decodingStr(contenttypes::m4vVideo), mp4 = decodingStr(contenttypes::mpeg4Movie);
    auto ftyp = [](const char* brand) { return QByteArray("\0\0\0\x18" "ftyp", 8) + brand; };
    auto first = [](const char* type) { return QByteArray("\0\0\0\x08", 4) + type + "abcd"; };
    QTest::newRow("qt brand") << ftyp("qt  ") << mov;
    QTest::newRow("qt brand without both spaces") << ftyp("qt x") << mp4;
    QTest::newRow("M4V") << ftyp("M4V ") << m4v;
    QTest::newRow("M4VH") << ftyp("M4VH") << m4v;
    QTest::newRow("isom") << ftyp("isom") << mp4;
    QTest::newRow("mp42") << ftyp("mp42") << mp4;
    for (const char* type : {"moov", "mdat", "wide", "free", "skip", "pnot"})
        QTest::newRow(type) << first(type) << mov;
    QTest::newRow("other box") << first("uuid") << QString();
    QTest::newRow("eleven bytes") << ftyp("isom").left(11) << QString();
    QTest::newRow("png") << fixtures::png({2, 2}) << QString();
}

void ImageDecodingTest::movieContentTypes() {
    QFETCH(QByteArray, head);
    QFETCH(QString, type);
    const auto found = movieContentType(head);
    QCOMPARE(found.value_or(QString()), type);
    // Only the first 12 bytes count.
    const QByteArray file = head.size() < 12 ? head : head + QByteArray(100, 'x');
    const auto fromFile = MediaProbe::movieContentType(scratch.write(QStringLiteral("movie"), file));
    QVERIFY(fromFile);
    QCOMPARE(fromFile->value_or(QString()), type);
}

void ImageDecodingTest::movieHeaders_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("upright");  // invalid: no video track
    QTest::addColumn<double>("duration");

    QTest::newRow("landscape") << fixtures::movie() << QSize(1920, 1080) << 5.0;
    fixtures::Movie portrait;
    portrait.a = 0, portrait.b = 1, portrait.c = -1, portrait.d = 0;
    QTest::newRow("portrait by its transform") << fixtures::movie(portrait) << QSize(1080, 1920) << 5.0;
    fixtures::Movie versionOne;
    versionOne.longHeaders = true;
    versionOne.timescale = 1000;
    versionOne.duration = 30500;
    QTest::newRow("64-bit headers") << fixtures::movie(versionOne) << QSize(1920, 1080) << 30.5;
    fixtures::Movie classic;
    classic.brand.clear();
    QTest::newRow("no ftyp box") << fixtures::movie(classic) << QSize(1920, 1080) << 5.0;
    fixtures::Movie sound;
    sound.videoTrack = false;
    QTest::newRow("sound only") << fixtures::movie(sound) << QSize() << 5.0;
}

void ImageDecodingTest::movieHeaders() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, upright);
    QFETCH(double, duration);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto header = MovieHeader::read(buffer);
    QVERIFY(header);
    QCOMPARE(header->duration, duration);
    QCOMPARE(header->videoTrack.has_value(), upright.isValid());
    if (upright.isValid()) QCOMPARE(header->uprightSize(), upright);
}

void ImageDecodingTest::posterTimes_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("time");
    QTest::newRow("5 s") << 5.0 << 0.5;
    QTest::newRow("30 s") << 30.0 << 1.0;
    QTest::newRow("0.4 s") << 0.4 << 0.04;
    QTest::newRow("0 s") << 0.0 << 0.0;
    QTest::newRow("negative") << -3.0 << 0.0;
    QTest::newRow("not a number") << qQNaN() << 0.0;
}

void ImageDecodingTest::posterTimes() {
    QFETCH(double, duration);
    QFETCH(double, time);
    QCOMPARE(posterFrameTime(duration), time);
}

QUILLORY_TEST_MAIN(ImageDecodingTest)
#include "tst_image_decoding.moc"
