/*
 * Drives the canvas menus, the delete key and the link entry through synthetic mouse and key
 * events, then checks the view state and what its callbacks recorded. A test builds a MenuCanvas,
 * which lays three overlapping cards at known viewport points and routes deletes and creations
 * into lists instead of changing the space. Clicks use viewport points while created items are
 * recorded in world points, so expected positions go through worldPoint. The state carries over
 * from step to step within a test, and many checks depend on what the step before left open,
 * selected or focused.
 */
#include "SpaceViewFixture.h"
#include "support/TestSupport.h"
#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceDeleteKeyReader.h"
#include "canvas/SpaceLinkEntry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quillory;
using quillory::test::Canvas;

namespace {

// Plain cards whose hit test walks the placements from the last, and whose deletes are recorded.
class RecordingLayer : public SpacePlainCardLayer {
public:
    QList<QUuid>* deleted = nullptr;
    // view_ is set before the base class attaches, so a hit test asked for during that call
    // already has its view.
    void attach(SpaceView& view) override {
        view_ = &view;
        SpacePlainCardLayer::attach(view);
    }
    // The point comes in content coordinates and placements are in world coordinates, so the
    // canvas origin is taken off first. Walking backwards makes the later placement win where
    // cards overlap; a point on no card gives nullopt.
    std::optional<QUuid> cardAt(QPointF content) const override {
        const QPointF world = content - spaceCanvasOrigin;
        const auto& cards = view_->inputs().space.placements;
        for (auto it = cards.rbegin(); it != cards.rend(); ++it)
            if (QRectF(it->x, it->y, it->width, it->height).contains(world)) return it->id;
        return std::nullopt;
    }
    // Reports success but removes nothing from the placements, so the same cards can be targeted
    // again later in a test. The deleted list must be set before a delete can arrive.
    bool deleteCard(const QUuid& id) override {
        deleted->append(id);
        return true;
    }

private:
    SpaceView* view_ = nullptr;
};

// Counts the key presses that reach the canvas itself.
class KeyCounter : public QObject {
public:
    int presses = 0;
    // Returning false lets the event go on to the view, so counting does not change how a key is
    // handled.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

// The callbacks capture this and the layer holds the address of deleted, so the object has to stay
// where it was built.
struct MenuCanvas : Canvas {
    QList<QUuid> deleted;
    QList<SpacePlacement> cards;
    QList<std::pair<QString, QPointF>> links;
    QList<QPointF> stickies;
    QList<QPointF> folders;
    // Both the sticky and the folder callback return this one id. No placement with it is added,
    // so finding it in the selection shows that the view took the id from the callback.
    QUuid madeID = uuid::random();

