/*
 * Drives ContentView, which holds the list of spaces and the space on screen, through its public
 * calls, then checks its getters, the files left in its library folder and the analytics events
 * queued. For each test or data row, init() builds a temporary folder, settings, a manual clock
 * and fake library actions; makeView() hands them to a view and loadLibrary() brings that view to
 * its loaded state. The timed steps of a switch run when the test advances the manual clock, while
 * work that ends through the event loop is awaited with QTRY macros or qWaitFor. Qt Test feeds
 * each function ending in _data to the test of the same name.
 */
#include "WindowTestSupport.h"

#include "model/Files.h"
#include "model/Text.h"
#include "platform/AnalyticsClient.h"
#include "platform/AnalyticsEvent.h"
#include "platform/AppSettings.h"
#include "model/space/SpaceCards.h"
#include "support/ProcessWait.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/ContentView.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

using namespace quillory;
using Kind = Account::State::Kind;

namespace {

// Builds just the metadata record; no image bytes are written. The id is random, so two calls with
// the same name still give different records, and a test must keep the returned value to compare
// against it.
FileAsset pngAsset(const QString& name, int width = 40, int height = 30) {
    FileAsset asset;
    asset.id = uuid::random();
    asset.originalName = name;
    asset.contentType = QStringLiteral("public.png");
    asset.pixelWidth = width;
    asset.pixelHeight = height;
    return asset;
}

}  // namespace

// The view under test holds raw pointers to settings_, clock_ and actions_. Each test therefore
// keeps its view in a local variable, which is gone before cleanup() and the next init() replace
// those objects. A view stored as a member would outlive what it points to.
class ContentViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithDefaults();
    void settingsFollowEveryWriter();
    void canvasCovered_data();
    void canvasCovered();

    void readSpace_data();
    void readSpace();
    void unreadableSpaceKeepsTheCurrentOne_data();
    void unreadableSpaceKeepsTheCurrentOne();
    void switchOpensTheSpaceAsItsFileHoldsIt_data();
    void switchOpensTheSpaceAsItsFileHoldsIt();
    void switchRunsItsSteps_data();
    void switchRunsItsSteps();
    void adjacentSpaces_data();
    void adjacentSpaces();
    void secondQuickRequestIsDropped();
    void gatesDropRequests_data();
    void gatesDropRequests();
    void missingFileRecordsAreLoaded();
    void viewCommandsAreWithdrawn();

    void newSpaceNames_data();
    void newSpaceNames();
    void createdSpaceIsWrittenAndShown();
    void unwritableSpaceFileCreatesNothing();
    void learnedStepsAreRecordedOnce();

    void moveEntries_data();
    void moveEntries();
    void renameEntries_data();
    void renameEntries();
    void renamingFollowsTheSpaceOnScreen();
    void colorAndIcon_data();
    void colorAndIcon();

    void failedListWriteIsRetried();

private:
    std::unique_ptr<ContentView> makeView(ContentViewEnvironment environment = {});
    // A loaded library of spaces with these names, each with its file, showing `current`.
    QList<SpaceEntry> loadLibrary(ContentView& view, const QStringList& names, int current = 0);
    QString root() const { return folder_->path(); }
    // A missing or unreadable file gives an empty array, and storedIndex() then gives an empty
    // object. A check on the stored list fails as an ordinary comparison in that case.
    QByteArray fileBytes(const QString& name) const { return files::read(QDir(root()).filePath(name)).value_or(QByteArray()); }
    QJsonObject storedIndex() const { return QJsonDocument::fromJson(fileBytes(QStringLiteral("spaces-index.json"))).object(); }
    // The analytics client is shared by the whole process, so its queue still holds what earlier
    // tests sent. Skipping the first eventsBefore_ entries leaves this test's own: with 5 queued
    // at init() and 7 now, the last 2 are returned.
    QList<QJsonObject> sentEvents() const { return AnalyticsClient::shared().pendingEvents().mid(eventsBefore_); }
    QStringList sentEventNames() const { return test::eventNamesSince(eventsBefore_); }

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<test::FakeLibraryActions> actions_;
    // Length of the shared event queue when init() ran. It stays right only while nothing removes
    // events from that queue during a test.
    qsizetype eventsBefore_ = 0;
};

// Runs once, before the first test. The event checks read the client's pending queue, so a failure
// here stops the run instead of letting them report misleading counts.
void ContentViewTest::initTestCase() {
    QVERIFY(test::keepAnalyticsEvents());
}

// Qt Test calls this before every data row too, so rows share neither files nor settings nor clock
// time.
void ContentViewTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // The settings file lies in the temporary folder, which keeps the tests away from the user's
    // own settings and lets a second AppSettings open the same store by its file name.
    settings_ = std::make_unique<AppSettings>(QDir(root()).filePath(QStringLiteral("settings.ini")));
    clock_ = std::make_unique<ManualClock>();
    actions_ = std::make_unique<test::FakeLibraryActions>();
    eventsBefore_ = AnalyticsClient::shared().pendingEvents().size();
}

// Runs after a failed test as well. Reduce motion belongs to the process-wide Appearance, so it is
// put back here and not at the end of the test that sets it, where a failed check would skip the
// reset and leak it into later tests.
void ContentViewTest::cleanup() {
    Appearance::current().setReduceMotion(false);
    // The settings object goes before the folder that contains its file.
    settings_.reset();
    folder_.reset();
}

// Takes the environment by value so that a test can fill in other parts, such as the account or
// the feedback board. The directory, settings and clock are overwritten here whatever the caller
// set; a test that needs another directory has to construct its ContentView itself.
std::unique_ptr<ContentView> ContentViewTest::makeView(ContentViewEnvironment environment) {
    environment.libraryDirectory = root();
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    auto view = std::make_unique<ContentView>(std::move(environment));
    view->setLibraryActions(actions_.get());
    return view;
}

