/*
 * Drives the profile sidebar through a real gate window: how it opens, fades, closes and gives way
 * to the feedback board or the sign-in screen. Setting the account's showing flag opens the
 * sidebar, and the tests then read the gate's layer, the sidebar's child widgets and the fade
 * effect on the layer. Fades run on the kit's hand-advanced clock, while the library summary,
 * sign-out and widget deletion are awaited in real time. The first two tests set the account's
 * state directly; the sign-out test goes through an account fixture whose requests it can count.
 */
#include "support/KitTestEnvironment.h"
#include "account/AuthTestSupport.h"
#include "account/Account.h"
#include "account/ProfileSidebar.h"
#include "feedback/FeedbackBoard.h"
#include "platform/Workspace.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/ScaleFade.h"
#include "window/SignInGate.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace quillory;

namespace {

// A gate over a plain content, its account signed in by the test.
struct SidebarGate {
    QTemporaryDir library;
    // Declared before the gate, which is constructed with its address and is destroyed first.
    FeedbackBoard board;
    QWidget* content = new QWidget;
    SignInGate gate;

    explicit SidebarGate(Account& account) : board(&account), gate(content, &account, &board) {
        // The lambda holds this struct's address, so a SidebarGate has to stay where it was
        // constructed.
        gate.setLibraryRoot([this] { return std::optional<QString>(library.path()); });
        // The expected panel rectangle and the tap position in the motion test are worked out from
        // this size.
        gate.resize(1200, 800);
        gate.show();
        QApplication::setActiveWindow(&gate);
        if (!QTest::qWaitForWindowActive(&gate)) qFatal("the gate never showed");
    }
    // Finds a widget by object name inside the open sidebar. With no sidebar or no such name it
    // aborts the whole run, so callers use the result unchecked.
    QWidget* child(const char* name) const {
        QWidget* found = gate.profileSidebar() ? gate.profileSidebar()->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
        if (!found) qFatal("no %s in the sidebar", name);
        return found;
    }
    // Position among the gate's children, which Qt keeps in stacking order: a higher index is
    // painted on top. A widget that isn't a direct child gives -1.
    int depth(QWidget* widget) const { return int(gate.children().indexOf(widget)); }
};

void signIn(Account& account) { account.setState(Account::State::signedIn(test::annEmail, QStringLiteral("Ann Lee"))); }

}  // namespace

class ProfileSidebarGateTest : public QObject {
    Q_OBJECT

private slots:
    // Runs even when a test stops early, so no revealer is left holding a reference to that test's
    // local list.
    void cleanup() { workspace::setRevealer({}); }
    void opensAndClosesWithItsMotions_data();
    void opensAndClosesWithItsMotions();
    void feedbackEntryClosesTheSidebarFirst();
    void signOutBringsBackTheSignInScreen();
};

void ProfileSidebarGateTest::opensAndClosesWithItsMotions_data() {
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("motion") << false;
    QTest::newRow("reduced motion") << true;
}

void ProfileSidebarGateTest::opensAndClosesWithItsMotions() {
    QFETCH(bool, reduceMotion);
    test::KitTestEnvironment kit(reduceMotion);
    Account account;
    signIn(account);
    SidebarGate g(account);
    QVERIFY(!g.gate.profileLayer());

    account.setShowingProfile(true);
    DimmedPanel* layer = g.gate.profileLayer();
    QVERIFY(layer && layer->isVisible() && g.gate.profileSidebar()->isVisible());
    QCOMPARE(layer->geometry(), g.gate.rect());
    // Trailing, 12 from every edge, the sidebar's own width.
    QCOMPARE(layer->panelGeometry(), QRect(1200 - 12 - ProfileSidebar::panelWidth, 12, ProfileSidebar::panelWidth, 800 - 24));
    if (reduceMotion) {
        QVERIFY(!ScaleFadeEffect::of(layer));
    } else {
        // It grows from 0.96 at the trailing edge as it fades in.
        kit.clock.advance(0.08);
        const ScaleFadeEffect* entry = ScaleFadeEffect::of(layer);
        QVERIFY(entry);
        QVERIFY(entry->scale() > 0.96 && entry->scale() < 1);
        QVERIFY(entry->opacity() > 0.2 && entry->opacity() < 1);
    }
    kit.clock.advance(1);
    QVERIFY(g.gate.profileSidebar()->hasFocus());
    // The library value is filled in some time after opening, and not by the kit's clock, hence
    // the real wait.
    QTRY_VERIFY_WITH_TIMEOUT(g.gate.profileSidebar()->library().has_value(), test::workWait);
    QCoreApplication::processEvents();
    test::saveGrab(g.gate, QStringLiteral("profile-sidebar-gate"));

    // "Show in Folder" shows the window's library root selected.
    QList<QUrl> revealed;
    workspace::setRevealer([&revealed](const QList<QUrl>& urls) { revealed.append(urls); });
    QTest::mouseClick(g.child("showInFolder"), Qt::LeftButton);
    QCOMPARE(revealed, QList<QUrl>{QUrl::fromLocalFile(g.library.path())});

    // The close button: a quick fade, motion or not.
    QTest::mouseClick(g.child("closeButton"), Qt::LeftButton);
    QVERIFY(!account.isShowingProfile());
    QVERIFY(!g.gate.profileLayer());
    // The gate has already let go of the layer, but the widget lives on until its fade ends; the
    // guarded pointer turns null when it is deleted.
    const QPointer<DimmedPanel> leaving = layer;
    kit.clock.advance(0.06);
    QVERIFY(leaving && ScaleFadeEffect::of(leaving));
    QVERIFY(ScaleFadeEffect::of(leaving)->opacity() > 0.1 && ScaleFadeEffect::of(leaving)->opacity() < 0.9);
    // 0.16 in all since the click, by which time the fade is over; the deletion may still need a
    // turn of the event loop.
    kit.clock.advance(0.1);
    QTRY_VERIFY(!leaving);

    // A tap on the dimmed window closes a fresh sidebar, which counts again.
    account.setShowingProfile(true);
    QVERIFY(g.gate.profileLayer() && g.gate.profileLayer() != layer);
    QVERIFY(!g.gate.profileSidebar()->library().has_value());
    kit.clock.advance(1);
    // The panel's left edge is at 1188 less its width, so x = 200 falls on the dimmed part for any
    // panel narrower than 988.
    QTest::mouseClick(g.gate.profileLayer(), Qt::LeftButton, {}, QPoint(200, 400));
    QVERIFY(!account.isShowingProfile());
}

