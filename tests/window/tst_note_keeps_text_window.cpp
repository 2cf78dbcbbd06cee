#include "NoteWindowSupport.h"
#include "app/AppDelegate.h"
#include "app/MenuCommands.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteLinkPanels.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextView.h"
#include "storage/FileAssetStorage.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>

using namespace quillory;

namespace {

NoteBlock keptParagraph(const QString& words) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{words, {}, {}}}}; }

// What a stored note holds, block by block: the text of a paragraph, or its block's kind.
QStringList shown(const NoteDocument& document) {
    QStringList blocks;
    for (const NoteBlock& block : document.blocks) {
        if (block.kind.is<NoteBlockKind::Image>()) blocks << QStringLiteral("[picture]");
        else if (block.kind.is<NoteBlockKind::LinkCard>()) blocks << QStringLiteral("[card]");
        else blocks << block.plainText();
    }
    return blocks;
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& local, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent event(type, local, widget->window()->mapFromGlobal(global), global, button, buttons, {});
    QApplication::sendEvent(widget, &event);
}

// Where the keys the user types go: the window's keyboard focus, whichever widget holds it.
QWidget* keyboard() { return QApplication::focusWidget(); }

enum class Path { type, paste, backspace, del, linkAfterPicture, linkAfterCard, drop };

}  // namespace

Q_DECLARE_METATYPE(Path)

