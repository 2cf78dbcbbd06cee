/*
 * Checks the list of spaces: which entry is active, how entries move, which one is next to
 * another, how names are made and cleaned, and how the list is written to JSON and read back. Four
 * tests take their rows from the slot of the same name ending in _data, which Qt Test runs first.
 * The tests share no state, since each builds its own index or takes its input from a row. The
 * JSON test covers the exact bytes, a round trip and optional fields, and the last one the place
 * reported for a damaged file.
 */
#include "model/Uuid.h"
#include "model/space/SpaceIndex.h"
#include "support/TestSupport.h"

using namespace quillory;

namespace {

// Every call draws a new random id, so two entries with the same name still differ, and the file
// name follows from that id.
SpaceEntry entry(const QString& name) {
    const QUuid id = uuid::random();
    return SpaceEntry{id, name, SpaceEntry::fileName(id), std::nullopt, std::nullopt};
}

// Joined without a separator, so one-letter names read as the order itself, as in "BCAD".
QString names(const SpaceIndex& index) {
    QString result;
    for (const SpaceEntry& e : index.entries) result += e.name;
    return result;
}

}  // namespace

class SpaceIndexTest : public QObject {
    Q_OBJECT

private slots:
    void activeEntry();
    void move_data();
    void move();
    void neighbor();
    void nextDefaultName_data();
    void nextDefaultName();
    void sanitizedName_data();
    void sanitizedName();
    void coding();
    void decodingFailures_data();
    void decodingFailures();
};

void SpaceIndexTest::activeEntry() {
    SpaceIndex index;
    QVERIFY(!index.activeEntry());
    index.entries = {entry("A"), entry("B")};
    QCOMPARE(index.activeEntry()->name, QStringLiteral("A"));
    // An id that no entry has falls back to the first entry, as an unset one does. Only an empty
    // list gives none.
    index.activeID = uuid::random();
    QCOMPARE(index.activeEntry()->name, QStringLiteral("A"));
    index.activeID = index.entries[1].id;
    QCOMPARE(index.activeEntry(), index.entries[1]);
}

// The moved entry ends at the position the target had. Moving A to C takes A out of ABCD, leaving
// BCD, and puts it at position 2: BCAD. Moving D to B puts it at position 1: ADBC.
void SpaceIndexTest::move_data() {
    QTest::addColumn<int>("moved");   // position, or -1 for an unknown id
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("changed");
    QTest::newRow("A to C") << 0 << 2 << "BCAD" << true;
    QTest::newRow("D to B") << 3 << 1 << "ADBC" << true;
    QTest::newRow("B to A") << 1 << 0 << "BACD" << true;
    QTest::newRow("C to D") << 2 << 3 << "ABDC" << true;
    QTest::newRow("onto itself") << 2 << 2 << "ABCD" << false;
    QTest::newRow("unknown moved") << -1 << 2 << "ABCD" << false;
    QTest::newRow("unknown target") << 1 << -1 << "ABCD" << false;
}

void SpaceIndexTest::move() {
    QFETCH(int, moved);
    QFETCH(int, target);
    QFETCH(QString, order);
    QFETCH(bool, changed);
    SpaceIndex index{{entry("A"), entry("B"), entry("C"), entry("D")}, std::nullopt};
    // A position of -1 becomes a new random id, which no entry can be expected to have. Both ids
    // are read before the move changes the order.
    const auto idAt = [&index](int i) { return i < 0 ? uuid::random() : index.entries[i].id; };
    QCOMPARE(index.move(idAt(moved), idAt(target)), changed);
    QCOMPARE(names(index), order);
}

void SpaceIndexTest::neighbor() {
    SpaceIndex index{{entry("A"), entry("B"), entry("C")}, std::nullopt};
    QCOMPARE(index.neighbor(index.entries[0].id)->name, QStringLiteral("B"));
    QCOMPARE(index.neighbor(index.entries[1].id)->name, QStringLiteral("C"));
    // The last entry has nothing after it, so its neighbor is the one before.
    QCOMPARE(index.neighbor(index.entries[2].id)->name, QStringLiteral("B"));
    QVERIFY(!index.neighbor(uuid::random()));
    // With a single entry left there is nothing on either side, so the result is none, not the
    // entry itself.
    index.entries.resize(1);
    QVERIFY(!index.neighbor(index.entries[0].id));
}

// The number tried first is the count of names plus one, and it rises until the name is free. With
// "Space 4", "Space 3" and "X" it starts at 4, which is taken, and gives "Space 5". A gap lower
// down is not filled.
void SpaceIndexTest::nextDefaultName_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QStringList() << "Space 1";
    QTest::newRow("my space") << QStringList{"My Space"} << "Space 2";
    QTest::newRow("taken") << QStringList{"Space 2", "Space 3"} << "Space 4";
    QTest::newRow("case matters") << QStringList{"space 3", "Other"} << "Space 3";
    QTest::newRow("no trimming") << QStringList{"Space 2 "} << "Space 2";
    QTest::newRow("skips several") << QStringList{"Space 4", "Space 3", "X"} << "Space 5";
}

