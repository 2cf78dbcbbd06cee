#include "StoryRun.h"

#include "onboarding/OnboardingLines.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"

#include <QLineEdit>
#include <QTest>

using namespace quillory;
using namespace quillory::test;

// The story's page leaving the screen (its window closed): the story does not wait for the
// page to come back, it runs its remaining steps at once and finishes, not skipped.
class StoryLeavesScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Appearance::current().setReduceMotion(false); }

    void closedWindowEndsTheStory_data();
    void closedWindowEndsTheStory();
    void minimisedWindowKeepsTheStory();
    void destroyedPageHandsNothingOver();
};

void StoryLeavesScreenTest::closedWindowEndsTheStory_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<QStringList>("completed");  // the prompts reported done, in order
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spaceName");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("the name prompt waits") << "name" << QStringList{"name"} << "" << "My Space" << "lagoon" << false;
    QTest::newRow("a line is typed") << "typing" << QStringList{"name"} << "Ana" << "Ana's Space" << "lagoon" << false;
    QTest::newRow("the space prompt waits")
        << "space" << QStringList{"name", "mission", "interests", "space"} << "Ana" << "Trip" << "dusk" << false;
    QTest::newRow("skipped before") << "escape" << QStringList{} << "" << "" << "lagoon" << true;
}

void StoryLeavesScreenTest::closedWindowEndsTheStory() {
    QFETCH(QString, when);
    QFETCH(QStringList, completed);
    QFETCH(QString, name);
    QFETCH(QString, spaceName);
    QFETCH(QString, theme);
    QFETCH(bool, skipped);
    Run run;
    Page page(run);
    QVERIFY(page.shown);
    OnboardingStory& story = page.story();
    QVERIFY(page.reach(run, Prompt::name));

    if (when == u"escape") {
        QTest::keyClick(&page.window, Qt::Key_Escape);
        QCOMPARE(run.finished.size(), 1);
    } else if (when != u"name") {
        QTest::keyClicks(page.view->promptView()->field(), QStringLiteral("Ana"));
        QTest::keyClick(page.view->promptView()->field(), Qt::Key_Return);
    }
    if (when == u"typing") {
        const auto typing = [&] {
            return story.currentStep() == 10 && !story.lines().isEmpty() && story.lines().first().shown >= 5;
        };
        for (int tick = 0; tick < 300 && !typing(); ++tick) run.clock.advance(0.01);
        QVERIFY(typing());
    } else if (when == u"space") {
        QVERIFY(page.reach(run, Prompt::mission));
        QTest::keyClick(&page.window, Qt::Key_Return);
        QVERIFY(page.reach(run, Prompt::interests));
        QTest::mouseClick(page.view->promptView()->chips()[1], Qt::LeftButton);
        QTest::mouseClick(page.view->promptView()->pill(), Qt::LeftButton);
        QVERIFY(page.reach(run, Prompt::space));
        QLineEdit* field = page.view->promptView()->field();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Trip"));
        QTest::mouseClick(page.view->promptView()->swatches()[1], Qt::LeftButton);
    }
    const QStringList linesBefore = [&] {
        QStringList texts;
        for (const OnboardingLine& line : story.lines()) texts.append(line.text);
        return texts;
    }();

    page.window.close();
    // Taken off the screen, not torn down: it ends on the next turn, without the clock moving.
    QTRY_VERIFY(story.hasLeftScreen());
    QVERIFY(story.isFinished());
    QCOMPARE(run.finished.size(), 1);
    const OnboardingAnswers& handed = run.finished.first();
    QCOMPARE(handed.name, name);
    QCOMPARE(handed.spaceName, spaceName);
    QCOMPARE(handed.theme, theme);
    QCOMPARE(handed.interests.size(), when == u"space" ? 1 : 0);
    QStringList steps;
    for (const Prompt prompt : run.completedSteps()) steps.append(rawValue(prompt));
    QCOMPARE(steps, completed);
    QVERIFY(run.finishedEvent());
    QCOMPARE(run.finishedEvent()->skipped, skipped);
    // Nothing more was typed or asked off screen: the lines were cleared and no prompt waits.
    QVERIFY(story.lines().isEmpty());
    QVERIFY(!story.prompt() && !story.isWaiting());
    QVERIFY(!linesBefore.isEmpty());

    // Nothing is left to run: time passing and the page coming back change nothing.
    const qsizetype events = run.events.size();
    run.clock.advance(60);
    page.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.window));
    run.clock.advance(60);
    QCOMPARE(run.events.size(), events);
    QCOMPARE(run.finished.size(), 1);
    QVERIFY(story.lines().isEmpty());
}

void StoryLeavesScreenTest::minimisedWindowKeepsTheStory() {
    Run run;
    Page page(run);
    QVERIFY(page.shown);
    page.window.showMinimized();
    run.clock.advance(1.5);
    page.window.showNormal();
    QCoreApplication::processEvents();
    QVERIFY(!page.story().hasLeftScreen() && !page.story().isFinished());
    QVERIFY(page.reach(run, Prompt::name));
    QVERIFY(run.finished.isEmpty());
}

void StoryLeavesScreenTest::destroyedPageHandsNothingOver() {
    Run run;
    Page page(run);
    QVERIFY(page.shown && page.reach(run, Prompt::name));
    const qsizetype events = run.events.size();
    // Its window is torn down with it: the page is hidden on its way out and then gone.
    page.view->hide();
    delete std::exchange(page.view, nullptr);
    QCoreApplication::processEvents();
    run.clock.advance(60);
    QVERIFY(run.finished.isEmpty());
    QCOMPARE(run.events.size(), events);
}

QUILLORY_TEST_MAIN(StoryLeavesScreenTest)
#include "tst_story_leaves_screen.moc"
