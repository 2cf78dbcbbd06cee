#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "model/WorkerPool.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace quillory;

// A window at rest after its load holds nothing of the search: a library's folded text would stay
// in memory for a palette that may never open. The palette's first opening builds it, finds what
// every space holds, and keeps it for the next opening.
class PaletteAtRestTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void buildsNothingBeforeThePaletteAsks() {
        test::OnboardedLibrary library;

        const Note letters{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Letters\n\nFrom grandmother, in blue ink."))};
        QVERIFY(NoteStorage{library.path()}.save(letters).has_value());
        Space home{uuid::random(), std::nullopt, QStringLiteral("Home"), {}};
        Space attic{uuid::random(), std::nullopt, QStringLiteral("Attic"),
                    {test::card({PlacedNote{letters.id, NoteCardStyle::document}}, std::nullopt, 40)}};
        SpaceIndex index;
        for (const Space& space : {home, attic})
            index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        index.activeID = home.id;
        const SpaceStorage storage{library.path()};
        QVERIFY(storage.saveSpace(home, index.entries[0].file).has_value());
        QVERIFY(storage.saveSpace(attic, index.entries[1].file).has_value());
        QVERIFY(storage.saveIndex(index).has_value());

        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 640));
        QVERIFY(window);
        ContentView& view = window->contentView();
        // However long the window stays open: a build of a library this small, were one started,
        // would be done well within the wait.
        library.clock.advance(5.0);
        generalWorkers()->waitForDone();
        QVERIFY(!QTest::qWaitFor([&] { return view.holdsSearchEntries(); }, 300));
        QVERIFY(view.searchEntries().isEmpty() && !view.isBuildingSearch());

        SearchPalette* palette = test::openSearchPalette(*window);
        QVERIFY(palette);
        QTest::keyClicks(palette->queryField(), QStringLiteral("grandmother"));
        QStringList titles;
        for (const PaletteRow& row : palette->model().rows())
            if (row.result()) titles.append(row.result()->entry.title);
        QCOMPARE(titles, QStringList{QStringLiteral("Letters")});
        QTest::keyClick(palette->queryField(), Qt::Key_Escape);
        QVERIFY(!view.showSearch());
        QVERIFY(view.holdsSearchEntries());
        window.reset();
    }
};

QUILLORY_TEST_MAIN(PaletteAtRestTest)
#include "tst_palette_at_rest.moc"
