/*
 * Opens one of three things over the first space's canvas (the creation menu, a card's menu or the
 * zoom bar), switches to the second space with Ctrl+2 and expects all three to be closed. One data
 * row stands for each thing, and init builds a new two-space window before each row. The test's
 * clock is stepped by hand around the switch, while the QTRY checks wait in real time for the view
 * and then the canvas to follow.
 */
#include "MainWindowFixture.h"

#include "canvas/SpaceCreationCluster.h"
#include "canvas/SpaceView.h"
#include "canvas/SpaceZoomBar.h"
#include "canvas/SpaceZoomBarHost.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>

using namespace quillory;

// One canvas serves every space: switching spaces from the keyboard closes what was open over
// the old one.
class WindowFitTwoTest : public QObject, test::MainWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { tearDownWindow(); }

    void keyboardSwitchClosesTheOldSpacesMenus_data();
    void keyboardSwitchClosesTheOldSpacesMenus();

private:
    SpaceView& canvas() { return body().spaceLevel(); }
};

void WindowFitTwoTest::init() {
    setUpWindow();
    makeWindow(2, {test::card({PlacedText{QStringLiteral("Words")}})});
    showAndLoad();
    // Qt matches a window's shortcuts only while that window is active, so the Ctrl+2 of the test
    // depends on this wait.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    clock_->advance(1);
}

void WindowFitTwoTest::keyboardSwitchClosesTheOldSpacesMenus_data() {
    QTest::addColumn<QString>("open");
    QTest::newRow("+ menu") << QStringLiteral("creation");
    QTest::newRow("card menu") << QStringLiteral("card");
    QTest::newRow("zoom bar") << QStringLiteral("zoom");
}

void WindowFitTwoTest::keyboardSwitchClosesTheOldSpacesMenus() {
    QFETCH(QString, open);
    QCOMPARE(view().space().id, spaces_[0].id);
    QTRY_VERIFY(canvas().state().restoredSpaceID == spaces_[0].id);
    if (open == u"creation") {
        QAbstractButton& plus = canvas().creationCluster().button();
        QTest::mouseClick(&plus, Qt::LeftButton, {}, plus.rect().center());
        QVERIFY(canvas().state().isCreationMenuPresented);
    } else if (open == u"card") {
        // The one card lies in the middle of the fitted canvas.
        const QPoint middle = canvas().viewport()->rect().center();
        QTest::mousePress(canvas().viewport(), Qt::RightButton, {}, middle);
        QTest::mouseRelease(canvas().viewport(), Qt::RightButton, {}, middle);
        QVERIFY(canvas().state().cardMenu);
    } else {
        QAbstractButton* toggle = canvas().zoomBar().bar().zoomToggle();
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        QVERIFY(canvas().state().isZoomBarOpen);
    }

    // Ctrl+2 from the keyboard: the window's shortcut for the second space.
    QCOMPARE(body().spaceShortcuts().at(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    QTest::keyClick(window_.get(), Qt::Key_2, Qt::ControlModifier);
    clock_->advance(1);
    QTRY_COMPARE(view().space().id, spaces_[1].id);
    // The canvas takes its inputs separately from the view, so both must name the second space
    // before the canvas state is worth reading.
    QTRY_COMPARE(canvas().inputs().space.id, spaces_[1].id);
    clock_->advance(1);
    const SpaceViewState& s = canvas().state();
    QVERIFY(!s.isCreationMenuPresented);
    QVERIFY(!s.cardMenu);
    QVERIFY(!s.isZoomBarOpen);
    // The flag in the state and the bar itself are checked apart, since one could close without
    // the other.
    QVERIFY(!canvas().zoomBar().bar().isOpen());
}

QUILLORY_TEST_MAIN(WindowFitTwoTest)
#include "tst_window_fit_two.moc"