// Writes each space's file but sets the list in memory only, so spaces-index.json does not exist
// afterwards. Several tests rely on that: if the file turns up later, the operation under test
// wrote it. `current` indexes `names`, so the names must not be empty and the index must be in
// range.
QList<SpaceEntry> ContentViewTest::loadLibrary(ContentView& view, const QStringList& names, int current) {
    SpaceIndex index;
    QList<Space> spaces;
    for (const QString& name : names) {
        const Space space{uuid::random(), std::nullopt, name, {}};
        const SpaceEntry entry{space.id, name, SpaceEntry::fileName(space.id), std::nullopt, std::nullopt};
        // The QVERIFY macros return without a value and cannot be used in a function that returns
        // a list, so a failed setup ends the run here.
        if (!view.spaceStorage().saveSpace(space, entry.file)) qFatal("could not write a space file");
        index.entries.append(entry);
        spaces.append(space);
    }
    index.activeID = spaces[current].id;
    view.setSpaceIndex(index);
    view.setSpace(spaces[current]);
    // With the saved copy equal to the space on screen, the view starts without unsaved changes to
    // that space.
    view.setSavedSpace(spaces[current]);
    // Opening, creating and replaying are dropped until storage is ready, as the "not loaded" rows
    // of gatesDropRequests() check, so a test that skips this step would see its requests do
    // nothing.
    view.setStorageReady(true);
    return index.entries;
}

// MARK: State

void ContentViewTest::startsWithDefaults() {
    // No loadLibrary() here: these are the values of a view before anything has been loaded into
    // it.
    const auto view = makeView();
    QCOMPARE(view->statusMessage(), QStringLiteral("Ready"));
    QCOMPARE(view->space().name, QStringLiteral("My Space"));
    QVERIFY(view->space().placements.isEmpty());
    QVERIFY(!view->space().viewport);
    // The placeholder space already has an id, although no entry of the list names it.
    QVERIFY(!view->space().id.isNull());
    QCOMPARE(view->spaceSwitchDirection(), 1.0);
    QCOMPARE(view->noteSurfaceOpacity(), 1.0);
    QVERIFY(!view->note().id.isNull());
    // The current and the saved note start with different ids, so the two do not pass for the same
    // note.
    QVERIFY(view->note().id != view->savedNote().id);
    QVERIFY(!view->savedSpace());
    QVERIFY(view->spaceIndex().entries.isEmpty() && !view->spaceIndex().activeID);
    QVERIFY(view->notes().isEmpty() && view->fileAssets().isEmpty() && view->openFolderIDs().isEmpty()
            && view->revealedFolderIDs().isEmpty());
    QVERIFY(!view->isStorageReady() && !view->isChangingLibrary() && !view->isSwitchingSpace()
            && !view->saveFailed() && !view->showingOnboarding() && !view->isShowingEditor());
    QVERIFY(view->deletedRecords().isEmpty() && view->backlinkTargets().isEmpty());
    QVERIFY(!view->viewCommand() && !view->revealRequest() && !view->openedFile() && !view->openedFileCard()
            && !view->openedCard());
    QCOMPARE(view->spaceStorage().directory, std::optional(root()));
    // Nothing stored: the Boolean settings read false and the texts read empty.
    QVERIFY(!view->hasCompletedOnboarding());
    QVERIFY(!view->showsBasicsChecklist());
    QVERIFY(!view->isBasicsChecklistCollapsed());
    QCOMPARE(view->learnedBasicsSaved(), QString());
    QCOMPARE(view->recentCardsSaved(), QString());
    QVERIFY(!view->isCanvasCovered());
}

// Checks both directions between the view and the settings store: a write through another
// AppSettings reaches the view with a change signal, and a write through the view is readable from
// the other object.
void ContentViewTest::settingsFollowEveryWriter() {
    const auto view = makeView();
    QSignalSpy done(view.get(), &ContentView::hasCompletedOnboardingChanged);
    QSignalSpy recent(view.get(), &ContentView::recentCardsSavedChanged);
    // Another part of the app writes through its own settings object over the same store.
    AppSettings elsewhere(settings_->store().fileName());
    elsewhere.setHasCompletedOnboarding(true);
    // Writes the value that is already stored. The signal count of 1 below shows that a repeated
    // value is not announced again.
    elsewhere.setHasCompletedOnboarding(true);
    elsewhere.setRecentlyOpenedCards(QStringLiteral("A,B"));
    QCOMPARE(done.count(), 1);
    QCOMPARE(recent.count(), 1);
    QVERIFY(view->hasCompletedOnboarding());
    QCOMPARE(view->recentCardsSaved(), QStringLiteral("A,B"));

    view->setBasicsChecklistCollapsed(true);
    QVERIFY(elsewhere.basicsChecklistCollapsed());
    // Written to disk and read back, the flag still reads true.
    settings_->store().sync();
    QVERIFY(AppSettings(settings_->store().fileName()).basicsChecklistCollapsed());
}

// The state travels as an int and is cast back to Kind in the test. The first two rows differ only
// in waitsForStory, which shows that being signed out covers the canvas unless the welcome story
// is still to come.
void ContentViewTest::canvasCovered_data() {
    QTest::addColumn<bool>("hasAccount");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("waitsForStory");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<bool>("feedback");
    QTest::addColumn<bool>("covered");
    const int in = int(Kind::signedIn), out = int(Kind::signedOut), checking = int(Kind::checking);
    QTest::newRow("signed out, waiting for the welcome story") << true << out << true << false << false << false;
    QTest::newRow("signed out, no story") << true << out << false << false << false << true;
    QTest::newRow("checking") << true << checking << false << false << false << false;
    QTest::newRow("signed in") << true << in << false << false << false << false;
    QTest::newRow("profile panel") << true << in << false << true << false << true;
    QTest::newRow("feedback board while signed in") << true << in << false << false << true << true;
    QTest::newRow("no account") << false << in << false << false << false << false;
    // The view gets no account here, while the board has one of its own, so the cover can come
    // only from the open board.
    QTest::newRow("no account, feedback board") << false << in << false << false << true << true;
}

