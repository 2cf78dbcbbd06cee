/*
 * Opens a three-paragraph note in a real window with the application's menu bar, then measures how
 * dark each paragraph's text is painted before, during and after focus mode. The mode is switched
 * on by its keyboard shortcut and left with Escape, so both key routes are exercised along with
 * the drawing. Each measurement grabs the surface afresh and reduces a paragraph's first line to
 * one lightness number, which the checks compare with the numbers taken at the start.
 */
#include "NoteWindowSupport.h"
#include "app/AppDelegate.h"
#include "app/MenuCommands.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace quillory;

namespace {

NoteBlock focusParagraph(const QString& words) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{words, {}, {}}}}; }

// The darkest pixel of the paragraph's first line in the grab: its text at full strength.
int darkest(const QImage& grab, const QRect& line) {
    // Starts at white, so a line that lies wholly outside the grab yields 255, as if it held no
    // text.
    int lightness = 255;
    const QRect inside = line.intersected(grab.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) lightness = std::min(lightness, grab.pixelColor(x, y).lightness());
    return lightness;
}

}  // namespace

// Focus mode in the running window: the View menu's "Focus Mode" reaches the open note's editor.
class NoteFocusWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        kit_ = std::make_unique<test::KitTestEnvironment>(true);
        clock_ = &kit_->clock;
    }
    // The window goes first: its menu bar was built with the delegate and it was opened with the
    // clock that kit_ holds.
    void cleanup() {
        note_.reset();
        delegate_.reset();
        kit_.reset();
    }

    void focusModeDimsAllButTheCaretParagraph() {
        AppDelegateEnvironment environment;
        environment.underTests = true;
        delegate_ = std::make_unique<AppDelegate>(std::move(environment));
        note_ = std::make_unique<test::NoteWindow>();
        // The application's menu bar, whose View menu holds "Focus Mode".
        QVERIFY(note_->open(NoteDocument{{focusParagraph(QStringLiteral("The first paragraph of the note")),
                                          focusParagraph(QStringLiteral("The paragraph the caret is in")),
                                          focusParagraph(QStringLiteral("The last paragraph below it"))}},
                            *clock_, [&](MainWindow& window) { buildMenuBar(*window.menuBar(), *delegate_, {}); }));
        NoteEditorController& controller = note_->editor->controller();
        NoteTextView* view = controller.textView();
        view->setFocus();
        // The first paragraph has 31 characters and a break, so block 1 starts at 32 and the empty
        // selection puts the caret at 36, inside the middle paragraph.
        view->setSelectedRange({view->document()->findBlockByNumber(1).position() + 4, 0});
        note_->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note_->window.get()));

        const QPoint origin = view->viewport()->mapTo(note_->surface, QPoint(0, 0));
        // Goes from layout to document to surface coordinates: with the viewport 100 down the
        // surface and scrolled by 20, a line at document y 50 is looked for at 130.
        const auto line = [&](int paragraph) {
            const QTextBlock block = view->document()->findBlockByNumber(paragraph);
            const QRectF first = block.layout()->lineAt(0).naturalTextRect().translated(block.layout()->position());
            return first.toAlignedRect().translated(origin - QPoint(0, view->verticalScrollBar()->value()));
        };
        const auto lightness = [&] {
            const QImage grab = note_->surface->grab().toImage();
            return QList<int>{darkest(grab, line(0)), darkest(grab, line(1)), darkest(grab, line(2))};
        };
        const QList<int> before = lightness();
        // Dark text in all three lines first proves that the rectangles hit the words; otherwise
        // blank background would later pass as dimmed text.
        for (const int paragraph : {0, 1, 2}) QVERIFY2(before[paragraph] < 80, qPrintable(QString::number(before[paragraph])));

        QAction* focusAction = nullptr;
        for (QAction* menu : note_->window->menuBar()->actions())
            for (QAction* item : menu->menu()->actions())
                if (item->text() == QStringLiteral("Focus Mode")) focusAction = item;
        QVERIFY(focusAction);
        // The spy must exist before the key press; a count of one shows that the shortcut ran this
        // menu item, once.
        QSignalSpy fired(focusAction, &QAction::triggered);
        QTest::keyClick(note_->window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(fired.count(), 1);
        QVERIFY(controller.isInFocusMode());
        QVERIFY(!test::saveGrab(*note_->surface, QStringLiteral("note_focus_mode")).isEmpty());
        const QList<int> dimmed = lightness();
        QVERIFY2(dimmed[0] > 150 && dimmed[2] > 150, qPrintable(QStringLiteral("%1 %2").arg(dimmed[0]).arg(dimmed[2])));
        // The caret's paragraph must match exactly, not just stay dark.
        QCOMPARE(dimmed[1], before[1]);

        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!controller.isInFocusMode());
        QCOMPARE(lightness(), before);
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    // Borrowed from kit_, so valid only between init and cleanup.
    ManualClock* clock_ = nullptr;
    std::unique_ptr<test::NoteWindow> note_;
    std::unique_ptr<AppDelegate> delegate_;
};

QUILLORY_TEST_MAIN(NoteFocusWindowTest)
#include "tst_note_focus_window.moc"