// Typed text is never lost: every way of editing that can reach a picture's or a link card's
// paragraph leaves the block whole and the text beside it in the note file; and a note opened
// from its card takes what is typed at once.
class NoteKeepsTextWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(true); }
    void cleanup() {
        NoteMediaDragSource::setRunner({});
        note_.reset();
        delegate_.reset();
        kit_.reset();
    }

    void textBesideABlockReachesTheFile_data() {
        QTest::addColumn<Path>("path");
        QTest::addColumn<QStringList>("stored");
        const QString link = QStringLiteral("https://example.org/x");
        QTest::newRow("typing over a selection from after the picture")
            << Path::type << QStringList{"Intro", "[picture]", "Xl words here", "[card]", "Last"};
        QTest::newRow("pasting over it") << Path::paste
                                         << QStringList{"Intro", "[picture]", "Pastedl words here", "[card]", "Last"};
        QTest::newRow("Backspace on it") << Path::backspace
                                         << QStringList{"Intro", "[picture]", "l words here", "[card]", "Last"};
        QTest::newRow("Delete on it") << Path::del << QStringList{"Intro", "[picture]", "l words here", "[card]", "Last"};
        QTest::newRow("Ctrl+K after the picture")
            << Path::linkAfterPicture << QStringList{"Intro", "[picture]", link, "Tail words here", "[card]", "Last"};
        QTest::newRow("Ctrl+K after the link card")
            << Path::linkAfterCard << QStringList{"Intro", "[picture]", "Tail words here", "[card]", link, "Last"};
        QTest::newRow("dragging the picture with text beside it")
            << Path::drop << QStringList{"Intro", "Tail words here", "[card]", "Last", "[picture]", "beside"};
    }
    void textBesideABlockReachesTheFile() {
        QFETCH(Path, path);
        QFETCH(QStringList, stored);
        openMediaNote();
        NoteTextView& text = *note_->editor->controller().textView();
        const QList<NoteMediaHostingView*> blocks = text.mediaHosting()->views();
        NoteMediaHostingView* picture = blocks[0];
        text.setFocus();

        switch (path) {
        case Path::type:
        case Path::paste:
        case Path::backspace:
        case Path::del:
            // A click right of the narrow picture puts the caret after it; Shift+Right runs the
            // selection over its paragraph break into "Tail".
            clickRightOf(text, 7);
            QCOMPARE(text.selectedRange(), (NoteTextRange{7, 0}));
            for (int i = 0; i < 4; ++i) QTest::keyClick(&text, Qt::Key_Right, Qt::ShiftModifier);
            QCOMPARE(text.selectedRange(), (NoteTextRange{7, 4}));
            if (path == Path::type) QTest::keyClicks(&text, QStringLiteral("X"));
            if (path == Path::backspace) QTest::keyClick(&text, Qt::Key_Backspace);
            if (path == Path::del) QTest::keyClick(&text, Qt::Key_Delete);
            if (path == Path::paste) {
                QGuiApplication::clipboard()->setText(QStringLiteral("Pasted"));
                QTest::keyClick(&text, Qt::Key_V, Qt::ControlModifier);
            }
            break;
        case Path::linkAfterPicture:
        case Path::linkAfterCard: {
            clickRightOf(text, path == Path::linkAfterPicture ? 7 : 25);
            QTest::keyClick(&text, Qt::Key_K, Qt::ControlModifier);
            LinkEditPanel* panel = note_->editor->view().linkEditPanel();
            QTRY_VERIFY(panel->isVisible());
            QTest::keyClicks(panel->field(), QStringLiteral("example.org/x"));
            QTest::keyClick(panel->field(), Qt::Key_Return);
            QVERIFY(!panel->isVisible());
            break;
        }
        case Path::drop: {
            // Text that reached the picture's paragraph moves with it when it is dragged below "Last".
            QTextCursor beside(text.document());
            beside.setPosition(7);
            beside.insertText(QStringLiteral("beside"), QTextCharFormat());
            NoteMediaDragSource::setRunner([&](QDrag& drag) {
                const QRectF last = text.document()->documentLayout()->blockBoundingRect(text.document()->lastBlock());
                const QPoint point(60, int(last.center().y() + 4 - text.verticalScrollBar()->value()));
                QDragEnterEvent enter(point, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
                QApplication::sendEvent(text.viewport(), &enter);
                QDragMoveEvent move(point, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
                QApplication::sendEvent(text.viewport(), &move);
                QDropEvent drop(point, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
                QApplication::sendEvent(text.viewport(), &drop);
                return Qt::MoveAction;
            });
            QWidget* block = picture->block();
            sendMouse(block, QEvent::MouseButtonPress, QPointF(40, 30), Qt::LeftButton, Qt::LeftButton);
            sendMouse(block, QEvent::MouseMove, QPointF(40, 60), Qt::NoButton, Qt::LeftButton);
            sendMouse(block, QEvent::MouseButtonRelease, QPointF(40, 60), Qt::LeftButton, Qt::NoButton);
            kit_->clock.advance(1);
            break;
        }
        }
        QCOMPARE(shown(saved()), stored);
    }

    // Opening a note gives its text the keyboard, the caret at the end of the text, so what is
    // typed right away, while the card still grows, goes into the note; opened again, the caret
    // stands where it was left.
    void typingRightAfterOpeningGoesIntoTheNote() {
        openDraftAndClose();
        if (QTest::currentTestFailed()) return;
        ContentView& view = note_->window->contentView();
        view.openCard(note_->placement, SpaceCardGeometry{QRectF(60, 60, 240, 160), 1});
        QVERIFY(keyboard());
        QTest::keyClicks(keyboard(), QStringLiteral("abc"));  // at once, before the card has grown
        kit_->clock.advance(0.1);
        QTest::keyClicks(keyboard(), QStringLiteral("de"));
        kit_->clock.advance(1);
        NoteSurface* surface = note_->window->body().noteSlot();
        QVERIFY(surface);
        QTRY_VERIFY(surface->editor() && surface->editor()->isVisible());
        auto* editor = qobject_cast<NoteTextEditor*>(surface->editor());
        NoteTextView* text = editor->controller().textView();
        QTRY_VERIFY(text->hasFocus());
        QCOMPARE(text->toPlainText(), QStringLiteral("Draftabcde"));
        // What was typed ahead went in after the editor set its margins: the room above the text stays.
        QCOMPARE(text->document()->rootFrame()->frameFormat().topMargin(), text->textInset().height());
        QVERIFY(text->textInset().height() >= 100);
        QCOMPARE(shown(saved()), QStringList{QStringLiteral("Draftabcde")});

        // The caret goes to the start; closed and opened again, typing lands there.
        QTest::keyClick(keyboard(), Qt::Key_Home);
        view.closeNote();
        kit_->clock.advance(1);
        QTRY_VERIFY(!note_->window->body().noteSlot());
        view.openCard(note_->placement, std::nullopt);
        kit_->clock.advance(1);
        QVERIFY(keyboard());
        QTest::keyClicks(keyboard(), QStringLiteral("Q"));
        auto* again = qobject_cast<NoteTextEditor*>(note_->window->body().noteSlot()->editor());
        QVERIFY(again);
        QTRY_COMPARE(again->controller().textView()->toPlainText(), QStringLiteral("QDraftabcde"));
        QCOMPARE(shown(saved()), QStringList{QStringLiteral("QDraftabcde")});
    }

    // A click into the text as it appears, before the keyboard was handed to it, keeps its caret:
    // the opening does not move it to the end.
    void aClickAsTheTextAppearsKeepsItsCaret() {
        openDraftAndClose();
        if (QTest::currentTestFailed()) return;
        ContentView& view = note_->window->contentView();
        view.openCard(note_->placement, SpaceCardGeometry{QRectF(60, 60, 240, 160), 1});
        kit_->clock.advance(1);  // the card has grown and the editor shows; no event handled since
        NoteSurface* surface = note_->window->body().noteSlot();
        QVERIFY(surface);
        auto* editor = qobject_cast<NoteTextEditor*>(surface->editor());
        QVERIFY(editor && editor->isVisible());
        NoteTextView* text = editor->controller().textView();
        QTextCursor between(text->document());
        between.setPosition(2);
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(between).center());
        QCOMPARE(text->textCursor().position(), 2);
        QTest::keyClicks(keyboard(), QStringLiteral("Q"));
        QCoreApplication::processEvents();  // the opening's own hand-over of the keyboard comes now
        QVERIFY(text->hasFocus());
        QTest::keyClicks(keyboard(), QStringLiteral("R"));
        QCOMPARE(text->toPlainText(), QStringLiteral("DrQRaft"));
        QCOMPARE(shown(saved()), QStringList{QStringLiteral("DrQRaft")});
    }

private:
    // A note holding "Draft" in an active window, on a clock that moves only when told (the
    // opening motion plays), opened once with its text taking the keyboard, then closed.
    void openDraftAndClose() {
        kit_ = std::make_unique<test::KitTestEnvironment>(false);
        note_ = std::make_unique<test::NoteWindow>();
        QVERIFY(note_->open(NoteDocument{{keptParagraph(QStringLiteral("Draft"))}}, kit_->clock));
        note_->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note_->window.get()));
        QTRY_VERIFY(note_->editor->controller().textView()->hasFocus());
        note_->window->contentView().closeNote();
        kit_->clock.advance(1);
        QTRY_VERIFY(!note_->window->body().noteSlot());
    }

    // A note with a narrow picture and a link card between paragraphs, opened in the window with
    // its menu bar and the keyboard.
    void openMediaNote() {
        AppDelegateEnvironment environment;
        environment.underTests = true;
        delegate_ = std::make_unique<AppDelegate>(std::move(environment));
        note_ = std::make_unique<test::NoteWindow>();
        const QString path = note_->folder.filePath(QStringLiteral("Narrow.png"));
        const Url link = *Url::parse(QStringLiteral("https://example.com/page"));
        QVERIFY(note_->open(
            [&](MainWindow& window) {
                const std::optional<FileAsset> imported = test::importPicture(window, path, {240, 160}, QColor(60, 120, 200));
                if (!imported) return NoteDocument{};
                return NoteDocument{{keptParagraph(QStringLiteral("Intro")), NoteBlock{NoteBlockKind::image(imported->id, {}, 120.0), {}},
                                     keptParagraph(QStringLiteral("Tail words here")), NoteBlock{NoteBlockKind::linkCard(link), {}},
                                     keptParagraph(QStringLiteral("Last"))}};
            },
            kit_->clock, [&](MainWindow& window) { buildMenuBar(*window.menuBar(), *delegate_, {}); }));
        note_->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note_->window.get()));
        NoteTextView& text = *note_->editor->controller().textView();
        QTRY_COMPARE(text.mediaHosting()->views().size(), 2);
        QTRY_VERIFY(!text.mediaHosting()->views()[0]->geometry().isEmpty());
        QCOMPARE(text.mediaHosting()->views()[0]->width(), 120);
    }

    // A click on the empty line right of the block whose character ends at `after`.
    static void clickRightOf(NoteTextView& text, int after) {
        QTextCursor caret(text.document());
        caret.setPosition(after);
        const QRect line = text.cursorRect(caret);
        QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, QPoint(line.right() + 60, line.center().y()));
    }

    // The note as its file holds it, after the window saved it.
    NoteDocument saved() const {
        MainWindow& window = *note_->window;
        if (!window.library().save()) return {};
        const std::optional<Note> stored = window.library().noteStorage().load(window.contentView().note().id);
        return stored ? stored->document : NoteDocument{};
    }

    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<test::NoteWindow> note_;
};

QUILLORY_TEST_MAIN(NoteKeepsTextWindowTest)
#include "tst_note_keeps_text_window.moc"