void SpaceIndexTest::nextDefaultName() {
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QCOMPARE(nextDefaultSpaceName(names), expected);
}

void SpaceIndexTest::sanitizedName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");  // null for none
    // Three emoji held together by two zero-width joiners: 8 UTF-16 units that show as one
    // character. A limit counted in units would cut inside the fifth family.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("trimmed") << "  Trip \n" << "Trip";
    QTest::newRow("blank") << " \n\t\u2028 " << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("50 letters") << QString(50, u'x') << QString(40, u'x');
    QTest::newRow("emoji count once") << family.repeated(41) << family.repeated(40);
    // The ends are trimmed before the cut and not after it: of 41 characters the first 40 stay,
    // and the last of these is the space.
    QTest::newRow("cut can end in a space") << QString(39, u'a') + " b" << QString(39, u'a') + " ";
    QTest::newRow("accents count once") << QStringLiteral("e\u0301").repeated(45) << QStringLiteral("e\u0301").repeated(40);
}

void SpaceIndexTest::sanitizedName() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    const auto result = sanitizedSpaceName(typed);
    // A null string in the row means that no name is expected, so the result may be read only when
    // there is one.
    QCOMPARE(result.has_value(), !expected.isNull());
    if (result) QCOMPARE(*result, expected);
}

void SpaceIndexTest::coding() {
    const QUuid id = *uuid::parse(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    SpaceIndex index{{SpaceEntry{id, "Home", "default-space.json", std::nullopt, std::nullopt}}, std::nullopt};
    // The whole text is compared, so the key order counts, the id is written in capitals although
    // it was parsed from small letters, and unset optional fields are left out instead of being
    // written as null.
    QCOMPARE(*index.encode(), QByteArray(R"({"entries":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
                                         R"("name":"Home","file":"default-space.json"}]})"));
    index.activeID = id;
    index.entries.append(entry("Trip"));
    index.entries.last().icon = QStringLiteral("airplane");
    index.entries.last().color = QStringLiteral("dusk");
    const auto read = SpaceIndex::decode(*index.encode());
    QVERIFY(read);
    QCOMPARE(*read, index);
    QCOMPARE(SpaceEntry::fileName(id), QStringLiteral("space-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.json"));

    // Keys the reader does not know are skipped, and a missing active id is no error.
    const auto empty = SpaceIndex::decode(QByteArray(R"({"entries":[],"other":1})"));
    QVERIFY(empty);
    QCOMPARE(*empty, SpaceIndex());
    // A null in an optional field reads as unset, and an id in small letters is accepted.
    const auto nulls = SpaceIndex::decode(
        QByteArray(R"({"activeID":null,"entries":[{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"H",)"
                   R"("file":"f.json","icon":null,"color":null}]})"));
    QVERIFY(nulls);
    QVERIFY(!nulls->activeID && !nulls->entries[0].icon && !nulls->entries[0].color);

    // Names compare as canonically equivalent text.
    SpaceEntry composed = index.entries[0];
    composed.name = QStringLiteral("Caf\u00E9");
    SpaceEntry decomposed = composed;
    // The accent is one code point in the first name and a separate mark after the e here. A plain
    // QString comparison finds them different, so the entries must not rely on it.
    decomposed.name = QStringLiteral("Cafe\u0301");
    QCOMPARE(composed, decomposed);
}

void SpaceIndexTest::decodingFailures_data() {
    QTest::addColumn<QByteArray>("json");
    // The path leads from the root to the field at fault, with positions counted from 0, so
    // "entries[1].file" is in the second entry. It is empty when the text is not JSON or its root
    // is not an object.
    QTest::addColumn<QString>("path");
    const QByteArray good = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"A","file":"a.json"})";
    QTest::newRow("no entries") << QByteArray(R"({"activeID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})") << "entries";
    // The list is required, so null fails here, unlike in the optional fields.
    QTest::newRow("entries null") << QByteArray(R"({"entries":null})") << "entries";
    QTest::newRow("entry without file")
        << QByteArray(R"({"entries":[)" + good + R"(,{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"B"}]})")
        << "entries[1].file";
    QTest::newRow("bad id") << QByteArray(R"({"entries":[{"id":"x","name":"B","file":"b"}]})") << "entries[0].id";
    QTest::newRow("icon not text")
        << QByteArray(R"({"entries":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"B","file":"b","icon":1}]})")
        << "entries[0].icon";
    // An optional field that is present but malformed fails the whole read; it is not treated as
    // unset.
    QTest::newRow("bad active id") << QByteArray(R"({"entries":[],"activeID":"nope"})") << "activeID";
    QTest::newRow("not json") << QByteArray("{entries") << "";
    QTest::newRow("array") << QByteArray("[]") << "";
}

void SpaceIndexTest::decodingFailures() {
    QFETCH(QByteArray, json);
    QFETCH(QString, path);
    const auto index = SpaceIndex::decode(json);
    QVERIFY(!index);
    QCOMPARE(index.error().kind, SpaceDecodeError::Kind::damaged);
    QCOMPARE(index.error().path, path);
}

QUILLORY_TEST_CORE_MAIN(SpaceIndexTest)
#include "tst_space_index.moc"
