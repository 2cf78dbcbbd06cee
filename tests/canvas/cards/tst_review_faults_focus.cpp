/*
 * Follows the keyboard focus and the open editor while cards are made from menus, clicked, or
 * replaced by another space's. A small host answers the canvas's callbacks by copying the view's
 * inputs, changing the copy and setting it back, so those inputs are the one store of the cards.
 * Keys typed into the viewport therefore come back as text in a placement, where the tests read
 * it. The event loop and the clock are moved on by hand between steps, because cards, focus and a
 * sticky's text follow a little after the event that causes them.
 */
#include "canvas/SpaceViewFixture.h"

#include "canvas/SpaceCanvasMenus.h"
#include "canvas/SpaceCreationCluster.h"
#include "canvas/SpaceCreationMenu.h"
#include "canvas/SpaceNavigationInput.h"
#include "canvas/cards/InlineStickyEditor.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceInlineEditorHost.h"
#include "canvas/cards/SpaceTextCard.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QGraphicsScene>
#include <QTest>

using namespace quillory;

namespace {

// `x` and `y` are the top left corner, so a caller that wants the card around a point subtracts
// half its size, 100 each way.
SpacePlacement stickyAt(double x, double y, const QString& text = {}) {
    SpacePlacement placement;
    placement.x = x;
    placement.y = y;
    placement.width = 200;
    placement.height = 200;
    Sticky sticky;
    sticky.text = text;
    sticky.usesMarkdown = true;
    placement.content = PlacedContent{sticky};
    return placement;
}

// Starts with empty text; half its size is 150 by 30, which `onCreateText` subtracts to centre it.
SpacePlacement textAt(double x, double y) {
    SpacePlacement placement;
    placement.x = x;
    placement.y = y;
    placement.width = 300;
    placement.height = 60;
    placement.content = PlacedContent{PlacedText{}};
    return placement;
}

// A canvas of real cards in an active window whose host keeps the space as the window would:
// new stickies and texts join it, edits land in it.
struct FocusCanvas {
    test::Canvas canvas;
    // Not owned: the view takes the layer over in the constructor.
    SpaceCanvasCardLayer* layer;
    // A log of each text edit reported, in order, so a test can tell one report from several; the
    // placement alone would show just the last.
    QList<std::pair<QUuid, QString>> texts;

    FocusCanvas() {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        // A point of (500, 400) gives a sticky from (400, 300) to (600, 500). The id returned
        // tells the canvas which card was made.
        callbacks.onCreateSticky = [this](QPointF point) { return add(stickyAt(point.x() - 100, point.y() - 100)); };
        callbacks.onCreateText = [this](QPointF point) { return add(textAt(point.x() - 150, point.y() - 30)); };
        // The id has to be a sticky's, since the result of `as<Sticky>()` is dereferenced at once.
        // Capturing `text` by reference is enough because `edit` runs the change before it
        // returns.
        callbacks.onEditSticky = [this](const QUuid& id, const QString& text) {
            edit(id, [&](SpacePlacement& p) { p.content.as<Sticky>()->text = text; });
        };
        callbacks.onEditText = [this](const QUuid& id, const QString& text) {
            texts.append({id, text});
            edit(id, [&](SpacePlacement& p) { p.content.as<PlacedText>()->text = text; });
        };
        canvas.view->setCallbacks(callbacks);
    }
    SpaceView& view() { return *canvas.view; }
    const SpaceViewState& state() { return view().state(); }
    // The window has to be active, or its items would not get the keyboard focus that the tests
    // check.
    void open(const QList<SpacePlacement>& placements) {
        Space space;
        space.placements = placements;
        space.viewport = SpaceViewport{300, 200, 1};
        canvas.open(space);
        view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view().window()));
    }
    // Taken by value, as the id is set here; one that the placement already had is replaced.
    std::optional<QUuid> add(SpacePlacement placement) {
        placement.id = uuid::random();
        // The host answers within the call, as the window does; the canvas takes the new
        // cards on its next pass.
        SpaceViewInputs inputs = view().inputs();
        inputs.space.placements.append(placement);
        view().setInputs(inputs);
        return placement.id;
    }
    // An id that is not in the space changes no card, though the inputs are still set again.
    void edit(const QUuid& id, const std::function<void(SpacePlacement&)>& change) {
        SpaceViewInputs inputs = view().inputs();
        for (SpacePlacement& p : inputs.space.placements)
            if (p.id == id) change(p);
        view().setInputs(inputs);
    }
    // The id has to be in the space, as the search result is dereferenced at once. The reference
    // is meant for immediate use: the next `add` or `edit` replaces the inputs it was found in.
    const SpacePlacement& placement(const QUuid& id) {
        return *std::ranges::find(view().inputs().space.placements, id, &SpacePlacement::id);
    }
    // The viewport point at the middle of a card.
    QPoint centreOf(const QUuid& id) {
        // The card has to be on the layer already, so call this after the space has been opened.
        const SpaceCardView* card = layer->card(id);
        return view().mapFromScene(card->sceneBoundingRect().center());
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(view().viewport(), button, {}, at);
        canvas.settle();
    }
    // Turns of the event loop, as a user's typing gives the canvas.
    void settle() { canvas.settle(); }
    // Matches the button's whole text, at any depth below the menu, and gives null if there is
    // none.
    QAbstractButton* menuRow(QWidget* menu, const QString& title) {
        for (QAbstractButton* button : menu->findChildren<QAbstractButton*>())
            if (button->text() == title) return button;
        return nullptr;
    }
    // True if the editor item or something inside it has the scene's focus. Both are tested
    // because `isAncestorOf` is false for the item itself. A missing card or a closed editor gives
    // false.
    bool editorHasKeys(const QUuid& id) {
        const SpaceCardView* card = layer->card(id);
        QGraphicsItem* focus = view().scene()->focusItem();
        const InlineEditorItem* editor = card ? inlineEditorOf(*card) : nullptr;
        return editor && focus && (focus == editor || editor->isAncestorOf(focus));
    }
};

}  // namespace

class ReviewFaultsFocusTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row, so the clock and haptics are in place before a
    // canvas is built.
    void init() { test::installTimeAndHaptics(clock_, haptics_, true); }
    void cleanup() { test::removeTimeAndHaptics(); }

    // A sticky or text made from a menu keeps its editor while another card had the focus.
    void newCardFromMenuKeepsItsEditor_data() {
        // Two menus times two kinds of card make four rows; `row` is the title of the button to
        // press and later chooses how the text is checked.
        QTest::addColumn<bool>("fromPlusButton");
        QTest::addColumn<QString>("row");
        QTest::newRow("sticky from the + menu") << true << QStringLiteral("Sticky");
        QTest::newRow("text from the + menu") << true << QStringLiteral("Text");
        QTest::newRow("sticky from the right-click menu") << false << QStringLiteral("Sticky");
        QTest::newRow("text from the right-click menu") << false << QStringLiteral("Text");
    }
    void newCardFromMenuKeepsItsEditor() {
        QFETCH(bool, fromPlusButton);
        QFETCH(QString, row);
        FocusCanvas c;
        const SpacePlacement other = stickyAt(0, 0, QStringLiteral("Other"));
        c.open({other});
        // The older card is given the focus first, so that the new editor has to take the keys
        // from it and could lose them to it again.
        c.click(c.centreOf(other.id));
        QCOMPARE(c.state().focusedPlacementID, std::optional(other.id));
        QVERIFY(c.layer->card(other.id)->hasFocus());

        QWidget* menu = nullptr;
        if (fromPlusButton) {
            // The button is a widget of its own, so the click goes straight to it and not through
            // the viewport helper, which is why a settle has to follow.
            QTest::mouseClick(&c.view().creationCluster().button(), Qt::LeftButton);
            c.settle();
            menu = c.view().creationCluster().menu();
        } else {
            c.click({900, 600}, Qt::RightButton);
            menu = c.view().menus().creationMenu();
        }
        QVERIFY(menu);
        QAbstractButton* button = c.menuRow(menu, row);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        c.settle();
        // The same state field names the card being edited for stickies and texts alike.
        const std::optional<QUuid> made = c.state().editingTitleID;
        QVERIFY(made && *made != other.id);
        QVERIFY(c.editorHasKeys(*made));

        // Typing goes on in the new card's editor, pass after pass of the canvas (a sticky's
        // text goes out a moment after the keys).
        QTest::keyClicks(c.view().viewport(), QStringLiteral("plan"));
        // Time passes with the word half typed: a sticky's "plan" can go to the host and come back
        // as new inputs while the editor is open. The editor has to outlast that for " B" to land
        // behind it.
        clock_.advance(1);
        c.settle();
        QTest::keyClicks(c.view().viewport(), QStringLiteral(" B"));
        clock_.advance(1);
        c.settle();
        QCOMPARE(c.state().editingTitleID, made);
        QVERIFY(c.editorHasKeys(*made));
        QVERIFY(!c.layer->card(other.id)->hasFocus());
        QCOMPARE(c.placement(other.id).content.as<Sticky>()->text, QStringLiteral("Other"));
        if (row == u"Text") {
            // Return ends a text's editing. The log then holds exactly one entry with the whole
            // "plan B", so nothing was reported at the pauses in between.
            QTest::keyClick(c.view().viewport(), Qt::Key_Return);
            c.settle();
            QCOMPARE(c.texts, (QList<std::pair<QUuid, QString>>{{*made, QStringLiteral("plan B")}}));
        } else {
            // Trimmed, so white space around a sticky's text does not count.
            QCOMPARE(c.placement(*made).content.as<Sticky>()->text.trimmed(), QStringLiteral("plan B"));
        }
    }

    // A click on another card while an editor is open gives that card the keys, and keeps them there.
    void clickOnAnotherCardKeepsTheFocusThere() {
        FocusCanvas c;
        const SpacePlacement edited = stickyAt(0, 0, QStringLiteral("Edited"));
        const SpacePlacement other = stickyAt(400, 0, QStringLiteral("Other"));
        c.open({edited, other});
        c.click(c.centreOf(edited.id));
        QTest::keyClick(c.view().viewport(), Qt::Key_Return);  // opens the focused sticky's editor
        c.settle();
        QCOMPARE(c.state().editingTitleID, std::optional(edited.id));
        QVERIFY(c.editorHasKeys(edited.id));

        c.click(c.centreOf(other.id));
        // `click` has settled once already; further turns of the loop would show a focus that
        // jumps back late.
        c.settle();
        QVERIFY(!c.state().editingTitleID);
        QCOMPARE(c.state().focusedPlacementID, std::optional(other.id));
        QVERIFY(c.layer->card(other.id)->hasFocus());
        QVERIFY(!c.layer->card(edited.id)->hasFocus());
        // The keys reach the clicked card: Return opens its editor, not the first card's.
        QTest::keyClick(c.view().viewport(), Qt::Key_Return);
        c.settle();
        QCOMPARE(c.state().editingTitleID, std::optional(other.id));
    }

    // After a space switch no card of the old space holds the keys: the space bar pans at once.
    void spaceBarPansAfterASpaceSwitch() {
        FocusCanvas c;
        const SpacePlacement card = stickyAt(0, 0, QStringLiteral("Old space"));
        c.open({card});
        // The old card has to hold the keys before the switch, or the test would prove nothing
        // about letting go of them.
        c.click(c.centreOf(card.id));
        QCOMPARE(c.state().focusedPlacementID, std::optional(card.id));

        Space next;
        next.placements = {stickyAt(100, 100, QStringLiteral("New space"))};
        next.viewport = SpaceViewport{300, 200, 1};
        c.canvas.change([&](SpaceViewInputs& in) { in.space = next; });
        QVERIFY(!c.state().focusedPlacementID);

        // Sent to the window and not to the viewport, so that Qt itself delivers the keys to
        // whatever has the focus, as it would for a user. Mouse positions are then in the window's
        // coordinates, hence the mapping of `start`.
        QWindow* window = c.view().window()->windowHandle();
        const QPoint start = c.view().viewport()->mapTo(c.view().window(), QPoint(600, 500));
        const QPoint before = c.canvas.offset();
        QTest::keyPress(window, Qt::Key_Space);
        // The space bar must be known to be down before the press, as it is what turns the drag
        // into a pan.
        QVERIFY(c.view().navigation().isSpaceDown());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(-120, -80));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(-120, -80));
        QTest::keyRelease(window, Qt::Key_Space);
        c.settle();
        // The canvas follows the hand, so its offset moves the other way: a drag from (600, 500)
        // to (480, 420) in the viewport adds (120, 80).
        QCOMPARE(c.canvas.offset(), before + QPoint(120, 80));
    }

private:
    // Shared by all tests of this object; the canvases are built anew in each test.
    ManualClock clock_;
    HapticRecorder haptics_;
};

QTEST_MAIN(ReviewFaultsFocusTest)
#include "tst_review_faults_focus.moc"
