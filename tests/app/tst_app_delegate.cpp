/*
 * Tests AppDelegate's handling of quick stickies, quitting, launching, links and commands, and the
 * SpaceStorage call that writes stickies into space files. Most tests build a Harness, whose
 * delegate has a temporary library, a fake panel, scripted alert answers and counters in place of
 * real side effects. A sticky is offered to the window's addQuickSticky hook if one is set;
 * without a window it goes to its space file, and what cannot be placed stays queued. Tests stand
 * in for the window by setting or clearing the delegate's hooks, so the order of those assignments
 * matters.
 */
#include "AppTestSupport.h"
#include "account/Account.h"
#include "app/AppDelegate.h"
#include "app/Updates.h"
#include "feedback/FeedbackBoard.h"
#include "model/space/Sticky.h"
#include "platform/ApplicationsFolder.h"
#include "platform/EditorHooks.h"
#include "platform/TestRunner.h"
#include "support/TestSupport.h"

#include <QDir>

using namespace quillory;

namespace {

// Tests list these ids in the index, where position decides the file: idA in first place belongs
// to space-0.json, idB in second place to space-1.json.
const QString idA = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000A");
const QString idB = QStringLiteral("1A2B3C4D-0000-4000-8000-00000000000B");
// %1 takes the space's id. Version 99 makes the file one that stickies cannot be written into,
// which is how the tests provoke a failed save.
const QString newerSpace = QStringLiteral(R"({"id":"%1","name":"Space 0","placements":[],"schemaVersion":99})");

// The parsed id is dereferenced unchecked, so `space` must be a well-formed UUID. Without one the
// draft names no space.
QuickStickyDraft draft(const QString& text, const std::optional<QString>& space = std::nullopt) {
    return {text, space ? std::optional(*uuid::parse(*space)) : std::nullopt};
}

// Keeps the order of the placements and skips other kinds of content, so a text card does not show
// up in the result.
QList<QString> stickyTexts(const Space& space) {
    QList<QString> texts;
    for (const SpacePlacement& p : space.placements)
        if (const auto* sticky = std::get_if<Sticky>(&p.content.value)) texts.append(sticky->text);
    return texts;
}

// A delegate over a library folder, with recorded alerts answered from a script.
struct Harness {
    // Member order matters: the delegate is declared last and so destroyed first, while the
    // library folder, lists and counters that its callbacks reach through `this` still exist.
    test::Library library;
    QList<AppAlert> alerts;
    // Taken from the front, one for each alert. When the list runs out the answer is 0, the first
    // button.
    QList<int> answers;
    // Borrowed: ownership moves into the environment and from there to the delegate, so it must
    // not be used once the delegate is gone.
    test::FakePanel* panel = nullptr;
    int analyticsSetUps = 0;
    int installChecks = 0;
    int quitRequests = 0;
    // Read by the callback when the delegate asks, so a test may set it after construction but
    // before launchServices().
    AppLocation location = AppLocation::notApplicable;
    std::unique_ptr<AppDelegate> delegate;

