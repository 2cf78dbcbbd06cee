/*
 * Pins the JSON form of a space, from value to bytes and back. Small helpers build JSON text from
 * the inside out: a content object goes into a placement, the placement into a space file, and
 * Space::decode reads the result. Some tests compare exact bytes, others check which faults in the
 * input fail the whole file and which merely drop a field. Failures are compared by kind, message,
 * key and path, so those strings are part of what is fixed here. The last test covers the folder
 * colour presets.
 */
#include "model/Uuid.h"
#include "model/space/FolderGradient.h"
#include "model/space/Space.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace quillory;

namespace {

// Upper case matters here: these strings are pasted into expected output, and ids are written in
// upper case.
const QString idA = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const QString idB = QStringLiteral("A1B2C3D4-0000-4000-8000-00000000000B");
const QString idC = QStringLiteral("A1B2C3D4-0000-4000-8000-00000000000C");

// The text must be a valid UUID, since the parse result is dereferenced without a check.
QUuid uuidOf(const QString& text) { return *uuid::parse(text); }

// A space file around one placement object given as JSON text.
QByteArray spaceFileWith(const QString& placement, const QString& extra = QString()) {
    // The extra text goes straight after the closing bracket of the placements, so it must bring
    // its own leading comma, as in ,"viewport":{...}. All three values are filled in by a single
    // arg() call, so a percent sign inside the pasted JSON is not taken for a placeholder.
    return QStringLiteral(R"({"id":"%1","name":"S","placements":[%2]%3})")
        .arg(idA, placement, extra)
        .toUtf8();
}

// A placement object around a content object given as JSON text.
QString placementWith(const QString& content, const QString& extra = QString()) {
    // As above, extra fields must start with a comma. The id is fixed to idB, so a second card in
    // the same file is given another id by the tests that need one.
    return QStringLiteral(R"({"id":"%1","content":%2,"x":1,"y":2,"width":3,"height":4%3})")
        .arg(idB, content, extra);
}

QString noteContentJson() { return QStringLiteral(R"({"kind":"note","id":"%1","style":"document"})").arg(idC); }

// Gives the error text for a failed result and an empty array for a good one, where there is no
// error to read.
template <class T>
QByteArray failure(const SpaceResult<T>& result) {
    return result ? QByteArray() : result.error().text().toUtf8();
}

// For input that must decode and hold exactly one placement. The error is printed before the
// assertion, which would otherwise stop the test without saying why decoding failed. The placement
// is returned by value because the decoded space ends with this function.
SpacePlacement onlyPlacement(const QByteArray& json) {
    const auto space = Space::decode(json);
    if (!space) qWarning() << space.error().text();
    Q_ASSERT(space && space->placements.size() == 1);
    return space->placements.front();
}

// Expects a space that can be encoded, so its numbers must be finite; encodingRefusesNonFinite()
// calls encode() directly for that reason.
QByteArray encodedSpace(const Space& space) {
    const auto bytes = space.encode();
    Q_ASSERT(bytes);
    return *bytes;
}

}  // namespace

class SpaceFileTest : public QObject {
    Q_OBJECT

private slots:
    void defaultSpaceEncoding();
    void keyOrders();
    void roundTrip();
    void encodingRefusesNonFinite();
    void schemaVersions_data();
    void schemaVersions();
    void links_data();
    void links();
    void placementFailures_data();
    void placementFailures();
    void legacyNoteCard();
    void lenientPlacementFields_data();
    void lenientPlacementFields();
    void colours();
    void viewports_data();
    void viewports();
    void connectors();
    void nonFiniteLineEnd();
    void textComparesCanonically();
    void folderGradients();
};

// A new space gets an id of its own, so the expected text has to be built from that id. An absent
// viewport leaves no key behind, while an empty placement list is still written.
void SpaceFileTest::defaultSpaceEncoding() {
    const Space space;
    QCOMPARE(space.name, QStringLiteral("My Space"));
    QVERIFY(!space.id.isNull());
    QVERIFY(Space().id != space.id);
    const QByteArray expected = QStringLiteral(R"({"schemaVersion":3,"id":"%1","name":"My Space","placements":[]})")
                                    .arg(uuid::text(space.id))
                                    .toUtf8();
    QCOMPARE(encodedSpace(space), expected);
    QCOMPARE(uuid::text(space.id), uuid::text(space.id).toUpper());
}

