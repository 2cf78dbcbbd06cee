/*
 * Checks how cards are copied, carried over a pasteboard and pasted. A SpaceCardCopy is taken from
 * a selection together with the Markdown of its notes, goes through JSON, and is instantiated as
 * new placements with fresh ids under a given parent. The paste cases follow how references
 * between cards are mapped to the new ids, and what is dropped when a reference has no
 * counterpart. The last cases read ordinary pasteboard content, where files, links, text and
 * images compete for one result.
 */
#include "SpaceCards.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/space/MimePasteboard.h"
#include "model/space/SpaceClipboard.h"
#include "model/space/SystemPasteboard.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

using namespace quillory;
using namespace quillory::test;

namespace {

// Takes the id from the caller, so that a test can build the expected content after a paste and
// compare it whole.
PlacedContent file(const QUuid& id) { return PlacedContent{PlacedFile{id}}; }
PlacedContent note(const QUuid& id) { return PlacedContent{PlacedNote{id, NoteCardStyle::sticky}}; }

// The label is there for the paste test to find again on the pasted line.
Connector clipboardLine(ConnectorEnd start, ConnectorEnd end) {
    Connector c;
    c.start = std::move(start);
    c.end = std::move(end);
    c.label = QStringLiteral("label");
    return c;
}

// Keeps the order of the placements, which the selection test compares.
QList<QUuid> ids(const QList<SpacePlacement>& placements) {
    QList<QUuid> result;
    for (const SpacePlacement& p : placements) result.append(p.id);
    return result;
}

// Gathers the ids a paste must renew: those of the placements, of the stickies in them and of the
// connectors on boards. Ids of notes and files are left out, as the caller of a paste supplies
// those. Being a set, it shrinks when two ids coincide, so its size shows whether they are
// distinct.
QSet<QUuid> everyID(const QList<SpacePlacement>& placements) {
    QSet<QUuid> result;
    for (const SpacePlacement& p : placements) {
        result.insert(p.id);
        if (const auto* s = p.content.as<Sticky>()) result.insert(s->id);
        if (const auto* b = p.content.as<Board>())
            for (const Connector& c : b->connectors) result.insert(c.id);
    }
    return result;
}

// Qt writes TIFF through an image format plugin, so tiffBecomesPNG can pass only where that plugin
// is installed.
QByteArray redPixelTiff() {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return bytes;
}

}  // namespace

// The cards are mostly built with SpaceCards, whose add() returns the id of the new placement.
// Tests that change a card afterwards reach it by its position in the list.
class SpaceClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void encodingAlternatesIDsAndMarkdown();
    void decodingRefuses_data();
    void decodingRefuses();
    void fromSelectionTakesEverythingInside();
    void bounds();
    void pasteGivesFreshIDs();
    void pasteKeepsChildrenInPlace();
    void pasteDropsUnmappedCardsAndTheirInsides();
    void pasteDropsLinesToCardsLeftBehind();
    void pasteRefusesBrokenParents();
    void writeAndReadCards();
    void writeFailureLeavesThePasteboardContent();
    void read_data();
    void read();
    void tiffBecomesPNG();
};

// Notes are written as one flat array in which an id is followed by its text, so one note gives
// two elements.
void SpaceClipboardTest::encodingAlternatesIDsAndMarkdown() {
    SpaceCards cards;
    const QUuid noteID = QUuid::fromString(u"a0000000-0000-4000-8000-000000000001"_qs);
    cards.add(10, 20, 200, 100, std::nullopt, note(noteID));
    const SpaceCardCopy copy{cards.placements, {{noteID, u"# Plan\n"_qs}}};
    const QByteArray json = copy.encode().value();
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // The id was given in lower case and is written in upper case, unlike the text
    // QUuid::toString() gives.
    QCOMPARE(object.value(u"notes"_qs).toArray(), (QJsonArray{u"A0000000-0000-4000-8000-000000000001"_qs, u"# Plan\n"_qs}));
    QCOMPARE(object.value(u"placements"_qs).toArray().size(), 1);
    QCOMPARE(SpaceCardCopy::decode(json).value(), copy);

    // Keys in any order; a repeated note id: the later pair wins; empty arrays are an empty copy.
    const auto repeated = SpaceCardCopy::decode(
        R"({"notes": ["A0000000-0000-4000-8000-000000000001", "old", "a0000000-0000-4000-8000-000000000001", "new"], "placements": [], "x": 1})");
    // The two ids differ in case alone and parse to the same QUuid, so "new" replaces "old". The
    // unknown key "x" does no harm.
    QCOMPARE(repeated.value().notes, (QMap<QUuid, QString>{{noteID, u"new"_qs}}));
    const auto empty = SpaceCardCopy::decode(R"({"placements": [], "notes": []})");
    QCOMPARE(empty.value(), SpaceCardCopy{});
    // Without placements there is no rectangle at all, rather than an empty one.
    QVERIFY(!empty->bounds());
}

