/*
 * Checks how Markdown with unusual fences, list numbers and line breaks is read and written back.
 * Rows pair a file with the document it should give and the text that document should save as,
 * which may differ from the file; reading that text must give the same document again. Further
 * tests check list numbering by itself and run whole pages through the word count of
 * `lostMarkdownWords`.
 */
#include "MarkdownWords.h"
#include "model/note/NoteMarkdown.h"
#include "support/TestMetaTypes.h"

#include <QTest>

using namespace quillory;

namespace {

// An empty line leaves the block without runs, which is how a fence with no content is read.
NoteBlock foreignCode(const QString& line, std::optional<QString> info) {
    NoteBlock block{NoteBlockKind::codeBlock(std::move(info)), {}};
    if (!line.isEmpty()) block.runs = {NoteRun{line, {}, {}}};
    return block;
}

// `start` matters for the first item of a list. Later items are expected with the default 1,
// whatever number the file gave them, because they count on from the first.
NoteBlock foreignNumbered(const QString& text, int start = 1, int level = 0) {
    return NoteBlock{NoteBlockKind::listItem(NoteListKind::numbered, level, false, start), {NoteRun{text, {}, {}}}};
}

NoteBlock foreignParagraph(const QString& text) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{text, {}, {}}}}; }

}  // namespace

