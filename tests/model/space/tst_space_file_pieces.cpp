// A space file read in pieces on several threads gives the space (or the error) the whole read
// gives, reading a stored space draws no new ids, and a read on one of the pool's threads leaves
// the pieces every thread of the pool.
#include "SpaceCards.h"

#include "model/Uuid.h"
#include "model/space/Space.h"
#include "model/space/SpaceFilePieces.h"

#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace quillory;

namespace {

// Cards of every common kind, a folder and a board holding some, and a pile: enough text for
// several pieces of a few hundred bytes.
QByteArray mixedSpaceFile(int count) {
    test::SpaceCards cards;
    const QUuid folder = cards.add(0, 0, 200, 100, std::nullopt, test::folderContent());
    const QUuid board = cards.add(300, 0, 200, 100, std::nullopt, test::boardContent());
    for (int i = 0; i < count; ++i) {
        const std::optional<QUuid> parent = i % 7 == 0 ? std::optional(folder) : i % 11 == 0 ? std::optional(board) : std::nullopt;
        cards.add(10.5 * i, 20.25 * i, 240, 180, parent,
                  i % 3 == 0 ? test::stickyContent(QStringLiteral("Sticky, \"%1\" [x]\n{y}").arg(i)) : test::noteContent());
    }
    const QUuid pile = uuid::random();
    for (int i = 0; i < 3; ++i) {
        cards.placements[4 + i].pileID = pile;
        cards.placements[4 + i].pileIndex = i;
    }
    Space space;
    space.name = QStringLiteral("Pieces, [\"quoted\"]");
    space.placements = cards.placements;
    space.viewport = SpaceViewport{10.25, -3, 1.5};
    // As the app writes it back once read (its piles normalised), so a read gives these bytes again.
    return *Space::decode(*space.encode())->encode();
}

// The same bytes with `from` replaced, once, by `to`.
QByteArray edited(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    const qsizetype at = bytes.indexOf(from, bytes.size() / 2);
    return at < 0 ? QByteArray() : bytes.replace(at, from.size(), to);
}

}  // namespace

class SpaceFilePiecesTest : public QObject {
    Q_OBJECT

private slots:
    void readingAStoredSpaceDrawsNoIds();
    void piecesReadTheSameSpace_data();
    void piecesReadTheSameSpace();
    void aReadOnThePoolLeavesThePiecesEveryThread();
    void theCutCopiesNoneOfThePlacements();
};

void SpaceFilePiecesTest::readingAStoredSpaceDrawsNoIds() {
    const QByteArray file = mixedSpaceFile(300);
    QThreadPool pool;
    const quint64 before = uuid::randomMade();
    const auto whole = Space::decode(file);
    QVERIFY(whole);
    QCOMPARE(whole->placements.size(), 302);
    const auto inPieces = Space::read(file, &pool, 512);
    QVERIFY(inPieces);
    QCOMPARE_GT(inPieces->pieces, 1);
    QCOMPARE(uuid::randomMade(), before);
}

void SpaceFilePiecesTest::piecesReadTheSameSpace_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("inPieces");
    const QByteArray file = mixedSpaceFile(400);
    QTest::newRow("a whole space") << file << true;
    QTest::newRow("spaces around the list") << QByteArray(file).replace("\"placements\":[", " \"placements\" :\n [ ") + "\n"
                                            << true;
    QTest::newRow("a card without x") << edited(file, "\"x\":", "\"z\":") << false;
    QTest::newRow("a card of the wrong kind") << edited(file, "\"kind\":\"note\"", "\"kind\":\"nothing\"") << false;
    QTest::newRow("a bracket too many") << edited(file, "},{", "}},{") << false;
    QTest::newRow("an empty element") << edited(file, "},{", "},,{") << false;
    QTest::newRow("a comma at the end") << QByteArray(file).replace("}]", "},]") << false;
    QTest::newRow("the list twice") << QByteArray(file).replace("\"placements\":", "\"placements\":[],\"placements\":")
                                    << false;
    QTest::newRow("the list then a number") << file.trimmed().chopped(1) + ",\"placements\":5}" << false;
    QTest::newRow("an escaped key") << QByteArray(file).replace("\"placements\"", "\"placem\\u0065nts\"") << false;
    QTest::newRow("a newer version") << QByteArray(file).replace("\"schemaVersion\":3", "\"schemaVersion\":9") << false;
    QTest::newRow("text after the object") << file + "x" << false;
    QTest::newRow("an array") << '[' + file + ']' << false;
}

