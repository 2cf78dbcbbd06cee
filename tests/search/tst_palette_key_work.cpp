// The work of a key in the palette over megabytes of bodies: a query whose titles alone fill the
// list with results no body hit can rank above is final at the key, without waiting for the
// bodies; a query that narrows the last one looks among that one's matches alone; and whatever
// is typed ends at the whole search.
#include "BodyLibrary.h"
#include "search/PaletteSearch.h"
#include "search/SearchMatching.h"
#include "search/SearchPalette.h"
#include "search/SearchPaletteModel.h"
#include "support/ProcessWait.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace quillory;
using quillory::test::identities;

namespace {

// About 6 MB of bodies: half the titles are "Card n", more than the list holds, and the other
// half's bodies alone are more than the palette reads at once; some titles and bodies hold
// "harvest", fewer titles than the list holds.
QList<SearchEntry> cardLibrary() {
    QRandomGenerator random(7);
    QList<SearchEntry> entries;
    for (int i = 0; i < 400; ++i) {
        const QString title = i % 11 == 0  ? QStringLiteral("Harvest plan %1").arg(i)
                              : i % 2 == 0 ? QStringLiteral("Card %1").arg(i)
                                           : QStringLiteral("Sheet %1").arg(i);
        QStringList words;
        if (i % 3 == 0) words.append(QStringLiteral("harvest"));
        if (i % 7 == 0) words.append(QStringLiteral("plankton"));
        entries.append(test::foldedEntry(title, test::body(random, 16'000, words)));
    }
    return entries;
}

QStringList listedResults(const SearchPaletteModel& model) {
    QStringList ids;
    for (const PaletteRow& row : model.rows())
        if (row.result()) ids.append(row.identity());
    return ids;
}

// Types `text` into the field, "<" as a backspace, each a real key.
void typeKeys(QLineEdit* field, const QString& text) {
    for (const QChar c : text) {
        if (c == u'<') QTest::keyClick(field, Qt::Key_Backspace);
        else QTest::keyClicks(field, QString(c));
    }
}

}  // namespace

class PaletteKeyWorkTest : public QObject {
    Q_OBJECT

private:
    std::optional<test::PaletteHost> host_;
    QList<SearchEntry> entries_ = cardLibrary();

private slots:
    void init() { host_.emplace(); }
    void cleanup() { host_.reset(); }

    void libraryIsLargeEnough() {
        qsizetype sheets = 0;
        for (const SearchEntry& entry : std::as_const(entries_))
            if (entry.title.startsWith(u"Sheet")) sheets += entry.searchableBody.size();
        QVERIFY(sheets > PaletteSearch::bodiesReadAtOnce);
    }

    // Right after the key (no turn of the loop for the bodies' threads) the list is final when, and
    // only when, enough titles rank above anything a body can give; either way it ends as the
    // whole search of the query.
    void titlesThatFillTheListAreFinalAtTheKey_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("finalAtTheKey");
        // Half the titles are "Card n": every one ranks above a body hit of one word.
        QTest::newRow("one letter") << QStringLiteral("c") << true;
        QTest::newRow("word of most titles") << QStringLiteral("card") << true;
        // Two words in a title score more than any entry with one of them in its body only.
        QTest::newRow("two words, both in titles") << QStringLiteral("card 1") << true;
        // Fewer titles than the list holds: the bodies decide the rest.
        QTest::newRow("word of a few titles") << QStringLiteral("harvest") << false;
        // A second word from the bodies: body hits can rank among the title hits.
        QTest::newRow("second word in bodies") << QStringLiteral("card zephyr") << false;
        QTest::newRow("grown from a final list") << QStringLiteral("car<<<card 1") << true;
    }
    void titlesThatFillTheListAreFinalAtTheKey() {
        QFETCH(QString, typed);
        QFETCH(bool, finalAtTheKey);
        SearchPalette* palette = host_->show(entries_);
        QVERIFY(palette);
        const SearchPaletteModel& model = palette->model();
        typeKeys(palette->queryField(), typed);
        const QList<SearchResult> whole = searchEntries(palette->query(), entries_, SearchPaletteModel::resultLimit);
        QCOMPARE(whole.size(), qsizetype(SearchPaletteModel::resultLimit));
        QCOMPARE(model.isSearchComplete(), finalAtTheKey);
        if (finalAtTheKey) QCOMPARE(listedResults(model), identities(whole));
        // The bodies read to the end change nothing in a final list.
        QSignalSpy changed(&model, &SearchPaletteModel::rowsChanged);
        QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        QCOMPARE(listedResults(model), identities(whole));
        QTest::qWait(50);
        if (finalAtTheKey) QCOMPARE(changed.size(), 0);
    }

    // A query that narrows the last one looks among the last one's matches only, and its list is
    // the whole search's; one that does not looks at every entry.
    void aNarrowingKeyLooksAmongTheLastMatches() {
        SearchPalette* palette = host_->show(entries_);
        QVERIFY(palette);
        const SearchPaletteModel& model = palette->model();
        const auto whole = [&] { return identities(searchEntries(palette->query(), entries_, SearchPaletteModel::resultLimit)); };
        typeKeys(palette->queryField(), QStringLiteral("harvest"));
        QCOMPARE(model.search().placesLookedAmong(), entries_.size());
        QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        qsizetype harvests = 0;
        for (const SearchEntry& entry : std::as_const(entries_))
            harvests += entry.searchableTitle.contains("harvest") || entry.searchableBody.find("harvest") ? 1 : 0;
        QVERIFY(harvests < entries_.size() / 2);
        typeKeys(palette->queryField(), QStringLiteral(" p"));
        QCOMPARE(model.search().placesLookedAmong(), harvests);
        QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        QCOMPARE(listedResults(model), whole());
        // Narrowed again, also from lists still being read: among what the one before looked among.
        for (const QString& key : {QStringLiteral("l"), QStringLiteral("a"), QStringLiteral("n"), QStringLiteral("k")}) {
            typeKeys(palette->queryField(), key);
            QVERIFY(model.search().placesLookedAmong() <= harvests);
        }
        QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        QCOMPARE(listedResults(model), whole());
        // A new query after the field was emptied: every entry.
        typeKeys(palette->queryField(), QStringLiteral("<<<<<<<<<<<<<p"));
        QCOMPARE(palette->query(), QStringLiteral("p"));
        QCOMPARE(model.search().placesLookedAmong(), entries_.size());
        typeKeys(palette->queryField(), QStringLiteral("lan"));
        QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        QCOMPARE(listedResults(model), whole());
    }

    // Typed on from a list that was final at its key, while its bodies are still read or after
    // they were: every list ends as the whole search gives it.
    void typingOnFromAFinalListEndsAtTheWholeSearch_data() {
        QTest::addColumn<QStringList>("steps");  // texts typed, each then given time to end
        QTest::newRow("into the bodies") << QStringList{QStringLiteral("card"), QStringLiteral(" zephyr")};
        QTest::newRow("at once") << QStringList{QStringLiteral("card zephyr")};
        QTest::newRow("back to fewer titles") << QStringList{QStringLiteral("c"), QStringLiteral("<harvest")};
        QTest::newRow("longer word") << QStringList{QStringLiteral("pl"), QStringLiteral("ank")};
    }
    void typingOnFromAFinalListEndsAtTheWholeSearch() {
        QFETCH(QStringList, steps);
        SearchPalette* palette = host_->show(entries_);
        QVERIFY(palette);
        const SearchPaletteModel& model = palette->model();
        for (const QString& step : steps) {
            typeKeys(palette->queryField(), step);
            QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
            QCOMPARE(listedResults(model), identities(searchEntries(palette->query(), entries_, SearchPaletteModel::resultLimit)));
        }
        // Once more after the bodies' threads have had every turn they want.
        QTest::qWait(100);
        QCOMPARE(listedResults(model), identities(searchEntries(palette->query(), entries_, SearchPaletteModel::resultLimit)));
    }
};

QTEST_MAIN(PaletteKeyWorkTest)
#include "tst_palette_key_work.moc"
