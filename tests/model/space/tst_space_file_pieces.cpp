// Reading a stored space draws no new ids.
#include "SpaceCards.h"

#include "model/Uuid.h"
#include "model/space/Space.h"

#include <QTest>

using namespace quillory;

namespace {

// Cards of every common kind, a folder and a board holding some, and a pile: enough text for
// a file of some size.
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

}  // namespace

class SpaceFilePiecesTest : public QObject {
    Q_OBJECT

private slots:
    void readingAStoredSpaceDrawsNoIds();
};

void SpaceFilePiecesTest::readingAStoredSpaceDrawsNoIds() {
    const QByteArray file = mixedSpaceFile(300);
    const quint64 before = uuid::randomMade();
    const auto whole = Space::decode(file);
    QVERIFY(whole);
    QCOMPARE(whole->placements.size(), 302);
    QCOMPARE(uuid::randomMade(), before);
}

QTEST_MAIN(SpaceFilePiecesTest)
#include "tst_space_file_pieces.moc"
