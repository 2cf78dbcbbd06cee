/*
 * Opens a sticky for editing on a real canvas and follows one keystroke from the editor to the
 * onEditSticky callback. The test first checks that the inline editor uses the sticky style and
 * its title look, then types and forces a save before the editor has sent anything by itself. Time
 * comes from a ManualClock, so the editor's delay passes when the test advances it, not by
 * waiting.
 */
#include "canvas/SpaceViewFixture.h"
#include "canvas/cards/InlineStickyEditor.h"
#include "canvas/cards/SpaceCanvasCardLayer.h"
#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardActions.h"
#include "canvas/cards/SpaceCardView.h"
#include "canvas/cards/SpaceInlineEditorHost.h"
#include "canvas/cards/SpaceStickyCard.h"
#include "notes/editor/NoteEditorFlush.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"
#include "support/TestSupport.h"
#include "ui/kit/KitClock.h"

#include <QGraphicsView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace quillory;

// The sticky editor on the canvas runs on the note editor's controller in the sticky style.
class StickyEditorSpineTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        clock_ = std::make_unique<ManualClock>();
        KitClock::setCurrent(clock_.get());
    }
    void cleanup() {
        // The global pointer is cleared before the clock is destroyed, so that it doesn't dangle
        // in between.
        KitClock::setCurrent(nullptr);
        clock_.reset();
    }

    void openedStickyShowsItsTitleAndFlushesOnSave() {
        test::Canvas canvas;
        auto made = makeSpaceCardLayer();
        // Borrowed: ownership moves to the view on the next line, after which made is empty.
        auto* layer = static_cast<SpaceCanvasCardLayer*>(made.get());
        canvas.view->setCardLayer(std::move(made));
        QList<QString> edits;
        SpaceViewCallbacks callbacks = canvas.view->callbacks();
        callbacks.onEditSticky = [&](const QUuid&, const QString& text) { edits.append(text); };
        callbacks.cardContent = [](const SpacePlacement& p) -> std::unique_ptr<QGraphicsItem> {
            return std::make_unique<SpaceStickyCard>(*p.content.as<Sticky>(), p.id);
        };
        canvas.view->setCallbacks(callbacks);
        SpacePlacement card;
        card.id = uuid::random();
        card.width = 320;
        card.height = 360;
        Sticky sticky;
        sticky.text = QStringLiteral("Groceries\n\n- milk\n");
        sticky.usesMarkdown = true;
        card.content = PlacedContent{sticky};
        Space space;
        space.placements = {card};
        // The centre is half the card's size, 320 / 2 = 160 and 360 / 2 = 180, at scale 1.
        space.viewport = SpaceViewport{160, 180, 1};
        canvas.open(space);

        activateCard(*canvas.view, card);
        canvas.settle();
        InlineEditorItem* item = inlineEditorOf(*layer->card(card.id));
        QVERIFY(item && item->stickyEditor());
        NoteEditorController& controller = item->stickyEditor()->controller();
        QCOMPARE(controller.style(), NoteEditorStyle::sticky());
        QCOMPARE(controller.textView()->accessibleName(), QStringLiteral("Sticky text"));

        // The first paragraph is the sticky's 21-point title.
        const QTextBlock title = controller.textView()->document()->begin();
        const QList<QTextLayout::FormatRange> looks = title.layout()->formats();
        QVERIFY(!looks.isEmpty());
        QCOMPARE(looks.first().format.font().pixelSize(), 21);
        QVERIFY(!test::saveGrab(*canvas.view, QStringLiteral("sticky_editor_spine")).isEmpty());

        // Typing 0.1 s before a save reaches the card through the window's flush.
        QWidget* text = item->stickyEditor()->textView();
        QTest::keyClick(text, Qt::Key_S);
        clock_->advance(0.1);
        // Shows that the edit is still held back at 0.1 s, so the one that arrives next is due to
        // the flush.
        QVERIFY(edits.isEmpty());
        NoteEditorFlush().flushActiveEditor();
        QCOMPARE(edits.size(), 1);
        QVERIFY(edits[0].startsWith(QStringLiteral("Groceries")));
        // A second later the count must still be 1: the flush used up the waiting edit, and the
        // delay running out doesn't send it again.
        clock_->advance(1);
        QCOMPARE(edits.size(), 1);
    }

private:
    std::unique_ptr<ManualClock> clock_;
};

QUILLORY_TEST_MAIN(StickyEditorSpineTest)
#include "tst_sticky_editor_spine.moc"