    // The launch tests pass false, because a delegate under tests skips its launch steps. The
    // callbacks capture `this`, so a Harness must stay at its address.
    explicit Harness(bool underTests = true) {
        auto fakePanel = std::make_unique<test::FakePanel>();
        panel = fakePanel.get();
        AppDelegate::Environment environment;
        environment.underTests = underTests;
        environment.alerts = [this](const AppAlert& alert) {
            alerts.append(alert);
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
        environment.quickSticky = std::move(fakePanel);
        environment.appLocation = [this] { return location; };
        environment.libraryDirectory = library.dir.path();
        environment.setUpAnalytics = [this] { ++analyticsSetUps; };
        environment.recordInstallOrUpdate = [this] { ++installChecks; };
        environment.requestQuit = [this] { ++quitRequests; };
        delegate = std::make_unique<AppDelegate>(std::move(environment));
    }

    // Queues stickies through a window that refuses them, then takes the window away.
    void queueRefused(const QList<QuickStickyDraft>& drafts) {
        // The refusing hook is what keeps the drafts in the queue. With no hook at all, a library
        // with a writable space would take them into its file at once.
        delegate->addQuickSticky = [](const QuickStickyDraft&) { return false; };
        for (const auto& d : drafts) delegate->enqueueQuickSticky(d);
        // Leaves the delegate as it is without a window. Tests that want one must set their hook
        // after this call.
        delegate->addQuickSticky = nullptr;
    }
};

}  // namespace

// Events captured since initTestCase() are shared by the tests, so a check on new ones first notes
// how many there were.
class AppDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::captureEvents(); }
    // Runs before every test function and data row, so none depends on the analytics choice an
    // earlier one left.
    void init() { AnalyticsClient::shared().optIn(); }

    void quickStickiesIntoSpaceFiles();
    void quickStickiesNotWritten_data();
    void quickStickiesNotWritten();
    void queueKeepsWhatTheWindowRefuses();
    void stickyWithoutWindowGoesToItsSpaceFile();
    void termination_data();
    void termination();
    void launchUnderTestKeyDoesNothing();
    void launchInOrder();
    void moveToApplications_data();
    void moveToApplications();
    void appLocation_data();
    void appLocation();
    void signInLinksGoToTheAccount();
    void defaultsAndFeedback();
};

void AppDelegateTest::quickStickiesIntoSpaceFiles() {
    test::Library library;
    library.writeIndex({idA, idB});
    // Kept to show at the end that saving stickies leaves the index byte for byte as it was, even
    // when a space file is created.
    const QByteArray index = library.read(QStringLiteral("spaces-index.json"));
    Space a;
    a.id = *uuid::parse(idA);
    SpacePlacement card;
    card.x = 100;
    card.y = 50;
    card.width = 200;
    card.height = 100;
    card.content.value = PlacedText{};
    a.placements.append(card);
    library.write(QStringLiteral("space-0.json"), *a.encode());

    const auto write = SpaceStorage{library.dir.path()}.saveQuickStickies(
        {draft(QStringLiteral("\n  first\n\nkept  \n"), idB), draft(QStringLiteral("second"), uuid::text(uuid::random())),
         draft(QStringLiteral("third"), idA)});
    QVERIFY(write.succeeded());
    // One flag for each draft, in the order they were passed, whichever file each went to.
    QCOMPARE(write.written, (QList<bool>{true, true, true}));

    // The listed space without a file gets one, holding the sticky at the origin.
    const Space b = library.space(QStringLiteral("space-1.json"));
    QCOMPARE(b.id, *uuid::parse(idB));
    QCOMPARE(b.name, QStringLiteral("Space 1"));
    // Blank space is trimmed at both ends only; the empty line inside the text stays.
    QCOMPARE(stickyTexts(b), QList<QString>{QStringLiteral("first\n\nkept")});
    QCOMPARE(b.placements[0].x, 0.0);
    QCOMPARE(b.placements[0].width, 230.0);
    QCOMPARE(b.placements[0].height, 250.0);
    QCOMPARE(std::get<Sticky>(b.placements[0].content.value).usesMarkdown, std::optional(true));

    // An unknown space falls back to the active one; two stickies there line up to the right.
    const Space changed = library.space(QStringLiteral("space-0.json"));
    QCOMPARE(stickyTexts(changed), (QList<QString>{QStringLiteral("second"), QStringLiteral("third")}));
    // The card ends at 100 + 200 = 300, and a gap of 40 puts the first sticky at 340. That one is
    // 230 wide, so the next starts at 340 + 230 + 40 = 610. Both are measured from what is already
    // placed, so the order of the drafts decides who stands where.
    QCOMPARE(changed.placements[1].x, 340.0);
    QCOMPARE(changed.placements[1].y, 50.0);
    QCOMPARE(changed.placements[2].x, 610.0);
    QCOMPARE(library.read(QStringLiteral("spaces-index.json")), index);
}

