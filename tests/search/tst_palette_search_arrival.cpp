// The palette over a library whose bodies are many megabytes: titles answer at once, the results
// found in bodies join the list as they come, and the list ends as a whole search ranks it.
#include "BodyLibrary.h"
#include "search/PaletteSearch.h"
#include "search/SearchMatching.h"
#include "search/SearchPalette.h"
#include "search/SearchPaletteModel.h"
#include "support/ProcessWait.h"
#include "ui/kit/KitClock.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

using namespace quillory;
using quillory::test::identities;
using quillory::test::library;

namespace {

QStringList resultRows(const SearchPaletteModel& model) {
    QStringList ids;
    for (const PaletteRow& row : model.rows())
        if (row.result()) ids.append(row.identity());
    return ids;
}

QStringList snippets(const SearchPaletteModel& model) {
    QStringList list;
    for (const PaletteRow& row : model.rows())
        if (const SearchResult* result = row.result()) list.append(result->snippet);
    return list;
}

}  // namespace

class PaletteSearchArrivalTest : public QObject {
    Q_OBJECT

private:
    std::optional<test::PaletteHost> host_;
    QList<SearchEntry> entries_ = library();

    SearchPalette* show() {
        return host_->show(entries_, {{QStringLiteral("Plan the Day"), QStringLiteral("gearshape"), std::nullopt, {}}});
    }

private slots:
    void init() { host_.emplace(); }
    void cleanup() { host_.reset(); }

    void libraryIsLargeEnough() {
        qsizetype bytes = 0;
        for (const SearchEntry& entry : std::as_const(entries_)) bytes += entry.searchableBody.size();
        QVERIFY(bytes > PaletteSearch::bodiesReadAtOnce);
    }

    // Typed: the title hits show before the bodies are read; the list then grows to what a whole
    // search gives, in its order and with its snippets, the command above it all along.
    void titlesFirstThenBodies() {
        SearchPalette* palette = show();
        QVERIFY(palette);
        const SearchPaletteModel& model = palette->model();
        QTest::keyClicks(palette->queryField(), QStringLiteral("plan"));
        QCOMPARE(palette->query(), QStringLiteral("plan"));
        QVERIFY(!model.isSearchComplete());
        const QList<SearchResult> whole = searchEntries(QStringLiteral("plan"), entries_, SearchPaletteModel::resultLimit);
        QVERIFY(whole.size() == SearchPaletteModel::resultLimit);
        QCOMPARE(palette->rowIdentifiers().value(0), QStringLiteral("command-Plan the Day"));
        // Every title hit is there at once, best first; no body hit yet.
        QList<SearchResult> titleHits;
        for (const SearchResult& result : whole)
            if (result.snippet.isEmpty() && result.score >= 60) titleHits.append(result);
        QVERIFY(titleHits.size() >= 3);
        QCOMPARE(resultRows(model).mid(0, titleHits.size()), identities(titleHits));
        QVERIFY(std::ranges::all_of(snippets(model), &QString::isEmpty));
        QVERIFY(model.rows().size() < 1 + whole.size());

        QSignalSpy grew(&model, &SearchPaletteModel::rowsChanged);
        QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        QVERIFY(grew.size() >= 1);
        QCOMPARE(resultRows(model), identities(whole));
        QStringList wholeSnippets;
        for (const SearchResult& result : whole) wholeSnippets.append(result.snippet);
        QCOMPARE(snippets(model), wholeSnippets);
        QCOMPARE(palette->rowIdentifiers().value(0), QStringLiteral("command-Plan the Day"));
    }

    // Whatever was typed on the way, and however far the bodies were read meanwhile, the list ends
    // as a whole search of the last query gives it.
    void everyWayOfTypingEndsAtTheWholeSearch_data() {
        QTest::addColumn<QStringList>("steps");  // texts typed; "<" is a backspace
        QTest::newRow("longer word") << QStringList{QStringLiteral("pla"), QStringLiteral("n")};
        QTest::newRow("second word") << QStringList{QStringLiteral("plan"), QStringLiteral(" harv")};
        QTest::newRow("back and on") << QStringList{QStringLiteral("plank"), QStringLiteral("<<"), QStringLiteral(" harvest")};
        QTest::newRow("inner piece") << QStringList{QStringLiteral("lan"), QStringLiteral("<<<plank")};
        QTest::newRow("no match") << QStringList{QStringLiteral("harvest"), QStringLiteral(" zzz")};
    }
    void everyWayOfTypingEndsAtTheWholeSearch() {
        QFETCH(QStringList, steps);
        SearchPalette* palette = show();
        QVERIFY(palette);
        const SearchPaletteModel& model = palette->model();
        for (const QString& step : steps) {
            for (const QChar c : step) {
                if (c == u'<') QTest::keyClick(palette->queryField(), Qt::Key_Backspace);
                else QTest::keyClicks(palette->queryField(), QString(c));
            }
            // Now and then the bodies are read to the end before the next key.
            if (steps.indexOf(step) % 2 == 0) QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        const QList<SearchResult> whole = searchEntries(palette->query(), entries_, SearchPaletteModel::resultLimit);
        QCOMPARE(resultRows(model), identities(whole));
        if (whole.isEmpty()) QCOMPARE(model.emptyText(), SearchPaletteModel::emptyPhrases()[SearchPaletteModel::emptyPhraseIndex(palette->query())]);
    }

    // A row the user moved to stays selected while more results come in.
    void movedSelectionStaysOnItsRow() {
        SearchPalette* palette = show();
        QVERIFY(palette);
        const SearchPaletteModel& model = palette->model();
        QTest::keyClicks(palette->queryField(), QStringLiteral("harvest"));
        QVERIFY(!model.isSearchComplete());
        QVERIFY(model.rows().size() >= 3);
        QTest::keyClick(palette->queryField(), Qt::Key_Down);
        QTest::keyClick(palette->queryField(), Qt::Key_Down);
        const QString chosen = model.rows()[2].identity();
        QTRY_VERIFY_WITH_TIMEOUT(model.isSearchComplete(), test::workWait);
        QCOMPARE(model.rows()[model.selection()].identity(), chosen);
    }
};

QTEST_MAIN(PaletteSearchArrivalTest)
#include "tst_palette_search_arrival.moc"
