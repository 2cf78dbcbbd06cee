/*
 * Pins down text search over entries: how a query splits into words, where a word sits in UTF-8
 * bytes, what a hit scores, how results are ordered and limited, and which piece of the body is
 * shown. The tests start with searchWords and utf8Offset, then run whole queries through
 * searchEntries, and end with searchSnippet by itself. Matching reads an entry's folded fields,
 * while titles and snippets come back as typed, so many cases set one form against the other. The
 * tests share no state and depend on no order.
 */
#include "FoldedEntries.h"
#include "model/Uuid.h"
#include "model/SearchFolding.h"
#include "search/SearchMatching.h"
#include "support/TestSupport.h"

using namespace quillory;

namespace {

using test::foldedEntry;

// Keeps the order of the results and the typed form of the titles, so ordering() can tell "same
// plan" from "Same plan" although both fold alike.
QStringList titles(const QList<SearchResult>& results) {
    QStringList list;
    for (const SearchResult& result : results) list.append(result.entry.title);
    return list;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class SearchMatchingTest : public QObject {
    Q_OBJECT

private slots:
    // Column names and types must agree with the QFETCH calls in words(), since the values are
    // looked up by name at run time.
    void words_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("spaces and line breaks") << QStringLiteral("  plan\n\ttrip  ") << QStringList{"plan", "trip"};
        QTest::newRow("no-break space separates") << QStringLiteral("a\u00A0b") << QStringList{"a", "b"};
        QTest::newRow("punctuation stays") << QStringLiteral("re:plan, x+y") << QStringList{"re:plan,", "x+y"};
        // Blanks alone give an empty list, not a list with one empty word. limitAndEmptyQueries()
        // checks the same case through searchEntries.
        QTest::newRow("only blanks") << QStringLiteral(" \r\n ") << QStringList{};
    }
    void words() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(searchWords(text), words);
    }

    // Offsets count bytes, not characters: in "é cafe" the é takes two bytes and the space one, so
    // "cafe" starts at 3.
    void byteOffsets() {
        QCOMPARE(utf8Offset("plan", "airplane"), std::optional<qsizetype>(3));
        QCOMPARE(utf8Offset("cafe", QStringLiteral("é cafe").toUtf8()), std::optional<qsizetype>(3));
        // An empty needle is a miss here, although QByteArrayView::indexOf would answer 0. That is
        // why the comparison below starts at length 1.
        QCOMPARE(utf8Offset("", "anything"), std::nullopt);
        QCOMPARE(utf8Offset("x", "plan"), std::nullopt);
        QCOMPARE(utf8Offset("longer", "long"), std::nullopt);
        // Every needle cut from a text with a repeating alphabet and bytes above 0x7f, at every
        // length and place (across and at the end of sixteen-byte blocks): the first place the
        // plain search finds.
        const QByteArray text = QStringLiteral("aab aabé a\nplan plane xaax 🚀 ab aab").toUtf8().repeated(3) + "aabq";
        for (qsizetype from = 0; from < text.size(); ++from) {
            for (qsizetype length = 1; from + length <= text.size() && length <= 40; ++length) {
                const QByteArray needle = text.mid(from, length);
                // The haystack begins at four places to shift its alignment. Starting at from puts
                // the needle at offset 0; starting later than the needle's own place may leave a
                // later copy or none at all.
                for (qsizetype start : {qsizetype(0), qsizetype(1), qsizetype(7), from}) {
                    const QByteArrayView haystack = QByteArrayView(text).sliced(start);
                    const qsizetype expected = haystack.indexOf(needle);
                    const auto found = utf8Offset(needle, haystack);
                    // indexOf reports a miss as -1, so nullopt is mapped to the same number before
                    // comparing. QFAIL leaves the test at the first difference.
                    if (found.value_or(-1) != expected)
                        QFAIL(qPrintable(QStringLiteral("%1 at %2 of %3").arg(QString::fromUtf8(needle)).arg(found.value_or(-1)).arg(start)));
                }
            }
        }
        // The text is full of "aab" and ends in "aabq", so this needle agrees on three bytes again
        // and again, up to the very end, and must still miss.
        QCOMPARE(utf8Offset("aabz", text), std::nullopt);
    }

