/*
 * Follows one palette session in a running window, once in the light and once in the dark
 * appearance. A small library and a list of recently opened cards are written first, because the
 * window reads them when it loads. The case then checks the rows shown before typing, types a
 * query, checks the matches with their breadcrumb and miniature, and closes the palette with
 * Escape. The clock and the appearance are set for the whole process, so both are put back at the
 * end.
 */
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "search/SearchPalette.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/GlassRoundButton.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/WindowBody.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

// The palette in the running window, over a small library: what it lists before and after
// typing, and how it looks in both appearances.
class SearchPaletteWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void showsRecentsCommandsAndMatches_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void showsRecentsCommandsAndMatches() {
        QFETCH(bool, dark);
        Appearance::current().setDarkOverride(dark);
        QTemporaryDir folder;
        AppSettings settings(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
        settings.setHasCompletedOnboarding(true);
        ManualClock clock;
        // The clock is a local of this case, so the kit's pointer to it has to be cleared before
        // the case returns.
        KitClock::setCurrent(&clock);

        const SpacePlacement plans = test::folderCard(QStringLiteral("Plans"));
        Sticky trip;
        trip.text = QStringLiteral("Lisbon trip\nPack light and plan the route by the river");
        trip.color = QStringLiteral("ocean");
        const SpacePlacement tripCard = test::card({trip}, plans.id, 40);
        Sticky weekend;
        weekend.text = QStringLiteral("Weekend plan\nMarket, then the park");
        const SpacePlacement weekendCard = test::card({weekend}, std::nullopt, 320);
        const SpacePlacement title = test::card({PlacedText{QStringLiteral("Garden <b>ideas</b>")}}, std::nullopt, 600);
        const Space space{uuid::random(), std::nullopt, QStringLiteral("Home"), {plans, tripCard, weekendCard, title}};
        QVERIFY(test::writeOneSpaceLibrary(folder.path(), space));
        // Weekend is put before trip, the reverse of their order in the space, so the row check
        // below shows that the recents follow this setting and not the canvas.
        settings.setRecentlyOpenedCards(uuid::text(weekendCard.id) + u',' + uuid::text(tripCard.id));

        auto window = test::loadedWindow(folder.path(), settings, clock, QSize(900, 640));
        QVERIFY(window);
        ContentView& view = window->contentView();
        SearchPalette* opened = test::openSearchPalette(*window);
        QVERIFY(opened);
        clock.advance(0.5);  // the palette's entrance
        SearchPalette& palette = *opened;
        QTRY_VERIFY_WITH_TIMEOUT(!palette.rowIdentifiers().isEmpty(), test::workWait);
        clock.advance(0.3);  // the panel eases to its new height
        const SearchPaletteModel& model = palette.model();
        QCOMPARE(palette.rowIdentifiers().mid(0, 2), (QStringList{uuid::text(weekendCard.id), uuid::text(tripCard.id)}));
        QCOMPARE(model.sectionTitle(0), QStringLiteral("Recent"));
        // The two recents take rows 0 and 1, so index 2 is the first one after them; of the five
        // rows in all, three follow the recents.
        QCOMPARE(model.sectionTitle(2), QStringLiteral("Commands"));
        QCOMPARE(palette.rowIdentifiers().size(), 5);
        QCOMPARE(palette.height(), palette.preferredHeight());
        test::saveGrab(*window, dark ? QStringLiteral("window-search-recent-dark") : QStringLiteral("window-search-recent-light"));

        // "plan" occurs in the second line of the trip card and in the first line of the weekend
        // card, so this covers body and title text alike.
        QTest::keyClicks(palette.queryField(), QStringLiteral("plan"));
        clock.advance(0.3);
        const QStringList rows = palette.rowIdentifiers();
        QVERIFY(rows.contains(uuid::text(tripCard.id)));
        QVERIFY(rows.contains(uuid::text(weekendCard.id)));
        // The trip's card is drawn as its miniature; the bare text card gets its symbol.
        SearchEntry tripEntry;
        // Rows without a result are passed over. If the trip had no row, the entry would stay
        // default-built and the breadcrumb check would fail.
        for (const PaletteRow& row : model.rows())
            if (row.result() && row.result()->entry.id == tripCard.id) tripEntry = row.result()->entry;
        // The space comes first, then the folder: the trip card was created with the folder's id
        // as its container.
        QCOMPARE(SearchPaletteModel::breadcrumb(tripEntry), QStringLiteral("Home › Plans"));
        QVERIFY(palette.thumbnailFor(tripEntry).has_value());
        test::saveGrab(*window, dark ? QStringLiteral("window-search-plan-dark") : QStringLiteral("window-search-plan-light"));

        QTest::keyClick(palette.queryField(), Qt::Key_Escape);
        QVERIFY(!view.showSearch());
        // The window goes first, while the clock it was built with is still the current one.
        window.reset();
        KitClock::setCurrent(nullptr);
        Appearance::current().setDarkOverride(std::nullopt);
    }
};

QUILLORY_TEST_MAIN(SearchPaletteWindowTest)
#include "tst_search_palette_window.moc"
