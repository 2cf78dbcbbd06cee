/*
 * Shows the panel's view in a real window and checks its geometry, keys, space menu, drops and
 * painted pixels against the model behind it. init() installs a manual clock, makeView() builds
 * model, window and view on it, and cleanup() takes them down in reverse. Input goes in as key,
 * mouse and drag events or as direct model calls. Animations and phase delays move when the clock
 * is advanced, while focus, menus and file hand-overs may need the real event loop and are waited
 * for. The last test replaces makeView() with a controller on fake screens and a fake panel.
 */
#include "QuickStickyFakes.h"

#include "model/Uuid.h"
#include "quicksticky/QuickStickyController.h"
#include "quicksticky/QuickStickyView.h"
#include "support/ProcessWait.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PlayfulText.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace quillory;
using Phase = QuickStickyModel::Phase;

namespace {

// The expected sizes in this file are for this notch. Changing it changes nearly all of them.
const QSizeF notch(190, 32);

// The id is random, so two calls with the same name give different spaces. Keep the returned entry
// if its id is compared later.
SpaceEntry viewSpace(const QString& name, std::optional<QString> icon = std::nullopt) {
    const QUuid id = uuid::random();
    return SpaceEntry{id, name, SpaceEntry::fileName(id), std::move(icon), std::nullopt};
}

// How much of the image inside `box` is lit (not black, not transparent).
int litPixels(const QImage& image, const QRect& box) {
    int lit = 0;
    // QRect's bottom() and right() are the last row and column inside the box, so both loops
    // include them.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Alpha is tested first because a transparent pixel may carry any colour. Black has
            // lightness 0 and white 255, so the limit of 60 also leaves out very dark edge pixels.
            if (c.alpha() > 0 && c.lightness() > 60) ++lit;
        }
    return lit;
}

}  // namespace

// The panel's view on a 190 × 32 notch: its sizes, its keys, the space picker, drops, the
// shape in motion and a grab of each phase. Time is a manual clock.
class QuickStickyViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sizes_data();
    void sizes();
    void shapeHasSquareTopCorners();
    void shapeGrowsMidFlight();
    void idleShapeWidensWithUnsentText();
    void keys();
    void openFocusesTheEditor();
    void picker();
    void pickerShortcutsStopAtNine();
    void drops();
    void dropOfImageData();
    void dropRefusedByTheApplication();
    void grabs();
    void controllerPlacesTheView();

private:
    void makeView(QList<SpaceEntry> spaces);
    void drag(QEvent::Type type, const QMimeData& data, QPointF at, bool* accepted = nullptr);

    // Declared in order of dependence: the model points at the clock, and the view inside the
    // window refers to the model. Reverse destruction is therefore safe even without cleanup().
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<QuickStickyModel> model_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ through Qt's parent relation, so it dangles from cleanup() until the next
    // makeView().
    QuickStickyView* view_ = nullptr;
    QList<QuickStickyDraft> sent_;
    QList<QList<QUrl>> received_;
    bool acceptFiles_ = true;
    QList<SpaceEntry> spaces_;
};

void QuickStickyViewTest::init() {
    clock_ = std::make_unique<ManualClock>();
    // The view's animations and the model then run on the same clock, and one advance() moves
    // both.
    KitClock::setCurrent(clock_.get());
    Appearance::current().setReduceMotion(false);
    sent_.clear();
    received_.clear();
    acceptFiles_ = true;
}

void QuickStickyViewTest::cleanup() {
    // The window goes first because its view refers to the model. The model goes before the clock
    // it was given.
    window_.reset();
    model_.reset();
    // The global clock is withdrawn before the object behind it is freed, so it does not point at
    // a dead clock between tests.
    KitClock::setCurrent(nullptr);
    clock_.reset();
    // Some tests turn Reduce Motion on for the whole process. Without this, the setting would leak
    // into whatever runs next.
    Appearance::current().setReduceMotion(false);
}

