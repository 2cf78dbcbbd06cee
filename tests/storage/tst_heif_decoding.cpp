/*
 * Encodes known pictures as HEIF bytes, writes them to a temporary folder and decodes them by path
 * through DecodedImage::thumbnailFromURL, then checks size, alpha and landmark colours, or that
 * nothing comes back. Each _data method fills a table, and Qt Test runs the method of the matching
 * name once per row. initTestCase runs first and a failure there stops the rest, so the other
 * tests rely on its folder and encoder checks.
 */
#include "HeifFixtures.h"
#include "MediaFixtures.h"
#include "storage/ImageDecoding.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace quillory;

// HEIF files read through the image decoding that imports and thumbnails share.
class HeifDecodingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesUpright_data();
    void decodesUpright();
    void boundedLikeOtherPictures();
    void toldByContentNotName();
    void refusals_data();
    void refusals();

private:
    // Returns an empty path if the file can't be opened or is written short. Rows reuse names, and
    // WriteOnly truncates, so no bytes of an earlier row remain. The QFile closes on return, which
    // flushes the data before the decoder opens the path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = scratch_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        return path;
    }

    QTemporaryDir scratch_;
};

void HeifDecodingTest::initTestCase() {
    QVERIFY(scratch_.isValid());
    QVERIFY2(fixtures::canEncodeHeic(), "libheif has no HEVC encoder to make the fixtures with");
}

void HeifDecodingTest::decodesUpright_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("exifOrientation");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("bitDepth");
    QTest::newRow("plain") << 1 << 0 << false << 1 << 8;
    QTest::newRow("turned clockwise") << 6 << 0 << false << 1 << 8;
    QTest::newRow("turned counter-clockwise") << 8 << 0 << false << 1 << 8;
    QTest::newRow("upside down") << 3 << 0 << false << 1 << 8;
    QTest::newRow("mirrored") << 2 << 0 << false << 1 << 8;
    // The file's own transform is applied once; its EXIF block repeats it and is not applied again.
    QTest::newRow("turned, EXIF says so too") << 6 << 6 << false << 1 << 8;
    QTest::newRow("EXIF alone") << 1 << 6 << false << 1 << 8;
    QTest::newRow("alpha") << 1 << 0 << true << 1 << 8;
    QTest::newRow("alpha, turned") << 8 << 0 << true << 1 << 8;
    // Three images in one file must still give a single picture that matches the source.
    QTest::newRow("burst") << 1 << 0 << false << 3 << 8;
    QTest::newRow("10 bits") << 1 << 0 << false << 1 << 10;
    QTest::newRow("10 bits, alpha, turned") << 6 << 0 << true << 1 << 10;
}

void HeifDecodingTest::decodesUpright() {
    QFETCH(int, orientation);
    QFETCH(int, exifOrientation);
    QFETCH(bool, alpha);
    QFETCH(int, images);
    QFETCH(int, bitDepth);
    // The sides differ so that a missed quarter turn shows as 64 × 96. Half turns and mirroring
    // keep the size, and only the landmark comparison catches those.
    const QImage picture = fixtures::quadrants(QSize(96, 64), alpha);
    const QByteArray bytes = fixtures::heic({picture, alpha, orientation, exifOrientation, images, bitDepth});
    QVERIFY(!bytes.isEmpty());

    // The bound of 4096 is far above 96, so the size must come back unchanged.
    const auto decoded = DecodedImage::thumbnailFromURL(write(QStringLiteral("photo.heic"), bytes), 4096);
    QVERIFY(decoded);
    QCOMPARE(decoded->image.size(), QSize(96, 64));
    QCOMPARE(decoded->image.hasAlphaChannel(), alpha);
    const QString difference = fixtures::landmarkDifference(picture, decoded->image);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void HeifDecodingTest::boundedLikeOtherPictures() {
    // Orientation 6 is a quarter turn, so this also checks that the bound works with the upright
    // shape: the long side goes from 96 to 48, the short one from 64 to 32, giving 48 × 32 and not
    // 32 × 48.
    const QByteArray bytes = fixtures::heic({fixtures::quadrants(QSize(96, 64)), false, 6});
    const auto decoded = DecodedImage::thumbnailFromURL(write(QStringLiteral("big.heic"), bytes), 48);
    QVERIFY(decoded);
    QCOMPARE(decoded->image.size(), QSize(48, 32));
    QVERIFY(fixtures::nearColor(fixtures::landmarks(decoded->image).first(), Qt::red));
}

// The bytes decide the decoder: a HEIC named as a JPEG still decodes, a PNG named as a HEIC too.
void HeifDecodingTest::toldByContentNotName() {
    const QByteArray heic = fixtures::heic({fixtures::quadrants(QSize(64, 64))});
    const auto fromHeic = DecodedImage::thumbnailFromURL(write(QStringLiteral("IMG_1.jpg"), heic), 4096);
    QVERIFY(fromHeic);
    QVERIFY(fixtures::nearColor(fixtures::landmarks(fromHeic->image).first(), Qt::red));

    const auto fromPng = DecodedImage::thumbnailFromURL(write(QStringLiteral("IMG_2.HEIC"), fixtures::png(QSize(6, 4))), 4096);
    QVERIFY(fromPng);
    // A picture smaller than the bound is not enlarged to it.
    QCOMPARE(fromPng->image.size(), QSize(6, 4));
}

void HeifDecodingTest::refusals_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = fixtures::heic({fixtures::quadrants(QSize(96, 64))});
    // The rows below are all cut or altered from this file, so an empty one would make them
    // meaningless.
    QVERIFY(!whole.isEmpty());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << whole.left(40);
    QTest::newRow("cut in the boxes") << whole.left(whole.size() / 3);
    QTest::newRow("cut in the picture") << whole.chopped(8);  // the coded picture comes last
    // Only the claimed size changes: 100000 × 100000 is ten billion pixels, 40 GB at four bytes
    // each.
    QTest::newRow("claims 100000 × 100000") << fixtures::claimingSize(whole, 100000, 100000);
    // Below libheif's own limit, which would decode the small stream behind it.
    QTest::newRow("claims 20000 × 20000") << fixtures::claimingSize(whole, 20000, 20000);
    QTest::newRow("claims 0 × 0") << fixtures::claimingSize(whole, 0, 0);
}

void HeifDecodingTest::refusals() {
    QFETCH(QByteArray, bytes);
    // A damaged file must give no result at all, not a partly decoded picture.
    QVERIFY(!DecodedImage::thumbnailFromURL(write(QStringLiteral("damaged.heic"), bytes), 8192));
}

QUILLORY_TEST_MAIN(HeifDecodingTest)
#include "tst_heif_decoding.moc"
