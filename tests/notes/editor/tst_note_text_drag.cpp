/*
 * Drives a note editor in a shown window and checks what happens to a media block when the text
 * around or over it is dragged, replaced by an input method or typed over. TextDragEditor loads a
 * document, puts the controller's view in the window and turns character offsets into the viewport
 * points that the mouse needs. Each test builds its editor, makes one edit through the view, then
 * compares the document read back with the one expected. Offsets count the break that ends each
 * paragraph, and a media block takes one character, so positions taken before an edit do not hold
 * after it.
 */
#include "NoteEditorTestSupport.h"
#include "NoteTextDragSupport.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/tables/InstalledNoteTables.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>

using namespace quillory;
using test::plain;

namespace {

// Each value needs a case in draggedBlock() and an entry in addDraggedKindRows(); without the
// entry no test runs with that kind.
enum class DraggedKind { picture, linkCard, divider, table };

// The image block and the asset in the editor's context share this id, which is how the picture is
// found. It is fixed so that blocks built at different times compare equal.
const QUuid draggedPictureID = QUuid::fromString(QStringLiteral("{6F1C9C57-3B43-4C55-9D5A-2D1F8E1B7A01}"));

// Calling this twice with the same kind must give equal blocks: textTypedOverABlockIsPlain() loads
// one and compares the document after undo with another.
NoteBlock draggedBlock(DraggedKind kind) {
    switch (kind) {
    case DraggedKind::picture:
        return NoteBlock{NoteBlockKind::image(draggedPictureID, QStringLiteral("Harbour"), 180.0), {}};
    case DraggedKind::linkCard:
        return NoteBlock{NoteBlockKind::linkCard(*Url::parse(QStringLiteral("https://example.com/drag"))), {}};
    case DraggedKind::divider: return NoteBlock{NoteBlockKind::divider(), {}};
    case DraggedKind::table: {
        // Header, alignments and the single row each hold two entries, one for each column.
        NoteTable table;
        table.header = {QStringLiteral("Name"), QStringLiteral("Count")};
        table.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
        table.rows = {{QStringLiteral("Apples"), QStringLiteral("3")}};
        return NoteBlock{NoteBlockKind::table(table.normalized()), {}};
    }
    }
    // Each enumerator returns inside the switch, so this is reached only by a value outside the
    // enum.
    return {};
}

// Calls `row` once for each kind, with a name such as "picture, before text". The caller adds the
// row itself because the tests have different columns. The calls finish before this returns, so a
// lambda may capture the caller's locals by reference.
void addDraggedKindRows(const char* name, const std::function<void(const QString&, DraggedKind)>& row) {
    const std::pair<const char*, DraggedKind> kinds[] = {
        {"picture", DraggedKind::picture},
        {"link card", DraggedKind::linkCard},
        {"divider", DraggedKind::divider},
        {"table", DraggedKind::table}};
    for (const auto& [kindName, kind] : kinds)
        row(QStringLiteral("%1, %2").arg(QLatin1String(kindName), QLatin1String(name)), kind);
}

// A note editor in a window, with a media context that knows the picture.
struct TextDragEditor {
    std::shared_ptr<NoteMediaContext> context = std::make_shared<NoteMediaContext>(nullptr, nullptr);
    QWidget window;
    std::unique_ptr<NoteEditorController> controller;

