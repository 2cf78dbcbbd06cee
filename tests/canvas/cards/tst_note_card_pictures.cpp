// The first frame that shows many note cards as pictures makes their pictures together, on
// several threads. What the user sees must not tell: a pinch from every card in view into
// detail, and the settle after it, draw every frame (mid-pinch and mid-animation included)
// exactly as the same pinch does with each card making its own picture on the window thread.
#include "canvas/SpaceViewFixture.h"

#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceNoteCard.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/KitClock.h"

#include <QHash>
#include <QImage>
#include <QNativeGestureEvent>
#include <QScopeGuard>
#include <QTest>

using namespace quillory;

namespace {

// Notes of every shape a card shows: titles of one line, two and more (cut with an ellipsis),
// prose, lists, text in other scripts and emoji (fonts found by fallback), right-to-left text, a
// note without a heading; and the cards that keep to the window thread: a table, Thai text, an
// empty note.
QString noteText(int i) {
    switch (i % 12) {
    case 0: return QStringLiteral("# Card %1\n\nSome words of card %1 that run over a line or two.").arg(i);
    case 1:
        return QStringLiteral("# A title long enough to be cut after its second line, card %1, with more words still "
                              "to come after that\n\nBody.")
            .arg(i);
    case 2: return QStringLiteral("# List %1\n\n- one item\n- another item that is long enough to wrap once\n1. first").arg(i);
    case 3: return QStringLiteral("# 会议记录 %1\n\n今天我们讨论了项目的进展和下一步的计划。😀🎉").arg(i);
    case 4: return QStringLiteral("# مرحبا %1\n\nهذا نص عربي يمتد على أكثر من سطر واحد في البطاقة.").arg(i);
    case 5:
        return QStringLiteral("No heading on card %1, its first line the title\n\nand a body below it.").arg(i);
    case 6: return QStringLiteral("# Table %1\n\n| a | b |\n|---|---|\n| 1 | 2 |").arg(i);
    case 7: return QStringLiteral("# ภาษาไทย %1\n\nสวัสดีครับ นี่คือข้อความภาษาไทย").arg(i);
    case 8: return QString();
    case 9:
        return QStringLiteral("# Paragraphs %1\n\nFirst paragraph.\n\nSecond paragraph, *emphasis* and **bold** and "
                              "`code`.\n\nThird paragraph that goes on and on until the card cuts it at its bottom "
                              "edge, far below what shows.")
            .arg(i);
    case 10: return QStringLiteral("# Ελληνικά και Кириллица %1\n\nΚείμενο και текст вместе.").arg(i);
    default: return QStringLiteral("# Card %1 ✓\n\n> A quote\n\n- [ ] a task\n- [x] done").arg(i);
    }
}
bool keepsToTheWindowThread(int i) { return i % 12 == 6 || i % 12 == 7 || i % 12 == 8; }

constexpr int cardCount = 96;

// A canvas of those note cards, drawn by the real card layer.
struct NoteCanvas {
    test::Canvas canvas{{900, 600}};
    SpaceCanvasCardLayer* layer;
    QHash<QUuid, Note> notes;
    QList<SpacePlacement> placements;

    NoteCanvas() {
        auto made = makeSpaceCardLayer();
        layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.cardContent = test::noteCardContents(notes);
        canvas.view->setCallbacks(callbacks);
        for (int i = 0; i < cardCount; ++i) {
            // The same ids on every canvas: the cards are stacked alike.
            const Note note{QUuid(quint32(i + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), NoteMarkdown::parse(noteText(i))};
            notes.insert(note.id, note);
            SpacePlacement placement;
            placement.id = QUuid(quint32(i + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 2);
            placement.content = PlacedContent{PlacedNote{note.id, i % 5 == 4 ? NoteCardStyle::sticky
                                                                             : NoteCardStyle::document}};
            placement.x = (i % 12) * 280;
            placement.y = (i / 12) * 200;
            placement.width = i % 3 == 1 ? 200 : 240;
            placement.height = i % 4 == 3 ? 220 : 160;
            placements.append(placement);
        }
        // Opened with every card in view, at the fill level.
        Space space;
        space.placements = placements;
        space.viewport = SpaceViewport{1600, 800, 0.1};
        canvas.open(space);
    }
    SpaceView& view() { return *canvas.view; }
    void gesture(Qt::NativeGestureType type, double value = 0) { test::pinch(view(), type, value); }
    const SpaceNoteCard* card(int i) const {
        return dynamic_cast<const SpaceNoteCard*>(layer->card(placements[i].id)->chrome().content());
    }
};

}  // namespace

class NoteCardPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        noteCardPicturesTogether = true;
        cardChromesDrawContents = true;
    }

