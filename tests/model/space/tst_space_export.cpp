/*
 * Pins what a space becomes when exported: a flat list of entries, each a folder path plus a
 * document, a file or a group of links. The tests lay cards in a SpaceCards list, pass them
 * through SpaceExport::entries by way of exported(), and compare whole entries or just their
 * folder paths. Entries follow the order of the cards rather than the nesting, except that links
 * are gathered and put at the end. The last test covers linksDocument, which turns a list of
 * addresses into Markdown.
 */
#include "../note/NoteBuilders.h"
#include "SpaceCards.h"
#include "model/Uuid.h"
#include "model/space/SpaceExport.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;

namespace {

using SpaceExport::Entry;

// Returns the new card's id so that it can serve as parent for later cards. The four numbers are
// the same for each card added here, so the expected order can come only from the list.
QUuid add(SpaceCards& cards, PlacedContent content, std::optional<QUuid> parent = std::nullopt) {
    return cards.add(0, 0, 200, 100, parent, std::move(content));
}

// With no notes passed, a note card finds nothing to look up and gives no entry, so a test that
// expects note documents must pass them.
QList<Entry> exported(const SpaceCards& cards, const QHash<QUuid, Note>& notes = {}) {
    Space space;
    space.placements = cards.placements;
    return SpaceExport::entries(space, notes);
}

PlacedContent text(const QString& t) { return PlacedContent{PlacedText{t}}; }
PlacedContent link(const QString& address) { return PlacedContent{PlacedLink{url(address)}}; }

Entry document(QStringList folder, const QString& title, NoteDocument d) {
    return {std::move(folder), {SpaceExport::Document{title, std::move(d)}}};
}

QList<QStringList> folders(const QList<Entry>& entries) {
    QList<QStringList> result;
    for (const Entry& e : entries) result.append(e.folder);
    return result;
}

}  // namespace

class SpaceExportTest : public QObject {
    Q_OBJECT

private slots:
    void notesAndFolders();
    void folderNames();
    void brokenParents();
    void textsAndStickies();
    void linksComeLast();
    void containersAloneGiveNothing();
    void linksDocument();
};

void SpaceExportTest::notesAndFolders() {
    SpaceCards space;
    const Note plan{uuid::random(), doc({heading(1, u"Plan"_qs), paragraph(u"body"_qs)})};
    // An empty document has no title of its own, so its entry falls back to "Untitled Note".
    const Note blank{uuid::random(), doc({})};
    add(space, PlacedContent{PlacedNote{plan.id, NoteCardStyle::document}});
    const QUuid q3 = add(space, boardContent(u"Q3"_qs));
    const QUuid ideas = add(space, folderContent(u"Ideas"_qs), q3);
    // The same note on a second card is exported a second time, under that card's folder path; the
    // card style does not change the document.
    add(space, PlacedContent{PlacedNote{plan.id, NoteCardStyle::sticky}}, ideas);
    add(space, PlacedContent{PlacedNote{blank.id, NoteCardStyle::document}}, ideas);
    add(space, PlacedContent{PlacedNote{uuid::random(), NoteCardStyle::document}});  // not in the library
    const QUuid fileID = uuid::random();
    add(space, PlacedContent{PlacedFile{fileID}}, q3);

    const QHash<QUuid, Note> notes{{plan.id, plan}, {blank.id, blank}};
    QCOMPARE(exported(space, notes),
             (QList<Entry>{document({}, u"Plan"_qs, plan.document),
                           document({u"Q3"_qs, u"Ideas"_qs}, u"Plan"_qs, plan.document),
                           document({u"Q3"_qs, u"Ideas"_qs}, u"Untitled Note"_qs, blank.document),
                           {{u"Q3"_qs}, {SpaceExport::File{fileID}}}}));
}

// Siblings clash without regard to case but keep their own spelling, so the four top-level names
// become Ideas, ideas 2, IDEAS 3 and Ideas 4. A name with nothing usable in it becomes "Folder",
// and the slash in "a/b" becomes a space.
void SpaceExportTest::folderNames() {
    SpaceCards space;
    // Names are given in the order in which the walk first reaches a card inside.
    const QUuid a = add(space, folderContent(u"Ideas"_qs));
    const QUuid b = add(space, boardContent(u"ideas"_qs));
    add(space, text(u"t"_qs), a);
    add(space, text(u"t"_qs), b);
    const QUuid onlyShapes = add(space, folderContent(u"IDEAS"_qs));
    add(space, PlacedContent{DiagramShape{}}, onlyShapes);  // reserves "IDEAS 3", gives no entry
    const QUuid c = add(space, folderContent(u"Ideas"_qs), a);    // another parent: the plain name
    const QUuid empty = add(space, folderContent(u" :: "_qs));
    const QUuid slash = add(space, folderContent(u"a/b"_qs));
    const QUuid later = add(space, folderContent(u"Ideas"_qs));
    for (const QUuid& parent : {c, empty, slash, later}) add(space, text(u"t"_qs), parent);

    QCOMPARE(folders(exported(space)),
             (QList<QStringList>{{u"Ideas"_qs}, {u"ideas 2"_qs}, {u"Ideas"_qs, u"Ideas"_qs}, {u"Folder"_qs},
                                 {u"a b"_qs}, {u"Ideas 4"_qs}}));
}