// Each row breaks one rule: the JSON is cut short, one of the two keys is absent, an id has no
// text after it, a text is a number, an id is too short, or a placement is malformed. One bad
// element refuses the whole copy.
void SpaceClipboardTest::decodingRefuses_data() {
    QTest::addColumn<QByteArray>("json");
    const QByteArray id = "\"A0000000-0000-4000-8000-000000000001\"";
    QTest::newRow("not JSON") << QByteArray("{");
    QTest::newRow("no notes") << QByteArray(R"({"placements": []})");
    QTest::newRow("no placements") << QByteArray(R"({"notes": []})");
    // An array of one element leaves the id without its text.
    QTest::newRow("odd notes") << QByteArray(R"({"placements": [], "notes": [)" + id + "]}");
    QTest::newRow("text not a string") << QByteArray(R"({"placements": [], "notes": [)" + id + ", 5]}");
    QTest::newRow("id not a UUID") << QByteArray(R"({"placements": [], "notes": ["A0000000", "x"]})");
    QTest::newRow("bad placement") << QByteArray(R"({"placements": [{"id": 1}], "notes": []})");
}

// The same bytes are refused both when decoded directly and when read from a pasteboard.
void SpaceClipboardTest::decodingRefuses() {
    QFETCH(QByteArray, json);
    QVERIFY(!SpaceCardCopy::decode(json));
    MimePasteboard pasteboard;
    pasteboard.setData(QString::fromUtf16(SpaceClipboard::cardsType), json);
    QVERIFY(!SpaceClipboard::readCards(pasteboard));
}

void SpaceClipboardTest::fromSelectionTakesEverythingInside() {
    SpaceCards cards;
    const QUuid noteA = uuid::random(), noteB = uuid::random();
    // Children listed before their folder, two levels deep.
    const QUuid outer = QUuid::fromString(u"10000000-0000-4000-8000-000000000001"_qs);
    // Both container ids are fixed up front because the children name them as parents before the
    // containers exist. SpaceCards::add() cannot take an id, so the two containers are put
    // together by hand below.
    const QUuid inner = QUuid::fromString(u"10000000-0000-4000-8000-000000000002"_qs);
    const QUuid deep = cards.add(0, 0, 10, 10, inner, note(noteA));
    const QUuid innerChild = cards.add(0, 0, 10, 10, outer, note(noteB));
    cards.add(0, 0, 10, 10, std::nullopt, note(noteA));  // not selected
    SpacePlacement innerFolder;
    innerFolder.id = inner;
    innerFolder.parentID = outer;
    innerFolder.content = boardContent();
    cards.placements.append(innerFolder);
    SpacePlacement outerFolder;
    outerFolder.id = outer;
    outerFolder.content = folderContent();
    cards.placements.append(outerFolder);
    const QUuid other = cards.add(0, 0, 10, 10);

    // Only note A is given, with a heading, whose Markdown is "# A" and a line break.
    const QList<Note> notes{{noteA, NoteDocument{{NoteBlock{NoteBlockKind::heading(1), {NoteRun{u"A"_qs, {}, {}}}}}}}};
    const SpaceCardCopy copy = SpaceCardCopy::fromSelection({outer}, cards.placements, notes);
    // The copy follows the order of the space's list, not that of the selection or the nesting.
    // The card "deep" is reached through inner, which is itself inside outer, although it stands
    // first in the list.
    QCOMPARE(ids(copy.placements), (QList{deep, innerChild, inner, outer}));
    QCOMPARE(copy.notes, (QMap<QUuid, QString>{{noteA, u"# A\n"_qs}}));  // note B is missing: copied without Markdown
    QVERIFY(!ids(copy.placements).contains(other));
}

