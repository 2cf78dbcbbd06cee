/*
 * Runs the application over a prepared library and checks its windows and menus as a user meets
 * them. Each slot builds the app over one space, waits until the window is exposed and the space
 * has loaded, and only then acts, through the app's own calls or through menu items found by
 * title. Window managers and saved changes answer late, so places, focus and card counts are
 * mostly awaited, not read once. Settings outlive a single app and are emptied before and after
 * each run.
 */
#include "AppTestSupport.h"

#include "app/QuilloryApp.h"
#include "app/SettingsWindow.h"
#include "app/Updates.h"
#include "canvas/SpaceView.h"
#include "model/Uuid.h"
#include "platform/AppSettings.h"
#include "platform/HostedService.h"
#include "support/TestSupport.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace quillory;

namespace {

// Goes one level deep, submenus left out, and returns the first item whose text equals the title
// exactly, ellipsis included, or null when there is none.
QAction* fitThreeItem(QMainWindow& window, const QString& title) {
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == title) return item;
    return nullptr;
}

// The application over a library of one space holding `placements`, onboarded, its window shown.
struct FitThreeApp {
    test::Library library;
    std::unique_ptr<QuilloryApp> app;

    explicit FitThreeApp(const QList<SpacePlacement>& placements = {}) {
        // Has to be stored here, before start(), because init() has just emptied the settings.
        AppSettings().setHasCompletedOnboarding(true);
        const Space space{uuid::random(), std::nullopt, QStringLiteral("Desk"), placements};
        // The index lists the id of the space that the next file holds; both are on disk before
        // the app starts.
        library.writeIndex({uuid::text(space.id)});
        library.write(QStringLiteral("space-0.json"), *space.encode());
        AppDelegate::Environment environment;
        environment.quickSticky = std::make_unique<test::FakePanel>();
        environment.libraryDirectory = library.dir.path();
        app = std::make_unique<QuilloryApp>(std::move(environment));
        app->start();
    }
    ~FitThreeApp() {
        // The app goes first, so that nothing it stores while closing outlasts the clearing of the
        // settings.
        app.reset();
        AppSettings().store().clear();
    }
    MainWindow& window() { return app->mainWindow(); }
    // Reports instead of asserting, since QVERIFY returns without a value and cannot stand in a
    // function that returns bool. False means that a wait ran out, so callers wrap the call in
    // QVERIFY.
    bool loaded() {
        if (!QTest::qWaitForWindowExposed(&window())) return false;
        return QTest::qWaitFor([this] {
            return window().contentView().isStorageReady() && window().body().spaceLevel().inputs().isReady;
        });
    }
};

// A square of 200 on the line y = 0, so cards at x 0 and 300 leave a gap of 100 between them.
SpacePlacement fitThreeSticky(double x, const QString& text) {
    SpacePlacement card;
    card.content = PlacedContent{Sticky{.text = text, .usesMarkdown = std::nullopt, .color = std::nullopt}};
    card.x = x;
    card.y = 0;
    card.width = 200;
    card.height = 200;
    return card;
}

}  // namespace

// The application's own windows on a desktop with a window manager: Settings and About whole and
// readable, updates that cannot happen not promised, the main window back where it stood, and
// the standard editing items in the Edit menu.
class DesktopFitThreeTest : public QObject {
    Q_OBJECT

private slots:
    void init() { AppSettings().store().clear(); }

    void settingsOpensWholeOnTheScreen_data();
    void settingsOpensWholeOnTheScreen();
    void updatesNotSetUpSaySo();
    void aboutBoxShowsItsTitle();
    void mainWindowComesBackWhereItStood();
    void editMenuActsOnTheFocusedView_data();
    void editMenuActsOnTheFocusedView();
};

void DesktopFitThreeTest::settingsOpensWholeOnTheScreen_data() {
    QTest::addColumn<QRect>("main");  // the main window's frame, within the screen's area
    QTest::newRow("in the middle") << QRect(100, 80, 600, 420);
    QTest::newRow("low on the screen") << QRect(120, 420, 600, 400);
    // Centring must give way here: without borders the window's middle is at 149, so Settings 500
    // wide, say, would start at -101, and the area's left edge is expected instead.
    QTest::newRow("at the left edge") << QRect(0, 60, 300, 400);
}