// Brings the account and the board to the row's state step by step while a spy counts the signals.
// In the "profile panel" row the signed-in account leaves the canvas uncovered, and
// setShowingProfile(true) turns the answer to true, which makes exactly one signal.
void ContentViewTest::canvasCovered() {
    QFETCH(bool, hasAccount);
    QFETCH(int, state);
    QFETCH(bool, waitsForStory);
    QFETCH(bool, profile);
    QFETCH(bool, feedback);
    QFETCH(bool, covered);
    // Declared before the board and the view, which both point to it, so it is destroyed after
    // them. The same order keeps the board alive longer than the view.
    Account account;
    FeedbackBoard board(&account);
    ContentViewEnvironment environment;
    // Only the view loses the account in the "no account" rows; the board keeps its pointer and
    // can still be shown.
    environment.account = hasAccount ? &account : nullptr;
    environment.feedback = &board;
    const auto view = makeView(environment);
    QSignalSpy changes(view.get(), &ContentView::isCanvasCoveredChanged);

    // The board shows only for a signed-in account, so it opens before the state under test.
    account.setState(Account::State::signedIn(QStringLiteral("a@example.com"), QStringLiteral("A")));
    if (feedback) board.show();
    account.setState({Kind(state), {}, {}});
    account.setWaitsForWelcomeStory(waitsForStory);
    account.setShowingProfile(profile);

    QCOMPARE(view->isCanvasCovered(), covered);
    // Every change of the answer is announced, and only those.
    QCOMPARE(changes.count(), covered ? 1 : 0);
}

// MARK: Switching

void ContentViewTest::readSpace_data() {
    QTest::addColumn<QByteArray>("file");  // empty: no file
    QTest::addColumn<int>("cards");
    // The file's id and name both differ from those of the entry that the test makes, so the test
    // can tell which source won.
    const QUuid other = uuid::random();
    Space stored{other, std::nullopt, QStringLiteral("Name in the file"), {}};
    test::SpaceCards cards;
    cards.add(0, 0, 100, 40, std::nullopt, PlacedContent{PlacedText{QStringLiteral("hi")}});
    stored.placements = cards.placements;
    // A missing file is not an error: the entry is read as an empty space.
    QTest::newRow("missing file") << QByteArray() << 0;
    QTest::newRow("other name and id in the file") << *stored.encode() << 1;
}

// Checks what comes from where: the id and name from the list's entry, the cards from the file. In
// the second row the file says "Name in the file", yet the space read is called "Name in the list"
// and still has its one card.
void ContentViewTest::readSpace() {
    QFETCH(QByteArray, file);
    QFETCH(int, cards);
    const auto view = makeView();
    const QUuid id = uuid::random();
    const SpaceEntry entry{id, QStringLiteral("Name in the list"), SpaceEntry::fileName(id), std::nullopt, std::nullopt};
    if (!file.isEmpty()) QVERIFY(files::writeAtomically(QDir(root()).filePath(entry.file), file));

    const auto space = view->readSpace(entry);
    // The macro may evaluate its message even when the check passes, so the conditional keeps
    // error() from being called on a successful result.
    QVERIFY2(space.has_value(), qPrintable(space ? QString() : space.error().text()));
    QCOMPARE(space->id, id);
    QCOMPARE(space->name, QStringLiteral("Name in the list"));
    QCOMPARE(space->placements.size(), cards);
    QVERIFY(!space->viewport);
    // Reading never writes.
    QCOMPARE(QDir(root()).exists(entry.file), !file.isEmpty());
}

void ContentViewTest::switchOpensTheSpaceAsItsFileHoldsIt_data() {
    QTest::addColumn<bool>("writtenSince");
    QTest::newRow("as the search read it") << false;
    QTest::newRow("written since the search read it") << true;
}

// The search keeps the spaces it read decoded; a switch takes the kept one only while its file
// still holds the same bytes.
void ContentViewTest::switchOpensTheSpaceAsItsFileHoldsIt() {
    // The order matters: the file is stored, the search reads it, the search closes, the file may
    // change, and only then does the switch begin. In both rows the space opened must match a
    // fresh read of the file.
    QFETCH(bool, writtenSince);
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")});
    const auto stickyAt = [](double x) {
        SpacePlacement placement;
        placement.content = PlacedContent{Sticky{}};
        placement.x = x;
        placement.width = 200;
        placement.height = 120;
        return placement;
    };
    Space stored{entries[1].id, std::nullopt, QStringLiteral("B"), {stickyAt(0)}};
    // Replaces the empty file from loadLibrary(), so that the search has a card to read.
    QVERIFY(view->spaceStorage().saveSpace(stored, entries[1].file));

    QFuture<void> opening = view->openSearch(QString());
    QVERIFY(QTest::qWaitFor([&] { return opening.isFinished(); }, test::workWait));
    // Makes sure the search really kept its entries. Without them the switch would have to read
    // the file in either row and the test would show nothing about the kept copy.
    QVERIFY(view->holdsSearchEntries());
    view->setShowSearch(false);
    if (writtenSince) {
        // Saves through the storage directly, without telling the view, so the changed bytes are
        // the sign that the kept copy is out of date.
        stored.placements.append(stickyAt(400));
        QVERIFY(view->spaceStorage().saveSpace(stored, entries[1].file));
    }

    opening = view->openSpace(entries[1].id);
    clock_->advance(1);
    QVERIFY(QTest::qWaitFor([&] { return opening.isFinished(); }, test::workWait));
    QCOMPARE(view->space().id, entries[1].id);
    const auto read = view->readSpace(entries[1]);
    QVERIFY(read);
    QCOMPARE(view->space().placements, read->placements);
    // The comparison above would also pass if both sides lacked the new card. The count rules that
    // out: the stickies at 0 and 400 make 2, the one at 0 alone makes 1.
    QCOMPARE(view->space().placements.size(), writtenSince ? 2 : 1);
}

