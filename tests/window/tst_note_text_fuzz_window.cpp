#include "NoteWindowSupport.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextView.h"
#include "storage/FileAssetStorage.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>

using namespace quillory;

namespace {

NoteBlock fuzzPlainBlock(const QString& words) { return NoteBlock{NoteBlockKind::paragraph(), {NoteRun{words, {}, {}}}}; }

// A block's mark in a stream of what a note holds.
QChar mark(const NoteBlockKind& kind) {
    if (kind.is<NoteBlockKind::Image>()) return u'\u2460';
    if (kind.is<NoteBlockKind::LinkCard>()) return u'\u2461';
    if (kind.is<NoteBlockKind::Table>()) return u'\u2462';
    return u'\u2463';
}

// Every character of the editor's text and every block, in order; paragraph breaks left out, as
// a note file may cut the same characters into other paragraphs.
QString stream(const QTextDocument& text) {
    QString all;
    for (QTextBlock paragraph = text.begin(); paragraph.isValid(); paragraph = paragraph.next())
        for (auto it = paragraph.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const NoteAttachment* attachment = NoteAttachmentObject::attachment(fragment.charFormat());
            for (const QChar character : fragment.text())
                all += character == QChar::ObjectReplacementCharacter && attachment
                           ? mark(attachment->media().blockKind(std::nullopt))
                           : character;
        }
    return all;
}

QString stream(const NoteDocument& document) {
    QString all;
    for (const NoteBlock& block : document.blocks)
        all += block.kind.isMedia() ? QString(mark(block.kind)) : block.plainText();
    return all;
}

// The first paragraph in which a block's character shares the line with anything else.
std::optional<int> mixedParagraph(const QTextDocument& text) {
    for (QTextBlock paragraph = text.begin(); paragraph.isValid(); paragraph = paragraph.next()) {
        bool holdsBlock = false;
        for (auto it = paragraph.begin(); !it.atEnd(); ++it)
            holdsBlock = holdsBlock || NoteAttachmentObject::attachment(it.fragment().charFormat());
        if (holdsBlock && paragraph.length() != 2) return paragraph.blockNumber();
    }
    return std::nullopt;
}

}  // namespace

// Random edit scripts, from fixed seeds, over a note with pictures, link cards and a table: the
// keys and clicks a user makes. Whatever they do, every block keeps a paragraph of its own, and
// the note file read back holds every character the editor shows, in order.
class NoteTextFuzzWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_ = std::make_unique<test::KitTestEnvironment>(true); }
    void cleanup() {
        note_.reset();
        kit_.reset();
    }

    void randomEditsLoseNoCharacter_data() {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {11u, 29u, 101u, 4242u, 90210u, 314159u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomEditsLoseNoCharacter() {
        QFETCH(quint32, seed);
        openNote();
        NoteTextView& text = *note_->editor->controller().textView();
        text.setFocus();
        QRandomGenerator random(seed);
        const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        const Qt::Key arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        QStringList script;
        for (int step = 0; step < 90; ++step) {
            switch (random.bounded(10)) {
            case 0: {
                // A click on the text; a click on a block's own view is the block's, not the text's.
                const QPoint at(random.bounded(text.viewport()->width()), random.bounded(text.viewport()->height()));
                if (text.viewport()->childAt(at)) break;
                script << QStringLiteral("click %1,%2").arg(at.x()).arg(at.y());
                QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, at);
                break;
            }
            case 1:
            case 2: {
                const Qt::Key key = arrows[random.bounded(4)];
                const bool extend = random.bounded(2) == 1;
                script << QStringLiteral("%1arrow %2").arg(extend ? QStringLiteral("shift ") : QString()).arg(key);
                QTest::keyClick(&text, key, extend ? Qt::ShiftModifier : Qt::NoModifier);
                break;
            }
            case 3:
            case 4: {
                const QString typed(letters[random.bounded(int(letters.size()))]);
                script << QStringLiteral("type %1").arg(typed);
                QTest::keyClicks(&text, typed);
                break;
            }
            case 5: script << QStringLiteral("backspace"); QTest::keyClick(&text, Qt::Key_Backspace); break;
            case 6: script << QStringLiteral("delete"); QTest::keyClick(&text, Qt::Key_Delete); break;
            case 7: script << QStringLiteral("return"); QTest::keyClick(&text, Qt::Key_Return); break;
            case 8: {
                const QString words = QStringLiteral("pasted%1").arg(step);
                script << QStringLiteral("paste");
                QGuiApplication::clipboard()->setText(words);
                QTest::keyClick(&text, Qt::Key_V, Qt::ControlModifier);
                break;
            }
            default:
                script << QStringLiteral("cut");
                QTest::keyClick(&text, Qt::Key_X, Qt::ControlModifier);
                break;
            }
            text.setFocus();  // a click on a table cell may have taken the keyboard
            const std::optional<int> mixed = mixedParagraph(*text.document());
            QVERIFY2(!mixed, qPrintable(QStringLiteral("paragraph %1 holds a block and text after: %2")
                                            .arg(*mixed)
                                            .arg(script.join(QStringLiteral(", ")))));
        }
        const QString shown = stream(*text.document());
        MainWindow& window = *note_->window;
        QVERIFY(window.library().save());
        const std::optional<Note> stored = window.library().noteStorage().load(window.contentView().note().id);
        QVERIFY(stored);
        QCOMPARE(stream(stored->document), shown);
    }

private:
    void openNote() {
        note_ = std::make_unique<test::NoteWindow>();
        const QString path = note_->folder.filePath(QStringLiteral("Narrow.png"));
        NoteTable table;
        table.header = {QStringLiteral("Key"), QStringLiteral("Value")};
        table.alignments = {NoteTable::Alignment::none, NoteTable::Alignment::none};
        table.rows = {{QStringLiteral("one"), QStringLiteral("1")}};
        QVERIFY(note_->open(
            [&](MainWindow& window) {
                const std::optional<FileAsset> imported = test::importPicture(window, path, {240, 160}, QColor(200, 120, 60));
                if (!imported) return NoteDocument{};
                const NoteBlock picture{NoteBlockKind::image(imported->id, {}, 120.0), {}};
                const NoteBlock card{NoteBlockKind::linkCard(*Url::parse(QStringLiteral("https://example.com/a"))), {}};
                // Words without spaces: a note file trims a paragraph's outer spaces, which a
                // random Return may make.
                return NoteDocument{{fuzzPlainBlock(QStringLiteral("Opening")), picture, fuzzPlainBlock(QStringLiteral("Between")), card,
                                     fuzzPlainBlock(QStringLiteral("Neartable")), NoteBlock{NoteBlockKind::table(table), {}}, picture,
                                     fuzzPlainBlock(QStringLiteral("Closing"))}};
            },
            kit_->clock));
        QTRY_COMPARE(note_->editor->controller().textView()->mediaHosting()->views().size(), 4);
    }

    std::unique_ptr<test::KitTestEnvironment> kit_;
    std::unique_ptr<test::NoteWindow> note_;
};

QUILLORY_TEST_MAIN(NoteTextFuzzWindowTest)
#include "tst_note_text_fuzz_window.moc"