    void pinchIntoDetailDrawsTheSameFrames() {
        pinchesDrawTheSameFrames(noteCardPicturesTogether, true);
    }

    // A quiet card below full detail is one item, its chrome drawing its content and outline: the
    // same frames as each of them drawn as an item of its own, through the pinch, the settle, full
    // detail and back down to the fill level.
    void chromesDrawingTheirContentsDrawTheSameFrames() { pinchesDrawTheSameFrames(cardChromesDrawContents, false); }

private:
    // The pinch with `way` off, then on: the same frames. With `picturesApart`, the pictures of the
    // first pinch are each made on the window thread.
    void pinchesDrawTheSameFrames(bool& way, bool picturesApart) {
        QList<QImage> off, on;
        way = false;
        pinchIntoDetail(!picturesApart, off);
        if (QTest::currentTestFailed()) return;
        way = true;
        pinchIntoDetail(true, on);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(on.size(), off.size());
        for (qsizetype i = 0; i < off.size(); ++i)
            QVERIFY2(on[i] == off[i], qPrintable(QStringLiteral("frame %1 differs").arg(i)));
    }

    // A real pinch from the fill level into 20 %, ended; the zoom then settles and the cards'
    // looks move on the clock. The frames along the way.
    void pinchIntoDetail(bool together, QList<QImage>& frames) {
        // A clock of its own: an empty note's placeholder cycles its lines on it.
        ManualClock clock;
        HapticRecorder haptics;
        test::installTimeAndHaptics(clock, haptics, false);
        const auto restore = qScopeGuard([] { test::removeTimeAndHaptics(); });
        NoteCanvas c;
        QCOMPARE(cardDetail(c.view().state().zoom.scale), SpaceCardDetail::fill);
        for (int i = 0; i < cardCount; ++i) QCOMPARE(c.card(i)->picturesMade(), 0);
        const int madeBefore = SpaceNoteCard::picturesMadeTogether();
        frames.append(c.canvas.grab());
        c.gesture(Qt::BeginNativeGesture);
        for (int i = 0; i < 8; ++i) {
            c.gesture(Qt::ZoomNativeGesture, 0.09);
            frames.append(c.canvas.grab());
        }
        c.gesture(Qt::EndNativeGesture);
        for (const double step : {0.1, 0.06, 0.05, 0.1, 0.2, 1.0}) {
            clock.advance(step);
            test::Canvas::settle();
            frames.append(c.canvas.grab());
        }
        QCOMPARE(cardDetail(c.view().state().zoom.scale), SpaceCardDetail::picture);
        // Every card drew one picture, made once; made together, those of all text-only cards
        // came from the other threads.
        int textOnly = 0;
        for (int i = 0; i < cardCount; ++i) {
            const SpaceNoteCard* card = c.card(i);
            QVERIFY(card);
            QCOMPARE(card->picturesMade(), 1);
            if (!keepsToTheWindowThread(i)) ++textOnly;
        }
        QCOMPARE(SpaceNoteCard::picturesMadeTogether() - madeBefore, together ? textOnly : 0);
        // Into full detail, back to the pictures and down to the fill level.
        for (const double scale : {0.6, 0.3, 0.1}) {
            c.view().applyCameraViewport({1600, 800, scale});
            c.view().settleZoomNow();
            test::Canvas::settle();
            frames.append(c.canvas.grab());
        }
    }
};

QTEST_MAIN(NoteCardPicturesTest)
#include "tst_note_card_pictures.moc"
