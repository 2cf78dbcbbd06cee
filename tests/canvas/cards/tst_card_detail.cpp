#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardFillBatch.h"
#include "canvas/cards/SpaceCardHover.h"
#include "canvas/cards/SpaceCardOverlays.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceCardViewLook.h"
#include "canvas/cards/SpaceResizeHandle.h"
#include "canvas/cards/SpaceNoteCard.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

using namespace quillory;

namespace {

SpacePlacement noteCard(const QUuid& noteID, double x, double y) {
    SpacePlacement placement;
    placement.content = PlacedContent{PlacedNote{noteID, NoteCardStyle::document}};
    placement.x = x;
    placement.y = y;
    placement.width = 240;
    placement.height = 160;
    return placement;
}

// A canvas of note cards drawn by the real card layer, their notes held here.
struct NoteCanvas {
    test::Canvas canvas{{900, 600}};
    SpaceCanvasCardLayer* layer;
    QHash<QUuid, Note> notes;
    QList<SpaceFrames> frames;

    NoteCanvas() {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.cardTitle = [this](const SpacePlacement& p) { return title(p); };
        callbacks.cardContent = test::noteCardContents(notes);
        callbacks.onUpdateFrames = [this](const SpaceFrames& f) { frames.append(f); };
        canvas.view->setCallbacks(callbacks);
    }
    QString title(const SpacePlacement& p) const {
        const auto* placed = p.content.as<PlacedNote>();
        return placed && notes.contains(placed->id) ? notes.value(placed->id).document.title().value_or(QString())
                                                    : QString();
    }
    // `count` note cards in rows of 10, 280 × 200 apart, their notes `markdown` with "%1" the card's number.
    QList<SpacePlacement> makeCards(int count, const QString& markdown) {
        QList<SpacePlacement> placements;
        for (int i = 0; i < count; ++i) {
            const Note note{uuid::random(), NoteMarkdown::parse(markdown.arg(i))};
            notes.insert(note.id, note);
            placements.append(noteCard(note.id, (i % 10) * 280, (i / 10) * 200));
        }
        return placements;
    }
    // Such cards on the canvas.
    QList<SpacePlacement> open(int count) {
        const QList<SpacePlacement> placements =
            makeCards(count, QStringLiteral("# Card %1\n\nSome words of card %1 that run over a line or two."));
        Space space;
        space.placements = placements;
        canvas.open(space);
        return placements;
    }
    // Inputs of a ready, visible level of `placements`.
    static SpaceViewInputs readyInputs(const QList<SpacePlacement>& placements) {
        SpaceViewInputs inputs;
        inputs.space.placements = placements;
        inputs.isReady = true;
        inputs.isVisible = true;
        return inputs;
    }
    SpaceView& view() { return *canvas.view; }
    void zoom(QPointF centre, double scale) {
        view().applyCameraViewport({centre.x(), centre.y(), scale});
        view().settleZoomNow();
        test::Canvas::settle();
    }
    QImage grab() { return canvas.grab(); }
    // A real press at `start`, moves down and a release `pixels` below it, with the frames
    // reported from then on.
    void dragDown(QPoint start, int pixels) {
        QWidget* viewport = view().viewport();
        frames.clear();
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(0, 10));
        QTest::mouseMove(viewport, start + QPoint(0, pixels));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(0, pixels));
    }
    // The card's rectangle on screen, with a margin of `around` pixels.
    QRect onScreen(const QUuid& id, int around = 4) {
        const SpaceCardView* card = layer->card(id);
        const QRectF scene = card->mapRectToScene(QRectF(0, 0, card->shown().displayed.width,
                                                         card->shown().displayed.height));
        return view().mapFromScene(scene).boundingRect().adjusted(-around, -around, around, around);
    }
};

int differingPixels(const QImage& a, const QImage& b, const QRect& area) {
    int count = 0;
    const QRect inside = area.intersected(a.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++count;
    return count;
}

// What a card view was handed, in the parts a pass decides.
QString shownOf(const SpaceCardView& card) {
    const SpaceCardView::Shown& s = card.shown();
    return QStringLiteral("%1 %2,%3 %4x%5 z%6 %7 sel%8")
        .arg(s.title)
        .arg(s.displayed.x)
        .arg(s.displayed.y)
        .arg(s.displayed.width)
        .arg(s.displayed.height)
        .arg(card.zValue())
        .arg(card.pos().x() + card.pos().y())
        .arg(s.look.flags.isSelected);
}

}  // namespace

class CardDetailTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::installTimeAndHaptics(clock_, haptics_, true); }
    void cleanup() { test::removeTimeAndHaptics(); }

    void detailLevels() {
        QCOMPARE(cardDetail(1.0), SpaceCardDetail::full);
        QCOMPARE(cardDetail(0.5), SpaceCardDetail::full);
        QCOMPARE(cardDetail(0.25), SpaceCardDetail::picture);
        QCOMPARE(cardDetail(0.1), SpaceCardDetail::fill);
    }

    // At every level of detail the selection ring and the drop-target ring still show.
    void detailKeepsSelectionAndDropRing_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("fill") << 0.1;
        QTest::newRow("picture") << 0.25;
        QTest::newRow("full") << 1.0;
    }
    void detailKeepsSelectionAndDropRing() {
        QFETCH(double, scale);
        NoteCanvas c;
        const QList<SpacePlacement> cards = c.open(20);
        c.zoom(QPointF(cards[11].x + 120, cards[11].y + 80), scale);
        const QUuid selected = cards[11].id, target = cards[12].id;
        const QImage plain = c.grab();
        QVERIFY(c.view().viewport()->rect().contains(c.onScreen(target)));

        // The ring shows once more than one card is selected.
        c.view().changeState([&](SpaceViewState& s) { s.selectedIDs = {selected, cards[19].id}; });
        test::Canvas::settle();
        const QImage withSelection = c.grab();
        // A ring 2 pixels wide all round the card.
        const QRect ring = c.onScreen(selected);
        QVERIFY2(differingPixels(plain, withSelection, ring) > ring.width() + ring.height(),
                 qPrintable(QString::number(differingPixels(plain, withSelection, ring))));
        QCOMPARE(differingPixels(plain, withSelection, c.onScreen(cards[0].id, 0)), 0);

        c.view().changeState([&](SpaceViewState& s) {
            s.selectedIDs.clear();
            s.dropTargetID = target;
        });
        test::Canvas::settle();
        const QImage withDropTarget = c.grab();
        const QRect dropRing = c.onScreen(target);
        QVERIFY(differingPixels(plain, withDropTarget, dropRing) > dropRing.width() + dropRing.height());
    }

    // At the fill level the quiet cards are drawn together by one item, from a picture it keeps.
    // The picture is made again when a card moves, comes or goes or the appearance changes, and
    // the pointer still reaches each card: a click focuses it (its outline shows) and a drag
    // moves it.
    void fillLevelDrawsQuietCardsTogether() {
        NoteCanvas c;
        QList<SpacePlacement> cards = c.open(20);
        c.zoom(QPointF(cards[11].x + 120, cards[11].y + 80), 0.1);
        const QUuid id = cards[11].id;
        QVERIFY(c.layer->card(id)->chrome().isBatched());
        QVERIFY(!c.layer->card(id)->chrome().isVisible());
        const QRect place = c.onScreen(id, 0);
        const QImage shown = c.grab();
        const auto* batch = SpaceCardFillBatch::forScene(c.view().scene());
        QVERIFY(batch);
        const int made = batch->picturesMade();
        QCOMPARE(c.grab(), shown);
        QCOMPARE(batch->picturesMade(), made);  // the same frame: the same picture

        // Gone, moved, back, in another appearance: the frame follows each change.
        const auto area = [](const QRect& r) { return r.width() * r.height(); };
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements.removeAt(11); });
        const QImage without = c.grab();
        QVERIFY(differingPixels(shown, without, place) > area(place) / 2);
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements.insert(11, cards[11]); });
        QVERIFY(c.layer->card(id)->chrome().isBatched());
        QCOMPARE(c.grab(), shown);
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements[11].y += 1000; });
        const QImage moved = c.grab();
        QVERIFY(differingPixels(shown, moved, place) > area(place) / 2);
        QCOMPARE(differingPixels(without, moved, place), 0);
        QVERIFY(differingPixels(shown, moved, c.onScreen(id, 0)) > area(place) / 2);
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements[11] = cards[11]; });
        QCOMPARE(c.grab(), shown);
        Appearance::current().setDarkOverride(true);
        test::Canvas::settle();
        const QImage dark = c.grab();
        Appearance::current().setDarkOverride(std::nullopt);
        test::Canvas::settle();
        QVERIFY(differingPixels(shown, dark, place) > area(place) / 2);
        QCOMPARE(c.grab(), shown);

        // A click reaches the card under the pointer and it draws its focused outline itself.
        QWidget* viewport = c.view().viewport();
        const QPoint centre = place.center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
        test::Canvas::settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(id));
        QVERIFY(!c.layer->card(id)->chrome().isBatched());
        const QImage focused = c.grab();
        QVERIFY(differingPixels(shown, focused, c.onScreen(id)) > place.width() + place.height());
        QCOMPARE(differingPixels(shown, focused, c.onScreen(cards[0].id, 0)), 0);

        // A drag moves a quiet card, below the last row.
        const QUuid other = cards[13].id;
        QVERIFY(c.layer->card(other)->chrome().isBatched());
        const QPoint start = c.onScreen(other, 0).center();
        c.dragDown(start, 30);
        QCOMPARE(c.frames.size(), 1);
        QCOMPARE(c.frames[0].value(other).x, cards[13].x);
        QCOMPARE(c.frames[0].value(other).y, cards[13].y + 300);
    }

    // A card taking another look in place at the fill level shows it in the next frame, and a zoom
    // settling within the level draws the fills again at its scale: each frame is the one a fresh
    // canvas shows there.
    void zoomWithinTheFillLevelDrawsAsAFreshCanvas_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("in") << 0.08 << 0.12;
        QTest::newRow("out") << 0.12 << 0.06;
        QTest::newRow("a little") << 0.1 << 0.11;
    }
    void zoomWithinTheFillLevelDrawsAsAFreshCanvas() {
        QFETCH(double, from);
        QFETCH(double, to);
        NoteCanvas c;
        QList<SpacePlacement> cards = c.open(100);
        const QPointF centre(cards[55].x + 120, cards[55].y + 80);
        c.zoom(centre, from);
        const QUuid id = cards[55].id;
        QVERIFY(c.layer->card(id)->chrome().isBatched());
        const auto* batch = SpaceCardFillBatch::forScene(c.view().scene());
        QVERIFY(batch);
        // A sticky's fill on the same rectangle, drawn in the picture.
        cards[55].content = PlacedContent{PlacedNote{cards[55].content.as<PlacedNote>()->id, NoteCardStyle::sticky}};
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements[55] = cards[55]; });
        QVERIFY(c.layer->card(id)->chrome().isBatched());
        const auto freshGrab = [&](const QList<SpacePlacement>& placements, double scale) {
            NoteCanvas fresh;
            fresh.notes = c.notes;
            Space space;
            space.placements = placements;
            fresh.canvas.open(space);
            fresh.zoom(centre, scale);
            return fresh.grab();
        };
        QCOMPARE(c.grab(), freshGrab(cards, from));
        const int made = batch->picturesMade();
        c.zoom(centre, to);
        QVERIFY(c.layer->card(id)->chrome().isBatched());
        const QImage zoomed = c.grab();
        QVERIFY(batch->picturesMade() > made);
        QCOMPARE(zoomed, freshGrab(cards, to));
        // The restyled card is in the frame, and looks unlike the card it was.
        QList<SpacePlacement> plain = cards;
        plain[55].content = PlacedContent{PlacedNote{cards[55].content.as<PlacedNote>()->id, NoteCardStyle::document}};
        QVERIFY(differingPixels(zoomed, freshGrab(plain, to), c.onScreen(id, 0)) > 0);
    }

    // A sleeping card wakes for the pointer before the view looks under it: a click with no move
    // before it reaches the card, a card woken near the pointer draws nothing of its own, and a
    // card that had the keys once does not take them back when it wakes.
    void sleepingCardsWakeForThePointer() {
        NoteCanvas c;
        const QList<SpacePlacement> cards = c.open(100);
        c.zoom(QPointF(cards[55].x + 120, cards[55].y + 80), 0.1);
        QWidget* viewport = c.view().viewport();
        const QUuid id = cards[55].id, other = cards[33].id;
        SpaceCardView& card = *c.layer->card(id);
        QVERIFY(card.isAsleep());
        QVERIFY(!card.isVisible());
        const QImage plain = c.grab();

        // Between two cards, near both: they wake and look as they did.
        const QRect place = c.onScreen(id, 0);
        QTest::mouseMove(viewport, QPoint(place.right() + 2, place.center().y()));
        test::Canvas::settle();
        QVERIFY(!card.isAsleep());
        QVERIFY(card.chrome().isBatched());
        QCOMPARE(c.grab(), plain);

        const auto settle = [&] {
            test::Canvas::settle();
            clock_.advance(SpaceCardHover::exitDelay + 1);
            test::Canvas::settle();
        };
        // A click on another sleeping card, the pointer not moved there first.
        QVERIFY(c.layer->card(other)->isAsleep());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, c.onScreen(other, 0).center());
        settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(other));
        QVERIFY(c.layer->card(other)->hasFocus());

        // Clicked away, it goes back to sleep; woken again, the keys stay where they went.
        const QPoint empty = c.onScreen(cards[0].id, 0).topLeft() - QPoint(30, 30);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
        settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::nullopt);
        QVERIFY(c.layer->card(other)->isAsleep());
        const QRect near = c.onScreen(other, 0);
        QTest::mouseMove(viewport, QPoint(near.right() + 2, near.center().y()));
        settle();
        QVERIFY(!c.layer->card(other)->isAsleep());
        QCOMPARE(c.view().state().focusedPlacementID, std::nullopt);
        QVERIFY(!c.layer->card(other)->hasFocus());
        QCOMPARE(c.grab(), plain);
    }

    // At the fill level the quiet cards sleep, hidden from the scene's look-ups, and wake under the
    // pointer: hover, clicks and drags still reach the card under it on either side of the level,
    // also one moved on the other side.
    void pointerFindsCardsAcrossTheFillLevel_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("fill to full") << 0.1 << 1.0;
        QTest::newRow("full to fill") << 1.0 << 0.1;
        QTest::newRow("picture to fill") << 0.3 << 0.1;
        QTest::newRow("fill to picture") << 0.1 << 0.3;
    }
    void pointerFindsCardsAcrossTheFillLevel() {
        QFETCH(double, from);
        QFETCH(double, to);
        NoteCanvas c;
        const QList<SpacePlacement> cards = c.open(100);
        const QPointF centre(cards[55].x + 120, cards[55].y + 80);
        c.zoom(centre, from);
        const auto fill = [](double scale) { return scale < cardFillBelowScale; };
        QCOMPARE(c.layer->card(cards[56].id)->isAsleep(), fill(from));
        // A card moved before the switch is found in its new place after it.
        const QUuid moved = cards[44].id;
        c.canvas.change([&](SpaceViewInputs& in) {
            in.space.placements[44].x = cards[55].x;
            in.space.placements[44].y = cards[55].y;
            in.space.placements.removeAt(55);
        });
        c.zoom(centre, to);
        QCOMPARE(c.layer->card(cards[56].id)->isAsleep(), fill(to));

        QWidget* viewport = c.view().viewport();
        const QUuid hovered = cards[56].id;
        QTest::mouseMove(viewport, QPoint(1, 1));  // a move to where the pointer already is goes nowhere
        QTest::mouseMove(viewport, c.onScreen(hovered, 0).center());
        test::Canvas::settle();
        QVERIFY(c.layer->card(hovered)->chrome().isHovered());
        QVERIFY(!c.layer->card(moved)->chrome().isHovered());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, c.onScreen(moved, 0).center());
        test::Canvas::settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(moved));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, c.onScreen(hovered, 0).center());
        test::Canvas::settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(hovered));

        const QUuid dragged = cards[66].id;
        const QPoint start = c.onScreen(dragged, 0).center();
        c.dragDown(start, 30);
        QCOMPARE(c.frames.size(), 1);
        QCOMPARE(c.frames[0].value(dragged).x, cards[66].x);
        // The card lands below its place, short of the card under it.
        QVERIFY(c.frames[0].value(dragged).y > cards[66].y + 20 / to);
        QVERIFY(!c.frames[0].contains(cards[67].id));
    }

    // A card dropped at the fill level is drawn again only where it was and where it lands: the
    // frame then shows it in its new place, nothing in its old one, overlapping cards in their
    // stacking order, and equals a whole new picture and a fresh canvas pixel for pixel.
    void droppedCardRedrawsItsPlacesOnly() {
        NoteCanvas c;
        QList<SpacePlacement> cards = c.open(30);
        // A translucent sticky over a white card: drawn in the wrong order, their overlap changes.
        cards[12].x = cards[11].x + 120;
        cards[12].content = PlacedContent{PlacedNote{cards[12].content.as<PlacedNote>()->id, NoteCardStyle::sticky}};
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements = cards; });
        c.zoom(QPointF(cards[11].x + 120, cards[11].y + 80), 0.1);
        const QUuid dropped = cards[1].id;
        QVERIFY(c.layer->card(dropped)->chrome().isBatched());
        const QRect from = c.onScreen(dropped, 0);
        const QImage before = c.grab();
        const auto* batch = SpaceCardFillBatch::forScene(c.view().scene());
        QVERIFY(batch);
        const int made = batch->picturesMade(), patched = batch->picturesPatched();

        // A real drag 30 pixels down, onto both overlapping cards and under them; the window then
        // takes the new frame into its space, and the pointer and the selection go elsewhere.
        QWidget* viewport = c.view().viewport();
        const QPoint start = from.center();
        c.dragDown(start, 30);
        QCOMPARE(c.frames.size(), 1);
        cards[1].y = c.frames[0].value(dropped).y;
        QVERIFY(cards[1].y >= 200);  // onto the second row, wherever guides put it
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements[1].y = cards[1].y; });
        QTest::mouseMove(viewport, QPoint(viewport->width() - 2, viewport->height() - 2));
        c.view().changeState([](SpaceViewState& s) {
            s.selectedIDs.clear();
            s.focusedPlacementID.reset();
        });
        // The drop's settling animation runs its course.
        for (int f = 0; f < 60; ++f) {
            clock_.advance(1.0 / 60);
            c.canvas.frames.frame(clock_.seconds());
        }
        test::Canvas::settle();
        QVERIFY(c.layer->card(dropped)->chrome().isBatched());
        const QImage after = c.grab();
        QCOMPARE(batch->picturesMade(), made);
        QVERIFY(batch->picturesPatched() > patched);

        const QRect to = c.onScreen(dropped, 0);
        QVERIFY(!from.intersects(to));
        const auto area = [](const QRect& r) { return r.width() * r.height(); };
        QVERIFY(differingPixels(before, after, from) > area(from) / 2);
        QVERIFY(differingPixels(before, after, to) > area(to) / 4);
        // Nothing is left where the card was: its white fill is gone from every pixel.
        const QRgb fill = before.pixel(from.center());
        const QRect inside = from.adjusted(2, 2, -2, -2);
        int left = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) left += after.pixel(x, y) == fill;
        QCOMPARE(left, 0);

        // A whole new picture of the same canvas gives the same frame.
        Appearance::current().setDarkOverride(true);
        test::Canvas::settle();
        (void)c.grab();
        Appearance::current().setDarkOverride(std::nullopt);
        test::Canvas::settle();
        QCOMPARE(batch->picturesMade(), made + 2);
        QCOMPARE(differingPixels(c.grab(), after, after.rect()), 0);

        // So does a fresh canvas of the space as it now is; the same canvas with the card back
        // where it was gives the first frame again.
        NoteCanvas fresh;
        fresh.notes = c.notes;
        Space space;
        space.placements = cards;
        fresh.canvas.open(space);
        fresh.zoom(QPointF(cards[11].x + 120, cards[11].y + 80), 0.1);
        QCOMPARE(differingPixels(fresh.grab(), after, after.rect()), 0);
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements[1].y = 0; });
        QCOMPARE(differingPixels(c.grab(), before, before.rect()), 0);
    }

    // Below a legible size a card draws a picture of its content, made once for its size class
    // and made again when the card's size changes; the picture looks like the card.
    void pictureIsKeptUntilTheCardChanges() {
        QGraphicsScene scene;
        auto* card = new SpaceNoteCard(Note{uuid::random(), NoteMarkdown::parse(QStringLiteral(
                                                                "# Plan\n\nThe words under the title."))},
                                       NoteCardStyle::document, {}, nullptr);
        card->resize(240, 160);
        scene.addItem(card);
        const auto render = [&](double scale) {
            QImage image((QSizeF(240, 160) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            scene.render(&painter, QRectF(image.rect()), QRectF(0, 0, 240, 160));
            return image;
        };
        const QImage first = render(0.3);
        QCOMPARE(card->picturesMade(), 1);
        QCOMPARE(render(0.3), first);
        render(0.35);  // the same size class
        QCOMPARE(card->picturesMade(), 1);
        card->resize(240, 200);
        render(0.3);
        QCOMPARE(card->picturesMade(), 2);
        render(1.0);  // drawn live
        QCOMPARE(card->picturesMade(), 2);

        // The picture shows what the live card shows: dark text where the title is.
        const QImage picture = render(0.4);
        int dark = 0;
        for (int y = 0; y < picture.height() / 3; ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 160) ++dark;
        QVERIFY(dark > 5);
        const QImage tiny = render(0.1);  // only the chrome's fill: nothing of the content
        for (int y = 0; y < tiny.height(); ++y)
            for (int x = 0; x < tiny.width(); ++x) QCOMPARE(tiny.pixel(x, y), QColor(Qt::white).rgb());

        // A new appearance makes the pictures of every note card again, also of those made or
        // gone since.
        const auto another = [&] {
            auto* made = new SpaceNoteCard(Note{uuid::random(), NoteMarkdown::parse(QStringLiteral("# More"))},
                                           NoteCardStyle::document, {}, nullptr);
            made->resize(240, 160);
            scene.addItem(made);
            return made;
        };
        SpaceNoteCard* second = another();
        delete another();
        SpaceNoteCard* third = another();
        render(0.3);
        const QList<int> made{card->picturesMade(), second->picturesMade(), third->picturesMade()};
        render(0.3);
        QCOMPARE((QList<int>{card->picturesMade(), second->picturesMade(), third->picturesMade()}), made);
        Appearance::current().setDarkOverride(true);
        render(0.3);
        Appearance::current().setDarkOverride(std::nullopt);
        QCOMPARE((QList<int>{card->picturesMade(), second->picturesMade(), third->picturesMade()}),
                 (QList<int>{made[0] + 1, made[1] + 1, made[2] + 1}));
    }

    // The pass that hands only the changed cards what they show leaves every card as a whole
    // pass over a fresh canvas would: after moves, edits, adds, removes and a new title.
    void incrementalPassMatchesAWholePass() {
        NoteCanvas c;
        QList<SpacePlacement> cards = c.open(30);
        const auto change = [&](const std::function<void(QList<SpacePlacement>&)>& edit) {
            c.canvas.change([&](SpaceViewInputs& in) { edit(in.space.placements); });
            cards = c.view().inputs().space.placements;
        };
        const auto compareWithFresh = [&] {
            NoteCanvas fresh;
            fresh.notes = c.notes;
            Space space;
            space.placements = cards;
            fresh.canvas.open(space);
            QCOMPARE(c.layer->cards().size(), fresh.layer->cards().size());
            for (const SpacePlacement& p : cards) {
                QVERIFY(c.layer->card(p.id));
                QCOMPARE(shownOf(*c.layer->card(p.id)), shownOf(*fresh.layer->card(p.id)));
            }
        };
        change([](QList<SpacePlacement>& p) { p[7].x += 500; });  // a drop
        QVERIFY(c.layer->card(cards[7].id)->shown().placement == cards[7]);
        compareWithFresh();
        change([](QList<SpacePlacement>& p) {
            p[3].width = 300;  // a resize and a second drop in one change
            p[20].y -= 90;
        });
        compareWithFresh();
        const Note added{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Added"))};
        c.notes.insert(added.id, added);
        change([&](QList<SpacePlacement>& p) { p.append(noteCard(added.id, 50, 900)); });
        QVERIFY(c.layer->card(cards.last().id));
        compareWithFresh();
        const QUuid removed = cards[5].id;
        change([](QList<SpacePlacement>& p) { p.removeAt(5); });
        QVERIFY(!c.layer->card(removed));
        compareWithFresh();
        change([](QList<SpacePlacement>& p) { std::swap(p[0], p[1]); });  // the stacking order
        compareWithFresh();

        // A note edited: the library hands new callbacks, and the card reads its title again.
        const QUuid edited = cards[2].content.as<PlacedNote>()->id;
        c.notes[edited].document = NoteMarkdown::parse(QStringLiteral("# Renamed"));
        c.view().setCallbacks(c.view().callbacks(), true);
        QCOMPARE(c.layer->card(cards[2].id)->shown().title, QStringLiteral("Renamed"));
        compareWithFresh();
    }

    // A zoom settled by the user's Ctrl+wheel reaches every card without a whole pass: each card
    // then shows what a fresh canvas at that zoom shows (lines, rings, shadows, resize zones, bounds
    // and pixels), through class changes of the bounds and the low zooms that draw fills alone.
    void settledZoomMatchesAWholePass_data() {
        QTest::addColumn<QList<int>>("notches");  // wheel steps in, one settle after each
        QTest::newRow("in a little") << QList<int>{1};
        QTest::newRow("out past an eighth") << QList<int>{-12};
        QTest::newRow("out, then far in") << QList<int>{-6, 14};
        QTest::newRow("in and out again") << QList<int>{5, -3, -4};
        QTest::newRow("within the fill level") << QList<int>{-12, -2, 1};
    }
    void settledZoomMatchesAWholePass() {
        QFETCH(QList<int>, notches);
        NoteCanvas c;
        const QList<SpacePlacement> cards = c.open(40);
        const QList<SpacePlacement> given = c.view().inputs().space.placements;
        const QPointF centre(1200, 500);
        c.zoom(centre, 0.5);
        // Two selected cards show the ring and the focused one its resize zones.
        const auto decorate = [&](SpaceView& view) {
            view.changeState([&](SpaceViewState& s) {
                s.selectedIDs = {cards[3].id, cards[4].id};
                s.focusedPlacementID = cards[4].id;
            });
            test::Canvas::settle();
        };
        decorate(c.view());
        // The wheel reaches the window first, as it does on screen.
        c.view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.view().window()));
        QWindow* window = c.view().window()->windowHandle();
        const QPointF at = c.view().viewport()->mapTo(c.view().window(), QPoint(450, 300));
        for (const int steps : notches) {
            const double before = c.view().state().zoom.scale;
            for (int i = 0; i < std::abs(steps); ++i) {
                QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, steps > 0 ? 120 : -120),
                                  Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(window, &wheel);
                for (int f = 0; f < 30; ++f) {
                    clock_.advance(1.0 / 60);
                    c.canvas.frames.frame(clock_.seconds());
                }
            }
            clock_.advance(1);
            test::Canvas::settle();
            const double after = c.view().state().zoom.scale;
            QVERIFY(steps > 0 ? after > before : after < before);
        }
        // The settles read the level's placements in place: a copy of 10,000 would cost a frame.
        QVERIFY(c.view().inputs().space.placements.isSharedWith(given));
        const double zoom = c.view().state().zoom.scale;
        // The same place on both canvases; the zoom stays as it settled.
        c.view().applyCameraViewport({centre.x(), centre.y(), zoom});
        c.view().settleZoomNow();
        test::Canvas::settle();
        QCOMPARE(c.view().state().zoom.scale, zoom);

        NoteCanvas fresh;
        fresh.notes = c.notes;
        Space space;
        space.placements = cards;
        fresh.canvas.open(space);
        fresh.zoom(centre, zoom);
        decorate(fresh.view());
        // A drag reaching a card after the zoom rings it at the settled zoom.
        for (SpaceView* view : {&c.view(), &fresh.view()}) {
            view->changeState([&](SpaceViewState& s) { s.dropTargetID = cards[12].id; });
            test::Canvas::settle();
        }
        for (const SpacePlacement& p : cards) {
            const SpaceCardView* card = c.layer->card(p.id);
            const SpaceCardView* other = fresh.layer->card(p.id);
            QVERIFY(card && other);
            QCOMPARE(card->zoomScale(), zoom);
            QCOMPARE(card->chrome().zoomScale(), zoom);
            QCOMPARE(card->chrome().boundingRect(), other->chrome().boundingRect());
            QCOMPARE(card->chrome().shownLook().outlineWidth, other->chrome().shownLook().outlineWidth);
            QCOMPARE(card->chrome().shownLook().shadow.radius, other->chrome().shownLook().shadow.radius);
            QCOMPARE(bool(card->overlays().cornerZone()), bool(other->overlays().cornerZone()));
            if (card->overlays().cornerZone() && card->overlays().cornerZone()->isVisible())
                QCOMPARE(card->overlays().cornerZone()->side(), other->overlays().cornerZone()->side());
        }
        QVERIFY(c.layer->card(cards[4].id)->overlays().cornerZone()->isVisible());
        QCOMPARE(c.layer->card(cards[4].id)->overlays().cornerZone()->side(), SpaceResizeHandle::screenSide / zoom);
        // The window shows the selection bar over the canvas too: the fresh one's has come in.
        clock_.advance(1);
        test::Canvas::settle();
        const QImage shown = c.grab();
        const QImage expected = fresh.grab();
        QCOMPARE(differingPixels(shown, expected, shown.rect()), 0);
    }

    // Closing a level takes every card out of the scene, including the card the pointer holds
    // and the card with the keys, and leaves the scene with what it held before the cards came.
    void closingALevelTakesEveryCard_data() {
        QTest::addColumn<bool>("pressed");  // a card is held by the pointer when the level goes
        QTest::addColumn<bool>("focused");  // a card has the keys
        QTest::newRow("at rest") << false << false;
        QTest::newRow("a card pressed") << true << false;
        QTest::newRow("a card focused") << false << true;
        QTest::newRow("both") << true << true;
    }
    void closingALevelTakesEveryCard() {
        QFETCH(bool, pressed);
        QFETCH(bool, focused);
        NoteCanvas c;
        // The canvas's one fill batch comes with its first card and stays.
        const auto itemsBesideTheBatch = [&] {
            return int(std::ranges::count_if(c.view().scene()->items(), [](QGraphicsItem* item) {
                return !dynamic_cast<SpaceCardFillBatch*>(item);
            }));
        };
        const int before = itemsBesideTheBatch();
        const QList<SpacePlacement> cards = c.open(60);
        c.zoom(QPointF(1200, 500), 0.5);
        c.view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.view().window()));
        if (focused) {
            c.view().changeState([&](SpaceViewState& s) { s.focusedPlacementID = cards[11].id; });
            test::Canvas::settle();
            QVERIFY(c.layer->card(cards[11].id)->hasFocus());
        }
        if (pressed) {
            const QPoint at = c.onScreen(cards[12].id, -20).center();
            QTest::mousePress(c.view().viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(c.view().scene()->mouseGrabberItem(), c.layer->card(cards[12].id));
            QVERIFY(c.view().state().isCardInteracting);
        }
        c.canvas.change([](SpaceViewInputs& in) { in.space.placements.clear(); });
        // A held card goes once its event is over, as the event loop's deferred deletes run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(c.layer->cards().isEmpty());
        if (pressed) QVERIFY(!c.view().state().isCardInteracting);
        QVERIFY(!c.view().scene()->mouseGrabberItem());
        for (QGraphicsItem* item : c.view().scene()->items()) QVERIFY(!dynamic_cast<SpaceCardView*>(item));
        QCOMPARE(itemsBesideTheBatch(), before);
        // The canvas goes on: a new level's cards come and take clicks.
        const QList<SpacePlacement> next = c.open(5);
        QCOMPARE(c.layer->cards().size(), 5);
        const QPoint at = c.onScreen(next[2].id, -20).center();
        QTest::mouseClick(c.view().viewport(), Qt::LeftButton, {}, at);
        test::Canvas::settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::optional(next[2].id));
    }

    // A large level is built a slice at a time, the cards in view first. It ends with every card
    // in its stacking order, as a whole pass over the final inputs would, and a change made while
    // cards are still being built (a move of a card not built yet, a removal, a new card, a new
    // order) is not lost.
    void progressiveBuildingEndsWithEveryCard_data() {
        QTest::addColumn<bool>("changeMidway");
        QTest::newRow("left alone") << false;
        QTest::newRow("changed while building") << true;
    }
    void progressiveBuildingEndsWithEveryCard() {
        QFETCH(bool, changeMidway);
        NoteCanvas c;
        c.layer->setBuildSlice(6);
        QList<SpacePlacement> cards = c.makeCards(50, QStringLiteral("# Card %1\n\nWords."));
        SpaceViewInputs inputs = NoteCanvas::readyInputs(cards);
        inputs.space.viewport = SpaceViewport{1400, 500, 0.5};
        c.view().setInputs(inputs);
        // Views come for the cards in reach once the view is where the space is shown.
        for (int i = 0; i < 100 && c.view().state().restoredSpaceID != inputs.space.id; ++i)
            QCoreApplication::processEvents();
        QVERIFY(c.view().state().restoredSpaceID == inputs.space.id);
        QVERIFY(c.layer->isBuilding());
        QVERIFY(c.layer->cards().size() < cards.size());
        if (changeMidway) {
            qsizetype notBuilt = cards.size() - 1;
            while (notBuilt > 3 && c.layer->card(cards[notBuilt].id)) --notBuilt;
            QVERIFY(!c.layer->card(cards[notBuilt].id));
            const Note added{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Added"))};
            c.notes.insert(added.id, added);
            inputs.space.placements[notBuilt].x += 130;          // not built yet
            inputs.space.placements.removeAt(3);                  // built
            inputs.space.placements.append(noteCard(added.id, 40, 1100));
            std::swap(inputs.space.placements[20], inputs.space.placements[21]);
            c.view().setInputs(inputs);
            QVERIFY(c.layer->isBuilding());
            cards = inputs.space.placements;
        }
        for (int i = 0; i < 100 && c.layer->isBuilding(); ++i) QCoreApplication::processEvents();
        QVERIFY(!c.layer->isBuilding());

        NoteCanvas fresh;
        fresh.notes = c.notes;
        fresh.canvas.open(inputs.space);
        QCOMPARE(c.layer->cards().size(), cards.size());
        QCOMPARE(fresh.layer->cards().size(), cards.size());
        for (const SpacePlacement& p : cards) {
            QVERIFY(c.layer->card(p.id));
            QCOMPARE(shownOf(*c.layer->card(p.id)), shownOf(*fresh.layer->card(p.id)));
        }
    }

    // The first slice is of cards in view.
    void theCardsInViewComeFirst() {
        NoteCanvas c;
        c.layer->setBuildSlice(4);
        const QList<SpacePlacement> cards = c.makeCards(100, QStringLiteral("# Card %1"));
        SpaceViewInputs inputs = NoteCanvas::readyInputs(cards);
        c.view().setInputs(inputs);
        QTRY_VERIFY(c.view().state().restoredSpaceID == inputs.space.id);
        for (int i = 0; i < 100 && c.layer->isBuilding(); ++i) QCoreApplication::processEvents();
        QCOMPARE(c.layer->cards().size(), cards.size());  // all of them in view
        // At actual size over the last rows: only cards of the bottom rows are in view.
        c.zoom(QPointF(1400, 1700), 1.0);
        // Once the canvas has its place, a new set of cards replaces these: its first slice lies in view.
        QList<SpacePlacement> next;
        for (const SpacePlacement& p : cards) {
            SpacePlacement copy = p;
            copy.id = uuid::random();
            next.append(copy);
        }
        c.canvas.view->setInputs([&] {
            SpaceViewInputs in = c.view().inputs();
            in.space.placements = next;
            return in;
        }());
        // A slice also ends when its time is up, so a busy machine may build fewer than four.
        QVERIFY(!c.layer->cards().isEmpty() && c.layer->cards().size() <= 4);
        const QRect viewport = c.view().viewport()->rect();
        for (SpaceCardView* card : c.layer->cards()) QVERIFY(viewport.intersects(c.onScreen(card->id(), 0)));
        for (int i = 0; i < 100 && c.layer->isBuilding(); ++i) QCoreApplication::processEvents();
        QVERIFY(!c.layer->isBuilding());
        // Then the rest of the view's reach, and only that.
        for (const SpacePlacement& p : next) {
            const bool reached = c.layer->reach().intersects(QRectF(p.x, p.y, p.width, p.height));
            QCOMPARE(bool(c.layer->card(p.id)), reached);
        }
        QVERIFY(c.layer->cards().size() < next.size());
    }

    // A card's animated parts are made on its first change of state. Hover, selection and drag
    // still move through their looks on the kit clock, a resize keeps the drag growth centred, and
    // at the fill level a card whose look or ring fades out joins the batch again at the end.
    void cardPartsMadeOnFirstUseStillAnimate() {
        Appearance::current().setReduceMotion(false);
        NoteCanvas c;
        const QList<SpacePlacement> cards = c.open(20);
        const QUuid id = cards[11].id;
        c.zoom(QPointF(cards[11].x + 120, cards[11].y + 80), 1.0);
        SpaceCard& chrome = c.layer->card(id)->chrome();
        QWidget* viewport = c.view().viewport();
        const QPoint centre = c.onScreen(id, 0).center();
        const QPoint away = c.onScreen(cards[0].id, 0).topLeft() - QPoint(30, 30);
        QTest::mouseMove(viewport, away);
        test::Canvas::settle();

        // Hover eases the shadow deeper.
        const SpaceCardLook rest = chrome.shownLook();
        QTest::mouseMove(viewport, centre);
        test::Canvas::settle();
        QVERIFY(chrome.isHovered());
        clock_.advance(0.05);
        const SpaceCardLook hoverMid = chrome.shownLook();
        clock_.advance(1);
        const SpaceCardLook hovered = chrome.shownLook();
        QVERIFY(rest.shadow.radius < hoverMid.shadow.radius && hoverMid.shadow.radius < hovered.shadow.radius);

        // A shift-click selects: the ring fades in.
        c.canvas.keys = Qt::ShiftModifier;
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, centre);
        test::Canvas::settle();
        c.canvas.keys = {};
        QVERIFY(c.view().state().selectedIDs.contains(id));
        clock_.advance(0.05);
        QVERIFY(chrome.shownRingOpacity() > 0 && chrome.shownRingOpacity() < 1);
        clock_.advance(1);
        QCOMPARE(chrome.shownRingOpacity(), 1.0);

        // A drag grows the card about its centre, springing there.
        QCOMPARE(chrome.scale(), 1.0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        QTest::mouseMove(viewport, centre + QPoint(0, 10));
        QTest::mouseMove(viewport, centre + QPoint(0, 30));
        test::Canvas::settle();
        QVERIFY(chrome.cardFlags().isDragging);
        clock_.advance(0.03);
        const double dragMid = chrome.scale();
        QVERIFY(dragMid > 1 && dragMid != cardDragScale(true, false));
        QCOMPARE(chrome.shownScale(), dragMid);
        QCOMPARE(chrome.transformOriginPoint(), chrome.cardRect().center());
        clock_.advance(2);
        QCOMPARE(chrome.scale(), cardDragScale(true, false));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(0, 30));
        test::Canvas::settle();
        clock_.advance(2);
        QCOMPARE(chrome.scale(), 1.0);

        // A resized card grows about its new centre.
        c.canvas.change([&](SpaceViewInputs& in) {
            for (SpacePlacement& p : in.space.placements)
                if (p.id == id) p.width = 320;
        });
        QCOMPARE(chrome.cardRect().width(), 320.0);
        QCOMPARE(chrome.transformOriginPoint(), chrome.cardRect().center());

        // At the fill level a hovered or selected card draws itself; once its look or ring has
        // faded out it is drawn by the batch again.
        c.view().changeState([&](SpaceViewState& s) { s.selectedIDs.clear(); });
        const QUuid other = cards[13].id;
        c.zoom(QPointF(cards[11].x + 120, cards[11].y + 80), 0.1);
        clock_.advance(1);
        test::Canvas::settle();
        SpaceCard& quiet = c.layer->card(other)->chrome();
        QVERIFY(quiet.isBatched());
        const QPoint otherCentre = c.onScreen(other, 0).center();
        QTest::mouseMove(viewport, otherCentre);
        test::Canvas::settle();
        QVERIFY(quiet.isHovered());
        QVERIFY(!quiet.isBatched());
        clock_.advance(1);
        QTest::mouseMove(viewport, QPoint(2, 2));
        test::Canvas::settle();
        clock_.advance(SpaceCardHover::exitDelay + 0.01);
        QVERIFY(!quiet.isHovered());
        clock_.advance(0.03);
        QVERIFY(!quiet.isBatched());  // its look still fading out
        clock_.advance(1);
        QVERIFY(quiet.isBatched());

        c.canvas.keys = Qt::ShiftModifier;
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, otherCentre);
        test::Canvas::settle();
        QVERIFY(c.view().state().selectedIDs.contains(other));
        QTest::mouseMove(viewport, QPoint(2, 2));
        test::Canvas::settle();
        clock_.advance(1);
        QVERIFY(!quiet.isBatched());
        c.canvas.keys = {};
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(2, 2));  // on the empty canvas
        test::Canvas::settle();
        QVERIFY(!c.view().state().selectedIDs.contains(other));
        clock_.advance(0.03);
        QVERIFY(quiet.shownRingOpacity() > 0);
        QVERIFY(!quiet.isBatched());  // its ring still fading out
        clock_.advance(1);
        QVERIFY(quiet.isBatched());
    }

    // At the fill level a closed pile's top card draws itself, over its layers; once the pile is
    // gone it is drawn by the batch again.
    void pileTopLeavesAndRejoinsTheBatch() {
        NoteCanvas c;
        const QList<SpacePlacement> cards = c.open(20);
        c.zoom(QPointF(cards[11].x + 120, cards[11].y + 80), 0.1);
        SpaceCard& top = c.layer->card(cards[12].id)->chrome();
        QVERIFY(top.isBatched());
        const QUuid pile = uuid::random();
        c.canvas.change([&](SpaceViewInputs& in) {
            for (int i : {11, 12}) {
                in.space.placements[i].pileID = pile;
                in.space.placements[i].pileIndex = i - 11;
            }
        });
        QVERIFY(c.layer->card(cards[12].id)->pileLayers());
        QVERIFY(!top.isBatched());
        c.canvas.change([&](SpaceViewInputs& in) {
            for (int i : {11, 12}) in.space.placements[i] = cards[i];
        });
        QVERIFY(!c.layer->card(cards[12].id)->pileLayers());
        QVERIFY(top.isBatched());
    }

    // A card that joins the canvas at the fill level is drawn by the batch and makes the item for
    // its outline and ring only once it draws itself. Hover, focus and selection still show them
    // and take them away again, and zoomed in the card looks like one made at that zoom.
    void outlineMadeLateStillShows_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("hover") << QStringLiteral("hover");
        QTest::newRow("focus") << QStringLiteral("focus");
        QTest::newRow("selection") << QStringLiteral("selection");
    }
    void outlineMadeLateStillShows() {
        QFETCH(QString, state);
        NoteCanvas c;
        const QString markdown = QStringLiteral("# Card %1\n\nSome words of card %1 that run over a line or two.");
        const QList<SpacePlacement> cards = c.open(20);
        c.zoom(QPointF(cards[11].x + 120, cards[11].y + 80), 0.1);
        // Like the first card, in the free place after the last one.
        SpacePlacement late = c.makeCards(1, markdown).constFirst();
        late.x = cards[19].x + 280;
        late.y = cards[19].y;
        c.canvas.change([&](SpaceViewInputs& in) { in.space.placements.append(late); });
        SpaceCard& chrome = c.layer->card(late.id)->chrome();
        QVERIFY(chrome.isBatched());
        QCOMPARE(chrome.childItems().size(), 1);  // its content alone

        QWidget* viewport = c.view().viewport();
        const QImage plain = c.grab();
        const QRect place = c.onScreen(late.id);
        const QPoint centre = c.onScreen(late.id, 0).center();
        const QPoint empty = c.onScreen(cards[0].id, 0).topLeft() - QPoint(30, 30);
        const auto settle = [&] {
            test::Canvas::settle();
            clock_.advance(SpaceCardHover::exitDelay + 1);
            test::Canvas::settle();
        };
        QTest::mouseMove(viewport, empty);
        settle();
        if (state == QStringLiteral("hover")) {
            QTest::mouseMove(viewport, centre);
        } else {
            c.canvas.keys = state == QStringLiteral("selection") ? Qt::ShiftModifier : Qt::NoModifier;
            QTest::mouseClick(viewport, Qt::LeftButton, c.canvas.keys, centre);
            c.canvas.keys = {};
            QTest::mouseMove(viewport, empty);
        }
        settle();
        QVERIFY(!chrome.isBatched());
        const QImage shown = c.grab();
        QVERIFY2(differingPixels(plain, shown, place) > place.width() + place.height(),
                 qPrintable(QString::number(differingPixels(plain, shown, place))));
        QCOMPARE(differingPixels(plain, shown, c.onScreen(cards[0].id)), 0);

        // Taken away, the card is the batch's again and looks as before.
        if (state == QStringLiteral("hover")) QTest::mouseMove(viewport, empty);
        else QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
        settle();
        QVERIFY(c.view().state().selectedIDs.isEmpty());
        QVERIFY(chrome.isBatched());
        QCOMPARE(differingPixels(plain, c.grab(), place), 0);

        // At full size its resting outline is drawn like that of the card made there.
        const auto edges = [&](const SpacePlacement& card) {
            c.zoom(QPointF(card.x + 120, card.y + 80), 1.0);
            const QRect area = c.onScreen(card.id, 0);
            const QImage image = c.grab();
            // The top and bottom edges between the rounded corners, over the card's own fill.
            return QList<QImage>{image.copy(area.left() + 24, area.top(), area.width() - 48, 3),
                                 image.copy(area.left() + 24, area.bottom() - 2, area.width() - 48, 3)};
        };
        QCOMPARE(edges(late), edges(cards[0]));
    }

    // A card's chrome draws nothing outside its bounds, in any look, at any zoom that draws its
    // shadow: the scene finds every card that reaches into the part of the canvas it draws.
    void chromeDrawsInsideItsBounds_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("just above the fill level") << cardFillBelowScale * 1.01;
        QTest::newRow("a quarter") << 0.25;
        QTest::newRow("under half") << 0.4;
        QTest::newRow("actual size") << 1.0;
        QTest::newRow("three times") << 3.0;
    }
    void chromeDrawsInsideItsBounds() {
        QFETCH(double, scale);
        const SpacePlacement placement = noteCard(uuid::random(), 0, 0);
        for (const SpaceCardFlags flags : {SpaceCardFlags{}, SpaceCardFlags{.isHovered = true},
                                           SpaceCardFlags{.isDragging = true, .isSelected = true},
                                           SpaceCardFlags{.isFocused = true, .isResizing = true}}) {
            QGraphicsScene scene;
            auto* card = new SpaceCard(placement, scale, flags);
            scene.addItem(card);
            const QRectF bounds = card->mapRectToScene(card->boundingRect());
            // Room all round the bounds, where nothing may be drawn.
            const QRectF area = bounds.adjusted(-200 / scale, -200 / scale, 200 / scale, 200 / scale);
            QImage image((area.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            scene.render(&painter, QRectF(image.rect()), area, Qt::IgnoreAspectRatio);
            painter.end();
            QRect drawn;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 0) drawn |= QRect(x, y, 1, 1);
            const QRectF inImage((bounds.topLeft() - area.topLeft()) * scale, bounds.size() * scale);
            QVERIFY(!drawn.isEmpty());
            // Its shadow reaches beyond the card, inside the bounds (a pixel of rounding allowed).
            QVERIFY2(inImage.adjusted(-1, -1, 1, 1).contains(QRectF(drawn)),
                     qPrintable(QStringLiteral("drawn %1,%2 %3x%4 outside bounds %5,%6 %7x%8")
                                    .arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())
                                    .arg(inImage.x()).arg(inImage.y()).arg(inImage.width()).arg(inImage.height())));
            QVERIFY(drawn.height() > placement.height * scale + 2);
        }
    }

    // A zoom that settles across a power of two leaves every card as a fresh canvas at that zoom
    // shows it: the shadows, the hovered card's deeper one, the selection ring, the focused
    // outline and the drop ring, pixel for pixel. Resize zones shown before the zoom follow it,
    // and so do those of a card first hovered after it. A click reaches the card under the
    // pointer, and a click in the gap beside a card, inside its shadow, reaches the canvas.
    void zoomAcrossAPowerOfTwoKeepsLookAndPointer_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("up across a half") << 0.4 << 0.6;
        QTest::newRow("down across a half") << 0.6 << 0.4;
        QTest::newRow("up across a half and one") << 0.3 << 1.2;
        QTest::newRow("up across a quarter") << 0.2 << 0.3;
    }
    void zoomAcrossAPowerOfTwoKeepsLookAndPointer() {
        QFETCH(double, from);
        QFETCH(double, to);
        Appearance::current().setReduceMotion(false);
        auto c = std::make_unique<NoteCanvas>();
        const QList<SpacePlacement> cards = c->open(40);
        const QPointF centre(cards[24].x + 120, cards[24].y + 80);
        const QUuid hoveredBefore = cards[22].id, hoveredAfter = cards[25].id, focused = cards[4].id;
        const auto select = [&](NoteCanvas& canvas) {
            canvas.view().changeState([&](SpaceViewState& s) {
                s.selectedIDs = {cards[3].id, focused};
                s.focusedPlacementID = focused;
            });
            test::Canvas::settle();
        };
        const auto hover = [&](NoteCanvas& canvas, const QUuid& id) {
            QTest::mouseMove(canvas.view().viewport(), canvas.onScreen(id, 0).center());
            test::Canvas::settle();
            clock_.advance(1);
            test::Canvas::settle();
            return canvas.layer->card(id)->chrome().isHovered();
        };
        // A drag reaching a card rings it.
        const auto target = [&](NoteCanvas& canvas) {
            canvas.view().changeState([&](SpaceViewState& s) { s.dropTargetID = cards[23].id; });
            test::Canvas::settle();
            clock_.advance(1);  // the ring fades in
            test::Canvas::settle();
        };
        const auto zoneSide = [&](const QUuid& id) {
            const SpaceResizeHandle* zone = c->layer->card(id)->overlays().cornerZone();
            return zone && zone->isVisible() ? zone->side() : 0.0;
        };
        c->zoom(centre, from);
        select(*c);
        QTest::mouseMove(c->view().viewport(), QPoint(1, 1));
        QVERIFY(hover(*c, hoveredBefore));
        target(*c);
        QVERIFY(!c->layer->card(hoveredAfter)->overlays().cornerZone());

        c->zoom(centre, to);
        clock_.advance(1);
        test::Canvas::settle();
        QCOMPARE(zoneSide(focused), SpaceResizeHandle::screenSide / to);
        QVERIFY(hover(*c, hoveredAfter));
        QCOMPARE(zoneSide(hoveredAfter), SpaceResizeHandle::screenSide / to);
        target(*c);
        // Every chrome draws its lines and shadow for the new zoom, the hovered one's deeper; the
        // cards out of the view's reach have no view.
        for (const SpacePlacement& p : cards) {
            const SpaceCardView* view = c->layer->card(p.id);
            if (!view) {
                QVERIFY(!c->layer->reach().intersects(QRectF(p.x, p.y, p.width, p.height)));
                continue;
            }
            const SpaceCard& chrome = view->chrome();
            const SpaceCardLook expected = cardLook(SpaceCardLookKind::ordinary, chrome.cardFlags(), to);
            QCOMPARE(chrome.zoomScale(), to);
            QCOMPARE(chrome.shownLook().shadow.radius, expected.shadow.radius);
            QCOMPARE(chrome.shownLook().shadow.yOffset, expected.shadow.yOffset);
            QCOMPARE(chrome.shownLook().outlineWidth, expected.outlineWidth);
        }
        QVERIFY(c->layer->card(hoveredAfter)->chrome().shownLook().shadow.radius >
                c->layer->card(hoveredBefore)->chrome().shownLook().shadow.radius);
        const QImage shown = c->grab();

        // Clicks: beside the card, inside its shadow, the canvas takes it; on it, the card.
        QWidget* viewport = c->view().viewport();
        const QRect card = c->onScreen(hoveredAfter, 0);
        const QRect next = c->onScreen(cards[26].id, 0);
        QVERIFY(next.left() - card.right() > 6);
        const QPoint gap((card.right() + next.left()) / 2, card.center().y());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, gap);
        test::Canvas::settle();
        QCOMPARE(c->view().state().focusedPlacementID, std::nullopt);
        QVERIFY(c->view().state().selectedIDs.isEmpty());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(next.left() + 2, next.center().y()));
        test::Canvas::settle();
        QCOMPARE(c->view().state().focusedPlacementID, std::optional<QUuid>(cards[26].id));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, card.center());
        test::Canvas::settle();
        QCOMPARE(c->view().state().focusedPlacementID, std::optional<QUuid>(hoveredAfter));

        // A fresh canvas at the new zoom, in the same states, shows the same frame. (The pointer
        // reaches the window on top, so the first canvas goes first.)
        const QHash<QUuid, Note> notes = c->notes;
        c.reset();
        NoteCanvas fresh;
        fresh.notes = notes;
        Space space;
        space.placements = cards;
        fresh.canvas.open(space);
        fresh.zoom(centre, to);
        select(fresh);
        QTest::mouseMove(fresh.view().viewport(), QPoint(1, 1));
        QVERIFY(hover(fresh, hoveredAfter));
        target(fresh);
        QCOMPARE(differingPixels(shown, fresh.grab(), shown.rect()), 0);
        // That frame shows the hovered card's deeper shadow below it.
        QTest::mouseMove(fresh.view().viewport(), QPoint(1, 1));
        test::Canvas::settle();
        clock_.advance(1);
        test::Canvas::settle();
        const QRect below(card.left(), card.bottom() + 1, card.width(), 12);
        QVERIFY(differingPixels(shown, fresh.grab(), below) > card.width());
    }

    // Leaving the fill level, the chromes the batch hid are shown where the view reaches, and the
    // cards out of reach lose their views; a pan brings views to the cards it reaches, each card
    // drawn once meanwhile (by its view, or from its placement by the batch until its view comes),
    // and then draws what a canvas that never went to the fill level draws; the pointer finds those
    // cards; back at the fill level the batch draws them all again.
    void setAsideChromesShowWhereTheViewGoes_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("camera");
        QTest::newRow("full, camera") << 1.0 << true;
        QTest::newRow("full, bars") << 1.0 << false;
        QTest::newRow("picture, camera") << 0.2 << true;
        QTest::newRow("picture, bars") << 0.2 << false;
    }
    void setAsideChromesShowWhereTheViewGoes() {
        QFETCH(double, scale);
        QFETCH(bool, camera);
        NoteCanvas c;
        const QList<SpacePlacement> cards = c.open(300);
        const auto centreOf = [&](int i) { return QPointF(cards[i].x + 120, cards[i].y + 80); };
        const QUuid near = cards[0].id, far = cards[295].id;
        c.zoom(centreOf(150), 0.1);
        QTRY_VERIFY(!c.layer->isBuilding());
        QVERIFY(c.layer->card(near)->chrome().isBatched());
        QVERIFY(c.layer->card(far)->chrome().isBatched());
        c.zoom(centreOf(0), scale);
        QTRY_VERIFY(!c.layer->isBuilding());
        QVERIFY(c.layer->card(near)->chrome().isVisible());
        QVERIFY(!c.layer->card(far));  // out of reach: no view at all

        NoteCanvas fresh;
        fresh.notes = c.notes;
        Space space;
        space.placements = cards;
        fresh.canvas.open(space);
        fresh.zoom(centreOf(0), scale);
        QTRY_VERIFY(!fresh.layer->isBuilding());
        QCOMPARE(differingPixels(c.grab(), fresh.grab(), c.grab().rect()), 0);

        // The pan, as the camera makes it or through the bars as a scrolling hand does: before the
        // frame is drawn, each card it reaches shows once, by its view or its placement.
        if (camera) {
            c.view().applyCameraViewport({centreOf(295).x(), centreOf(295).y(), scale});
        } else {
            const QPointF by = (centreOf(295) - centreOf(0)) * scale;
            c.view().horizontalScrollBar()->setValue(c.view().horizontalScrollBar()->value() + int(by.x()));
            c.view().verticalScrollBar()->setValue(c.view().verticalScrollBar()->value() + int(by.y()));
        }
        SpaceCardFillBatch* batch = SpaceCardFillBatch::forScene(c.view().scene());
        const QRectF visible = c.view().mapToScene(c.view().viewport()->rect()).boundingRect();
        int reached = 0;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const SpacePlacement& p = cards[i];
            if (!visible.intersects(QRectF(p.x, p.y, p.width, p.height).translated(cardLayerOrigin))) continue;
            ++reached;
            const SpaceCardView* card = c.layer->card(p.id);
            QVERIFY((card && card->chrome().isVisible()) != (!card && batch->drawsPlacement(i)));
        }
        QVERIFY(reached > 0);
        QTRY_VERIFY(!c.layer->isBuilding());
        QVERIFY(c.layer->card(far)->chrome().isVisible());
        QVERIFY(!c.layer->card(near));
        const QImage shown = c.grab();
        fresh.view().horizontalScrollBar()->setValue(c.view().horizontalScrollBar()->value());
        fresh.view().verticalScrollBar()->setValue(c.view().verticalScrollBar()->value());
        test::Canvas::settle();
        QTRY_VERIFY(!fresh.layer->isBuilding());
        QCOMPARE(differingPixels(shown, fresh.grab(), shown.rect()), 0);

        QWidget* viewport = c.view().viewport();
        const QUuid beside = cards[294].id;
        QTest::mouseMove(viewport, QPoint(1, 1));
        QTest::mouseMove(viewport, c.onScreen(far, 0).center());
        test::Canvas::settle();
        QVERIFY(c.layer->card(far)->chrome().isHovered());
        QVERIFY(!c.layer->card(beside)->chrome().isHovered());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, c.onScreen(beside, 0).center());
        test::Canvas::settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(beside));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, c.onScreen(far, 0).center());
        test::Canvas::settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(far));

        // Back at the fill level, with nothing in any state, every quiet card is in the batch.
        for (SpaceView* view : {&c.view(), &fresh.view()}) {
            view->changeState([](SpaceViewState& s) { s.focusedPlacementID.reset(); });
            QTest::mouseMove(view->viewport(), QPoint(1, 1));
        }
        clock_.advance(1);  // the rings and looks fade out
        c.zoom(centreOf(150), 0.1);
        fresh.zoom(centreOf(150), 0.1);
        QTRY_VERIFY(!c.layer->isBuilding() && !fresh.layer->isBuilding());
        for (const SpacePlacement& p : cards) QVERIFY(c.layer->card(p.id)->chrome().isBatched());
        QCOMPARE(differingPixels(c.grab(), fresh.grab(), c.grab().rect()), 0);
    }

    // Cards out of reach above the fill level that move, grow or change their look meanwhile (the
    // space changed elsewhere) have no views then, and are drawn as they are now when the view
    // goes back to the fill level, where the pointer finds them.
    void cardsChangedWhileSetAsideShowAsTheyAre() {
        NoteCanvas c;
        const QList<SpacePlacement> cards = c.open(300);
        const auto centreOf = [&](int i) { return QPointF(cards[i].x + 120, cards[i].y + 80); };
        c.zoom(centreOf(150), 0.1);
        c.zoom(centreOf(0), 1.0);
        QTRY_VERIFY(!c.layer->isBuilding());
        const int moved = 295, grown = 288, restyled = 271, gone = 264;
        for (const int i : {moved, grown, restyled, gone}) QVERIFY(!c.layer->card(cards[i].id));

        QList<SpacePlacement> changed = cards;
        changed[moved].x -= 40;
        changed[moved].y += 400;  // below the last row
        changed[grown].width += 200;
        changed[grown].height += 60;
        changed[restyled].content = PlacedContent{PlacedNote{changed[restyled].content.as<PlacedNote>()->id,
                                                             NoteCardStyle::sticky}};
        changed.removeAt(gone);
        c.canvas.change([&](SpaceViewInputs& inputs) { inputs.space.placements = changed; });
        for (const int i : {moved, grown, restyled, gone}) QVERIFY(!c.layer->card(cards[i].id));

        c.zoom(centreOf(150), 0.1);
        NoteCanvas fresh;
        fresh.notes = c.notes;
        Space space;
        space.placements = changed;
        fresh.canvas.open(space);
        fresh.zoom(centreOf(150), 0.1);
        QTRY_VERIFY(!c.layer->isBuilding() && !fresh.layer->isBuilding());
        for (const SpacePlacement& p : changed) QVERIFY(c.layer->card(p.id)->chrome().isBatched());
        QCOMPARE(differingPixels(c.grab(), fresh.grab(), c.grab().rect()), 0);

        // The moved card takes a click where it is now, not where it was.
        QWidget* viewport = c.view().viewport();
        const QPoint now = c.onScreen(cards[moved].id, 0).center();
        QTest::mouseMove(viewport, QPoint(1, 1));
        QTest::mouseMove(viewport, now);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, now);
        test::Canvas::settle();
        QCOMPARE(c.view().state().focusedPlacementID, std::optional<QUuid>(cards[moved].id));
    }

private:
    ManualClock clock_;
    HapticRecorder haptics_;
};

QTEST_MAIN(CardDetailTest)
#include "tst_card_detail.moc"