void SpaceClipboardTest::bounds() {
    SpaceCards cards;
    const QUuid outside = cards.add(0, 0, 50, 50, std::nullopt, folderContent());
    const QUuid a = cards.add(100, 50, 200, 100, outside);  // its container is not copied: top level
    // A card without size still counts by its position. QRectF::united() would skip such a null
    // rectangle, and the left and bottom edges below would be lost.
    const QUuid box = cards.add(-20, 300, 0, 0, std::nullopt, folderContent());
    cards.add(5000, 5000, 10, 10, box);  // inside a copied folder: not counted
    SpaceCardCopy copy;
    for (const QUuid& id : {a, box}) copy.placements.append(cards[id]);
    // Left is -20 and bottom is 300, both from the empty box; top is 50 and right is 100 + 200 =
    // 300, from the other card. That makes 320 by 250.
    QCOMPARE(copy.bounds(), QRectF(-20, 50, 320, 250));
}

void SpaceClipboardTest::pasteGivesFreshIDs() {
    SpaceCards cards;
    const QUuid b = cards.add(0, 0, 500, 400, std::nullopt, boardContent());
    const QUuid s = cards.add(10, 10, 100, 100, b, stickyContent(u"hi"_qs));
    // Set after both cards exist, since the line needs the id of the sticky. The board was added
    // first and so is at position 0.
    cards.placements[0].content.as<Board>()->connectors = {clipboardLine(ConnectorEnd::attachedTo(s, ConnectorSide::left),
                                                                ConnectorEnd::freeAt(1, 2))};
    const SpaceCardCopy copy = SpaceCardCopy::fromSelection({b}, cards.placements, {});
    // The arguments are the parent for the top-level cards, the new ids for notes, the new ids for
    // files, and the offset in x and y. Neither map is needed here, as the copy holds no note or
    // file.
    const auto first = copy.instantiate(std::nullopt, {}, {}, 0, 0);
    const auto second = copy.instantiate(std::nullopt, {}, {}, 0, 0);
    QCOMPARE(first.size(), 2);
    // Two placements, the sticky's own id and the connector's id make four distinct ids.
    QCOMPARE(everyID(first).size(), 4);
    // A second paste of the same copy must not share an id with the first, or pasting twice would
    // leave two cards with one id.
    QVERIFY(!everyID(first).intersects(everyID(second)));
    QVERIFY(!everyID(first).intersects(everyID(cards.placements)));
    const Connector& pasted = first.at(0).content.as<Board>()->connectors.at(0);
    // The attached end has to follow the card: it now names the pasted sticky, with its side kept,
    // while the free end stays where it was.
    QCOMPARE(pasted.start, ConnectorEnd::attachedTo(first.at(1).id, ConnectorSide::left));
    QCOMPARE(pasted.end, ConnectorEnd::freeAt(1, 2));
    QCOMPARE(pasted.label, u"label"_qs);
    QCOMPARE(first.at(1).content.as<Sticky>()->text, u"hi"_qs);
}

// The offset moves just the top-level cards. A child's position is relative to its container, so
// shifting it too would move it twice.
void SpaceClipboardTest::pasteKeepsChildrenInPlace() {
    SpaceCards cards;
    const QUuid box = cards.add(100, 100, 400, 300, std::nullopt, folderContent());
    const QUuid child = cards.add(20, 30, 100, 50, box, stickyContent(u"x"_qs));
    cards.placements[1].pileID = uuid::random();
    cards.placements[1].pileIndex = 2;
    // An id that belongs to no card here: the parent is taken as given and not looked up in the
    // copy.
    const QUuid destination = uuid::random();
    const auto pasted = SpaceCardCopy::fromSelection({box}, cards.placements, {}).instantiate(destination, {}, {}, 5, -7);
    QCOMPARE(pasted.size(), 2);
    QCOMPARE(pasted.at(0).parentID, destination);
    // 100 + 5 = 105 and 100 - 7 = 93.
    QCOMPARE(QPointF(pasted.at(0).x, pasted.at(0).y), QPointF(105, 93));
    // The child hangs on the new box, not on the copied one or on the destination.
    QCOMPARE(pasted.at(1).parentID, pasted.at(0).id);
    QCOMPARE(QPointF(pasted.at(1).x, pasted.at(1).y), QPointF(20, 30));
    // The pile id is carried over unchanged, unlike the ids of the cards.
    QCOMPARE(pasted.at(1).pileID, cards[child].pileID);
    QCOMPARE(pasted.at(1).pileIndex, 2);
    QCOMPARE(pasted.at(1).width, 100.0);
}