// Markdown written elsewhere: the first save keeps every word, and what it writes is final.
class ForeignMarkdownTest : public QObject {
    Q_OBJECT
private slots:
    void readsWhatOthersWrite_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<NoteDocument>("expected");
        QTest::addColumn<QString>("written");
        // The whole info text is kept as the language, not just its first word.
        QTest::newRow("info text after the language")
            << QStringLiteral("```{admonition} Example\n:class: note\n```\n")
            << NoteDocument{{foreignCode(QStringLiteral(":class: note"), QStringLiteral("{admonition} Example"))}}
            << QStringLiteral("```{admonition} Example\n:class: note\n```\n");
        // A fence of backticks can't have a backtick in its info text, so the tildes must survive
        // saving. The two spaces after the title are dropped.
        QTest::newRow("info text with a backtick goes under tildes")
            << QStringLiteral("~~~ ~js `title`  \nx\n~~~\n")
            << NoteDocument{{foreignCode(QStringLiteral("x"), QStringLiteral("~js `title`"))}}
            << QStringLiteral("~~~ ~js `title`\nx\n~~~\n");
        // With no content, the fence is saved with an empty line inside, and that line reads back
        // as no runs again.
        QTest::newRow("empty fence") << QStringLiteral("Before\n\n```console\n```\n")
                                     << NoteDocument{{foreignParagraph(QStringLiteral("Before")), foreignCode({}, QStringLiteral("console"))}}
                                     << QStringLiteral("Before\n\n```console\n\n```\n");
        // The end of the file closes the fence, and saving writes the closing line.
        QTest::newRow("empty fence left open") << QStringLiteral("```sh")
                                               << NoteDocument{{foreignCode({}, QStringLiteral("sh"))}}
                                               << QStringLiteral("```sh\n\n```\n");
        // The outer items are saved as 3, 4 and 5: the file's 9 is ignored, and the inner list
        // counts by itself from 7. The paragraph ends the list, so `1)` starts a new one, saved
        // with a full stop.
        QTest::newRow("list from its own number")
            << QStringLiteral("3. three\n4. four\n    7. inner\n9. five\n\ntext\n\n1) one\n")
            << NoteDocument{{foreignNumbered(QStringLiteral("three"), 3), foreignNumbered(QStringLiteral("four")),
                             foreignNumbered(QStringLiteral("inner"), 7, 1), foreignNumbered(QStringLiteral("five")),
                             foreignParagraph(QStringLiteral("text")), foreignNumbered(QStringLiteral("one"))}}
            << QStringLiteral("3. three\n4. four\n    7. inner\n5. five\n\ntext\n\n1. one\n");
        // Markdown allows at most nine digits in a list number. The second item would be
        // 1000000000, which would no longer read as a list, so it is written with 999999999 again.
        QTest::newRow("numbers past nine digits")
            << QStringLiteral("999999999. a\n1. b\n")
            << NoteDocument{{foreignNumbered(QStringLiteral("a"), 999'999'999), foreignNumbered(QStringLiteral("b"))}}
            << QStringLiteral("999999999. a\n999999999. b\n");
        // Zero is a start number like any other and isn't replaced by 1.
        QTest::newRow("zero") << QStringLiteral("0. nought\n") << NoteDocument{{foreignNumbered(QStringLiteral("nought"), 0)}}
                              << QStringLiteral("0. nought\n");
        // The break is the character U+2028 within one run, and it is saved as that character,
        // with the combining mark straight after it.
        QTest::newRow("heading break before a combining mark")
            << QStringLiteral("# a\u2028\u0301")
            << NoteDocument{{NoteBlock{NoteBlockKind::heading(1), {NoteRun{QStringLiteral("a\u2028\u0301"), {}, {}}}}}}
            << QStringLiteral("# a\u2028\u0301\n");
    }

    // Reading and writing are checked apart, so a failure tells which side went wrong.
    void readsWhatOthersWrite() {
        QFETCH(QString, file);
        QFETCH(NoteDocument, expected);
        QFETCH(QString, written);
        const NoteDocument read = NoteMarkdown::parse(file);
        QCOMPARE(read, expected);
        QCOMPARE(NoteMarkdown::markdown(read), written);
        // Saving again changes nothing.
        QCOMPARE(NoteMarkdown::parse(written), read);
        QCOMPARE(NoteMarkdown::markdown(NoteMarkdown::parse(written)), written);
    }

    // Entries are kind, level and start number. The first gives 5; the second counts on to 6, its
    // own 1 ignored; the nested one starts at 3; the next, back at level 0, goes on to 7 in spite
    // of its 9. The entry that is no list item gets no number and ends the list, so the last one
    // starts afresh at 0.
    void numberingStartsAtTheListsNumber() {
        const QList<NoteListEntry> entries{{NoteListKind::numbered, 0, 5}, {NoteListKind::numbered, 0, 1},
                                           {NoteListKind::numbered, 1, 3},  {NoteListKind::numbered, 0, 9},
                                           {std::nullopt, 0, 1},            {NoteListKind::numbered, 0, 0}};
        QCOMPARE(noteListNumbers(entries),
                 (QList<std::optional<int>>{5, 6, 3, 7, std::nullopt, 0}));
    }

    // Files of the shapes that lost words: after read, save and read every word is there.
    void everyWordSurvives_data() {
        QTest::addColumn<QString>("file");
        // Joins info text, an empty fence, a list starting at 5, a callout with text after its
        // tag, and a table, so that each is also read next to the others.
        QTest::newRow("documentation page") << QStringLiteral(
            "# Setting up\n\nRun the `configure` step first.\n\n```{note} Only once\nIt keeps state.\n```\n\n"
            "```console\n```\n\n5. Fifth step\n6. Sixth step\n\n> [!TIP] Read *this*\n> twice\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
        QTest::newRow("readme") << QStringLiteral(
            "Project\n=======\n\n[![badge](https://example.org/b.svg)](https://example.org)\n\n"
            "```js title=\"index.js\" {1,3}\nconst x = 1;\n```\n\n~~~\n~~~\n\n* one\n* two\n\n10. ten\n11. eleven\n");
    }

    // Words are compared by count, so losing one of two equal words fails as well. The first save
    // may differ from the file, but the second must equal the first.
    void everyWordSurvives() {
        QFETCH(QString, file);
        QCOMPARE(test::lostMarkdownWords(file), QStringList());
        const QString once = NoteMarkdown::markdown(NoteMarkdown::parse(file));
        QCOMPARE(NoteMarkdown::markdown(NoteMarkdown::parse(once)), once);
    }
};

QTEST_MAIN(ForeignMarkdownTest)
#include "tst_foreign_markdown.moc"
