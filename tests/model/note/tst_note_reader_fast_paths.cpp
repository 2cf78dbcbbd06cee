#include "NoteBuilders.h"
#include "model/Text.h"
#include "model/note/NoteCharacters.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <thread>

using namespace quillory;
using namespace quillory::test;

// The reader's quick paths against the paths they stand in for: a block without marks taken
// whole, simple text visited mark by mark, runs split and merged while they are read, white
// space trims that stop at the first character, one reader kept per thread.
namespace {

// A plain prefix with a combining mark: the text after it is read character by character.
const QString perCharacterPrefix = u"e\u0301 "_qs;

QList<NoteRun> normalized(const QList<NoteRun>& runs) { return NoteMarkdown::normalizedRuns(runs); }

// What the general path gives for one paragraph: its runs as read, unmerged, then the whole
// normalisation.
NoteDocument generalParagraph(const QString& text) {
    return doc({paragraph(NoteMarkdown::parseInline(text))}).normalized();
}

QList<NoteRun> inOtherThread(const QString& text) {
    QList<NoteRun> runs;
    std::thread([&] { runs = NoteMarkdown::parseInline(text); }).join();
    return runs;
}

bool hasMark(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return QStringView(u"\\`*_~=<[").contains(c); });
}

// Leading and trailing white space counted over the text's characters, the way the quick
// scans must agree with.
qsizetype leadingByCharacters(QStringView text) {
    const notetext::Characters chars(text);
    qsizetype i = 0;
    while (i < chars.size() && text::isWhiteSpace(chars.scalar(i))) ++i;
    return chars.offset(i);
}

qsizetype trailingByCharacters(QStringView text) {
    const notetext::Characters chars(text);
    qsizetype i = chars.size();
    while (i > 0 && text::isWhiteSpace(chars.scalar(i - 1))) --i;
    return text.size() - chars.offset(i);
}

}  // namespace

class NoteReaderFastPathsTest : public QObject {
    Q_OBJECT

private slots:
    void sameModel_data();
    void sameModel();
    void oneLineParagraphs();
    void longBlockLeavesNothingBehind();
    void storedBytesReadAsText_data();
    void storedBytesReadAsText();
    void whiteSpaceTrims_data();
    void whiteSpaceTrims();
    void notesSortAsTheirIdTexts();
};

void NoteReaderFastPathsTest::sameModel_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << u"Plain words, and more words (in parentheses) ] here."_qs;
    QTest::newRow("latin") << u"Caf\u00E9 na\u00EFve r\u00E9sum\u00E9 \u00FCber fa\u00E7ade"_qs;
    QTest::newRow("cjk and hangul") << u"\u6F22\u5B57\u3068\u304B\u306A\u3001\uD55C\uAD6D\uC5B4"_qs;
    QTest::newRow("combining marks") << u"e\u0301te\u0301 and a\u0308 and n\u0303"_qs;
    QTest::newRow("emoji") << u"Thumbs \U0001F44D\U0001F3FD family \U0001F468\u200D\U0001F469\u200D\U0001F467 flag \U0001F1E9\U0001F1EA"_qs;
    QTest::newRow("unicode spaces") << u"a\u00A0*b*\u3000c\u2028 d \u2028e"_qs;
    QTest::newRow("italic") << u"a *b* c and a*b*c"_qs;
    QTest::newRow("bold") << u"a **b** c and **foo.**bar and **foo.** bar"_qs;
    QTest::newRow("bold italic") << u"***x*** and *x** and **a *b* c**"_qs;
    QTest::newRow("underscores") << u"_x_ snake_case_name __init__ _a __b__ c_"_qs;
    QTest::newRow("strikethrough") << u"~~x~~ ~x~ ~~~x~~~ a~~b~~c"_qs;
    QTest::newRow("highlight") << u"==x== a==b ===y==="_qs;
    QTest::newRow("code spans") << u"`code` and ``a ` b`` and ` one and ``` three"_qs;
    QTest::newRow("escapes") << u"\\*x\\* \\a \\\\ \\( \\[ \\` \\<b> \\ end"_qs;
    QTest::newRow("style tags") << u"<b>x</b> <strong>y</strong> <u><b>z</u></b> <B>q</B> <b>open <i>i</em> <mark>m</mark> <s>s</del>"_qs;
    QTest::newRow("line break tags") << u"a<br>b<br/>c<br />d<BR>e"_qs;
    QTest::newRow("link") << u"see [the *page*](https://example.com/a) now"_qs;
    QTest::newRow("nested brackets") << u"[a [b] c](https://example.com/x \"title\") and [x](https://e.com/(p))"_qs;
    QTest::newRow("note link") << u"[**note**](quillory-note://6A1B7E3C-9D2F-4C5A-8B7E-1F2D3C4B5A69) after"_qs;
    QTest::newRow("autolink") << u"<https://example.org/page> and <not a link> and <https://a.b/c d>"_qs;
    QTest::newRow("refused links") << u"[x](ftp://example.com) and [y](no) and [z] (https://e.com)"_qs;
    QTest::newRow("image form") << u"![t](https://example.com/i.png) and [![b](https://e.com/b)](https://e.com)"_qs;
    QTest::newRow("code inside link text") << u"[`[`](https://e.com/a) and [a `]` b](https://e.com/b)"_qs;
    QTest::newRow("marks with emoji") << u"*\U0001F44D\U0001F3FD* **e\u0301** [\u6F22\u5B57](https://example.com/k) `\U0001F468\u200D\U0001F469`"_qs;
    QTest::newRow("non-ascii punctuation") << u"\u00AB*x*\u00BB and \u2014**y**\u2014 and \u300C_z_\u300D"_qs;
    QTest::newRow("marks beside combining") << u"e\u0301*x*e\u0301 and *\u0301y* and \\\u0301*"_qs;
    QTest::newRow("white space in styles") << u"** x ** and * y * and <b> z </b> and [ w ](https://e.com)"_qs;
    QTest::newRow("unbalanced") << u"*_[`(<~=*_[`(<~="_qs;
}