// Compares bytes rather than parsed objects, so a change in key order fails even when the data is
// the same.
void SpaceFileTest::keyOrders() {
    SpacePlacement placement;
    placement.id = uuidOf(idB);
    placement.content = PlacedContent{PlacedNote{uuidOf(idC), NoteCardStyle::sticky}};
    placement.x = 1.5;
    placement.y = -2;
    placement.width = 100;
    placement.height = 0.1;
    placement.parentID = uuidOf(idA);
    placement.page = 2;
    placement.textScale = 1.25;
    placement.pileID = uuidOf(idC);
    // Zero is a real index and must be written; only an absent value may leave the key out.
    placement.pileIndex = 0;
    JsonWriter writer;
    placement.write(writer);
    QCOMPARE(*writer.finish(),
             QStringLiteral(R"({"id":"%1","content":{"kind":"note","id":"%2","style":"sticky"},"x":1.5,"y":-2,)"
                            R"("width":100,"height":0.1,"parentID":"%3","page":2,"textScale":1.25,)"
                            R"("pileID":"%2","pileIndex":0})")
                 .arg(idB, idC, idA)
                 .toUtf8());

    // A board always writes its connectors; a connector always writes its label and arrow.
    Board board{QStringLiteral("B"), SpaceViewport{1, 2, 0.5}, {}};
    JsonWriter boardWriter;
    PlacedContent{board}.write(boardWriter);
    QCOMPARE(*boardWriter.finish(),
             QByteArray(R"({"kind":"board","board":{"name":"B","viewport":{"centerX":1,"centerY":2,"scale":0.5},)"
                        R"("connectors":[]}})"));

    Connector connector;
    connector.id = uuidOf(idA);
    connector.start = ConnectorEnd::attachedTo(uuidOf(idB), ConnectorSide::left);
    connector.end = ConnectorEnd::freeAt(3, 4.5);
    JsonWriter connectorWriter;
    connector.write(connectorWriter);
    QCOMPARE(*connectorWriter.finish(),
             QStringLiteral(R"({"id":"%1","start":{"kind":"attached","id":"%2","side":"left"},)"
                            R"("end":{"kind":"free","x":3,"y":4.5},"label":"","hasArrow":true})")
                 .arg(idA, idB)
                 .toUtf8());

    // The slash in the text comes out escaped, as a\/b. The Markdown flag is optional: set to
    // false it is written, and left unset it would be a different value, as
    // textComparesCanonically() checks.
    Sticky sticky{uuidOf(idA), QStringLiteral("a/b"), false, QStringLiteral("x")};
    DiagramShape shape{DiagramShapeKind::roundedRectangle, QString(), QStringLiteral("ocean")};
    // One writer takes all three contents inside an array, so the commas between them are covered
    // too. The default folder shows that unset viewport and colour leave no keys, while its name
    // is written as "Untitled".
    JsonWriter other;
    other.beginArray();
    PlacedContent{sticky}.write(other);
    PlacedContent{shape}.write(other);
    PlacedContent{Folder{}}.write(other);
    other.endArray();
    QCOMPARE(*other.finish(),
             QStringLiteral(R"([{"kind":"sticky","sticky":{"id":"%1","text":"a\/b","usesMarkdown":false,"color":"x"}},)"
                            R"({"kind":"shape","shape":{"kind":"roundedRectangle","text":"","color":"ocean"}},)"
                            R"({"kind":"folder","folder":{"name":"Untitled"}}])")
                 .arg(idA)
                 .toUtf8());
}

