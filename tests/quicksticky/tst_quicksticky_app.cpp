/*
 * Drives the Quick Sticky through the whole application: the delegate's own controller, the menu
 * command and a request from a second start. Two of the tests move a fake panel into the
 * application's environment and keep a raw pointer to count its show requests, so that pointer may
 * be read only while the application lives. Requests arrive through the event loop, hence the
 * waiting checks.
 */
#include "../app/AppTestSupport.h"
#include "app/AppDelegate.h"
#include "app/InstanceChannel.h"
#include "support/AnotherStart.h"
#include "app/QuilloryApp.h"
#include "quicksticky/QuickStickyController.h"
#include "support/TestSupport.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace quillory;

namespace {

// Looks one level deep and returns the first match, or null if there is none. Each entry of the
// bar must be a menu.
QAction* menuAction(QMenuBar& bar, const QString& title) {
    for (QAction* menu : bar.actions())
        for (QAction* action : menu->menu()->actions())
            if (action->text() == title) return action;
    return nullptr;
}

}  // namespace

class QuickStickyAppTest : public QObject {
    Q_OBJECT
private slots:
    void delegateMakesTheControllerButStartsNothingUnderTests();
    void menuCommandOpensTheSticky();
    void secondStartForwardsTheRequest();
};

void QuickStickyAppTest::delegateMakesTheControllerButStartsNothingUnderTests() {
    AppDelegate delegate;
    auto* controller = dynamic_cast<QuickStickyController*>(&delegate.quickSticky());
    QVERIFY(controller);
    delegate.launchServices();
    // Under tests launchServices() leaves the controller unstarted, so there is no panel yet.
    QVERIFY(!controller->panel());
    controller->showPanel();  // not started: nothing to open
    QVERIFY(!controller->panel());
    QCOMPARE(controller->model().phase(), QuickStickyModel::Phase::idle);
}

void QuickStickyAppTest::menuCommandOpensTheSticky() {
    auto panel = std::make_unique<test::FakePanel>();
    test::FakePanel* fake = panel.get();
    AppDelegate::Environment environment;
    environment.quickSticky = std::move(panel);
    QuilloryApp app(std::move(environment));
    QAction* command = menuAction(*app.mainWindow().menuBar(), QStringLiteral("Quick Sticky"));
    QVERIFY(command);
    command->trigger();
    // After the launch, which the event loop runs first.
    QCOMPARE(fake->showRequests, 0);
    // Triggering only queues the request; this check runs the event loop until the fake has
    // counted it.
    QTRY_COMPARE(fake->showRequests, 1);
}

void QuickStickyAppTest::secondStartForwardsTheRequest() {
    QVERIFY(InstanceChannel::asksForQuickSticky({"quillory", "--quick-sticky"}));
    QVERIFY(!InstanceChannel::asksForQuickSticky({"quillory"}));
    QVERIFY(!InstanceChannel::asksForQuickSticky({"--quick-sticky"}));  // the program itself
    QVERIFY(!InstanceChannel::asksForQuickSticky({}));

    test::Library folder;
    const QString path = folder.path(QStringLiteral("quillory-instance"));
    InstanceChannel running(path);
    QVERIFY(running.listen());
    auto panel = std::make_unique<test::FakePanel>();
    test::FakePanel* fake = panel.get();
    AppDelegate::Environment environment;
    environment.quickSticky = std::move(panel);
    QuilloryApp app(std::move(environment));
    app.serve(running);
    QSignalSpy shows(&running, &InstanceChannel::showRequested);
    QVERIFY(test::fromAnotherStart([&] { return InstanceChannel::forwardQuickSticky(path); }));
    QTRY_COMPARE(fake->showRequests, 1);
    // A request for a sticky must not raise showRequested as well.
    QCOMPARE(shows.count(), 0);
    // Nobody listens at this path, so forwarding reports failure.
    QVERIFY(!InstanceChannel::forwardQuickSticky(folder.path(QStringLiteral("nobody")), 200));
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it.
QUILLORY_TEST_MAIN(QuickStickyAppTest)
#include "tst_quicksticky_app.moc"