void SpaceExportTest::brokenParents() {
    SpaceCards space;
    // A and B are each other's parent. Climbing from the card gives A, then B, and has to stop
    // when A comes round again, which leaves the path B, A. A card whose parent does not exist
    // lands at the top level.
    const QUuid loopA = space.addParentLoop(u"A"_qs, u"B"_qs);
    add(space, text(u"in A"_qs), loopA);
    add(space, text(u"nowhere"_qs), uuid::random());
    const auto entries = exported(space);
    QCOMPARE(folders(entries), (QList<QStringList>{{u"B"_qs, u"A"_qs}, {}}));
}

void SpaceExportTest::textsAndStickies() {
    SpaceCards space;
    // The title is the first 40 characters, so it holds x alone, while the document keeps all 100.
    const QString hundred = QString(60, u'x') + QString(40, u'y');
    add(space, text(hundred));
    add(space, stickyContent(u"a\n\nb"_qs));
    add(space, stickyContent(u""_qs));
    add(space, stickyContent(u"# Not a heading\r\nsame line"_qs, false));
    add(space, stickyContent(u"# Heading\n\ntext"_qs, true));

    const auto entries = exported(space);
    const QString crlf = u"# Not a heading\r\nsame line"_qs;
    QCOMPARE(entries,
             (QList<Entry>{
                 document({}, QString(40, u'x'), doc({paragraph(hundred)})),
                 document({}, u"a"_qs, doc({paragraph(u"a"_qs), paragraph(u""_qs), paragraph(u"b"_qs)}).normalized()),
                 document({}, u"Sticky"_qs, doc({})),
                 document({}, doc({paragraph(crlf)}).normalized().title().value(), doc({paragraph(crlf)}).normalized()),
                 document({}, u"Heading"_qs, doc({heading(1, u"Heading"_qs), paragraph(u"text"_qs)})),
             }));
    // The expected value above went through normalized(), so the count is checked on its own: "a",
    // the blank line and "b" must stay three blocks.
    QCOMPARE(std::get<SpaceExport::Document>(entries.at(1).kind.value).document.blocks.size(), 3);
}

// Three link cards give two entries, one for each folder. Box comes first because its first link
// precedes the top-level one, and both follow the text card.
void SpaceExportTest::linksComeLast() {
    SpaceCards space;
    const QUuid box = add(space, folderContent(u"Box"_qs));
    add(space, link(u"https://b.example/1"_qs), box);
    add(space, text(u"t"_qs));
    add(space, link(u"https://a.example"_qs));
    add(space, link(u"https://b.example/2"_qs), box);
    const auto entries = exported(space);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(1), (Entry{{u"Box"_qs}, {SpaceExport::Links{{url(u"https://b.example/1"_qs), url(u"https://b.example/2"_qs)}}}}));
    QCOMPARE(entries.at(2), (Entry{{}, {SpaceExport::Links{{url(u"https://a.example"_qs)}}}}));
}

void SpaceExportTest::containersAloneGiveNothing() {
    SpaceCards space;
    const QUuid f = add(space, folderContent(u"F"_qs));
    add(space, boardContent(u"B"_qs), f);
    add(space, PlacedContent{DiagramShape{}});
    QVERIFY(exported(space).isEmpty());
}

// The label is the host; a mailto address has none, so the whole address is used. An empty list
// still gives the heading.
void SpaceExportTest::linksDocument() {
    QCOMPARE(SpaceExport::linksDocument({url(u"https://x.com/a?b=1"_qs)}), u"# Links\n\n- [x.com](https://x.com/a?b=1)\n"_qs);
    QCOMPARE(SpaceExport::linksDocument({url(u"https://xn--bcher-kva.example/"_qs), url(u"mailto:a@b.c"_qs)}),
             u"# Links\n\n- [xn--bcher-kva.example](https://xn--bcher-kva.example/)\n- [mailto:a@b.c](mailto:a@b.c)\n"_qs);
    QCOMPARE(SpaceExport::linksDocument({}), u"# Links\n\n\n"_qs);
}

QUILLORY_TEST_MAIN(SpaceExportTest)
#include "tst_space_export.moc"
