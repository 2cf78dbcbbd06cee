#include "NoteWindowSupport.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextDragSupport.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"
#include "storage/FileAssetStorage.h"
#include "support/KitTestEnvironment.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <limits>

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

// Every character of the editor's text (from `from` to `to`) and every block, in order;
// paragraph breaks left out, as a note file may cut the same characters into other paragraphs.
QString stream(const QTextDocument& text, int from = 0, int to = std::numeric_limits<int>::max()) {
    QString all;
    for (QTextBlock paragraph = text.findBlock(from); paragraph.isValid() && paragraph.position() < to;
         paragraph = paragraph.next())
        for (auto it = paragraph.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const NoteAttachment* attachment = NoteAttachmentObject::attachment(fragment.charFormat());
            const QString characters = fragment.text();
            for (qsizetype i = 0; i < characters.size(); ++i) {
                const int at = fragment.position() + int(i);
                if (at < from || at >= to) continue;
                all += characters[i] == QChar::ObjectReplacementCharacter && attachment
                           ? mark(attachment->media().blockKind(std::nullopt))
                           : characters[i];
            }
        }
    return all;
}

QString sorted(QString characters) {
    std::sort(characters.begin(), characters.end());
    return characters;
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
// keys, clicks, drags of selected text, input-method commits and undo a user makes. Whatever they
// do, every block keeps a paragraph of its own, a drag loses nothing and is one undo step, and the
// note file read back holds every character the editor shows, in order.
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
            switch (random.bounded(14)) {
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
            case 9:
                script << QStringLiteral("cut");
                QTest::keyClick(&text, Qt::Key_X, Qt::ControlModifier);
                break;
            case 10: dragSelection(text, random, script); break;
            case 11: {
                // An input method's commit, often replacing text beside the caret.
                const QString typed =
                    random.bounded(4) == 0 ? QString() : QString(letters[random.bounded(int(letters.size()))]);
                const int start = random.bounded(-3, 3);
                const int length = random.bounded(0, 4);
                script << QStringLiteral("commit '%1' over %2+%3").arg(typed).arg(start).arg(length);
                QInputMethodEvent commit(QString(), {});
                commit.setCommitString(typed, start, length);
                QApplication::sendEvent(&text, &commit);
                break;
            }
            case 12: script << QStringLiteral("undo"); QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier); break;
            default:
                script << QStringLiteral("redo");
                QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                break;
            }
            if (QTest::currentTestFailed()) return;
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
    // The middle of the character at `offset`, in the view's viewport.
    static QPoint characterPoint(const NoteTextView& text, int offset) {
        QTextCursor caret(text.document());
        caret.setPosition(offset);
        const QRect left = text.cursorRect(caret);
        if (!caret.atBlockEnd()) caret.setPosition(offset + 1);
        const QRect right = text.cursorRect(caret);
        if (right.center().y() != left.center().y()) return left.center();
        return QPoint((left.center().x() + right.center().x()) / 2, left.center().y());
    }

    // Selects some text with the keyboard when nothing is selected, presses on a letter of the
    // selection and drags it to a random place of the text (a copy one time in four). The drop
    // must lose nothing, and one Undo and Redo take it back and bring it again.
    void dragSelection(NoteTextView& text, QRandomGenerator& random, QStringList& script) {
        // Some text selected with the keyboard, backwards when nothing lies ahead.
        for (const Qt::Key key : {random.bounded(3) == 0 ? Qt::Key_Down : Qt::Key_Right, Qt::Key_Left}) {
            if (text.textCursor().hasSelection()) break;
            const int presses = key == Qt::Key_Down ? 1 + random.bounded(2) : 1 + random.bounded(12);
            script << QStringLiteral("%1 shift arrow %2").arg(presses).arg(key);
            for (int i = 0; i < presses; ++i) QTest::keyClick(&text, key, Qt::ShiftModifier);
        }
        // The pointer meets the blocks where the turns since the last key have put them.
        QCoreApplication::processEvents();
        const NoteTextRange selection = text.selectedRange();
        QTextDocument& document = *text.document();
        QWidget* viewport = text.viewport();
        QList<QPoint> letters;
        for (int at = selection.location; at < selection.end(); ++at) {
            const QPoint point = characterPoint(text, at);
            if (document.characterAt(at).isLetterOrNumber() && viewport->rect().contains(point) && !viewport->childAt(point))
                letters.append(point);
        }
        // Mostly a place in the text, at times anywhere in the view.
        QPoint drop = characterPoint(text, random.bounded(text.textLength()));
        if (random.bounded(4) == 0 || !viewport->rect().contains(drop))
            drop = QPoint(random.bounded(viewport->width()), random.bounded(viewport->height()));
        // Only the text takes a drop: a block's own view passes it on to the text under it.
        for (QWidget* over = viewport->childAt(drop); over && over != viewport; over = over->parentWidget())
            if (over->acceptDrops()) return;
        if (letters.isEmpty()) return;
        const QPoint press = letters[random.bounded(int(letters.size()))];
        const bool copies = random.bounded(4) == 0;
        const bool undoes = random.bounded(2) == 0;
        script << QStringLiteral("%1 %2+%3 from %4,%5 to %6,%7%8")
                      .arg(copies ? QStringLiteral("drag-copy") : QStringLiteral("drag"))
                      .arg(selection.location)
                      .arg(selection.length)
                      .arg(press.x())
                      .arg(press.y())
                      .arg(drop.x())
                      .arg(drop.y())
                      .arg(undoes ? QStringLiteral(", undo, redo") : QString());
        const QString failing = script.join(QStringLiteral(", "));

        const QString before = stream(document);
        const QString dragged = stream(document, selection.location, selection.end());
        const NoteDocument read = noteDocumentFromText(document);
        const int steps = document.availableUndoSteps();
        const bool dropped =
            test::dragSelectedText(text, press, drop, copies ? Qt::ControlModifier : Qt::NoModifier);
        QVERIFY2(dropped, qPrintable(QStringLiteral("the text took no drop of its own: ") + failing));

        // Nothing goes missing: a move keeps every character and block, a copy adds the dragged ones.
        const QString after = stream(document);
        QCOMPARE(sorted(after), sorted(copies ? before + dragged : before));
        // A drop on the dragged text itself changes nothing and leaves nothing to undo.
        if (!undoes || document.availableUndoSteps() == steps) return;
        const NoteDocument moved = noteDocumentFromText(document);
        QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(noteDocumentFromText(document) == read, qPrintable(QStringLiteral("undo: ") + failing));
        QCOMPARE(stream(document), before);
        QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(noteDocumentFromText(document) == moved, qPrintable(QStringLiteral("redo: ") + failing));
        QCOMPARE(stream(document), after);
    }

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