    // The rows fix the title steps: 120 for the whole title, 100 at its start, 80 after a blank or
    // punctuation, 60 elsewhere. A space entry adds 5, and the scores of the query's words are
    // summed.
    void score_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("isSpace");
        QTest::addColumn<int>("score");
        QTest::newRow("whole title") << "Plan" << "plan" << false << 120;
        QTest::newRow("title start") << "Plan" << "Planning" << false << 100;
        QTest::newRow("after a space") << "Plan" << "My plan" << false << 80;
        QTest::newRow("after a colon") << "Plan" << "Re:plan" << false << 80;
        QTest::newRow("after a dash") << "Plan" << "pre-plan" << false << 80;
        QTest::newRow("after a closing quote") << "Plan" << "»plan" << false << 80;
        QTest::newRow("inside a word") << "Plan" << "airplane" << false << 60;
        // Colon, dash and closing quote count as word breaks and give 80. A plus sign, an accented
        // letter and an emoji do not, so the hit counts as inside a word.
        QTest::newRow("after a plus, a symbol") << "Plan" << "x+plan" << false << 60;
        QTest::newRow("after an accented letter") << "Plan" << "éplan" << false << 60;
        QTest::newRow("after an emoji") << "Plan" << "🚀plan" << false << 60;
        QTest::newRow("after a no-break space") << "Plan" << "big\u00A0plan" << false << 80;
        QTest::newRow("a space") << "Plan" << "Plan" << true << 125;
        // "harp" is first found at offset 1, inside "sharp", and gives 60. The better place after
        // the space, worth 80, is not looked for.
        QTest::newRow("first occurrence counts") << "harp" << "sharp harp" << false << 60;
        QTest::newRow("accent typed") << "Café" << "cafe menu" << false << 100;
        QTest::newRow("capitals typed") << "CAFE" << "Café Menu" << false << 100;
        // Repeated words are not merged: "plan" scores 120 for each of its two mentions.
        QTest::newRow("same word twice") << "plan plan" << "plan" << false << 240;
    }
    void score() {
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(bool, isSpace);
        QFETCH(int, score);
        const auto results = searchEntries(query, {foldedEntry(title, {}, isSpace ? SearchEntry::Kind::space : SearchEntry::Kind::card)}, 40);
        // The size comes first because QCOMPARE returns on failure, so first() is not reached on
        // an empty list.
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().score, score);
        // The entry has no body, and a title hit by itself leaves the snippet empty.
        QCOMPARE(results.first().snippet, QString());
    }

    // Words may match in different fields: "plan" starts the title for 100 and "Trip" is in the
    // body for 30, which makes 130. "Plan B" has no "trip" anywhere and drops out despite its good
    // title.
    void everyWordMustMatch() {
        const SearchEntry both = foldedEntry(QStringLiteral("Plan for summer"), QStringLiteral("A trip to the coast"));
        const SearchEntry planOnly = foldedEntry(QStringLiteral("Plan B"), QStringLiteral("nothing else"));
        const auto results = searchEntries(u"plan Trip", {planOnly, both}, 40);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().entry, both);
        QCOMPARE(results.first().score, 130);
        // The snippet word keeps its typed form and the snippet shows the body around it.
        QCOMPARE(results.first().snippet, QStringLiteral("A trip to the coast"));
    }

    // The entries go in shuffled, with the best one last, so the expected order can't come from
    // the input. "ébauche" sorts under e, before "same", because its accent is folded away. "øre"
    // keeps its letter and lands after the ASCII titles.
    void ordering() {
        const SearchEntry banana = foldedEntry(QStringLiteral("banana plan"));
        const SearchEntry apple = foldedEntry(QStringLiteral("apple plan"));
        const SearchEntry first = foldedEntry(QStringLiteral("same plan"), QStringLiteral("one"));
        const SearchEntry second = foldedEntry(QStringLiteral("Same plan"), QStringLiteral("two"));
        const SearchEntry best = foldedEntry(QStringLiteral("plan"));
        const SearchEntry accented = foldedEntry(QStringLiteral("ébauche plan"));
        const SearchEntry stroke = foldedEntry(QStringLiteral("øre plan"));
        const SearchEntry emoji = foldedEntry(QStringLiteral("😀 plan"));
        const SearchEntry wide = foldedEntry(QStringLiteral("ｚ plan"));
        const auto results = searchEntries(u"plan", {emoji, banana, first, stroke, accented, second, wide, apple, best}, 40);
        // 120 first; the 80s by folded title in scalar order (U+FF5A before U+1F600, unlike
        // UTF-16), the two equal folded titles in entry order.
        QCOMPARE(titles(results), (QStringList{"plan", "apple plan", "banana plan", "ébauche plan", "same plan", "Same plan",
                                               "øre plan", "ｚ plan", "😀 plan"}));
    }

    // All hundred entries match both "note" and "body", so the limit alone decides the count, for
    // title hits and body hits alike.
    void limitAndEmptyQueries() {
        QList<SearchEntry> many;
        for (int i = 0; i < 100; ++i) many.append(foldedEntry(QStringLiteral("note %1").arg(i), QStringLiteral("body text")));
        QCOMPARE(searchEntries(u"note", many, 40).size(), 40);
        QCOMPARE(searchEntries(u"body", many, 3).size(), 3);
        QVERIFY(searchEntries(u"note", many, 0).isEmpty());
        // A query without words finds nothing. "Each word matches" would hold for every entry if
        // no words were let through.
        QVERIFY(searchEntries(u"", many, 40).isEmpty());
        QVERIFY(searchEntries(u"  \n\t ", many, 40).isEmpty());
    }

    // The typed title and body still say "plan" here, so a result would mean that matching had
    // read them in place of the cleared folded fields.
    void nothingMatchesUnfoldedEntriesOrEmptyWords() {
        SearchEntry unfolded = foldedEntry(QStringLiteral("Plan"), QStringLiteral("plan"));
        unfolded.searchableTitle.clear();
        unfolded.searchableBody.clear();
        QVERIFY(searchEntries(u"plan", {unfolded}, 40).isEmpty());
        // A lone combining accent folds to nothing, and so finds nothing, even with a good word beside it.
        QVERIFY(searchEntries(u"\u0301", {foldedEntry(QStringLiteral("Café"))}, 40).isEmpty());
        QVERIFY(searchEntries(u"\u0301 cafe", {foldedEntry(QStringLiteral("Café"))}, 40).isEmpty());
    }

    void bodyHitsKeepTheirResultWithoutASnippet() {
        // The shown body no longer holds what the folded one did: the result stays, the snippet is empty.
        SearchEntry stale = foldedEntry(QStringLiteral("Title"), QStringLiteral("other words"));
        // Only the folded body is replaced, so the match at 30 points comes from "hidden words"
        // while the snippet is looked for in "other words".
        stale.searchableBody = searchFolded(u"hidden words");
        const auto results = searchEntries(u"hidden", {stale}, 40);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().score, 30);
        QCOMPARE(results.first().snippet, QString());
    }

    void snippet_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("snippet");
        // "lazy" starts at character 35, and 24 back is 11, inside "brown". The cut moves forward
        // to the next word, "fox" at 16, and an ellipsis marks it.
        QTest::newRow("cut at the front on a word start")
            << "The quick brown fox jumps over the lazy dog" << "lazy" << "…fox jumps over the lazy dog";
        QTest::newRow("hit in the first 24 characters") << "The quick brown fox" << "quick" << "The quick brown fox";
        const QString tail = QStringLiteral(" and then").repeated(12);
        // The match ends at 5, and 80 further is 85, inside a "then". The cut goes back to the
        // space before it at 81, which leaves eight full repeats (77 characters) and " and".
        QTest::newRow("cut at the back before a space")
            << QStringLiteral("start") + tail << "start"
            << QStringLiteral("start") + QStringLiteral(" and then").repeated(8) + QStringLiteral(" and…");
        QTest::newRow("only the first hit's line, trimmed")
            << "first line\n   \tthe lazy cat  \nlazy again" << "LAZY" << "the lazy cat";
        QTest::newRow("CR LF and line separators end lines")
            << "one\r\ntwo lazy\u2028three" << "lazy" << "two lazy";
        QTest::newRow("folded comparison") << "Ein Café am Markt" << "cafe" << "Ein Café am Markt";
        QTest::newRow("not in the body") << "The quick brown fox" << "cat" << "";
        QTest::newRow("a word that folds to nothing") << "Café" << "\u0301" << "";
        QTest::newRow("an emoji is one character")
            << QStringLiteral("🚀").repeated(30) + QStringLiteral(" launch") << "launch"
            << QStringLiteral("…launch");
        // The 24 characters before the hit hold no blank to move to, so the snippet begins at the
        // match itself and not in the run of x.
        QTest::newRow("the match itself may be cut into")
            << QStringLiteral("x").repeated(40) + QStringLiteral("needle") << "needle"
            << QStringLiteral("…needle");
    }
    // The word is passed as typed, so the "LAZY" row also shows that searchSnippet folds it
    // without help from the caller.
    void snippet() {
        QFETCH(QString, body);
        QFETCH(QString, word);
        QFETCH(QString, snippet);
        QCOMPARE(searchSnippet(body, word, snippetCharactersBefore, snippetCharactersAfter), snippet);
    }

    // In UTF-16 units the 23 rockets and the space would be 47, well past the limit of 24, and the
    // front would be cut.
    void snippetCountsCharactersNotUnits() {
        // 23 rockets and a space sit within the 24 characters before the hit, so nothing is cut.
        const QString body = QStringLiteral("🚀").repeated(23) + QStringLiteral(" launch");
        QCOMPARE(searchSnippet(body, u"launch", 24, 80), body);
        // One more rocket and the start falls inside them: moved forward to the space.
        QCOMPARE(searchSnippet(QStringLiteral("🚀") + body, u"launch", 24, 80), QStringLiteral("…launch"));
        // 80 characters after the hit fall among the emoji: back to the match's end.
        const QString after = QStringLiteral("go ") + QStringLiteral("👍🏽").repeated(100) + QStringLiteral(" end");
        // The only blank between the match and the limit is the one right after "go", so the cut
        // falls there and the space is dropped.
        QCOMPARE(searchSnippet(after, u"go", 24, 80), QStringLiteral("go…"));
        const QString fits = QStringLiteral("go ") + QStringLiteral("👍🏽").repeated(76) + QStringLiteral(" end");
        // A thumb with its skin tone is two code points but counts once: a space, 76 thumbs and "
        // en" make 80. The cut would split "end", so it goes back to the space before it.
        QCOMPARE(searchSnippet(fits, u"go", 24, 80), QStringLiteral("go ") + QStringLiteral("👍🏽").repeated(76) + QStringLiteral("…"));
    }
};

// The moc include has to follow the class, because a Q_OBJECT class declared in a .cpp has its
// generated code compiled in the same place.
QUILLORY_TEST_CORE_MAIN(SearchMatchingTest)
#include "tst_search_matching.moc"
