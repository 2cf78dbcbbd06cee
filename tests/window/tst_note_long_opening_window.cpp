#include "NoteWindowSupport.h"
#include "model/note/NoteMarkdown.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteEditorView.h"
#include "notes/editor/NoteLinkPanels.h"
#include "notes/editor/NoteTextView.h"
#include "support/KitTestEnvironment.h"

#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

using namespace quillory;

namespace {

// A long note of the usual mix: headings, prose, lists, quotes, code and now and then a table.
QString longNote(int sections) {
    QString text;
    for (int i = 0; i < sections; ++i) {
        text += QStringLiteral("## Section %1\n\nA paragraph of section %1 with *emphasis*, **strong words**, `inline code` "
                               "and [a link](https://example.org/page/%1) in an ordinary sentence.\n\n"
                               "- first point %1\n- second point\n  - nested point\n1. one\n2. two\n"
                               "- [ ] open task %1\n\n> A quoted line %1.\n\n```cpp\nint value = %1;\nreturn value * 2;\n```\n\n")
                    .arg(i);
        if (i % 40 == 39) text += QStringLiteral("| Item | Count |\n| --- | ---: |\n| a | 1 |\n| b | 2 |\n\n");
    }
    return text;
}

}  // namespace

// A long note in the window: opened from its card and scrolled through, it paints without
// painting over itself; the window's many notes are listed for links only when a link is made.
class NoteLongOpeningWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(false); }
    void cleanup() { kit_.reset(); }

    void longNoteOpensAndScrollsWithoutNestedPainting() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|Painter not active|paint device")));
        test::NoteWindow note;
        // The card is on screen first, then opened, and the opening runs frame by frame.
        QVERIFY(note.open(NoteDocument{}, kit_->clock));
        ContentView& content = note.window->contentView();
        content.closeNote();
        for (int frame = 0; frame < 60; ++frame) {
            kit_->clock.advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
        const Note longOne{uuid::random(), NoteMarkdown::parse(longNote(2500))};
        content.setNotes({longOne});
        Space space = content.space();
        const SpacePlacement card = test::card({PlacedNote{longOne.id}});
        space.placements.append(card);
        content.setSpace(space);
        for (int frame = 0; frame < 10; ++frame) {
            kit_->clock.advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
        content.openCard(card, std::nullopt);
        for (int frame = 0; frame < 60; ++frame) {
            kit_->clock.advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
        const auto longText = [&] {
            NoteSurface* surface = note.window->body().noteSlot();
            auto* editor = surface ? qobject_cast<NoteTextEditor*>(surface->editor()) : nullptr;
            return editor && editor->isVisible() && editor->controller().textView()->document()->blockCount() > 20000
                       ? editor->controller().textView()
                       : nullptr;
        };
        QTRY_VERIFY(longText());
        NoteTextView* view = longText();
        view->setFocus();
        for (int page = 0; page < 12; ++page) {
            QTest::keyClick(view, Qt::Key_PageDown);
            kit_->clock.advance(0.05);
            QCoreApplication::processEvents();
        }
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        kit_->clock.advance(0.5);
        QCoreApplication::processEvents();
        QTRY_VERIFY(view->verticalScrollBar()->value() > 0);
        const QImage shown = note.window->grab().toImage();
        QVERIFY(!shown.isNull());
    }

    // The notes a link can lead to are listed when a note link is being made, from the window's
    // notes as they are then, though the editor was handed its note before they came.
    void noteLinkSuggestsTheWindowsNotes() {
        test::NoteWindow note;
        QVERIFY(note.open(NoteMarkdown::parse(QStringLiteral("Plan the garden")), kit_->clock));
        ContentView& content = note.window->contentView();
        const Note garden{uuid::random(), NoteMarkdown::parse(QStringLiteral("# Garden beds\n\nTomatoes."))};
        QList<Note> notes = content.notes();
        notes.append(garden);
        content.setNotes(notes);
        NoteEditorController& controller = note.editor->controller();
        NoteTextView* text = controller.textView();
        text->setFocus();
        text->setSelectedRange({9, 6});
        controller.beginLinkEdit(true);
        NoteEditorView& view = note.editor->view();
        QTRY_VERIFY(view.linkEditPanel()->isVisible());
        QTest::keyClicks(view.linkEditPanel()->field(), QStringLiteral("Gard"));
        const QList<NoteLinkTarget> suggested = view.linkSuggestions();
        QVERIFY(std::ranges::any_of(suggested, [&](const NoteLinkTarget& target) {
            return target.id == garden.id && target.title == QStringLiteral("Garden beds");
        }));
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QTEST_MAIN(NoteLongOpeningWindowTest)
#include "tst_note_long_opening_window.moc"
