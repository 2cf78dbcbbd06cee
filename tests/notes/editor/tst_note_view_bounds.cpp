// The text view at its bounds: a change that reaches the end of the text, and the view's end.
#include "NoteEditorTestSupport.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteTextView.h"
#include "support/KitTestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <limits>

using namespace quillory;

using test::Editor;

namespace {

// The regions the viewport is asked to paint.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* viewport) { viewport->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

NoteDocument paragraphs(int count) {
    QList<NoteBlock> blocks;
    for (int i = 0; i < count; ++i) blocks.append(test::plain(QStringLiteral("Paragraph %1 of the note").arg(i)));
    return test::document(blocks);
}

}  // namespace

class NoteViewBoundsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    // Replacing the whole text with a key lays it out again to its end, which Qt reports with a
    // height past any screen: the whole view paints again, down to the margins.
    void aChangeToTheEndRepaintsTheWholeView() {
        Editor editor(paragraphs(40));
        NoteTextView& view = editor.view();
        view.setFocus();
        double tallest = 0;
        connect(view.document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
                [&](const QRectF& rect) { tallest = std::max(tallest, rect.height()); });
        PaintRecorder recorder(view.viewport());
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_X);
        QTRY_VERIFY(recorder.painted.contains(view.viewport()->rect()));
        QVERIFY(tallest >= std::numeric_limits<int>::max());
        QCOMPARE(view.toPlainText(), QStringLiteral("x"));
    }

    // A text view shown with its text goes: the viewport's last events reach nothing of the view
    // that has already gone.
    void aShownViewGoesWithItsViewport() {
        auto editor = std::make_unique<Editor>(paragraphs(3));
        const QPointer<QWidget> viewport = editor->view().viewport();
        QVERIFY(viewport->isVisible());
        editor.reset();
        QVERIFY(!viewport);
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QTEST_MAIN(NoteViewBoundsTest)
#include "tst_note_view_bounds.moc"