// Covers each kind of content except a placed note, with numbers and text that are awkward to
// write. Equality after decoding shows that nothing was lost, and encoding a second time shows
// that the output is stable.
void SpaceFileTest::roundTrip() {
    Space space;
    space.name = QStringLiteral("Plans ✨");
    space.viewport = SpaceViewport{10.25, -3, 2};
    const QUuid folderID = uuid::random(), boardID = uuid::random(), cardID = uuid::random();
    // The returned reference points into the list and may dangle after the next append, so each
    // caller below uses it at once to set one more field.
    const auto add = [&space](PlacedContent content, std::optional<QUuid> parent = {}) -> SpacePlacement& {
        SpacePlacement p;
        p.content = std::move(content);
        // The steps of 0.1 are not exact in binary. For the fourth card 0.1 * 3 gives
        // 0.30000000000000004, which survives only if enough digits are written.
        p.x = 0.1 * double(space.placements.size());
        // Very small and very large values, here and in the height, make sure that numbers usually
        // written with an exponent read back exactly.
        p.y = 1e-7;
        p.width = 340;
        p.height = 1e21;
        p.parentID = parent;
        space.placements.append(p);
        return space.placements.last();
    };
    add(PlacedContent{Folder{QStringLiteral("F"), SpaceViewport{0, 0, 1}, QStringLiteral("forest")}}).id = folderID;
    add(PlacedContent{Board{QStringLiteral("B"), std::nullopt, {}}}, folderID).id = boardID;
    add(PlacedContent{PlacedFile{uuid::random()}}, boardID).id = cardID;
    add(PlacedContent{PlacedLink{*Url::parse(QStringLiteral("HTTPS://Example.com/a?b=c#d"))}}, boardID).page = 3;
    // Line break, quotes, tab and a control character all need escaping inside a JSON string.
    add(PlacedContent{PlacedText{QStringLiteral("line\n\"quoted\"\t\u0001")}}).textScale = 0.75;
    add(PlacedContent{Sticky{uuid::random(), QStringLiteral("todo"), std::nullopt, std::nullopt}});
    add(PlacedContent{DiagramShape{DiagramShapeKind::diamond, QStringLiteral("?"), std::nullopt}});
    Connector line;
    line.start = ConnectorEnd::attachedTo(cardID);
    line.end = ConnectorEnd::freeAt(-1.5, 2e300);
    line.label = QStringLiteral("why");
    line.hasArrow = false;
    // Index 1 is the board, the second card added. One end of the line is attached to the file
    // card on that board and the other is free, so both forms of end make the trip.
    space.placements[1].content.as<Board>()->connectors.append(line);

    const auto decoded = Space::decode(encodedSpace(space));
    QVERIFY2(decoded, failure(decoded).constData());
    QCOMPARE(*decoded, space);
    QCOMPARE(encodedSpace(*decoded), encodedSpace(space));
    // "schemaVersion" comes first; "viewport" follows the placements.
    QVERIFY(encodedSpace(space).startsWith(R"({"schemaVersion":3,"id":")"));
    QVERIFY(encodedSpace(space).endsWith(R"(],"viewport":{"centerX":10.25,"centerY":-3,"scale":2}})"));
}

// JSON has no way to write NaN or infinity, so encoding has to fail instead of producing a file
// that cannot be read.
void SpaceFileTest::encodingRefusesNonFinite() {
    Space space;
    SpacePlacement p;
    p.content = PlacedContent{PlacedText{QStringLiteral("t")}};
    p.width = qQNaN();
    space.placements.append(p);
    QVERIFY(!space.encode());
    // The width is repaired first, so the second refusal can come only from the viewport.
    space.placements[0].width = 1;
    space.viewport = SpaceViewport{qInf(), 0, 1};
    QVERIFY(!space.encode());
}

// Whole numbers outside 0 to 3 count as an unsupported version; a fraction or a text is damage.
// Absent and null both read, like the older versions.
void SpaceFileTest::schemaVersions_data() {
    QTest::addColumn<QString>("version");  // the key and value, or empty for none
    QTest::addColumn<int>("outcome");      // 0 reads, 1 unsupported, 2 damaged
    QTest::newRow("absent") << QString() << 0;
    QTest::newRow("null") << R"("schemaVersion":null,)" << 0;
    QTest::newRow("0") << R"("schemaVersion":0,)" << 0;
    QTest::newRow("1") << R"("schemaVersion":1,)" << 0;
    QTest::newRow("2") << R"("schemaVersion":2,)" << 0;
    QTest::newRow("3") << R"("schemaVersion":3,)" << 0;
    QTest::newRow("3.0 is an integer") << R"("schemaVersion":3.0,)" << 0;
    QTest::newRow("4") << R"("schemaVersion":4,)" << 1;
    QTest::newRow("-1") << R"("schemaVersion":-1,)" << 1;
    // A whole number too large for a 32-bit integer must still be reported as unsupported, not as
    // damaged and not wrapped round to a version that reads.
    QTest::newRow("huge") << R"("schemaVersion":1e18,)" << 1;
    QTest::newRow("2.5") << R"("schemaVersion":2.5,)" << 2;
    QTest::newRow("text") << R"("schemaVersion":"3",)" << 2;
}

void SpaceFileTest::schemaVersions() {
    QFETCH(QString, version);
    QFETCH(int, outcome);
    // The version column carries its own trailing comma, so an empty one leaves valid JSON with no
    // such key.
    const QByteArray json = QStringLiteral(R"({%1"id":"%2","name":"S","placements":[]})").arg(version, idA).toUtf8();
    const auto space = Space::decode(json);
    QCOMPARE(space.has_value(), outcome == 0);
    if (outcome == 0) {
        // Whatever version was read, the space is written back as version 3.
        QVERIFY(encodedSpace(*space).startsWith(R"({"schemaVersion":3,)"));
        return;
    }
    QCOMPARE(space.error().key, QStringLiteral("schemaVersion"));
    if (outcome == 1) {
        QCOMPARE(space.error().kind, SpaceDecodeError::Kind::unsupportedVersion);
        QCOMPARE(space.error().message, QStringLiteral("This space uses an unsupported format version."));
    } else {
        QCOMPARE(space.error().kind, SpaceDecodeError::Kind::damaged);
    }
}

// Only http and https addresses with no user name or password are read. The scheme may be in
// capitals.
void SpaceFileTest::links_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("reads");
    QTest::newRow("https") << "https://example.com/x" << true;
    QTest::newRow("capital scheme") << "HTTPS://example.com" << true;
    QTest::newRow("http") << "http://example.com" << true;
    QTest::newRow("ftp") << "ftp://x" << false;
    QTest::newRow("user") << "https://u@h" << false;
    QTest::newRow("password") << "https://u:p@h" << false;
    QTest::newRow("file") << "file:///x" << false;
    QTest::newRow("no scheme") << "example.com" << false;
}