    explicit TextDragEditor(const NoteDocument& loaded) {
        FileAsset picture;
        picture.id = draggedPictureID;
        picture.originalName = QStringLiteral("Harbour.png");
        picture.contentType = QStringLiteral("public.png");
        picture.pixelWidth = 360;
        picture.pixelHeight = 120;
        // The asset is in the context before the controller is built from the document, so the
        // picture is already known when its block is loaded.
        context->assets.insert(draggedPictureID, picture);
        controller = std::make_unique<NoteEditorController>(loaded, context, NoteEditorStyle::note());
        window.resize(760, 900);
        view().setParent(&window);
        view().setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Asking the layout for its size makes it lay out the whole document. That and the pending
        // events come before place(), so the media views are placed against finished geometry, and
        // the points computed later match what is shown.
        view().document()->documentLayout()->documentSize();
        QCoreApplication::processEvents();
        view().mediaHosting()->place();
        view().setFocus();
    }
    // This body runs before the members are destroyed. Once the view has no parent, the window's
    // destructor cannot delete it as a child.
    ~TextDragEditor() { view().setParent(nullptr); }
    NoteTextView& view() const { return *controller->textView(); }
    NoteDocument read() const {
        // The flush comes first so that the document returned takes in the edit just made.
        controller->flushDocumentChange();
        return controller->lastEmitted();
    }
    // A media block counts as a paragraph here: in "Before", block, "After" the indexes are 0, 1
    // and 2. An index past the end gives an invalid block, whose position is 0, so a wrong index
    // does not fail by itself.
    int paragraphStart(int index) const { return view().document()->findBlockByNumber(index).position(); }
    // The viewport point where the caret stands at `offset`.
    QPoint caretPoint(int offset) const {
        // A cursor of its own leaves the view's caret and selection as they are, which a drag
        // needs, since it asks for points after selecting.
        QTextCursor caret(view().document());
        caret.setPosition(offset);
        return view().cursorRect(caret).center();
    }
    // The middle of the character at `offset`.
    QPoint characterPoint(int offset) const {
        // Halfway between two caret positions lies inside the glyph, not on the selection's edge.
        // Both offsets must be on the same line, because only the x values are averaged.
        const QPoint left = caretPoint(offset);
        return QPoint((left.x() + caretPoint(offset + 1).x()) / 2, left.y());
    }
    QList<NoteAttachment*> attachments() const {
        // The pointers come in document order, so tests can compare them to tell whether a block
        // is the same object as before.
        QList<NoteAttachment*> found;
        for (QTextBlock block = view().document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (NoteAttachment* attachment = NoteAttachmentObject::attachment(it.fragment().charFormat()))
                    found.append(attachment);
        return found;
    }
    // Whether every media block has a paragraph of its own.
    bool blocksStandAlone() const {
        // A block's length counts its closing separator, so a media character alone in its
        // paragraph gives 2. With "Al" in front of it the length would be 4 and the check fails.
        for (QTextBlock block = view().document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (NoteAttachmentObject::attachment(it.fragment().charFormat()) && block.length() != 2) return false;
        return true;
    }

    // Selects `range` and drags it by its first character to the caret position `target`.
    // Whether the text took the drop.
    bool dragSelection(NoteTextRange range, int target, Qt::KeyboardModifiers modifiers = {}) {
        // The selection must be set before the press, which has to land on selected text to start
        // a drag. `target` is an offset in the document as it stands before the drop, even when
        // the text removed lies in front of it.
        view().setSelectedRange(range);
        return test::dragSelectedText(view(), characterPoint(range.location), caretPoint(target), modifiers);
    }

    // `replacementStart` counts from the caret: with the caret at 9, a start of -1 and a length of
    // 1 replace character 8. The event is delivered before sendEvent() returns, so the result can
    // be read at once.
    void commit(const QString& text, int replacementStart, int replacementLength) {
        QInputMethodEvent event(QString(), {});
        event.setCommitString(text, replacementStart, replacementLength);
        QApplication::sendEvent(&view(), &event);
    }
};

}  // namespace

// Selected text dragged within a note moves with the media blocks it holds, as one undo step,
// and an input method's commit lands where typing would: no block is ever lost or joined to text.
class NoteTextDragTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InstalledNoteTables::install(); }
    // Runs before each data row, and cleanup() after it. The editor is a local of the test
    // function, so it is gone before the environment is reset.
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    // "Bravo" from its third letter, the block and "Ch" of "Charlie" are selected and dragged.
    void dragAcrossABlockCarriesIt_data() {
        QTest::addColumn<DraggedKind>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("wholeParagraphs");
        QTest::addColumn<bool>("copies");
        for (const char* target : {"before text", "after text", "inside text"})
            addDraggedKindRows(target, [&](const QString& name, DraggedKind kind) {
                QTest::newRow(qPrintable(name)) << kind << QString::fromLatin1(target) << false << false;
            });
        addDraggedKindRows("whole paragraphs into text", [](const QString& name, DraggedKind kind) {
            QTest::newRow(qPrintable(name)) << kind << QStringLiteral("inside last") << true << false;
        });
        addDraggedKindRows("copied into text", [](const QString& name, DraggedKind kind) {
            QTest::newRow(qPrintable(name)) << kind << QStringLiteral("inside text") << false << true;
        });
    }
    void dragAcrossABlockCarriesIt() {
        QFETCH(DraggedKind, kind);
        QFETCH(QString, target);
        QFETCH(bool, wholeParagraphs);
        QFETCH(bool, copies);
        const NoteBlock block = draggedBlock(kind);
        const NoteDocument before =
            test::document({plain("Alpha"), plain("Bravo"), block, plain("Charlie"), plain("Delta")});
        TextDragEditor editor(before);
        // The untouched document must come back unchanged, or the comparisons after the drag would
        // say nothing about the drag.
        QCOMPARE(editor.read(), before);
        // value(0) gives null for an empty list, which the next line turns into a failure. The
        // pointer is kept to recognise the same object after the move and after undo.
        NoteAttachment* const original = editor.attachments().value(0);
        QVERIFY(original);

        // "Alpha" starts at 0, "Bravo" at 6, the block is at 12, "Charlie" starts at 14 and
        // "Delta" at 22.
        const int bravo = editor.paragraphStart(1);
        const int charlie = editor.paragraphStart(3);
        const int delta = editor.paragraphStart(4);
        // Whole paragraphs are 6 to 14: "Bravo", its break, the block and its break. Otherwise the
        // range is 8 to 16: "avo", a break, the block, a break and "Ch". Both are 8 characters
        // long.
        const NoteTextRange selected = wholeParagraphs ? NoteTextRange{bravo, charlie - bravo}
                                                       : NoteTextRange{bravo + 2, charlie + 2 - (bravo + 2)};
        int offset = 2;
        NoteDocument after;
        if (target == QLatin1String("before text")) {
            offset = 0;
            after = test::document({plain("avo"), block, plain("ChAlpha"), plain("Brarlie"), plain("Delta")});
        } else if (target == QLatin1String("after text")) {
            // 22 + 5 = 27 is the end of "Delta", before its break. "Br" and "arlie" close up where
            // the text was taken out.
            offset = delta + 5;
            after = test::document({plain("Alpha"), plain("Brarlie"), plain("Deltaavo"), block, plain("Ch")});
        } else if (target == QLatin1String("inside last")) {
            // Offset 24 splits "Delta" into "De" and "lta". The selection ends with the block's
            // own break, so "lta" starts a new paragraph after the block.
            offset = delta + 2;
            after = test::document({plain("Alpha"), plain("Charlie"), plain("DeBravo"), block, plain("lta")});
        } else if (copies) {
            after = test::document(
                {plain("Alavo"), block, plain("Chpha"), plain("Bravo"), block, plain("Charlie"), plain("Delta")});
        } else {
            after = test::document({plain("Alavo"), block, plain("Chpha"), plain("Brarlie"), plain("Delta")});
        }

        QVERIFY(editor.dragSelection(selected, offset, copies ? Qt::ControlModifier : Qt::NoModifier));
        QCOMPARE(editor.read(), after);
        QVERIFY(editor.blocksStandAlone());
        // A move carries the block itself; a copy puts a block of its own beside it.
        const QList<NoteAttachment*> blocks = editor.attachments();
        QCOMPARE(blocks.size(), copies ? 2 : 1);
        QVERIFY(blocks.contains(original));
        QCOMPARE(editor.view().selectedRange().length, selected.length);

        // A single undo must bring back both the place the text left and the place it went to. If
        // the drop were two steps, the document would be half restored here.
        QTest::keyClick(&editor.view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.read(), before);
        QVERIFY(editor.blocksStandAlone());
        // The pointer is compared, not just the content: undo has to return the original
        // attachment and leave no copy behind.
        QCOMPARE(editor.attachments(), QList<NoteAttachment*>{original});
        QTest::keyClick(&editor.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor.read(), after);
        QVERIFY(editor.blocksStandAlone());
    }

