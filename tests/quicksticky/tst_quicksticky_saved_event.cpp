/*
 * Runs the application delegate with a real view and a throwaway library, types a sticky, presses
 * Ctrl+Return and looks at three results: the model's phase, the pending stickies and the usage
 * events. The library has no spaces, so keeping the sticky depends on writing one pending file,
 * and each row decides whether that can succeed. The manual clock and Reduce Motion are global
 * settings, put in place before the delegate is built and put back after it is gone.
 */
#include "../app/AppTestSupport.h"
#include "app/AppDelegate.h"
#include "quicksticky/QuickStickyController.h"
#include "quicksticky/QuickStickyView.h"
#include "support/StdoutCapture.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace quillory;
using Phase = QuickStickyModel::Phase;

// The usage event of a sticky written at the notch and sent with Ctrl+Return: it counts a
// sticky as saved only once the application has kept it.
class QuickStickySavedEventTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before both rows, so events from the first row may still be listed during the
    // second.
    void initTestCase() { test::captureEvents(); }
    void savedOnlyWhenKept_data();
    void savedOnlyWhenKept();
};

void QuickStickySavedEventTest::savedOnlyWhenKept_data() {
    QTest::addColumn<bool>("keepable");
    QTest::newRow("kept for the next start") << true;
    QTest::newRow("nowhere to keep it") << false;
}

void QuickStickySavedEventTest::savedOnlyWhenKept() {
    QFETCH(bool, keepable);
    ManualClock clock;
    KitClock::setCurrent(&clock);
    Appearance::current().setReduceMotion(true);
    test::Library library;  // no space yet: the sticky can only wait in the pending file
    // A directory with the pending file's name takes its place, so the file cannot be written and
    // the hand-over is refused.
    if (!keepable) QVERIFY(QDir(library.dir.path()).mkdir(QStringLiteral("pending-quick-stickies.json")));
    {
        AppDelegate::Environment environment;
        environment.underTests = true;
        environment.libraryDirectory = library.dir.path();
        AppDelegate delegate(std::move(environment));
        delegate.installQuickStickyHandOff();  // as at launch
        QuickStickyModel& model = static_cast<QuickStickyController&>(delegate.quickSticky()).model();

        QWidget window;
        auto* fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
        auto* view = new QuickStickyView(model, QSizeF(190, 32), &window);
        fill->addWidget(view);
        window.resize(600, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        model.open();
        QTest::keyClicks(view->editor(), QStringLiteral("Call the plumber"));
        // Taken just before the key press and used as an offset into the captured names, so that
        // earlier events are not counted.
        const qsizetype before = AnalyticsClient::shared().pendingEvents().size();
        test::StdoutCapture output;
        QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);

        // The clock is not advanced after the key press, so an accepted sticky is still in the
        // sending phase.
        QCOMPARE(model.phase(), keepable ? Phase::sending : Phase::idle);
        QCOMPARE(delegate.pendingQuickStickies().size(), keepable ? 1 : 0);
        const QStringList sent = test::capturedEventNames().mid(before);
        QCOMPARE(sent.count(QStringLiteral("quillory_quick_sticky_saved")), keepable ? 1 : 0);
        // Refused, the panel keeps what was written.
        if (!keepable) QCOMPARE(model.text(), QStringLiteral("Call the plumber"));
    }
    // The inner scope has ended, so the window, the view and the delegate are destroyed before the
    // clock they ran on is withdrawn.
    Appearance::current().setReduceMotion(false);
    KitClock::setCurrent(nullptr);
}

QUILLORY_TEST_MAIN(QuickStickySavedEventTest)
#include "tst_quicksticky_saved_event.moc"
