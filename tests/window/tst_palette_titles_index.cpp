// The palette's titles are indexed where its entries are built, off the window's thread: opening
// the palette over a library and typing into it makes no index on the window's thread, and finds
// what an index made there found.
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "search/PaletteSearch.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quillory;

namespace {

constexpr int indexedNoteCount = 300;

}  // namespace

class PaletteTitlesIndexTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void theWindowThreadIndexesNoTitles() {
        test::OnboardedLibrary library;

        QVERIFY(test::writeOneSpaceOfNotes(library.path(), indexedNoteCount, [](int i) { return QStringLiteral("# Quince harvest, week %1\n\nPick the late quinces.\n").arg(i); }));

        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 640));
        QVERIFY(window);
        QCOMPARE(window->contentView().notes().size(), indexedNoteCount);

        const int before = PaletteSearch::titlesIndexedAtStart();
        for (int opening = 0; opening < 2; ++opening) {
            SearchPalette* palette = test::openSearchPalette(*window);
            QVERIFY(palette);
            QStringList found = test::foundTitles(*palette, QStringLiteral("WEEK 41"));
            found.sort();
            QCOMPARE(found, QStringList({QStringLiteral("Quince harvest, week 141"), QStringLiteral("Quince harvest, week 241"),
                                         QStringLiteral("Quince harvest, week 41")}));
            // Every note's body holds the word; the titles decide which come first.
            QCOMPARE(test::foundTitles(*palette, QStringLiteral("quinces")).size(), SearchPaletteModel::resultLimit);
            window->contentView().setShowSearch(false);
            QTRY_VERIFY(!window->body().searchOverlay());
        }
        QCOMPARE(PaletteSearch::titlesIndexedAtStart() - before, 0);

        window.reset();
    }
};

QUILLORY_TEST_MAIN(PaletteTitlesIndexTest)
#include "tst_palette_titles_index.moc"
