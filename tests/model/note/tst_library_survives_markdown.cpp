/*
 * Takes notes through the ways they are stored and read and checks that nothing of them is lost:
 * Markdown from elsewhere, legacy JSON, a block's runs, normalisation and UTF-8 bytes. Many tests
 * are a pair, where the function ending in _data fills a table and Qt Test calls its partner once
 * for each row. Markdown goes parse, write, parse again, and both documents must be equal. The
 * byte tests set parseUtf8 and markdownUtf8 against their QString counterparts. Where exact
 * characters matter, identical() compares, because the equality of runs takes canonically equal
 * texts as the same.
 */
#include "NoteBuilders.h"
#include "model/note/LegacyNoteConverter.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QStringDecoder>

using namespace quillory;
using namespace quillory::test;

namespace {

// How often each letter and digit occurs in the text.
QHash<char32_t, int> lettersAndDigits(const QString& text) {
    QHash<char32_t, int> counts;
    for (const char32_t c : text.toUcs4())
        if (QChar::isLetterOrNumber(c)) ++counts[c];
    return counts;
}

// The numbers of ordered list markers: a note numbers its lists itself and keeps no start number.
QString withoutListNumbers(const QString& markdown) {
    // One to nine digits after the line's indentation and before a dot or bracket count as a
    // marker if a blank or the line's end follows: "6. six" matches, "3.14" does not, and digits
    // inside a line stay to be counted. The pattern is compiled once and kept.
    static const QRegularExpression marker(QStringLiteral(R"((?m)^([ \t]*)\d{1,9}[.)](?=[ \t]|$))"));
    QString text = markdown;
    return text.replace(marker, QStringLiteral("\\1."));
}

// Wraps array elements, strings of which a styled one is followed by an object with its
// attributes, into the JSON object that LegacyNoteConverter::convert reads. The rows double the
// backslash of their escapes, so the JSON reader decodes them and not the C++ compiler.
QString legacyRuns(const QString& elements) { return u"{\"content\": ["_qs + elements + u"]}"_qs; }

}  // namespace

// Qt Test calls the private slots in the order declared here and takes a name ending in _data as
// the table for the slot of the same name, so the two names must change together.
class LibrarySurvivesMarkdownTest : public QObject {
    Q_OBJECT

private slots:
    void foreignMarkdownKeepsItsWords_data();
    void foreignMarkdownKeepsItsWords();
    void adjacentFencesStayApart();
    void linkedBadgeKeepsBothAddresses();
    void legacyMarkAtRunStart_data();
    void legacyMarkAtRunStart();
    void blockRunsKeepEveryRun_data();
    void blockRunsKeepEveryRun();
    void blockRunsCompareCanonically();
    void blockRunsShareUntilChanged();
    void blockNormalisesAsItsRuns_data();
    void blockNormalisesAsItsRuns();
    void imageKindIsAValue();
    void storedBytesReadAsTheirText_data();
    void storedBytesReadAsTheirText();
    void storedBytesWriteAsTheText_data();
    void storedBytesWriteAsTheText();
};

void LibrarySurvivesMarkdownTest::foreignMarkdownKeepsItsWords_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("linked badges")
        << u"# Tool\n\n[![Build](https://ci.example.org/b.svg)](https://ci.example.org/job) "
           "[![Docs 2](https://img.example.org/d.svg \"docs\")](https://docs.example.org)\n"_qs;
    QTest::newRow("linked image in a sentence")
        << u"See [the ![logo](https://example.org/l.png) site](https://example.org) now.\n"_qs;
    // The info string has to be written twice: the source has two h, both from "sh", and one
    // joined fence would leave a single h and fail the count.
    QTest::newRow("two fences, one info string")
        << u"```sh\nmake all\n```\n```sh\nmake install\n```\n"_qs;
    QTest::newRow("fence then bare fence") << u"```python\nx = 1\n```\n```\nplain 2\n```\n"_qs;
    QTest::newRow("fences apart by a blank line") << u"```js\na()\n```\n\n```js\nb()\n```\n"_qs;
    // The lists start at 6 and 3, but a note numbers its items itself, so these digits are taken
    // out of both texts before counting.
    QTest::newRow("list starting at 6") << u"6. six\n7. seven\n\nText\n\n3. three\n4. four\n"_qs;
    QTest::newRow("reference links")
        << u"Read [the guide][guide] and [this][].\n\n[guide]: https://example.org/guide \"Guide\"\n[this]: <https://example.org/this>\n"_qs;
    QTest::newRow("raw HTML")
        << u"<div align=\"center\">\n  <img src=\"logo.png\" width=\"120\">\n  <h1>Name</h1>\n</div>\n\n"
           "Text with <kbd>Ctrl</kbd>+<kbd>C</kbd> and <!-- note 7 -->.\n"_qs;
    QTest::newRow("nested link") << u"[outer [inner](https://a.example) end](https://b.example)\n"_qs;
}