// Needs the clock from init(). The callbacks read acceptFiles_ when they are called, so a test may
// set it before or after this.
void QuickStickyViewTest::makeView(QList<SpaceEntry> spaces) {
    spaces_ = spaces;
    model_ = std::make_unique<QuickStickyModel>(clock_.get());
    model_->submit = [this](const QuickStickyDraft& draft) {
        sent_.append(draft);
        return true;
    };
    model_->submitFiles = [this](const QList<QUrl>& files, const std::optional<QUuid>&) {
        received_.append(files);
        return acceptFiles_;
    };
    // The first space becomes the active one. An empty list has no front(), so it is passed with
    // no active id.
    model_->updateSpaces(spaces, spaces.isEmpty() ? std::nullopt : std::optional(spaces.front().id));
    window_ = std::make_unique<QWidget>();
    window_->setAttribute(Qt::WA_TranslucentBackground);
    auto* fill = new QVBoxLayout(window_.get());
    // Without margins the view fills the 600 × 260 window, which puts the centre of the shape at x
    // = 300.
    fill->setContentsMargins(0, 0, 0, 0);
    view_ = new QuickStickyView(*model_, notch, window_.get());
    fill->addWidget(view_);
    window_->resize(600, 260);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// Hands a drag event straight to the view, with no system drag. sendEvent returns after the view
// has handled it, so the answer can be read from the event at once. A type other than DragEnter or
// DragMove is sent as a drop.
void QuickStickyViewTest::drag(QEvent::Type type, const QMimeData& data, QPointF at, bool* accepted) {
    if (type == QEvent::DragEnter) {
        QDragEnterEvent event(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view_, &event);
        if (accepted) *accepted = event.isAccepted();
    } else if (type == QEvent::DragMove) {
        QDragMoveEvent event(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view_, &event);
        if (accepted) *accepted = event.isAccepted();
    } else {
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view_, &event);
        if (accepted) *accepted = event.isAccepted();
    }
}

// MARK: Sizes and shape

void QuickStickyViewTest::sizes_data() {
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<bool>("targeted");
    QTest::addColumn<QString>("saved");  // "-": no saved space
    QTest::addColumn<QSizeF>("expected");
    QTest::newRow("idle") << Phase::idle << false << false << "-" << QSizeF(190, 32);
    // 190 + 42: unsent text widens the resting shape and leaves its height alone.
    QTest::newRow("idle with unsent text") << Phase::idle << true << false << "-" << QSizeF(232, 32);
    QTest::newRow("peek") << Phase::peek << false << false << "-" << QSizeF(292, 32);
    QTest::newRow("open") << Phase::open << true << false << "-" << QSizeF(440, 200);
    // The same size as open, so the card does not change its target size when sending starts.
    QTest::newRow("sending") << Phase::sending << true << false << "-" << QSizeF(440, 200);
    QTest::newRow("drop zone") << Phase::dropZone << false << false << "-" << QSizeF(310, 112);
    // Targeting adds 16 to the width and 8 to the height of the plain drop zone: 310 × 112 becomes
    // 326 × 120.
    QTest::newRow("drop zone targeted") << Phase::dropZone << false << true << "-" << QSizeF(326, 120);
    QTest::newRow("saved, long name") << Phase::saved << false << false
                                      << "A space with a name far too long to fit on one wing of the notch"
                                      << QSizeF(764, 32);
    // The same 400 as with no saved space at all, 190 + 210, so a short name does not make the row
    // narrower.
    QTest::newRow("saved, short name") << Phase::saved << false << false << "Io" << QSizeF(400, 32);
}

void QuickStickyViewTest::sizes() {
    QFETCH(Phase, phase);
    QFETCH(bool, canSave);
    QFETCH(bool, targeted);
    QFETCH(QString, saved);
    QFETCH(QSizeF, expected);
    const std::optional<SpaceEntry> savedSpace = saved == u"-" ? std::nullopt : std::optional(viewSpace(saved));
    QCOMPARE(QuickStickyView::panelSize(phase, notch, canSave, targeted, savedSpace), expected);

    // Without a saved space the row measures "Saved", which is short: the notch + 210.
    QCOMPARE(QuickStickyView::savedWidth(190, std::nullopt), 400.0);
}

