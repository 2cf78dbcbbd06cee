/*
 * Checks the order of search results in a running window. A one-space library is written with a
 * body hit, a miss and a title hit, in that order; the window loads it, the query is typed into
 * the palette's field, and the row ids are compared with the placements' ids.
 */
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "search/SearchPalette.h"
#include "support/TestSupport.h"
#include "ui/kit/GlassRoundButton.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/WindowBody.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

// The palette of the running window ranks what the library holds: a title hit above a body hit.
class SearchPaletteRankingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void titleHitAboveBodyHit() {
        test::OnboardedLibrary library;

        Sticky menu;
        // The word stands in the second line, so this card matches by its body and not by its
        // title.
        menu.text = QStringLiteral("Menu\nBest café in town");
        const SpacePlacement bodyHit = test::card({menu}, std::nullopt, 40);
        const SpacePlacement titleHit = test::card({PlacedText{QStringLiteral("Café")}}, std::nullopt, 320);
        const SpacePlacement miss = test::card({PlacedText{QStringLiteral("Tea room")}}, std::nullopt, 600);
        // The body hit comes first on the canvas, so only the ranking can put the title first.
        const Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), {bodyHit, miss, titleHit}};
        QVERIFY(test::writeOneSpaceLibrary(library.path(), space));

        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(1000, 700));
        QVERIFY(window);
        SearchPalette* opened = test::openSearchPalette(*window);
        QVERIFY(opened);
        SearchPalette& palette = *opened;
        auto* field = palette.findChild<QLineEdit*>();
        QVERIFY(field);
        field->setFocus();
        // Typed without the accent and in lower case, so "café" and "Café" are found only if
        // matching ignores both.
        QTest::keyClicks(field, QStringLiteral("cafe"));
        QCOMPARE(palette.query(), QStringLiteral("cafe"));

        const QStringList rows = palette.rowIdentifiers();
        // Guards the two index accesses below. Further rows are allowed, as long as the miss is
        // not among them.
        QVERIFY(rows.size() >= 2);
        QCOMPARE(rows[0], uuid::text(titleHit.id));
        QCOMPARE(rows[1], uuid::text(bodyHit.id));
        QVERIFY(!rows.contains(uuid::text(miss.id)));
        test::saveGrab(*window, QStringLiteral("search-palette-cafe"));

        // Ends the window while the library's settings and clock, which it was built on, still
        // exist.
        window.reset();
    }
};

QUILLORY_TEST_MAIN(SearchPaletteRankingTest)
#include "tst_search_palette_ranking.moc"
