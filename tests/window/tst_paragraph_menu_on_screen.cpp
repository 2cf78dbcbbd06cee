// The note's paragraph menu opened at the bottom edge of the screen, by a typed "/" and by the
// handle: every row lies on the screen, and the last one, clicked where the pointer finds it,
// does its work.
#include "NoteWindowSupport.h"

#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteTextView.h"
#include "notes/editor/ParagraphHandle.h"
#include "support/TestSupport.h"
#include "ui/kit/ArrowPopover.h"
#include "ui/kit/NumberedMenuRow.h"

#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTest>

using namespace quillory;

namespace {

// The screen's picture: each window drawn whole at its place, later ones over earlier ones.
QImage screenPicture(const QRect& screen, const QList<QWidget*>& windows) {
    QImage picture(screen.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (QWidget* window : windows) painter.drawPixmap(window->geometry().topLeft() - screen.topLeft(), window->grab());
    return picture;
}

}  // namespace

class ParagraphMenuOnScreenTest : public QObject {
    Q_OBJECT
    ManualClock clock_;

private slots:
    void init() { KitClock::setCurrent(&clock_); }
    void cleanup() { KitClock::setCurrent(nullptr); }

    void lastRowsCanBeClicked_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed slash") << true;
        QTest::newRow("handle") << false;
    }
    void lastRowsCanBeClicked() {
        QFETCH(bool, typed);
        QStringList lines;
        for (int i = 1; i <= 12; ++i) lines << QStringLiteral("Line %1 of the garden plan").arg(i);
        test::NoteWindow note;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(note.open(NoteMarkdown::parse(lines.join(QStringLiteral("\n\n"))), clock_, [&](MainWindow& window) {
            window.menuBar()->addMenu(QStringLiteral("File"));
            window.setGeometry(screen);
        }));
        MainWindow& window = *note.window;
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        NoteEditorView& view = note.editor->view();
        NoteTextView& text = *view.controller().textView();
        text.setFocus();
        QTRY_VERIFY(text.hasFocus());
        // A new empty paragraph after the last line.
        QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&text, Qt::Key_Return);
        ParagraphHandle& handle = *view.paragraphHandle();
        QTRY_VERIFY(handle.isVisible());
        clock_.advance(0.3);
        QTRY_VERIFY(view.paragraphHandleY());
        // The window dragged down until that paragraph sits on the screen's bottom edge: the top of
        // its handle shows there, the rest of the window runs on below the screen.
        const int handleMiddle = handle.mapTo(&window, handle.rect().center()).y();
        window.move(screen.left(), screen.bottom() + 4 - handleMiddle);
        QTRY_VERIFY(handle.mapToGlobal(handle.rect().center()).y() > screen.bottom());
        const QPoint handleTop = handle.mapToGlobal(QPoint(handle.width() / 2, 6));
        QVERIFY(screen.contains(handleTop));
        if (typed) {
            QTest::keyClick(&text, Qt::Key_Slash);
        } else {
            QTest::mouseClick(&handle, Qt::LeftButton, {}, handle.mapFromGlobal(handleTop));
        }
        QTRY_VERIFY(handle.popover() && handle.popover()->isVisible());
        ArrowPopover& popover = *handle.popover();
        clock_.advance(0.3);
        QCoreApplication::processEvents();
        // What the screen shows: the whole window, its menu bar included, and the menu over it.
        const QImage shown = screenPicture(screen, {&window, &popover});
        shown.save(test::outputFolder() + (typed ? QStringLiteral("/paragraph-menu-on-screen-typed.png")
                                                 : QStringLiteral("/paragraph-menu-on-screen-handle.png")));

        const QList<NumberedMenuRow*>& rows = handle.menu()->rows();
        QCOMPARE(rows.size(), qsizetype(14));
        for (NumberedMenuRow* row : rows) {
            const QRect onScreen(row->mapToGlobal(QPoint(0, 0)), row->size());
            QVERIFY2(screen.contains(onScreen),
                     qPrintable(QStringLiteral("\"%1\" at %2,%3 to %4,%5, the screen to %6,%7")
                                    .arg(row->fields().title)
                                    .arg(onScreen.left()).arg(onScreen.top()).arg(onScreen.right()).arg(onScreen.bottom())
                                    .arg(screen.right()).arg(screen.bottom())));
        }
        // The pointer goes where the screen shows "Divider" and clicks there.
        NumberedMenuRow* divider = rows.last();
        QCOMPARE(divider->fields().title, QStringLiteral("Divider"));
        const QPoint target = divider->mapToGlobal(divider->rect().center());
        QCOMPARE(QApplication::widgetAt(target), static_cast<QWidget*>(divider));
        QTest::mouseClick(popover.windowHandle(), Qt::LeftButton, {}, popover.mapFromGlobal(target));
        QTRY_VERIFY(!handle.popover() || !handle.popover()->isVisible());
        view.controller().flushDocumentChange();
        const NoteDocument& written = view.controller().lastEmitted();
        QVERIFY(std::ranges::any_of(written.blocks, [](const NoteBlock& block) { return block.kind.is<NoteBlockKind::Divider>(); }));
        QVERIFY(!text.toPlainText().contains(QLatin1Char('/')));
    }
};

QUILLORY_TEST_MAIN(ParagraphMenuOnScreenTest)
#include "tst_paragraph_menu_on_screen.moc"
