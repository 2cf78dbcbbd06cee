/*
 * Checks how images and movies are sized, recognised and read, using bytes that mostly come from
 * the fixtures. A method whose name ends in _data fills a table, and Qt Test runs the method of
 * the same name once per row; that method reads the row through QFETCH, so column names and types
 * must match in both. Image bytes go through several entry points that have to agree on one
 * thumbnail size. Movie bytes are judged by their start and, separately, by their header. Tests
 * that need a path on disk share one scratch folder.
 */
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

using namespace quillory;

namespace {

QString decodingStr(QStringView view) { return view.toString(); }

QImage decodePng(const QByteArray& png) { return QImage::fromData(png, "PNG"); }


}  // namespace

class ImageDecodingTest : public QObject {
    Q_OBJECT

private slots:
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
    fixtures::Scratch scratch;
};

// A thumbnail keeps the proportions and fits its longer side into maxSize: 2000 x 1000 with 640 is
// scaled by 0.32 to 640 x 320. An image already within the limit keeps its size.
void ImageDecodingTest::imageThumbnails_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<QSize>("upright");    // the recorded size
    QTest::addColumn<QSize>("thumbnail");  // invalid: no thumbnail

    QTest::newRow("landscape jpeg") << fixtures::jpeg({2000, 1000}) << 640 << QSize(2000, 1000) << QSize(640, 320);
    // Orientation 6 is a quarter turn, so the stored 400 x 300 counts as 300 x 400. The limit
    // applies to the turned size: 200 / 400 = 0.5 gives 150 x 200.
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
    // Both calls share one reader, so asking for the upright size must leave it able to deliver
    // the thumbnail afterwards.
    QCOMPARE(uprightImageSize(reader), upright);
    const auto png = thumbnailPNG(reader, maxSize);
    const auto downscaled = downscaledPNG(bytes, maxSize);
    // Rows without a thumbnail end here, because the checks further down dereference results that
    // hold an error in this case.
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
    // The name has no suffix, so the image has to be recognised by its content.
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
    // The fill comes first because a new QImage has uninitialised pixels. Columns 0 to 19 then
    // turn opaque blue, so x = 5 probes the painted half and x = 30 the clear one.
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
    // The length is given because the text starts with zero bytes, which would end a C string at
    // once. The literal is split because the "f" of "ftyp" would otherwise be read as another hex
    // digit of \x18. Four bytes of size, four of type and four of brand make exactly 12.
    auto ftyp = [](const char* brand) { return QByteArray("\0\0\0\x18" "ftyp", 8) + brand; };
    auto first = [](const char* type) { return QByteArray("\0\0\0\x08", 4) + type + "abcd"; };
    QTest::newRow("qt brand") << ftyp("qt  ") << mov;
    // The brand is compared with its spaces; a near miss gets the general MPEG-4 type, not an
    // empty one.
    QTest::newRow("qt brand without both spaces") << ftyp("qt x") << mp4;
    QTest::newRow("M4V") << ftyp("M4V ") << m4v;
    QTest::newRow("M4VH") << ftyp("M4VH") << m4v;
    QTest::newRow("isom") << ftyp("isom") << mp4;
    QTest::newRow("mp42") << ftyp("mp42") << mp4;
    for (const char* type : {"moov", "mdat", "wide", "free", "skip", "pnot"})
        QTest::newRow(type) << first(type) << mov;
    QTest::newRow("other box") << first("uuid") << QString();
    // One byte short of the 12 needed, so even a familiar start gives no type.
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
    // Two layers come back: the outer one tells whether the file could be read, the inner one is
    // empty when it is no movie.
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
    // The matrix (0, 1, -1, 0) is a quarter turn, which swaps the sides: 1920 x 1080 is shown as
    // 1080 x 1920.
    portrait.a = 0, portrait.b = 1, portrait.c = -1, portrait.d = 0;
    QTest::newRow("portrait by its transform") << fixtures::movie(portrait) << QSize(1080, 1920) << 5.0;
    fixtures::Movie versionOne;
    versionOne.longHeaders = true;
    versionOne.timescale = 1000;
    // 30500 units at 1000 units per second are 30.5 s.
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
    // A movie with sound alone is still a readable header with a duration; just the video track is
    // absent, and then no size is asked for.
    QCOMPARE(header->videoTrack.has_value(), upright.isValid());
    if (upright.isValid()) QCOMPARE(header->uprightSize(), upright);
}

// The poster frame lies at a tenth of the duration but at most 1 s in: 5 s gives 0.5, while 30 s
// would give 3 and is held at 1.
void ImageDecodingTest::posterTimes_data() {
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("time");
    QTest::newRow("5 s") << 5.0 << 0.5;
    QTest::newRow("30 s") << 30.0 << 1.0;
    QTest::newRow("0.4 s") << 0.4 << 0.04;
    QTest::newRow("0 s") << 0.0 << 0.0;
    QTest::newRow("negative") << -3.0 << 0.0;
    // NaN compares false with any number, so a test for "zero or less" alone would not catch it.
    QTest::newRow("not a number") << qQNaN() << 0.0;
}

void ImageDecodingTest::posterTimes() {
    QFETCH(double, duration);
    QFETCH(double, time);
    QCOMPARE(posterFrameTime(duration), time);
}

QUILLORY_TEST_MAIN(ImageDecodingTest)
#include "tst_image_decoding.moc"