// Having no space to write to is not a failure: the first two rows succeed with nothing written. A
// file that exists but cannot be used is one.
void AppDelegateTest::quickStickiesNotWritten_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("fails");
    QTest::newRow("no index") << "none" << false;
    QTest::newRow("index without spaces") << "empty" << false;
    QTest::newRow("space of a newer format") << "newer" << true;
    QTest::newRow("damaged index") << "damaged" << true;
}

void AppDelegateTest::quickStickiesNotWritten() {
    QFETCH(QString, setup);
    QFETCH(bool, fails);
    test::Library library;
    if (setup == u"empty") library.writeIndex({});
    if (setup == u"newer") {
        library.writeIndex({idA, idB});
        library.write(QStringLiteral("space-0.json"), newerSpace.arg(idA).toUtf8());
    }
    if (setup == u"damaged") library.write(QStringLiteral("spaces-index.json"), "{");
    // The listing shows files that should not have appeared. In the "newer" row idB has no file
    // yet, so a partial save would give itself away by creating space-1.json.
    const QStringList before = QDir(library.dir.path()).entryList(QDir::Files);
    const QByteArray spaceBefore = library.read(QStringLiteral("space-0.json"));

    // Both drafts: the second's space would be writable, but nothing is written once one fails.
    const auto write = SpaceStorage{library.dir.path()}.saveQuickStickies(
        {draft(QStringLiteral("one")), draft(QStringLiteral("two"), idB)});
    QCOMPARE(write.succeeded(), !fails);
    // A caller must read these flags and not just succeeded(): a save without an error can still
    // have placed nothing.
    QCOMPARE(write.written, (QList<bool>{false, false}));
    QCOMPARE(QDir(library.dir.path()).entryList(QDir::Files), before);
    QCOMPARE(library.read(QStringLiteral("space-0.json")), spaceBefore);
}

void AppDelegateTest::queueKeepsWhatTheWindowRefuses() {
    Harness h;  // an empty library: nothing can go to a space file
    AppDelegate& d = *h.delegate;
    // True means that the delegate has taken charge of the draft, here by queueing it, not that a
    // space holds it.
    QVERIFY(d.enqueueQuickSticky(draft(QStringLiteral("first"))));
    QVERIFY(d.enqueueQuickSticky(draft(QStringLiteral("second"))));
    QCOMPARE(d.pendingQuickStickies().size(), 2);

    QList<QString> offered;
    // Refuses the first and takes the second, so delivery has to go on after a refusal and drop
    // only what was taken.
    d.addQuickSticky = [&](const QuickStickyDraft& sticky) {
        offered.append(sticky.text);
        return sticky.text == u"second";
    };
    d.deliverPendingQuickStickies();
    QCOMPARE(offered, (QList<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    QCOMPARE(d.pendingQuickStickies(), QList<QuickStickyDraft>{draft(QStringLiteral("first"))});

    // Files are never queued: without a window they are refused, with one it answers.
    QVERIFY(!d.forwardQuickFiles({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))}, std::nullopt));
    std::optional<QUuid> target;
    d.addQuickFiles = [&](const QList<QUrl>& files, const std::optional<QUuid>& space) {
        target = space;
        return files.size() == 1;
    };
    const QUuid space = uuid::random();
    QVERIFY(d.forwardQuickFiles({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))}, space));
    // The space chosen in the panel reaches the window unchanged.
    QCOMPARE(target, space);
    QVERIFY(test::capturedEventNames().endsWith(QStringLiteral("quillory_quick_sticky_saved")));
}

