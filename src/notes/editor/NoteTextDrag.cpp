// Selected text dragged within the note: the view runs the session itself, so that the drop on
// its own text takes the characters with their formats (media blocks and all) rather than the
// plain text of the drag, and a drop anywhere else takes a copy.
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteTextBridge.h"
#include "notes/editor/NoteTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillory {

namespace {

// The characters of one paragraph within a range, each stretch in its own format.
struct DraggedLine {
    QList<std::pair<QString, QTextCharFormat>> pieces;
    // The block format of the separator that ends the line; unused for the last line, which ends
    // where the range ends.
    QTextBlockFormat ending;
};

QList<DraggedLine> draggedLines(const QTextDocument& text, NoteTextRange range) {
    QList<DraggedLine> lines;
    const int end = range.end();
    for (QTextBlock block = text.findBlock(range.location); block.isValid() && block.position() <= end;
         block = block.next()) {
        DraggedLine line;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(fragment.position(), range.location);
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from < to)
                line.pieces.append({fragment.text().mid(from - fragment.position(), to - from), fragment.charFormat()});
        }
        line.ending = block.blockFormat();
        lines.append(std::move(line));
        // The line goes on into the next paragraph only when the range holds this one's separator.
        if (block.position() + block.length() > end) break;
    }
    return lines;
}

// A media block's character for a copy: the same block on an attachment of its own, as one
// attachment is never in the text twice.
QTextCharFormat copiedFormat(const QTextCharFormat& format) {
    NoteAttachment* attachment = NoteAttachmentObject::attachment(format);
    if (!attachment) return format;
    const QVariant width = format.property(NoteTextKey::imageWidth);
    const auto copy = std::make_shared<NoteAttachment>(attachment->media(), attachment->sharedContext());
    return NoteAttachmentObject::format(copy, width.isValid() ? std::optional(width.toDouble()) : std::nullopt);
}

// Gives every media block of the paragraph at the cursor's position a paragraph of its own: the
// text on either side keeps the paragraph's block keys, the block's paragraph has none. Returns
// the separators it added.
int keepBlocksApart(QTextCursor& cursor) {
    const QTextBlock paragraph = cursor.block();
    QList<int> blocks;
    for (auto it = paragraph.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!NoteAttachmentObject::attachment(fragment.charFormat())) continue;
        for (int i = 0; i < fragment.length(); ++i) blocks.append(fragment.position() + i);
    }
    if (blocks.isEmpty() || paragraph.length() == 2) return 0;
    const QTextBlockFormat kept = paragraph.blockFormat();
    QTextBlockFormat media = kept;
    setNoteParagraphInfo(media, NoteParagraphInfo::body());
    int added = 0;
    // From the last, so the positions still to be split stay where they were.
    for (auto it = blocks.crbegin(); it != blocks.crend(); ++it) {
        const int at = *it;
        cursor.setPosition(at);
        const QTextBlock around = cursor.block();
        if (at + 1 < around.position() + around.length() - 1) {
            cursor.setPosition(at + 1);
            cursor.insertBlock(kept, QTextCharFormat());
            ++added;
        }
        cursor.setPosition(at);
        if (at > around.position()) {
            cursor.insertBlock(media, QTextCharFormat());
            ++added;
        } else {
            cursor.setBlockFormat(media);
        }
    }
    return added;
}

}  // namespace

bool NoteTextView::mayStartTextDrag(const QMouseEvent& event) const {
    if (event.button() != Qt::LeftButton || event.modifiers() == Qt::ShiftModifier) return false;
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return false;
    // A third click selects the paragraph instead.
    if (lastDoubleClick_.isValid() && !lastDoubleClick_.hasExpired(QApplication::doubleClickInterval()) &&
        (event.position() - lastDoubleClickPoint_).manhattanLength() < QApplication::startDragDistance())
        return false;
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const QPointF point = documentPoint(event.position());
    const int index = layout->hitTest(point, Qt::FuzzyHit);
    return index >= cursor.selectionStart() && index <= cursor.selectionEnd() &&
           layout->hitTest(point, Qt::ExactHit) != -1;
}