// Parse, write, parse: no letter or digit of the source goes missing, and a second round
// changes nothing.
void LibrarySurvivesMarkdownTest::foreignMarkdownKeepsItsWords() {
    QFETCH(QString, source);
    const NoteDocument first = NoteMarkdown::parse(source);
    const QString written = NoteMarkdown::markdown(first);
    const NoteDocument second = NoteMarkdown::parse(written);
    // The first parse must already give the settled form; if writing changed anything in it, a
    // note would differ after its first save and reload.
    QCOMPARE(second, first);
    QCOMPARE(NoteMarkdown::markdown(second), written);

    const QHash<char32_t, int> before = lettersAndDigits(withoutListNumbers(source));
    const QHash<char32_t, int> after = lettersAndDigits(withoutListNumbers(written));
    // More of a letter than before is accepted, and letters new in the written text are not looked
    // at. A letter gone altogether reads as 0 and fails like one that occurs too seldom.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) >= it.value(),
                 qPrintable(u"lost "_qs + QString::fromUcs4(&it.key(), 1) + u" in:\n"_qs + written));
}

void LibrarySurvivesMarkdownTest::adjacentFencesStayApart() {
    // Each line of a fence becomes a code block of its own, and neighbours with the same language
    // are written as one fence. The empty paragraph read between the two fences is what keeps
    // "one" and "two" from joining.
    const NoteDocument document = NoteMarkdown::parse(u"```sh\none\n```\n```sh\ntwo\n```\n"_qs);
    QCOMPARE(document, doc({code(u"one"_qs, u"sh"_qs), paragraph(u""_qs), code(u"two"_qs, u"sh"_qs)}));
    const QString written = NoteMarkdown::markdown(document);
    QCOMPARE(written.count(u"```sh"_qs), 2);
    // One fence's lines stay one block; a fence after other text is not separated.
    QCOMPARE(NoteMarkdown::parse(u"```sh\none\ntwo\n```\n"_qs), doc({code(u"one"_qs, u"sh"_qs), code(u"two"_qs, u"sh"_qs)}));
    QCOMPARE(NoteMarkdown::parse(u"```sh\none\n```\nx\n```sh\ntwo\n```\n"_qs),
             doc({code(u"one"_qs, u"sh"_qs), paragraph(u"x"_qs), code(u"two"_qs, u"sh"_qs)}));
}

void LibrarySurvivesMarkdownTest::linkedBadgeKeepsBothAddresses() {
    // A run has room for one link. The outer address takes it, and the image stays in the text as
    // Markdown with its own address, so that both survive.
    const auto runs = NoteMarkdown::parseInline(u"[![CI](https://ci.example/b.svg)](https://ci.example/j)"_qs);
    QCOMPARE(runs, QList<NoteRun>{run(u"![CI](https://ci.example/b.svg)"_qs, {}, url(u"https://ci.example/j"_qs))});
    // Outside a link an image's address stays a link of its own, as before.
    QCOMPARE(NoteMarkdown::parseInline(u"![t](https://x.example/i.png)"_qs),
             (QList<NoteRun>{run(u"!"_qs), run(u"t"_qs, {}, url(u"https://x.example/i.png"_qs))}));
}