void QuickStickyViewTest::shapeHasSquareTopCorners() {
    const QPainterPath shape = QuickStickyView::panelShape(QSizeF(440, 200), 32);
    // Half a pixel in from the top corners is still inside, which a rounded corner would cut off.
    QVERIFY(shape.contains(QPointF(0.5, 0.5)));
    QVERIFY(shape.contains(QPointF(439.5, 0.5)));
    // With a radius of 32, the bottom left arc is centred at (32, 168). The point (1, 199) is
    // about 44 away from it, so it falls outside.
    QVERIFY(!shape.contains(QPointF(1, 199)));
    QVERIFY(!shape.contains(QPointF(439, 199)));
    QVERIFY(shape.contains(QPointF(220, 199.5)));
    QCOMPARE(shape.boundingRect(), QRectF(0, 0, 440, 200));
    // Paired by index with the phases on the next line, so a new phase needs an entry in both
    // lists at the same place.
    const QList<double> radii{10, 14, 32, 32, 14, 28};
    const QList<Phase> phases{Phase::idle, Phase::peek, Phase::open, Phase::sending, Phase::saved, Phase::dropZone};
    for (int i = 0; i < phases.size(); ++i) QCOMPARE(QuickStickyView::bottomRadius(phases[i]), radii[i]);
}

void QuickStickyViewTest::shapeGrowsMidFlight() {
    makeView({viewSpace(QStringLiteral("Desk"))});
    QCOMPARE(view_->shapeRect().size(), QSizeF(190, 32));
    QCOMPARE(view_->shapeRect().center().x(), view_->width() / 2.0);
    // Starts the growth from the notch's 190 to the peek's 292. The sample 0.05 s later has to lie
    // strictly between the two.
    model_->pointerEntered();  // peek
    clock_->advance(0.05);
    const double mid = view_->shapeRect().width();
    QVERIFY2(mid > 190 && mid < 292, qPrintable(QString::number(mid)));
    clock_->advance(0.35);
    QVERIFY(qAbs(view_->shapeRect().width() - 292) < 4);  // a spring: near, perhaps just past
    clock_->advance(0.1);  // 0.45 s after the peek: open
    QCOMPARE(model_->phase(), Phase::open);
    // Caught between peek and open: width, height and corner radius all have to be on their way,
    // not just one of them.
    clock_->advance(0.08);
    const QSizeF growing = view_->shapeRect().size();
    QVERIFY(growing.width() > 292 && growing.width() < 440);
    QVERIFY(growing.height() > 32 && growing.height() < 200);
    QVERIFY(view_->displayedRadius() > 14 && view_->displayedRadius() < 32);
    // Long enough for the spring to settle, after which the size is compared exactly and no longer
    // within a tolerance.
    clock_->advance(1);
    QCOMPARE(view_->shapeRect().size(), QSizeF(440, 200));

    // Unsent text widens the idle shape by 42 with a short ease-out.
    view_->editor()->setPlainText(QStringLiteral("later"));
    QTest::keyClick(view_->editor(), Qt::Key_Escape);
    clock_->advance(1);
    QCOMPARE(view_->shapeRect().size(), QSizeF(232, 32));
}

// Unsent text widens the resting shape with a short ease-out, sampled mid-flight; under Reduce
// Motion the shape changes at once.
void QuickStickyViewTest::idleShapeWidensWithUnsentText() {
    makeView({viewSpace(QStringLiteral("Desk"))});
    QCOMPARE(model_->phase(), Phase::idle);
    model_->setText(QStringLiteral("later"));
    // An early sample, strictly between 190 and 232. By 0.38 s in all, the ease-out has to be
    // complete.
    clock_->advance(0.08);
    const double mid = view_->shapeRect().width();
    QVERIFY2(mid > 190 && mid < 232, qPrintable(QString::number(mid)));
    clock_->advance(0.3);
    QCOMPARE(view_->shapeRect().size(), QSizeF(232, 32));

    // From here the clock is not advanced, so each size has to be right as soon as the text
    // changes.
    Appearance::current().setReduceMotion(true);
    model_->setText(QString());
    QCOMPARE(view_->shapeRect().size(), QSizeF(190, 32));
    model_->setText(QStringLiteral("again"));
    QCOMPARE(view_->shapeRect().size(), QSizeF(232, 32));
    QCOMPARE(view_->displayedRadius(), 10.0);
}