void ContentViewTest::unreadableSpaceKeepsTheCurrentOne_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("malformed JSON") << QByteArray("{\"id\": ");
    // This is well-formed JSON, so it gets past the parser and has to be turned down for its
    // schemaVersion.
    QTest::newRow("newer format") << QByteArray(
        "{\"schemaVersion\":9,\"id\":\"8A4C0C6E-9E0F-4E34-9A63-3C3F5A1B2C3D\",\"name\":\"B\",\"placements\":[]}");
}

// A switch to a space that cannot be read must leave things as they were: same space on screen, no
// busy flags left set, no event sent, and the file's bytes unchanged so that its contents are not
// lost.
void ContentViewTest::unreadableSpaceKeepsTheCurrentOne() {
    QFETCH(QByteArray, contents);
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")});
    QVERIFY(files::writeAtomically(QDir(root()).filePath(entries[1].file), contents));
    const Space before = view->space();

    // Capturing starts before the request, since the message is printed while the request runs,
    // and the text is taken before the checks, because Qt Test may print to the same stream.
    test::StdoutCapture output;
    const QFuture<void> opening = view->openSpace(entries[1].id);
    clock_->advance(1);
    const QString printed = output.text();

    QVERIFY(opening.isFinished());
    QCOMPARE(view->statusMessage(), QStringLiteral("Could not open that space"));
    QVERIFY(view->saveFailed());
    QVERIFY(printed.startsWith(QStringLiteral("Could not open space: ")));
    QCOMPARE(printed.count(u'\n'), 1);
    QCOMPARE(view->space(), before);
    QVERIFY(!view->isChangingLibrary() && !view->isSwitchingSpace());
    QCOMPARE(fileBytes(entries[1].file), contents);
    // The undo history belongs to the space that stayed on screen, so it has to survive the failed
    // switch.
    QCOMPARE(actions_->undoResets, 0);
    QVERIFY(sentEventNames().isEmpty());
}

// `settle` is the time from installing the new space to the end of the switch. It is 0.02 s longer
// than the animation checked below: 0.3 + 0.02 for the slide and 0.15 + 0.02 with reduced motion.
void ContentViewTest::switchRunsItsSteps_data() {
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<double>("settle");
    QTest::newRow("slide") << false << 0.32;
    QTest::newRow("reduce motion") << true << 0.17;
}

// Follows one switch along the manual clock: the flush and the busy flags at once, the install at
// 0.02 s, the end after a further `settle` seconds.
void ContentViewTest::switchRunsItsSteps() {
    QFETCH(bool, reduceMotion);
    QFETCH(double, settle);
    const auto view = makeView();
    Appearance::current().setReduceMotion(reduceMotion);
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")});
    // Made-up folder ids: both sets must hold something first, or finding them empty after the
    // install would prove nothing.
    view->setOpenFolderIDs({uuid::random()});
    view->setRevealedFolderIDs({uuid::random()});

    const QFuture<void> opening = view->openSpace(entries[1].id);
    QCOMPARE(actions_->flushes, 1);
    QVERIFY(view->isChangingLibrary() && view->isSwitchingSpace());
    QCOMPARE(view->spaceSwitchDirection(), 1.0);
    const SpaceSwitchTransition transition = view->spaceSwitchTransition();
    QCOMPARE(transition.slides, !reduceMotion);
    QCOMPARE(transition.animation, reduceMotion ? Animation::easeInOut(0.15) : Animation::easeOut(0.3));
    if (!reduceMotion) QCOMPARE(transition.insertionOffset, 72.0);

    // At 0.015 s the install is not yet due, so the old space is still on screen; the next advance
    // brings the clock to 0.025 s, past it.
    clock_->advance(0.015);
    QCOMPARE(view->space().id, entries[0].id);
    clock_->advance(0.01);
    // Installed after 0.02 s: the new space counts as saved, the undo history and open folders
    // are gone, and the list on disk names it as the active space.
    QCOMPARE(view->space().id, entries[1].id);
    QCOMPARE(view->savedSpace(), std::optional(view->space()));
    QCOMPARE(actions_->undoResets, 1);
    QVERIFY(view->openFolderIDs().isEmpty() && view->revealedFolderIDs().isEmpty());
    QCOMPARE(storedIndex()[u"activeID"].toString(), uuid::text(entries[1].id));
    QVERIFY(view->isSwitchingSpace());

    // It ends `settle` seconds after the install.
    clock_->advance(settle - 0.015);
    // In the slide row the clock now stands at 0.33 s (0.015 + 0.01 + 0.305). The end is due at
    // 0.34 s counted from the planned install at 0.02, or at 0.345 counted from the advance that
    // ran it, so the switch must still be going on.
    QVERIFY(view->isSwitchingSpace() && view->isChangingLibrary());
    QVERIFY(!opening.isFinished());
    // Brings the slide row to 0.35 s and the reduced-motion row to 0.20 s, past the end however it
    // is counted.
    clock_->advance(0.02);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isSwitchingSpace() && !view->isChangingLibrary(), test::workWait);
    // The opening's future passes its end on through continuations, each a turn of its own.
    QTRY_VERIFY_WITH_TIMEOUT(opening.isFinished(), test::workWait);
    QCOMPARE(sentEventNames(), QStringList{QStringLiteral("quillory_space_switched")});
}

void ContentViewTest::adjacentSpaces_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("target");  // -1: nothing happens
    QTest::addColumn<double>("direction");
    // The direction follows the positions in the list, not the sign of the offset: going from
    // index 2 to index 0 gives -1 even though the request was for the next space.
    QTest::newRow("next after the last is the first") << 3 << 2 << 1 << 0 << -1.0;
    QTest::newRow("previous before the first is the last") << 3 << 0 << -1 << 2 << 1.0;
    QTest::newRow("next in the middle") << 3 << 1 << 1 << 2 << 1.0;
    // With one space, the neighbour would be the space itself, so nothing may start. The direction
    // in this row is not checked, since the test returns before that.
    QTest::newRow("one space") << 1 << 0 << 1 << -1 << 1.0;
}