// Numbers of NSInlinePresentationIntent add up as bits in these rows: 1 gives italic, 2 bold, 3
// both and 4 code.
void LibrarySurvivesMarkdownTest::legacyMarkAtRunStart_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<NoteDocument>("expected");
    // U+0301 combining acute accent; U+200D zero width joiner.
    QTest::newRow("code after a letter") << legacyRuns(u"\"e\", \"\\u0301x\", {\"NSInlinePresentationIntent\": 4}"_qs)
                                         << doc({paragraph({run(u"e\u0301"_qs), run(u"x"_qs, C)})});
    QTest::newRow("italic after a letter") << legacyRuns(u"\"a\", \"\\u0301b\", {\"NSInlinePresentationIntent\": 1}"_qs)
                                           << doc({paragraph({run(u"a\u0301"_qs), run(u"b"_qs, I)})});
    QTest::newRow("bold italic mark alone")
        << legacyRuns(u"\"a\", \"\\u0301\", {\"NSInlinePresentationIntent\": 3}, \"b\""_qs)
        << doc({paragraph(u"a\u0301b"_qs)});
    QTest::newRow("code at the block start") << legacyRuns(u"\"\\u0301x\", {\"NSInlinePresentationIntent\": 4}"_qs)
                                             << doc({paragraph({run(u"\u0301x"_qs, C)})});
    QTest::newRow("mark after a control character")
        << legacyRuns(u"\"a\\u0007\", \"\\u0301b\", {\"NSInlinePresentationIntent\": 3}"_qs)
        << doc({paragraph({run(u"a\u0007\u0301"_qs), run(u"b"_qs, B | I)})});
    // What moves is the rest of the whole visible character: joiner and laptop go to the woman in
    // the plain run, and bold begins at the "!". The JSON gives both emoji as surrogate pairs.
    QTest::newRow("joiner in an emoji") << legacyRuns(u"\"\\ud83d\\udc69\", \"\\u200d\\ud83d\\udcbb!\", {\"NSInlinePresentationIntent\": 2}"_qs)
                                        << doc({paragraph({run(u"\U0001F469\u200D\U0001F4BB"_qs), run(u"!"_qs, B)})});
}

// A style that began on a combining mark: every character keeps its text, the note reads
// back from its Markdown as converted.
void LibrarySurvivesMarkdownTest::legacyMarkAtRunStart() {
    QFETCH(QString, json);
    QFETCH(NoteDocument, expected);
    const auto note = LegacyNoteConverter::convert(json.toUtf8());
    QVERIFY(note);
    QCOMPARE(note->document, expected);
    QCOMPARE(NoteMarkdown::parse(NoteMarkdown::markdown(note->document)), note->document);
}

namespace {

// Field by field, texts as written: a list read back from a block must be the one put in.
bool identical(const QList<NoteRun>& a, const QList<NoteRun>& b) {
    // Unequal sizes end the comparison here, which keeps b[i] in range below. The texts are then
    // compared by code unit, so a composed and a decomposed letter differ.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].style != b[i].style || a[i].link != b[i].link) return false;
    return true;
}

}  // namespace

void LibrarySurvivesMarkdownTest::blockRunsKeepEveryRun_data() {
    QTest::addColumn<QList<NoteRun>>("runs");
    const Url site = url(u"https://example.org/a"_qs), other = url(u"https://example.org/b"_qs);
    QTest::newRow("none") << QList<NoteRun>{};
    QTest::newRow("one plain") << QList{run(u"plain words"_qs)};
    QTest::newRow("one empty") << QList{run(QString())};
    QTest::newRow("one styled") << QList{run(u"bold"_qs, B)};
    QTest::newRow("one linked") << QList{run(u"site"_qs, {}, site)};
    QTest::newRow("empty runs between") << QList{run(u"a"_qs), run(QString(), B), run(QString()), run(u"b"_qs, I)};
    // append keeps runs of equal style apart; joining them is left to appendMerged and to
    // normalising.
    QTest::newRow("equal neighbours stay two") << QList{run(u"a"_qs), run(u"b"_qs), run(u"c"_qs, B), run(u"d"_qs, B)};
    // One address is used by three runs with another link between them, so a run must find its own
    // link and not just the latest one.
    QTest::newRow("links come back") << QList{run(u"one"_qs, {}, site), run(u" and "_qs), run(u"two"_qs, U, other),
                                              run(u"one again"_qs, {}, site), run(u"same"_qs, B, site)};
    QTest::newRow("line breaks") << QList{run(u"a \u2028 "_qs), run(u"\u2028b"_qs, S), run(u"\u2028"_qs)};
    // The shift binds before the |, giving bit 40 and bit 0, which is bold. The cast is needed
    // because shifting an int of 32 bits by 40 is undefined.
    QTest::newRow("unknown style bits") << QList{run(u"x"_qs, NoteInlineStyle(qint64(1) << 40 | 1)), run(u"y"_qs)};
    QTest::newRow("decomposed kept") << QList{run(u"e\u0301"_qs, H), run(u"\u0301x"_qs, C | B)};
    QTest::newRow("plain after styled") << QList{run(u"b"_qs, B), run(u"plain tail"_qs)};
}

