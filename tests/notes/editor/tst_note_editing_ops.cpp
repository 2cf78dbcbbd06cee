/*
 * Drives the note editor's text view and its shared context through editing operations, then
 * compares the note read back, the raw text and its character properties, and the selection with
 * what is expected. A test builds an Editor from a NoteDocument, places a caret or selection by
 * character position, calls an operation and reads the result. A media block takes two positions,
 * one for the object and one for its line break, so most expected carets can be worked out from
 * the blocks before them. Undo steps are counted with a spy on the text document, created after
 * loading so that loading does not count.
 */
#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteMedia.h"
#include "notes/editor/NoteMediaContext.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/KitClock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quillory;
// QTest data columns keep their values as QVariant, so the list type has to be registered, and the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<NoteBlockKind>)

using test::document;
using test::Editor;
using test::propertyAt;
using test::plain;
using test::textBlock;

namespace {

// Draws a new id on each call, so expected lists that hold images are compared through kinds() and
// anyImage() rather than directly.
NoteBlock imageBlock() { return NoteBlock{NoteBlockKind::image(uuid::random()), {}}; }
NoteBlock runs(NoteBlockKind kind, QList<NoteRun> pieces) { return NoteBlock{std::move(kind), std::move(pieces)}; }
NoteBlock numbered(const QString& words, int level) { return textBlock(NoteBlockKind::listItem(NoteListKind::numbered, level), words); }
// Dereferences the parse result unchecked, so an address passed here must parse.
Url url(const QString& address) { return *Url::parse(address); }

// Reduces a note to its block kinds, dropping the runs. An image keeps its alt text and width, so
// a wrong width still shows up as a difference; only the id is blanked.
QList<NoteBlockKind> kinds(const NoteDocument& note) {
    QList<NoteBlockKind> result;
    for (const NoteBlock& block : note.blocks) {
        // A copy, because the pointer taken from it below is written through while the note itself
        // is const.
        NoteBlockKind kind = block.kind;
        // ids differ per run
        if (auto* picture = kind.as<NoteBlockKind::Image>()) *picture = {QUuid(), picture->alt(), picture->width()};
        result.append(kind);
    }
    return result;
}
// Carries the same null id that kinds() leaves behind. It equals only images with default alt text
// and width, which is what imageBlock() makes.
NoteBlockKind anyImage() { return NoteBlockKind::image(QUuid()); }

// Finds the attachment whose fragment starts exactly at the position. A position inside a longer
// run, or at a paragraph's line break, matches no fragment and gives null, so tests pass the
// object's own position.
NoteAttachment* attachmentAt(const Editor& editor, int position) {
    const QTextBlock block = editor.text().findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().position() == position) return NoteAttachmentObject::attachment(it.fragment().charFormat());
    return nullptr;
}


// Header, alignments and the single row are all two wide. Only the first header cell varies, so
// tables made from different arguments differ in exactly one cell.
NoteTable twoByOne(const QString& first) {
    NoteTable table;
    table.header = {first, QStringLiteral("B")};
    table.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
    table.rows = {{QStringLiteral("1"), QStringLiteral("2")}};
    return table;
}

}  // namespace

