/*
 * Takes the search palette through a real window over a temporary library: a Home space with one
 * sticky, and a Garden space that is listed in the index but has a malformed file. init() builds
 * folder, settings, clock, library files and window afresh for each case, and cleanup() takes them
 * down in reverse. The cases type a query, wait for the row with the expected id and press a key,
 * then check the learned steps in the settings, the error banner and the space shown. The kit's
 * clock is manual, so its time passes only when a helper or a case advances it.
 */
#include "SearchPaletteWindow.h"
#include "WindowTestSupport.h"

#include "model/Uuid.h"
#include "model/space/Sticky.h"
#include "search/SearchPalette.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "window/LibraryBanners.h"
#include "window/MainWindow.h"
#include "window/SearchOverlay.h"
#include "window/WindowBody.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

// The palette in the running window over a library of two spaces, one of whose files cannot be
// read: what opening the palette and opening a result teach, and what the unreadable space does.
class SearchPaletteOpeningTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void searchIsLearnedWhenAResultOpens_data();
    void searchIsLearnedWhenAResultOpens();
    void unreadableSpaceIsFoundByItsName();

private:
    SearchPalette* openPalette();
    // Types `query` and waits for a result row of `id`.
    bool typeUntilListed(SearchPalette& palette, const QString& query, const QUuid& id);
    // The setting is one comma-separated string. Splitting it makes only a whole entry count:
    // "open,search" matches, "searching" does not.
    bool learnedSearch() const { return settings_->learnedBasics().split(u',').contains(QStringLiteral("search")); }

    // Declared in order of dependence: the settings file lies in the folder, and the window is
    // built on the settings and the clock. Destruction in reverse order therefore also ends the
    // window first.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<MainWindow> window_;
    // What init() put into the library, kept so that the cases can look for its ids.
    Space home_;
    SpaceEntry garden_;
};

void SearchPaletteOpeningTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    settings_ = std::make_unique<AppSettings>(QDir(folder_->path()).filePath(QStringLiteral("settings.ini")));
    settings_->setHasCompletedOnboarding(true);
    clock_ = std::make_unique<ManualClock>();
    KitClock::setCurrent(clock_.get());

    Sticky plan;
    plan.text = QStringLiteral("Plan the week");
    home_ = Space{uuid::random(), std::nullopt, QStringLiteral("Home"), {test::card({plan})}};
    const Space garden{uuid::random(), std::nullopt, QStringLiteral("Garden"), {}};
    SpaceIndex index;
    index.entries.append(SpaceEntry{home_.id, home_.name, SpaceEntry::fileName(home_.id), std::nullopt, std::nullopt});
    garden_ = SpaceEntry{garden.id, garden.name, SpaceEntry::fileName(garden.id), std::nullopt, std::nullopt};
    index.entries.append(garden_);
    index.activeID = home_.id;
    const SpaceStorage storage{folder_->path()};
    // Only Home is saved as a space. Garden gets its index entry here and its file by hand below.
    QVERIFY(storage.saveSpace(home_, index.entries[0].file).has_value());
    QVERIFY(storage.saveIndex(index).has_value());
    // The second space's file is there but is no space at all.
    QFile broken(QDir(folder_->path()).filePath(garden_.file));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{ not a space");
    broken.close();

    window_ = test::loadedWindow(folder_->path(), *settings_, *clock_, QSize(1000, 700));
    QVERIFY(window_);
}

void SearchPaletteOpeningTest::cleanup() {
    window_.reset();
    // The kit holds a bare pointer to the clock. It is cleared after the window is gone, so the
    // window keeps its clock to the end, and before the clock is freed, so the pointer does not
    // dangle.
    KitClock::setCurrent(nullptr);
    clock_.reset();
    settings_.reset();
    folder_.reset();
}