    // An input method that replaces text beside the caret next to a block never writes into the
    // block's paragraph: its text goes where typing would.
    void inputMethodCommitNeverJoinsABlock_data() {
        QTest::addColumn<DraggedKind>("kind");
        QTest::addColumn<int>("caretParagraph");
        QTest::addColumn<int>("caretOffset");
        QTest::addColumn<int>("replacementStart");
        QTest::addColumn<int>("replacementLength");
        QTest::addColumn<QStringList>("texts");  // the paragraphs around the block, "#" the block
        // "Before" fills 0 to 5 with its break at 6, the block is at 7 with its break at 8, and
        // "After" starts at 9. Here the caret is at 9 and -1 with length 1 covers the break at 8.
        // Losing it would join "After" to the block, so "x" gets a paragraph of its own.
        addDraggedKindRows("replacing the break after the block", [](const QString& name, DraggedKind kind) {
            QTest::newRow(qPrintable(name)) << kind << 2 << 0 << -1 << 1 << QStringList{"Before", "#", "x", "After"};
        });
        // Length 0 at -1 replaces nothing and inserts at 8, directly behind the block's character
        // and still in its paragraph.
        addDraggedKindRows("just after the block", [](const QString& name, DraggedKind kind) {
            QTest::newRow(qPrintable(name)) << kind << 2 << 0 << -1 << 0 << QStringList{"Before", "#", "x", "After"};
        });
        // The caret is at 6 and the range covers the break there. The break has to stay, so "x"
        // ends up at the end of "Before".
        addDraggedKindRows("replacing the break before the block", [](const QString& name, DraggedKind kind) {
            QTest::newRow(qPrintable(name)) << kind << 0 << 6 << 0 << 1 << QStringList{"Beforex", "#", "After"};
        });
        // From 6 - 2 = 4, three characters are "re" and the break. The letters go and the break
        // stays, which leaves "Befo" and "x".
        addDraggedKindRows("replacing letters and the break before the block", [](const QString& name,
                                                                                    DraggedKind kind) {
            QTest::newRow(qPrintable(name)) << kind << 0 << 6 << -2 << 3 << QStringList{"Befox", "#", "After"};
        });
    }
    void inputMethodCommitNeverJoinsABlock() {
        QFETCH(DraggedKind, kind);
        QFETCH(int, caretParagraph);
        QFETCH(int, caretOffset);
        QFETCH(int, replacementStart);
        QFETCH(int, replacementLength);
        QFETCH(QStringList, texts);
        const NoteBlock block = draggedBlock(kind);
        TextDragEditor editor(test::document({plain("Before"), block, plain("After")}));
        editor.view().setSelectedRange({editor.paragraphStart(caretParagraph) + caretOffset, 0});
        editor.commit(QStringLiteral("x"), replacementStart, replacementLength);
        QList<NoteBlock> expected;
        // "#" stands for the block of this row's kind, so one list of texts serves the four kinds.
        for (const QString& text : texts) expected.append(text == QLatin1String("#") ? block : plain(text));
        QCOMPARE(editor.read(), test::document(expected));
        QVERIFY(editor.blocksStandAlone());
        QCOMPARE(editor.attachments().size(), 1);
    }

