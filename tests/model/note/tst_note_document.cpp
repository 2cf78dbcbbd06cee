/*
 * Checks the note document from its smallest parts up: style sets, list kinds and runs, then
 * blocks, normalisation, titles, previews, list numbers and tables. Many checks concern how runs
 * are held. squeezed() gives the compact form of a list of runs, and sameRuns() reads a list
 * through toList(), views(), text() and textLength(), so that both forms can be shown to agree
 * with the plain QList put in. Tests of copies change one and then read the other, because fields
 * and texts are shared between copies.
 */
#include "NoteBuilders.h"
#include "model/note/NoteDocument.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

using namespace quillory;
using namespace quillory::test;

using Numbers = QList<std::optional<int>>;
// Lets these lists be columns of a test table. The macro specialises a Qt template and so has to
// stand outside any namespace.
Q_DECLARE_METATYPE(QList<quillory::NoteListEntry>)
Q_DECLARE_METATYPE(Numbers)

namespace {

const QUuid imageID = QUuid::fromString(u"6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69");
const QUuid otherImageID = QUuid::fromString(u"0F0E0D0C-0B0A-4909-8807-060504030201");

NoteListEntry entry(NoteListKind kind, int level) { return {kind, level}; }

// Run by run, texts to the character (not only canonically), styles and links.
bool sameRuns(const NoteRuns& runs, const QList<NoteRun>& expected) {
    // The runs are read twice, once as a list of whole runs and once through views, so a mistake
    // in one way of reading does not hide behind the other.
    const QList<NoteRun> read = runs.toList();
    if (read.size() != expected.size()) return false;
    QString joined;
    for (qsizetype i = 0; i < read.size(); ++i) {
        // QString's != compares code units, so a composed letter differs from its decomposed form
        // here, unlike in the equality of NoteRun.
        if (read[i].text != expected[i].text || read[i].style != expected[i].style || read[i].link != expected[i].link)
            return false;
        joined += expected[i].text;
    }
    qsizetype index = 0;
    for (const NoteRuns::View& view : runs.views()) {
        if (view.text != expected[index].text || view.style != expected[index].style) return false;
        ++index;
    }
    // index counts the views, so fewer views than runs fail here; the joined text and its length
    // in UTF-16 units are checked last.
    return index == expected.size() && runs.text() == joined && runs.textLength() == joined.size();
}

// Takes the runs by value: squeezing changes the parameter, and the caller's runs keep the form
// they had, which lets tests compare the two.
NoteRuns squeezed(NoteRuns runs) {
    runs.squeeze();
    return runs;
}
// An entry without a kind stands for a block that is in no list and ends the numbering around it.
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
    void textsReadAsWrittenInEitherForm_data();
    void textsReadAsWrittenInEitherForm();
    void textsInOneByteCompareAsAny();
    void stylesOfEveryBitAndManyLinksKept();
    void readNoteKeepsItsCharacters();
};

void NoteDocumentTest::inlineStyleSet() {
    // Bold is 1, italic 2 and code 16. Naming bold twice sets the same bit, so the value is 3.
    NoteInlineStyle style{NoteInlineStyle::bold, NoteInlineStyle::italic, NoteInlineStyle::bold};
    QCOMPARE(style.rawValue, 3);
    QCOMPARE(style.remove(NoteInlineStyle::code), std::nullopt);
    QCOMPARE(style.rawValue, 3);
    // insert tells whether the style was new: false for bold, true for code, which takes the value
    // to 19.
    QVERIFY(!style.insert(NoteInlineStyle::bold));
    QVERIFY(style.insert(NoteInlineStyle::code));
    QCOMPARE(style.update(NoteInlineStyle::code), NoteInlineStyle::code);
    QCOMPARE(style.remove(NoteInlineStyle::bold), NoteInlineStyle::bold);
    // 19 without bold is 18. The ^ and subtracting below return new sets, so both start from 18.
    QCOMPARE(style.rawValue, 18);
    QCOMPARE((style ^ NoteInlineStyle::italic).rawValue, 16);
    QCOMPARE(style.subtracting(NoteInlineStyle::code), NoteInlineStyle::italic);
    QVERIFY(NoteInlineStyle().isEmpty());
}