void SpaceFileTest::links() {
    QFETCH(QString, url);
    QFETCH(bool, reads);
    const auto space =
        Space::decode(spaceFileWith(placementWith(QStringLiteral(R"({"kind":"link","url":"%1"})").arg(url))));
    QCOMPARE(space.has_value(), reads);
    if (reads) {
        QCOMPARE(space->placements.front().content.as<PlacedLink>()->url.text(), url);
        return;
    }
    QCOMPARE(space.error().kind, SpaceDecodeError::Kind::damaged);
    QCOMPARE(space.error().message, QStringLiteral("A link must be an http or https address."));
    QCOMPARE(space.error().key, QStringLiteral("url"));
    // The key names just the last step, while the path leads there from the top of the file.
    QCOMPARE(space.error().path, QStringLiteral("placements[0].content.url"));
}

// Each row gives a placement and the path its error should name, written as if the placement were
// first in the list. These faults fail the whole file, unlike those in
// lenientPlacementFields_data().
void SpaceFileTest::placementFailures_data() {
    QTest::addColumn<QString>("placement");
    QTest::addColumn<QString>("path");
    QTest::newRow("unknown kind") << placementWith(R"({"kind":"video","id":")" + idC + R"("})")
                                  << "placements[0].content.kind";
    QTest::newRow("null content") << placementWith("null") << "placements[0].content";
    // A card with no content object is read in the older form, with noteID and style on the
    // placement itself, so the missing style is reported there and not under content.
    QTest::newRow("legacy without style") << R"({"id":")" + idB + R"(","noteID":")" + idC +
                                                 R"(","x":0,"y":0,"width":1,"height":1})"
                                          << "placements[0].style";
    QTest::newRow("numeric parent") << placementWith(noteContentJson(), R"(,"parentID":5)")
                                    << "placements[0].parentID";
    // The id itself is good, but the braces around it are not accepted.
    QTest::newRow("bad parent uuid") << placementWith(noteContentJson(), R"(,"parentID":"{)" + idA + R"(}")")
                                     << "placements[0].parentID";
    QTest::newRow("missing height") << R"({"id":")" + idB + R"(","content":)" + noteContentJson() +
                                           R"(,"x":0,"y":0,"width":1})"
                                    << "placements[0].height";
    QTest::newRow("unknown style") << placementWith(R"({"kind":"note","id":")" + idC + R"(","style":"card"})")
                                   << "placements[0].content.style";
    QTest::newRow("sticky without text") << placementWith(R"({"kind":"sticky","sticky":{"id":")" + idC + R"("}})")
                                         << "placements[0].content.sticky.text";
    // A sticky's colour may be any text, but a number is an error. Folders and shapes drop such a
    // colour instead, as colours() shows.
    QTest::newRow("sticky colour not text")
        << placementWith(R"({"kind":"sticky","sticky":{"id":")" + idC + R"(","text":"","color":7}})")
        << "placements[0].content.sticky.color";
    QTest::newRow("shape of unknown kind") << placementWith(R"({"kind":"shape","shape":{"kind":"star"}})")
                                           << "placements[0].content.shape.kind";
    QTest::newRow("board without name") << placementWith(R"({"kind":"board","board":{"connectors":[]}})")
                                        << "placements[0].content.board.name";
    QTest::newRow("placement not an object") << "7" << "placements[0]";
}

