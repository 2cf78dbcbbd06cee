#include "model/SearchFolding.h"
#include "model/note/NoteMarkdown.h"
#include "search/SearchEntry.h"
#include "search/SearchMatching.h"
#include "search/SearchTextFolding.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace quillory;

// The palette folds a library's text a stretch at a time: ASCII alone, other characters with the
// character before them. The bytes must be those of folding the whole text at once, wherever the
// stretches fall; a note's body made from its blocks reads and folds as its joined lines would.
class SearchTextFoldingTest : public QObject {
    Q_OBJECT

private slots:
    void foldsAsTheWholeText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("Budget REVIEW, 2024: [x] done\n\tnext");
        QTest::newRow("accent first") << QStringLiteral("Élan and ÉCOLE");
        QTest::newRow("accent last") << QStringLiteral("Café");
        QTest::newRow("combining mark after ascii") << QStringLiteral("cafe\u0301 and Ne\u0301e");
        QTest::newRow("marks after ascii, reordered") << QStringLiteral("a\u0323\u0302 then o\u031B\u0301x");
        QTest::newRow("mark alone at the start") << QStringLiteral("\u0301abc");
        QTest::newRow("mark between stretches") << QStringLiteral("é\u0301x\u0301y");
        QTest::newRow("case folding that grows") << QStringLiteral("Straße ﬁne ǅ ΐ");
        QTest::newRow("folds to ascii") << QStringLiteral("\u212A elvin \u212B ngstrom");
        QTest::newRow("greek with iota") << QStringLiteral("ᾼ ᾳ Ωι");
        QTest::newRow("hangul") << QStringLiteral("한국어 x\u1100\u1161y");
        QTest::newRow("emoji and joiners") << QStringLiteral("a\u200Db 👩‍💻 x\U0001F3FDy");
        QTest::newRow("prepend before a digit") << QStringLiteral("\u06001 and \u0600a");
        QTest::newRow("crlf and marks") << QStringLiteral("line\r\n\u0301next");
        QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00);
    }
    void foldsAsTheWholeText() {
        QFETCH(QString, text);
        QCOMPARE(searchFoldedText(text), searchFolded(text));
        QByteArray appended("kept ");
        appendSearchFolded(appended, text);
        QCOMPARE(appended, QByteArray("kept ") + searchFolded(text));
    }

    // Every character of Latin-1 beside every other, between ASCII letters, held in UTF-16 and in
    // Latin-1, and before a combining mark: the same bytes as folding the whole text at once
    // (ß, µ, ÿ, æ and the like fold to more or other letters).
    void latin1FoldsAsTheWholeText() {
        QByteArray mismatches;
        const auto check = [&](const QString& text) {
            const QByteArray whole = searchFolded(text);
            if (searchFoldedText(text) != whole) mismatches += text.toUtf8() + ' ';
            if (text.size() == text.toLatin1().size() && std::ranges::all_of(text, [](QChar c) { return c.unicode() <= 0xFF; })) {
                const QByteArray latin1 = text.toLatin1();
                QByteArray appended;
                appendSearchFolded(appended, QLatin1StringView(latin1));
                if (appended != whole) mismatches += text.toUtf8() + " (Latin-1) ";
            }
        };
        for (char16_t first = 0x80; first <= 0xFF; ++first) {
            for (char16_t second = 0x20; second <= 0xFF; ++second)
                check(QStringLiteral("A") + QChar(first) + QChar(second) + QStringLiteral("b"));
            check(QString(QChar(first)));
            check(QStringLiteral("e") + QChar(first) + QChar(0x0301));
            check(QChar(first) + QStringLiteral("\u0301x") + QChar(first));
            check(QChar(first) + QStringLiteral("\u0391\u0345"));
        }
        QVERIFY2(mismatches.isEmpty(), mismatches.constData());
    }

    void bodyReadsAsItsLines_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("read");
        const QList<std::tuple<const char*, QString, QString>> notes{
            {"title only", QStringLiteral("# Title"), QString()},
            {"one line", QStringLiteral("# Title\n\nThe ferry leaves at *noon*."),
             QStringLiteral("The ferry leaves at noon.")},
            {"empty blocks", QStringLiteral("# Title\n\n- \n- \n"), QStringLiteral("\n")},
            {"lines and a table",
             QStringLiteral("# Crème\n\nÉté **à** Paris\n\n| Ville | Année |\n|---|---|\n| Zürich | 1999 |\n\n- [ ] Ça va"),
             QString()},
            {"wide, narrow and an empty cell",
             QStringLiteral("# T\n\nΑθήνα and Zürich\n\nPLAIN ascii line\n\n| A | B |\n|---|---|\n|  | x |"),
             QStringLiteral("Αθήνα and Zürich\nPLAIN ascii line\nA B\n x")},
            {"ascii lines in a row, then others",
             QStringLiteral("# Plan\n\nFirst LINE here\n\n- Second Item\n- third item\n\n```\nlet X = 1\nprint(X)\n```\n\n"
                            "Café list\n\nLast ASCII line\n\n- \n- Again Ascii"),
             QString()},
            {"the ascii before a mark",
             QStringLiteral("# T\n\nPlain words\n\ncafe\u0301 and NE\u0301E\n\nMore PLAIN words"), QString()},
        };
        // As the editor makes a document, and as the library reads a note file (its short texts
        // packed one after another).
        for (const bool read : {false, true})
            for (const auto& [name, markdown, lines] : notes)
                QTest::addRow("%s%s", name, read ? ", read from a file" : "") << markdown << lines << read;
    }
    void bodyReadsAsItsLines() {
        QFETCH(QString, markdown);
        QFETCH(QString, lines);
        QFETCH(bool, read);
        const NoteDocument document = read ? *NoteMarkdown::parseUtf8(markdown.toUtf8()) : NoteMarkdown::parse(markdown);
        const SearchBody body = SearchBody::lines(document.blocks);
        // Every block after the first, a table as its plain text, joined by line feeds.
        QString expected;
        for (qsizetype i = 1; i < document.blocks.size(); ++i) {
            if (i > 1) expected += u'\n';
            const NoteBlock& block = document.blocks[i];
            if (const auto* table = block.kind.as<NoteBlockKind::Table>()) expected += table->table().plainText();
            else block.runs.appendTextTo(expected);
        }
        if (!lines.isEmpty()) QCOMPARE(expected, lines);
        QCOMPARE(body.text(), expected);
        QCOMPARE(body.isEmpty(), expected.isEmpty());
        QCOMPARE(body, SearchBody(expected));
        const QByteArray folded = searchFolded(expected);
        const SearchableBody searchable = body.searchable();
        QCOMPARE(searchable.bytes(), folded);
        QCOMPARE(searchable.size(), folded.size());
        QCOMPARE(searchable, SearchableBody(folded));
        // A note's lines in ASCII are read where the note holds them: the body holds only the
        // others' folded bytes.
        const bool allASCII = std::ranges::all_of(expected, [](QChar c) { return c.unicode() < 0x80; });
        const bool tables = std::ranges::any_of(document.blocks, [](const NoteBlock& block) {
            return block.kind.is<NoteBlockKind::Table>();
        });
        if (allASCII && !tables && expected.contains(QRegularExpression(QStringLiteral("\\S"))))
            QCOMPARE(searchable.heldBytes(), 0);
        else if (!allASCII)
            QVERIFY(searchable.heldBytes() > 0);
        // Every word, and every piece of one, is found first where the folded text has it, from
        // any place on; words that are not there (one holding a zero byte, which the note's own
        // text has between its lines) are found nowhere.
        QList<QByteArray> needles{QByteArrayLiteral("zz"), QByteArrayLiteral("e\0s"), QByteArray("\0", 1)};
        for (const QString& word : searchWords(expected)) {
            const QByteArray needle = searchFolded(word);
            needles += {needle, needle.left(2), needle.right(2), needle.mid(1, 1)};
        }
        for (const QByteArray& needle : std::as_const(needles)) {
            if (needle.isEmpty()) continue;
            for (qsizetype from = 0; from <= folded.size() + 1; ++from) {
                const qsizetype at = from > folded.size() ? -1 : folded.indexOf(needle, from);
                QCOMPARE(searchable.find(needle, from), at < 0 ? std::nullopt : std::optional<qsizetype>(at));
            }
        }
    }

    // Real documentation and a generated text, read as the library reads a note file: each body
    // folded from its blocks gives the bytes of folding its whole text at once.
    void bodiesFoldAsTheirWholeText_data() {
        QTest::addColumn<QByteArray>("markdown");
        QDirIterator docs(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.md")}, QDir::Files,
                          QDirIterator::Subdirectories);
        QStringList paths;
        while (docs.hasNext()) paths.append(docs.next());
        paths.sort();
        for (const QString& path : std::as_const(paths)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) QTest::newRow(qPrintable(path)) << file.readAll();
        }
        // Lines of ASCII, Latin-1 letters, combining marks, other scripts and tables, in runs that
        // start and end anywhere.
        QRandomGenerator random(123);
        const QStringList words{QStringLiteral("Plain"), QStringLiteral("WORDS"), QStringLiteral("café"),
                                QStringLiteral("ÉTÉ"), QStringLiteral("Straße"), QStringLiteral("µ"),
                                QStringLiteral("ÿes"), QStringLiteral("naïve"), QStringLiteral("e\u0301t\u0301"),
                                QStringLiteral("Ωμέγα"), QStringLiteral("ﬁne"), QStringLiteral("日本語"),
                                QStringLiteral("x\u00A0y"), QStringLiteral("\u00AD"), QStringLiteral("Æsir"),
                                QStringLiteral("ǅ"), QStringLiteral("[link](https://example.com/é)"),
                                QStringLiteral("**bold**"), QStringLiteral("`code`")};
        QString generated = QStringLiteral("# Generated\n\n");
        for (int line = 0; line < 400; ++line) {
            if (line % 37 == 5) {
                generated += QStringLiteral("| Ville | Année |\n|---|---|\n| Zürich | %1 |\n\n").arg(line);
                continue;
            }
            const int count = 1 + int(random.bounded(9));
            for (int w = 0; w < count; ++w) generated += words[random.bounded(int(words.size()))] + u' ';
            generated += line % 3 == 0 ? QStringLiteral("\n\n") : QStringLiteral("\n");
        }
        QTest::newRow("generated") << generated.toUtf8();
    }
    void bodiesFoldAsTheirWholeText() {
        QFETCH(QByteArray, markdown);
        const auto document = NoteMarkdown::parseUtf8(QByteArray(markdown));
        QVERIFY(document);
        const SearchBody body = SearchBody::lines(document->blocks);
        const QString text = body.text();
        QCOMPARE(body.searchable().bytes(), searchFolded(text));
        QCOMPARE(searchFoldedText(text), searchFolded(text));
    }
};

QUILLORY_TEST_MAIN(SearchTextFoldingTest)
#include "tst_search_text_folding.moc"
