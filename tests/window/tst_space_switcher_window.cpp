/*
 * Works the space switcher of a real main window with mouse events and checks what reaches
 * spaces-index.json in a temporary library. Each test starts with openWindow, which writes the
 * spaces and their index to disk, loads them in a window and opens the switcher. The gesture
 * helpers then find rows by the ids kept in spaces_, so an index means the order of creation even
 * after a drag has moved the rows. The window and the kit share one manual clock, which the tests
 * advance themselves to carry fades and drops through.
 */
#include "WindowTestSupport.h"

#include "account/Account.h"
#include "model/Uuid.h"
#include "platform/AppSettings.h"
#include "search/LibraryMenu.h"
#include "search/SpaceSwitcher.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/MenuRow.h"
#include "window/MainWindow.h"
#include "window/WindowBody.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quillory;

// The switcher in the running window: what its drags and pickers leave in the library's index.
class SpaceSwitcherWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dragReordersTheStoredIndex();
    void dragBackToItsSlotWritesNothing();
    void pickersStoreDefaultsAsNothing();
    void grabsOfTheWindow();
    void panelFadesInWholeInsideItsShadow();

private:
    void openWindow(int spaces, std::optional<QString> icon = std::nullopt, std::optional<QString> color = std::nullopt);
    ContentView& view() { return window_->contentView(); }
    SpaceSwitcher& switcher() { return *window_->body().switcher(); }
    QString indexPath() const { return QDir(folder_->path()).filePath(QStringLiteral("spaces-index.json")); }
    QJsonArray storedEntries() const;
    QStringList storedNames() const;
    // Drags the row at `index` through these vertical moves with the mouse and lets the drop settle.
    void drag(int index, const QList<int>& moves);
    void press(int index);
    void moveBy(int index, int dy);
    void rightClick(int index);
    void choose(const QString& title);

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<Account> account_;
    std::unique_ptr<MainWindow> window_;
    // The spaces in the order they were made, never reordered: spaces_[1] is still B once the
    // switcher shows A, C, D, B.
    QList<Space> spaces_;
    // Where the last press landed, in screen coordinates; the moves and the release are offsets
    // from it.
    QPoint pressedAt_;
};

void SpaceSwitcherWindowTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    settings_ = std::make_unique<AppSettings>(QDir(folder_->path()).filePath(QStringLiteral("settings.ini")));
    settings_->setHasCompletedOnboarding(true);
    clock_ = std::make_unique<ManualClock>();
    // The kit keeps one current clock for the whole process, so cleanup has to take this one out
    // again before it is freed.
    KitClock::setCurrent(clock_.get());
    account_ = std::make_unique<Account>();
    // The fades and slides have to play, as some tests look at the frames in the middle of them.
    Appearance::current().setReduceMotion(false);
}

// The order matters: the window was given plain pointers to the settings, the clock and the
// account, so it goes first, and the kit lets go of the clock before the clock is freed. The list
// of spaces is emptied because one test object serves all the tests, and ids left over would shift
// the indices of the next one.
void SpaceSwitcherWindowTest::cleanup() {
    window_.reset();
    account_.reset();
    KitClock::setCurrent(nullptr);
    clock_.reset();
    settings_.reset();
    folder_.reset();
    spaces_.clear();
}

// Makes spaces named A, B, C and so on, gives each entry the same icon and color, and makes the
// first one active, so at least one space is needed. A missing icon or color is passed on as
// missing.
void SpaceSwitcherWindowTest::openWindow(int spaces, std::optional<QString> icon, std::optional<QString> color) {
    const SpaceStorage storage{folder_->path()};
    SpaceIndex index;
    for (int i = 0; i < spaces; ++i) {
        const Space space{uuid::random(), std::nullopt, QString(QChar(u'A' + i)), {}};
        QVERIFY(storage.saveSpace(space, SpaceEntry::fileName(space.id)).has_value());
        index.entries.append(SpaceEntry{space.id, space.name, SpaceEntry::fileName(space.id), icon, color});
        spaces_.append(space);
    }
    index.activeID = spaces_.first().id;
    QVERIFY(storage.saveIndex(index).has_value());

    MainWindowEnvironment environment;
    environment.content.libraryDirectory = folder_->path();
    environment.content.settings = settings_.get();
    environment.content.clock = clock_.get();
    environment.content.account = account_.get();
    window_ = std::make_unique<MainWindow>(std::move(environment));
    window_->resize(1000, 700);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // The library loads while the event loop turns, so the switcher is opened only once storage is
    // ready and the load is over.
    QTRY_VERIFY_WITH_TIMEOUT(view().isStorageReady(), test::workWait);
    QTRY_VERIFY_WITH_TIMEOUT(!view().isLoadingLibrary(), test::workWait);
    view().setSwitcherOpen(true);
    // Lets the opening play out, so that the rows are at rest before a test aims the mouse at
    // them.
    clock_->advance(1);
}