    // Text typed over a selected block takes its place as plain text: nothing of the block stays
    // on it.
    void textTypedOverABlockIsPlain_data() {
        QTest::addColumn<DraggedKind>("kind");
        addDraggedKindRows("typed",
                           [](const QString& name, DraggedKind kind) { QTest::newRow(qPrintable(name)) << kind; });
    }
    void textTypedOverABlockIsPlain() {
        QFETCH(DraggedKind, kind);
        TextDragEditor editor(test::document({plain("Before"), draggedBlock(kind), plain("After")}));
        // Paragraph 1 is the block, and a length of 1 selects its character without the break
        // after it.
        editor.view().setSelectedRange({editor.paragraphStart(1), 1});
        QTest::keyClick(&editor.view(), Qt::Key_N);
        QCOMPARE(editor.read(), test::document({plain("Before"), plain("n"), plain("After")}));
        // The new letter must not take over the character format of the block it replaced:
        // attachments() reads that format and would still find the block on "n".
        QCOMPARE(editor.attachments(), QList<NoteAttachment*>{});
        QTest::keyClick(&editor.view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.read(), test::document({plain("Before"), draggedBlock(kind), plain("After")}));
        QVERIFY(editor.blocksStandAlone());
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QUILLORY_TEST_MAIN(NoteTextDragTest)
#include "tst_note_text_drag.moc"