// A block keeps its runs as one text and spans: every run, empty or not, reads back as put
// in, whether the list was given whole or run by run.
void LibrarySurvivesMarkdownTest::blockRunsKeepEveryRun() {
    QFETCH(QList<NoteRun>, runs);
    const NoteBlock whole{NoteBlockKind::paragraph(), runs};
    NoteBlock appended;
    // This block keeps its default kind; the comparison with whole after the loop holds because
    // that kind is a paragraph.
    for (const NoteRun& r : runs) appended.runs.append(r);
    const NoteBlock* const built[] = {&whole, &appended};
    for (const NoteBlock* block : built) {
        QVERIFY2(identical(block->runs, runs), qPrintable(describe(block->runs)));
        QCOMPARE(block->runs.size(), runs.size());
        QCOMPARE(block->runs.isEmpty(), runs.isEmpty());
        QList<NoteRun> iterated;
        for (const NoteRun& r : block->runs) iterated.append(r);
        QVERIFY(identical(iterated, runs));
        for (qsizetype i = 0; i < runs.size(); ++i) QVERIFY(identical({block->runs.at(i)}, {runs[i]}));
        if (!runs.isEmpty()) {
            QVERIFY(identical({block->runs.first()}, {runs.first()}));
            QVERIFY(identical({block->runs.last()}, {runs.last()}));
        }
        QString joined;
        for (const NoteRun& r : runs) joined += r.text;
        QCOMPARE(block->plainText(), joined);
        QCOMPARE(block->runs, runs);
    }
    QCOMPARE(whole, appended);
    NoteBlock copy = whole;
    copy.runs.append(run(u"more"_qs, B));
    QVERIFY(identical(whole.runs, runs));  // a copy changes alone
    QCOMPARE(copy.runs.size(), runs.size() + 1);
}

// Runs compare as lists of runs do: texts canonically, styles and links exactly, run by run.
void LibrarySurvivesMarkdownTest::blockRunsCompareCanonically() {
    // The composed letter U+00E9 is set against e followed by U+0301: equal as text, though the
    // words are four and five characters long.
    const NoteRuns composed{run(u"caf\u00E9"_qs, B), run(u" x"_qs)};
    QCOMPARE(composed, (NoteRuns{run(u"cafe\u0301"_qs, B), run(u" x"_qs)}));
    QCOMPARE(composed, (QList{run(u"cafe\u0301"_qs, B), run(u" x"_qs)}));
    QVERIFY(composed != (NoteRuns{run(u"caf"_qs, B), run(u"\u00E9 x"_qs)}));  // same text, other runs
    QVERIFY(composed != (NoteRuns{run(u"caf\u00E9"_qs, I), run(u" x"_qs)}));
    QVERIFY(composed != (NoteRuns{run(u"caf\u00E9"_qs, B, url(u"https://example.org"_qs)), run(u" x"_qs)}));
    QVERIFY((NoteRuns{run(u"a"_qs), run(u"b"_qs)}) != (NoteRuns{run(u"ab"_qs)}));
    QVERIFY((NoteRuns{run(QString())}) != NoteRuns{});
    QCOMPARE((NoteRuns{run(u"a"_qs, {}, url(u"https://x.org"_qs))}), (NoteRuns{run(u"a"_qs, {}, url(u"https://x.org"_qs))}));
}

