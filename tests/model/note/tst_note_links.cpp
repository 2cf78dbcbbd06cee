/*
 * Checks the two helpers that find references in notes: links that name another note by its UUID,
 * and hash tags in plain text. Tag matches are flattened into strings of name, location and
 * length, so one comparison covers all three.
 */
#include "model/Uuid.h"
#include "model/note/NoteLinks.h"
#include "support/TestSupport.h"

using namespace quillory;

class NoteLinksTest : public QObject {
    Q_OBJECT

private slots:
    void noteLinks();
    void tags_data();
    void tags();
    void tagAtLocation();
};

void NoteLinksTest::noteLinks() {
    const QUuid id = QUuid::fromString(u"6a1b7e3c-9d2f-4c5a-8b7e-1f2d3c4b5a69");
    const Url link = noteLinkURL(id);
    QCOMPARE(link.text(), u"quillory-note://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs);
    QCOMPARE(noteLinkID(link), id);
    QVERIFY(isNoteLinkURL(link));
    // A path, query or fragment after the id is ignored, and the id is read in either case. The
    // scheme must be written in lower case, and the two slashes are required.
    QCOMPARE(noteLinkID(*Url::parse(link.text() + u"/path?q#f"_qs)), id);
    QCOMPARE(noteLinkID(*Url::parse(u"quillory-note://6a1b7e3c-9d2f-4c5a-8b7e-1f2d3c4b5a69"_qs)), id);
    QCOMPARE(noteLinkID(*Url::parse(u"https://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs)), std::nullopt);
    QCOMPARE(noteLinkID(*Url::parse(u"QUILLORY-NOTE://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs)), std::nullopt);
    QCOMPARE(noteLinkID(*Url::parse(u"quillory-note://not-a-uuid"_qs)), std::nullopt);
    QVERIFY(!isNoteLinkURL(*Url::parse(u"quillory-note:6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69"_qs)));
}

void NoteLinksTest::tags_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");  // name@location+length
    // The location is that of the hash and the length includes it: "#work" starts at 6 and is 5
    // long. A tag of digits alone is none, but "q3" has a letter.
    QTest::newRow("words and numbers") << u"Plans #work and #2024 #q3"_qs << QStringList{u"work@6+5"_qs, u"q3@22+3"_qs};
    QTest::newRow("letter before") << u"a#b"_qs << QStringList{};
    QTest::newRow("slash before") << u"x/#y"_qs << QStringList{};
    QTest::newRow("entity") << u"&#38;"_qs << QStringList{};
    QTest::newRow("double hash") << u"##z"_qs << QStringList{};
    QTest::newRow("parenthesis") << u"(#idea)"_qs << QStringList{u"idea@1+5"_qs};
    QTest::newRow("hyphens") << u"#re-do-"_qs << QStringList{u"re-do-@0+7"_qs};
    QTest::newRow("underscore") << u"#_x"_qs << QStringList{u"_x@0+3"_qs};
    QTest::newRow("umlaut") << u"#\u00FCber"_qs << QStringList{u"\u00FCber@0+5"_qs};
    // Locations count UTF-16 units: the emoji takes 0 and 1, the space 2, so the hash is at 3.
    QTest::newRow("outside the BMP") << u"\U0001F600 #a"_qs << QStringList{u"a@3+2"_qs};
}

void NoteLinksTest::tags() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QStringList found;
    for (const NoteTags::Match& m : NoteTags::matches(text))
        found.append(QStringLiteral("%1@%2+%3").arg(m.name).arg(m.location).arg(m.length));
    QCOMPARE(found, expected);
}

void NoteLinksTest::tagAtLocation() {
    const QString text = u"see #plan now"_qs;
    // The tag covers 4 to 8, from its hash to its last letter. Location 9, right behind it, is
    // already outside.
    QCOMPARE(NoteTags::tag(4, text), u"plan"_qs);
    QCOMPARE(NoteTags::tag(8, text), u"plan"_qs);
    QCOMPARE(NoteTags::tag(9, text), std::nullopt);
    QCOMPARE(NoteTags::tag(3, text), std::nullopt);
}

QUILLORY_TEST_CORE_MAIN(NoteLinksTest)
#include "tst_note_links.moc"