// Every quick path gives the model its general path gives, and the text still makes the round
// trip through the writer.
void NoteReaderFastPathsTest::sameModel() {
    QFETCH(QString, text);

    // Runs split and merged while read, against the runs as read and normalised after.
    const NoteDocument parsed = NoteMarkdown::parse(text);
    const NoteDocument general = generalParagraph(text);
    QCOMPARE(parsed, general);
    QCOMPARE(describe(parsed), describe(general));

    // Simple text visited mark by mark, against the same text read character by character.
    const QList<NoteRun> runs = NoteMarkdown::parseInline(text);
    QList<NoteRun> prefixed = {run(perCharacterPrefix)};
    prefixed.append(runs);
    QCOMPARE(describe(normalized(NoteMarkdown::parseInline(perCharacterPrefix + text))), describe(normalized(prefixed)));

    // A text without marks taken whole, against the reader running over it.
    if (!hasMark(text)) {
        QList<NoteRun> withBackslash = runs;
        withBackslash.append(run(u"\\"_qs));
        QCOMPARE(describe(normalized(NoteMarkdown::parseInline(text + u'\\'))), describe(normalized(withBackslash)));
    }

    // The reader kept by this thread, used by every row before, against a fresh one.
    QCOMPARE(describe(runs), describe(inOtherThread(text)));

    // The bytes of a stored note read as its text.
    QCOMPARE(NoteMarkdown::parseUtf8(QByteArrayView(text.toUtf8())), std::optional(parsed));

    // The round trip.
    QCOMPARE(NoteMarkdown::parse(NoteMarkdown::markdown(parsed)), parsed);
}

// A paragraph of one line keeps its line; hard breaks and trims act as on longer paragraphs.
void NoteReaderFastPathsTest::oneLineParagraphs() {
    QCOMPARE(NoteMarkdown::parse(u"a\\"_qs), doc({paragraph(u"a"_qs)}));
    QCOMPARE(NoteMarkdown::parse(u"a\\\\"_qs), doc({paragraph(u"a\\"_qs)}));
    QCOMPARE(NoteMarkdown::parse(u"a  "_qs), doc({paragraph(u"a"_qs)}));
    QCOMPARE(NoteMarkdown::parse(u"\u00A0*a*\u00A0"_qs), doc({paragraph({run(u"a"_qs, I)})}));
    QCOMPARE(NoteMarkdown::parse(u"a\\\nb"_qs), doc({paragraph(u"a\u2028b"_qs)}));
    QCOMPARE(NoteMarkdown::parse(u"a  \n b"_qs), doc({paragraph(u"a\u2028b"_qs)}));
}