void NoteTextView::startTextDrag() {
    textDragPress_.reset();
    QMimeData* data = createMimeDataFromSelection();
    auto* drag = new QDrag(viewport());
    drag->setMimeData(data);
    const QPointer<NoteTextView> self(this);
    textDrag_ = TextDrag{data, textCursor()};
    // A drop on this text moves or copies here; anywhere else takes a copy, so nothing leaves
    // the note for a place that may keep only its plain text.
    NoteMediaDragSource::run(*drag, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (!self) return;
    textDrag_.reset();
    drag->deleteLater();
}

bool NoteTextView::dropOwnText(QDropEvent& event) {
    const bool ownSession = textDrag_ && textDrag_->data == event.mimeData();
    if (!ownSession && event.source() != viewport()) return false;
    const QTextCursor source = ownSession ? textDrag_->source : textCursor();
    const NoteTextRange range{source.selectionStart(), source.selectionEnd() - source.selectionStart()};
    const bool copies = event.dropAction() == Qt::CopyAction;
    event.setDropAction(copies ? Qt::CopyAction : Qt::MoveAction);
    event.accept();
    // Qt's drop caret goes as it would after its own drop.
    QDragLeaveEvent leave;
    QTextEdit::dragLeaveEvent(&leave);
    if (range.length > 0) moveText(range, cursorForPosition(event.position().toPoint()).position(), copies);
    return true;
}

void NoteTextView::moveText(NoteTextRange range, int target, bool copies) {
    // A media block's paragraph goes whole or stays whole, as when the range is deleted.
    const NoteTextRange clamped = clampSelection(range, textLength());
    const NoteTextRange moved = copies ? clamped : keepingMediaParagraphs(clamped, false);
    if (moved.length <= 0 || target < 0 || target >= textLength()) return;
    if (!copies && target >= moved.location && target <= moved.end()) return;
    const QList<DraggedLine> lines = draggedLines(*document(), moved);
    // The edit spans the text from the first of the two places to the last; the paragraph just
    // after it may have lost its text to the move, so it is restyled with it.
    const int from = std::min(moved.location, target);
    const int spanned = std::max(moved.end(), target) - from + 1 + (copies ? moved.length : 0);
    QTextCursor start(document());
    QTextCursor end(document());
    applyOwnEdit({from, spanned - 1}, QString(spanned, u' '), [&](QTextCursor& cursor) {
        // In at the target first, each line ending in its own paragraph's keys; the paragraph
        // that was there keeps its keys after the text.
        QTextCursor source(document());
        source.setPosition(moved.location);
        source.setPosition(moved.end(), QTextCursor::KeepAnchor);
        cursor.setPosition(target);
        start.setPosition(target);
        start.setKeepPositionOnInsert(true);
        const QTextBlockFormat there = cursor.blockFormat();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                cursor.setBlockFormat(lines[i - 1].ending);
                cursor.insertBlock(there, QTextCharFormat());
            }
            for (const auto& [text, format] : lines[i].pieces)
                cursor.insertText(text, copies ? copiedFormat(format) : format);
        }
        // A separator put in at either edge from here on lies outside the text that came in.
        start.setKeepPositionOnInsert(false);
        end.setPosition(cursor.position());
        end.setKeepPositionOnInsert(true);
        if (!copies) removeNoteText(source);
        // Where the text came in (and where it left), a block never shares a paragraph.
        QList<QTextCursor> seams{end, start};
        if (!copies) seams.append(source);
        std::sort(seams.begin(), seams.end(),
                  [](const QTextCursor& a, const QTextCursor& b) { return a.position() > b.position(); });
        int added = 0;
        for (QTextCursor& seam : seams) added += keepBlocksApart(seam);
        if (added > 0 && controller_) controller_->restyleEditedParagraphs(from, spanned + added);
    });
    setSelectedRange({start.position(), end.position() - start.position()});
}

}  // namespace quillory
