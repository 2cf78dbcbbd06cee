// The palette's entries of one large space are built in pieces that the search's threads share,
// and the pieces join into the same list, in the cards' order, as one thread's build made.
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "search/SearchEntry.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

using namespace quillory;

namespace {

constexpr int piecedCardCount = 2'600;

// Every seventh card is a shape without text, which gets no entry: the pieces close up over it.
bool hasEntry(int i) { return i % 7 != 3; }

}  // namespace

class PaletteEntryPiecesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void aLargeSpaceIsBuiltInPiecesInItsCardsOrder() {
        test::OnboardedLibrary library;

        QList<SpacePlacement> cards;
        QStringList expected{QStringLiteral("Desk")};
        for (int i = 0; i < piecedCardCount; ++i) {
            if (hasEntry(i)) {
                cards.append(test::card({PlacedText{QStringLiteral("Card %1").arg(i)}}, std::nullopt, 40 + 10 * i));
                expected.append(QStringLiteral("Card %1").arg(i));
            } else {
                cards.append(test::card({DiagramShape{}}, std::nullopt, 40 + 10 * i));
            }
        }
        const Space desk{uuid::random(), std::nullopt, QStringLiteral("Desk"), cards};
        QVERIFY(test::writeOneSpaceLibrary(library.path(), desk));

        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 640));
        QVERIFY(window);
        QCOMPARE(window->contentView().space().placements.size(), qsizetype(piecedCardCount));

        const int before = searchEntryPiecesBuilt();
        SearchPalette* palette = test::openSearchPalette(*window);
        QVERIFY(palette);
        QVERIFY2(searchEntryPiecesBuilt() - before >= 2, qPrintable(QString::number(searchEntryPiecesBuilt() - before)));

        QStringList titles;
        for (const SearchEntry& entry : window->contentView().searchEntries()) titles.append(entry.title);
        QCOMPARE(titles.size(), expected.size());
        QCOMPARE(titles, expected);
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("card 2599")), QStringList{QStringLiteral("Card 2599")});

        window.reset();
    }

    // Each note's lines are gone through once at the opening: its body is folded as its entry is
    // made, not sized and folded again in passes of their own over every entry. Nothing changed,
    // a second opening goes through none.
    void eachNotesLinesAreWalkedOnceAtTheOpening() {
        test::OnboardedLibrary library;
        constexpr int noteCount = 300;
        QVERIFY(test::writeOneSpaceOfNotes(library.path(), noteCount, [](int i) {
            return QStringLiteral("# Walk %1\n\nFirst PLAIN line %1\n\nCafé crème w%1q\n\n| Town | Year |\n|---|---|\n| Zürich | y%1z |\n")
                .arg(i);
        }));
        auto window = test::loadedWindow(library.path(), library.settings, library.clock, QSize(900, 640));
        QVERIFY(window);

        const int before = searchBodyWalks();
        SearchPalette* palette = test::openSearchPalette(*window);
        QVERIFY(palette);
        QCOMPARE(searchBodyWalks() - before, noteCount);
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("CREME w217q")), QStringList{QStringLiteral("Walk 217")});
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("zurich y42z plain")), QStringList{QStringLiteral("Walk 42")});

        window->contentView().setShowSearch(false);
        const int again = searchBodyWalks();
        palette = test::openSearchPalette(*window);
        QVERIFY(palette);
        QCOMPARE(searchBodyWalks() - again, 0);
        QCOMPARE(test::foundTitles(*palette, QStringLiteral("creme w9q")), QStringList{QStringLiteral("Walk 9")});

        window.reset();
    }
};

QUILLORY_TEST_MAIN(PaletteEntryPiecesTest)
#include "tst_palette_entry_pieces.moc"