// A block far longer than prose lets the reader's room go; the next block reads as it would
// on a fresh reader.
void NoteReaderFastPathsTest::longBlockLeavesNothingBehind() {
    QString longText;
    while (longText.size() < 100 * 1024) longText += u"word *em* [l](https://e.com/x) `c` <b>b</b> "_qs;
    const QString shortText = u"*a* [b](https://e.com/b) `c` <u>d</u>"_qs;
    const QList<NoteRun> longRuns = NoteMarkdown::parseInline(longText);
    QCOMPARE(describe(longRuns), describe(inOtherThread(longText)));
    QCOMPARE(describe(NoteMarkdown::parseInline(shortText)), describe(inOtherThread(shortText)));
    QCOMPARE(NoteMarkdown::parse(longText + u"\n\n"_qs + shortText),
             doc({generalParagraph(longText.trimmed()).blocks.first(), generalParagraph(shortText).blocks.first()}));
}

void NoteReaderFastPathsTest::storedBytesReadAsText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("LF") << u"# T\n\n*a*\nb\n- c\n"_qs;
    QTest::newRow("CR LF") << u"# T\r\n\r\n*a*\r\nb\r\n- c\r\n"_qs;
    QTest::newRow("CR") << u"# T\r\r*a*\rb\r- c\r"_qs;
    QTest::newRow("mixed") << u"a\r\nb\rc\nd\r\r\ne\n\rf"_qs;
    QTest::newRow("CR at the end") << u"*a*\r"_qs;
    QTest::newRow("no line end") << u"\u6F22*\u5B57*"_qs;
    QTest::newRow("empty lines only") << u"\n\r\n\r"_qs;
}

// Line ends found in the stored bytes split them as the text's line ends do.
void NoteReaderFastPathsTest::storedBytesReadAsText() {
    QFETCH(QString, text);
    QCOMPARE(NoteMarkdown::parseUtf8(QByteArrayView(text.toUtf8())), std::optional(NoteMarkdown::parse(text)));
}

void NoteReaderFastPathsTest::whiteSpaceTrims_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("none") << u"abc"_qs;
    QTest::newRow("ascii") << u" \t a b \r\n"_qs;
    QTest::newRow("all white") << u" \t\r\n "_qs;
    QTest::newRow("no-break space") << u"\u00A0a\u00A0"_qs;
    QTest::newRow("ideographic space") << u"\u3000a\u3000"_qs;
    QTest::newRow("line separator") << u"\u2028a\u2028"_qs;
    QTest::newRow("space with combining mark") << u" \u0301a \u0301"_qs;
    QTest::newRow("combining mark after letter") << u"  a\u0301  "_qs;
    QTest::newRow("emoji") << u" \U0001F44D\U0001F3FD "_qs;
    QTest::newRow("joiner before copyright") << u" \u200D\u00A9 a \u200D\u00A9 "_qs;
    QTest::newRow("emoji joined to copyright") << u"\U0001F468\u200D\u00A9 "_qs;
    QTest::newRow("prepend") << u"\u0600 a \u0600"_qs;
    QTest::newRow("regional indicators") << u" \U0001F1E9\U0001F1EA "_qs;
}

// The trims that stop at the first character agree with the trims over all the characters.
void NoteReaderFastPathsTest::whiteSpaceTrims() {
    QFETCH(QString, text);
    QCOMPARE(notetext::leadingWhiteSpace(text), leadingByCharacters(text));
    QCOMPARE(notetext::trailingWhiteSpace(text), trailingByCharacters(text));
}

// The load's order is the byte order of the ids' upper-case texts, equal ids in the order given.
void NoteReaderFastPathsTest::notesSortAsTheirIdTexts() {
    QRandomGenerator random(3);
    QList<Note> notes;
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes(16, '\0');
        // Few distinct values a byte, so ids share long beginnings and the later bytes decide.
        for (char& byte : bytes) byte = char(random.bounded(3) == 0 ? random.bounded(256) : (random.bounded(2) ? 0x9F : 0x0A));
        const QUuid id = i % 7 == 0 && !notes.isEmpty() ? notes[random.bounded(notes.size())].id : QUuid::fromRfc4122(bytes);
        notes.append(Note{id, NoteMarkdown::parse(QString::number(i))});
    }
    QList<std::pair<QString, QString>> expected;  // id text, then the text that marks the note
    for (const Note& note : notes) expected.append({uuid::text(note.id), NoteMarkdown::markdown(note.document)});
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    NoteStorage::sortNotes(notes);
    QCOMPARE(notes.size(), expected.size());
    for (qsizetype i = 0; i < notes.size(); ++i) {
        QCOMPARE(uuid::text(notes[i].id), expected[i].first);
        QCOMPARE(NoteMarkdown::markdown(notes[i].document), expected[i].second);
    }
}

QTEST_GUILESS_MAIN(NoteReaderFastPathsTest)
#include "tst_note_reader_fast_paths.moc"