void SpaceFileTest::placementFailures() {
    QFETCH(QString, placement);
    QFETCH(QString, path);
    // A good card before the bad one: nothing of the space is kept.
    const QString good = QStringLiteral(R"({"id":"%1","content":{"kind":"text","text":"ok"},"x":0,"y":0,)"
                                        R"("width":1,"height":1})")
                             .arg(idC);
    // The good card comes first, which moves the bad one to index 1. The path from the table is
    // changed to match, so placements[0].style is expected as placements[1].style.
    const auto space = Space::decode(spaceFileWith(good + ',' + placement));
    QVERIFY(!space);
    QCOMPARE(space.error().kind, SpaceDecodeError::Kind::damaged);
    QCOMPARE(space.error().path, QString(path).replace(QStringLiteral("[0]"), QStringLiteral("[1]")));
    QVERIFY(!space.error().message.isEmpty());
}

// The older form gives the same value as the content form: the note id and style move into a
// PlacedNote and the placement keeps its own id.
void SpaceFileTest::legacyNoteCard() {
    const SpacePlacement p = onlyPlacement(spaceFileWith(
        QStringLiteral(R"({"id":"%1","noteID":"%2","style":"sticky","x":1,"y":2,"width":3,"height":4})").arg(idB, idC)));
    QCOMPARE(p.content, (PlacedContent{PlacedNote{uuidOf(idC), NoteCardStyle::sticky}}));
    QCOMPARE(p.id, uuidOf(idB));
    // Lower-case UUIDs read as well; they are written back in upper case.
    const SpacePlacement lower = onlyPlacement(spaceFileWith(placementWith(noteContentJson().toLower())));
    QCOMPARE(lower.content.as<PlacedNote>()->id, uuidOf(idC));
}

// Bad values in these optional fields are treated as absent and never fail the file. The table
// needs a plain value for "absent", and -1 and 0 can serve because neither is kept as a page or a
// text scale.
void SpaceFileTest::lenientPlacementFields_data() {
    QTest::addColumn<QString>("extra");
    QTest::addColumn<qint64>("page");  // -1 for absent
    QTest::addColumn<double>("textScale");  // 0 for absent
    QTest::addColumn<bool>("inPile");
    QTest::addColumn<qint64>("pileIndex");  // -1 for absent
    QTest::newRow("none") << "" << qint64(-1) << 0.0 << false << qint64(-1);
    QTest::newRow("page 2") << R"(,"page":2)" << qint64(2) << 0.0 << false << qint64(-1);
    QTest::newRow("page 2.0") << R"(,"page":2.0)" << qint64(2) << 0.0 << false << qint64(-1);
    // Pages count from 1, so zero and negative numbers are dropped.
    QTest::newRow("page 0") << R"(,"page":0)" << qint64(-1) << 0.0 << false << qint64(-1);
    QTest::newRow("page -2") << R"(,"page":-2)" << qint64(-1) << 0.0 << false << qint64(-1);
    QTest::newRow("page text") << R"(,"page":"2")" << qint64(-1) << 0.0 << false << qint64(-1);
    QTest::newRow("page 1.5") << R"(,"page":1.5)" << qint64(-1) << 0.0 << false << qint64(-1);
    QTest::newRow("scale") << R"(,"textScale":1.5)" << qint64(-1) << 1.5 << false << qint64(-1);
    // A text scale must be greater than zero.
    QTest::newRow("scale 0") << R"(,"textScale":0)" << qint64(-1) << 0.0 << false << qint64(-1);
    QTest::newRow("scale -1") << R"(,"textScale":-1)" << qint64(-1) << 0.0 << false << qint64(-1);
    QTest::newRow("scale text") << R"(,"textScale":"x")" << qint64(-1) << 0.0 << false << qint64(-1);
    // An index means something only within a pile, so it is dropped when the pile id is missing
    // or, as in the next row, unreadable.
    QTest::newRow("index without pile") << R"(,"pileIndex":4)" << qint64(-1) << 0.0 << false << qint64(-1);
    QTest::newRow("bad pile id") << R"(,"pileID":"nope","pileIndex":1)" << qint64(-1) << 0.0 << false << qint64(-1);
    // The partner card has index 0 and this one 7. Normalising closes the gap and numbers them 0
    // and 1, hence 1 here.
    QTest::newRow("pile of two") << R"(,"pileID":")" + idC + R"(","pileIndex":7)" << qint64(-1) << 0.0 << true
                                 << qint64(1);
    // No index counts as 0 and ties go by list order, so this card is the bottom one.
    QTest::newRow("pile, bad index") << R"(,"pileID":")" + idC + R"(","pileIndex":"x")" << qint64(-1) << 0.0
                                     << true << qint64(0);
}

