// The palette reads the other spaces from their files. A file that has not changed since the
// last read, by the read ahead at rest or an earlier opening, is taken as it was read, not read
// from the disk again; a file that changed is read again, so no result is stale.
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "storage/SpaceStorage.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

using namespace quillory;

namespace {

// Waits until the files of the library lie far enough behind the clock that their times tell a
// later write apart: a file written within the last moments is read whole every time.
bool waitUntilSettled(const QStringList& paths) {
    const auto settled = [&] {
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-4);
        return std::ranges::all_of(paths, [&](const QString& path) {
            const QFileInfo info(path);
            return info.lastModified() < before && info.metadataChangeTime() < before;
        });
    };
    return QTest::qWaitFor(settled, 30'000);
}

}  // namespace

class PaletteSpaceReadsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void anUnchangedSpaceFileIsNotReadAgain() {
        test::OnboardedLibrary library;
        const auto spaces = test::writeSpaces(library.path(), 3);
        QVERIFY(spaces);
        const SpaceStorage storage{library.path()};
        // Two spaces besides the one on screen, each with a card to find.
        Space garden = (*spaces)[1];
        garden.placements.append(test::card({PlacedText{QStringLiteral("Quince ledger")}}));
        Space attic = (*spaces)[2];
        attic.placements.append(test::card({PlacedText{QStringLiteral("Dusty trunk")}}));
        const QString gardenFile = SpaceEntry::fileName(garden.id), atticFile = SpaceEntry::fileName(attic.id);
        QVERIFY(storage.saveSpace(garden, gardenFile));
        QVERIFY(storage.saveSpace(attic, atticFile));
        QVERIFY(waitUntilSettled({*storage.spaceFilePath(gardenFile), *storage.spaceFilePath(atticFile)}));

        const int start = ContentView::spaceFilesReadForSearch();
        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 640));
        QVERIFY(window);
        ContentView& view = window->contentView();
        // The window at rest reads the other spaces ahead of the palette.
        library.clock.advance(5.0);
        QTRY_VERIFY_WITH_TIMEOUT(view.holdsSearchFiles(), test::processWait);
        QCOMPARE(ContentView::spaceFilesReadForSearch() - start, 2);

        // Opened twice: nothing changed on the disk, neither opening reads a space file.
        for (int opening = 0; opening < 2; ++opening) {
            const int before = ContentView::spaceFilesReadForSearch();
            SearchPalette* palette = test::openSearchPalette(*window);
            QVERIFY(palette);
            QCOMPARE(ContentView::spaceFilesReadForSearch() - before, 0);
            QCOMPARE(test::foundTitles(*palette, QStringLiteral("quince")), QStringList{QStringLiteral("Quince ledger")});
            QCOMPARE(test::foundTitles(*palette, QStringLiteral("trunk")), QStringList{QStringLiteral("Dusty trunk")});
            QTest::keyClick(palette->queryField(), Qt::Key_Escape);
            QTRY_VERIFY(!view.showSearch());
        }

        // One file changes on the disk (the same size, as a renamed card can leave it): it alone
        // is read again, and the palette finds what it holds now.
        attic.placements.last().content = PlacedContent(PlacedText{QStringLiteral("Rusty trunk")});
        QVERIFY(storage.saveSpace(attic, atticFile));
        const int before = ContentView::spaceFilesReadForSearch();
        SearchPalette* palette = test::openSearchPalette(*window);
        QVERIFY(palette);
        QCOMPARE(ContentView::spaceFilesReadForSearch() - before, 1);
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("trunk")), QStringList{QStringLiteral("Rusty trunk")});
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("quince")), QStringList{QStringLiteral("Quince ledger")});

        window.reset();
    }
};

QUILLORY_TEST_MAIN(PaletteSpaceReadsTest)
#include "tst_palette_space_reads.moc"