// A note or file card is pasted when its id has an entry in the map given for its kind. Dropping a
// card drops what is inside it, at any depth.
void SpaceClipboardTest::pasteDropsUnmappedCardsAndTheirInsides() {
    SpaceCards cards;
    const QUuid noteID = uuid::random(), fileID = uuid::random(), missingFile = uuid::random();
    const QUuid newNote = uuid::random(), newFile = uuid::random();
    cards.add(0, 0, 10, 10, std::nullopt, note(noteID));
    cards.add(0, 0, 10, 10, std::nullopt, note(uuid::random()));  // its Markdown was missing
    cards.add(0, 0, 10, 10, std::nullopt, file(fileID));
    const QUuid lostFile = cards.add(0, 0, 10, 10, std::nullopt, file(missingFile));
    Folder f;
    SpacePlacement container;
    container.content = PlacedContent{f};
    container.parentID = lostFile;  // inside a card that is not pasted
    cards.placements.append(container);
    // Two levels below the lost file: its own parent is a proper folder, but that folder is
    // dropped, so this card goes too.
    cards.add(0, 0, 10, 10, container.id, stickyContent(u"inside"_qs));
    const QUuid text = cards.add(0, 0, 10, 10, std::nullopt, PlacedContent{PlacedText{u"t"_qs}});

    SpaceCardCopy copy{cards.placements, {}};
    const auto pasted = copy.instantiate(std::nullopt, {{noteID, newNote}}, {{fileID, newFile}}, 0, 0);
    // Of seven cards three remain: the mapped note, the mapped file and the text, which refers to
    // nothing that needs a map.
    QCOMPARE(pasted.size(), 3);
    QCOMPARE(pasted.at(0).content, note(newNote));
    QCOMPARE(pasted.at(1).content, file(newFile));
    QCOMPARE(pasted.at(2).content, cards[text].content);
    QCOMPARE(noteIDsOfPlacements(cards.placements).first(), noteID);
    // The ids are listed in the order of the cards. The file without a mapping is among them,
    // since this looks at the cards before a paste.
    QCOMPARE(fileIDsOfPlacements(cards.placements), (QList{fileID, missingFile}));
}

// A line is dropped when one of its ends is attached to a card that is not pasted, even if the
// other end could be mapped.
void SpaceClipboardTest::pasteDropsLinesToCardsLeftBehind() {
    SpaceCards cards;
    const QUuid b = cards.add(0, 0, 500, 400, std::nullopt, boardContent());
    const QUuid kept = cards.add(0, 0, 10, 10, b, stickyContent(u"a"_qs));
    // Stands beside the board and is not selected, so the first connector below has an end without
    // a counterpart in the copy.
    const QUuid behind = cards.add(0, 0, 10, 10, std::nullopt, stickyContent(u"b"_qs));
    cards.placements[0].content.as<Board>()->connectors = {
        clipboardLine(ConnectorEnd::attachedTo(kept), ConnectorEnd::attachedTo(behind)),
        clipboardLine(ConnectorEnd::freeAt(0, 0), ConnectorEnd::freeAt(5, 5)),
        clipboardLine(ConnectorEnd::freeAt(0, 0), ConnectorEnd::attachedTo(kept, ConnectorSide::top)),
    };
    const auto pasted = SpaceCardCopy::fromSelection({b}, cards.placements, {}).instantiate(std::nullopt, {}, {}, 0, 0);
    const auto connectors = pasted.at(0).content.as<Board>()->connectors;
    // The two remaining lines keep their order: the free one first, then the one attached to the
    // kept card, now under its new id.
    QCOMPARE(connectors.size(), 2);
    QCOMPARE(connectors.at(0).end, ConnectorEnd::freeAt(5, 5));
    QCOMPARE(connectors.at(1).end, ConnectorEnd::attachedTo(pasted.at(1).id, ConnectorSide::top));
}