// Reads the file anew at each call, so a test sees what was written and not what the view holds in
// memory. A file that can't be opened gives an empty list.
QJsonArray SpaceSwitcherWindowTest::storedEntries() const {
    QFile file(indexPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object()[u"entries"].toArray();
}

QStringList SpaceSwitcherWindowTest::storedNames() const {
    QStringList names;
    for (const QJsonValue& entry : storedEntries()) names << entry[u"name"].toString();
    return names;
}

// The release is aimed at the last move, so moves can't be empty. The offsets all count from the
// press and don't add up: 30, 60, 80 ends 80 below it, not 170.
void SpaceSwitcherWindowTest::drag(int index, const QList<int>& moves) {
    press(index);
    for (int dy : moves) moveBy(index, dy);
    QWidget* row = switcher().rowFor(spaces_[index].id);
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFromGlobal(pressedAt_ + QPoint(0, moves.last())));
    clock_->advance(1);
}

void SpaceSwitcherWindowTest::press(int index) {
    QWidget* row = switcher().rowFor(spaces_[index].id);
    pressedAt_ = row->mapToGlobal(row->rect().center());
    QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
}

void SpaceSwitcherWindowTest::moveBy(int index, int dy) {
    // Aimed on the screen: the row itself follows the pointer.
    QWidget* row = switcher().rowFor(spaces_[index].id);
    QTest::mouseMove(row, row->mapFromGlobal(pressedAt_ + QPoint(0, dy)));
}

void SpaceSwitcherWindowTest::rightClick(int index) {
    QWidget* row = switcher().rowFor(spaces_[index].id);
    QTest::mouseClick(row, Qt::RightButton, {}, row->rect().center());
}

// Clicks the first menu row with this title or, if there is none, the first picker cell with this
// object name, so one helper serves both the menus and the pickers. A name found in neither fails
// the test.
void SpaceSwitcherWindowTest::choose(const QString& title) {
    for (MenuRow* row : switcher().menuRows())
        if (row->fields().title == title) return QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    for (QAbstractButton* cell : switcher().pickerCells())
        if (cell->objectName() == title) return QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    QFAIL(qPrintable("nothing called " + title));
}

void SpaceSwitcherWindowTest::dragReordersTheStoredIndex() {
    openWindow(4);
    // B is pulled 80 down, past C and D, and becomes the last of the four.
    drag(1, {30, 60, 80});
    QCOMPARE(storedNames(), (QStringList{"A", "C", "D", "B"}));
    // The panel follows the new order and stays open on the space on screen.
    QVERIFY(view().isSwitcherOpen());
    // The entries are in the new order and spaces_ in the old one, so B is entry 3 here and still
    // spaces_[1].
    QCOMPARE(switcher().fields().entries[3].id, spaces_[1].id);
    QCOMPARE(view().space().id, spaces_[0].id);
    QVERIFY(switcher().rowFor(spaces_[1].id)->geometry().top() > switcher().rowFor(spaces_[3].id)->geometry().top());
}

void SpaceSwitcherWindowTest::dragBackToItsSlotWritesNothing() {
    openWindow(3);
    // With the index file gone, any write during the drag would bring it back, even one that
    // stored the same order.
    QVERIFY(QFile::remove(indexPath()));
    // Goes 50 down and comes back to 10 before the release, which is still within the first row's
    // own slot.
    drag(0, {30, 50, 10});
    QVERIFY(!QFile::exists(indexPath()));
    QCOMPARE(view().spaceIndex().entries[0].id, spaces_[0].id);
}