void ContentViewTest::adjacentSpaces() {
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(int, offset);
    QFETCH(int, target);
    QFETCH(double, direction);
    const auto view = makeView();
    const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const auto entries = loadLibrary(*view, names.first(count), current);

    view->openAdjacentSpace(offset);
    clock_->advance(1);
    // No flush is the sign that the request ended before the switch began; the space id alone
    // would look the same after a switch to itself.
    if (target < 0) {
        QCOMPARE(actions_->flushes, 0);
        QCOMPARE(view->space().id, entries[current].id);
        return;
    }
    QCOMPARE(view->space().id, entries[target].id);
    QCOMPARE(view->spaceSwitchDirection(), direction);
}

// The second request arrives while the first switch is still waiting on the clock. It must come
// back already finished and must not be queued: a queued request would end on C with two flushes
// and two events.
void ContentViewTest::secondQuickRequestIsDropped() {
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    view->openAdjacentSpace(1);
    const QFuture<void> second = view->openAdjacentSpace(1);
    QVERIFY(second.isFinished());
    clock_->advance(1);
    QCOMPARE(actions_->flushes, 1);
    QCOMPARE(view->space().id, entries[1].id);
    QTRY_COMPARE(sentEventNames().size(), 1);
}

// The first seven gates are crossed with three operations, which gives 21 rows. The last two rows
// concern the target of a request, so they apply to opening only.
void ContentViewTest::gatesDropRequests_data() {
    QTest::addColumn<QString>("gate");
    QTest::addColumn<QString>("operation");
    for (const char* gate : {"not loaded", "importing", "renaming", "changing library", "editor open", "file open",
                             "onboarding"}) {
        for (const char* operation : {"open", "create", "replay"}) {
            QTest::addRow("%s, %s", gate, operation) << QString::fromLatin1(gate) << QString::fromLatin1(operation);
        }
    }
    QTest::newRow("flush fails, open") << QStringLiteral("flush fails") << QStringLiteral("open");
    QTest::newRow("flush fails, create") << QStringLiteral("flush fails") << QStringLiteral("create");
    QTest::newRow("current space") << QStringLiteral("current space") << QStringLiteral("open");
    QTest::newRow("unknown space") << QStringLiteral("unknown space") << QStringLiteral("open");
}

// Sets up one obstacle, makes one request and checks that nothing came of it. A new operation that
// changes the library should get rows here as well.
void ContentViewTest::gatesDropRequests() {
    QFETCH(QString, gate);
    QFETCH(QString, operation);
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")});
    // Space B is a valid target, so in the other rows the gate alone can be what stops the
    // request.
    QUuid target = entries[1].id;
    if (gate == u"not loaded") view->setStorageReady(false);
    if (gate == u"importing") view->setImportingFile(true);
    if (gate == u"renaming") view->setRenamingFile(true);
    if (gate == u"changing library") view->setChangingLibrary(true);
    if (gate == u"editor open") view->setShowingEditor(true);
    if (gate == u"file open") view->setOpenedFile(pngAsset(QStringLiteral("a.png")));
    if (gate == u"onboarding") view->setShowingOnboarding(true);
    if (gate == u"flush fails") actions_->flushSucceeds = false;
    if (gate == u"current space") target = entries[0].id;
    if (gate == u"unknown space") target = uuid::random();

    if (operation == u"open") view->openSpace(target);
    if (operation == u"create") view->createSpace();
    if (operation == u"replay") view->replayWelcome();
    // Gives a request that slipped through the time to install its space, so that the checks below
    // would notice it.
    clock_->advance(1);

    // The gates are asked before the flush, so a dropped request leaves the count at 0. When the
    // flush itself fails it has been tried once, and the request stops there.
    QCOMPARE(actions_->flushes, gate == u"flush fails" ? 1 : 0);
    QCOMPARE(view->space().id, entries[0].id);
    QCOMPARE(view->spaceIndex().entries.size(), 2);
    QCOMPARE(view->showingOnboarding(), gate == u"onboarding");
    // The flag may be set only where the test set it; in the "flush fails" rows this shows that a
    // stopped request does not leave the library locked.
    QCOMPARE(view->isChangingLibrary(), gate == u"changing library");
    QVERIFY(sentEventNames().isEmpty());
}