// Spans and links live in one shared piece of memory: each copy changes alone, however many
// runs and links it grows to, and trimming the room keeps every run.
void LibrarySurvivesMarkdownTest::blockRunsShareUntilChanged() {
    QList<NoteRun> many;
    // Odd runs are linked, and i / 4 gives runs 1 and 3 the same address, 5 and 7 the next: ten
    // addresses, each used twice. Run 39 ends the list linked and without style, since 39 % 3 is
    // 0.
    for (int i = 0; i < 40; ++i)
        many.append(run(QString::number(i), i % 3 ? B : NoteInlineStyle(),
                        i % 2 ? std::optional(url(u"https://example.org/"_qs + QString::number(i / 4))) : std::nullopt));
    NoteRuns original;
    for (const NoteRun& r : many) original.append(r);
    const NoteRuns shared = original;
    NoteRuns grown = original;
    grown.append(run(u"tail"_qs, I, url(u"https://example.org/tail"_qs)));
    grown.appendMerged(u" more"_qs, I, nullptr);
    NoteRuns merged = original;
    merged.appendMerged(u"+"_qs, B, nullptr);  // a new run: the last one has a link
    NoteRuns squeezed = original;
    squeezed.squeeze();
    // Changed after the copies were taken, so a write into shared memory would show up in shared.
    original.append(run(u"own"_qs));

    QVERIFY(identical(shared, many));
    QVERIFY(identical(squeezed, many));
    QList<NoteRun> expected = many;
    expected.append(run(u"own"_qs));
    QVERIFY(identical(original, expected));
    expected = many;
    expected << run(u"tail"_qs, I, url(u"https://example.org/tail"_qs)) << run(u" more"_qs, I);
    QVERIFY2(identical(grown, expected), qPrintable(describe(grown)));
    expected = many;
    expected.append(run(u"+"_qs, B));
    QVERIFY(identical(merged, expected));
    merged.appendMerged(u"!"_qs, B, nullptr);  // joins its own last run
    QCOMPARE(merged.last().text, u"+!"_qs);
    QCOMPARE(merged.size(), many.size() + 1);
    merged.clear();
    QVERIFY(merged.isEmpty());
    QVERIFY(identical(shared, many));
}

void LibrarySurvivesMarkdownTest::blockNormalisesAsItsRuns_data() {
    QTest::addColumn<NoteDocument>("input");
    QTest::addColumn<NoteDocument>("expected");
    const Url site = url(u"https://example.org"_qs);
    // The space before "a" is trimmed at the block's start, the one after it becomes a plain run
    // that keeps the two bold ones apart, and the empty italic run is dropped.
    QTest::newRow("spaces at styled ends go plain, neighbours merge")
        << doc({paragraph({run(u" a "_qs, B), run(u"b"_qs, B), run(QString(), I), run(u" c"_qs)})})
        << doc({paragraph({run(u"a"_qs, B), run(u" "_qs), run(u"b"_qs, B), run(u" c"_qs)})});
    // Blanks on both sides of the break go, though they lie in three different runs; the break
    // then loses its bold and joins the plain "a".
    QTest::newRow("spaces beside breaks go across runs")
        << doc({paragraph({run(u"a \t"_qs), run(u" \u2028 "_qs, B), run(u"  b"_qs, I, site)})})
        << doc({paragraph({run(u"a\u2028"_qs), run(u"b"_qs, I, site)})});
    QTest::newRow("heading keeps spaces beside breaks")
        << doc({heading(2, u" a \u2028 b "_qs)}) << doc({heading(2, u"a \u2028 b"_qs)});
    // Trimming has to pass through whole runs, over blanks and a styled break, until it meets the
    // x.
    QTest::newRow("ends trimmed run by run")
        << doc({paragraph({run(u"  "_qs), run(u"\u2028"_qs, B), run(u" x "_qs, I), run(u" "_qs)})})
        << doc({paragraph({run(u"x"_qs, I)})});
    // Code gives up styles and links and becomes a single run, but blanks at its ends are part of
    // the code and stay.
    QTest::newRow("code joins its runs")
        << doc({block(NoteBlockKind::codeBlock(u"swift"_qs), {run(u"  let"_qs, B), run(u" x "_qs, {}, site)})})
        << doc({code(u"  let x "_qs, u"swift"_qs)});
}