void SpaceClipboardTest::pasteRefusesBrokenParents() {
    SpaceCards cards;
    // A parent loop, with a card inside it.
    const QUuid loopA = cards.addParentLoop();
    // Following the parents from here goes round between the two folders and never reaches the top
    // level, so the paste must notice the loop instead of walking on.
    cards.add(0, 0, 10, 10, loopA, stickyContent(u"in the loop"_qs));
    // A card inside a card that is no container.
    const QUuid text = cards.add(0, 0, 10, 10, std::nullopt, PlacedContent{PlacedText{u"t"_qs}});
    // A text card is no container, so this card is dropped while the text itself is pasted.
    cards.add(0, 0, 10, 10, text, stickyContent(u"inside text"_qs));
    // A repeated id: the first is pasted once.
    const QUuid twice = cards.add(1, 1, 10, 10, std::nullopt, stickyContent(u"first"_qs));
    // A copy rather than a reference, because the append below may move the list's storage. It
    // keeps the id, which makes the repeat.
    SpacePlacement repeat = cards[twice];
    repeat.content = stickyContent(u"second"_qs);
    cards.placements.append(repeat);

    const auto pasted = SpaceCardCopy{cards.placements, {}}.instantiate(std::nullopt, {}, {}, 0, 0);
    // Seven cards go in and two come out: the text card and the first of the two that share an id.
    QCOMPARE(pasted.size(), 2);
    QCOMPARE(pasted.at(0).content, cards[text].content);
    QCOMPARE(pasted.at(1).content.as<Sticky>()->text, u"first"_qs);
}

void SpaceClipboardTest::writeAndReadCards() {
    SpaceCards cards;
    const QUuid noteID = uuid::random();
    // The fraction in x has to survive the way through JSON, as the copies are compared whole.
    cards.add(1.5, 2, 300, 200, std::nullopt, note(noteID));
    const SpaceCardCopy copy{cards.placements, {{noteID, u"Text\n"_qs}}};

    MimePasteboard memory;
    // Older content that writing must clear: afterwards the format list holds the cards type
    // alone.
    memory.setData(u"text/plain"_qs, "old");
    QVERIFY(SpaceClipboard::writeCards(memory, copy));
    QCOMPARE(memory.mimeData().formats(), QStringList{u"com.quillory.cards"_qs});
    QCOMPARE(SpaceClipboard::readCards(memory), copy);

    SystemPasteboard system;
    QVERIFY(SpaceClipboard::writeCards(system, copy));
    QCOMPARE(SpaceClipboard::readCards(system), copy);
    // Cards do not count as ordinary content, so a caller that wants them has to ask for them with
    // readCards().
    QVERIFY(!SpaceClipboard::read(system));
    system.clearContents();
    QVERIFY(!SpaceClipboard::readCards(system));
}

void SpaceClipboardTest::writeFailureLeavesThePasteboardContent() {
    SpaceCards cards;
    // JSON has no way to write a NaN, so this position makes the encoding fail.
    cards.add(std::numeric_limits<double>::quiet_NaN(), 0);
    MimePasteboard pasteboard;
    pasteboard.mimeData().setText(u"kept"_qs);
    QVERIFY(!SpaceClipboard::writeCards(pasteboard, SpaceCardCopy{cards.placements, {}}));
    // The old text is still there, so the encoding has to succeed before the pasteboard is
    // cleared.
    QCOMPARE(pasteboard.string(), u"kept"_qs);
}

