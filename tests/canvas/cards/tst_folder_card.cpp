/*
 * Tests the folder card in three ways: its placement formulas as plain numbers, a live card driven
 * by flags and mouse events, and images saved from the view. The fixture sets flags on the chrome,
 * which passes them to the card, and sends mouse events to the view's viewport, from where they
 * reach the miniatures. What the card reports back lands in the fixture's two lists. Movement runs
 * on a manual clock, so after a change of flags a test advances the clock before it reads
 * positions or clicks, except under reduced motion.
 */
#include "support/TestSupport.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardClicks.h"
#include "canvas/cards/SpaceFolderCard.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>

using namespace quillory;

namespace {

// W = 300 and H = 240 are behind the expected numbers below; a change here invalidates them.
const QSizeF cardSize(300, 240);

// A plain coloured card view for a miniature.
SpaceFolderPreview preview(QSizeF size, QColor colour) {
    // Size and colour are captured by value, because the card calls this after preview() has
    // returned. Each call makes a new item.
    return {uuid::random(), size, [size, colour]() -> QGraphicsItem* {
                auto* item = new QGraphicsRectItem(QRectF(QPointF(0, 0), size));
                item->setBrush(colour);
                item->setPen(Qt::NoPen);
                return item;
            }};
}

QList<SpaceFolderPreview> previews(int count) {
    const QList<QColor> colours{QColor(0xF5, 0xD7, 0x6E), QColor(0x8E, 0xB8, 0xE5), QColor(0x9F, 0xD8, 0xB4),
                                QColor(0xE8, 0xA0, 0xA0), QColor(0xC0, 0xA8, 0xE0)};
    QList<SpaceFolderPreview> list;
    // Sizes alternate between square and wide, so neighbouring slots differ in shape; colours
    // repeat from the sixth preview on.
    for (int i = 0; i < count; ++i) list.append(preview(i % 2 ? QSizeF(240, 160) : QSizeF(200, 200), colours[i % 5]));
    return list;
}

// A folder card in its chrome on a canvas-like scene, with what its closures received.
struct FolderFixture {
    // The rect begins well above the card, which sits at the origin, since raised and spread
    // miniatures have negative y.
    QGraphicsScene scene{-200, -400, 900, 900};
    // Declared after the scene, so it is destroyed first and never outlives the scene it shows.
    QGraphicsView view{&scene};
    SpaceCard* chrome;
    SpaceFolderCard* card;
    QList<QPair<QUuid, QPointF>> dragOuts;
    QList<QUuid> opened;