void SpaceFileTest::lenientPlacementFields() {
    QFETCH(QString, extra);
    QFETCH(qint64, page);
    QFETCH(double, textScale);
    QFETCH(bool, inPile);
    QFETCH(qint64, pileIndex);
    // Every row reads; a second card, on the same pile, keeps any pile alive through normalising.
    const QString partner =
        QStringLiteral(R"({"id":"%1","content":{"kind":"text","text":""},"x":0,"y":0,"width":1,"height":1,)"
                       R"("pileID":"%2","pileIndex":0})")
            .arg(idA, idC);
    const auto space = Space::decode(spaceFileWith(placementWith(noteContentJson(), extra) + ',' + partner));
    QVERIFY2(space, failure(space).constData());
    const SpacePlacement& p = space->placements.front();
    QCOMPARE(p.page.value_or(-1), page);
    QCOMPARE(p.textScale.value_or(0), textScale);
    QCOMPARE(p.pileID.has_value(), inPile);
    QCOMPARE(p.pileIndex.value_or(-1), pileIndex);

    // Read alone, a placement is not normalised: a pile member keeps the index it was read with.
    const auto alone =
        SpacePlacement::decode(QJsonDocument::fromJson(placementWith(noteContentJson(), extra).toUtf8()).object());
    QVERIFY(alone);
    QCOMPARE(alone->pileID.has_value(), inPile);
    if (QTest::currentDataTag() == QLatin1String("pile of two")) QCOMPARE(alone->pileIndex, qint64(7));
    // Even without that step, an index with no pile must not survive.
    if (!alone->pileID) QVERIFY(!alone->pileIndex);
}

// Folder and shape colours must match a preset id exactly; anything else reads as no colour. A
// sticky keeps a colour name it does not know.
void SpaceFileTest::colours() {
    const auto contentOf = [](const QString& content) {
        return onlyPlacement(spaceFileWith(placementWith(content))).content;
    };
    // An unknown name, a number, a preset id in the wrong case and null. None of them may fail the
    // file.
    for (const QString& color : {QStringLiteral(R"("nope")"), QStringLiteral("7"), QStringLiteral(R"("Ocean")"),
                                QStringLiteral("null")}) {
        const auto folder = contentOf(QStringLiteral(R"({"kind":"folder","folder":{"name":"F","color":%1}})").arg(color));
        QVERIFY2(!folder.as<Folder>()->color, qPrintable(color));
        const auto shape = contentOf(QStringLiteral(R"({"kind":"shape","shape":{"kind":"ellipse","color":%1}})").arg(color));
        QVERIFY2(!shape.as<DiagramShape>()->color, qPrintable(color));
    }
    QCOMPARE(contentOf(R"({"kind":"folder","folder":{"name":"F","color":"ocean"}})").as<Folder>()->color,
             QStringLiteral("ocean"));
    // A shape's text is lenient as well: the number 5 reads as empty text, and the colour beside
    // it is still kept.
    const auto shape = contentOf(R"({"kind":"shape","shape":{"kind":"ellipse","text":5,"color":"ember"}})");
    QCOMPARE(*shape.as<DiagramShape>(), (DiagramShape{DiagramShapeKind::ellipse, QString(), QStringLiteral("ember")}));
    const auto sticky = contentOf(QStringLiteral(R"({"kind":"sticky","sticky":{"id":"%1","text":"hi","color":"mauve"}})").arg(idC));
    QCOMPARE(sticky.as<Sticky>()->color, QStringLiteral("mauve"));
    // This tests the optional itself: with no such key in the file, the flag stays unset instead
    // of becoming false.
    QVERIFY(!sticky.as<Sticky>()->usesMarkdown);
}

