#include "WindowTestSupport.h"

#include "account/Account.h"
#include "canvas/SpaceCreationCluster.h"
#include "canvas/SpaceView.h"
#include "canvas/SpaceZoomBar.h"
#include "canvas/SpaceZoomBarHost.h"
#include "platform/AppSettings.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QAbstractButton>
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

// One canvas serves every space: switching spaces from the keyboard closes what was open over
// the old one.
class WindowFitTwoTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keyboardSwitchClosesTheOldSpacesMenus_data();
    void keyboardSwitchClosesTheOldSpacesMenus();

private:
    ContentView& view() { return window_->contentView(); }
    WindowBody& body() { return window_->body(); }
    SpaceView& canvas() { return body().spaceLevel(); }

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Account> account_;
    std::unique_ptr<MainWindow> window_;
    QList<Space> spaces_;
};

void WindowFitTwoTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    clock_ = std::make_unique<ManualClock>();
    KitClock::setCurrent(clock_.get());
    account_ = std::make_unique<Account>();
    Appearance::current().setReduceMotion(false);

    const QString root = folder_->path();
    settings_ = std::make_unique<AppSettings>(QDir(root).filePath(QStringLiteral("settings.ini")));
    settings_->setHasCompletedOnboarding(true);
    const auto written = test::writeSpaces(root, 2, {test::card({PlacedText{QStringLiteral("Words")}})});
    QVERIFY(written);
    spaces_ = *written;

    MainWindowEnvironment environment;
    environment.content.libraryDirectory = root;
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    environment.content.account = account_.get();
    window_ = std::make_unique<MainWindow>(std::move(environment));
    window_->resize(1000, 700);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_VERIFY(view().isStorageReady());
    QTRY_VERIFY(!view().isLoadingLibrary());
    clock_->advance(1);
}

void WindowFitTwoTest::cleanup() {
    window_.reset();
    account_.reset();
    KitClock::setCurrent(nullptr);
    clock_.reset();
    settings_.reset();
    folder_.reset();
    spaces_.clear();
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

    // Ctrl+2, as the keyboard reaches the window's space shortcuts.
    QAction* second = body().spaceShortcuts().at(1);
    QCOMPARE(second->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    second->trigger();
    clock_->advance(1);
    QTRY_COMPARE(view().space().id, spaces_[1].id);
    QTRY_COMPARE(canvas().inputs().space.id, spaces_[1].id);
    clock_->advance(1);
    const SpaceViewState& s = canvas().state();
    QVERIFY(!s.isCreationMenuPresented);
    QVERIFY(!s.cardMenu);
    QVERIFY(!s.isZoomBarOpen);
    QVERIFY(!canvas().zoomBar().bar().isOpen());
}

QUILLORY_TEST_MAIN(WindowFitTwoTest)
#include "tst_window_fit_two.moc"