void SpaceFilePiecesTest::piecesReadTheSameSpace() {
    QFETCH(QByteArray, file);
    QFETCH(bool, inPieces);
    QVERIFY(!file.isEmpty());
    QThreadPool pool;
    const auto whole = Space::decode(file);
    const auto read = Space::read(file, &pool, 512);
    QCOMPARE(bool(read), bool(whole));
    if (!whole) {
        QCOMPARE(read.error().kind, whole.error().kind);
        QCOMPARE(read.error().text(), whole.error().text());
        return;
    }
    QCOMPARE(read->pieces > 1, inPieces);
    QCOMPARE(read->space, *whole);
    QCOMPARE(*read->space.encode(), *whole->encode());
    if (QByteArrayView(QTest::currentDataTag()) == "a whole space") QCOMPARE(*read->space.encode(), file);
    QCOMPARE(read->version, std::optional<qint64>(Space::schemaVersion));
}

void SpaceFilePiecesTest::aReadOnThePoolLeavesThePiecesEveryThread() {
    // The load reads its space on a thread of the pool that decodes the pieces: on two cores the
    // pool has two threads, and both are the pieces' while the read waits for them.
    const QByteArray file = mixedSpaceFile(2000);
    const auto whole = Space::decode(file);
    QVERIFY(whole);
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    // Which free thread takes which piece is the scheduler's: of many reads, one uses both.
    qsizetype most = 0;
    for (int attempt = 0; attempt < 20 && most < 2; ++attempt) {
        // Every read starts on a pool at rest, as the load's does.
        pool.waitForDone();
        const auto read = QtConcurrent::run(&pool, [&file, &pool] { return Space::read(file, &pool, 256); }).result();
        QVERIFY(read);
        QCOMPARE_GT(read->pieces, 100);
        QCOMPARE_LE(read->decoders, 2);
        QCOMPARE(read->space, *whole);
        most = std::max(most, read->decoders);
    }
    QCOMPARE(most, 2);
    // The read took its place back: once all is done, the pool counts none at work.
    pool.waitForDone();
    QCOMPARE(pool.activeThreadCount(), 0);
}

void SpaceFilePiecesTest::theCutCopiesNoneOfThePlacements() {
    // The reading thread cuts before any piece can be parsed: a copy of a large file there was
    // the whole file's memory made anew on one thread.
    const QByteArray file = mixedSpaceFile(400);
    const auto cut = SpaceFilePieces::cut(file, 512);
    QVERIFY(cut);
    QCOMPARE_GT(cut->pieces.size(), 1);
    qsizetype copied = 0;
    QByteArray joined;
    for (const auto& piece : cut->pieces) {
        const bool inFile = piece.data() >= file.constData() && piece.data() + piece.size() <= file.constEnd();
        if (!inFile) copied += piece.size();
        if (!joined.isEmpty()) joined += ',';
        joined += QByteArrayView(piece.data(), piece.size());
    }
    QCOMPARE(copied, 0);
    // Side by side, the pieces are the list's text between its brackets.
    const qsizetype open = file.indexOf("\"placements\":[") + qsizetype(sizeof("\"placements\":[") - 1);
    QCOMPARE(joined, file.mid(open, file.lastIndexOf("}]") + 1 - open));
}

QTEST_MAIN(SpaceFilePiecesTest)
#include "tst_space_file_pieces.moc"