// A viewport is kept when both centres are numbers and the scale is above 0 and at most 2. So 2 is
// kept and 2.0000001 is dropped.
void SpaceFileTest::viewports_data() {
    QTest::addColumn<QString>("viewport");
    QTest::addColumn<bool>("kept");
    QTest::newRow("scale 2") << R"({"centerX":1,"centerY":2,"scale":2})" << true;
    QTest::newRow("small scale") << R"({"centerX":-1e6,"centerY":2,"scale":0.01})" << true;
    QTest::newRow("scale above 2") << R"({"centerX":1,"centerY":2,"scale":2.0000001})" << false;
    QTest::newRow("scale 0") << R"({"centerX":1,"centerY":2,"scale":0})" << false;
    QTest::newRow("negative scale") << R"({"centerX":1,"centerY":2,"scale":-1})" << false;
    QTest::newRow("no centerY") << R"({"centerX":1,"scale":1})" << false;
    QTest::newRow("text centre") << R"({"centerX":"1","centerY":2,"scale":1})" << false;
    QTest::newRow("not an object") << R"([1,2,1])" << false;
}

void SpaceFileTest::viewports() {
    QFETCH(QString, viewport);
    QFETCH(bool, kept);
    // The same viewport is placed in a folder and in the space itself, so one row checks that both
    // places follow the same rule. A bad one is dropped and the file still reads.
    const auto space = Space::decode(spaceFileWith(placementWith(
        QStringLiteral(R"({"kind":"folder","folder":{"name":"F","viewport":%1}})").arg(viewport)),
        QStringLiteral(R"(,"viewport":%1)").arg(viewport)));
    QVERIFY(space);
    QCOMPARE(space->viewport.has_value(), kept);
    QCOMPARE(space->placements.front().content.as<Folder>()->viewport.has_value(), kept);
    if (kept) QCOMPARE(space->viewport, space->placements.front().content.as<Folder>()->viewport);
}

void SpaceFileTest::connectors() {
    const QString good = QStringLiteral(R"({"id":"%1","start":{"kind":"free","x":0,"y":0},)"
                                        R"("end":{"kind":"free","x":1,"y":1},"label":"%2","hasArrow":false})");
    // The kind "middle" is neither free nor attached, so this line cannot be read.
    const QString bad = QStringLiteral(R"({"id":"%1","start":{"kind":"middle","x":0,"y":0},)"
                                       R"("end":{"kind":"free","x":1,"y":1}})")
                            .arg(idB);
    const auto boardWith = [](const QString& connectors) {
        const auto space = Space::decode(spaceFileWith(
            placementWith(QStringLiteral(R"({"kind":"board","board":{"name":"B","connectors":%1}})").arg(connectors))));
        Q_ASSERT(space);
        // The board is copied out, since the space it lives in ends with the lambda.
        return *space->placements.front().content.as<Board>();
    };
    // A connectors value that is not an array counts as an empty list.
    QVERIFY(boardWith(R"("x")").connectors.isEmpty());
    QVERIFY(boardWith("null").connectors.isEmpty());
    QVERIFY(boardWith("{}").connectors.isEmpty());

    // Two of the four items are unreadable, the bad line and the number 7. They are skipped one by
    // one, and "first" and "third" stay in order as items 0 and 1.
    const Board board = boardWith('[' + good.arg(idA, "first") + ',' + bad + ",7," + good.arg(idC, "third") + ']');
    QCOMPARE(board.connectors.size(), 2);
    QCOMPARE(board.connectors[0].id, uuidOf(idA));
    QCOMPARE(board.connectors[0].label, QStringLiteral("first"));
    QCOMPARE(board.connectors[1].id, uuidOf(idC));
    QVERIFY(!board.connectors[1].hasArrow);

    // Label and arrow are lenient; a side that names no side leaves the end without one.
    const auto bare = Connector::decode(QJsonDocument::fromJson(
        QStringLiteral(R"({"id":"%1","start":{"kind":"free","x":0,"y":0},"end":{"kind":"free","x":1,"y":1},)"
                       R"("label":3,"hasArrow":"no"})")
            .arg(idA)
            .toUtf8()).object());
    QVERIFY(bare);
    QCOMPARE(bare->label, QString());
    // The text "no" is not a boolean, so the arrow falls back to its default of true instead of
    // being read as false.
    QVERIFY(bare->hasArrow);
    JsonWriter writer;
    bare->write(writer);
    QVERIFY(writer.finish()->endsWith(R"("label":"","hasArrow":true})"));

    // Unlike an unknown kind, an unknown side does not fail the end: it stays attached to the same
    // card with no side set.
    const auto end = ConnectorEnd::decode(QJsonDocument::fromJson(
        QStringLiteral(R"({"kind":"attached","id":"%1","side":"middle"})").arg(idA).toUtf8()).object());
    QVERIFY(end);
    QCOMPARE(*end, ConnectorEnd::attachedTo(uuidOf(idA)));
    // The side takes part in equality, so an end with no side differs from one at the top.
    QVERIFY(ConnectorEnd::attachedTo(uuidOf(idA)) != ConnectorEnd::attachedTo(uuidOf(idA), ConnectorSide::top));
    QVERIFY(ConnectorEnd::freeAt(1, 2) == ConnectorEnd::freeAt(1, 2));
    QVERIFY(ConnectorEnd::freeAt(1, 2) != ConnectorEnd::attachedTo(uuidOf(idA)));
}

