/*
 * Shows two note cards at a small zoom, changes the list of notes given to the view, and checks
 * what the cards then display. Each test gets its cards from showCards(), feeds new versions
 * through setNotes() and waits until the card layer has caught up. Pictures are compared by
 * grabbing the viewport before and after, together with each card's own count of pictures made.
 * Both tests use the one window_ member, while the shown body belongs to the running test.
 */
#include "BodyInWindow.h"
#include "WindowTestSupport.h"

#include "canvas/SpaceView.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceNoteCard.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "window/WindowBody.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>

using namespace quillory;

// Note cards in the running window, seen from far enough that they draw pictures of themselves.
class NoteCardDetailTest : public QObject {
    Q_OBJECT
private slots:
    // The clock belongs to window_, so it outlives every test; the shown body is a local of the
    // test and is gone before cleanup() clears the clock.
    void init() { KitClock::setCurrent(window_.clock.get()); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    // An edited note shows its new text in the card's picture, and the card's title follows.
    void editedNoteRedrawsItsPicture() {
        const Note note{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Groceries\n\nMilk, bread, eggs."))};
        const Note other{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Trip\n\nTrains and maps."))};
        QList<SpacePlacement> cards;
        const auto body = showCards({note, other}, cards);
        QVERIFY(body);
        const SpacePlacement &card = cards[0], &second = cards[1];
        SpaceView& canvas = (*body)->spaceLevel();
        auto& layer = static_cast<SpaceCanvasCardLayer&>(canvas.cardLayer());
        // showCards() has already waited for the space's own viewport, so this camera is not
        // replaced by a late restore.
        canvas.applyCameraViewport({340, 120, 0.3});
        // Ends the zoom at once, so that the pictures are made for the final scale and the counts
        // below start from a settled state.
        canvas.settleZoomNow();
        QTRY_COMPARE(canvas.state().zoom.scale, 0.3);

        // The note card may be the chrome's content itself or a direct child of it, so both places
        // are searched. Null means that neither holds one.
        const auto noteCardOf = [&](const QUuid& id) {
            QGraphicsItem* content = layer.card(id)->chrome().content();
            if (auto* noteCard = dynamic_cast<SpaceNoteCard*>(content)) return noteCard;
            for (QGraphicsItem* item : content->childItems())
                if (auto* noteCard = dynamic_cast<SpaceNoteCard*>(item)) return noteCard;
            return static_cast<SpaceNoteCard*>(nullptr);
        };
        const auto grab = [&] { return test::grabInWindow(*canvas.viewport()); };
        // Gives the card's top left 240 by 160 units in viewport coordinates. At scale 0.3 that is
        // about 72 by 48, which is the part cut out of the grabs for comparison.
        const auto area = [&](const QUuid& id) {
            const SpaceCardView* view = layer.card(id);
            return canvas.mapFromScene(view->mapRectToScene(QRectF(0, 0, 240, 160))).boundingRect();
        };
        // The grab makes the canvas paint, so it comes before the picture count is read.
        const QImage before = grab();
        QVERIFY(noteCardOf(card.id));
        QCOMPARE(noteCardOf(card.id)->picturesMade(), 1);
        SpaceNoteCard* untouched = noteCardOf(second.id);
        // The card made for the note follows its edits itself.
        const QPointer<SpaceNoteCard> edited = noteCardOf(card.id);

        Note longer = note;
        longer.document = NoteMarkdown::parse(QStringLiteral("# Groceries for the whole week ahead\n\nCheese."));
        // The whole list is passed again, but only the first note differs; the second must cause
        // no work.
        window_.view->setNotes({longer, other});
        // The wait ends on any title other than the old one, and the exact new title is checked
        // afterwards. The null check covers a moment in which no note card is found.
        QVERIFY(QTest::qWaitFor([&] { return noteCardOf(card.id) && noteCardOf(card.id)->shownTitle() != QStringLiteral("Groceries"); }));
        const QImage after = grab();
        QCOMPARE(noteCardOf(card.id), edited.data());
        // One picture for the old text and one for the new: the edit costs exactly one redraw.
        QCOMPARE(edited->picturesMade(), 2);
        QCOMPARE(layer.card(card.id)->shown().title, QStringLiteral("Groceries for the whole week ahead"));
        // The camera has not moved since the first grab, so one rectangle cuts the same place out
        // of both images.
        const QRect changed = area(card.id);
        QVERIFY(before.copy(changed) != after.copy(changed));
        // The other card keeps its view and its picture.
        QCOMPARE(noteCardOf(second.id), untouched);
        QCOMPARE(untouched->picturesMade(), 1);
        QCOMPARE(before.copy(area(second.id)), after.copy(area(second.id)));
    }

    // A note that leaves the library leaves its card showing it unavailable; when the note comes
    // back the card shows it again, and edits after that still reach it.
    void noteCardFollowsItsNoteGoingAndComing() {
        const Note note{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Packing\n\nTent, stove."))};
        const Note other{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Trip\n\nTrains and maps."))};
        QList<SpacePlacement> cards;
        const auto body = showCards({note, other}, cards);
        QVERIFY(body);
        const SpacePlacement& card = cards[0];
        auto& layer = static_cast<SpaceCanvasCardLayer&>((*body)->spaceLevel().cardLayer());
        // Asks the layer anew each time, because the content can change while a test waits.
        const auto content = [&] { return layer.card(card.id)->chrome().content(); };
        // Reads the title from whichever card is present: the content itself, a note card inside
        // it, or the card that stands in for a missing note. An empty string means none of these
        // was found, so a wait simply goes on.
        const auto shownTitle = [&]() -> QString {
            QGraphicsItem* item = content();
            if (auto* noteCard = dynamic_cast<SpaceNoteCard*>(item)) return noteCard->shownTitle();
            for (QGraphicsItem* child : item->childItems()) {
                if (auto* noteCard = dynamic_cast<SpaceNoteCard*>(child)) return noteCard->shownTitle();
                if (auto* missing = dynamic_cast<UnavailableSpaceCard*>(child)) return missing->title();
            }
            return {};
        };
        QVERIFY(dynamic_cast<SpaceNoteCard*>(content()));
        QCOMPARE(shownTitle(), QStringLiteral("Packing"));

        window_.view->setNotes({other});
        QVERIFY(QTest::qWaitFor([&] { return shownTitle() == QStringLiteral("Note unavailable"); }));
        // A single child means that the unavailable card has replaced the note's card instead of
        // being laid over it.
        QCOMPARE(layer.card(card.id)->chrome().content()->childItems().size(), 1);

        // The note returns with the same id, which is what the placement refers to.
        window_.view->setNotes({note, other});
        QVERIFY(QTest::qWaitFor([&] { return shownTitle() == QStringLiteral("Packing"); }));
        Note edited = note;
        edited.document = NoteMarkdown::parse(QStringLiteral("# Packing list\n\nTent, stove, map."));
        window_.view->setNotes({edited, other});
        QVERIFY(QTest::qWaitFor([&] { return shownTitle() == QStringLiteral("Packing list"); }));
    }

private:
    // The two notes' cards side by side in a shown window, once both are built and the space's own
    // viewport is restored (a camera set before would be replaced by it); null if they never are.
    std::unique_ptr<test::BodyInWindow> showCards(const QList<Note>& notes, QList<SpacePlacement>& cards) {
        cards = {test::card(PlacedContent{PlacedNote{notes[0].id, NoteCardStyle::document}}),
                 test::card(PlacedContent{PlacedNote{notes[1].id, NoteCardStyle::document}}, {}, 320)};
        if (!window_.start(cards)) return nullptr;
        window_.view->setNotes(notes);
        auto body = std::make_unique<test::BodyInWindow>(*window_.view, *window_.library, QSize(900, 600));
        if (!body->exposed()) return nullptr;
        auto& layer = static_cast<SpaceCanvasCardLayer&>((*body)->spaceLevel().cardLayer());
        // Cards are built after the body is shown, so both are looked for again on each pass of
        // the wait.
        const auto shown = [&] {
            return layer.card(cards[0].id) && layer.card(cards[1].id) && test::showsRestoredViewport((*body)->spaceLevel());
        };
        if (!QTest::qWaitFor(shown, test::workWait)) return nullptr;
        return body;
    }

    test::LibraryWindow window_;
};

QTEST_MAIN(NoteCardDetailTest)
#include "tst_note_card_detail.moc"