void DesktopFitThreeTest::settingsOpensWholeOnTheScreen() {
    QFETCH(QRect, main);
    FitThreeApp running;
    QVERIFY(running.loaded());
    MainWindow& window = running.window();
    const QRect area = window.screen()->availableGeometry();
    // The rows count from the corner of the usable area, which need not be 0,0 when a panel takes
    // the top or left.
    window.setGeometry(main.translated(area.topLeft()));
    QCoreApplication::processEvents();

    running.app->showSettings();
    SettingsWindow& settings = running.app->settingsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    // Over the window it came from, as near its middle as the screen allows.
    const QRect over = window.frameGeometry();
    const int centred = over.center().x() - settings.frameGeometry().width() / 2;
    // Only the left edge limits the expected place, so a new row has to leave room for Settings on
    // the right.
    QVERIFY2(std::abs(settings.frameGeometry().left() - std::max(area.left(), centred)) <= 10,
             qPrintable(QStringLiteral("settings at %1, main window at %2").arg(settings.frameGeometry().left()).arg(over.left())));
    // Each tab, the tallest too, lies whole on the screen.
    for (int tab = 0; tab < settings.tabBar().count(); ++tab) {
        settings.tabBar().setCurrentIndex(tab);
        QCoreApplication::processEvents();
        QVERIFY2(area.contains(settings.frameGeometry()),
                 qPrintable(QStringLiteral("tab %1: %2,%3 %4x%5 outside %6x%7")
                                .arg(tab)
                                .arg(settings.frameGeometry().x())
                                .arg(settings.frameGeometry().y())
                                .arg(settings.frameGeometry().width())
                                .arg(settings.frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
    }
}

void DesktopFitThreeTest::updatesNotSetUpSaySo() {
    FitThreeApp running;
    QVERIFY(running.loaded());
    QVERIFY(!running.app->delegate().updates().isSetUp());
    running.app->showSettings();
    SettingsWindow& settings = running.app->settingsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    test::saveGrab(settings, QStringLiteral("settings-general-without-updates"));

    // Nothing promises checks that never come, and the greyed button says why.
    QVERIFY(!settings.findChild<QAbstractButton*>(QStringLiteral("automaticUpdatesToggle")));
    auto* sentence = settings.findChild<QLabel*>(QStringLiteral("updatesUnavailableLabel"));
    QVERIFY(sentence && sentence->isVisible());
    // Compared with the constant and with the words themselves: the first ties label, button and
    // menu item to one sentence, the second notices when that sentence changes.
    QCOMPARE(sentence->text(), updatesNotSetUpSentence.toString());
    QCOMPARE(sentence->text(), QStringLiteral("Updates are not set up in this build."));
    // findChildren also returns labels on tabs that are not showing, so the promise may stand
    // nowhere in the window.
    for (const QLabel* label : settings.findChildren<QLabel*>())
        QVERIFY2(!label->text().contains(QStringLiteral("looks for a new version")), qPrintable(label->text()));
    auto* checkNow = settings.findChild<QPushButton*>(QStringLiteral("checkNowButton"));
    QVERIFY(checkNow && !checkNow->isEnabled());
    QCOMPARE(checkNow->toolTip(), updatesNotSetUpSentence.toString());

    // The menu item says it too.
    QAction* check = fitThreeItem(running.window(), QStringLiteral("Check for Updates…"));
    QVERIFY(check && !check->isEnabled());
    QCOMPARE(check->toolTip(), updatesNotSetUpSentence.toString());
    // Qt menus do not show the tooltips of their items unless told to, so the text alone would
    // stay unseen. The cast relies on the item being a child of its menu.
    QVERIFY(qobject_cast<QMenu*>(check->parent())->toolTipsVisible());
}

void DesktopFitThreeTest::aboutBoxShowsItsTitle() {
    FitThreeApp running;
    QVERIFY(running.loaded());
    QAction* about = fitThreeItem(running.window(), QStringLiteral("About Quillory"));
    QVERIFY(about);
    QString title;
    int width = 0;
    QStringList texts;
    // Read and closed from the event loop, however the box runs.
    QTimer::singleShot(0, [&] {
        // A failed check in here leaves only the lambda, not the slot, which therefore looks at
        // the title for itself afterwards.
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        title = box->windowTitle();
        width = box->width();
        for (const QLabel* label : box->findChildren<QLabel*>()) texts.append(label->text());
        test::saveGrab(*box, QStringLiteral("about-box"));
        box->close();
    });
    // Comes after the timer is set: a box run by exec() keeps trigger() from returning until it is
    // closed, and the timer fires inside its loop. For a box that is merely shown, the wait on the
    // next line lets the timer fire.
    about->trigger();
    QTRY_VERIFY(!title.isEmpty());
    QCOMPARE(title, QStringLiteral("About Quillory"));
    QVERIFY2(std::ranges::any_of(texts, [](const QString& t) { return t.contains(Updates::versionText()); }),
             qPrintable(texts.join(u'|')));
    // Room for the title in a title bar: the title in the bold face, and the window's icon and
    // buttons beside it.
    QFont bold = QApplication::font();
    bold.setBold(true);
    // A title that measures 110 in bold, for example, needs a box at least 238 wide.
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + 128;
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 wide, the title needs %2").arg(width).arg(needed)));
}

void DesktopFitThreeTest::mainWindowComesBackWhereItStood() {
    FitThreeApp running;
    QVERIFY(running.loaded());
    MainWindow& window = running.window();
    const QRect area = window.screen()->availableGeometry();
    window.move(area.topLeft() + QPoint(40, 30));
    QTRY_COMPARE(window.frameGeometry().topLeft(), area.topLeft() + QPoint(40, 30));
    // Recorded only once the window has arrived, since this frame is the measure for both rounds.
    const QRect frame = window.frameGeometry();
    // The second round closes a window that was itself brought back, so a shift that builds on
    // restoring would show too.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(window.close());
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QVERIFY(!window.isVisible());
        // A second start brings it back.
        running.app->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.frameGeometry(), frame);
        // Asks the native window as well, so that the widget's own record of its place is not the
        // only witness.
        QCOMPARE(window.windowHandle()->framePosition(), frame.topLeft());
    }
}

void DesktopFitThreeTest::editMenuActsOnTheFocusedView_data() {
    QTest::addColumn<QString>("view");
    // QTest turns a plain literal into a QString when it is streamed into a row, so it fits the
    // column.
    QTest::newRow("canvas") << "canvas";
    QTest::newRow("text field") << "field";
}

void DesktopFitThreeTest::editMenuActsOnTheFocusedView() {
    QFETCH(QString, view);
    FitThreeApp running({fitThreeSticky(0, QStringLiteral("One")), fitThreeSticky(300, QStringLiteral("Two"))});
    QVERIFY(running.loaded());
    MainWindow& window = running.window();
    window.activateWindow();
    // Keyboard focus belongs to the active window, so the focus checks below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ContentView& state = window.contentView();
    for (const char* title : {"Cut", "Copy", "Paste", "Delete", "Select All"}) {
        QAction* item = fitThreeItem(window, QString::fromLatin1(title));
        QVERIFY2(item, title);
        QVERIFY(item->isEnabled());
    }
    QCOMPARE(fitThreeItem(window, QStringLiteral("Copy"))->shortcut(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(fitThreeItem(window, QStringLiteral("Select All"))->shortcut(), QKeySequence(QKeySequence::SelectAll));
    QCOMPARE(fitThreeItem(window, QStringLiteral("Delete"))->shortcut(), QKeySequence(QKeySequence::Delete));

    if (view == u"canvas") {
        SpaceView& canvas = window.body().spaceLevel();
        QTRY_VERIFY(canvas.inputs().isVisible);
        canvas.setFocus();
        // Either may hold it, since a scroll area can hand its focus to the viewport.
        QTRY_VERIFY(canvas.hasFocus() || canvas.viewport()->hasFocus());
        fitThreeItem(window, QStringLiteral("Select All"))->trigger();
        QCOMPARE(canvas.state().selectedIDs.size(), 2);
        // Emptied so that the cards format found below cannot be left over from earlier.
        QGuiApplication::clipboard()->clear();
        fitThreeItem(window, QStringLiteral("Copy"))->trigger();
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("com.quillory.cards")));
        // Acts on the two cards still selected. Their copy is on the clipboard already, so Paste
        // can bring the count from 0 back to 2.
        fitThreeItem(window, QStringLiteral("Delete"))->trigger();
        QTRY_COMPARE(state.space().placements.size(), 0);
        fitThreeItem(window, QStringLiteral("Paste"))->trigger();
        QTRY_COMPARE(state.space().placements.size(), 2);
        test::saveGrab(window, QStringLiteral("edit-menu-canvas-pasted"));
        return;
    }
    // The palette's field: typed into, then selected, cut and pasted back through the menu.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QLineEdit* field = nullptr;
    // The assignment sits inside the awaited condition, so each try looks at the focus anew; the
    // cast gives null until a line edit has it.
    QTRY_VERIFY((field = qobject_cast<QLineEdit*>(QApplication::focusWidget())));
    QTest::keyClicks(field, QStringLiteral("orchard"));
    fitThreeItem(window, QStringLiteral("Select All"))->trigger();
    QCOMPARE(field->selectedText(), QStringLiteral("orchard"));
    fitThreeItem(window, QStringLiteral("Cut"))->trigger();
    QCOMPARE(field->text(), QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("orchard"));
    // The first paste refills the emptied field and leaves the cursor at its end, so the second
    // one appends the word again.
    fitThreeItem(window, QStringLiteral("Paste"))->trigger();
    fitThreeItem(window, QStringLiteral("Paste"))->trigger();
    QCOMPARE(field->text(), QStringLiteral("orchardorchard"));
    // With the cursor at the start and nothing selected, Delete takes just the character to its
    // right, the leading o.
    field->setCursorPosition(0);
    fitThreeItem(window, QStringLiteral("Delete"))->trigger();
    QCOMPARE(field->text(), QStringLiteral("rchardorchard"));
    // The canvas kept its cards: the keys went to the field.
    QCOMPARE(state.space().placements.size(), 2);
    test::saveGrab(window, QStringLiteral("edit-menu-field"));
}

QUILLORY_TEST_MAIN(DesktopFitThreeTest)
#include "tst_desktop_fit_three.moc"
