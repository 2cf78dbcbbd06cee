#include "support/KitTestEnvironment.h"
#include "AuthTestSupport.h"
#include "account/Account.h"
#include "account/ActivityGrid.h"
#include "account/ProfileSidebar.h"
#include "app/AppTestSupport.h"
#include "platform/Workspace.h"
#include "support/TestSupport.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/TintedTextButton.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace quillory;
using test::annEmail;

namespace {

// What the hint says while the field differs from the saved name, also when it is merely cleared.
const QString editHint = QStringLiteral("Return to save · Esc to undo");

// A library of two spaces, two notes and one imported file.
struct SmallLibrary {
    QTemporaryDir dir;
    SmallLibrary() {
        // Two entries make two spaces, whatever they hold. Further down, the empty folder under
        // Files is enough to count as one imported file.
        write(QStringLiteral("spaces-index.json"), R"({"entries":[{},{}]})");
        write(QStringLiteral("Notes/a.md"), "# A");
        write(QStringLiteral("Notes/b.md"), "# B");
        QDir().mkpath(dir.filePath(QStringLiteral("Files/F")));
    }
    void write(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) qFatal("could not write the library");
        file.write(bytes);
    }
};

// The sidebar in a window whose own Escape action stands for the window's shortcuts beneath it.
struct SidebarHost {
    // Declared before the action so that it is destroyed after it. The other way round, the window
    // would delete its child action, which is a member and not on the heap.
    QWidget window;
    QAction windowEscape{QStringLiteral("Close Spaces"), &window};
    // The window owns the sidebar. The guarded pointer turns null if the sidebar is deleted before
    // the host.
    QPointer<ProfileSidebar> sidebar;
    // How often Escape got past the sidebar to the window's own shortcut.
    int windowEscapes = 0;

    SidebarHost(Account& account, ProfileSidebar::Fields fields) {
        windowEscape.setShortcut(QKeySequence(Qt::Key_Escape));
        // With this context the shortcut applies wherever the focus is in the window, so it
        // competes with the sidebar for every Escape.
        windowEscape.setShortcutContext(Qt::WindowShortcut);
        window.addAction(&windowEscape);
        QObject::connect(&windowEscape, &QAction::triggered, &window, [this] { ++windowEscapes; });
        auto* layout = new QVBoxLayout(&window);
        sidebar = new ProfileSidebar(account, std::move(fields), &window);
        layout->addWidget(sidebar);
        window.resize(ProfileSidebar::panelWidth + 40, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        // Shortcuts and keyboard focus need an active window, so without one the key tests would
        // prove nothing. The run ends here, as a constructor cannot report failure to its test.
        if (!QTest::qWaitForWindowActive(&window)) qFatal("the sidebar never showed");
    }
    // Ends the run when no child has both this name and this type, so callers can use the result
    // without a null check.
    template <typename T>
    T* find(const char* name) const {
        T* child = sidebar->findChild<T*>(QString::fromLatin1(name));
        if (!child) qFatal("no child %s", name);
        return child;
    }
    QLineEdit* field() const { return find<QLineEdit>("nameField"); }
    QLabel* hint() const { return find<QLabel>("nameHint"); }
    // The hint once its fade is over.
    QString shownHint(ManualClock& clock) const {
        // A second on the manual clock outlasts the fade, and the events processed next let the
        // label settle. A hidden label reads as empty, so one comparison covers both the text and
        // whether it shows.
        clock.advance(1);
        QCoreApplication::processEvents();
        return hint()->isVisible() ? hint()->text() : QString();
    }
    QLabel* problem() const { return find<QLabel>("problem"); }
    void click(const char* name) const { QTest::mouseClick(find<QWidget>(name), Qt::LeftButton); }
    // Goes through real key presses, as typing does: setText would not emit textEdited. An empty
    // text leaves the field cleared, with the focus still in it.
    void retype(const QString& text) const {
        field()->setFocus();
        QTest::keyClick(field(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field(), Qt::Key_Backspace);
        QTest::keyClicks(field(), text);
    }
    // The library has no value until the count is back, which is not the same as a count of zero.
    // Gives false after 20 seconds.
    bool waitForLibrary() const {
        return QTest::qWaitFor([this] { return sidebar->library().has_value(); }, 20'000);
    }
};

// The root is handed over as a function that holds its own copy of the path. An empty optional in
// its place means that no root was found.
ProfileSidebar::Fields rootAt(const QString& root) {
    return {.onShowFeedback = {}, .libraryRoot = [root] { return std::optional<QString>(root); }};
}

}  // namespace

class ProfileSidebarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        test::captureEvents();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Runs after each test, also a failed one. The revealer set in signOutAndReveal refers to a
    // list local to that test and must not stay behind.
    void cleanup() { workspace::setRevealer({}); }

    void figureTexts_data();
    void figureTexts();
    void libraryBlockFillsWhenCounted();
    void initialsAndMembership_data();
    void initialsAndMembership();
    void nameEditor();
    void escapeUndoesClosesOrCancels();
    void deletionFaces();
    void signOutAndReveal();
};

// The texts are worked out here while the rows are built, and the test itself only compares them.
// Only a count of one takes the singular; zero takes the plural.
void ProfileSidebarTest::figureTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one space") << ProfileSidebar::figure(1, "space", "spaces") << "1 space";
    QTest::newRow("no spaces") << ProfileSidebar::figure(0, "space", "spaces") << "0 spaces";
    QTest::newRow("two notes") << ProfileSidebar::figure(2, "note", "notes") << "2 notes";
    QTest::newRow("one file") << ProfileSidebar::figure(1, "file", "files") << "1 file";
    QTest::newRow("zero bytes") << ProfileSidebar::sizeText(0) << "Zero KB";
    QTest::newRow("1000-based") << ProfileSidebar::sizeText(1'500'000) << "1.5 MB";
    // 4096 divided by 1000 is 4.096, shown as 4.1. Units of 1024 would give 4.
    QTest::newRow("kilobytes") << ProfileSidebar::sizeText(4096) << "4.1 kB";
}