// Returns null, with the clock unmoved, when the palette did not open, so callers verify the
// pointer before using it.
SearchPalette* SearchPaletteOpeningTest::openPalette() {
    SearchPalette* palette = test::openSearchPalette(*window_);
    if (palette) clock_->advance(0.5);  // its entrance
    return palette;
}

// The query is typed once and the rows are then polled. Each try moves the manual clock by 0.05,
// as work scheduled on that clock would otherwise not come due, while test::workWait limits the
// real time spent. False means that the row never appeared.
bool SearchPaletteOpeningTest::typeUntilListed(SearchPalette& palette, const QString& query, const QUuid& id) {
    QTest::keyClicks(palette.queryField(), query);
    return QTest::qWaitFor([&] {
        clock_->advance(0.05);
        return palette.rowIdentifiers().contains(uuid::text(id));
    }, test::workWait);
}

// Both rows run the same steps and differ only in the final key: Return for "opened", Ctrl+Return
// for "revealed".
void SearchPaletteOpeningTest::searchIsLearnedWhenAResultOpens_data() {
    QTest::addColumn<bool>("reveal");
    QTest::newRow("opened") << false;
    QTest::newRow("revealed") << true;
}

void SearchPaletteOpeningTest::searchIsLearnedWhenAResultOpens() {
    QFETCH(bool, reveal);
    ContentView& view = window_->contentView();
    const QUuid card = home_.placements.first().id;

    // Opened and closed without a result: the step is not learned.
    SearchPalette* palette = openPalette();
    QVERIFY(palette);
    QVERIFY(!learnedSearch());
    QTest::keyClick(palette->queryField(), Qt::Key_Escape);
    QVERIFY(!view.showSearch());
    QVERIFY(!learnedSearch());

    // A result opened (or revealed) is what teaches it.
    palette = openPalette();
    QVERIFY(palette);
    QVERIFY(typeUntilListed(*palette, QStringLiteral("week"), card));
    // The card has to be the first row, because Return is pressed without moving the selection.
    QCOMPARE(palette->rowIdentifiers().first(), uuid::text(card));
    // Having the result listed must not count as learned yet; only the key press below may change
    // that.
    QVERIFY(!learnedSearch());
    QTest::keyClick(palette->queryField(), Qt::Key_Return, reveal ? Qt::ControlModifier : Qt::NoModifier);
    QVERIFY(!view.showSearch());
    QVERIFY(learnedSearch());
}

void SearchPaletteOpeningTest::unreadableSpaceIsFoundByItsName() {
    ContentView& view = window_->contentView();
    LibraryBanners& banners = window_->body().banners();
    // It stays listed, though its file is no space.
    QVERIFY(std::ranges::find(view.spaceIndex().entries, garden_.id, &SpaceEntry::id) != view.spaceIndex().entries.end());

    SearchPalette* palette = openPalette();
    QVERIFY(palette);
    // "gard" is the start of the name in the index, so the space can be found although its file
    // yields nothing to search.
    QVERIFY(typeUntilListed(*palette, QStringLiteral("gard"), garden_.id));
    QCOMPARE(palette->rowIdentifiers().first(), uuid::text(garden_.id));
    test::saveGrab(*window_, QStringLiteral("search-unreadable-space"));

    // Opening it says why it does not open, and the window stays where it was.
    QTest::keyClick(palette->queryField(), Qt::Key_Return);
    QVERIFY(!view.showSearch());
    // The palette is closed as soon as the key is handled, whereas the error may come later and is
    // polled for.
    QTRY_VERIFY_WITH_TIMEOUT(banners.showsError(), test::workWait);
    QCOMPARE(banners.errorText(), QStringLiteral("Could not open that space"));
    // A failed opening must not replace the space on show.
    QCOMPARE(view.space().id, home_.id);
    clock_->advance(0.5);
    test::saveGrab(*window_, QStringLiteral("search-unreadable-space-opened"));
}

QUILLORY_TEST_MAIN(SearchPaletteOpeningTest)
#include "tst_search_palette_opening.moc"
