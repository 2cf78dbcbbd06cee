#include "NoteBuilders.h"
#include "model/note/NoteDocument.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;

using Numbers = QList<std::optional<int>>;
Q_DECLARE_METATYPE(QList<quillory::NoteListEntry>)
Q_DECLARE_METATYPE(Numbers)

namespace {

const QUuid imageID = QUuid::fromString(u"6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69");
const QUuid otherImageID = QUuid::fromString(u"0F0E0D0C-0B0A-4909-8807-060504030201");

NoteListEntry entry(NoteListKind kind, int level) { return {kind, level}; }
NoteListEntry none() { return {std::nullopt, 0}; }

}  // namespace

class NoteDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void inlineStyleSet();
    void listKindRawValues();
    void equality();
    void normalization_data();
    void normalization();
    void titles();
    void blankness_data();
    void blankness();
    void plainTextAndPreview();
    void listNumbers_data();
    void listNumbers();
    void tableNormalization();
    void rareKindsChangeApart();
};

void NoteDocumentTest::inlineStyleSet() {
    NoteInlineStyle style{NoteInlineStyle::bold, NoteInlineStyle::italic, NoteInlineStyle::bold};
    QCOMPARE(style.rawValue, 3);
    QCOMPARE(style.remove(NoteInlineStyle::code), std::nullopt);
    QCOMPARE(style.rawValue, 3);
    QVERIFY(!style.insert(NoteInlineStyle::bold));
    QVERIFY(style.insert(NoteInlineStyle::code));
    QCOMPARE(style.update(NoteInlineStyle::code), NoteInlineStyle::code);
    QCOMPARE(style.remove(NoteInlineStyle::bold), NoteInlineStyle::bold);
    QCOMPARE(style.rawValue, 18);
    QCOMPARE((style ^ NoteInlineStyle::italic).rawValue, 16);
    QCOMPARE(style.subtracting(NoteInlineStyle::code), NoteInlineStyle::italic);
    QVERIFY(NoteInlineStyle().isEmpty());
}

void NoteDocumentTest::listKindRawValues() {
    QCOMPARE(noteListKindFromRawValue(u"Bullet"), std::nullopt);
    QCOMPARE(noteListKindFromRawValue(u"checklist "), std::nullopt);
    QCOMPARE(noteListKindFromRawValue(u"numbered"), NoteListKind::numbered);
    for (const NoteListKind kind : allNoteListKinds) QCOMPARE(noteListKindFromRawValue(rawValue(kind)), kind);
}

void NoteDocumentTest::equality() {
    QVERIFY(run(u"a"_qs) != run(u"a"_qs, {}, url(u"https://example.com"_qs)));
    QVERIFY(run(u"a"_qs, NoteInlineStyle::bold) == run(u"a"_qs, NoteInlineStyle::bold));
    // Canonically equivalent texts are equal: composed and decomposed é.
    QVERIFY(run(u"caf\u00E9"_qs) == run(u"cafe\u0301"_qs));
    QVERIFY(image(imageID, u"a"_qs) != image(imageID, u"a"_qs, 0.0));
    QVERIFY(image(imageID, u"a"_qs, 2.0) == image(imageID, u"a"_qs, 2.0));
    QVERIFY(code(u"x"_qs) != code(u"x"_qs, u"js"_qs));
    QVERIFY(code(u"x"_qs, u""_qs) != code(u"x"_qs));
    QVERIFY(code(u"x"_qs, u"caf\u00E9"_qs) == code(u"x"_qs, u"cafe\u0301"_qs));
    QVERIFY(NoteBlockKind::callout(u"caf\u00E9"_qs) == NoteBlockKind::callout(u"cafe\u0301"_qs));
    QVERIFY(NoteBlockKind::callout(u"NOTE"_qs) != NoteBlockKind::callout(u"TIP"_qs));
    QVERIFY(NoteBlockKind::callout(u""_qs) == NoteBlockKind{NoteBlockKind::Callout{}});
    QVERIFY(NoteBlockKind::linkCard(url(u"https://example.com"_qs)) == NoteBlockKind::linkCard(url(u"https://example.com"_qs)));
    QVERIFY(NoteBlockKind::linkCard(url(u"https://example.com"_qs)) != NoteBlockKind::linkCard(url(u"https://example.org"_qs)));
    QVERIFY(paragraph(u"x"_qs) != quote(u"x"_qs));
    QCOMPARE(doc({image(imageID), image(imageID), paragraph(u"x"_qs)}).imageFileIDs(), QSet<QUuid>{imageID});
    QVERIFY(doc({paragraph(u"x"_qs)}).imageFileIDs().isEmpty());
    QCOMPARE(paragraph({run(u"a"_qs), run(u"b"_qs), run(u"c"_qs)}).plainText(), u"abc"_qs);
}