void ProfileSidebarTest::figureTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void ProfileSidebarTest::libraryBlockFillsWhenCounted() {
    test::KitTestEnvironment kit;
    Account account;
    account.setState(Account::State::signedIn(annEmail, QStringLiteral("Ann Lee")));
    SmallLibrary library;
    {
        // The count cannot come back before the event loop runs: placeholders until then.
        ProfileSidebar fresh(account, rootAt(library.dir.path()));
        // Attached before the event loop has run, so the signal cannot have been missed.
        QSignalSpy counted(&fresh, &ProfileSidebar::libraryChanged);
        for (const char* name : {"figureSpaces", "figureNotes", "figureFiles", "figureSize"})
            QCOMPARE(fresh.findChild<QLabel*>(QString::fromLatin1(name))->text(), QStringLiteral("–"));
        QVERIFY(fresh.findChild<ActivityGrid*>()->fields().addedPerDay.isEmpty());
        QVERIFY(counted.wait(20'000));
        QCOMPARE(fresh.figures().first(), QStringLiteral("2 spaces"));
    }
    SidebarHost host(account, rootAt(library.dir.path()));
    QVERIFY(host.waitForLibrary());
    // Counted a second time, directly, to show that the sidebar passes the summary on unchanged.
    const LibrarySummary summary = LibrarySummary::count(library.dir.path());
    QCOMPARE(*host.sidebar->library(), summary);
    QCOMPARE(host.find<QLabel>("figureSpaces")->text(), QStringLiteral("2 spaces"));
    QCOMPARE(host.find<QLabel>("figureNotes")->text(), QStringLiteral("2 notes"));
    QCOMPARE(host.find<QLabel>("figureFiles")->text(), QStringLiteral("1 file"));
    // The size depends on how the file system allocates blocks, so it is compared with the
    // formatted count and not with a fixed text.
    QCOMPARE(host.find<QLabel>("figureSize")->text(), ProfileSidebar::sizeText(summary.bytes));
    QCOMPARE(host.find<ActivityGrid>("activityGrid")->fields().addedPerDay, summary.addedPerDay);
    QCOMPARE(host.find<ActivityGrid>("activityGrid")->fields().weekCount, 26);
    QCoreApplication::processEvents();
    test::saveGrab(*host.sidebar, QStringLiteral("profile-sidebar-counted"));
    Appearance::current().setDarkOverride(true);
    test::saveGrab(*host.sidebar, QStringLiteral("profile-sidebar-counted-dark"));
    Appearance::current().setDarkOverride(false);

    // No root found: nothing counted, not even a space.
    SidebarHost lost(account, {.onShowFeedback = {}, .libraryRoot = [] { return std::optional<QString>(); }});
    // A missing root still ends the wait: the library gets a value, an empty summary, and the
    // dashes give way to zeros.
    QVERIFY(lost.waitForLibrary());
    QCOMPARE(lost.sidebar->figures(), (QStringList{"0 spaces", "0 notes", "0 files", "Zero KB"}));
}

// The initials are the first letters of the first and the last word, in capitals, so "Ann Marie
// Lee" gives AL. Without a name the address supplies one letter, and without either there is none.
// Runs of spaces make no empty words, and accented letters are capitalised too.
void ProfileSidebarTest::initialsAndMembership_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("initials");
    QTest::newRow("three words") << "Ann Marie Lee" << "ann@x.io" << "AL";
    QTest::newRow("one word") << "Ann" << "ann@x.io" << "A";
    QTest::newRow("no name") << "" << "zed@x.io" << "Z";
    QTest::newRow("extra spaces") << "  émile   zola " << "e@x.io" << "ÉZ";
    QTest::newRow("nothing") << "" << "" << "";
}

void ProfileSidebarTest::initialsAndMembership() {
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, initials);
    test::KitTestEnvironment kit;
    Account account;
    AuthSession session;
    session.accessToken = session.refreshToken = QStringLiteral("t");
    // Noon on the fifth is in March in any time zone, so the expected month holds wherever the
    // test runs.
    session.user = {QUuid::createUuid(), email, QDateTime(QDate(2024, 3, 5), QTime(12, 0)), {}};
    // Without a name the key is left out altogether, not stored empty.
    if (!name.isEmpty()) session.user.userMetadata = {{QStringLiteral("full_name"), name}};
    account.applySession(session);
    SmallLibrary library;
    SidebarHost host(account, rootAt(library.dir.path()));
    QCOMPARE(host.sidebar->initials(), initials);
    QCOMPARE(host.find<QLabel>("email")->text(), email);
    QVERIFY(host.find<QLabel>("memberSince")->isVisible());
    QCOMPARE(host.find<QLabel>("memberSince")->text(), QStringLiteral("Member since March 2024"));

    // Without a membership date there is no line for it.
    session.user.createdAt = QDateTime();
    // The same sidebar stays open. It follows the account's new session by itself, and the line is
    // gone before the event loop runs again.
    account.applySession(session);
    QVERIFY(!host.find<QLabel>("memberSince")->isVisible());
}

