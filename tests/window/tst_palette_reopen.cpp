#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "model/WorkerPool.h"
#include "model/note/NoteMarkdown.h"
#include "model/note/NoteStorage.h"
#include "search/SearchPalette.h"
#include "support/TestSupport.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/WindowBody.h"

#include <QLineEdit>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

// The palette opened again in the same window keeps what it read and folded the time before:
// a note edited since, a note card added since and another space's file written since (together
// or each alone) are found as they are now, what did not change is still found, and the entries equal those a window
// opened afresh over the same library builds. The same holds for a first opening that follows
// the changes, the window having built nothing before it.
class PaletteReopenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(test::keepAnalyticsEvents()); }

    void findsWhatChangedBetweenOpenings_data() {
        QTest::addColumn<bool>("editNote");
        QTest::addColumn<bool>("addCard");
        QTest::addColumn<bool>("writeFile");
        QTest::addColumn<bool>("atRest");  // the changes follow the load, not an opening
        QTest::newRow("all three") << true << true << true << false;
        // Each alone: a reopening that finds nothing else changed must still see it.
        QTest::newRow("a note edited") << true << false << false << false;
        QTest::newRow("a card added") << false << true << false << false;
        QTest::newRow("another space's file written") << false << false << true << false;
        QTest::newRow("nothing") << false << false << false << false;
        QTest::newRow("all three, before the first opening") << true << true << true << true;
        QTest::newRow("a note edited, before the first opening") << true << false << false << true;
        QTest::newRow("another space's file written, before the first opening") << false << false << true << true;
        QTest::newRow("nothing, before the first opening") << false << false << false << true;
    }
    void findsWhatChangedBetweenOpenings() {
        QFETCH(bool, editNote);
        QFETCH(bool, addCard);
        QFETCH(bool, writeFile);
        QFETCH(bool, atRest);
        QTemporaryDir folder;
        AppSettings settings(QDir(folder.path()).filePath(QStringLiteral("settings.ini")));
        settings.setHasCompletedOnboarding(true);
        ManualClock clock;
        KitClock::setCurrent(&clock);

        const NoteStorage notes{folder.path()};
        const Note harbour{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Harbour\n\nThe ferry leaves at noon."))};
        const Note letters{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Letters\n\nFrom grandmother, in blue ink."))};
        for (const Note& note : {harbour, letters}) QVERIFY(notes.save(note).has_value());
        const auto noteCard = [](const Note& note, double x) {
            return test::card({PlacedNote{note.id, NoteCardStyle::document}}, std::nullopt, x);
        };
        Sticky lamp;
        lamp.text = QStringLiteral("Old lamp\nBrass, from the market");
        Space home{uuid::random(), std::nullopt, QStringLiteral("Home"), {noteCard(harbour, 40)}};
        Space attic{uuid::random(), std::nullopt, QStringLiteral("Attic"), {test::card({lamp}, std::nullopt, 40),
                                                                           noteCard(letters, 320)}};
        SpaceIndex index;
        for (const Space& space : {home, attic})
            index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt});
        index.activeID = home.id;
        const SpaceStorage storage{folder.path()};
        for (qsizetype i = 0; i < 2; ++i) QVERIFY(storage.saveSpace(i == 0 ? home : attic, index.entries[i].file).has_value());
        QVERIFY(storage.saveIndex(index).has_value());

        auto window = test::loadedWindow(folder.path(), settings, clock, QSize(900, 640));
        QVERIFY(window);
        ContentView& view = window->contentView();
        const auto found = [&](const QString& query) {
            return test::foundTitles(window->body().searchOverlay()->palette(), query);
        };
        if (atRest) {
            // Nothing of the search is built before the palette asks for it, however long the
            // window stays open.
            clock.advance(1.0);
            generalWorkers()->waitForDone();
            QCoreApplication::processEvents();
            QVERIFY(!view.holdsSearchEntries() && view.searchEntries().isEmpty() && !view.isBuildingSearch());
        } else {
            QVERIFY(test::openSearchPalette(*window));
            QCOMPARE(found(QStringLiteral("ferry")), QStringList{QStringLiteral("Harbour")});
            QCOMPARE(found(QStringLiteral("lamp")), QStringList{QStringLiteral("Old lamp")});
            QTest::keyClick(window->body().searchOverlay()->palette().queryField(), Qt::Key_Escape);
            QVERIFY(!view.showSearch());
        }

        // Between the openings: the note edited, a new note card on the space on screen, and the
        // other space's file written with its sticky's text changed.
        const Note edited{harbour.id, NoteMarkdown::parse(QStringLiteral("# Harbour\n\nThe boat leaves at noon."))};
        const Note quince{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Quince jam\n\nThree jars."))};
        if (editNote) {
            QVERIFY(notes.save(edited).has_value());
            view.putNote(edited);
        }
        if (addCard) {
            QVERIFY(notes.save(quince).has_value());
            view.putNote(quince);
            Space shown = view.space();
            shown.placements.append(noteCard(quince, 320));
            view.setSpace(shown);
        }
        if (writeFile) {
            lamp.text = QStringLiteral("Old candle\nBrass, from the market");
            attic.placements[0].content = PlacedContent{lamp};
            QVERIFY(storage.saveSpace(attic, index.entries[1].file).has_value());
        }

        const auto titled = [](bool shows, const char* title) { return shows ? QStringList{QString::fromUtf8(title)} : QStringList(); };
        QVERIFY(test::openSearchPalette(*window));
        QCOMPARE(found(QStringLiteral("ferry")), titled(!editNote, "Harbour"));
        QCOMPARE(found(QStringLiteral("boat")), titled(editNote, "Harbour"));
        QCOMPARE(found(QStringLiteral("jars")), titled(addCard, "Quince jam"));
        QCOMPARE(found(QStringLiteral("lamp")), titled(!writeFile, "Old lamp"));
        QCOMPARE(found(QStringLiteral("candle")), titled(writeFile, "Old candle"));
        QCOMPARE(found(QStringLiteral("grandmother")), QStringList{QStringLiteral("Letters")});
        const QList<SearchEntry> reopened = view.searchEntries();
        QTest::keyClick(window->body().searchOverlay()->palette().queryField(), Qt::Key_Escape);
        QVERIFY(view.save());
        window.reset();

        // A window that never searched before builds every entry from nothing: the same entries.
        auto fresh = test::loadedWindow(folder.path(), settings, clock, QSize(900, 640));
        QVERIFY(fresh);
        QVERIFY(!fresh->contentView().holdsSearchEntries());
        QVERIFY(test::openSearchPalette(*fresh));
        QCOMPARE(fresh->contentView().searchEntries(), reopened);
        QTest::keyClick(fresh->body().searchOverlay()->palette().queryField(), Qt::Key_Escape);
        // Opened again: the same entries, from what the first opening kept.
        QVERIFY(fresh->contentView().holdsSearchEntries());
        QVERIFY(test::openSearchPalette(*fresh));
        QCOMPARE(fresh->contentView().searchEntries(), reopened);
        fresh.reset();
        KitClock::setCurrent(nullptr);
    }
};

QUILLORY_TEST_MAIN(PaletteReopenTest)
#include "tst_palette_reopen.moc"