// Normalising a block works on the block's text and spans in place of a list of runs.
void LibrarySurvivesMarkdownTest::blockNormalisesAsItsRuns() {
    QFETCH(NoteDocument, input);
    QFETCH(NoteDocument, expected);
    const NoteDocument normalized = input.normalized();
    QCOMPARE(normalized, expected);
    // The comparison above would accept a differently composed letter, so the runs are also
    // compared character by character. Each row holds a single block, hence first().
    QVERIFY(identical(normalized.blocks.first().runs, expected.blocks.first().runs));
    QCOMPARE(normalized.normalized(), normalized);
}

// The image's fields sit behind a shared pointer: copies still compare and change as values.
void LibrarySurvivesMarkdownTest::imageKindIsAValue() {
    const QUuid id = QUuid::fromString(u"6a1c2f58-9d0e-4b7a-8f31-2c4d5e6f7a8b"_qs);
    const NoteBlockKind original = NoteBlockKind::image(id, u"caf\u00E9"_qs, 320.0);
    QCOMPARE(original, NoteBlockKind::image(id, u"cafe\u0301"_qs, 320.0));  // alt compares canonically
    QVERIFY(original != NoteBlockKind::image(id, u"cafe"_qs, 320.0));
    QVERIFY(original != NoteBlockKind::image(id, u"caf\u00E9"_qs));
    QVERIFY(original != NoteBlockKind::image(QUuid(), u"caf\u00E9"_qs, 320.0));
    QCOMPARE(NoteBlockKind::Image(), NoteBlockKind::Image(QUuid()));
    QCOMPARE(NoteBlockKind::Image().alt(), QString());
    QVERIFY(!NoteBlockKind::Image().width());

    NoteBlockKind copy = original;
    *copy.as<NoteBlockKind::Image>() = {QUuid(), u"other"_qs, std::nullopt};
    const auto* kept = original.as<NoteBlockKind::Image>();
    QCOMPARE(kept->fileID(), id);  // the copy changed alone
    QCOMPARE(kept->alt(), u"caf\u00E9"_qs);
    QCOMPARE(kept->width(), std::optional<double>(320.0));
    QCOMPARE(copy.as<NoteBlockKind::Image>()->alt(), u"other"_qs);

    const NoteDocument note = doc({image(id, u"a [b]"_qs, 120.0), paragraph(u"after"_qs)});
    QCOMPARE(NoteMarkdown::parse(NoteMarkdown::markdown(note)), note);
}

void LibrarySurvivesMarkdownTest::storedBytesReadAsTheirText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one line") << QByteArray("# Title");
    QTest::newRow("lines") << QByteArray("# Title\n\nSome *words* and [a link](https://example.org).\n- one\n- two\n");
    QTest::newRow("windows lines") << QByteArray("# Title\r\n\r\n```\r\ncode\r\n```\r\ntext\r\n");
    QTest::newRow("old mac lines") << QByteArray("a\rb\r\rc\r");
    QTest::newRow("mixed ends") << QByteArray("a\r\r\nb\n\rc\r\n");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF# Title\nwords\n");
    // The literal is split because the hex escape would otherwise take in the b as another digit.
    QTest::newRow("mark only at the start") << QByteArray("a\n\xEF\xBB\xBF" "b\n");
    // Characters of two, three and four bytes. The last one, E2 80 A8, is U+2028 and must read as
    // it does in the whole text.
    QTest::newRow("characters of several bytes") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC\n\xF0\x9F\x98\x80 > x\n> y\xE2\x80\xA8z");
    QTest::newRow("not UTF-8") << QByteArray("ok\n\xFF\xFE bad\n");
    // E2 82 AC is the euro sign, cut in two by the line feed. Decoding by line must not carry the
    // first two bytes over and complete the character with the third.
    QTest::newRow("broken before a line end") << QByteArray("a\xE2\x82\n\xAC b\n");
    QTest::newRow("surrogate encoded") << QByteArray("a\xED\xA0\x80z\n");
    // The last character lacks its third byte; parseUtf8 must judge that as the decoder does.
    QTest::newRow("cut at the end") << QByteArray("words\n\xE2\x82");
}