void ProfileSidebarTest::nameEditor() {
    test::KitTestEnvironment kit;
    test::AccountFixture f;
    QVERIFY(f.signIn());
    SmallLibrary library;
    SidebarHost host(*f.account, rootAt(library.dir.path()));
    QCOMPARE(host.field()->text(), QStringLiteral("Ann Lee"));
    QCOMPARE(host.shownHint(kit.clock), QString());
    // Drops the requests made by signing in, so the counts below see only what the editor sends.
    f.standIn.clearRequests();

    // The same name, spaced differently: nothing to save.
    host.retype(QStringLiteral("  Ann  Lee "));
    QCOMPARE(host.shownHint(kit.clock), QString());
    QTest::keyClick(host.field(), Qt::Key_Return);
    QVERIFY(!host.sidebar->isSaving());

    // Cleared: the hint asks, but Return saves nothing and says nothing.
    host.retype(QString());
    // The hint fades in.
    kit.clock.advance(0.1);
    const ScaleFadeEffect* fade = ScaleFadeEffect::of(host.hint());
    // A tenth of a second in, the hint must be part of the way: already visible, not yet opaque. A
    // null effect would mean it appeared without a fade.
    QVERIFY(fade && fade->opacity() > 0.3 && fade->opacity() < 1);
    QCOMPARE(host.shownHint(kit.clock), editHint);
    QTest::keyClick(host.field(), Qt::Key_Return);
    QVERIFY(!host.sidebar->isSaving());
    QVERIFY(!host.problem()->isVisible());
    // Covers both presses of Return so far, on the respaced name and on the empty field.
    QCOMPARE(f.standIn.countRequests("PUT", QStringLiteral("user")), 0);

    host.retype(QStringLiteral("Ann Marie Lee"));
    QCOMPARE(host.shownHint(kit.clock), editHint);
    QTest::keyClick(host.field(), Qt::Key_Return);
    QCOMPARE(host.shownHint(kit.clock), QStringLiteral("Saving…"));
    // Return during a save does nothing more.
    QTest::keyClick(host.field(), Qt::Key_Return);
    QTRY_COMPARE(f.account->state().name, QStringLiteral("Ann Marie Lee"));
    // Waited for separately, since the account may have the new name before the sidebar has
    // finished its save.
    QTRY_VERIFY(!host.sidebar->isSaving());
    // One request, although Return was pressed twice.
    QCOMPARE(f.standIn.countRequests("PUT", QStringLiteral("user")), 1);
    QVERIFY(!host.field()->hasFocus());
    // Asks the sidebar for its current hint, which does not wait for the label to fade as
    // shownHint does.
    QCOMPARE(host.sidebar->hint(), QString());
    QCOMPARE(host.sidebar->initials(), QStringLiteral("AL"));

    // Offline: the sentence in red, the typed name kept, the hint asking again.
    f.standIn.stop();
    host.retype(QStringLiteral("Bo"));
    QTest::keyClick(host.field(), Qt::Key_Return);
    // With the service stopped the save ends in failure. Unlike after a success, the field keeps
    // both the focus and the typed text, so Return can try again.
    QTRY_VERIFY(!host.sidebar->isSaving());
    QCOMPARE(host.problem()->text(), QStringLiteral("Quillory can’t reach the internet, so your name wasn’t saved. Try "
                                                   "again when you’re online."));
    QVERIFY(host.problem()->isVisible());
    QCOMPARE(host.problem()->palette().color(QPalette::WindowText), Appearance::current().destructiveRed());
    QCOMPARE(host.sidebar->hint(), editHint);
    QCOMPARE(host.field()->text(), QStringLiteral("Bo"));
    QVERIFY(host.field()->hasFocus());
    test::saveGrab(*host.sidebar, QStringLiteral("profile-sidebar-name-offline"));
}