    explicit FolderFixture(QList<SpaceFolderPreview> shown, std::optional<FolderGradient> gradient = std::nullopt,
                    int itemCount = 5) {
        SpacePlacement placement;
        placement.content = PlacedContent{quillory::Folder{}};
        placement.width = cardSize.width();
        placement.height = cardSize.height();
        chrome = new SpaceCard(placement, 1);
        // From here the scene owns the chrome; the fixture's pointers are for access and must not
        // be deleted.
        scene.addItem(chrome);
        SpaceFolderCard::Fields fields{QStringLiteral("Trip to Lisbon"), itemCount, std::move(shown), gradient, {}, {}};
        // Both closures hold this fixture's address, so it must not be copied or moved, and they
        // have to be set before the fields are moved into the card.
        fields.onDragOut = [this](const QUuid& id, QPointF centre) { dragOuts.append({id, centre}); };
        fields.onOpenItem = [this](const QUuid& id) { opened.append(id); };
        card = new SpaceFolderCard(std::move(fields));
        chrome->setContent(card);
        view.resize(800, 760);
        view.setSceneRect(scene.sceneRect());
        view.show();
    }
    // Builds the flags afresh, so a flag not passed as true is switched off: (true, false) also
    // ends a hover.
    void setFlags(bool focused, bool hovered) {
        SpaceCardFlags flags;
        flags.isFocused = focused;
        flags.isHovered = hovered;
        chrome->setCardFlags(flags);
    }
    // Rounds to whole pixels, so a point sent through the view can be half a point off on each
    // axis.
    QPoint at(QPointF cardPoint) const { return view.mapFromScene(card->mapToScene(cardPoint)); }
    // Delivery is synchronous: when this returns the card has handled the event, and results can
    // be checked at once. `buttons` is what is held after the event, hence none on a release.
    void send(QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
        QMouseEvent event(type, point, view.viewport()->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void press(QPointF p) { send(QEvent::MouseButtonPress, at(p), Qt::LeftButton); }
    void move(QPointF p) { send(QEvent::MouseMove, at(p), Qt::LeftButton); }
    void release(QPointF p) { send(QEvent::MouseButtonRelease, at(p), Qt::NoButton); }
    void click(QPointF p) {
        press(p);
        release(p);
    }
    // Reads the frame as it is now, so take it once the miniatures have come to rest.
    QPointF centreOf(int index) const { return card->miniatureFrame(index).center(); }
};

}  // namespace

class FolderCardTest : public QObject {
    Q_OBJECT
private slots:
    // The clock must be in place before a test builds its fixture. Fixtures are locals, so they
    // are gone when cleanup() withdraws it.
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void geometry() {
        QCOMPARE(folder_card::lip(240), 41.28);
        QCOMPARE(folder_card::rise(240, false), 21.6);
        const QRectF first = folder_card::collapsedSlot(0, cardSize, QSizeF(200, 100), false);
        QCOMPARE(first.width(), 120.0);
        QCOMPARE(first.height(), 60.0);
        // The top edge is lip less rise: 41.28 - 21.6 = 19.68. Hovered, the same slot lies at
        // -30.72, which is 50.4 higher.
        QCOMPARE(first.topLeft(), QPointF(78, 19.68));
        QVERIFY(qFuzzyCompare(folder_card::collapsedSlot(4, cardSize, QSizeF(200, 100), false).x(), 12.0));
        QVERIFY(qFuzzyCompare(folder_card::collapsedSlot(4, cardSize, QSizeF(200, 100), false).y(), -9.12));
        QVERIFY(qFuzzyCompare(folder_card::collapsedSlot(0, cardSize, QSizeF(200, 100), true).y(), -30.72));
        QVERIFY(qFuzzyCompare(folder_card::openButtonDiameter(300), 53.1));
        // In proportion to the 53.1 at width 300 this would be 26.55; narrow cards get 34 instead,
        // so the button keeps a usable size.
        QCOMPARE(folder_card::openButtonDiameter(150), 34.0);
        QCOMPARE(folder_card::itemCountText(1), QStringLiteral("1 item"));
        QCOMPARE(folder_card::itemCountText(0), QStringLiteral("0 items"));
        // The button's top edge lies 21 % down the pocket.
        const QPointF centre = folder_card::openButtonCenter(cardSize);
        QVERIFY(qFuzzyCompare(centre.y() - 53.1 / 2, 41.28 + 0.21 * (240 - 41.28)));

        // Expanded with one preview: 0.63 W wide, centred, its bottom 0.11 H above the card.
        const QRectF one = folder_card::expandedSlots({QSizeF(200, 100)}, cardSize).constFirst();
        QVERIFY(qFuzzyCompare(one.width(), 0.63 * 300));
        QVERIFY(qFuzzyCompare(one.center().x(), 150.0));
        QVERIFY(qFuzzyCompare(one.bottom(), -0.11 * 240));
        // With two, the first preview stands on the right.
        const QList<QRectF> two = folder_card::expandedSlots({QSizeF(200, 100), QSizeF(200, 100)}, cardSize);
        QVERIFY(two[0].x() > two[1].x());

        // Only drawable previews take a slot, at most five.
        QList<SpaceFolderPreview> list = previews(7);
        // A zero width makes the second preview undrawable. Six of the seven remain, the sixth is
        // cut, and the third moves up to index 1.
        list[1].size = QSizeF(0, 100);
        const QList<SpaceFolderPreview> visible = folder_card::visiblePreviews(list);
        QCOMPARE(visible.size(), 5);
        QCOMPARE(visible[1].id, list[2].id);
    }

    void followsChromeAndSlots() {
        FolderFixture f(previews(5));
        QCOMPARE(f.card->miniatureCount(), 5);
        QVERIFY(!f.card->isExpanded());
        QCOMPARE(f.card->miniature(0)->acceptedMouseButtons(), Qt::NoButton);  // collapsed: no hits
        // Same top as in geometry(), though this preview is 200 by 200 and that one 200 by 100:
        // the height does not shift the top edge.
        QVERIFY(qFuzzyCompare(f.card->miniatureFrame(0).y(), 19.68));
        QVERIFY(f.card->miniature(0)->zValue() > f.card->miniature(4)->zValue());  // the first on top

        f.setFlags(false, true);
        clock_.advance(1);
        QVERIFY(f.card->isHovering());
        QVERIFY(qFuzzyCompare(f.card->miniatureFrame(0).y(), -30.72));

        f.setFlags(true, false);
        clock_.advance(1);
        QVERIFY(f.card->isExpanded());
        QCOMPARE(f.card->miniature(0)->acceptedMouseButtons(), Qt::LeftButton);
        QList<QSizeF> sizes;
        for (const SpaceFolderPreview& p : f.card->fields().previews) sizes.append(p.size);
        const QList<QRectF> spread = folder_card::expandedSlots(sizes, cardSize);
        for (int i = 0; i < 5; ++i) {
            // qFuzzyCompare is relative and fails near zero, where an x may lie; adding 1 to both
            // sides keeps the comparison meaningful.
            QVERIFY(qFuzzyCompare(f.card->miniatureFrame(i).x() + 1, spread[i].x() + 1));
            QVERIFY(qFuzzyCompare(f.card->miniatureFrame(i).width(), spread[i].width()));
        }
    }