void NoteDocumentTest::normalization_data() {
    QTest::addColumn<NoteDocument>("input");
    QTest::addColumn<NoteDocument>("expected");
    const Url link = url(u"https://example.com"_qs);

    QTest::newRow("empty") << doc({}) << doc({});
    QTest::newRow("one empty paragraph") << doc({paragraph(u""_qs)}) << doc({});
    QTest::newRow("two empty paragraphs") << doc({paragraph(u""_qs), paragraph(u""_qs)})
                                          << doc({paragraph(u""_qs), paragraph(u""_qs)});
    QTest::newRow("bold trimmed") << doc({paragraph({run(u" hello "_qs, B)})}) << doc({paragraph({run(u"hello"_qs, B)})});
    QTest::newRow("space split off") << doc({paragraph({run(u"a "_qs, B), run(u"b"_qs, B)})})
                                     << doc({paragraph({run(u"a"_qs, B), run(u" "_qs), run(u"b"_qs, B)})});
    QTest::newRow("bold spaces vanish") << doc({paragraph({run(u"   "_qs, B)}), divider()})
                                        << doc({paragraph(u""_qs), divider()});
    QTest::newRow("plain merge") << doc({paragraph({run(u"x"_qs), run(u"  "_qs, B), run(u"y"_qs)})})
                                 << doc({paragraph(u"x  y"_qs)});
    QTest::newRow("link keeps runs apart") << doc({paragraph({run(u"a"_qs, B, link), run(u"b"_qs, B)})})
                                           << doc({paragraph({run(u"a"_qs, B, link), run(u"b"_qs, B)})});
    QTest::newRow("empty runs dropped, ends trimmed")
        << doc({paragraph({run(u""_qs, B), run(u"\u2028 a"_qs), run(u"b \t"_qs)})}) << doc({paragraph(u"ab"_qs)});
    // Written lines are read back trimmed: spaces beside a line break cannot be stored.
    QTest::newRow("spaces beside breaks")
        << doc({paragraph({run(u"a \u2028"_qs), run(u"\t\u00A0b"_qs, B), run(u" \u2028\u2028 c"_qs)}),
                heading(1, u"h \u2028 i"_qs)})
        << doc({paragraph({run(u"a\u2028"_qs), run(u"b"_qs, B), run(u"\u2028\u2028c"_qs)}), heading(1, u"h \u2028 i"_qs)});
    QTest::newRow("heading levels") << doc({heading(0, u"a"_qs), heading(2, u"b"_qs), heading(7, u"c"_qs)})
                                    << doc({heading(1, u"a"_qs), heading(2, u"b"_qs), heading(3, u"c"_qs)});
    QTest::newRow("list levels") << doc({paragraph(u"p"_qs), bullet(3, u"a"_qs), bullet(0, u"b"_qs), bullet(9, u"c"_qs),
                                         bullet(-4, u"d"_qs)})
                                 << doc({paragraph(u"p"_qs), bullet(0, u"a"_qs), bullet(0, u"b"_qs), bullet(1, u"c"_qs),
                                         bullet(0, u"d"_qs)});
    QTest::newRow("level cap") << doc({bullet(0, u"a"_qs), bullet(1, u"a"_qs), bullet(2, u"a"_qs), bullet(3, u"a"_qs),
                                       bullet(4, u"a"_qs), bullet(5, u"a"_qs), bullet(9, u"a"_qs)})
                               << doc({bullet(0, u"a"_qs), bullet(1, u"a"_qs), bullet(2, u"a"_qs), bullet(3, u"a"_qs),
                                       bullet(4, u"a"_qs), bullet(5, u"a"_qs), bullet(5, u"a"_qs)});
    // Levels far outside any list's reach settle as near ones do.
    QTest::newRow("far levels") << doc({paragraph(u"p"_qs), bullet(40000, u"a"_qs), bullet(2'000'000'000, u"b"_qs),
                                        bullet(-70000, u"c"_qs), bullet(1, u"d"_qs)})
                                << doc({paragraph(u"p"_qs), bullet(0, u"a"_qs), bullet(1, u"b"_qs), bullet(0, u"c"_qs),
                                        bullet(1, u"d"_qs)});
    QTest::newRow("checked only checklist")
        << doc({item(NoteListKind::bullet, 0, u"a"_qs, true), item(NoteListKind::checklist, 0, u"b"_qs, true)})
        << doc({item(NoteListKind::bullet, 0, u"a"_qs), item(NoteListKind::checklist, 0, u"b"_qs, true)});
    // A fence's whole info text stays, trimmed; its first word is the language (below).
    QTest::newRow("code block") << doc({block(NoteBlockKind::codeBlock(u" `demo` extra "_qs),
                                              {run(u"let x"_qs, B), run(u" = 1\n"_qs)}),
                                        code(u" y "_qs, u"` demo"_qs), code(u""_qs, u" \t"_qs), code(u"z"_qs, u"Swift"_qs)})
                                << doc({code(u"let x = 1\n"_qs, u"`demo` extra"_qs), code(u" y "_qs, u"` demo"_qs),
                                        code(u""_qs), code(u"z"_qs, u"Swift"_qs)});
    QTest::newRow("media lose runs") << doc({block(NoteBlockKind::image(imageID), u"x"_qs), divider()})
                                     << doc({image(imageID), divider()});
}

// The fields of code blocks, callouts, link cards, images and tables are shared between copies of
// a block: a change to one copy leaves the others as they were.
void NoteDocumentTest::rareKindsChangeApart() {
    NoteBlock fence = block(NoteBlockKind::codeBlock(u"js"_qs), u"x"_qs);
    const NoteBlock fenceCopy = fence;
    fence.kind.as<NoteBlockKind::CodeBlock>()->setLanguage(u"swift"_qs);
    QCOMPARE(fenceCopy.kind.as<NoteBlockKind::CodeBlock>()->language(), std::optional(u"js"_qs));
    QCOMPARE(fence.kind.as<NoteBlockKind::CodeBlock>()->language(), std::optional(u"swift"_qs));
    fence.kind.as<NoteBlockKind::CodeBlock>()->setLanguage(std::nullopt);
    QCOMPARE(fence.kind.as<NoteBlockKind::CodeBlock>()->language(), std::nullopt);
    QVERIFY(fence.kind == NoteBlockKind::codeBlock());

    const auto headed = [](const QString& header) {
        NoteTable table;
        table.header = {header};
        return table;
    };
    NoteBlock table = block(NoteBlockKind::table(headed(u"a"_qs)), u""_qs);
    const NoteBlock tableCopy = table;
    QVERIFY(table == tableCopy);
    table.kind.as<NoteBlockKind::Table>()->setTable(headed(u"b"_qs));
    QCOMPARE(tableCopy.kind.as<NoteBlockKind::Table>()->table().header, QStringList{u"a"_qs});
    QCOMPARE(table.kind.as<NoteBlockKind::Table>()->table().header, QStringList{u"b"_qs});
    QVERIFY(table != tableCopy);

    NoteDocument document = doc({image(imageID, u"a"_qs, 2.0), block(NoteBlockKind::callout(u"NOTE"_qs), u"c"_qs),
                                 block(NoteBlockKind::linkCard(url(u"https://example.com"_qs)), u""_qs)});
    const NoteDocument kept = document;
    document.blocks[0] = image(otherImageID);
    document.blocks[1].kind = NoteBlockKind::callout(u"TIP"_qs);
    document.blocks[2].kind = NoteBlockKind::linkCard(url(u"https://example.org"_qs));
    QCOMPARE(kept.blocks[0].kind.as<NoteBlockKind::Image>()->fileID(), imageID);
    QCOMPARE(kept.blocks[0].kind.as<NoteBlockKind::Image>()->alt(), u"a"_qs);
    QCOMPARE(kept.blocks[0].kind.as<NoteBlockKind::Image>()->width(), std::optional(2.0));
    QCOMPARE(kept.blocks[1].kind.as<NoteBlockKind::Callout>()->kind(), u"NOTE"_qs);
    QCOMPARE(kept.blocks[2].kind.as<NoteBlockKind::LinkCard>()->url().text(), u"https://example.com"_qs);
    QCOMPARE(document.blocks[1].kind.as<NoteBlockKind::Callout>()->kind(), u"TIP"_qs);
    QCOMPARE(document.blocks[2].kind.as<NoteBlockKind::LinkCard>()->url().text(), u"https://example.org"_qs);
}

void NoteDocumentTest::normalization() {
    QFETCH(NoteDocument, input);
    QFETCH(NoteDocument, expected);
    QCOMPARE(input.normalized(), expected);
    QCOMPARE(expected.normalized(), expected);
}

void NoteDocumentTest::titles() {
    QCOMPARE(doc({image(imageID), heading(1, u"  "_qs), paragraph(u"  Hello  "_qs)}).title(), u"Hello"_qs);
    const QString longText = QString(199, u'a') + u" bcd"_qs + QString(46, u'e');
    QCOMPARE(doc({paragraph(longText)}).title(), longText.left(200));  // cut after trimming, not trimmed again
    QCOMPARE(doc({image(imageID), divider()}).title(), std::nullopt);
    QCOMPARE(doc({code(u"  let x"_qs)}).title(), u"let x"_qs);
}

void NoteDocumentTest::blankness_data() {
    QTest::addColumn<NoteDocument>("document");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << doc({}) << true;
    QTest::newRow("empty text blocks") << doc({paragraph(u""_qs), heading(1, u""_qs), quote(u""_qs)}) << true;
    QTest::newRow("divider") << doc({divider()}) << false;
    QTest::newRow("empty checklist item") << doc({item(NoteListKind::checklist, 0, u""_qs)}) << false;
    QTest::newRow("a space") << doc({paragraph(u" "_qs)}) << false;
}

void NoteDocumentTest::blankness() {
    QFETCH(NoteDocument, document);
    QFETCH(bool, blank);
    QCOMPARE(document.isBlank(), blank);
}

void NoteDocumentTest::plainTextAndPreview() {
    QCOMPARE(doc({heading(1, u"Title"_qs), paragraph(u"Body"_qs), image(imageID)}).plainText(), u"Body\nImage"_qs);
    QCOMPARE(doc({image(imageID), paragraph(u"x"_qs)}).plainText(), u"x"_qs);
    QCOMPARE(doc({paragraph(u"T"_qs), block(NoteBlockKind::linkCard(url(u"https://example.com/a/b"_qs)))}).plainText(),
             u"example.com"_qs);
    NoteTable table;
    table.header = {u"a"_qs, u"b"_qs};
    QCOMPARE(doc({paragraph(u"T"_qs), block(NoteBlockKind::table(table))}).plainText(), u"a \u00B7 b"_qs);

    using S = NotePreviewSegment;
    const QList<S> segments =
        doc({paragraph(u"Title"_qs), paragraph(u"a"_qs), divider(), paragraph(u"b"_qs), image(imageID, {}, 40.0),
             paragraph(u"c"_qs)})
            .previewSegments();
    QCOMPARE(segments, (QList<S>{{S::Text{u"a\n\nb"_qs}}, {S::Image{imageID, 40.0}}, {S::Text{u"c"_qs}}}));
    QCOMPARE(doc({paragraph(u""_qs), paragraph(u"Hello"_qs)}).previewSegments(), (QList<S>{{S::Text{u"Hello"_qs}}}));
    QCOMPARE(doc({image(otherImageID), block(NoteBlockKind::table(table))}).previewSegments(),
             (QList<S>{{S::Image{otherImageID, {}}}, {S::Table{table}}}));
}

void NoteDocumentTest::listNumbers_data() {
    QTest::addColumn<QList<NoteListEntry>>("entries");
    QTest::addColumn<Numbers>("numbers");
    const auto N = NoteListKind::numbered;
    const auto Bu = NoteListKind::bullet;
    QTest::newRow("nested") << QList<NoteListEntry>{entry(N, 0), entry(N, 0), entry(N, 1), entry(N, 1), entry(N, 0)}
                            << Numbers{1, 2, 1, 2, 3};
    QTest::newRow("paragraph restarts") << QList<NoteListEntry>{entry(N, 0), none(), entry(N, 0)}
                                        << Numbers{1, std::nullopt, 1};
    QTest::newRow("bullet at same level restarts") << QList<NoteListEntry>{entry(N, 0), entry(Bu, 0), entry(N, 0)}
                                                   << Numbers{1, std::nullopt, 1};
    QTest::newRow("level entered anew") << QList<NoteListEntry>{entry(N, 0), entry(N, 1), entry(Bu, 0), entry(N, 1)}
                                        << Numbers{1, 1, std::nullopt, 1};
    QTest::newRow("sub-list keeps parent") << QList<NoteListEntry>{entry(N, 0), entry(Bu, 1), entry(N, 0)}
                                           << Numbers{1, std::nullopt, 2};
}

void NoteDocumentTest::listNumbers() {
    QFETCH(QList<NoteListEntry>, entries);
    QFETCH(Numbers, numbers);
    QCOMPARE(noteListNumbers(entries), numbers);
}

void NoteDocumentTest::tableNormalization() {
    using A = NoteTable::Alignment;
    NoteTable table;
    table.header = {u"a"_qs, u"b"_qs, u"c"_qs};
    table.alignments = {A::left, A::right};
    table.rows = {{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs}, {u"x"_qs}};
    table.widths = {std::nullopt};
    table.cellAlignments = {{A::none}, {A::none, A::none}};
    const NoteTable n = table.normalized();
    QCOMPARE(n.header, table.header);
    QCOMPARE(n.alignments, (QList<A>{A::left, A::right, A::none}));
    QCOMPARE(n.rows, (QList<QStringList>{{u"1"_qs, u"2"_qs, u"3"_qs}, {u"x"_qs, u""_qs, u""_qs}}));
    QVERIFY(n.widths.isEmpty() && n.heights.isEmpty() && n.cellAlignments.isEmpty());

    table.widths = {120.0};
    table.cellAlignments = {{}, {}, {A::none, A::center}};
    const NoteTable m = table.normalized();
    QCOMPARE(m.widths, (QList<std::optional<double>>{120.0, std::nullopt, std::nullopt}));
    QCOMPARE(m.cellAlignments.size(), 3);
    QCOMPARE(m.cellAlignments[2], (QList<A>{A::none, A::center, A::none}));
    QCOMPARE(m.normalized(), m);
}

QUILLORY_TEST_CORE_MAIN(NoteDocumentTest)
#include "tst_note_document.moc"