void AppDelegateTest::stickyWithoutWindowGoesToItsSpaceFile() {
    Harness h;
    h.library.writeIndex({idA});
    QVERIFY(h.delegate->enqueueQuickSticky(draft(QStringLiteral("safe"))));
    // A sticky that its space file took must leave the queue, or a later delivery would add it a
    // second time.
    QVERIFY(h.delegate->pendingQuickStickies().isEmpty());
    QCOMPARE(stickyTexts(h.library.space(QStringLiteral("space-0.json"))), QList<QString>{QStringLiteral("safe")});

    // When the file cannot take it, it stays queued and is kept in the pending file.
    h.library.write(QStringLiteral("space-0.json"), newerSpace.arg(idA).toUtf8());
    // Set up before the call, because the message is printed while the sticky is being enqueued.
    test::StdoutCapture output;
    QVERIFY(h.delegate->enqueueQuickSticky(draft(QStringLiteral("kept"))));
    QVERIFY(output.text().startsWith(QStringLiteral("Could not save quick stickies: ")));
    QCOMPARE(h.delegate->pendingQuickStickies(), QList<QuickStickyDraft>{draft(QStringLiteral("kept"))});
    QCOMPARE(SpaceStorage{h.library.dir.path()}.loadPendingQuickStickies().value(), h.delegate->pendingQuickStickies());

    // When not even the pending file can be written, the panel is told so and keeps it; nothing
    // is queued twice.
    QFile::remove(QDir(h.library.dir.path()).filePath(QStringLiteral("pending-quick-stickies.json")));
    // A folder in the file's place makes the write fail whatever permissions the test runs with.
    QVERIFY(QDir(h.library.dir.path()).mkdir(QStringLiteral("pending-quick-stickies.json")));
    QVERIFY(!h.delegate->enqueueQuickSticky(draft(QStringLiteral("refused"))));
    // The earlier sticky stays in memory although its pending file is gone; the refused one is not
    // added, since the panel still has it.
    QCOMPARE(h.delegate->pendingQuickStickies(), QList<QuickStickyDraft>{draft(QStringLiteral("kept"))});
}

// Each row describes the state before quitting and what must follow. `answers` holds button
// indexes: 0 keeps the application open, 1 quits anyway.
void AppDelegateTest::termination_data() {
    QTest::addColumn<int>("save");        // -1 not installed, 0 fails, 1 succeeds
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("queued");
    QTest::addColumn<bool>("writable");   // the space file can take stickies
    QTest::addColumn<bool>("windowTakes");
    QTest::addColumn<bool>("terminates");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("left");        // stickies still queued afterwards
    QTest::addColumn<int>("onDisk");

    const QString busyMessage = QStringLiteral("Quillory is still finishing a change");
    const QString saveMessage = QStringLiteral("Your latest changes couldn’t be saved");
    QTest::newRow("no window, nothing queued") << -1 << false << QList<int>{} << 0 << true << false << true
                                               << QStringList{} << 0 << 0;
    // Saving would fail here too, yet only the busy message is expected: being busy is settled
    // before any save is tried. The queued sticky stays where it is.
    QTest::newRow("busy") << 0 << true << QList<int>{0} << 1 << true << true << false << QStringList{busyMessage} << 1 << 0;
    QTest::newRow("save failed, keep open") << 0 << false << QList<int>{0} << 1 << true << true << false
                                            << QStringList{saveMessage} << 1 << 0;
    // Both stickies end up on disk although this window would take them, because a window that
    // could not save is no place for them.
    QTest::newRow("save failed, quit anyway") << 0 << false << QList<int>{1} << 2 << true << true << true
                                              << QStringList{saveMessage} << 0 << 2;
    QTest::newRow("saved, window takes the queue") << 1 << false << QList<int>{} << 2 << true << true << true
                                                   << QStringList{} << 0 << 0;
    // The window is asked first; what it refuses falls back to the space file, so the queue ends
    // empty with two stickies on disk.
    QTest::newRow("saved, window refuses, written to disk") << 1 << false << QList<int>{} << 2 << true << false << true
                                                            << QStringList{} << 0 << 2;
    QTest::newRow("one sticky unwritable, keep open") << 1 << false << QList<int>{0} << 1 << false << false << false
                                                      << QStringList{QStringLiteral("A quick sticky couldn’t be saved")}
                                                      << 1 << 0;
    // With -1 there is no window to save or to offer to, so the three go straight to the file that
    // refuses them. Quitting anyway leaves all three queued, and the message counts them.
    QTest::newRow("three unwritable, quit anyway") << -1 << false << QList<int>{1} << 3 << false << false << true
                                                   << QStringList{QStringLiteral("3 quick stickies couldn’t be saved")}
                                                   << 3 << 0;
}

