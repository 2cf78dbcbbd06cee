/*
 * Opens a note with one block of several kinds and checks in a grabbed picture that each
 * decoration was painted where the layout puts it. The layout fragment of a block gives the text's
 * position, from which the test works out a small rectangle in the surface and counts the colours
 * in it. After that it types a character, follows it into the window's note and closes the note.
 * Time is advanced by hand through the kit's clock, so the picture is taken before any edit.
 */
#include "NoteWindowSupport.h"
#include "account/Account.h"
#include "notes/editor/NoteCodeHighlighter.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NoteTextView.h"
#include "platform/AppSettings.h"
#include "platform/EditorHooks.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/KitClock.h"
#include "window/MainWindow.h"
#include "window/NoteSurface.h"
#include "window/NoteTextEditor.h"
#include "window/WindowBody.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

using namespace quillory;
using test::countNear;
using test::near;

namespace {

// Makes a block with one unstyled run; the kind is moved in, so the caller's value is used up.
NoteBlock text(NoteBlockKind kind, const QString& words) { return NoteBlock{std::move(kind), {NoteRun{words, {}, {}}}}; }

}  // namespace

// The note text editor in the running window: opened from a card in the note surface.
class NoteEditorWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        kit_ = std::make_unique<test::KitTestEnvironment>(true);
        // Points into kit_, so it may be used only until cleanup() resets the kit.
        clock_ = &kit_->clock;
    }
    // The window is destroyed before the kit whose clock it was opened with.
    void cleanup() {
        note_.reset();
        kit_.reset();
    }

    void openNoteShowsItsDecoratedText() {
        note_ = std::make_unique<test::NoteWindow>();
        // The order fixes the block numbers used below: 0 heading, 1 quote, 2 checked item, 3 and
        // 4 numbered items, 5 code.
        QVERIFY(note_->open(NoteDocument{{text(NoteBlockKind::heading(1), QStringLiteral("Weekend plan")),
                                          text(NoteBlockKind::quote(), QStringLiteral("Keep it simple")),
                                          text(NoteBlockKind::listItem(NoteListKind::checklist, 0, true), QStringLiteral("Buy milk")),
                                          text(NoteBlockKind::listItem(NoteListKind::numbered), QStringLiteral("First stop")),
                                          text(NoteBlockKind::listItem(NoteListKind::numbered), QStringLiteral("Second stop")),
                                          text(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let total = 42"))}},
                            *clock_));
        ContentView& view = note_->window->contentView();
        NoteSurface* surface = note_->surface;
        NoteTextEditor* editor = note_->editor;
        NoteEditorController& controller = editor->controller();
        QCOMPARE(NoteEditorController::openNoteEditorController(), &controller);
        QVERIFY(hasActiveNoteEditor());
        NoteTextView* textView = controller.textView();
        // Numbering starts at 1 with the first numbered item; the checklist item just before it
        // does not count.
        QCOMPARE(textView->computeListNumbers(textView->document()->findBlockByNumber(3).position()), 1);
        QCOMPARE(textView->computeListNumbers(textView->document()->findBlockByNumber(4).position()), 2);

        const QImage grab = surface->grab().toImage();
        QVERIFY(!test::saveGrab(*surface, QStringLiteral("note_editor_window")).isEmpty());
        // Fragments are measured in the text view's own coordinates, while the picture is of the
        // whole surface; this is the distance between the two.
        const QPoint textOrigin = textView->viewport()->mapTo(surface, QPoint(0, 0));
        const auto placeOf = [&](int paragraph) {
            return textView->layoutFragment(textView->document()->findBlockByNumber(paragraph));
        };
        // Moves a rectangle from a fragment to the picture and widens it to whole pixels. A local
        // point (0, 0) in a fragment at (40, 200), with the text view at (60, 10), lands on (100,
        // 210).
        const auto inSurface = [&](const NoteLayoutFragment& laid, const QRectF& local) {
            return local.translated(laid.frame().topLeft() + QPointF(textOrigin)).toAlignedRect();
        };

        // The code box with coloured tokens: «let» in the keyword colour.
        const NoteLayoutFragment code = placeOf(5);
        const auto box = code.codeBlockBackgroundFrame();
        QVERIFY(box);
        // Smoothed letter edges blend with the background, so a handful of pixels close to the
        // colour is enough.
        QVERIFY(countNear(grab, inSurface(code, box->frame),
                          NoteCodeHighlighter::color(NoteCodeHighlighter::Token::keyword, false), 40) > 5);
        // The quote bar beside its text.
        const NoteLayoutFragment quote = placeOf(1);
        // A piece from inside the bar, left of the text. For text starting at x 60 with its
        // baseline at y 30, it spans x 42 to 45 and y 22 to 28.
        const QRect bar = inSurface(quote, QRectF(quote.firstLineX() - 18, *quote.firstBaseline() - 8, 3, 6));
        // Sampled in the gap between bar and text, so it is the plain background on the same line.
        const QColor background = grab.pixelColor(bar.right() + 8, bar.center().y());
        QVERIFY(!near(grab.pixelColor(bar.center()), background, 10));
        // The filled checkbox.
        const NoteLayoutFragment item = placeOf(2);
        const QRect check = inSurface(item, QRectF(item.firstLineX() - 22, *item.firstBaseline() - 14, 15, 15));
        // The square has about 225 pixels; more than 40 in the accent colour means a filled box,
        // with room left for the tick and the rounded corners.
        QVERIFY(countNear(grab, check, AppAccent(false), 12) > 40);
        // "1." and "2." to the left of the numbered items.
        for (int paragraph : {3, 4}) {
            const NoteLayoutFragment number = placeOf(paragraph);
            const QRect marker = inSurface(number, QRectF(number.firstLineX() - 26, *number.firstBaseline() - 12, 18, 14));
            // If every pixel matched the background, the count would equal the area; one that
            // differs shows that something was drawn. The background is the one sampled beside the
            // quote.
            QVERIFY2(grab.width() > 0 && countNear(grab, marker, background, 10) < marker.width() * marker.height(),
                     qPrintable(QString::number(paragraph)));
        }

        // Typing reaches the window's note after the pause.
        textView->setFocus();
        // Position 12 is the end of "Weekend plan", so the mark is appended to the heading.
        textView->setSelectedRange({textView->document()->findBlockByNumber(0).position() + 12, 0});
        QTest::keyClicks(textView, QStringLiteral("!"));
        clock_->advance(0.3);
        QCOMPARE(view.note().document.blocks[0].plainText(), QStringLiteral("Weekend plan!"));

        view.closeNote();
        clock_->advance(1);
        // The slot is removed once the closing has run, which may still need events after the
        // clock was advanced.
        QTRY_VERIFY(!note_->window->body().noteSlot());
        QVERIFY(!NoteEditorController::openNoteEditorController());
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    ManualClock* clock_ = nullptr;
    std::unique_ptr<test::NoteWindow> note_;
};

QUILLORY_TEST_MAIN(NoteEditorWindowTest)
#include "tst_note_editor_window.moc"
