/*
 * Drives a fixture canvas drawn by the card layer and checks two things: a folder card offers its
 * open button to assistive technology, and the spread header keeps the selection bar's gaps.
 * Placements go into a space, the canvas opens it, and cards are then looked up in the layer by
 * placement id. A press made through the accessibility interface comes back through the view's
 * open callback, which records the id. Both tests run on a manual clock with reduced motion off.
 */
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCardOverlays.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "canvas/cards/SpaceSelectionBar.h"
#include "canvas/cards/SpaceSpreadOverlay.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/PressableButton.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>

using namespace quillory;

namespace {

// The id is left as SpacePlacement makes it; the tests find cards and compare opened ones by that
// id.
SpacePlacement fitCard(double x, PlacedContent content) {
    SpacePlacement p;
    p.x = x;
    p.y = 0;
    p.width = 300;
    p.height = 240;
    p.content = std::move(content);
    return p;
}

PlacedContent folderContent() {
    Folder folder;
    folder.name = QStringLiteral("Trip");
    return {folder};
}

// A canvas drawing through the card layer, recording what it opens.
struct LayerCanvas {
    test::Canvas canvas;
    SpaceCanvasCardLayer* layer;
    QList<QUuid> opened;

    LayerCanvas() {
        auto made = makeSpaceCardLayer();
        // The pointer is taken before the move below, because made gives up the layer there.
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        // Starting from the view's present callbacks keeps the others in place when the set is
        // written back.
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        // The lambda captures this, so a LayerCanvas must stay at one address while the view can
        // call it.
        callbacks.onOpen = [this](const SpacePlacement& p, const SpaceCardGeometry&) { opened.append(p.id); };
        canvas.view->setCallbacks(callbacks);
    }
    void open(const QList<SpacePlacement>& placements) {
        Space space;
        space.placements = placements;
        canvas.open(space);
    }
    QAccessibleInterface* accessible(const QUuid& id) { return QAccessible::queryAccessibleInterface(layer->card(id)); }
};

}  // namespace

class CardFitTwoTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        KitClock::setCurrent(&clock_);
        Appearance::current().setReduceMotion(false);
    }
    // The current clock is a plain pointer to a member of this object, so it is cleared before
    // that member can go away.
    void cleanup() { KitClock::setCurrent(nullptr); }

    // Assistive technology reaches a folder's open button inside its card, by name, and presses it.
    void folderOpenButtonIsANamedButton() {
        LayerCanvas c;
        const SpacePlacement folder = fitCard(0, folderContent());
        // The folder spans x 0 to 300, so a card at 400 leaves a gap of 100 and they don't
        // overlap.
        const SpacePlacement text = fitCard(400, {PlacedText{QStringLiteral("Words")}});
        c.open({folder, text});

        QAccessibleInterface* folderCard = c.accessible(folder.id);
        QVERIFY(folderCard);
        QCOMPARE(folderCard->childCount(), 1);
        QAccessibleInterface* button = folderCard->child(0);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Open folder"));
        QVERIFY(!button->state().invisible);
        QCOMPARE(button->object(), c.layer->card(folder.id)->overlays().openButton());
        QCOMPARE(button->parent()->object(), folderCard->object());
        QCOMPARE(folderCard->indexOfChild(button), 0);
        QVERIFY(!button->rect().isEmpty());
        QAccessibleActionInterface* actions = button->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        // The comparison below wants exactly one id, so a press that opened the folder twice would
        // fail too.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(c.opened, QList<QUuid>{folder.id});

        // Other cards have no such child, and a folder while an editor is open offers none.
        QCOMPARE(c.accessible(text.id)->childCount(), 0);
        // The text card's title is edited, not the folder's, so an editor elsewhere must also
        // withdraw the button.
        c.canvas.view->changeState([&](SpaceViewState& s) { s.editingTitleID = text.id; });
        test::Canvas::settle();
        QCOMPARE(folderCard->childCount(), 0);
        QVERIFY(!folderCard->child(0));
    }

    // The spread's header spaces its count, Unstack and the close button as the selection bar does.
    void spreadHeaderSpacing() {
        test::Canvas canvas;
        SpaceSpreadOverlay header(*canvas.view);
        // The header is never shown here, so it is sized explicitly before positions are read.
        header.adjustSize();
        QCOMPARE(header.layout()->spacing(), 10);
        QCOMPARE(SpaceSelectionBar::spacing, 10);
        const QLabel* count = header.findChild<QLabel*>();
        QVERIFY(count);
        // Measures the real gap, left edge minus the previous right edge: a count at x 12, 40
        // wide, needs Unstack at 62.
        QCOMPARE(header.unstackButton()->x() - (count->x() + count->width()), 10);
        QCOMPARE(header.closeButton()->x() - (header.unstackButton()->x() + header.unstackButton()->width()), 10);
    }

private:
    ManualClock clock_;
};

QUILLORY_TEST_MAIN(CardFitTwoTest)
#include "tst_card_fit_two.moc"
