/*
 * Types Markdown key by key into a running note window and checks the result in the note's
 * document, in the text layout and in the pixels of a grabbed picture. A second test sends the
 * table shortcut and a word in one burst, by two routes, and follows the keys into the new table's
 * first cell and from there into the document. The installed tables are set up once for the whole
 * run, while the kit environment and the window are made afresh for each test.
 */
#include "NoteWindowSupport.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteCodeHighlighter.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteLayoutFragment.h"
#include "notes/editor/NoteTextView.h"
#include "notes/tables/InstalledNoteTables.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "window/NoteSurface.h"
#include "window/NoteTextEditor.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

using namespace quillory;
using test::countNear;
using test::near;

namespace {

// Pixels of `rect` unlike `background`.
int inkIn(const QImage& image, const QRect& rect, const QColor& background) {
    // Clipped to the picture, so that parts outside it are not counted as ink. The result is the
    // area less the pixels within 24 of the background: a 16 by 14 box has 224 pixels, and with
    // 200 of them near the background the ink is 24.
    const QRect inside = rect.intersected(image.rect());
    return inside.width() * inside.height() - countNear(image, inside, background, 24);
}

}  // namespace

// Markdown typed into the note surface's editor of the running window.
class NoteTypingWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The tables as the application installs them.
    void initTestCase() { InstalledNoteTables::install(); }
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(true); }
    void cleanup() {
        // The window is closed before the environment whose clock it was opened with.
        note_.reset();
        kit_.reset();
    }

    void typedMarkdownShowsAsBlocks() {
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(NoteDocument{}, kit_->clock));
        NoteTextView* view = note_->editor->controller().textView();
        view->setFocus();
        // One click per character, so the editor meets each mark as it is completed, as with a
        // person typing. The keys must be Latin-1 characters.
        const auto type = [&](const QString& keys) {
            for (const QChar key : keys) QTest::keyClick(view, key.toLatin1());
        };
        type(QStringLiteral("- **bold**"));
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Return);  // the empty item leaves the list
        type(QStringLiteral("```swift"));
        QTest::keyClick(view, Qt::Key_Return);
        type(QStringLiteral("let x = 1"));
        kit_->clock.advance(0.3);

        // The finished Markdown is parsed for comparison, so typing must end in the same document
        // as reading the text. The closing fence stands here but is never typed.
        const NoteDocument expected = NoteMarkdown::parse(QStringLiteral("- **bold**\n\n```swift\nlet x = 1\n```\n"));
        QCOMPARE(note_->window->contentView().note().document, expected);

        NoteSurface* surface = note_->surface;
        const QImage grab = surface->grab().toImage();
        QVERIFY(!test::saveGrab(*surface, QStringLiteral("note_typing_window")).isEmpty());
        const QPoint origin = view->viewport()->mapTo(surface, QPoint(0, 0));
        const auto fragment = [&](int paragraph) { return view->layoutFragment(view->document()->findBlockByNumber(paragraph)); };
        // Takes a rectangle from the fragment's own coordinates through the viewport's to the
        // surface's, then widens it to whole pixels.
        const auto inSurface = [&](const NoteLayoutFragment& laid, const QRectF& local) {
            return local.translated(laid.frame().topLeft() + QPointF(origin)).toAlignedRect();
        };

        // The bullet left of the item, and the bold word in a bold font.
        const NoteLayoutFragment item = fragment(0);
        // The background is sampled from the picture itself, 60 left of the text and so well clear
        // of the bullet's box, which starts 22 left.
        const QColor background = grab.pixelColor(inSurface(item, QRectF(item.firstLineX() - 60, 0, 1, 1)).topLeft());
        // The box runs from 22 to 6 left of the text and from 12 above the baseline to 2 below it,
        // so the item's letters do not count as the bullet.
        const QRect bullet = inSurface(item, QRectF(item.firstLineX() - 22, *item.firstBaseline() - 12, 16, 14));
        QVERIFY(inkIn(grab, bullet, background) > 4);
        const QTextBlock first = view->document()->findBlockByNumber(0);
        QCOMPARE(first.text(), QStringLiteral("bold"));
        bool boldFont = false;
        // The weight is looked for in the layout's additional formats, in a range that starts at
        // the first letter.
        for (const QTextLayout::FormatRange& range : first.layout()->formats())
            if (range.start == 0 && range.format.hasProperty(QTextFormat::FontWeight)) boldFont = range.format.fontWeight() >= QFont::Bold;
        QVERIFY(boldFont);

        // The code line in its box with «let» in the keyword colour.
        const NoteLayoutFragment code = fragment(1);
        const auto box = code.codeBlockBackgroundFrame();
        QVERIFY(box);
        QVERIFY(countNear(grab, inSurface(code, box->frame), NoteCodeHighlighter::color(NoteCodeHighlighter::Token::keyword, false), 40) > 5);
    }

    // Keys typed right after "|" and a space go to the first cell of the table they make, in
    // order, even when they come before the cell could take the keyboard: all queued for the
    // window at once, or all sent to the note's text at once.
    void keysTypedAfterTheTableShortcutGoToItsFirstCell_data() {
        // "window" picks the posted events; the other value goes through keyClicks straight to the
        // text view.
        QTest::addColumn<QString>("delivery");
        QTest::newRow("queued for the window at once") << QStringLiteral("window");
        QTest::newRow("sent to the text at once") << QStringLiteral("text");
    }
    void keysTypedAfterTheTableShortcutGoToItsFirstCell() {
        QFETCH(QString, delivery);
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(NoteDocument{}, kit_->clock));
        note_->window->activateWindow();
        // Without an active window there is no focus widget, and the checks on the keyboard's
        // place below could not pass.
        QVERIFY(QTest::qWaitForWindowActive(note_->window.get()));
        NoteTextView* view = note_->editor->controller().textView();
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        const QString keys = QStringLiteral("| abcdef");
        QWindow* window = note_->window->windowHandle();
        if (delivery == QLatin1String("window")) {
            for (const QChar key : keys) {
                // Letters are mapped by their distance from 'a', so 'c' gives Key_A + 2, which is
                // Key_C. This holds for lowercase a to z.
                const int code = key == u' ' ? Qt::Key_Space : key == u'|' ? Qt::Key_Bar : Qt::Key_A + (key.unicode() - u'a');
                // The queue owns posted events, so they are made with new. All 16, a press and a
                // release for each of 8 characters, are waiting before the first is handled.
                QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, QString(key)));
                QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, QString(key)));
            }
        } else {
            QTest::keyClicks(view, keys);
        }
        // The header's first cell has the keyboard and the keys.
        QTRY_VERIFY(qobject_cast<NoteTextView*>(QApplication::focusWidget()) && QApplication::focusWidget() != view);
        const auto* cell = qobject_cast<NoteTextView*>(QApplication::focusWidget());
        QCOMPARE(cell->controller()->style(), NoteEditorStyle::cell(true));
        QCOMPARE(cell->toPlainText(), QStringLiteral("abcdef"));

        // Text typed in the cell is flushed first, since the document is read straight after.
        note_->window->library().noteEditorFlush().flushActiveEditor();
        const NoteDocument& written = note_->window->contentView().note().document;
        // The shortcut leaves two blocks, the table and an empty paragraph after it. The table has
        // two columns and one empty row under its header.
        QCOMPARE(written.blocks.size(), 2);
        const auto* block = written.blocks.first().kind.as<NoteBlockKind::Table>();
        QVERIFY(block);
        QCOMPARE(block->table().header, QStringList({QStringLiteral("abcdef"), QString()}));
        QCOMPARE(block->table().rows, QList<QStringList>({QStringList({QString(), QString()})}));
        QCOMPARE(written.blocks.last().plainText(), QString());
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::unique_ptr<test::NoteWindow> note_;
};

QUILLORY_TEST_MAIN(NoteTypingWindowTest)
#include "tst_note_typing_window.moc"