void ProfileSidebarTest::escapeUndoesClosesOrCancels() {
    test::KitTestEnvironment kit;
    Account account;
    account.setState(Account::State::signedIn(annEmail, QStringLiteral("Ann Lee")));
    // Set first, so that the closing of the sidebar can be seen in the account below.
    account.setShowingProfile(true);
    SmallLibrary library;
    SidebarHost host(account, rootAt(library.dir.path()));

    // In the field Escape restores the name and leaves the sidebar open.
    host.retype(QStringLiteral("Someone Else"));
    QTest::keyClick(host.field(), Qt::Key_Escape);
    QCOMPARE(host.field()->text(), QStringLiteral("Ann Lee"));
    QVERIFY(!host.field()->hasFocus());
    QVERIFY(account.isShowingProfile());
    // Still zero: the field used the key itself and the window's shortcut did not fire.
    QCOMPARE(host.windowEscapes, 0);

    // With the confirmation up, Escape only takes it away. Under reduced motion the faces swap at once.
    Appearance::current().setReduceMotion(true);
    host.click("deleteAccountLink");
    QVERIFY(host.sidebar->isConfirmingDelete());
    // With reduced motion the face is there at once and carries no fade effect, so the clock need
    // not be advanced.
    QVERIFY(host.find<QWidget>("confirmFace")->isVisible() && !ScaleFadeEffect::of(host.find<QWidget>("confirmFace")));
    // Sent to whichever widget has the focus after the click, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!host.sidebar->isConfirmingDelete());
    QVERIFY(account.isShowingProfile());

    // Elsewhere it closes the sidebar, before any shortcut of the window beneath.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!account.isShowingProfile());
    // Three presses of Escape have each done one thing, in the order field, confirmation, sidebar,
    // and none has reached the window.
    QCOMPARE(host.windowEscapes, 0);
}

