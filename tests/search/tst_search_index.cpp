/*
 * Checks the path from spaces and their cards to search entries, and the parts around it: text
 * folding, recent cards, reveal requests and the text of PDFs. The helpers at the top make
 * placements, notes and file records, and build() passes them with the shared note, file and PDF
 * tables to buildSearchEntries. The ids of those notes and files are drawn once per run, so a
 * placement made in a test finds its record although the tables are built afresh on each call.
 * Work that comes back as a future goes through await, which limits the wait.
 */
#include "../storage/MediaFixtures.h"
#include "canvas/SpaceRevealRequest.h"
#include "model/Url.h"
#include "model/Uuid.h"
#include "search/RecentCards.h"
#include "search/SearchEntry.h"
#include "search/SearchPool.h"
#include "model/SearchFolding.h"
#include "storage/FileAssetStorage.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "support/TestMetaTypes.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <latch>
#include <memory>

using namespace quillory;

// Lets a data table carry an optional as a column; an empty one there means that the placement
// gives no entry. The macro specialises a Qt template, so it stands outside the namespaces and
// before the column is first used.
Q_DECLARE_METATYPE(std::optional<quillory::CardSearchText>)

namespace {

// Leaves the id as SpacePlacement's default makes it. The tests use these ids as parent links and
// to find entries, so they count on two placements made here having different ids.
template <class Content>
SpacePlacement card(Content content, std::optional<QUuid> parent = std::nullopt) {
    SpacePlacement placement;
    placement.content.value = std::move(content);
    placement.width = 200;
    placement.height = 120;
    placement.parentID = parent;
    return placement;
}

// Empty text adds no run at all, so image and table blocks have an empty run list rather than one
// run without characters.
NoteBlock block(NoteBlockKind kind, const QString& text = {}) {
    NoteBlock result{std::move(kind), {}};
    if (!text.isEmpty()) result.runs.append(NoteRun{text, {}, {}});
    return result;
}

// Without a second argument usesMarkdown stays unset, which is not the same as false; the plain
// sticky rows below run with it unset.
Sticky sticky(const QString& text, std::optional<bool> markdown = std::nullopt) {
    Sticky value;
    value.text = text;
    value.usesMarkdown = markdown;
    return value;
}

FileAsset asset(const QUuid& id, const QString& name, QStringView type) {
    FileAsset record;
    record.id = id;
    record.originalName = name;
    record.contentType = type.toString();
    return record;
}

Folder folder(const QString& name) {
    Folder value;
    value.name = name;
    return value;
}

Board board(const QString& name) {
    Board value;
    value.name = name;
    return value;
}

// Globals of one source file are initialised from top to bottom, and pdfTexts below takes
// pdfWithText as a key, so these ids must stay above it.
const QUuid planNote = uuid::random();
const QUuid imageNote = uuid::random();
const QUuid pdfFile = uuid::random();
const QUuid pdfWithText = uuid::random();
const QUuid movieFile = uuid::random();
const QUuid photoFile = uuid::random();

// The plan note has a heading for the title and a paragraph and a table for the body; the image
// note has no text at all, which brings out the placeholder title.
QHash<QUuid, Note> indexLibrary() {
    NoteTable table;
    table.header = {QStringLiteral("a"), QStringLiteral("b")};
    table.rows = {{QStringLiteral("1"), QStringLiteral("2")}};
    NoteDocument plan{{block(NoteBlockKind::heading(1), QStringLiteral("Plan")),
                       block(NoteBlockKind::paragraph(), QStringLiteral("milk")), block(NoteBlockKind::table(table))}};
    NoteDocument image{{block(NoteBlockKind::image(uuid::random()))}};
    return {{planNote, Note{planNote, plan}}, {imageNote, Note{imageNote, image}}};
}

// The names keep their extensions, so the expected titles show that it is dropped: "Report.pdf" is
// found as "Report".
QHash<QUuid, FileAsset> fileRecords() {
    return {{pdfFile, asset(pdfFile, QStringLiteral("Report.pdf"), contenttypes::pdf)},
            {pdfWithText, asset(pdfWithText, QStringLiteral("Paper.pdf"), contenttypes::pdf)},
            {movieFile, asset(movieFile, QStringLiteral("Trip.mov"), contenttypes::quickTimeMovie)},
            {photoFile, asset(photoFile, QStringLiteral("Beach.png"), contenttypes::png)}};
}

// Holds text for one of the two PDFs only; the other one, pdfFile, is the case of a PDF whose body
// stays empty.
const QHash<QUuid, QString> pdfTexts{{pdfWithText, QStringLiteral("Abstract\nFindings")}};

// With foldNow false the searchable fields stay empty, which is the input that foldSearchEntries
// needs.
QList<SearchEntry> build(const SearchSpaces& spaces, bool foldNow = true) {
    return buildSearchEntries(spaces, indexLibrary(), fileRecords(), pdfTexts, foldNow);
}

// Draws a new id on each call, so a test that compares ids has to keep the entry it was given.
SpaceEntry spaceEntry(const QString& name, std::optional<QString> icon = std::nullopt) {
    return SpaceEntry{uuid::random(), name, QStringLiteral("space.json"), std::move(icon), std::nullopt};
}

// Waits with the event loop running, so work posted back to this thread can go on meanwhile.
template <class T>
T await(QFuture<T> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, test::processWait)) {
        // qFail records the failure but does not leave the test that called. Returning an empty
        // value here avoids result(), which would block for as long as the future is unfinished.
        QTest::qFail("the future did not finish", __FILE__, __LINE__);
        return T();
    }
    return future.result();
}

}  // namespace