    void clicksAndDrags() {
        FolderFixture f(previews(3));
        // A reference into the card's own fields, so the ids compared below are the ones the card
        // works with.
        const QList<SpaceFolderPreview>& shown = f.card->fields().previews;
        f.setFlags(true, false);
        clock_.advance(1);

        // A click selects; a second click on it within the interval opens it once; a third starts over.
        f.click(f.centreOf(0));
        QCOMPARE(f.card->selectedID(), shown[0].id);
        QVERIFY(f.opened.isEmpty());
        clock_.advance(cardDoubleClickInterval() / 2);
        f.click(f.centreOf(0));
        QCOMPARE(f.opened, QList<QUuid>{shown[0].id});
        // Only 0.01 after the second click, so time alone would allow another pair; the opening
        // has used up both earlier clicks.
        clock_.advance(0.01);
        f.click(f.centreOf(0));
        QCOMPARE(f.opened.size(), 1);
        // Too late, or on another miniature, opens nothing.
        clock_.advance(cardDoubleClickInterval() + 0.1);
        f.click(f.centreOf(0));
        QCOMPARE(f.opened.size(), 1);
        // The clock stands still for these clicks and miniature 0 was clicked just before. The
        // click on 1 in between breaks the pair, since only the latest click counts.
        f.click(f.centreOf(1));
        f.click(f.centreOf(0));
        QCOMPARE(f.opened.size(), 1);

        // Under 4 points a press stays a click; beyond, it drags and reports the centre let go.
        const QPointF start = f.centreOf(1);
        f.press(start);
        f.move(start + QPointF(3, 0));
        QVERIFY(!f.card->draggingID());
        f.release(start + QPointF(3, 0));
        QVERIFY(f.dragOuts.isEmpty());
        f.press(start);
        f.move(start + QPointF(40, 0));
        QCOMPARE(f.card->draggingID(), shown[1].id);
        // The reported centre must follow the whole way from the press, 200 and 420, with the
        // distance that started the drag included.
        f.move(start + QPointF(200, 420));
        f.release(start + QPointF(200, 420));
        QCOMPARE(f.dragOuts.size(), 1);
        QCOMPARE(f.dragOuts[0].first, shown[1].id);
        // Press and release are each rounded by up to half a point, together up to 1; the extra
        // 0.01 absorbs floating-point error.
        QVERIFY(qAbs(f.dragOuts[0].second.x() - (start.x() + 200)) < 1.01);
        QVERIFY(qAbs(f.dragOuts[0].second.y() - (start.y() + 420)) < 1.01);
        QVERIFY(!f.card->draggingID());
        QVERIFY(qFuzzyCompare(f.centreOf(1).x(), start.x()));  // back in its slot

        // Collapsing clears the selection; under reduced motion the miniatures are back at once.
        Appearance::current().setReduceMotion(true);
        f.setFlags(false, false);
        QVERIFY(!f.card->selectedID());
        QVERIFY(qFuzzyCompare(f.card->miniatureFrame(0).y(), 19.68));
        Appearance::current().setReduceMotion(false);
    }

    // Checks only that each image was written, not what it shows. The item counts differ from the
    // number of previews: 12 with five miniatures, and 1 with four for the singular text.
    void grabs() {
        FolderFixture plain(previews(5), std::nullopt, 12);
        plain.chrome->setPos(140, 60);
        clock_.advance(1);
        QVERIFY(QFile::exists(test::saveGrab(plain.view, QStringLiteral("folder-card-collapsed"))));
        plain.setFlags(false, true);
        clock_.advance(1);
        QVERIFY(QFile::exists(test::saveGrab(plain.view, QStringLiteral("folder-card-hovered"))));

        FolderFixture coloured(previews(4), FolderGradient::presets().value(2), 1);
        coloured.chrome->setPos(140, 60);
        coloured.setFlags(true, false);
        clock_.advance(1);
        QVERIFY(QFile::exists(test::saveGrab(coloured.view, QStringLiteral("folder-card-expanded"))));
    }

private:
    // Keeps its time from one test to the next, so tests rely on time passed, not on absolute
    // values.
    ManualClock clock_;
};

QUILLORY_TEST_MAIN(FolderCardTest)
#include "tst_folder_card.moc"