void ProfileSidebarGateTest::feedbackEntryClosesTheSidebarFirst() {
    test::KitTestEnvironment kit(true);
    Account account;
    signIn(account);
    SidebarGate g(account);
    QList<QString> order;
    connect(&account, &Account::isShowingProfileChanged, &g.gate, [&] { order.append(QStringLiteral("profile")); });
    connect(&g.board, &FeedbackBoard::isShowingChanged, &g.gate, [&] { order.append(QStringLiteral("board")); });
    account.setShowingProfile(true);
    // Opening the sidebar has itself recorded a "profile" change; only what the click causes
    // should remain.
    order.clear();
    QTest::mouseClick(g.child("feedbackButton"), Qt::LeftButton);
    QVERIFY(!account.isShowingProfile());
    QVERIFY(g.board.isShowing());
    QCOMPARE(order, (QList<QString>{QStringLiteral("profile"), QStringLiteral("board")}));
    QVERIFY(!g.gate.profileLayer());

    // Not signed in (the first-run story still pending): the board refuses, so neither is open.
    g.board.setIsShowing(false);
    account.setState(Account::State::signedOut());
    QVERIFY(!g.gate.needsSignIn());
    account.setShowingProfile(true);
    QVERIFY(g.gate.profileLayer());
    QTest::mouseClick(g.child("feedbackButton"), Qt::LeftButton);
    QVERIFY(!account.isShowingProfile());
    QVERIFY(!g.board.isShowing());
}

void ProfileSidebarGateTest::signOutBringsBackTheSignInScreen() {
    test::KitTestEnvironment kit;
    test::AccountFixture f;
    QVERIFY(f.signIn());
    // With the story no longer awaited, signing out brings up the sign-in screen; in the feedback
    // test, where it is still pending, needsSignIn() stays false.
    f.account->setWaitsForWelcomeStory(false);
    SidebarGate g(*f.account);
    f.account->setShowingProfile(true);
    kit.clock.advance(1);
    QVERIFY(g.gate.profileLayer());
    // Drops the requests made while signing in, so the logout count below covers this click alone.
    f.standIn.clearRequests();
    QTest::mouseClick(g.child("signOutButton"), Qt::LeftButton);
    QTRY_COMPARE(f.account->state(), Account::State::signedOut());
    QVERIFY(!f.account->isShowingProfile());
    QVERIFY(!g.gate.profileLayer());
    QVERIFY(g.gate.isSignInShowing() && g.gate.signInView());
    QTRY_COMPARE(f.standIn.countRequests("POST", QStringLiteral("logout"), QUrlQuery(QStringLiteral("scope=local"))), 1);
    // Above the sidebar's fading layer, the sign-in screen.
    kit.clock.advance(0.05);
    // profileLayer() is already null here, so the layer still fading out has to be looked up among
    // the gate's direct children.
    const auto layers = g.gate.findChildren<DimmedPanel*>(QString(), Qt::FindDirectChildrenOnly);
    for (DimmedPanel* layer : layers) QVERIFY(g.depth(layer) < g.depth(g.gate.signInView()));
    kit.clock.advance(1);
    QTRY_VERIFY(g.gate.findChildren<DimmedPanel*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    // Signed in again, the profile stays closed until asked for.
    QVERIFY(f.signIn());
    QVERIFY(!g.gate.profileLayer());
}

QUILLORY_TEST_MAIN(ProfileSidebarGateTest)
#include "tst_profile_sidebar_gate.moc"