// The text view's editing operations, driven on a shown editor.
class NoteEditingOpsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        kit_ = std::make_unique<test::KitTestEnvironment>();
        // Points into the environment made above, so it is valid only until cleanup() resets kit_.
        clock_ = &kit_->clock;
    }
    void cleanup() {
        kit_.reset();
    }

    // A selection that is only partly bold becomes bold throughout on the first toggle; only when
    // all of it is bold does the toggle remove the style. Equal neighbouring runs come back
    // merged, here as one "abcd".
    void toggledStyleCoversTheSelectionOneUndoStepEach() {
        Editor editor(document({runs(NoteBlockKind::paragraph(),
                                     {NoteRun{QStringLiteral("ab"), NoteInlineStyle::bold, {}}, NoteRun{QStringLiteral("cd"), {}, {}}})}));
        editor.select(0, 4);
        // Created after the editor has loaded its note, so the count starts at zero for the
        // toggles.
        QSignalSpy steps(&editor.text(), &QTextDocument::undoCommandAdded);
        editor.view().toggleInlineStyle(NoteInlineStyle::bold);
        QCOMPARE(editor.read(), document({runs(NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("abcd"), NoteInlineStyle::bold, {}}})}));
        QCOMPARE(steps.count(), 1);
        editor.view().toggleInlineStyle(NoteInlineStyle::bold);
        QCOMPARE(editor.read(), document({plain(QStringLiteral("abcd"))}));
        QCOMPARE(steps.count(), 2);
        editor.view().undo();
        QCOMPARE(editor.read().blocks[0].runs, (QList<NoteRun>{NoteRun{QStringLiteral("abcd"), NoteInlineStyle::bold, {}}}));
        editor.view().undo();
        // The second undo brings back the half-bold original, so the first toggle's step has to
        // restore the earlier format of each run and not merely take bold away.
        QCOMPARE(editor.read().blocks[0].runs, (QList<NoteRun>{NoteRun{QStringLiteral("ab"), NoteInlineStyle::bold, {}},
                                                                NoteRun{QStringLiteral("cd"), {}, {}}}));

        // Without a selection only the typing attributes change, and the state follows.
        editor.caretAt(2);
        // Drops the steps already counted above, so the zero below speaks of the caret toggle
        // alone.
        steps.clear();
        editor.view().toggleInlineStyle(NoteInlineStyle::italic);
        QVERIFY(editor.controller->activeStyle().contains(NoteInlineStyle::italic));
        QCOMPARE(steps.count(), 0);
    }

    void styleOnAnImageAloneIsAdded() {
        Editor editor(document({imageBlock(), plain(QStringLiteral("after"))}));
        // The image is the single character at position 0, so this selection holds no text at all.
        editor.select(0, 1);
        editor.view().toggleInlineStyle(NoteInlineStyle::bold);
        // Read from the character format itself: the style is kept on the image's own character.
        QCOMPARE(propertyAt(editor, 0, NoteTextKey::bold), QVariant(true));
    }

    // Applying a pasted style replaces the inline styles, where a toggle would add to them: bold
    // gives way to italic. The link and the heading level are not part of the style and stay.
    void pastedStyleKeepsLinksAndBlocks() {
        const Url link = url(QStringLiteral("https://example.com"));
        Editor editor(document({runs(NoteBlockKind::heading(2), {NoteRun{QStringLiteral("Go "), NoteInlineStyle::bold, {}},
                                                                 NoteRun{QStringLiteral("here"), NoteInlineStyle::bold, link}})}));
        // "Go " is 3 characters and "here" is 4, so 7 covers both runs up to the line break.
        editor.select(0, 7);
        editor.view().applyStyleToSelection(NoteInlineStyle::italic);
        QCOMPARE(editor.read(), document({runs(NoteBlockKind::heading(2), {NoteRun{QStringLiteral("Go "), NoteInlineStyle::italic, {}},
                                                                           NoteRun{QStringLiteral("here"), NoteInlineStyle::italic, link}})})
                                   .normalized());
    }

    void blockChoiceSkipsMediaAndTogglesBack() {
        Editor editor(document({plain(QStringLiteral("one")), imageBlock(), plain(QStringLiteral("three"))}));
        // The text length counts the final newline, which is left out here. The note is 4 + 2 + 6
        // = 12 long, so the selection covers 11.
        editor.select(0, editor.view().textLength() - 1);
        const NoteBlockChoice headingTwo{NoteBlockChoice::Heading{2}};
        editor.view().setBlockChoice(headingTwo);
        QCOMPARE(kinds(editor.read()), (QList<NoteBlockKind>{NoteBlockKind::heading(2), anyImage(), NoteBlockKind::heading(2)}));
        // Both text paragraphs are level-2 headings by now, so the same choice turns them back to
        // body. The image between them has no say in whether the choice is already met.
        editor.view().setBlockChoice(headingTwo);
        QCOMPARE(kinds(editor.read()), (QList<NoteBlockKind>{NoteBlockKind::paragraph(), anyImage(), NoteBlockKind::paragraph()}));

        Editor list(document({textBlock(NoteBlockKind::listItem(NoteListKind::bullet, 0), QStringLiteral("a")),
                              textBlock(NoteBlockKind::listItem(NoteListKind::bullet, 1), QStringLiteral("b")),
                              textBlock(NoteBlockKind::listItem(NoteListKind::bullet, 2), QStringLiteral("c")),
                              textBlock(NoteBlockKind::listItem(NoteListKind::bullet, 3), QStringLiteral("d"))}));
        // A caret without a selection acts on the paragraph it stands in.
        list.caretAt(list.paragraph(3).position());
        list.view().setBlockChoice(NoteBlockChoice{NoteBlockChoice::List{NoteListKind::numbered}});
        const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(list.paragraph(3));
        // Switching the list kind keeps the nesting: the item stays at level 3 instead of starting
        // over at 0.
        QCOMPARE(info.list, (NoteParagraphInfo::List{NoteListKind::numbered, 3, false}));
    }

    void listLevelsShiftWithinTheirNeighbours() {
        Editor editor(document({textBlock(NoteBlockKind::listItem(NoteListKind::bullet), QStringLiteral("a")),
                                textBlock(NoteBlockKind::listItem(NoteListKind::checklist, 0, true), QStringLiteral("b")),
                                plain(QStringLiteral("c"))}));
        // Covers "a", its line break and "b", so both items are shifted in one call.
        editor.select(0, 3);
        // True although the first item cannot move: an item may sit at most one level below the
        // one above it, so "b" goes from 0 to 1 under "a" and keeps its tick.
        QVERIFY(editor.view().shiftListLevels(1));
        QCOMPARE(NoteParagraphInfo::ofParagraph(editor.paragraph(0)).list->level, 0);  // nothing above it
        QCOMPARE(NoteParagraphInfo::ofParagraph(editor.paragraph(1)).list, (NoteParagraphInfo::List{NoteListKind::checklist, 1, true}));
        editor.caretAt(editor.paragraph(2).position());
        // The caret is in a plain paragraph, so there is no list item to shift and the call
        // reports that.
        QVERIFY(!editor.view().shiftListLevels(1));
    }

    void slashGoesOnlyWhenAlone() {
        Editor typed(document({plain(QStringLiteral("/x"))}));
        typed.caretAt(2);
        // The argument is the slash's position. Its paragraph also holds "x", so the text and the
        // caret at 2 are left as they were.
        typed.view().removeSlashCommand(0);
        QCOMPARE(typed.text().toPlainText(), QStringLiteral("/x"));
        QCOMPARE(typed.view().selectedRange(), (NoteTextRange{2, 0}));

        Editor alone(document({plain(QStringLiteral("a")), plain(QStringLiteral("/")), plain(QStringLiteral("b"))}));
        alone.caretAt(0);
        // In "a\n/\nb" the slash at 2 is its paragraph's whole text. Only the character goes, the
        // empty paragraph stays, and the caret moves there from 0.
        alone.view().removeSlashCommand(2);
        QCOMPARE(alone.text().toPlainText(), QStringLiteral("a\n\nb"));
        QCOMPARE(alone.view().selectedRange(), (NoteTextRange{2, 0}));
    }

    void mediaGoesAboveAnEmptyLineOrAfterTheParagraph_data() {
        QTest::addColumn<NoteDocument>("note");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QList<NoteBlockKind>>("expected");
        QTest::addColumn<int>("caretAfter");
        const auto heading = NoteBlockKind::heading(1);
        const auto body = NoteBlockKind::paragraph();
        // The empty line starts at 4. The two images take 4 to 7 and push it down to 8, where the
        // caret follows it.
        QTest::newRow("empty body line") << document({plain(QStringLiteral("top")), plain(QString()), plain(QStringLiteral("end"))}) << 4
                                         << QList<NoteBlockKind>{body, anyImage(), anyImage(), body, body} << 8;
        // The caret inside "top" does not split the word: the images go below it at 4 and 6, and
        // the caret lands at 8, the start of the next heading.
        QTest::newRow("text paragraph") << document({plain(QStringLiteral("top")), textBlock(heading, QStringLiteral("end"))}) << 1
                                        << QList<NoteBlockKind>{body, anyImage(), anyImage(), heading} << 8;
        // "last" ends at 8, so the images sit at 9 and 11. Nothing follows them, so a body
        // paragraph is added at 13 to hold the caret, and it does not take over the heading's
        // kind.
        QTest::newRow("last paragraph") << document({plain(QStringLiteral("top")), textBlock(heading, QStringLiteral("last"))}) << 5
                                        << QList<NoteBlockKind>{body, heading, anyImage(), anyImage(), body} << 13;
    }
    void mediaGoesAboveAnEmptyLineOrAfterTheParagraph() {
        QFETCH(NoteDocument, note);
        QFETCH(int, caret);
        QFETCH(QList<NoteBlockKind>, expected);
        QFETCH(int, caretAfter);
        Editor editor(note);
        editor.caretAt(caret);
        const NoteMedia picture{NoteMedia::Image{uuid::random(), {}}};
        // The same value passed twice still gives two blocks, each with an attachment of its own,
        // returned in insertion order.
        const auto made = editor.view().insertMedia({picture, picture}, editor.controller->sharedContext());
        QCOMPARE(made.size(), 2);
        QCOMPARE(kinds(editor.read()), expected);
        QCOMPARE(editor.view().selectedRange(), (NoteTextRange{caretAfter, 0}));
        // Two images of two positions each lie before the caret, so the first is 4 back: at 4 when
        // the caret is at 8, at 9 when it is at 13.
        QCOMPARE(attachmentAt(editor, caretAfter - 4), made[0].get());
        // One undo takes back both images and any paragraph added for the caret, so the whole
        // insertion is a single step.
        editor.view().undo();
        QCOMPARE(editor.read(), note.normalized());
    }

    void removedBlockLeavesItsNeighboursWhole() {
        Editor only(document({imageBlock()}));
        only.controller->context().removeAttachment(attachmentAt(only, 0));
        // A text document keeps at least one paragraph, so the emptied note still has the length
        // of its newline.
        QCOMPARE(only.view().textLength(), 1);  // "\n"

        Editor last(document({textBlock(NoteBlockKind::heading(1), QStringLiteral("Title")), imageBlock()}));
        // "Title" and its line break fill 0 to 5, which puts the image at 6. With nothing below
        // it, the break before it has to go too, or an empty paragraph would remain.
        last.controller->context().removeAttachment(attachmentAt(last, 6));
        QCOMPARE(last.read(), document({textBlock(NoteBlockKind::heading(1), QStringLiteral("Title"))}));
        QCOMPARE(last.text().blockCount(), 1);

        Editor middle(document({plain(QStringLiteral("a")), imageBlock(), textBlock(NoteBlockKind::quote(), QStringLiteral("b"))}));
        // The image sits at 2. Removing it must not join the quote to the image's paragraph, or
        // the quote would lose its kind.
        middle.controller->context().removeAttachment(attachmentAt(middle, 2));
        QCOMPARE(middle.read(), document({plain(QStringLiteral("a")), textBlock(NoteBlockKind::quote(), QStringLiteral("b"))}));
        middle.view().undo();
        QCOMPARE(kinds(middle.read()), (QList<NoteBlockKind>{NoteBlockKind::paragraph(), anyImage(), NoteBlockKind::quote()}));
    }

    void imageWidthStaysInItsContainer_data() {
        QTest::addColumn<int>("container");
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("stored");
        // The upper bound lies 10 below the container's width: 400 gives 390.
        QTest::newRow("wider than the container") << 400 << 500.0 << 390.0;
        QTest::newRow("below the least") << 400 << 50.0 << 80.0;
        // A container of 60 leaves less room than the least width of 80, and the least width wins.
        QTest::newRow("narrow container") << 60 << 300.0 << 80.0;
        QTest::newRow("rounded half away") << 400 << 200.5 << 201.0;
    }
    void imageWidthStaysInItsContainer() {
        QFETCH(int, container);
        QFETCH(double, requested);
        QFETCH(double, stored);
        Editor editor(document({imageBlock(), plain(QStringLiteral("after"))}));
        editor.view().setLineWrapMode(QTextEdit::FixedPixelWidth);
        // A fixed wrap width makes the container independent of the window's size; the check below
        // confirms that the layout took it up.
        editor.view().setLineWrapColumnOrWidth(container);
        QCOMPARE(editor.text().textWidth(), double(container));
        NoteAttachment* picture = attachmentAt(editor, 0);
        QSignalSpy steps(&editor.text(), &QTextDocument::undoCommandAdded);

        // The call with false is the running part of a resize: the clamped width is kept on the
        // attachment only, while the text's property and the undo history stay untouched.
        editor.controller->context().resizeImage(picture, requested, false);
        QCOMPARE(picture->liveWidth, std::optional<double>(stored));
        QVERIFY(!propertyAt(editor, 0, NoteTextKey::imageWidth).isValid());
        QCOMPARE(steps.count(), 0);

        // The closing call gets the requested width again, not the clamped one, so the bounds are
        // applied once more. It clears the live width and writes the property in one undo step.
        editor.controller->context().resizeImage(picture, requested, true);
        QVERIFY(!picture->liveWidth);
        QCOMPARE(propertyAt(editor, 0, NoteTextKey::imageWidth).toDouble(), stored);
        QCOMPARE(editor.read().blocks[0].kind.as<NoteBlockKind::Image>()->width(), std::optional<double>(stored));
        QCOMPARE(steps.count(), 1);
    }

    void listNumbersFollowLevelsAndBreaks() {
        // Loads the note into an editor and asks for the number at each paragraph's start; a
        // paragraph that is not a numbered item gives nullopt.
        const auto numbers = [](const NoteDocument& note) {
            Editor editor(note);
            QList<std::optional<int>> result;
            for (QTextBlock block = editor.text().begin(); block.isValid(); block = block.next())
                result.append(editor.view().computeListNumbers(block.position()));
            return result;
        };
        const QList<std::optional<int>> nested =
            numbers(document({numbered("A", 0), numbered("B", 1), numbered("C", 1), numbered("D", 0)}));
        // B starts the inner level at 1 and C follows with 2. The deeper items do not interrupt
        // level 0, so D continues after A with 2.
        QCOMPARE(nested, (QList<std::optional<int>>{1, 1, 2, 2}));
        const QList<std::optional<int>> bulleted = numbers(
            document({numbered("A", 0), textBlock(NoteBlockKind::listItem(NoteListKind::bullet), QStringLiteral("x")), numbered("D", 0)}));
        // A bullet at the same level ends the numbering, so D starts again at 1; an empty
        // paragraph does the same in the next case.
        QCOMPARE(bulleted, (QList<std::optional<int>>{1, std::nullopt, 1}));
        const QList<std::optional<int>> broken = numbers(document({numbered("A", 0), plain(QString()), numbered("D", 0)}));
        QCOMPARE(broken, (QList<std::optional<int>>{1, std::nullopt, 1}));

        // Every own edit drops the cache: a new item above renumbers the rest.
        Editor editor(document({numbered("A", 0), numbered("B", 0)}));
        // This first question fills the cache that the edits below have to drop.
        QCOMPARE(editor.view().computeListNumbers(editor.paragraph(1).position()), 2);
        editor.caretAt(0);
        // Changes A's text without adding an item, so B stays number 2. B itself has moved, which
        // is why its position is looked up again.
        editor.view().insertLink(url(QStringLiteral("https://example.com")), 0, QStringLiteral("x"));
        QCOMPARE(editor.view().computeListNumbers(editor.paragraph(1).position()), 2);
        editor.select(editor.paragraph(0).position(), 1);
        // With A turned into body text, B is the first item of its list; a cached 2 would be wrong
        // here.
        editor.view().setBlockChoice(NoteBlockChoice{NoteBlockChoice::Body{}});
        QCOMPARE(editor.view().computeListNumbers(editor.paragraph(1).position()), 1);
    }

    void codeBlockLanguageIsItsFirstWord() {
        Editor editor(document({plain(QStringLiteral("intro")), textBlock(NoteBlockKind::codeBlock(), QStringLiteral("a")),
                                textBlock(NoteBlockKind::codeBlock(), QStringLiteral("b"))}));
        const int start = editor.paragraph(1).position();
        // Neighbouring code paragraphs with the same language form one block, and asking from its
        // second line finds the first as well.
        QCOMPARE(editor.view().codeBlockLines(editor.paragraph(2).position()).size(), 2);
        // Only the first word of "js x" is kept. It is written to both lines, since lines with
        // different languages count as separate blocks.
        editor.view().setCodeBlockLanguage(QStringLiteral("js x"), start);
        for (const int line : {1, 2})
            QCOMPARE(NoteParagraphInfo::ofParagraph(editor.paragraph(line)).codeLanguage, std::optional<QString>(QStringLiteral("js")));
        // An empty language clears the value to nullopt but leaves the lines as code. The position
        // is the end of "a", still inside the first line.
        editor.view().setCodeBlockLanguage(QString(), start + 1);
        for (const int line : {1, 2}) {
            const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(editor.paragraph(line));
            QVERIFY(info.isCode);
            QCOMPARE(info.codeLanguage, std::optional<QString>());
        }
        // Position 0 is in "intro", which is no code, so there are no lines.
        QVERIFY(editor.view().codeBlockLines(0).isEmpty());
    }

    void codeBlockCopiesAsOneFence() {
        Editor editor(document({plain(QStringLiteral("x")), textBlock(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let a = 1")),
                                textBlock(NoteBlockKind::codeBlock(QStringLiteral("swift")), QStringLiteral("let b = 2")),
                                textBlock(NoteBlockKind::codeBlock(QStringLiteral("js")), QStringLiteral("other")), plain(QStringLiteral("y"))}));
        QClipboard* pasteboard = QGuiApplication::clipboard();
        // Asked from the second line, the copy also reaches up to the first. It stops before the
        // "js" line, which is code as well but has another language.
        editor.view().copyCodeBlockAsMarkdown(editor.paragraph(2).position(), pasteboard);
        const QString expected = QStringLiteral("```swift\nlet a = 1\nlet b = 2\n```");
        const QMimeData* copied = pasteboard->mimeData();
        QVERIFY(copied);
        QCOMPARE(copied->text(), expected);
        // The same Markdown is also offered under the app's own type, as UTF-8 bytes.
        QCOMPARE(QString::fromUtf8(copied->data(QStringLiteral("com.quillory.note-markdown"))), expected);
    }

    void linkAtTheEndReadsTheLastCharacter() {
        const Url link = url(QStringLiteral("https://example.com/a"));
        Editor editor(document({runs(NoteBlockKind::paragraph(), {NoteRun{QStringLiteral("see "), {}, {}}, NoteRun{QStringLiteral("here"), {}, link}})}));
        const int length = editor.view().textLength();
        // "see " and "here" with the final newline make a length of 9, so this reads position 7,
        // the last letter of the link. The range found is the whole link, 4 characters from 4.
        const auto inside = editor.view().linkAtIndex(length - 2);
        QVERIFY(inside);
        QCOMPARE(inside->first, link);
        QCOMPARE(inside->second, (NoteTextRange{4, 4}));
        // The text's length reads its last character, the final newline, which carries no link.
        QVERIFY(!editor.view().linkAtIndex(length));
        // Position 8 is the final newline and 2 lies in "see "; 10 is past the end and gives no
        // link rather than reading beyond the text.
        QVERIFY(!editor.view().linkAtIndex(length - 1));
        QVERIFY(!editor.view().linkAtIndex(2));
        QVERIFY(!editor.view().linkAtIndex(length + 1));
        // A caret at the text's end still edits the link just before it.
        editor.caretAt(length - 1);
        // The caret is at 8, where linkAtIndex() finds nothing, so the edit has to look at the
        // character before the caret.
        editor.controller->beginLinkEdit(false);
        QCOMPARE(editor.controller->linkEdit()->range, (NoteTextRange{4, 4}));
    }

    void tableEditIsItsOwnUndoStep() {
        const NoteTable stored = twoByOne(QStringLiteral("A"));
        Editor editor(document({NoteBlock{NoteBlockKind::table(stored), {}}, plain(QStringLiteral("after"))}));
        NoteAttachment* table = attachmentAt(editor, 0);
        QSignalSpy steps(&editor.text(), &QTextDocument::undoCommandAdded);
        // Setting an equal table changes nothing: no undo step is added and the note does not
        // become dirty.
        editor.controller->context().setTable(table, stored);
        QCOMPARE(steps.count(), 0);
        QVERIFY(!editor.controller->isDocumentDirty());

        const NoteTable edited = twoByOne(QStringLiteral("Z"));
        editor.controller->context().setTable(table, edited);
        QCOMPARE(steps.count(), 1);
        QCOMPARE(editor.read().blocks[0].kind, NoteBlockKind::table(edited));
        editor.view().undo();
        // Undo and redo have to bring the attachment's own table along with the document; the same
        // attachment pointer stays in use throughout.
        QCOMPARE(table->media().as<NoteMedia::Table>()->table(), stored);
        QCOMPARE(editor.read().blocks[0].kind, NoteBlockKind::table(stored));
        editor.view().redo();
        QCOMPARE(table->media().as<NoteMedia::Table>()->table(), edited);
    }

    void tablesInTheSelectionAreMarked() {
        Editor editor(document({plain(QStringLiteral("a")), NoteBlock{NoteBlockKind::table(twoByOne(QStringLiteral("A"))), {}},
                                plain(QStringLiteral("b"))}));
        NoteAttachment* table = attachmentAt(editor, 2);
        // The table sits at 2, after "a" and its break, and "b" at 4, so 5 characters cover the
        // whole text.
        editor.select(0, 5);
        QVERIFY(table->isInSelection());
        editor.caretAt(0);
        QVERIFY(!table->isInSelection());
    }

    void typingAfterABlockPutsTheCaretBelowIt() {
        Editor editor(document({plain(QStringLiteral("a")), imageBlock(), plain(QStringLiteral("b")), imageBlock()}));
        // The images are at 2 and 6. Below the first one "b" starts at 4, which is where the caret
        // goes.
        editor.controller->context().typeAfter(attachmentAt(editor, 2));
        QCOMPARE(editor.view().selectedRange(), (NoteTextRange{4, 0}));
        // No paragraph follows this image, so the caret goes directly behind it, from 6 to 7.
        editor.controller->context().typeAfter(attachmentAt(editor, 6));
        QCOMPARE(editor.view().selectedRange(), (NoteTextRange{7, 0}));  // before the final newline
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
    ManualClock* clock_ = nullptr;
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QUILLORY_TEST_MAIN(NoteEditingOpsTest)
#include "tst_note_editing_ops.moc"