void AppDelegateTest::termination() {
    QFETCH(int, save);
    QFETCH(bool, busy);
    QFETCH(QList<int>, answers);
    QFETCH(int, queued);
    QFETCH(bool, writable);
    QFETCH(bool, windowTakes);
    QFETCH(bool, terminates);
    QFETCH(QStringList, messages);
    QFETCH(int, left);
    QFETCH(int, onDisk);

    Harness h;
    h.library.writeIndex({idA});
    if (!writable) h.library.write(QStringLiteral("space-0.json"), newerSpace.arg(idA).toUtf8());
    QList<QuickStickyDraft> drafts;
    for (int i = 0; i < queued; ++i) drafts.append(draft(QStringLiteral("sticky %1").arg(i)));
    // Has to come before the hooks below are set, because it clears addQuickSticky when it is
    // done.
    h.queueRefused(drafts);
    QCOMPARE(h.delegate->pendingQuickStickies().size(), queued);

    AppDelegate& d = *h.delegate;
    int offered = 0;
    // With -1 the hooks stay empty, which is how the delegate sees that no window is installed.
    if (save >= 0) {
        d.saveBeforeQuitting = [save] { return save == 1; };
        d.isBusy = [busy] { return busy; };
        d.addQuickSticky = [&](const QuickStickyDraft&) {
            ++offered;
            return windowTakes;
        };
    }
    h.answers = answers;
    test::StdoutCapture output;
    const auto reply = d.replyToTermination();
    const QString printed = output.text();

    QCOMPARE(reply == AppDelegate::TerminateReply::now, terminates);
    QStringList shown;
    for (const AppAlert& alert : h.alerts) shown.append(alert.message);
    QCOMPARE(shown, messages);
    QCOMPARE(d.pendingQuickStickies().size(), left);
    // Counts what the space file holds now. Drafts without a space go to the active one, which is
    // the only one in this index.
    QCOMPARE(stickyTexts(h.library.space(QStringLiteral("space-0.json"))).size(), onDisk);
    // After a refused save the queue goes straight to disk, never to the window.
    if (save == 0) QCOMPARE(offered, 0);
    // The rows with an unwritable file all queue at least one sticky, so there is an alert for
    // last() to read.
    if (!writable) {
        QVERIFY(printed.startsWith(QStringLiteral("Could not save quick stickies: ")));
        QVERIFY(h.alerts.last().informativeText.contains(QStringLiteral("the next time it starts")));
        QCOMPARE(h.alerts.last().buttons, (QStringList{QStringLiteral("Keep Quillory Open"), QStringLiteral("Quit Anyway")}));
    }
    if (busy) QCOMPARE(h.alerts.first().buttons, QStringList{QStringLiteral("OK")});
}

// Builds its environment by hand instead of using Harness, which would set underTests itself.
void AppDelegateTest::launchUnderTestKeyDoesNothing() {
    QVERIFY(isRunningUnderTests());
    QVERIFY(!Updates::isConfigured());
    const qsizetype events = AnalyticsClient::shared().pendingEvents().size();
    AppDelegate::Environment environment;
    int setUps = 0;
    int prompts = 0;
    auto panel = std::make_unique<test::FakePanel>();
    test::FakePanel* fake = panel.get();
    environment.quickSticky = std::move(panel);
    environment.setUpAnalytics = [&] { ++setUps; };
    environment.recordInstallOrUpdate = [&] { ++setUps; };
    // A location that would bring up the prompt in a normal launch, so that zero prompts means
    // something.
    environment.appLocation = [] { return AppLocation::elsewhere; };
    // The comma counts the prompt and then answers 1, the button that does not quit.
    environment.alerts = [&](const AppAlert&) { return ++prompts, 1; };
    AppDelegate delegate(std::move(environment));  // the test key decides
    QVERIFY(delegate.underTests());
    delegate.launchServices();
    QCOMPARE(prompts, 0);
    // Both callbacks add to this one counter, so zero rules out the analytics set-up and the
    // install check together.
    QCOMPARE(setUps, 0);
    QCOMPARE(fake->starts, 0);
    // The panel is neither started nor given its callbacks, so nothing typed there could reach the
    // delegate.
    QVERIFY(!fake->submit);
    QCOMPARE(AnalyticsClient::shared().pendingEvents().size(), events);
    QVERIFY(!delegate.updates().canCheck());
}