// A slot whose name ends in _data fills the table for the slot named before it, which Qt Test then
// runs once for each row. The tests share only constants, so they do not depend on their order.
class SearchIndexTest : public QObject {
    Q_OBJECT

private slots:
    // --- Folding ---

    void folding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("folded");
        QTest::newRow("accent and case") << QStringLiteral("Café Noir") << QByteArray("cafe noir");
        QTest::newRow("capitals") << QStringLiteral("CAFE") << QByteArray("cafe");
        QTest::newRow("decomposed accent") << QStringLiteral("Cafe\u0301") << QByteArray("cafe");
        // A text made of marks alone folds to nothing, so a text that is not empty can still have
        // an empty folded form.
        QTest::newRow("lone combining accent") << QStringLiteral("\u0301") << QByteArray();
        QTest::newRow("sharp s becomes ss") << QStringLiteral("Straße") << QByteArray("strasse");
        QTest::newRow("ligature fi splits") << QStringLiteral("\uFB01le") << QByteArray("file");
        QTest::newRow("dotted capital I loses its dot") << QStringLiteral("İstanbul") << QByteArray("istanbul");
        // Unicode gives this letter no decomposition into o and a mark, so only its case changes
        // and it does not match a plain "o".
        QTest::newRow("o with stroke has no mark to drop") << QStringLiteral("Øre") << QStringLiteral("øre").toUtf8();
        // Three separate jamo go in and one syllable comes out, so the expected value is the three
        // UTF-8 bytes of a single character.
        QTest::newRow("Hangul recomposes") << QStringLiteral("\u1112\u1161\u11AB") << QStringLiteral("\uD55C").toUtf8();
        QTest::newRow("emoji kept") << QStringLiteral("Go 🚀") << QStringLiteral("go 🚀").toUtf8();
        QTest::newRow("line breaks kept") << QStringLiteral("A\r\nB\u2028C") << QStringLiteral("a\r\nb\u2028c").toUtf8();
    }
    void folding() {
        QFETCH(QString, text);
        QFETCH(QByteArray, folded);
        QCOMPARE(searchFolded(text), folded);
        // The offset form gives the very same bytes, one source offset per byte.
        const FoldedText mapped = searchFoldedWithOffsets(text);
        QCOMPARE(mapped.bytes, folded);
        QCOMPARE(mapped.sourceOffsets.size(), folded.size());
        // The output is NFC.
        const QString decoded = QString::fromUtf8(folded);
        // Normalising again must change nothing. Texts that differ only in how their accents or
        // syllables are composed can therefore be compared byte by byte.
        QCOMPARE(decoded.normalized(QString::NormalizationForm_C), decoded);
    }

    void equalTextsFoldEqual() { QCOMPARE(searchFolded(u"CAFE"), searchFolded(u"Café")); }

    void offsetMapPointsAtSourceCharacters() {
        // Source offsets count UTF-16 units: ß is at 4, the rocket takes 7 and 8, "Cafe" starts at
        // 10, its accent is at 14 and "!" at 15. Folded offsets count UTF-8 bytes: "ss" is at 4
        // and 5, the rocket at 8 to 11, "cafe" at 13 to 16 and "!" at 17.
        const QString text = QStringLiteral("Straße 🚀 Cafe\u0301!");
        const FoldedText folded = searchFoldedWithOffsets(text);
        QCOMPARE(folded.bytes, QStringLiteral("strasse 🚀 cafe!").toUtf8());
        // Both bytes of "ss" come from "ß".
        QCOMPARE(folded.sourceOffsets[4], 4);
        QCOMPARE(folded.sourceOffsets[5], 4);
        // The rocket's four bytes map to its surrogate pair's start.
        const qsizetype rocket = folded.bytes.indexOf("\xF0\x9F\x9A\x80");
        for (int i = 0; i < 4; ++i) QCOMPARE(folded.sourceOffsets[rocket + i], 7);
        // "cafe" spans the decomposed accent in the source.
        const qsizetype cafe = folded.bytes.indexOf("cafe");
        // The end of the range is exclusive. The match covers bytes 13 to 16, and the byte after
        // it, "!", comes from unit 15, so the range 10 to 15 takes in the accent at 14 although no
        // folded byte stands for it.
        QCOMPARE(folded.sourceRange(cafe, 4, text.size()), std::make_pair(qsizetype(10), qsizetype(15)));
        // A match inside "ss" covers the whole "ß".
        QCOMPARE(folded.sourceRange(5, 1, text.size()), std::make_pair(qsizetype(4), qsizetype(5)));
    }

    // --- Spaces ---

    void spaceWithoutCards() {
        const SpaceEntry index = spaceEntry(QStringLiteral("Garden"), QStringLiteral("leaf"));
        Space space;
        space.id = index.id;
        // The index and the space carry different names, so the checks on title and spaceName show
        // which one counts: the one from the index.
        space.name = QStringLiteral("Name inside the file");
        const QList<SearchEntry> entries = build({{index, space}});
        QCOMPARE(entries.size(), 1);
        const SearchEntry& entry = entries.first();
        QCOMPARE(entry.kind, SearchEntry::Kind::space);
        QCOMPARE(entry.id, index.id);
        QCOMPARE(entry.spaceID, index.id);
        QCOMPARE(entry.title, QStringLiteral("Garden"));
        QCOMPARE(entry.spaceName, QStringLiteral("Garden"));
        QCOMPARE(entry.symbol, QStringLiteral("leaf"));
        QVERIFY(entry.body.isEmpty());
        QVERIFY(entry.containerPath.isEmpty());
        QVERIFY(entry.containerNames.isEmpty());
        QVERIFY(!entry.placementID && !entry.noteID && !entry.placement);
        QCOMPARE(entry.searchableTitle, QByteArray("garden"));
        QVERIFY(entry.searchableBody.isEmpty());
    }

    void spaceSymbol_data() {
        QTest::addColumn<std::optional<QString>>("icon");
        QTest::addColumn<QString>("symbol");
        // A missing icon and one outside the known choices both end at the same default symbol.
        QTest::newRow("no icon") << std::optional<QString>() << QStringLiteral("square.3.layers.3d");
        QTest::newRow("unknown icon") << std::optional<QString>(QStringLiteral("rocket")) << QStringLiteral("square.3.layers.3d");
        QTest::newRow("one of the choices") << std::optional<QString>(QStringLiteral("globe")) << QStringLiteral("globe");
    }
    void spaceSymbol() {
        QFETCH(std::optional<QString>, icon);
        QFETCH(QString, symbol);
        QCOMPARE(build({{spaceEntry(QStringLiteral("S"), icon), Space{}}}).first().symbol, symbol);
    }

    // --- Cards ---

    void cardEntry_data() {
        QTest::addColumn<SpacePlacement>("placement");
        QTest::addColumn<std::optional<CardSearchText>>("expected");
        using Text = std::optional<CardSearchText>;
        const auto text = [](const char* title, const char* body, const char* symbol) {
            return Text(CardSearchText{QString::fromUtf8(title), QString::fromUtf8(body), QString::fromUtf8(symbol)});
        };
        // The heading becomes the title and the other blocks the body, joined by line breaks. The
        // table adds a line for its header and one for its row, with a space between cells: "a b",
        // then "1 2".
        QTest::newRow("note: heading, paragraph, table") << card(PlacedNote{planNote}) << text("Plan", "milk\na b\n1 2", "note.text");
        QTest::newRow("note as sticky") << card(PlacedNote{planNote, NoteCardStyle::sticky}) << text("Plan", "milk\na b\n1 2", "note.text");
        QTest::newRow("image-only note") << card(PlacedNote{imageNote}) << text("Untitled Note", "", "note.text");
        // The random id is not in indexLibrary(), and a note that cannot be looked up gives no
        // entry rather than an untitled one.
        QTest::newRow("note not loaded") << card(PlacedNote{uuid::random()}) << Text();
        QTest::newRow("plain sticky") << card(sticky(QStringLiteral("Buy milk\nand eggs"))) << text("Buy milk", "and eggs", "note");
        QTest::newRow("empty sticky") << card(sticky(QString())) << text("Sticky", "", "note");
        // The title ends at the first line feed that does not follow a carriage return. Here the
        // pair at 3 and 4 is passed over and the line feed at 8 splits, so the title itself holds
        // a line break.
        QTest::newRow("CR LF does not split a plain sticky")
            << card(sticky(QStringLiteral("one\r\ntwo\nthree"))) << text("one\r\ntwo", "three", "note");
        // Only the one line feed that ends the title is taken away; the second stays as the first
        // character of the body.
        QTest::newRow("empty lines stay")
            << card(sticky(QStringLiteral("Title\n\nafter"))) << text("Title", "\nafter", "note");
        // The Markdown is read before the text is split: the heading and bold marks are gone, and
        // so is the blank line between the blocks.
        QTest::newRow("markdown sticky")
            << card(sticky(QStringLiteral("# Groceries\n\n**milk**"), true)) << text("Groceries", "milk", "note");
        // Empty content is treated differently by kind: a shape without text gives no entry, an
        // empty sticky gets the title "Sticky", and a folder without a name keeps an entry with an
        // empty title.
        QTest::newRow("empty shape") << card(DiagramShape{}) << Text();
        QTest::newRow("shape with text")
            << card(DiagramShape{DiagramShapeKind::ellipse, QStringLiteral("Start"), {}}) << text("Start", "", "square.on.circle");
        QTest::newRow("folder with empty name") << card(folder(QString())) << text("", "", "folder");
        QTest::newRow("board") << card(board(QStringLiteral("Plans"))) << text("Plans", "", "square.grid.2x2");
        QTest::newRow("free text") << card(PlacedText{QStringLiteral("Hello")}) << text("Hello", "", "textformat");
        QTest::newRow("pdf without text") << card(PlacedFile{pdfFile}) << text("Report", "", "doc.richtext");
        QTest::newRow("pdf with text") << card(PlacedFile{pdfWithText}) << text("Paper", "Abstract\nFindings", "doc.richtext");
        QTest::newRow("video") << card(PlacedFile{movieFile}) << text("Trip", "", "play.rectangle");
        QTest::newRow("picture") << card(PlacedFile{photoFile}) << text("Beach", "", "photo");
        QTest::newRow("file without record") << card(PlacedFile{uuid::random()}) << Text();
        // The parse result is dereferenced at once, so a row added here needs an address that
        // Url::parse accepts.
        const auto url = [](const char* text) { return PlacedLink{*Url::parse(QString::fromUtf8(text))}; };
        QTest::newRow("link")
            << card(url("https://www.example.com/a?b=1"))
            << text("www.example.com", "https://www.example.com/a?b=1", "link");
        QTest::newRow("link host stays encoded")
            << card(url("https://xn--caf-dma.example/menu")) << text("xn--caf-dma.example", "https://xn--caf-dma.example/menu", "link");
        // With no host to show, the whole address serves as the title as well as the body.
        QTest::newRow("link without host") << card(url("mailto:me@example.com")) << text("mailto:me@example.com", "mailto:me@example.com", "link");
    }
    void cardEntry() {
        QFETCH(SpacePlacement, placement);
        QFETCH(std::optional<CardSearchText>, expected);
        const auto found = cardSearchEntry(placement, indexLibrary(), fileRecords(), pdfTexts);
        // Compared first because QCOMPARE leaves the test on a mismatch: past the next line both
        // optionals are known to hold a value, and found can be dereferenced.
        QCOMPARE(found.has_value(), expected.has_value());
        if (!expected) return;
        QCOMPARE(found->title, expected->title);
        QCOMPARE(found->body, expected->body);
        QCOMPARE(found->symbol, expected->symbol);
    }

    void cardsFollowTheirSpaceInOrder() {
        const SpaceEntry first = spaceEntry(QStringLiteral("Home"));
        const SpaceEntry second = spaceEntry(QStringLiteral("Work"));
        Space home;
        home.placements = {card(PlacedNote{planNote}), card(DiagramShape{}), card(PlacedText{QStringLiteral("Café")})};
        Space work;
        work.placements = {card(folder(QStringLiteral("Archive")))};
        const QList<SearchEntry> entries = build({{first, home}, {second, work}}, false);
        // Two spaces and three cards make five.
        QCOMPARE(entries.size(), 5);  // the empty shape has none
        QCOMPARE(entries[0].id, first.id);
        QCOMPARE(entries[1].id, home.placements[0].id);
        // The space's own entry moves the cards back by one and the skipped shape moves them
        // forward by one, so the third placement is again at index 2.
        QCOMPARE(entries[2].id, home.placements[2].id);
        QCOMPARE(entries[3].id, second.id);
        QCOMPARE(entries[4].id, work.placements[0].id);

        const SearchEntry& note = entries[1];
        QCOMPARE(note.kind, SearchEntry::Kind::card);
        QCOMPARE(note.placementID, std::optional(home.placements[0].id));
        QCOMPARE(note.noteID, std::optional(planNote));
        // The entry carries the whole placement, not only its id, and must hold it unchanged.
        QCOMPARE(note.placement, std::optional(home.placements[0]));
        QCOMPARE(note.spaceID, first.id);
        QCOMPARE(note.spaceName, QStringLiteral("Home"));
        QVERIFY(!entries[2].noteID);
        // Nothing is folded without foldNow.
        for (const SearchEntry& entry : entries) QVERIFY(entry.searchableTitle.isEmpty() && entry.searchableBody.isEmpty());
        const QList<SearchEntry> folded = build({{first, home}}, true);
        QCOMPARE(folded[2].searchableTitle, QByteArray("cafe"));
        QCOMPARE(folded[1].searchableBody.bytes(), QByteArray("milk\na b\n1 2"));
    }

    // A container path runs from the outermost container to the direct parent and leaves out the
    // card itself. The placements below cover nesting, a parent that is a note, a loop, a missing
    // name, a missing parent and an id used twice.
    void containers() {
        SpacePlacement plans = card(board(QStringLiteral("Plans")));
        SpacePlacement trips = card(folder(QStringLiteral("Trips")), plans.id);
        SpacePlacement inTrips = card(PlacedText{QStringLiteral("Rome")}, trips.id);
        SpacePlacement noteParent = card(PlacedNote{planNote});
        SpacePlacement underNote = card(PlacedText{QStringLiteral("under a note")}, noteParent.id);
        SpacePlacement loopA = card(folder(QStringLiteral("A")));
        SpacePlacement loopB = card(folder(QStringLiteral("B")), loopA.id);
        // Closes the loop once both ids exist. From inLoop the walk goes to A, then B, and would
        // reach A again; it has to stop there, which gives the path B, A.
        loopA.parentID = loopB.id;
        SpacePlacement inLoop = card(PlacedText{QStringLiteral("looped")}, loopA.id);
        SpacePlacement unnamed = card(folder(QString()));
        // The parent id belongs to no placement, so the walk ends at Lost, and Lost alone is the
        // path of the card inside it.
        SpacePlacement lost = card(folder(QStringLiteral("Lost")), uuid::random());
        SpacePlacement inLost = card(PlacedText{QStringLiteral("lost")}, lost.id);
        SpacePlacement inUnnamed = card(PlacedText{QStringLiteral("unnamed")}, unnamed.id);
        // A second placement with Trips' id does not take its place.
        SpacePlacement twin = card(board(QStringLiteral("Twin")));
        // The twin comes last in the list. If a later placement replaced an earlier one with the
        // same id, the container of inTrips would be named "Twin" instead of "Trips".
        twin.id = trips.id;

        Space space;
        space.placements = {plans, trips, inTrips, noteParent, underNote, loopA, loopB, inLoop,
                            unnamed, lost, inLost, inUnnamed, twin};
        const QList<SearchEntry> entries = build({{spaceEntry(QStringLiteral("S")), space}});
        // Takes the first entry with the id and dereferences it without a check, so it may only be
        // asked for placements that do give an entry.
        const auto entryFor = [&](const SpacePlacement& placement) {
            return *std::ranges::find(entries, placement.id, &SearchEntry::id);
        };
        QCOMPARE(entryFor(inTrips).containerPath, (QList<QUuid>{plans.id, trips.id}));
        QCOMPARE(entryFor(inTrips).containerNames, (QStringList{"Plans", "Trips"}));
        QVERIFY(entryFor(plans).containerPath.isEmpty());
        // A note can be a parent, but it has no container name of its own, so the general name
        // "Folder" is used.
        QCOMPARE(entryFor(underNote).containerNames, QStringList{"Folder"});
        QCOMPARE(entryFor(inLoop).containerPath, (QList<QUuid>{loopB.id, loopA.id}));
        QCOMPARE(entryFor(inLoop).containerNames, (QStringList{"B", "A"}));
        QCOMPARE(entryFor(inLost).containerPath, QList<QUuid>{lost.id});
        // A folder whose name is empty keeps the empty name; the fallback "Folder" is not used for
        // it.
        QCOMPARE(entryFor(inUnnamed).containerNames, QStringList{QString()});
    }

    // --- Folding a built list ---

    void foldingRunsInTheBackgroundAndKeepsTheEntries() {
        Space space;
        for (int i = 0; i < 30; ++i) space.placements.append(card(PlacedText{QStringLiteral("Card %1 Café").arg(i)}));
        space.placements.append(card(PlacedNote{planNote}));
        const QList<SearchEntry> unfolded = build({{spaceEntry(QStringLiteral("Ünïcode")), space}}, false);

        // With every worker of the search's pool held, a fold done on the calling thread would be over
        // when the call returns; one handed to the pool cannot even have started.
        QThreadPool* pool = searchPool();
        const int workers = pool->maxThreadCount();
        // Shared, so that no worker outlives what it waits on.
        auto started = std::make_shared<std::latch>(workers);
        auto release = std::make_shared<std::latch>(1);
        for (int i = 0; i < workers; ++i) {
            pool->start([started, release] {
                started->count_down();
                release->wait();
            });
        }
        // Goes on only when each worker is inside its blocking task. Without this wait a worker
        // could still be free to take up the fold, and the check would depend on timing.
        started->wait();
        QFuture<QList<SearchEntry>> folding = foldSearchEntries(unfolded);
        // Read while the workers are still held, but checked only after they are released: a
        // failing QVERIFY returns at once, and before the release it would leave the pool's
        // threads blocked.
        const bool finishedAtReturn = folding.isFinished();
        release->count_down();
        QVERIFY(!finishedAtReturn);

        const QList<SearchEntry> folded = await(folding);
        QCOMPARE(folded.size(), unfolded.size());
        for (qsizetype i = 0; i < folded.size(); ++i) {
            // Starts from the unfolded entry and changes just the two searchable fields, so
            // comparing whole entries also shows that nothing else changed and that the order was
            // kept.
            SearchEntry expected = unfolded[i];
            expected.searchableTitle = searchFolded(expected.title);
            expected.searchableBody = searchFolded(expected.body.text());
            QCOMPARE(folded[i], expected);
        }
        QCOMPARE(folded.first().searchableTitle, QByteArray("unicode"));
        QCOMPARE(folded.last().searchableBody.bytes(), QByteArray("milk\na b\n1 2"));
    }

    // --- Recent cards ---

    void addingRecentCard_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString x = QStringLiteral("00000000-0000-4000-8000-0000000000AA");
        // Pads the number to twelve digits, so 1 ends in 000000000001 and each piece has the form
        // of a UUID.
        const auto ids = [](int count) {
            QStringList list;
            for (int i = 1; i <= count; ++i) list.append(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0')));
            return list;
        };
        QTest::newRow("moved to the front") << QStringLiteral("A,B,%1,C").arg(x) << QStringLiteral("%1,A,B,C").arg(x);
        QTest::newRow("empty text") << QString() << x;
        QTest::newRow("empty pieces dropped") << QStringLiteral(",,A,") << QStringLiteral("%1,A").arg(x);
        // The list holds at most eight ids. With eight stored, the new one goes in front, 1 to 7
        // follow and 8, the last and so the oldest, is dropped.
        QTest::newRow("ninth drops the oldest") << ids(8).join(u',') << (QStringList{x} + ids(7)).join(u',');
        QTest::newRow("lower-case twin dropped") << QStringLiteral("A,%1,B").arg(x.toLower()) << QStringLiteral("%1,A,B").arg(x);
        // Adding does not trim, change case or check that a piece is a UUID; unusable pieces are
        // passed over only when the list is resolved.
        QTest::newRow("pieces kept as written") << QStringLiteral(" A,b ") << QStringLiteral("%1, A,b ").arg(x);
    }
    void addingRecentCard() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(recentCardIDsAdding(QUuid(QStringLiteral("00000000-0000-4000-8000-0000000000AA")), stored), expected);
    }

    void resolvingRecentCards() {
        Space space;
        for (int i = 0; i < 5; ++i) space.placements.append(card(PlacedText{QStringLiteral("Card %1").arg(i)}));
        const SpaceEntry index = spaceEntry(QStringLiteral("S"));
        const QList<SearchEntry> entries = build({{index, space}});
        const auto id = [&](int i) { return uuid::text(space.placements[i].id); };

        // With a limit of 3 the list gives cards 3, 1 and 0. The pieces skipped in between do not
        // use up the limit, or card 0 would not be reached.
        const QStringList pieces{id(3), QStringLiteral("garbage"), uuid::text(uuid::random()), id(1).toLower(),
                                 uuid::text(index.id), id(3), id(0), id(2)};
        const QList<SearchEntry> recents = recentEntries(pieces.join(u','), entries, 3);
        QCOMPARE(recents.size(), 3);
        // Order of the list; unknown ids, non-UUIDs and the space's id skipped; case ignored;
        // the card named twice comes once.
        QCOMPARE(recents[0].id, space.placements[3].id);
        QCOMPARE(recents[1].id, space.placements[1].id);
        QCOMPARE(recents[2].id, space.placements[0].id);
        // With room for ten, card 2 follows as the fourth. Card 4 is not named in the list and
        // does not appear.
        QCOMPARE(recentEntries(pieces.join(u','), entries, 10).size(), 4);
        QVERIFY(recentEntries(QString(), entries, 3).isEmpty());
    }

    // Two requests for the same placement must differ, so that asking for the same card again
    // counts as a new request; a request still equals itself.
    void revealRequestsAreOneShot() {
        const QUuid placement = uuid::random();
        const SpaceRevealRequest first = SpaceRevealRequest::posting(placement);
        const SpaceRevealRequest second = SpaceRevealRequest::posting(placement);
        QCOMPARE(first.placementID, second.placementID);
        QVERIFY(first != second);
        QCOMPARE(first, first);
    }

    // --- PDF text ---

    void pdfSearchText() {
        QTemporaryDir root;
        FileAssetStorage storage(root.path());
        const QByteArray content = "BT /F1 24 Tf 72 700 Td (Quarterly harvest report) Tj ET";
        // Helvetica is one of the standard PDF fonts, so the page needs no embedded font for its
        // text to be read.
        const QByteArray pdf = fixtures::pdf(
            {"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>", content});
        const QString source = root.filePath(QStringLiteral("harvest.pdf"));
        {
            // The inner block closes the file, and so flushes it, before the import reads it.
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pdf);
        }
        const auto imported = await(storage.importFile(source));
        QVERIFY(imported.has_value());
        const QString text = await(storage.pdfSearchText(*imported));
        QVERIFY2(text.contains(QStringLiteral("Quarterly harvest report")), qPrintable(text));

        // The text is kept beside the document and read from there from now on.
        const QString kept = root.filePath(QStringLiteral("Files/%1/text.txt").arg(uuid::text(imported->id)));
        QFile stored(kept);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(stored.readAll()), text);
        stored.close();
        // Puts different text in the kept file. The next call must return this text; reading the
        // document again would give the harvest report instead.
        QVERIFY(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stored.write(QStringLiteral("Ernte — kept text").toUtf8());
        stored.close();
        QCOMPARE(await(storage.pdfSearchText(*imported)), QStringLiteral("Ernte — kept text"));

        // Not a PDF: no text.
        FileAsset picture = *imported;
        // The id stays the same, so the kept text still lies beside the document. The empty result
        // shows that the content type decides before that text is used.
        picture.contentType = QStringView(contenttypes::png).toString();
        QCOMPARE(await(storage.pdfSearchText(picture)), QString());
    }
};

QUILLORY_TEST_MAIN(SearchIndexTest)
#include "tst_search_index.moc"
