#include "NoteEditorTestSupport.h"
#include "model/Uuid.h"
#include "model/note/NoteMarkdown.h"
#include "model/space/MimePasteboard.h"
#include "notes/editor/NoteMediaContext.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace quillory;
using test::Editor;
using test::plain;
using test::textBlock;

namespace {

// Starting and expected documents both go through normalized(), so a comparison never fails over
// two spellings of the same note.
NoteDocument clipboardDocument(QList<NoteBlock> blocks) { return NoteDocument{std::move(blocks)}.normalized(); }
NoteBlock image(const QUuid& id) { return NoteBlock{NoteBlockKind::image(id), {}}; }
NoteBlock bullet(const QString& words) { return textBlock(NoteBlockKind::listItem(NoteListKind::bullet), words); }
NoteBlock heading(const QString& words) { return textBlock(NoteBlockKind::heading(1), words); }
// The parse result is dereferenced unchecked, so the address must be one that parses.
NoteBlock linkCard(const QString& address) { return NoteBlock{NoteBlockKind::linkCard(*Url::parse(address)), {}}; }
const QString markdownType = QStringLiteral("com.quillory.note-markdown");

// The data belongs to the clipboard and is replaced with its contents, so fetch it anew after each
// copy rather than keep the reference.
const QMimeData& clipboard() { return *QGuiApplication::clipboard()->mimeData(); }

// setMimeData takes ownership, which is why the data is allocated here and never deleted. It is
// filled before the handover, so the clipboard never shows a half-made offer.
void putOnClipboard(const std::function<void(QMimeData&)>& fill) {
    auto* data = new QMimeData;
    fill(*data);
    QGuiApplication::clipboard()->setMimeData(data);
}

// Goes through the view's own key handling with the platform's binding for the command, so the
// shortcut is tested along with the action.
void press(const Editor& editor, QKeySequence::StandardKey key) {
    const QKeySequence sequence(key);
    QTest::keySequence(&editor.view(), sequence);
}

// A position in the whole text, counting one separator between paragraphs: in "x" followed by "y",
// the second paragraph starts at 2.
int caret(const Editor& editor) { return editor.view().textCursor().position(); }

// The same picture is encoded on every call, so a later call serves as the expected bytes for data
// put on the clipboard earlier.
QByteArray pngBytes() {
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Imports that answer when told to, recording the paths asked for.
struct Imports {
    // The two lists grow together: pending[i] answers the import of asked[i].
    QStringList asked;
    QList<std::function<void(const FileAsset*, const QString&)>> pending;
    // The callback keeps a pointer to this struct, so the struct must stay where it is for as long
    // as the controller may ask for an import.
    void install(NoteEditorController& controller) {
        controller.importImage = [this](const QString& path, std::function<void(const FileAsset*, const QString&)> done) {
            asked.append(path);
            pending.append(std::move(done));
        };
    }
    // The asset lives only for the length of the call and carries nothing but its id. A failed
    // import is played by calling the pending entry with a null asset and a message.
    void succeed(int index, const QUuid& id) {
        FileAsset asset;
        asset.id = id;
        pending[index](&asset, QString());
    }
};

}  // namespace



// Copy, cut, paste, drop and image import of the note editor, through its keys and events.
class NoteClipboardTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before each test and cleanup() after it, so no test inherits another's
    // environment.
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(); }
    void cleanup() { kit_.reset(); }

    void copiedBlocksComeBackAfterTheCaretsParagraph() {
        Editor editor(clipboardDocument({heading("Title"), bullet("item")}));
        editor.select(0, editor.view().textLength() - 1);
        press(editor, QKeySequence::Copy);
        const NoteDocument copied = clipboardDocument({heading("Title"), bullet("item")});
        QCOMPARE(QString::fromUtf8(clipboard().data(markdownType)), NoteMarkdown::markdown(copied));
        QCOMPARE(clipboard().text(), QStringLiteral("# Title\n\n- item"));

        // The caret is inside "Title", yet the paste must not split that word: the copied blocks
        // go in after the whole paragraph.
        editor.caretAt(2);
        press(editor, QKeySequence::Paste);
        QCOMPARE(editor.read(), clipboardDocument({heading("Title"), heading("Title"), bullet("item"), bullet("item")}));
        // Blocks 1 and 2 are the pasted ones, so the caret lands at the start of block 3, the
        // original "item".
        QCOMPARE(caret(editor), editor.text().findBlockByNumber(3).position());
    }

    // Neighbouring code blocks of one language come out as lines of a single fence, language
    // included, even though the selection stops short of the closing newline.
    void oneWholeCodeBlockGoesWithItsFence() {
        Editor editor(clipboardDocument({plain("a"), textBlock(NoteBlockKind::codeBlock(QStringLiteral("swift")), "let x"),
                                textBlock(NoteBlockKind::codeBlock(QStringLiteral("swift")), "let y"), plain("b")}));
        // The arguments are a start and a length: "a" and its separator fill 0 and 1, and "let x",
        // a separator and "let y" make 11 characters.
        editor.select(2, 11);  // both lines, the last newline left out
        press(editor, QKeySequence::Copy);
        QCOMPARE(clipboard().text(), QStringLiteral("```swift\nlet x\nlet y\n```"));
    }

    void tablesGoAsPipeTables() {
        NoteTable table;
        table.header = {QStringLiteral("A"), QStringLiteral("B")};
        table.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
        table.rows = {{QStringLiteral("1"), QStringLiteral("2")}};
        Editor editor(clipboardDocument({plain("before"), NoteBlock{NoteBlockKind::table(table), {}}}));
        editor.select(0, editor.view().textLength() - 1);
        press(editor, QKeySequence::Copy);
        // Trimmed because the clipboard text need not end with the same white space as the table's
        // own Markdown.
        QVERIFY2(clipboard().text().contains(table.markdown().trimmed()), qPrintable(clipboard().text()));
        QVERIFY(clipboard().text().startsWith(QStringLiteral("before")));
        // Without the controller's text the view's own plain text puts the table in.
        const std::optional<QString> plainText = editor.view().plainTextWithTables({0, editor.view().textLength() - 1});
        QVERIFY(plainText);
        QCOMPARE(*plainText, QStringLiteral("before\n") + table.markdown());
    }

    // The Markdown has to be taken while the bullet still holds its word; once the text is
    // removed, only an empty paragraph is left to describe.
    void cutWritesTheMarkdownOfBeforeTheCut() {
        Editor editor(clipboardDocument({bullet("one"), plain("two")}));
        editor.select(0, 3);
        press(editor, QKeySequence::Cut);
        QCOMPARE(QString::fromUtf8(clipboard().data(markdownType)), NoteMarkdown::markdown(clipboardDocument({bullet("one")})));
        // The cut covers the word but not the separator after it, so the emptied paragraph stays
        // and "two" is not joined to it.
        QCOMPARE(editor.text().findBlockByNumber(0).text(), QString());
        QCOMPARE(editor.read().blocks.last(), plain("two"));
    }

    void pastedDocuments() {
        // One bold paragraph goes inline.
        Editor inlined(clipboardDocument({plain("abcd")}));
        putOnClipboard([](QMimeData& data) { data.setData(markdownType, "**bold**"); });
        inlined.caretAt(2);
        press(inlined, QKeySequence::Paste);
        QCOMPARE(inlined.read().blocks.first().runs,
                 (QList<NoteRun>{NoteRun{"ab", {}, {}}, NoteRun{"bold", NoteInlineStyle::bold, {}}, NoteRun{"cd", {}, {}}}));
        // Two characters before the caret plus the four of "bold" put it at 6, right behind the
        // pasted text.
        QCOMPARE(caret(inlined), 6);

        // Two blocks replace an empty paragraph...
        putOnClipboard([](QMimeData& data) { data.setData(markdownType, "# A\n\n- b\n"); });
        Editor empty(clipboardDocument({plain("x"), plain(""), plain("y")}));
        // "x" is at 0 and its separator at 1, so 2 is the empty paragraph.
        empty.caretAt(2);
        press(empty, QKeySequence::Paste);
        QCOMPARE(empty.read(), clipboardDocument({plain("x"), heading("A"), bullet("b"), plain("y")}));
        // Counted in the text itself: x, A, b and y, with no empty paragraph left over from the
        // one replaced.
        QCOMPARE(empty.text().blockCount(), 4);

        // ...and go after a paragraph with text, the caret at the next paragraph.
        Editor after(clipboardDocument({plain("x"), plain("y")}));
        after.caretAt(1);
        press(after, QKeySequence::Paste);
        QCOMPARE(after.read(), clipboardDocument({plain("x"), heading("A"), bullet("b"), plain("y")}));
        QCOMPARE(caret(after), after.text().findBlockByNumber(3).position());
    }

    // The same address gives two results: with only a caret it becomes a card of its own, with
    // words selected it becomes their link.
    void pastedWebAddresses() {
        putOnClipboard([](QMimeData& data) { data.setText(QStringLiteral("https://example.com/page")); });
        Editor card(clipboardDocument({plain("a")}));
        card.caretAt(1);
        press(card, QKeySequence::Paste);
        // The card would end the note, so an empty paragraph follows it, leaving a place to type
        // on.
        QCOMPARE(card.read(), clipboardDocument({plain("a"), linkCard("https://example.com/page"), plain("")}));

        Editor link(clipboardDocument({plain("see here")}));
        // Four characters from position 4, the word "here"; its text stays and only gains the
        // address.
        link.select(4, 4);
        press(link, QKeySequence::Paste);
        QCOMPARE(link.read().blocks.first().runs,
                 (QList<NoteRun>{NoteRun{"see ", {}, {}}, NoteRun{"here", {}, Url::parse("https://example.com/page")}}));
    }

    // The clipboard offers HTML and plain text together. The plain form wins, so the bold of the
    // HTML must not show up in the note.
    void plainTextIsTypedAsPlainText() {
        putOnClipboard([](QMimeData& data) {
            data.setHtml(QStringLiteral("<b>rich words</b>"));
            data.setText(QStringLiteral("rich words"));
        });
        Editor editor(clipboardDocument({plain("ab")}));
        editor.caretAt(1);
        press(editor, QKeySequence::Paste);
        QCOMPARE(editor.read(), clipboardDocument({plain("arich wordsb")}));
    }

    void stickiesDropMediaBlocks() {
        // The blank line before the dashes matters: directly under "a" they would make it a
        // heading instead of a divider.
        putOnClipboard([](QMimeData& data) { data.setData(markdownType, "a\n\n---\n\nb\n"); });
        Editor sticky(clipboardDocument({plain("")}), NoteEditorStyle::sticky());
        press(sticky, QKeySequence::Paste);
        QCOMPARE(sticky.read(), clipboardDocument({plain("a"), plain("b")}));

        // A raw image or a file is not taken.
        putOnClipboard([](QMimeData& data) { data.setData(QStringLiteral("image/png"), pngBytes()); });
        MimePasteboard picture;
        picture.setData(QStringLiteral("image/png"), pngBytes());
        // Asked of the controller directly, because its return value tells that the paste was not
        // taken.
        QVERIFY(!sticky.controller->pasteFromPasteboard(picture));
    }

    void onlyPngAndJpegAreAdded() {
        Editor editor(clipboardDocument({plain("a")}));
        Imports imports;
        imports.install(*editor.controller);
        QStringList errors;
        editor.controller->onError = [&](const QString& error) { errors.append(error); };

        // One unsuitable file turns the whole list away: a.png is not imported either, and a
        // single message is given.
        editor.controller->addImages({QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.pdf")});
        QCOMPARE(errors, QStringList{QStringLiteral("Only PNG and JPEG images can be added to a note.")});
        QVERIFY(imports.asked.isEmpty());

        // A copied PDF file pasted: the same message, nothing pasted, the paste handled.
        putOnClipboard([](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.pdf"))}); });
        press(editor, QKeySequence::Paste);
        QCOMPARE(errors.size(), 2);
        // The file's path must not end up in the note as text in place of the refused file.
        QCOMPARE(editor.read(), clipboardDocument({plain("a")}));

        editor.controller->addImages({QStringLiteral("/tmp/A.JPG")});
        QCOMPARE(imports.asked, QStringList{QStringLiteral("/tmp/A.JPG")});
    }

    void aFailedImportKeepsTheOthers() {
        Editor editor(clipboardDocument({plain("a")}));
        Imports imports;
        imports.install(*editor.controller);
        QList<NoteDocument> atError;
        // Reads the note from within the error callback, to show that the image imported earlier
        // is already in place when the failure is reported.
        editor.controller->onError = [&](const QString& error) {
            QCOMPARE(error, QStringLiteral("The file could not be read."));
            atError.append(editor.read());
        };
        editor.caretAt(1);
        editor.controller->addImages({QStringLiteral("/tmp/one.png"), QStringLiteral("/tmp/two.jpeg")});
        QCOMPARE(imports.asked.size(), 1);  // one after the other
        const QUuid first = uuid::random();
        imports.succeed(0, first);
        // The second import is asked for only once the first has been answered.
        QCOMPARE(imports.asked.size(), 2);
        imports.pending[1](nullptr, QStringLiteral("The file could not be read."));
        // The asset had no name, hence "Untitled image", and the empty paragraph is there because
        // the image would otherwise end the note.
        QCOMPARE(atError, QList<NoteDocument>{clipboardDocument({plain("a"), NoteBlock{NoteBlockKind::image(first, "Untitled image"), {}}, plain("")})});
        QVERIFY(editor.controller->context().assets.contains(first));
    }

    void importsInsertOnlyIntoTheirDocument() {
        Editor editor(clipboardDocument({plain("a")}));
        Imports imports;
        imports.install(*editor.controller);
        editor.controller->addImages({QStringLiteral("/tmp/one.png")});
        // The document changes while the import is still under way, so its late answer belongs to
        // a note no longer shown and must leave this one as it is.
        editor.controller->setDocument(clipboardDocument({plain("other note")}));
        imports.succeed(0, uuid::random());
        QCOMPARE(editor.read(), clipboardDocument({plain("other note")}));

        // An editor gone before its import ends takes nothing.
        auto gone = std::make_unique<Editor>(clipboardDocument({plain("a")}));
        Imports late;
        late.install(*gone->controller);
        gone->controller->addImages({QStringLiteral("/tmp/one.png")});
        gone.reset();
        // The callback outlives its controller here. There is nothing left to compare; the test
        // holds if the call returns without touching the destroyed editor.
        late.succeed(0, uuid::random());
    }

    void pastedImageBecomesAPrivateFile() {
        Editor editor(clipboardDocument({plain("a")}));
        Imports imports;
        imports.install(*editor.controller);
        putOnClipboard([](QMimeData& data) { data.setData(QStringLiteral("image/png"), pngBytes()); });
        press(editor, QKeySequence::Paste);
        QCOMPARE(imports.asked.size(), 1);
        const QFileInfo file(imports.asked.first());
        // The file lies directly in the temporary directory; both paths are made absolute so that
        // they compare alike.
        QCOMPARE(file.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QVERIFY(QRegularExpression(QStringLiteral("^Pasted Image [0-9A-F]{6}\\.png$")).match(file.fileName()).hasMatch());
        // Masks out the owner's rights and requires that nothing remains: neither the group nor
        // others may read or write the pasted picture.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QFile stored(file.absoluteFilePath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), pngBytes());
        // The import is never answered in this test, so the test removes the file itself once its
        // bytes are compared.
        stored.remove();
    }

    void droppedWebLinkBecomesACardThere() {
        Editor editor(clipboardDocument({plain("0123456789ab"), plain("second")}));
        // Drag and drop events do not take ownership of their data, so it must live through both
        // events and is deleted at the end.
        auto* data = new QMimeData;
        data->setUrls({QUrl(QStringLiteral("https://example.com"))});
        // Qt hands a drop only to the widget the drag entered.
        QDragEnterEvent enter(editor.pointAt(10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor.view().viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(editor.pointAt(10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor.view().viewport(), &drop);
        QVERIFY(drop.isAccepted());
        // Position 10 is within the first paragraph, which is not split: the card goes after it.
        // As "second" follows, no empty paragraph is added.
        QCOMPARE(editor.read(), clipboardDocument({plain("0123456789ab"), linkCard("https://example.com"), plain("second")}));
        delete data;
    }

    void pastesNeverLandInAMediaParagraph() {
        const QUuid id = uuid::random();
        putOnClipboard([](QMimeData& data) { data.setText(QStringLiteral("xyz")); });
        Editor editor(clipboardDocument({plain("a"), image(id)}));
        // The image's paragraph starts at 2, after "a" and its separator, so the caret at 3 is in
        // it.
        editor.caretAt(3);
        press(editor, QKeySequence::Paste);
        QCOMPARE(editor.read(), clipboardDocument({plain("a"), image(id), plain("xyz")}));

        // A single bold paragraph would go inline in ordinary text; beside an image it has to open
        // a paragraph of its own, as the plain text above does.
        putOnClipboard([](QMimeData& data) { data.setData(markdownType, "**b**"); });
        Editor markdown(clipboardDocument({plain("a"), image(id)}));
        markdown.caretAt(3);
        press(markdown, QKeySequence::Paste);
        QCOMPARE(markdown.read(), clipboardDocument({plain("a"), image(id),
                                            NoteBlock{NoteBlockKind::paragraph(), {NoteRun{"b", NoteInlineStyle::bold, {}}}}}));
    }

private:
    std::unique_ptr<test::KitTestEnvironment> kit_;
};

QUILLORY_TEST_MAIN(NoteClipboardTest)
#include "tst_note_clipboard.moc"