// MARK: Keys

void QuickStickyViewTest::keys() {
    const SpaceEntry desk = viewSpace(QStringLiteral("Desk"));
    const SpaceEntry trips = viewSpace(QStringLiteral("Trips"), QStringLiteral("airplane"));
    makeView({desk, trips});
    model_->open();
    QPlainTextEdit* editor = view_->editor();

    // Digits without Ctrl are typed; Return makes a new line.
    QTest::keyClicks(editor, QStringLiteral("Buy 2"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("eggs"));
    QCOMPARE(model_->text(), QStringLiteral("Buy 2\neggs"));

    // Ctrl+0 is taken and changes nothing; Ctrl+2 picks the second space, Ctrl+1 the first.
    QTest::keyClick(editor, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(model_->text(), QStringLiteral("Buy 2\neggs"));
    QCOMPARE(model_->spaceID(), std::nullopt);
    QTest::keyClick(editor, Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(model_->spaceID(), std::optional(trips.id));
    QTest::keyClick(editor, Qt::Key_9, Qt::ControlModifier);  // beyond the list
    // A number past the end keeps the earlier choice; it does not clear it.
    QCOMPARE(model_->spaceID(), std::optional(trips.id));
    QTest::keyClick(editor, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(model_->spaceID(), std::optional(desk.id));
    QCOMPARE(model_->text(), QStringLiteral("Buy 2\neggs"));

    // Escape collapses and keeps the text.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(model_->phase(), Phase::idle);
    QCOMPARE(model_->text(), QStringLiteral("Buy 2\neggs"));
    QVERIFY(sent_.isEmpty());

    // Ctrl+Return sends what was written, to the space it names.
    model_->open();
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(model_->phase(), Phase::sending);
    // The second draft field is desk because Ctrl+1 was the last choice. It also survived Escape
    // and the reopening.
    QCOMPARE(sent_, (QList<QuickStickyDraft>{{QStringLiteral("Buy 2\neggs"), desk.id}}));
    // The text shrinks away into the notch while the bar stays.
    clock_->advance(0.1);
    QVERIFY(!editor->isVisible());
    QVERIFY(view_->saveButton()->isVisible());
    clock_->advance(0.25);
    QCOMPARE(model_->phase(), Phase::saved);
    // The model clears its text on reaching saved, and the editor has to follow that change.
    QCOMPARE(editor->toPlainText(), QString());
    QCOMPARE(view_->arrivals(), 1);

    // The Save button sends too; with nothing written it collapses.
    clock_->advance(2);
    model_->open();
    QTest::mouseClick(view_->saveButton(), Qt::LeftButton);
    QCOMPARE(model_->phase(), Phase::idle);
    // Still the one draft from Ctrl+Return: the click on an empty panel handed nothing over.
    QCOMPARE(sent_.size(), 1);
    QCOMPARE(view_->saveButton()->accessibleName(), QStringLiteral("Save"));
    QCOMPARE(view_->saveButton()->toolTip(), QStringLiteral("Save (%1)").arg(QuickStickyView::saveShortcutText()));
    // Computed and not written out, because the native form of a shortcut differs between
    // platforms.
    QCOMPARE(QuickStickyView::saveShortcutText(), QKeySequence(QStringLiteral("Ctrl+Return")).toString(QKeySequence::NativeText));
}

void QuickStickyViewTest::openFocusesTheEditor() {
    makeView({viewSpace(QStringLiteral("Desk"))});
    // A widget gets keyboard focus only in an active window, so activation is requested and waited
    // for first.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QVERIFY(!view_->isWriting());
    model_->pointerEntered();
    // The click opens the panel at once. The clock is not advanced, so the peek's own delay cannot
    // have done it.
    QTest::mouseClick(view_->plusButton(), Qt::LeftButton, {}, QPoint(11, 11));
    QCOMPARE(model_->phase(), Phase::open);
    // Focus may arrive with a later event, so this waits in real time and not on the manual clock.
    QTRY_VERIFY_WITH_TIMEOUT(view_->isWriting(), test::workWait);
    QTest::keyClick(view_->editor(), Qt::Key_Escape);
    QVERIFY(!view_->isWriting());
}

// MARK: Picker

void QuickStickyViewTest::picker() {
    const SpaceEntry desk = viewSpace(QStringLiteral("Desk"));
    const SpaceEntry trips = viewSpace(QStringLiteral("Trips"), QStringLiteral("airplane"));
    makeView({desk, trips});
    QList<bool> tracking;
    view_->onMenuTracking = [&](bool began) { tracking.append(began); };
    model_->open();
    // Lets the opening animation finish, so the picker is in its final place before it is clicked.
    clock_->advance(1);
    QWidget* picker = view_->picker();
    QVERIFY(picker->isVisible() && picker->isEnabled());
    QCOMPARE(picker->accessibleName(), QStringLiteral("Space: Desk"));
    QCOMPARE(picker->toolTip(), QStringLiteral("Choose the space"));
    QVERIFY(picker->width() <= 220);
    QCOMPARE(picker->height(), 26);

    QTest::mouseClick(picker, Qt::LeftButton);
    QMenu* menu = view_->spaceMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(tracking, QList<bool>{true});
    const QList<QAction*> rows = menu->actions();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0]->text(), QStringLiteral("Desk"));
    // The current target shows a checkmark, while the other row keeps its own symbol. Desk is the
    // target here as the active space, since nothing has been chosen yet.
    QCOMPARE(rows[0]->property("symbolName").toString(), QStringLiteral("checkmark"));
    QCOMPARE(rows[1]->property("symbolName").toString(), QStringLiteral("airplane"));
    QCOMPARE(rows[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+2")));

    // The tracking callback only records in this test, so picking is switched on by hand. The
    // click on a row then has to switch it off through the model's choice.
    model_->setPicking(true);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(rows[1]).center());
    QCOMPARE(model_->spaceID(), std::optional(trips.id));
    QVERIFY(!model_->isPicking());
    // The menu may report its closing after the click has returned, so the second entry is waited
    // for.
    QTRY_COMPARE(tracking, (QList<bool>{true, false}));
    QCOMPARE(picker->accessibleName(), QStringLiteral("Space: Trips"));

    // One space: shown, but disabled.
    model_->updateSpaces({desk}, desk.id);
    QVERIFY(picker->isVisible());
    QVERIFY(!picker->isEnabled());
    // None: no picker.
    model_->updateSpaces({}, std::nullopt);
    QVERIFY(!picker->isVisible());
}

void QuickStickyViewTest::pickerShortcutsStopAtNine() {
    QList<SpaceEntry> spaces;
    for (int i = 1; i <= 11; ++i) spaces.append(viewSpace(QStringLiteral("Space %1").arg(i)));
    makeView(spaces);
    model_->open();
    // Opens the menu directly, without a click on the picker. The call returns while the menu is
    // open, so its rows can be read right after.
    view_->openSpaceMenu();
    const QList<QAction*> rows = view_->spaceMenu()->actions();
    QCOMPARE(rows.size(), 11);
    // Rows count from 0 and shortcuts from 1: row 8 is the last with one, Ctrl+9, while rows 9 and
    // 10 have an empty sequence.
    for (int i = 0; i < 11; ++i)
        QCOMPARE(rows[i]->shortcut(),
                 i < 9 ? QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)) : QKeySequence());
    view_->spaceMenu()->close();
}

// MARK: Drops

void QuickStickyViewTest::drops() {
    makeView({viewSpace(QStringLiteral("Desk"))});
    // The hand-over comes some time after the drop event, so the folder has to outlive the wait
    // for it at the end of the test.
    QTemporaryDir folder;
    QList<QUrl> files;
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.pdf")}) {
        QFile file(QDir(folder.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        files.append(QUrl::fromLocalFile(file.fileName()));
    }
    // A drag event keeps only a pointer to its data, so both data objects live in the test and are
    // reused for several events.
    QMimeData fileData;
    fileData.setUrls(files);
    QMimeData textData;
    textData.setText(QStringLiteral("just words"));
    const QPointF overShape = view_->shapeRect().center();

    // Text only: refused.
    bool accepted = true;
    drag(QEvent::DragEnter, textData, overShape, &accepted);
    QVERIFY(!accepted);
    QVERIFY(!view_->handleDrop(textData));
    QCOMPARE(model_->phase(), Phase::idle);

    // While writing: refused.
    model_->open();
    drag(QEvent::DragEnter, fileData, overShape, &accepted);
    QVERIFY(!accepted);
    QVERIFY(!view_->handleDrop(fileData));
    // Back to rest, with a second for the shape to shrink, so that the next position is taken from
    // the resting shape.
    QTest::keyClick(view_->editor(), Qt::Key_Escape);
    clock_->advance(1);

    // Two files at rest: the card grows under the drag, and both go over in order.
    drag(QEvent::DragEnter, fileData, view_->shapeRect().center(), &accepted);
    QVERIFY(accepted);
    QCOMPARE(model_->phase(), Phase::dropZone);
    QVERIFY(model_->isDropTargeted());
    clock_->advance(1);
    // The size for a targeted drop zone: entering over the shape counts as being on the target
    // straight away.
    QCOMPARE(view_->shapeRect().size(), QSizeF(326, 120));
    drag(QEvent::Drop, fileData, view_->shapeRect().center(), &accepted);
    QVERIFY(accepted);
    // The drop is accepted before its files have gone over, and this flag marks the time between.
    QVERIFY(model_->isReceivingDrop);
    QTRY_COMPARE_WITH_TIMEOUT(received_.size(), 1, test::workWait);
    QCOMPARE(received_.front(), files);
    QCOMPARE(model_->phase(), Phase::saved);
    QVERIFY(model_->didAddFiles());
}

void QuickStickyViewTest::dropOfImageData() {
    // An image that has no file behind it, such as one dragged out of another program, still has
    // to arrive as a file.
    makeView({viewSpace(QStringLiteral("Desk"))});
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QMimeData data;
    data.setImageData(picture);
    // Called without a drag entering first, so taking a drop does not depend on the zone being
    // open already.
    QVERIFY(view_->handleDrop(data));
    QTRY_COMPARE_WITH_TIMEOUT(received_.size(), 1, test::workWait);
    QCOMPARE(received_.front().size(), 1);
    const QFileInfo file(received_.front().front().toLocalFile());
    QVERIFY(file.exists());
    QCOMPARE(file.suffix(), QStringLiteral("png"));
    // Decoding the file shows that it holds a readable image and not just a name ending in png.
    QVERIFY(!QImage(file.filePath()).isNull());
}

void QuickStickyViewTest::dropRefusedByTheApplication() {
    // The callback still records the files and then answers false, so the test can wait for the
    // hand-over and check what follows it.
    acceptFiles_ = false;
    makeView({viewSpace(QStringLiteral("Desk"))});
    QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath(QStringLiteral("a.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file.fileName())});
    bool accepted = false;
    drag(QEvent::DragEnter, data, view_->shapeRect().center(), &accepted);
    drag(QEvent::Drop, data, view_->shapeRect().center(), &accepted);
    // The view accepts the drop event itself. The application's refusal comes later and shows only
    // in the model.
    QVERIFY(accepted);
    QTRY_COMPARE_WITH_TIMEOUT(received_.size(), 1, test::workWait);
    // Not taken: no "Added", back to rest.
    QVERIFY(!model_->didAddFiles());
    QCOMPARE(model_->phase(), Phase::idle);
}

// MARK: Grabs

void QuickStickyViewTest::grabs() {
    Appearance::current().setReduceMotion(true);  // the placeholder holds its first line
    const SpaceEntry desk = viewSpace(QStringLiteral("Reading list"), QStringLiteral("book"));
    makeView({desk, viewSpace(QStringLiteral("Trips"), QStringLiteral("airplane"))});
    // Advances the clock before painting, so that animations have come to rest, and lets pending
    // events run. The file on disk gets the backdrop, but the returned image is the bare one,
    // because the checks depend on its transparency and black.
    const auto grab = [this](const QString& name, double wait = 1) {
        clock_->advance(wait);
        QApplication::processEvents();
        const QImage raw = view_->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Saved over a desktop-like backdrop, so the shape reads as it does at the screen's top.
        QImage shown(raw.size(), QImage::Format_ARGB32);
        // Both images need the same pixel ratio, or the painter would draw the grab at another
        // scale.
        shown.setDevicePixelRatio(raw.devicePixelRatio());
        shown.fill(QColor(120, 140, 170));
        // The painter is a temporary that ends with this statement, so it has let go of the image
        // before save() reads it.
        QPainter(&shown).drawImage(0, 0, raw);
        shown.save(QDir(test::outputFolder()).filePath(name + QStringLiteral(".png")));
        return raw;
    };
    // Rounds outwards to whole pixels, so a fractional shape is fully covered by the box.
    const auto shapeBox = [this] { return view_->shapeRect().toAlignedRect(); };

    const QImage idle = grab(QStringLiteral("quick-sticky-idle"));
    // The resting shape is 190 wide in the middle of 600, from 205 to 395. The centre is therefore
    // black, and x = 5 lies outside it and is transparent.
    QCOMPARE(idle.pixelColor(view_->width() / 2, 5), QColor(Qt::black));
    QCOMPARE(idle.pixelColor(5, 5).alpha(), 0);

    model_->pointerEntered();
    const QImage peek = grab(QStringLiteral("quick-sticky-peek"), 0.3);  // before it opens at 0.45 s
    QCOMPARE(model_->phase(), Phase::peek);
    const QRect box = shapeBox();
    // Already at full width after 0.3 s, as Reduce Motion is on and the shape does not spring.
    QCOMPARE(box.size(), QSize(292, 32));
    QVERIFY(litPixels(peek, QRect(box.left(), 0, 40, 32)) > 5);        // the symbol
    QVERIFY(litPixels(peek, QRect(box.right() - 40, 0, 40, 32)) > 5);  // the plus
    // The notch takes 190 of the 292, which leaves a wing of 51 on each side. Nothing may be drawn
    // between them, where the screen has no pixels to show it.
    QCOMPARE(litPixels(peek, QRect(box.left() + 50, 0, 190, 32)), 0);  // the notch stays free

    model_->open();
    const QImage open = grab(QStringLiteral("quick-sticky-open"));
    QCOMPARE(view_->placeholder()->displayedLine(), QStringLiteral("Write a thought…"));
    QVERIFY(view_->placeholder()->isVisible());
    QVERIFY(view_->picker()->isVisible() && view_->saveButton()->isVisible());
    const QRect card = shapeBox();
    QCOMPARE(card.size(), QSize(440, 200));
    // Starts at y = 36, below the 32 taken by the notch.
    QVERIFY(litPixels(open, QRect(card.left() + 16, 36, 200, 30)) > 20);   // the placeholder
    QVERIFY(litPixels(open, QRect(card.left() + 16, 160, 120, 26)) > 20);  // the picker

    view_->editor()->setPlainText(QStringLiteral("Call the plumber"));
    QTest::keyClick(view_->editor(), Qt::Key_Return, Qt::ControlModifier);
    // Enough to pass from sending to saved. The grab then waits another second, which still falls
    // within the saved phase.
    clock_->advance(0.3);
    QCOMPARE(model_->phase(), Phase::saved);
    const QImage saved = grab(QStringLiteral("quick-sticky-saved"));
    const QRect row = shapeBox();
    QVERIFY(litPixels(saved, QRect(row.left() + 14, 0, 120, 32)) > 20);  // symbol and name
    QVERIFY(litPixels(saved, QRect(row.right() - 80, 0, 80, 32)) > 10);  // "Saved" and the check

    // With the second spent in the grab, this is past the end of the saved phase. A drag near the
    // notch is ignored until then.
    clock_->advance(2);
    QCOMPARE(model_->phase(), Phase::idle);
    model_->fileDragMoved(true);
    const QImage dropZone = grab(QStringLiteral("quick-sticky-drop-zone"));
    QCOMPARE(shapeBox().size(), QSize(310, 112));
    model_->setDropTargeted(true);
    const QImage targeted = grab(QStringLiteral("quick-sticky-drop-zone-targeted"));
    QCOMPARE(shapeBox().size(), QSize(326, 120));
    // The targeted card is washed with the accent.
    const QPoint inside(shapeBox().center().x() + 100, shapeBox().bottom() - 30);
    QVERIFY(targeted.pixelColor(inside).blue() > dropZone.pixelColor(inside).blue());
}

// MARK: In the panel

void QuickStickyViewTest::controllerPlacesTheView() {
    auto screens = std::make_unique<test::FakeScreens>();
    // The environment takes ownership of the screens, so this plain pointer is kept to change the
    // list later. It is valid while the controller lives.
    test::FakeScreens* screenList = screens.get();
    screens->list = {test::laptopScreen()};
    // Declared before the controller, so it is destroyed after it and outlives the panel that uses
    // it as host.
    QWidget host;
    test::FakeFloatingPanel* panel = nullptr;
    QuickStickyControllerEnvironment environment;
    environment.clock = clock_.get();
    environment.screens = std::move(screens);
    // Called by the controller when it wants its panel. The pointer noted here is how the test can
    // later make that panel lose the keyboard.
    environment.makePanel = [&] {
        auto made = std::make_unique<test::FakeFloatingPanel>();
        made->host = &host;
        panel = made.get();
        return made;
    };
    environment.dragSource = std::make_unique<test::FakeDragSource>();
    environment.isEnabled = [] { return true; };
    environment.restsHidden = false;
    QuickStickyController controller(std::move(environment));
    controller.start();
    QVERIFY(panel);
    QuickStickyView* view = controller.view();
    QVERIFY(view);
    QCOMPARE(view->parentWidget(), &host);
    QCOMPARE(view->notchSize(), QSizeF(190, 32));

    // The same notch keeps the view; another notch makes it anew.
    controller.refresh();
    QCOMPARE(controller.view(), view);
    // The same screen with a notch 40 high and not 32, which is the only difference the view has
    // to react to.
    ScreenDescription wide = test::laptopScreen(40);
    const QPointer<QuickStickyView> first(view);
    screenList->change({wide});
    QVERIFY(!first);  // the memory may be reused, so the old view is followed, not its address
    QCOMPARE(controller.view()->notchSize(), QSizeF(190, 40));

    // The picker's menu counts as a menu tracking: it keeps the open panel from collapsing.
    const SpaceEntry a = viewSpace(QStringLiteral("A"));
    const SpaceEntry b = viewSpace(QStringLiteral("B"));
    controller.updateSpaces({a, b}, b.id);
    QCOMPARE(controller.model().targetSpace(), std::optional(b));
    controller.model().open();
    host.resize(600, 260);
    host.show();
    // An empty panel would have nothing to hand over, so the checks on handedOver need some text
    // in it.
    controller.model().setText(QStringLiteral("Half a thought"));
    int handedOver = 0;
    // Counts the call and answers true, since the count is at least 1 after the increment.
    controller.setSubmit([&](const QuickStickyDraft&) { return ++handedOver > 0; });
    controller.view()->openSpaceMenu();
    QVERIFY(controller.model().isPicking());
    // The menu taking the keyboard is no click elsewhere: nothing is sent.
    panel->resignKey();
    QCOMPARE(controller.model().phase(), Phase::open);
    QCOMPARE(handedOver, 0);
    controller.view()->spaceMenu()->close();
    // The close may be reported after close() has returned. Losing the keyboard again before
    // picking is off would still send nothing.
    QTRY_VERIFY(!controller.model().isPicking());
    panel->resignKey();
    // The same loss of the keyboard now sends the text once, so it was picking alone that held it
    // back before.
    QCOMPARE(handedOver, 1);
}

QUILLORY_TEST_MAIN(QuickStickyViewTest)
#include "tst_quicksticky_view.moc"