void ProfileSidebarTest::deletionFaces() {
    test::KitTestEnvironment kit;
    test::AccountFixture f;
    QVERIFY(f.signIn());
    f.account->setShowingProfile(true);
    SmallLibrary library;
    SidebarHost host(*f.account, rootAt(library.dir.path()));
    auto* signOutFace = host.find<QWidget>("signOutFace");
    auto* confirmFace = host.find<QWidget>("confirmFace");
    auto* deleteButton = host.find<Pill>("deleteAccountButton");
    QVERIFY(signOutFace->isVisible() && !confirmFace->isVisible());

    const QString path = QStringLiteral("/api/account/delete");
    // The service answers the first deletion with status 500, which leads to the failure path.
    f.standIn.setFault("POST", path, {500, {}, {}, false, false});
    host.click("deleteAccountLink");
    QVERIFY(confirmFace->isVisible() && !signOutFace->isVisible());
    // The confirmation fades in over 0.2 s.
    kit.clock.advance(0.1);
    const ScaleFadeEffect* fade = ScaleFadeEffect::of(confirmFace);
    QVERIFY(fade && fade->opacity() > 0.3 && fade->opacity() < 1);
    // Together with the step before this makes 0.3 seconds, past the end of the 0.2 second fade.
    kit.clock.advance(0.2);
    QCOMPARE(confirmFace->findChildren<QLabel*>().first()->text(), QStringLiteral("Delete your account?"));
    test::saveGrab(*host.sidebar, QStringLiteral("profile-sidebar-confirm-delete"));

    host.click("deleteAccountButton");
    // True directly after the click, before any answer can arrive. Both buttons are off from then
    // on, so the deletion can be neither repeated nor cancelled with them.
    QVERIFY(host.sidebar->isDeleting());
    QCOMPARE(deleteButton->fields().title, QStringLiteral("Deleting…"));
    QVERIFY(!deleteButton->isEnabled() && !host.find<Pill>("cancelDeleteButton")->isEnabled());
    QTRY_VERIFY(!host.sidebar->isDeleting());
    // Back on the sign-out face with the sentence under the name.
    QCOMPARE(host.sidebar->problem(), QStringLiteral("Your account couldn’t be deleted. Try again in a moment."));
    QVERIFY(host.problem()->isVisible());
    QVERIFY(!host.sidebar->isConfirmingDelete());
    QVERIFY(signOutFace->isVisible() && !confirmFace->isVisible());
    // A failed deletion leaves the session as it was.
    QCOMPARE(f.account->state().kind, Account::State::Kind::signedIn);

    // Asking again clears the sentence at once.
    host.click("deleteAccountLink");
    QCOMPARE(host.sidebar->problem(), std::nullopt);
    QVERIFY(!host.problem()->isVisible());
    kit.clock.advance(1);

    // A deletion in flight: Escape hides the confirmation, the link brings it back still disabled.
    f.standIn.clearFaults();
    // The fault had to go first, or the second deletion would fail too. Emptying the request list
    // makes the count at the end cover this deletion alone, and holding the answer keeps it under
    // way while the keys are tried.
    f.standIn.clearRequests();
    f.standIn.holdAnswers(path);
    host.click("deleteAccountButton");
    // Waits until the request has reached the service, so what follows happens during a real
    // deletion.
    QTRY_COMPARE(f.standIn.heldCount(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Escape only hides the question; the request goes on.
    QVERIFY(!host.sidebar->isConfirmingDelete() && host.sidebar->isDeleting());
    host.click("deleteAccountLink");
    QVERIFY(confirmFace->isVisible() && !deleteButton->isEnabled());
    // A second press does nothing.
    deleteButton->click();
    // One held answer, so the press on the disabled button sent no second request.
    QCOMPARE(f.standIn.releaseHeld(), 1);
    QTRY_VERIFY(!host.sidebar->isDeleting());
    // Deleted: the row stays off while the ended session closes the sidebar.
    QVERIFY(host.sidebar->isConfirmingDelete());
    QVERIFY(!deleteButton->isEnabled());
    QCOMPARE(deleteButton->fields().title, QStringLiteral("Delete Account"));
    // The session ends a little after the deletion is reported done, hence another wait.
    QTRY_COMPARE(f.account->state(), Account::State::signedOut());
    QVERIFY(!f.account->isShowingProfile());
    QCOMPARE(f.standIn.countRequests("POST", path), 1);
}

void ProfileSidebarTest::signOutAndReveal() {
    test::KitTestEnvironment kit;
    test::AccountFixture f;
    QVERIFY(f.signIn());
    f.account->setShowingProfile(true);
    SmallLibrary library;
    QList<QUrl> revealed;
    // Takes the place of the system's file manager, so the click opens nothing and the test can
    // read what would have been shown.
    workspace::setRevealer([&revealed](const QList<QUrl>& urls) { revealed.append(urls); });
    SidebarHost host(*f.account, rootAt(library.dir.path()));

    host.click("showInFolder");
    QCOMPARE(revealed, QList<QUrl>{QUrl::fromLocalFile(library.dir.path())});

    f.standIn.clearRequests();
    // Captured events add up over the whole run, so only those after this mark belong to the
    // click.
    const qsizetype events = test::capturedEventNames().size();
    host.click("signOutButton");
    // Checked without waiting: the event is recorded during the click, before the account is seen
    // signed out.
    QCOMPARE(test::capturedEventNames().mid(events), QStringList{QStringLiteral("quillory_signed_out")});
    QTRY_COMPARE(f.account->state(), Account::State::signedOut());
    QVERIFY(!f.account->isShowingProfile());
    QTRY_COMPARE(f.standIn.countRequests("POST", QStringLiteral("logout"), QUrlQuery(QStringLiteral("scope=local"))), 1);
    // All logout requests together are also one, so nothing was sent with another scope.
    QCOMPARE(f.standIn.countRequests("POST", QStringLiteral("logout")), 1);
}

QUILLORY_TEST_MAIN(ProfileSidebarTest)
#include "tst_profile_sidebar.moc"