    explicit MenuCanvas(QSize size = {900, 600}, std::optional<SpaceFolderLevel> folder = {}) : Canvas(size) {
        auto layer = std::make_unique<RecordingLayer>();
        layer->deleted = &deleted;
        view->setCardLayer(std::move(layer));
        // Starts from the callbacks already set and replaces three of them, so the others keep
        // working.
        SpaceViewCallbacks callbacks = view->callbacks();
        callbacks.onCreateLink = [this](const Url& url, QPointF point) { links.append({url.text(), point}); };
        callbacks.onCreateSticky = [this](QPointF point) -> std::optional<QUuid> {
            stickies.append(point);
            return madeID;
        };
        callbacks.onCreateContainer = [this](SpaceContainerKind, QPointF point) -> std::optional<QUuid> {
            folders.append(point);
            return madeID;
        };
        view->setCallbacks(callbacks);
        SpaceViewInputs inputs;
        inputs.folder = folder;
        // The card positions below come from worldPoint, so the space is opened first, empty, and
        // the cards follow as a change.
        open(Space{}, inputs);
        // Three overlapping cards around the viewport point (300, 200).
        const QPointF at = view->worldPoint({300, 200});
        // At scale 1 card i covers viewport x from 250 + 60i to 350 + 60i, and y from 150 to 250.
        // Neighbours share a strip 40 wide: cards 0 and 1 from 310 to 350, cards 1 and 2 from 370
        // to 410.
        for (int i = 0; i < 3; ++i) {
            SpacePlacement card;
            card.x = at.x() - 50 + i * 60;
            card.y = at.y() - 50;
            card.width = 100;
            card.height = 100;
            cards.append(card);
        }
        change([&](SpaceViewInputs& in) { in.space.placements = cards; });
        // The focus checks and key clicks of the tests rely on an active window, so the
        // constructor waits for it.
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    const SpaceViewState& state() const { return view->state(); }
    QSet<QUuid> allIDs() const { return {cards[0].id, cards[1].id, cards[2].id}; }
    void select(const QSet<QUuid>& ids) {
        view->changeState([&](SpaceViewState& s) { s.selectedIDs = ids; });
    }
    // The point is in the coordinates of the widget that gets the click, which is the viewport
    // unless another is named.
    void rightClick(QPoint point, QWidget* on = nullptr) {
        QTest::mousePress(on ? on : view->viewport(), Qt::RightButton, {}, point);
        QTest::mouseRelease(on ? on : view->viewport(), Qt::RightButton, {}, point);
    }
    // The viewport point where a new item or the link entry goes when no right click has set one.
    QPointF centre() const { return {state().viewportSize.width() / 2, state().viewportSize.height() / 2}; }
};

}  // namespace

class CanvasMenusTest : public QObject {
    Q_OBJECT
private slots:
    // Ten rows for the two keys and one for another key: plain and shifted presses delete, while
    // control, alt and meta leave the cards alone.
    void deleteKey_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("deletes");
        const std::pair<const char*, int> keys[]{{"backspace", Qt::Key_Backspace}, {"delete", Qt::Key_Delete}};
        for (const auto& [name, key] : keys) {
            QTest::addRow("%s", name) << key << int(Qt::NoModifier) << true;
            QTest::addRow("shift %s", name) << key << int(Qt::ShiftModifier) << true;
            QTest::addRow("ctrl %s", name) << key << int(Qt::ControlModifier) << false;
            QTest::addRow("alt %s", name) << key << int(Qt::AltModifier) << false;
            QTest::addRow("meta %s", name) << key << int(Qt::MetaModifier) << false;
        }
        QTest::addRow("other key") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
    }
    void deleteKey() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, deletes);
        MenuCanvas canvas;
        // Card 0 is left out and the ids are given in reverse, so the expected cards[1] is neither
        // the first placement nor the first id listed.
        canvas.select({canvas.cards[2].id, canvas.cards[1].id});
        QTest::keyClick(canvas.view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The first selected card in space order is handed to the delete path.
        QCOMPARE(canvas.deleted, deletes ? QList<QUuid>{canvas.cards[1].id} : QList<QUuid>{});
    }

    void deleteKeyLeavesTextAndEmptyTargets() {
        MenuCanvas canvas;
        canvas.select(canvas.allIDs());
        // The field is a child of the view and all cards are selected, so the backspace could go
        // either way. It has to shorten the text and delete no card.
        auto* field = new QLineEdit(QStringLiteral("abc"), canvas.view.get());
        field->show();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("ab"));
        QVERIFY(canvas.deleted.isEmpty());
        // Removed now rather than with its parent, so that it no longer holds the focus when the
        // view is given it below.
        delete field;