void SpaceFileTest::nonFiniteLineEnd() {
    // JSON text cannot hold infinity, but a parsed value can; either coordinate names "x".
    for (const char* axis : {"x", "y"}) {
        QJsonObject end{{"kind", "free"}, {"x", 1}, {"y", 2}};
        // Set on the parsed object because no JSON text could produce it. The other coordinate
        // stays finite, so each pass tests a single bad axis.
        end[QLatin1String(axis)] = qInf();
        const auto read = ConnectorEnd::decode(end);
        QVERIFY(!read);
        QCOMPARE(read.error().message, QStringLiteral("A line end must be a finite point."));
        QCOMPARE(read.error().key, QStringLiteral("x"));

        // The bad end is nested in a connector to show how the path grows: the end reports "x" and
        // the connector puts "start" in front of it, giving start.x.
        QJsonObject connector{{"id", idA}, {"start", end}, {"end", QJsonObject{{"kind", "free"}, {"x", 0}, {"y", 0}}}};
        const auto line = Connector::decode(connector);
        QVERIFY(!line);
        QCOMPARE(line.error().path, QStringLiteral("start.x"));
        QCOMPARE(line.error().message, QStringLiteral("A line end must be a finite point."));
    }
}

// Text that Unicode treats as equivalent must compare equal: an e with acute accent as one
// character matches a plain e followed by a combining accent.
void SpaceFileTest::textComparesCanonically() {
    Sticky composed{uuidOf(idA), QStringLiteral("caf\u00E9"), std::nullopt, std::nullopt};
    Sticky decomposed = composed;
    decomposed.text = QStringLiteral("cafe\u0301");
    QCOMPARE(PlacedContent{composed}, PlacedContent{decomposed});
    decomposed.usesMarkdown = false;  // absent and false are kept apart
    QVERIFY(PlacedContent{composed} != PlacedContent{decomposed});
    Space a, b;
    // Each new space has its own id, so the ids are made equal first; otherwise the spaces would
    // differ whatever their names.
    b.id = a.id;
    a.name = QStringLiteral("\u00C5");
    b.name = QStringLiteral("A\u030A");
    QCOMPARE(a, b);
    // Equivalence does not stretch to case: "a" and "A" remain different texts.
    QVERIFY((PlacedContent{PlacedText{QStringLiteral("a")}}) != (PlacedContent{PlacedText{QStringLiteral("A")}}));
}

// Presets are looked up by id with exact case, so "ocean" is found while the display name "Ocean"
// is not. The empty and absent ids give no preset either, which lets a caller pass an optional
// colour without testing it first.
void SpaceFileTest::folderGradients() {
    QCOMPARE(FolderGradient::presets().size(), 10);
    QCOMPARE(FolderGradient::presets().front().id, QStringLiteral("sunset"));
    QCOMPARE(FolderGradient::presets().back().end, 0x2B303Bu);
    const auto ocean = FolderGradient::preset(QStringLiteral("ocean"));
    QVERIFY(ocean);
    QCOMPARE(ocean->start, 0x1A6FB5u);
    QCOMPARE(ocean->end, 0x43C6E0u);
    QCOMPARE(ocean->name, QStringLiteral("Ocean"));
    QVERIFY(!FolderGradient::preset(QStringLiteral("Ocean")));
    QVERIFY(!FolderGradient::preset(QString()));
    QVERIFY(!FolderGradient::preset(std::nullopt));
}

QUILLORY_TEST_CORE_MAIN(SpaceFileTest)
#include "tst_space_file.moc"