// A stored note is decoded line by line; it reads as its whole decoded text does, and a file
// that is not UTF-8 is refused as before.
void LibrarySurvivesMarkdownTest::storedBytesReadAsTheirText() {
    QFETCH(QByteArray, bytes);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The QString type matters: decode returns an object that does its work when converted, and
    // hasError below has a verdict only after that.
    const QString text = decoder.decode(bytes);
    const std::optional<NoteDocument> read = NoteMarkdown::parseUtf8(bytes);
    QCOMPARE(read.has_value(), !decoder.hasError());
    if (read) QCOMPARE(*read, NoteMarkdown::parse(text));
}

void LibrarySurvivesMarkdownTest::storedBytesWriteAsTheText_data() {
    QTest::addColumn<NoteDocument>("note");
    const Url site = url(u"https://example.org"_qs);
    QTest::newRow("empty") << doc({});
    QTest::newRow("one empty paragraph") << doc({paragraph(QString())});
    QTest::newRow("two empty paragraphs") << doc({paragraph(QString()), paragraph(QString())});
    QTest::newRow("mixed") << doc({heading(1, u"T\u00EEtle \U0001F600"_qs), paragraph({run(u"a "_qs), run(u"b"_qs, B, site)}),
                                   quote(u"q1"_qs), quote(u"q2"_qs), divider(), callout(u"NOTE"_qs, u"c"_qs)});
    // The first two share the word cpp but not the whole info string, so they may not be joined
    // into one fence.
    QTest::newRow("fences in a row") << doc({code(u"a"_qs, u"cpp"_qs), code(u"b"_qs, u"cpp x"_qs), code(u"c"_qs),
                                             code(u"d"_qs, u"py"_qs), paragraph(u"after"_qs)});
    // A list number depends on the blocks before it, so writing block by block must come to the
    // same numbers as the whole text. Level 3 follows level 0 here and settles at 1.
    QTest::newRow("numbers across a fence")
        << doc({numbered(0, u"one"_qs), numbered(0, u"two"_qs), code(u"x"_qs), numbered(0, u"again"_qs),
                numbered(3, u"deep"_qs), bullet(1, u"b"_qs), numbered(1, u"n"_qs), numbered(0, u"three"_qs)});
    // Writing normalises first: the item at level 4 goes to 0, the heading from 7 to 3, and the
    // blank info string disappears.
    QTest::newRow("not yet normalised") << doc({paragraph({run(u" a "_qs, B), run(u"\u2028 b"_qs)}),
                                                numbered(4, u"x"_qs), heading(7, u"h"_qs), code(u"x"_qs, u" "_qs)});
    // No further block follows that could prompt the closing fence, so the end of the note has to.
    QTest::newRow("ends in a fence") << doc({paragraph(u"p"_qs), code(u"last"_qs, u"sh"_qs)});
}

// The stored form is written block by block; it is the text's UTF-8 byte for byte, and reads
// back as the normalised note.
void LibrarySurvivesMarkdownTest::storedBytesWriteAsTheText() {
    QFETCH(NoteDocument, note);
    const QString text = NoteMarkdown::markdown(note);
    QCOMPARE(NoteMarkdown::markdownUtf8(note), text.toUtf8());
    QCOMPARE(text, NoteMarkdown::markdown(note.normalized()));
    QCOMPARE(NoteMarkdown::parseUtf8(text.toUtf8()), std::optional(note.normalized()));
}

// Gives the tests a QCoreApplication and no GUI. The moc file below has to be included because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(LibrarySurvivesMarkdownTest)
#include "tst_library_survives_markdown.moc"