void AppDelegateTest::launchInOrder() {
    Harness h(false);
    h.location = AppLocation::inPlace;
    const qsizetype before = AnalyticsClient::shared().pendingEvents().size();
    h.delegate->launchServices();
    QVERIFY(h.alerts.isEmpty());
    QCOMPARE(h.analyticsSetUps, 1);
    QCOMPARE(h.installChecks, 1);
    // Compared as a whole list: launching reports the opening once and nothing else.
    QCOMPARE(test::capturedEventNames().mid(before), QStringList{QStringLiteral("quillory_app_opened")});
    QCOMPARE(h.panel->starts, 1);

    // The panel's callbacks reach the delegate's queue and the window's file import.
    QVERIFY(h.panel->submit(draft(QStringLiteral("from the notch"))));
    // The library is empty and no window is set, so the sticky can only wait in the queue.
    QCOMPARE(h.delegate->pendingQuickStickies().size(), 1);
    QVERIFY(!h.panel->submitFiles({}, std::nullopt));
    h.delegate->addQuickFiles = [](const QList<QUrl>&, const std::optional<QUuid>&) { return true; };
    // The panel's callback was connected before this hook was set, so it must look the hook up on
    // each call and not keep a copy.
    QVERIFY(h.panel->submitFiles({}, std::nullopt));
}

// Answer 0 is "Quit and Show Applications", 1 is "Not Now". In the rows without a prompt the
// answer is never used.
void AppDelegateTest::moveToApplications_data() {
    QTest::addColumn<AppLocation>("location");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");  // none: no prompt
    QTest::addColumn<bool>("quits");
    QTest::newRow("in place") << AppLocation::inPlace << 0 << QString() << false;
    QTest::newRow("not applicable") << AppLocation::notApplicable << 0 << QString() << false;
    QTest::newRow("disk image, not now") << AppLocation::diskImage << 1
                                         << "Quillory is open from its disk image, so it can’t update itself. Quit, "
                                            "drag Quillory into Applications, then open it from there."
                                         << false;
    QTest::newRow("elsewhere, quit") << AppLocation::elsewhere << 0
                                     << "Quillory can only update itself from the Applications folder. Quit, drag "
                                        "Quillory from where you downloaded it into Applications, then open it from "
                                        "there."
                                     << true;
}

void AppDelegateTest::moveToApplications() {
    QFETCH(AppLocation, location);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(bool, quits);
    Harness h(false);
    h.location = location;
    h.answers = {answer};
    h.delegate->launchServices();
    QCOMPARE(h.alerts.size(), text.isEmpty() ? 0 : 1);
    if (!text.isEmpty()) {
        QCOMPARE(h.alerts[0].message, QStringLiteral("Move Quillory to Applications"));
        QCOMPARE(h.alerts[0].informativeText, text);
        QCOMPARE(h.alerts[0].buttons,
                 (QStringList{QStringLiteral("Quit and Show Applications"), QStringLiteral("Not Now")}));
    }
    // Quitting there comes before the analytics set-up.
    QCOMPARE(h.quitRequests, quits ? 1 : 0);
    // Choosing to quit ends the launch there. For "elsewhere, quit" that gives one quit request,
    // no analytics set-up and no panel start; "not now" gives none, one and one.
    QCOMPARE(h.analyticsSetUps, quits ? 0 : 1);
    QCOMPARE(h.panel->starts, quits ? 0 : 1);
}