// Opening a space must load the file records its cards refer to and the window does not have yet,
// leave known records alone and put up with one that cannot be found.
void ContentViewTest::missingFileRecordsAreLoaded() {
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")});
    // One record on disk, one already known to the window, one missing everywhere.
    const FileAsset onDisk = pngAsset(QStringLiteral("photo.png"));
    const FileAsset known = pngAsset(QStringLiteral("known.png"), 10, 10);
    const QString folder = QDir(root()).filePath(QStringLiteral("Files/") + uuid::text(onDisk.id));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(files::writeAtomically(QDir(folder).filePath(QStringLiteral("metadata.json")), *onDisk.encode()));
    // Same id as `known` but another name, so replacing the window's record with a different one
    // would show in the comparison below.
    FileAsset knownAsItWas = known;
    knownAsItWas.customName = QStringLiteral("Renamed meanwhile");
    view->setFileAssets({{known.id, knownAsItWas}});

    Space target = *view->readSpace(entries[1]);
    test::SpaceCards cards;
    for (const QUuid& file : {onDisk.id, known.id, uuid::random()})
        cards.add(0, 0, 200, 150, std::nullopt, PlacedContent{PlacedFile{file}});
    target.placements = cards.placements;
    QVERIFY(view->spaceStorage().saveSpace(target, entries[1].file));

    view->openSpace(entries[1].id);
    // Two of the three ids get a record; the third has none on disk. The clock has not moved yet,
    // so the records arrive without waiting for the timed install of the space.
    QTRY_COMPARE(view->fileAssets().size(), 2);
    QCOMPARE(view->fileAssets().value(onDisk.id), onDisk);
    QCOMPARE(view->fileAssets().value(known.id), knownAsItWas);
    clock_->advance(1);
    // The card whose file record is missing stays in the space.
    QCOMPARE(view->space().placements.size(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isChangingLibrary(), test::workWait);
}

void ContentViewTest::viewCommandsAreWithdrawn() {
    const auto view = makeView();
    // The times bracket how long a command stays posted. The second one, posted at 0.1 s, is still
    // there at 0.35 s and gone at 0.45 s, so it lasts more than 0.25 s and at most 0.35 s.
    view->postViewCommand(SpaceViewCommand::Action::zoomIn);
    const auto first = view->viewCommand();
    clock_->advance(0.1);
    view->postViewCommand(SpaceViewCommand::Action::zoomIn);
    const auto second = view->viewCommand();
    QVERIFY(first && second);
    QCOMPARE(second->action, SpaceViewCommand::Action::zoomIn);
    // Both commands carry the same action, so the token is what tells a repeated command from the
    // one before it.
    QVERIFY(first->token != second->token);

    // The first command's withdrawal finds a newer command and leaves it.
    clock_->advance(0.25);
    QCOMPARE(view->viewCommand(), second);
    clock_->advance(0.1);
    QVERIFY(!view->viewCommand());
}

// MARK: Creating

void ContentViewTest::newSpaceNames_data() {
    // The first candidate is the number of spaces plus one, and the number rises while the name is
    // taken. Three spaces give "Space 4"; two spaces, one of them called "Space 3", skip that name
    // and give "Space 4" too.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three other names") << QStringList{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Ideas")}
                                       << QStringLiteral("Space 4");
    QTest::newRow("the first candidate taken") << QStringList{QStringLiteral("My Space"), QStringLiteral("Space 3")}
                                               << QStringLiteral("Space 4");
    // One space makes "Space 2" the candidate. Names are compared with their letter case, so
    // "space 2" does not take it.
    QTest::newRow("letter case does not block") << QStringList{QStringLiteral("space 2")} << QStringLiteral("Space 2");
}

// Both the space on screen and its entry, which is appended at the end of the list, must carry the
// chosen name.
void ContentViewTest::newSpaceNames() {
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    const auto view = makeView();
    loadLibrary(*view, names);
    view->createSpace();
    clock_->advance(1);
    QCOMPARE(view->space().name, expected);
    QCOMPARE(view->spaceIndex().entries.last().name, expected);
}

// Splits creation into what happens at once (the entry and the space's file) and what waits for
// the switch (the space on screen and the written list).
void ContentViewTest::createdSpaceIsWrittenAndShown() {
    const auto view = makeView();
    // B, the last space, is current, so the new entry at index 2 lies after it and the switch runs
    // in direction 1.
    loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")}, 1);
    // One step is already learned, so the result "note,space" shows that the new step joins the
    // stored ones and does not replace them.
    settings_->setLearnedBasics(QStringLiteral("note"));

    const QFuture<void> creating = view->createSpace();
    QVERIFY(view->isChangingLibrary());
    QCOMPARE(view->spaceIndex().entries.size(), 3);
    const SpaceEntry created = view->spaceIndex().entries.last();
    // The 36 characters are 32 upper-case hexadecimal digits and 4 hyphens, without the braces
    // that QUuid::toString() adds by default.
    QVERIFY(QRegularExpression(QStringLiteral("^space-[0-9A-F-]{36}\\.json$")).match(created.file).hasMatch());
    QCOMPARE(created.file, QStringLiteral("space-%1.json").arg(uuid::text(created.id)));
    QVERIFY(!created.icon && !created.color);
    QVERIFY(QDir(root()).exists(created.file));
    // The list is written by the switch, not before it.
    QVERIFY(!QDir(root()).exists(QStringLiteral("spaces-index.json")));

    clock_->advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(creating.isFinished(), test::workWait);
    QVERIFY(!view->isChangingLibrary());
    QCOMPARE(view->space().id, created.id);
    QVERIFY(view->space().placements.isEmpty());
    QCOMPARE(view->spaceSwitchDirection(), 1.0);
    QCOMPARE(view->readSpace(created), view->space());
    QCOMPARE(storedIndex()[u"activeID"].toString(), uuid::text(created.id));
    QCOMPARE(storedIndex()[u"entries"].toArray().size(), 3);
    QCOMPARE(view->learnedBasicsSaved(), QStringLiteral("note,space"));

    const auto events = sentEvents();
    QCOMPARE(sentEventNames(), (QStringList{QStringLiteral("quillory_checklist_step_done"),
                                            QStringLiteral("quillory_space_created")}));
    QCOMPARE(events[0][u"properties"][u"step"].toString(), QStringLiteral("space"));
    // The count in the event includes the new space: 2 loaded plus 1 created.
    QCOMPARE(events[1][u"properties"][u"spaces"].toString(), usageBucket(3));
}

// Builds its view directly, since makeView() would replace the blocked directory with the ordinary
// one. A folder cannot be made below a plain file whatever the user's permissions are, so the
// write fails on every machine.
void ContentViewTest::unwritableSpaceFileCreatesNothing() {
    // The library root lies below a plain file, so nothing can be written there.
    QVERIFY(files::writeAtomically(QDir(root()).filePath(QStringLiteral("blocker")), "x"));
    ContentViewEnvironment environment;
    environment.libraryDirectory = QDir(root()).filePath(QStringLiteral("blocker/library"));
    environment.settings = settings_.get();
    environment.clock = clock_.get();
    const auto blocked = std::make_unique<ContentView>(environment);
    blocked->setLibraryActions(actions_.get());
    blocked->setStorageReady(true);
    const SpaceIndex before = blocked->spaceIndex();

    test::StdoutCapture output;
    blocked->createSpace();
    clock_->advance(1);
    const QString printed = output.text();

    QCOMPARE(blocked->statusMessage(), QStringLiteral("Could not create a space"));
    QVERIFY(blocked->saveFailed());
    QVERIFY(printed.startsWith(QStringLiteral("Could not create space: ")));
    // The entry must not stay in the list when its file could not be written, or the list would
    // name a space that was never stored.
    QCOMPARE(blocked->spaceIndex(), before);
    QVERIFY(!blocked->isChangingLibrary() && !blocked->isSwitchingSpace());
    QCOMPARE(actions_->undoResets, 0);
    QVERIFY(sentEventNames().isEmpty());
}

// Marks three steps of which "note" is already stored, so just "folder" and "space" are new and
// two events are sent.
void ContentViewTest::learnedStepsAreRecordedOnce() {
    const auto view = makeView();
    settings_->setLearnedBasics(QStringLiteral("search,someday,note"));
    view->markBasicsStepsDone({BasicsStep::note, BasicsStep::space, BasicsStep::folder});
    // Stored in checklist order; the unknown name is dropped.
    QCOMPARE(view->learnedBasicsSaved(), QStringLiteral("note,folder,search,space"));
    QCOMPARE(sentEventNames().size(), 2);
    // The folder's event comes first although the space was named before it in the call: events
    // follow the checklist's order, not the caller's.
    QCOMPARE(sentEvents()[0][u"properties"][u"step"].toString(), QStringLiteral("folder"));
    QCOMPARE(sentEvents()[0][u"properties"][u"by"].toString(), QStringLiteral("doing"));

    // Marking a stored step again is harmless: the event count stays at 2.
    view->markBasicsStepsDone({BasicsStep::space});
    QCOMPARE(sentEventNames().size(), 2);
}

// MARK: Editing entries

void ContentViewTest::moveEntries_data() {
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("target");  // -1: an id not in the list
    QTest::addColumn<QString>("order");
    // The moved entry takes the index its target had. A goes from 0 to 2, which puts it after C;
    // in the next row D goes from 3 to 1, which puts it before B.
    QTest::newRow("A onto C") << 0 << 2 << QStringLiteral("BCAD");
    QTest::newRow("D onto B") << 3 << 1 << QStringLiteral("ADBC");
    QTest::newRow("onto itself") << 1 << 1 << QStringLiteral("ABCD");
    QTest::newRow("unknown target") << 1 << -1 << QStringLiteral("ABCD");
}

// The active space is remembered by id, so moving entries about must not change it.
void ContentViewTest::moveEntries() {
    QFETCH(int, moved);
    QFETCH(int, target);
    QFETCH(QString, order);
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    const std::optional<QUuid> active = view->spaceIndex().activeID;

    view->moveSpaceEntry(entries[moved].id, target < 0 ? uuid::random() : entries[target].id);
    QString names;
    for (const SpaceEntry& entry : view->spaceIndex().entries) names += entry.name;
    QCOMPARE(names, order);
    QCOMPARE(view->spaceIndex().activeID, active);
    // When the order stays the same, the list must not be written at all, and loadLibrary() left
    // no file that could confuse this check.
    const bool changed = order != u"ABCD";
    QCOMPARE(QDir(root()).exists(QStringLiteral("spaces-index.json")), changed);
    if (changed) QCOMPARE(SpaceIndex::decode(fileBytes(QStringLiteral("spaces-index.json"))), view->spaceIndex());
    QVERIFY(sentEventNames().isEmpty());
}

void ContentViewTest::renameEntries_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty: the old name stays and nothing is written
    // Fifty user-visible characters that alternate between a letter with a combining accent (2
    // UTF-16 units) and a joined emoji family (8 units). The limit is 40 such characters, 200
    // units here, so cutting by QString length would keep far fewer and could split one.
    const QString fifty = [] {
        QString name;
        for (int i = 0; i < 50; ++i) name += i % 2 ? QStringLiteral("👩‍👩‍👧") : QStringLiteral("e\u0301");
        return name;
    }();
    QTest::newRow("surrounding space") << QStringLiteral("  Garden plans \n") << QStringLiteral("Garden plans");
    QTest::newRow("fifty letters keep forty") << QString(50, u'x') << QString(40, u'x');
    QTest::newRow("emoji and combining marks") << fifty << text::graphemePrefix(fifty, 40);
    QTest::newRow("only blanks") << QStringLiteral(" \n\t ") << QString();
    QTest::newRow("nothing") << QString() << QString();
}