// The rows together fix an order of preference: file URLs first, then a web URL object, then text
// that is not blank, and the image last. Text is trimmed before it is judged, and becomes a link
// only when it is a web address with its scheme.
void SpaceClipboardTest::read_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<std::optional<SpaceClipboard::Content>>("expected");
    using Content = SpaceClipboard::Content;
    const QString longText = QString(25000, u'a');
    const QList<QUrl> none;
    // The web URL between the two files is left out, and the text is ignored.
    QTest::newRow("file URL and text") << QList<QUrl>{QUrl::fromLocalFile(u"/tmp/a b.png"_qs), QUrl(u"https://x.com"_qs),
                                                      QUrl::fromLocalFile(u"/tmp/c"_qs)}
                                       << u"text"_qs << QByteArray()
                                       << std::optional(Content{Content::Files{{Url::fromLocalFile(u"/tmp/a b.png"_qs),
                                                                                Url::fromLocalFile(u"/tmp/c"_qs)}}});
    // The mail address is passed over and the first web URL is taken.
    QTest::newRow("web URL object") << QList<QUrl>{QUrl(u"mailto:a@b.c"_qs), QUrl(u"https://x.com/p"_qs)} << u"text"_qs
                                    << QByteArray() << std::optional(Content{Content::Link{*Url::parse(u"https://x.com/p"_qs)}});
    QTest::newRow("address with spaces around") << none << u" https://x.com "_qs << QByteArray()
                                                << std::optional(Content{Content::Link{*Url::parse(u"https://x.com"_qs)}});
    // Without a scheme this stays text, although it could be read as a host.
    QTest::newRow("bare host") << none << u"example.com"_qs << QByteArray()
                               << std::optional(Content{Content::Text{u"example.com"_qs}});
    QTest::newRow("other scheme") << none << u"ftp://x.com"_qs << QByteArray()
                                  << std::optional(Content{Content::Text{u"ftp://x.com"_qs}});
    QTest::newRow("text is trimmed") << none << u"\n  two words \n"_qs << QByteArray("png")
                                     << std::optional(Content{Content::Text{u"two words"_qs}});
    // 25000 characters are cut to the first 20000.
    QTest::newRow("long text") << none << longText << QByteArray() << std::optional(Content{Content::Text{longText.left(20000)}});
    // Blank text gives way to the image. The bytes are handed on as they are, so they need not be
    // a real PNG here.
    QTest::newRow("white space and an image") << none << u" \n\t"_qs << QByteArray("png")
                                              << std::optional(Content{Content::Image{"png"}});
    QTest::newRow("only white space") << none << u" \n\t"_qs << QByteArray() << std::optional<Content>();
    QTest::newRow("empty") << none << QString() << QByteArray() << std::optional<Content>();
}

void SpaceClipboardTest::read() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QByteArray, png);
    QFETCH(std::optional<SpaceClipboard::Content>, expected);
    MimePasteboard pasteboard;
    if (!urls.isEmpty()) pasteboard.mimeData().setUrls(urls);
    // A null string stands for no text on the pasteboard, as in the "empty" row; blank text is
    // still set.
    if (!text.isNull()) pasteboard.mimeData().setText(text);
    if (!png.isEmpty()) pasteboard.setData(u"image/png"_qs, png);
    QVERIFY(SpaceClipboard::read(pasteboard) == expected);
}

// An image in another format is decoded and encoded again as PNG. The signature shows the new
// format, the pixel that the colour came through.
void SpaceClipboardTest::tiffBecomesPNG() {
    MimePasteboard pasteboard;
    pasteboard.setData(u"image/tiff"_qs, redPixelTiff());
    const auto png = pngDataFromPasteboard(pasteboard);
    QVERIFY(png && png->startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(*png).pixelColor(0, 0), QColor(Qt::red));

    MimePasteboard unreadable;
    unreadable.setData(u"image/tiff"_qs, "not an image");
    // Bytes that cannot be decoded give no result, rather than being passed on under the wrong
    // type.
    QVERIFY(!pngDataFromPasteboard(unreadable));

    // An image Qt holds as an image object counts as PNG data.
    MimePasteboard qtImage;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    qtImage.mimeData().setImageData(image);
    // Naming the format makes the decoding fail for bytes that are not PNG, so this checks the
    // encoding as well as the colour.
    QCOMPARE(QImage::fromData(pngDataFromPasteboard(qtImage).value(), "PNG").pixelColor(1, 1), QColor(Qt::blue));
}

QUILLORY_TEST_MAIN(SpaceClipboardTest)
#include "tst_space_clipboard.moc"