void SpaceSwitcherWindowTest::pickersStoreDefaultsAsNothing() {
    // Both entries start with an icon and a color that are not the defaults, so a key missing
    // later was taken out by the pick.
    openWindow(2, QStringLiteral("globe"), QStringLiteral("dusk"));
    rightClick(1);
    choose(QStringLiteral("Change Color"));
    choose(QStringLiteral("lagoon"));
    // The default color is stored by leaving the key out, not by writing its name; the default
    // icon below is treated the same way.
    QVERIFY(!storedEntries()[1].toObject().contains(u"color"));
    QVERIFY(view().isSwitcherOpen());
    rightClick(1);
    choose(QStringLiteral("Change Icon"));
    choose(QStringLiteral("square.3.layers.3d"));
    QVERIFY(!storedEntries()[1].toObject().contains(u"icon"));
    QCOMPARE(storedEntries()[0][u"icon"].toString(), QStringLiteral("globe"));

    // Values the pickers never offer change nothing.
    QVERIFY(QFile::remove(indexPath()));
    // No cell exists for these values, so the callbacks are called directly. The index file was
    // just removed and would reappear if either of them saved.
    switcher().fields().onChangeColor(spaces_[0].id, QStringLiteral("sunset"));
    switcher().fields().onChangeIcon(spaces_[0].id, QStringLiteral("trash"));
    QVERIFY(!QFile::exists(indexPath()));
    QCOMPARE(view().spaceIndex().entries[0].color, std::optional<QString>(QStringLiteral("dusk")));
    QCOMPARE(view().spaceIndex().entries[0].icon, std::optional<QString>(QStringLiteral("globe")));
}

void SpaceSwitcherWindowTest::grabsOfTheWindow() {
    openWindow(4, QStringLiteral("book"), QStringLiteral("meadow"));
    press(1);
    moveBy(1, 30);
    moveBy(1, 56);
    // The button is still down, so the picture shows the row held by the pointer and the others on
    // their way.
    clock_->advance(0.1);
    QVERIFY(!QImage(test::saveGrab(*window_, QStringLiteral("space_switcher_window_dragging"))).isNull());
    QWidget* row = switcher().rowFor(spaces_[1].id);
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->mapFromGlobal(pressedAt_ + QPoint(0, 56)));
    clock_->advance(1);

    rightClick(0);
    QVERIFY(!QImage(test::saveGrab(*window_, QStringLiteral("space_switcher_window_actions"))).isNull());
    choose(QStringLiteral("Change Icon"));
    // The number of icons is fixed here, and the number of colors below, so a change to either
    // choice has to be made here too.
    QCOMPARE(switcher().pickerCells().size(), 20);
    QVERIFY(!QImage(test::saveGrab(*window_, QStringLiteral("space_switcher_window_icons"))).isNull());
    // Leads from the icon picker back to the actions, where Change Color can be found.
    choose(QStringLiteral("Icon"));
    choose(QStringLiteral("Change Color"));
    QCOMPARE(switcher().pickerCells().size(), 11);
    QVERIFY(!QImage(test::saveGrab(*window_, QStringLiteral("space_switcher_window_colors"))).isNull());

    view().setLibraryMenuOpen(true);
    QVERIFY(window_->body().libraryMenu()->fields().isPresented);
    // The switcher's panel fades out as the menu opens.
    clock_->advance(1);
    QTRY_VERIFY(!switcher().findChild<QWidget*>(QStringLiteral("spaceSwitcherPanel"))->isVisible());
    QCOMPARE(window_->body().libraryMenu()->rows().size(), 3);
    QVERIFY(!QImage(test::saveGrab(*window_, QStringLiteral("library_menu_window_open"))).isNull());
}

void SpaceSwitcherWindowTest::panelFadesInWholeInsideItsShadow() {
    // The panel's fade plays inside the switcher's shadow: each frame draws the panel and its
    // rows, with no painter refused.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
    openWindow(2);
    // Closes the panel and lets that finish, so the next opening fades in from nothing.
    view().setSwitcherOpen(false);
    clock_->advance(1);
    window_->repaint();
    view().setSwitcherOpen(true);
    for (int frame = 0; frame < 4; ++frame) {
        clock_->advance(0.03);
        // Paints at once, where an update could merge several steps into one; the four frames at
        // 0.03, 0.06, 0.09 and 0.12 seconds are each really drawn.
        window_->repaint();
    }
}

QUILLORY_TEST_MAIN(SpaceSwitcherWindowTest)
#include "tst_space_switcher_window.moc"