// Covers trimming, the limit of forty characters and names that come out empty, which are ignored
// without a write or an event.
void ContentViewTest::renameEntries() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")});

    view->renameSpace(entries[1].id, typed);
    if (stored.isEmpty()) {
        QCOMPARE(view->spaceIndex().entries[1].name, QStringLiteral("B"));
        QVERIFY(!QDir(root()).exists(QStringLiteral("spaces-index.json")));
        QVERIFY(sentEventNames().isEmpty());
        return;
    }
    // Compared before the names themselves, so that a wrong cut is reported as two numbers and not
    // as two long strings.
    QCOMPARE(text::graphemeCount(view->spaceIndex().entries[1].name), text::graphemeCount(stored));
    QCOMPARE(view->spaceIndex().entries[1].name, stored);
    // The clock was not advanced: a rename writes the list at once.
    QCOMPARE(storedIndex()[u"entries"].toArray()[1].toObject()[u"name"].toString(), stored);
    // Another space's file keeps its name; the list's name wins when it is read.
    QCOMPARE(view->space().name, QStringLiteral("A"));
    QCOMPARE(view->readSpace(view->spaceIndex().entries[1])->name, stored);
    QCOMPARE(sentEventNames(), QStringList{QStringLiteral("quillory_space_renamed")});
}

// Renaming the space on screen has to change both its entry and the space itself, unlike the
// rename of another space in renameEntries().
void ContentViewTest::renamingFollowsTheSpaceOnScreen() {
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")});
    view->renameSpace(entries[0].id, QStringLiteral("Atlas"));
    QCOMPARE(view->space().name, QStringLiteral("Atlas"));
    // The space on screen now differs from its saved form, so the next save writes its file.
    QVERIFY(view->savedSpace() != std::optional(view->space()));
    // Renaming to the same name still counts as a rename.
    view->renameSpace(entries[0].id, QStringLiteral("Atlas"));
    QCOMPARE(sentEventNames().size(), 2);
    // An id that is not in the list is ignored, so the event count stays at 2.
    view->renameSpace(uuid::random(), QStringLiteral("Nowhere"));
    QCOMPARE(sentEventNames().size(), 2);
}