        // No selection and no focused card: the handler declines and the key goes on.
        canvas.select({});
        QVERIFY(!deleteActionTargets(*canvas.view));
        KeyCounter counter;
        canvas.view->installEventFilter(&counter);
        canvas.view->setFocus();
        QTest::keyClick(canvas.view.get(), Qt::Key_Delete);
        // With nothing to delete the press travels on and reaches the view, where the counter sees
        // it.
        QCOMPARE(counter.presses, 1);
        QVERIFY(canvas.deleted.isEmpty());
        // A focused card alone is the target.
        canvas.view->changeState([&](SpaceViewState& s) { s.focusedPlacementID = canvas.cards[0].id; });
        QTest::keyClick(canvas.view.get(), Qt::Key_Delete);
        QCOMPARE(canvas.deleted, QList<QUuid>{canvas.cards[0].id});
        // Still 1: a press that deletes a card is consumed before it gets to the view.
        QCOMPARE(counter.presses, 1);
        // An inline editor switches the reader off.
        canvas.view->changeState([&](SpaceViewState& s) { s.editingTitleID = canvas.cards[0].id; });
        QTest::keyClick(canvas.view.get(), Qt::Key_Delete);
        // Card 0 still has the focus and would be a target, so only the open title editor keeps
        // the count at 1.
        QCOMPARE(canvas.deleted.size(), 1);
    }

    void rightClick() {
        MenuCanvas canvas;
        canvas.select(canvas.allIDs());
        // Opened beforehand so that the click on a card has a creation menu to close.
        canvas.view->changeState([](SpaceViewState& s) { s.isCreationMenuPresented = true; });
        // (330, 200) lies on the first two cards; the later one wins and the three stay selected.
        canvas.rightClick({330, 200});
        QCOMPARE(canvas.state().selectedIDs, canvas.allIDs());
        QVERIFY(canvas.state().cardMenu);
        QCOMPARE(canvas.state().cardMenu->placement.id, canvas.cards[1].id);
        // The menu keeps the click in viewport coordinates, not as a world point.
        QCOMPARE(canvas.state().cardMenu->point, QPointF(330, 200));
        QCOMPARE(canvas.state().focusedPlacementID, canvas.cards[1].id);
        QVERIFY(!canvas.state().isCreationMenuPresented);

        // An unselected card becomes the only one.
        canvas.select({canvas.cards[0].id});
        // x = 400 lies on card 1 (310 to 410) and card 2 (370 to 470). The later card 2 wins, and
        // as it was not selected it replaces the selection.
        canvas.rightClick({400, 200});
        QCOMPARE(canvas.state().selectedIDs, QSet<QUuid>{canvas.cards[2].id});

        // Empty canvas: the creation menu at the point, the card menu gone.
        canvas.rightClick({700, 500});
        QCOMPARE(canvas.state().rightClickPoint, QPointF(700, 500));
        QVERIFY(!canvas.state().cardMenu);
        SpaceCreationMenu* menu = canvas.view->menus().creationMenu();
        QVERIFY(menu);
        // A right click on the open menu itself moves nothing.
        canvas.rightClick(menu->panelRect().center(), menu);
        QCOMPARE(canvas.state().rightClickPoint, QPointF(700, 500));

        // Outside the canvas, and while the link entry is open, the click passes.
        QWidget other;
        other.resize(200, 200);
        other.show();
        canvas.rightClick({50, 50}, &other);
        QCOMPARE(canvas.state().rightClickPoint, QPointF(700, 500));
        // (300, 200) lies on card 0, so without the open entry the next click would bring up its
        // card menu.
        canvas.view->changeState([](SpaceViewState& s) { s.linkEntryPoint = QPointF(10, 10); });
        canvas.rightClick({300, 200});
        QVERIFY(!canvas.state().cardMenu);
        QCOMPARE(canvas.state().rightClickPoint, QPointF(700, 500));
    }

    // Half heights of the panel: 292 high for a space and 332 for a board, which offers more
    // buttons.
    void creationMenuPlacement_data() {
        QTest::addColumn<bool>("isBoard");
        QTest::addColumn<double>("halfHeight");
        QTest::addRow("space") << false << 146.0;
        QTest::addRow("board") << true << 166.0;
    }
    void creationMenuPlacement() {
        QFETCH(bool, isBoard);
        QFETCH(double, halfHeight);
        const QSizeF size(500, 420);
        // The panel prefers to start 12 right of and below the click, which would put its centre
        // at x = 490 + 12 + 119 = 621. That is too far right in a width of 500, so it is held at
        // 500 - 12 - 119 = 369.
        QCOMPARE(creationMenuCenter({490, 410}, size, isBoard), QPointF(500 - 12 - 119, 420 - 12 - halfHeight));
        // Here there is room, so the centre follows the click: x = 20 + 12 + 119 = 151, and y = 30
        // + 12 + 146 = 188 for a space.
        QCOMPARE(creationMenuCenter({20, 30}, size, isBoard), QPointF(20 + 12 + 119, 30 + 12 + halfHeight));
        // Too small for both limits: the right and bottom ones win.
        QCOMPARE(creationMenuCenter({0, 0}, {100, 100}, isBoard), QPointF(100 - 12 - 119, 100 - 12 - halfHeight));

        std::optional<SpaceFolderLevel> level;
        if (isBoard) {
            level.emplace();
            level->name = QStringLiteral("Board");
            level->isBoard = true;
        }
        MenuCanvas canvas({640, 480}, level);
        canvas.rightClick({630, 470});
        SpaceCreationMenu* menu = canvas.view->menus().creationMenu();
        QVERIFY(menu);
        // Moved by the menu's position so that it can be compared with the viewport's width.
        const QRect panel = menu->panelRect().translated(menu->pos());
        QCOMPARE(panel.width(), 238);
        // QRect::right() is left + width - 1, so 1 is added to get the true edge.
        QCOMPARE(panel.right() + 1, canvas.view->viewport()->width() - 12);
        QCOMPARE(menu->findChildren<QAbstractButton*>().size(), isBoard ? 11 : 7);
        test::saveGrab(*canvas.view, isBoard ? QStringLiteral("creation-menu-board") : QStringLiteral("creation-menu"));
    }

    void createFromPlusMenu() {
        MenuCanvas canvas;
        canvas.select({canvas.cards[0].id});
        // Opened without a right click, so there is no stored point and the sticky goes to the
        // centre.
        toggleCreationMenu(*canvas.view);
        QVERIFY(canvas.state().isCreationMenuPresented);
        const QSizeF size = canvas.state().viewportSize;
        createSticky(*canvas.view, size);
        QCOMPARE(canvas.stickies, QList<QPointF>{canvas.view->worldPoint(canvas.centre())});
        QCOMPARE(canvas.state().selectedIDs, QSet<QUuid>{canvas.madeID});
        QCOMPARE(canvas.state().editingTitleID, canvas.madeID);
        QVERIFY(!canvas.state().isCreationMenuPresented);

        // An open editor refuses a sticky and leaves the menu open; a folder gets focus, no editor.
        toggleCreationMenu(*canvas.view);
        // editingTitleID is still set from the first sticky, which is what makes this second one
        // fail.
        createSticky(*canvas.view, size);
        QCOMPARE(canvas.stickies.size(), 1);
        QVERIFY(canvas.state().isCreationMenuPresented);
        canvas.view->changeState([](SpaceViewState& s) { s.editingTitleID.reset(); });
        // Sets the point that the folder is created at; creating it must clear the point again, or
        // the next item would land there too.
        canvas.rightClick({700, 500});
        createContainer(*canvas.view, size, SpaceContainerKind::folder);
        QCOMPARE(canvas.folders, QList<QPointF>{canvas.view->worldPoint({700, 500})});
        QCOMPARE(canvas.state().selectedIDs, QSet<QUuid>{canvas.madeID});
        QCOMPARE(canvas.state().focusedPlacementID, canvas.madeID);
        QVERIFY(!canvas.state().editingTitleID);
        QVERIFY(!canvas.state().rightClickPoint);
    }

    void closeMenusResetsAll() {
        MenuCanvas canvas;
        // Sets the menu fields directly, in a mix that clicks would not produce, so that
        // closeMenus has something to reset in each field checked below.
        canvas.view->changeState([&](SpaceViewState& s) {
            s.isShowingSendTo = s.isChoosingColor = s.isCreationMenuPresented = s.linkEntryFailed = true;
            s.rightClickPoint = QPointF(1, 2);
            s.cardMenu = SpaceCardMenu{canvas.cards[0], QPointF(3, 4)};
            s.linkEntryPoint = QPointF(5, 6);
            s.linkText = QStringLiteral("abc");
        });
        canvas.view->closeMenus();
        const SpaceViewState& s = canvas.state();
        QVERIFY(!s.isShowingSendTo && !s.isChoosingColor && !s.isCreationMenuPresented && !s.linkEntryFailed);
        QVERIFY(!s.rightClickPoint && !s.cardMenu && !s.linkEntryPoint && s.linkText.isEmpty());
        QVERIFY(canvas.view->menus().dismissLayer()->isHidden());
    }

    void linkEntry() {
        MenuCanvas canvas;
        toggleCreationMenu(*canvas.view);
        openLinkEntry(*canvas.view, canvas.state().viewportSize);
        SpaceLinkEntry* entry = canvas.view->menus().linkEntry();
        QVERIFY(entry);
        QCOMPARE(QPointF(entry->panelRect().translated(entry->pos()).topLeft()), canvas.centre() + QPointF(12, 12));
        // Retried because the focus may arrive only after the event loop has run.
        QTRY_VERIFY(entry->field()->hasFocus());
        QTest::keyClicks(entry->field(), QStringLiteral("example.com"));
        QTest::keyClick(entry->field(), Qt::Key_Return);
        QCOMPARE(canvas.links.size(), 1);
        // An address typed without a scheme gets https.
        QCOMPARE(canvas.links[0].first, QStringLiteral("https://example.com"));
        QCOMPARE(canvas.links[0].second, canvas.view->worldPoint(canvas.centre()));
        QVERIFY(!canvas.state().linkEntryPoint);
    }

    void linkEntryRefuses_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << QString();
        QTest::addRow("inner space") << QStringLiteral("exa mple.com");
        QTest::addRow("ftp") << QStringLiteral("ftp://example.com");
    }
    void linkEntryRefuses() {
        QFETCH(QString, text);
        MenuCanvas canvas;
        // So close to the corner of the 900 × 600 canvas that the panel has to be pushed back
        // inside.
        canvas.rightClick({860, 580});
        openLinkEntry(*canvas.view, canvas.state().viewportSize);
        SpaceLinkEntry* entry = canvas.view->menus().linkEntry();
        QVERIFY(entry);
        QTest::keyClicks(entry->field(), text);
        QTest::keyClick(entry->field(), Qt::Key_Return);
        QVERIFY(canvas.links.isEmpty());
        // A refused address keeps the entry open with its text, so it can be corrected; only the
        // failure flag and the hint change.
        QVERIFY(canvas.state().linkEntryFailed);
        QVERIFY(entry->hint()->isVisible());
        QCOMPARE(entry->hint()->text(), QStringLiteral("Enter a valid http or https address."));
        QCOMPARE(entry->field()->text(), text);
        // Near the bottom-right corner the panel keeps 12 points inside.
        const QRect panel = entry->panelRect().translated(entry->pos());
        QCOMPARE(panel.right() + 1, canvas.view->viewport()->width() - 12);
        // One row is enough for the picture, as the hint is the same for each refused text.
        if (text.isEmpty()) test::saveGrab(*canvas.view, QStringLiteral("link-entry-hint"));

        // The next edit takes back the failure and hides the hint without waiting for another
        // Return.
        QTest::keyClick(entry->field(), Qt::Key_A);
        QVERIFY(!canvas.state().linkEntryFailed);
        QVERIFY(entry->hint()->isHidden());

        QTest::keyClick(entry->field(), Qt::Key_Escape);
        QVERIFY(!canvas.state().linkEntryPoint);
        // The state is cleared at once but the widget may go later, so this is retried. The old
        // entry pointer must not be used after it.
        QTRY_VERIFY(!canvas.view->menus().linkEntry());
        toggleCreationMenu(*canvas.view);
        openLinkEntry(*canvas.view, canvas.state().viewportSize);
        // Fetched again because this is a new entry; it must start without the refused text and
        // without the hint.
        entry = canvas.view->menus().linkEntry();
        QVERIFY(entry);
        QVERIFY(entry->field()->text().isEmpty());
        QVERIFY(entry->hint()->isHidden());
    }
};

QUILLORY_TEST_MAIN(CanvasMenusTest)
#include "tst_canvas_menus.moc"