void AppDelegateTest::appLocation_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<AppLocation>("location");
    QTest::newRow("system Applications") << "/Applications/Quillory.app" << AppLocation::inPlace;
    QTest::newRow("home Applications") << "/Users/ana/Applications/Quillory.app" << AppLocation::inPlace;
    QTest::newRow("disk image") << "/Volumes/Quillory/Quillory.app" << AppLocation::diskImage;
    QTest::newRow("downloads") << "/Users/ana/Downloads/Quillory.app" << AppLocation::elsewhere;
    // Starts with the same letters as /Applications but is another folder, so the match has to end
    // at a path separator. The next row asks the same of the home folder.
    QTest::newRow("sibling named like it") << "/Applications Old/Quillory.app" << AppLocation::elsewhere;
    QTest::newRow("home sibling") << "/Users/ana/ApplicationsX/Quillory.app" << AppLocation::elsewhere;
}

void AppDelegateTest::appLocation() {
    QFETCH(QString, path);
    QFETCH(AppLocation, location);
    // The home folder is an argument, so these macOS paths can be checked on any platform and
    // whoever runs the test.
    QCOMPARE(classifyAppLocation(path, QStringLiteral("/Users/ana")), location);
    // Linux has no Applications folder to move into.
    QCOMPARE(currentAppLocation(), AppLocation::notApplicable);
    QCOMPARE(applicationsFolder(), std::nullopt);
}

void AppDelegateTest::signInLinksGoToTheAccount() {
    Harness h;
    QStringList opened;
    const QString callback(QStringLiteral("quillory://auth/callback?code=abc"));
    h.delegate->openLink(callback);  // no account session to take it: nothing happens
    // Records what gets through to the account, in order, as text.
    h.delegate->accountSession().openSignInLink = [&](const Url& url) { opened.append(url.text()); };
    // Only links of our scheme, as written; the account decides whether a sign-in waits for it.
    h.delegate->openLink(QStringLiteral("https://example.com/auth/callback?code=abc"));
    h.delegate->openLink(QStringLiteral("Quillory://auth/callback?code=abc"));
    h.delegate->openLink(callback);
    // A single entry also shows that the link opened before the hook was set was dropped, not kept
    // for later.
    QCOMPARE(opened, QStringList{callback});
}

void AppDelegateTest::defaultsAndFeedback() {
    Harness h;
    AppDelegate& d = *h.delegate;
    // These hooks start empty, so the delegate has to test each one before calling it. The
    // commands below can be called from the start.
    QVERIFY(!d.saveBeforeQuitting && !d.isBusy && !d.showRecentlyDeleted && !d.showSearch);
    QVERIFY(!d.addQuickSticky && !d.addQuickFiles);
    QVERIFY(d.pendingQuickStickies().isEmpty());
    d.commands.newNote();  // thirteen that do nothing
    d.commands.exportNoteAsPDF();

    // Focus Mode reaches the open note editor only while it exists.
    int toggles = 0;
    {
        QObject controller;
        // The controller is the key to the callback's lifetime: once the block ends and destroys
        // it, toggling must no longer reach the lambda.
        setActiveNoteEditor(&controller, [&] { ++toggles; });
        d.commands.toggleFocusMode();
        QCOMPARE(toggles, 1);
    }
    d.commands.toggleFocusMode();
    QCOMPARE(toggles, 1);

    // The board is made on the first read, with the delegate's account, and kept.
    FeedbackBoard& board = d.feedback();
    // Compares addresses, so a second board made on a later read would fail here.
    QCOMPARE(&d.feedback(), &board);
    QVERIFY(!board.isShowing());
    board.show();
    QVERIFY(!board.isShowing());  // only for a signed-in account
    // Sets the state directly, without a sign-in. The same board then shows, so it reads the
    // account at each show() and not just when it is made.
    d.account().setState(Account::State::signedIn(QStringLiteral("ana@example.com"), QString()));
    board.show();
    QVERIFY(board.isShowing());
}

QUILLORY_TEST_MAIN(AppDelegateTest)
#include "tst_app_delegate.moc"