// `accepted` tells whether the value is one of the known choices, and `storesKey` whether it is
// written out. The two differ for the defaults, which are valid choices but are stored as no
// value.
void ContentViewTest::colorAndIcon_data() {
    QTest::addColumn<bool>("isIcon");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("storesKey");
    QTest::newRow("default theme") << false << QStringLiteral("lagoon") << true << false;
    QTest::newRow("theme") << false << QStringLiteral("ember") << true << true;
    // Theme names are matched with their letter case, so "Ember" is refused although "ember" is
    // known.
    QTest::newRow("theme in other case") << false << QStringLiteral("Ember") << false << false;
    QTest::newRow("unknown theme") << false << QStringLiteral("sunset") << false << false;
    QTest::newRow("default icon") << true << QStringLiteral("square.3.layers.3d") << true << false;
    QTest::newRow("icon") << true << QStringLiteral("music.note") << true << true;
    QTest::newRow("unknown symbol") << true << QStringLiteral("trash") << false << false;
}

// One body serves both setters: `isIcon` picks the call, the field that must change, the field
// that must not, and the names used in the file and in the event.
void ContentViewTest::colorAndIcon() {
    QFETCH(bool, isIcon);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    QFETCH(bool, storesKey);
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")});
    // Start from a stored choice, so choosing the default visibly clears it.
    SpaceIndex index = view->spaceIndex();
    // Both fields get a value, so the test also notices a setter that clears or overwrites the
    // other one.
    index.entries[1].icon = QStringLiteral("star");
    index.entries[1].color = QStringLiteral("dusk");
    view->setSpaceIndex(index);

    if (isIcon) view->setSpaceIcon(entries[1].id, value);
    else view->setSpaceColor(entries[1].id, value);

    const SpaceEntry entry = view->spaceIndex().entries[1];
    const auto& changed = isIcon ? entry.icon : entry.color;
    const auto& untouched = isIcon ? entry.color : entry.icon;
    QCOMPARE(untouched, std::optional<QString>(isIcon ? QStringLiteral("dusk") : QStringLiteral("star")));
    if (!accepted) {
        QCOMPARE(changed, std::optional<QString>(isIcon ? QStringLiteral("star") : QStringLiteral("dusk")));
        QVERIFY(!QDir(root()).exists(QStringLiteral("spaces-index.json")));
        QVERIFY(sentEventNames().isEmpty());
        return;
    }
    QCOMPARE(changed, storesKey ? std::optional(value) : std::nullopt);
    const QString key = isIcon ? QStringLiteral("icon") : QStringLiteral("color");
    // For a default the key is left out of the file altogether, not written as null or as the
    // default's name.
    QCOMPARE(storedIndex()[u"entries"].toArray()[1].toObject().contains(key), storesKey);
    const auto events = sentEvents();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0][u"event"].toString(),
             isIcon ? QStringLiteral("quillory_space_icon_changed") : QStringLiteral("quillory_space_colored"));
    // The event names the choice itself even for a default, for which the entry stores nothing.
    // The property for a color is called "theme".
    QCOMPARE(events[0][u"properties"][isIcon ? u"icon" : u"theme"].toString(), value);
}

// MARK: Failed writes of the list

void ContentViewTest::failedListWriteIsRetried() {
    // Follows a failed write of the list from the switch that caused it, through a flush that
    // fails again, to a save that succeeds once the obstacle is gone.
    const auto view = makeView();
    const auto entries = loadLibrary(*view, {QStringLiteral("A"), QStringLiteral("B")});
    // A folder where the list's file belongs makes every write of it fail.
    const QString indexPath = QDir(root()).filePath(QStringLiteral("spaces-index.json"));
    QVERIFY(QDir().mkpath(indexPath));

    test::StdoutCapture output;
    view->openSpace(entries[1].id);
    clock_->advance(1);
    // The flush has to come after the switch has ended, so that each of the two makes its own
    // attempt to write the list.
    QTRY_VERIFY_WITH_TIMEOUT(!view->isChangingLibrary(), test::workWait);
    const bool flushedWhileBlocked = view->flushAndSaveIfNeeded();
    const QString printed = output.text();

    QVERIFY(printed.startsWith(QStringLiteral("Could not save the space list: ")));
    // One message from the switch and one from flushAndSaveIfNeeded(), which shows that the flush
    // tried again.
    QCOMPARE(printed.count(QStringLiteral("Could not save the space list: ")), 2);
    // The switch completed all the same, and the status line, which the error banner shows, says
    // what failed.
    QCOMPARE(view->space().id, entries[1].id);
    QCOMPARE(view->spaceIndex().activeID, std::optional(entries[1].id));
    QVERIFY(!view->isSwitchingSpace() && !view->isChangingLibrary());
    QCOMPARE(view->statusMessage(), QStringLiteral("Could not save the space list"));
    QCOMPARE(sentEventNames(), QStringList{QStringLiteral("quillory_space_switched")});
    // The unsaved list counts as an unsaved change, and quitting is told that not all is saved.
    QVERIFY(view->saveFailed());
    // This flag keeps the failed write in mind. It has to stay set until a write succeeds, or the
    // list on disk would go on naming the old active space.
    QVERIFY(view->spaceIndexNeedsSave());
    QVERIFY(view->hasUnsavedChanges());
    QVERIFY(!flushedWhileBlocked);

    // Frees the path, so the next attempt can create the file.
    QVERIFY(QDir(indexPath).removeRecursively());
    QVERIFY(view->save());
    // The count covers the whole test, so the switch and the failed flush added nothing to it.
    QCOMPARE(actions_->saves, 1);
    QVERIFY(!view->spaceIndexNeedsSave());
    QVERIFY(!view->hasUnsavedChanges());
    QCOMPARE(storedIndex()[u"activeID"].toString(), uuid::text(entries[1].id));
}

// The test class is declared in a .cpp file, so the output of Qt's moc for it has to be included
// here, after the class; without it the program would not link.
QUILLORY_TEST_MAIN(ContentViewTest)
#include "tst_content_view.moc"
