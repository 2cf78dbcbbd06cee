#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace quillory;

// A window at rest after its load makes the library's search entries ahead, below its own
// priority, and keeps them: the palette opened then finds them ready, decoding no space file and
// making no entry, and an edit since makes again only the entry of the card that shows it. What
// it shows is what a window that never searched before builds from nothing.
class PaletteAtRestTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void entriesAreReadyAtOpeningAndKeptUpToDate() {
        QTemporaryDir folder;
        AppSettings settings(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
        settings.setHasCompletedOnboarding(true);
        ManualClock clock;
        KitClock::setCurrent(&clock);

        const NoteStorage notes{folder.path()};
        const Note letters{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Letters\n\nFrom grandmother, in blue ink."))};
        const Note garden{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Garden\n\nPlant the quince in March."))};
        const Note harbour{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Harbour\n\nThe ferry leaves at noon."))};
        for (const Note& note : {letters, garden, harbour}) QVERIFY(notes.save(note).has_value());
        const auto noteCard = [](const Note& note, double x) {
            return test::card({PlacedNote{note.id, NoteCardStyle::document}}, std::nullopt, x);
        };
        Sticky lamp;
        lamp.text = QStringLiteral("Old lamp\nBrass, from the market");
        Space home{uuid::random(), std::nullopt, QStringLiteral("Home"), {noteCard(harbour, 40)}};
        Space attic{uuid::random(), std::nullopt, QStringLiteral("Attic"),
                    {test::card({lamp}, std::nullopt, 40), noteCard(letters, 320), noteCard(garden, 600)}};
        SpaceIndex index;
        for (const Space& space : {home, attic})
            index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        index.activeID = home.id;
        const SpaceStorage storage{folder.path()};
        QVERIFY(storage.saveSpace(home, index.entries[0].file).has_value());
        QVERIFY(storage.saveSpace(attic, index.entries[1].file).has_value());
        QVERIFY(storage.saveIndex(index).has_value());

        auto window = test::loadedWindow(folder.path(), settings, clock, QSize(900, 640));
        QVERIFY(window);
        ContentView& view = window->contentView();
        QVERIFY(!view.holdsSearchEntries());
        // A moment after the load, the whole library's entries: both spaces and their six cards'.
        clock.advance(ContentView::searchAheadDelay);
        QTRY_VERIFY_WITH_TIMEOUT(view.holdsSearchEntries(), 20000);
        QCOMPARE(view.lastSearchUpdate().spacesDecoded, 1);
        QCOMPARE(view.lastSearchUpdate().entriesMade, 6);
        QVERIFY(view.searchEntries().isEmpty() && !view.isBuildingSearch());

        SearchPalette* palette = test::openSearchPalette(*window);
        QVERIFY(palette);
        QCOMPARE(view.lastSearchUpdate().spacesDecoded, 0);
        QCOMPARE(view.lastSearchUpdate().entriesMade, 0);
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("grandmother")), QStringList{QStringLiteral("Letters")});
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("brass")), QStringList{QStringLiteral("Old lamp")});
        QTest::keyClick(palette->queryField(), Qt::Key_Escape);
        QVERIFY(!view.showSearch());

        // One note edited: its card's entry alone is made again.
        const Note edited{garden.id, NoteMarkdown::parse(QStringLiteral("# Garden\n\nPlant the medlar in April."))};
        QVERIFY(notes.save(edited).has_value());
        view.putNote(edited);
        palette = test::openSearchPalette(*window);
        QVERIFY(palette);
        QCOMPARE(view.lastSearchUpdate().spacesDecoded, 0);
        QCOMPARE(view.lastSearchUpdate().entriesMade, 1);
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("medlar")), QStringList{QStringLiteral("Garden")});
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("quince")), QStringList());
        const QList<SearchEntry> kept = view.searchEntries();
        QTest::keyClick(palette->queryField(), Qt::Key_Escape);
        window.reset();

        // A window that never searched before builds every entry from nothing: the same entries.
        auto fresh = test::loadedWindow(folder.path(), settings, clock, QSize(900, 640));
        QVERIFY(fresh);
        QVERIFY(!fresh->contentView().holdsSearchEntries());
        palette = test::openSearchPalette(*fresh);
        QVERIFY(palette);
        QCOMPARE(fresh->contentView().lastSearchUpdate().entriesMade, 6);
        QCOMPARE(fresh->contentView().searchEntries(), kept);
        QTest::keyClick(palette->queryField(), Qt::Key_Escape);
        fresh.reset();
        KitClock::setCurrent(nullptr);
    }
};

QUILLORY_TEST_MAIN(PaletteAtRestTest)
#include "tst_palette_at_rest.moc"