void NoteDocumentTest::listKindRawValues() {
    // The match is exact: neither another case nor a trailing space is forgiven.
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
    // A width of 0 is a width and differs from having none.
    QVERIFY(image(imageID, u"a"_qs) != image(imageID, u"a"_qs, 0.0));
    QVERIFY(image(imageID, u"a"_qs, 2.0) == image(imageID, u"a"_qs, 2.0));
    QVERIFY(code(u"x"_qs) != code(u"x"_qs, u"js"_qs));
    // An empty language and no language are unequal until normalising turns a blank one into none.
    QVERIFY(code(u"x"_qs, u""_qs) != code(u"x"_qs));
    QVERIFY(code(u"x"_qs, u"caf\u00E9"_qs) == code(u"x"_qs, u"cafe\u0301"_qs));
    QVERIFY(NoteBlockKind::callout(u"caf\u00E9"_qs) == NoteBlockKind::callout(u"cafe\u0301"_qs));
    QVERIFY(NoteBlockKind::callout(u"NOTE"_qs) != NoteBlockKind::callout(u"TIP"_qs));
    QVERIFY(NoteBlockKind::callout(u""_qs) == NoteBlockKind{NoteBlockKind::Callout{}});
    QVERIFY(NoteBlockKind::linkCard(url(u"https://example.com"_qs)) == NoteBlockKind::linkCard(url(u"https://example.com"_qs)));
    QVERIFY(NoteBlockKind::linkCard(url(u"https://example.com"_qs)) != NoteBlockKind::linkCard(url(u"https://example.org"_qs)));
    QVERIFY(paragraph(u"x"_qs) != quote(u"x"_qs));
    // The result is a set, so an image used twice gives one id.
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
    // The space leaves the bold run and becomes plain, which is why the two bold runs do not
    // merge.
    QTest::newRow("space split off") << doc({paragraph({run(u"a "_qs, B), run(u"b"_qs, B)})})
                                     << doc({paragraph({run(u"a"_qs, B), run(u" "_qs), run(u"b"_qs, B)})});
    QTest::newRow("bold spaces vanish") << doc({paragraph({run(u"   "_qs, B)}), divider()})
                                        << doc({paragraph(u""_qs), divider()});
    // The spaces lose their bold, and then three plain runs in a row become one.
    QTest::newRow("plain merge") << doc({paragraph({run(u"x"_qs), run(u"  "_qs, B), run(u"y"_qs)})})
                                 << doc({paragraph(u"x  y"_qs)});
    // Equal style is not enough to merge; the link has to match too.
    QTest::newRow("link keeps runs apart") << doc({paragraph({run(u"a"_qs, B, link), run(u"b"_qs, B)})})
                                           << doc({paragraph({run(u"a"_qs, B, link), run(u"b"_qs, B)})});
    // The break and the blank before "a" and the blanks after "b" stand at the block's ends. Once
    // they are gone the two plain runs merge.
    QTest::newRow("empty runs dropped, ends trimmed")
        << doc({paragraph({run(u""_qs, B), run(u"\u2028 a"_qs), run(u"b \t"_qs)})}) << doc({paragraph(u"ab"_qs)});
    // Written lines are read back trimmed: spaces beside a line break cannot be stored.
    QTest::newRow("spaces beside breaks")
        << doc({paragraph({run(u"a \u2028"_qs), run(u"\t\u00A0b"_qs, B), run(u" \u2028\u2028 c"_qs)}),
                heading(1, u"h \u2028 i"_qs)})
        << doc({paragraph({run(u"a\u2028"_qs), run(u"b"_qs, B), run(u"\u2028\u2028c"_qs)}), heading(1, u"h \u2028 i"_qs)});
    // Levels are held to the range 1 to 3, so 0 becomes 1 and 7 becomes 3.
    QTest::newRow("heading levels") << doc({heading(0, u"a"_qs), heading(2, u"b"_qs), heading(7, u"c"_qs)})
                                    << doc({heading(1, u"a"_qs), heading(2, u"b"_qs), heading(3, u"c"_qs)});
    // An item may be one level deeper than the item before it and is at level 0 after a paragraph:
    // 3 becomes 0, 9 after level 0 becomes 1, and -4 becomes 0.
    QTest::newRow("list levels") << doc({paragraph(u"p"_qs), bullet(3, u"a"_qs), bullet(0, u"b"_qs), bullet(9, u"c"_qs),
                                         bullet(-4, u"d"_qs)})
                                 << doc({paragraph(u"p"_qs), bullet(0, u"a"_qs), bullet(0, u"b"_qs), bullet(1, u"c"_qs),
                                         bullet(0, u"d"_qs)});
    // Stepping down one at a time reaches level 5 and stops there, so the last item's 9 becomes 5.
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
    // No language again, which must equal a block kind made without one.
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
    // kept has to show the first image, callout and address after the three changes, one of a
    // whole block and two of a block's kind alone.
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

// A text held in one byte a character where it can be reads, compares, grows and copies as the
// same text held in UTF-16; a character beyond Latin-1 appended later brings it back to UTF-16.
void NoteDocumentTest::textsReadAsWrittenInEitherForm_data() {
    QTest::addColumn<QList<NoteRun>>("runs");
    QTest::addColumn<QString>("added");
    const Url site = url(u"https://example.org/caf\u00E9"_qs);
    QTest::newRow("ascii, plain") << QList{run(u"plain words"_qs)} << u" and more"_qs;
    QTest::newRow("latin-1, styled") << QList{run(u"caf\u00E9 "_qs), run(u"\u00FCber"_qs, B), run(u" \u00FF"_qs)}
                                     << u"\u00E9t\u00E9"_qs;
    // The runs fit in one byte a character, but the added U+2019 does not, so the text must go
    // back to UTF-16 on the way.
    QTest::newRow("latin-1, then a quote") << QList{run(u"na\u00EFve "_qs, I, site), run(u"end"_qs)} << u" \u2019s"_qs;
    QTest::newRow("beyond latin-1") << QList{run(u"\u2018quoted\u2019 "_qs), run(u"\U0001F600"_qs, B)} << u" x"_qs;
    QTest::newRow("line break") << QList{run(u"one\u2028two"_qs)} << u"\u2028three"_qs;
    // The literal knows its length, so the NUL stays inside the string and does not end it. U+0080
    // and U+00A0 lie above ASCII but within Latin-1.
    QTest::newRow("nul and controls") << QList{run(QString(u"a\0b\x01"_qs)), run(u"\u0080\u00A0"_qs, C)} << u"\t"_qs;
}

void NoteDocumentTest::textsReadAsWrittenInEitherForm() {
    QFETCH(QList<NoteRun>, runs);
    QFETCH(QString, added);
    const NoteRuns built(runs);
    const NoteRuns held = squeezed(built);
    QVERIFY(sameRuns(built, runs));
    QVERIFY(sameRuns(held, runs));
    QCOMPARE(held, built);
    QCOMPARE(held, runs);
    QVERIFY(held == squeezed(built));
    QVERIFY(held.first().text == runs.first().text && held.last().text == runs.last().text);
    const QString joined = built.text();
    QString out = u"<"_qs;
    held.appendTextTo(out);
    QCOMPARE(out, u"<"_qs + joined);
    // Read, changed, read again: each reading is of the text as it is then.
    NoteRuns alone = squeezed(NoteRuns(runs));
    QCOMPARE(alone.text(), joined);
    // The text was read just before, so a reading kept from then would lack the "z".
    alone.appendMerged(u"z"_qs, {}, nullptr);
    QCOMPARE(alone.text(), joined + u"z"_qs);
    // A text of one character replaces the longer one and must not show anything more of it.
    alone = squeezed(NoteRuns{run(joined.left(1))});
    QCOMPARE(alone.text(), joined.left(1));
    // QString::contains is the measure. The needles include the empty string, one longer than the
    // text, the whole text across its runs, and U+2019, which a text in one byte a character
    // cannot hold.
    for (const QString& needle : {QString(), u"[["_qs, runs.first().text, runs.last().text.right(2), joined, joined + u"x"_qs,
                                  added, u"\u2019"_qs, u"\u00E9"_qs, joined.mid(1, 3)})
        QVERIFY2(held.textContains(needle) == joined.contains(needle) && built.textContains(needle) == joined.contains(needle),
                 qPrintable(needle));

    NoteRuns grown = held;
    // With the style and link of the last run the new text joins that run, so the number of runs
    // stays the same.
    grown.appendMerged(added, runs.last().style, runs.last().link ? &*runs.last().link : nullptr);
    QList<NoteRun> expected = runs;
    expected.last().text += added;
    QVERIFY(sameRuns(grown, expected));
    QVERIFY(sameRuns(held, runs));  // the copy changed alone
    QVERIFY(grown != held);
    QVERIFY(sameRuns(squeezed(grown), expected));

    NoteRuns appended = held;
    appended.append(run(added, I));
    expected = runs;
    expected.append(run(added, I));
    QVERIFY(sameRuns(appended, expected));
    QCOMPARE(NoteRuns(appended), squeezed(appended));
}

// Texts held in one byte compare as any: canonically, run by run, styles and links exactly.
void NoteDocumentTest::textsInOneByteCompareAsAny() {
    // The left text fits Latin-1, while U+0301 on the right does not, so a one-byte text meets a
    // UTF-16 one; the next line swaps the sides.
    QCOMPARE(squeezed(NoteRuns{run(u"caf\u00E9"_qs, B)}), (NoteRuns{run(u"cafe\u0301"_qs, B)}));
    QCOMPARE((NoteRuns{run(u"cafe\u0301"_qs, B)}), squeezed(NoteRuns{run(u"caf\u00E9"_qs, B)}));
    QVERIFY(squeezed(NoteRuns{run(u"caf\u00E9"_qs, B)}) != squeezed(NoteRuns{run(u"cafe"_qs, B)}));
    QVERIFY(squeezed(NoteRuns{run(u"ab"_qs)}) != squeezed(NoteRuns{run(u"a"_qs), run(u"b"_qs, B)}));
    QVERIFY(squeezed(NoteRuns{run(u"a"_qs), run(u"b"_qs, B)}) != squeezed(NoteRuns{run(u"a"_qs, B), run(u"b"_qs)}));
    QVERIFY(squeezed(NoteRuns{run(u"a"_qs), run(u"b"_qs, B)}) != squeezed(NoteRuns{run(u"ab"_qs, B)}));
    const Url one = url(u"https://example.org/1"_qs), two = url(u"https://example.org/2"_qs);
    QVERIFY(squeezed(NoteRuns{run(u"a"_qs, {}, one), run(u"b"_qs, B)}) !=
            squeezed(NoteRuns{run(u"a"_qs, {}, two), run(u"b"_qs, B)}));
    // Two Url objects made apart from one address count as equal links.
    QCOMPARE(squeezed(NoteRuns{run(u"a"_qs, {}, one), run(u"b"_qs, B)}),
             squeezed(NoteRuns{run(u"a"_qs, {}, url(u"https://example.org/1"_qs)), run(u"b"_qs, B)}));
}

// A style is a 64-bit set whose unknown bits are kept, and a block may hold any number of links:
// runs that need more than the common room keep all of it beside runs that do not.
void NoteDocumentTest::stylesOfEveryBitAndManyLinksKept() {
    // In turn: a known style, bit 16, bit 40 with italic, all 64 bits, the sign bit alone, and
    // none. The casts to qint64 come before the shifts, since an int of 32 bits has no bit 40.
    const QList<NoteInlineStyle> styles{B, NoteInlineStyle(qint64(1) << 16), NoteInlineStyle(qint64(1) << 40) | I,
                                        NoteInlineStyle(-1), NoteInlineStyle(std::numeric_limits<qint64>::min()), {}};
    QList<NoteRun> runs{run(u"a"_qs, B), run(u"b"_qs, I | C)};
    NoteRuns built;
    for (const NoteRun& r : runs) built.append(r);
    // A copy from before the unusual styles; adding them to built must leave its two runs as they
    // are.
    const NoteRuns narrowOnly = built;
    for (qsizetype i = 0; i < styles.size(); ++i) {
        runs.append(run(u"s"_qs + QString::number(i), styles[i]));
        built.append(runs.last());
    }
    QVERIFY(sameRuns(built, runs));
    QVERIFY(sameRuns(narrowOnly, runs.first(2)));
    built.appendMerged(u"+"_qs, {}, nullptr);  // joins the last, plain run
    runs.last().text += u"+"_qs;
    QVERIFY(sameRuns(built, runs));
    QVERIFY(sameRuns(squeezed(built), runs));

    QList<NoteRun> linked;
    NoteRuns many;
    for (int i = 0; i < 40'000; ++i) {
        linked.append(run(QString::number(i % 10), i % 2 ? B : I, url(u"https://example.org/"_qs + QString::number(i))));
        many.append(linked.last());
    }
    QVERIFY(sameRuns(many, linked));
    QVERIFY(sameRuns(squeezed(many), linked));
    QCOMPARE(many.last().link->text(), u"https://example.org/39999"_qs);
}

// A note read from Markdown holds each block's characters as the file has them, whichever form
// holds them; a block changed after the read changes alone.
void NoteDocumentTest::readNoteKeepsItsCharacters() {
    // 720 characters that fit Latin-1, against 900 in long2 with U+2014, which does not. Both end
    // in a space, which the paragraph loses when read, hence trimmed() in the expected texts.
    const QString long1 = QString(u"Lat\u00EEn w\u00F6rds "_qs).repeated(60);
    const QString long2 = QString(u"w\u00F6rds \u2014 beyond "_qs).repeated(60);
    const QString text = u"# Caf\u00E9 \u00FCber\n\nPlain *styled* [link](https://example.org)\n\n"
                         u"Quote \u2019here\u2019 and \U0001F600\n\n- item \u00E9\n- item \u2192\n\n"_qs +
                         long1 + u"\n\n"_qs + long2 + u"\n\n```\ncode \u00E9\ncode \u03BB\n```\n"_qs;
    const NoteDocument read = NoteMarkdown::parse(text);
    const std::optional<NoteDocument> fromBytes = NoteMarkdown::parseUtf8(text.toUtf8());
    QVERIFY(fromBytes);
    const QStringList texts{u"Caf\u00E9 \u00FCber"_qs, u"Plain styled link"_qs, u"Quote \u2019here\u2019 and \U0001F600"_qs,
                            u"item \u00E9"_qs, u"item \u2192"_qs, long1.trimmed(), long2.trimmed(), u"code \u00E9"_qs,
                            u"code \u03BB"_qs};
    for (const NoteDocument& document : {read, *fromBytes}) {
        // Nine blocks: each line of the fence is one of its own.
        QCOMPARE(document.blocks.size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) QCOMPARE(document.blocks[i].plainText(), texts[i]);
        QVERIFY(sameRuns(document.blocks[1].runs, {run(u"Plain "_qs), run(u"styled"_qs, I),
                                                   run(u" "_qs), run(u"link"_qs, {}, url(u"https://example.org"_qs))}));
        QCOMPARE(NoteMarkdown::parse(NoteMarkdown::markdown(document)), document);
    }
    NoteDocument edited = read;
    // The heading fits Latin-1 until the dash U+2014 arrives, whereas the item below takes a
    // letter that fits; both must leave their neighbours and the note read alone.
    edited.blocks[0].runs.appendMerged(u" \u2014 more"_qs, {}, nullptr);
    edited.blocks[3].runs.appendMerged(u"s"_qs, {}, nullptr);
    QCOMPARE(edited.blocks[0].plainText(), u"Caf\u00E9 \u00FCber \u2014 more"_qs);
    QCOMPARE(edited.blocks[3].plainText(), u"item \u00E9s"_qs);
    QCOMPARE(edited.blocks[4].plainText(), u"item \u2192"_qs);
    QCOMPARE(read.blocks[0].plainText(), texts[0]);
    QCOMPARE(read.blocks[3].plainText(), texts[3]);
    QCOMPARE(read, *fromBytes);
}

void NoteDocumentTest::normalization() {
    QFETCH(NoteDocument, input);
    QFETCH(NoteDocument, expected);
    QCOMPARE(input.normalized(), expected);
    QCOMPARE(expected.normalized(), expected);
}

void NoteDocumentTest::titles() {
    // Blocks with nothing to show are passed over, here an image and a blank heading, and the
    // first text found is trimmed.
    QCOMPARE(doc({image(imageID), heading(1, u"  "_qs), paragraph(u"  Hello  "_qs)}).title(), u"Hello"_qs);
    // 249 characters; the first 200 are the 199 letters a and the space, which stays at the end of
    // the title.
    const QString longText = QString(199, u'a') + u" bcd"_qs + QString(46, u'e');
    QCOMPARE(doc({paragraph(longText)}).title(), longText.left(200));  // cut after trimming, not trimmed again
    QCOMPARE(doc({image(imageID), divider()}).title(), std::nullopt);
    QCOMPARE(doc({code(u"  let x"_qs)}).title(), u"let x"_qs);
    // A line that is its own title, in Latin-1 and beyond it; a mark after the 200th character
    // stays with it.
    QCOMPARE(doc({heading(1, u"Garden design"_qs)}).title(), u"Garden design"_qs);
    QCOMPARE(doc({paragraph(u"Caf\u00E9 \u2615 plan"_qs)}).title(), u"Caf\u00E9 \u2615 plan"_qs);
    // The cut at 200 would part the mark U+0301 from the last a, so the title is 201 characters
    // and leaves out just the b.
    const QString marked = QString(200, u'a') + u"\u0301b"_qs;
    QCOMPARE(doc({paragraph(marked)}).title(), marked.left(201));
}

void NoteDocumentTest::blankness_data() {
    QTest::addColumn<NoteDocument>("document");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << doc({}) << true;
    QTest::newRow("empty text blocks") << doc({paragraph(u""_qs), heading(1, u""_qs), quote(u""_qs)}) << true;
    // A divider, a checklist item without text and a single space each make a note that is not
    // blank; empty headings, paragraphs and quotes do not.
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
    // The first block is left out of the plain text in each of these checks. An image without alt
    // text is given as the word Image.
    QCOMPARE(doc({heading(1, u"Title"_qs), paragraph(u"Body"_qs), image(imageID)}).plainText(), u"Body\nImage"_qs);
    QCOMPARE(doc({image(imageID), paragraph(u"x"_qs)}).plainText(), u"x"_qs);
    // A link card is given by its host alone, without the path.
    QCOMPARE(doc({paragraph(u"T"_qs), block(NoteBlockKind::linkCard(url(u"https://example.com/a/b"_qs)))}).plainText(),
             u"example.com"_qs);
    NoteTable table;
    table.header = {u"a"_qs, u"b"_qs};
    // A table gives its header cells with a middle dot between them.
    QCOMPARE(doc({paragraph(u"T"_qs), block(NoteBlockKind::table(table))}).plainText(), u"a \u00B7 b"_qs);

    using S = NotePreviewSegment;
    // Neighbouring text is gathered into one segment, where the divider leaves an empty line, and
    // the image ends it. The leading "Title" is left out.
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
    // Level 1 counts on its own, and level 0 goes on from 2 to 3 afterwards.
    QTest::newRow("nested") << QList<NoteListEntry>{entry(N, 0), entry(N, 0), entry(N, 1), entry(N, 1), entry(N, 0)}
                            << Numbers{1, 2, 1, 2, 3};
    QTest::newRow("paragraph restarts") << QList<NoteListEntry>{entry(N, 0), none(), entry(N, 0)}
                                        << Numbers{1, std::nullopt, 1};
    QTest::newRow("bullet at same level restarts") << QList<NoteListEntry>{entry(N, 0), entry(Bu, 0), entry(N, 0)}
                                                   << Numbers{1, std::nullopt, 1};
    // The bullet at level 0 closes the deeper level, so the item there starts at 1 again.
    QTest::newRow("level entered anew") << QList<NoteListEntry>{entry(N, 0), entry(N, 1), entry(Bu, 0), entry(N, 1)}
                                        << Numbers{1, 1, std::nullopt, 1};
    // A deeper bullet does not interrupt the numbers of the level above, so the second item is 2.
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
    // The header sets three columns, and lists of other lengths are fitted to it: the first row
    // loses "4", the second gains two empty cells, and the missing alignment becomes none.
    table.alignments = {A::left, A::right};
    table.rows = {{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs}, {u"x"_qs}};
    // No width is set and no cell is aligned, so these lists say nothing and are dropped by
    // normalising.
    table.widths = {std::nullopt};
    table.cellAlignments = {{A::none}, {A::none, A::none}};
    const NoteTable n = table.normalized();
    QCOMPARE(n.header, table.header);
    QCOMPARE(n.alignments, (QList<A>{A::left, A::right, A::none}));
    QCOMPARE(n.rows, (QList<QStringList>{{u"1"_qs, u"2"_qs, u"3"_qs}, {u"x"_qs, u""_qs, u""_qs}}));
    QVERIFY(n.widths.isEmpty() && n.heights.isEmpty() && n.cellAlignments.isEmpty());

    // One real width or alignment is enough to keep the list, which is then filled up to three
    // columns.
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
