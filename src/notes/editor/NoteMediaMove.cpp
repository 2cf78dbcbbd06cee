// The text view's side of a media block move: the drop target under the pointer, the drop line,
// the drop and the move of the block's paragraph.

#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteMediaContext.h"
#include "notes/editor/NoteMediaHostingView.h"
#include "notes/editor/NoteMoveSettle.h"
#include "notes/editor/NoteTextView.h"
#include "platform/HapticFeedback.h"
#include "ui/kit/Appearance.h"

#include <QAbstractTextDocumentLayout>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace quillory {

// The scroll bar values are the viewport's offset into the document, so with the view scrolled
// down 300 a pointer at y 40 is at document y 340. Layout hit tests and paragraph frames use these
// coordinates.
QPointF NoteTextView::documentPoint(const QPointF& viewportPoint) const {
    return viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Checks the controller, the mime format, the attachment being moved and the drag's source. A true
// result lets performDrop use controller_ and movingAttachment without checking them again.
bool NoteTextView::isMediaMoveDrag(const QDropEvent& event) const {
    if (!controller_ || !event.mimeData() || !event.mimeData()->hasFormat(QString::fromLatin1(noteMediaMoveType)))
        return false;
    return controller_->context().movingAttachment && NoteMediaDragSource::isOwnDrop(event);
}

// Returns the paragraph boundary nearest the point and the document y of the line that marks it.
// The hit paragraph is split at its middle: one at position 10 with length 6 and a frame from y
// 100 to 140 gives {10, 100} for y 110 and {16, 140} for y 130.
std::pair<int, double> NoteTextView::dropTarget(const QPointF& point) const {
    const QTextDocument* text = document();
    QAbstractTextDocumentLayout* layout = text->documentLayout();
    if (!layout) return {textLength(), double(viewport()->height())};
    const int hit = layout->hitTest(point, Qt::FuzzyHit);
    // hitTest answers -1 when it finds nothing; clamping to 0 makes that the first paragraph.
    const QTextBlock block = text->findBlock(std::max(hit, 0));
    const QRectF frame = block.isValid() ? layout->blockBoundingRect(block) : QRectF();
    if (!block.isValid() || frame.isNull()) {
        if (point.y() <= 0) return {0, 0};
        return {textLength(), layout->documentSize().height()};
    }
    // Paragraphs are the fragments: the offset is always a paragraph boundary.
    if (point.y() < frame.center().y()) return {block.position(), frame.top()};
    return {block.position() + block.length(), frame.bottom()};
}

void NoteTextView::showDropLine(int offset, double y) {
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    const double x = root.leftMargin() + root.padding() + root.border();
    const double width = std::max(viewport()->width() - 2 * x + 3, 0.0);
    // Turns the document y back into viewport coordinates and centres a 6 high strip on it. With a
    // text inset of 20, a viewport 600 wide and no horizontal scroll, the strip starts at 17 and
    // is 563 wide, so it ends at 580, level with the right inset.
    const QRectF frame(x - 3 - horizontalScrollBar()->value(), y - 3 - verticalScrollBar()->value(), width, 6);
    NoteMediaHosting& hosting = *mediaHosting_;
    auto* line = qobject_cast<NoteDropIndicator*>(hosting.dropLine_.data());
    // The first line of a drag is placed directly, with no haptic and no motion; only later
    // changes of target slide it.
    if (!line) {
        line = new NoteDropIndicator(viewport());
        line->setGeometry(frame.toRect());
        line->show();
        line->raise();
        hosting.dropLine_ = line;
        hosting.dropOffset_ = offset;
        return;
    }
    // Drag moves arrive continually, so the haptic and the slide happen only when the boundary
    // changes, not for movement within the same half of a paragraph.
    if (hosting.dropOffset_ == offset) return;
    hosting.dropOffset_ = offset;
    HapticPerformer::current().perform(HapticPattern::alignment);
    line->moveTo(frame.toRect(), !Appearance::current().reduceMotion());
}

void NoteTextView::hideDropLine() {
    if (QWidget* line = mediaHosting_->dropLine_) {
        line->hide();
        line->deleteLater();
    }
    // Cleared at once because deleteLater leaves the widget alive for a while; otherwise the next
    // showDropLine could pick up the hidden line and move it instead of making a new one.
    mediaHosting_->dropLine_ = nullptr;
    mediaHosting_->dropOffset_.reset();
}

bool NoteTextView::handleMediaMoveDrag(QDragMoveEvent* event) {
    if (!isMediaMoveDrag(*event)) return false;
    const auto [offset, y] = dropTarget(documentPoint(event->position()));
    showDropLine(offset, y);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

void NoteTextView::dragLeaveEvent(QDragLeaveEvent* event) {
    hideDropLine();
    QTextEdit::dragLeaveEvent(event);
}

// The target is worked out again from the drop's own position, not taken from the last drop line.
// The false return leaves the event untouched.
bool NoteTextView::performDrop(QDropEvent& event) {
    if (!isMediaMoveDrag(event)) return false;
    NoteAttachment* attachment = controller_->context().movingAttachment;
    hideDropLine();
    const QPointF point = documentPoint(event.position());
    const auto [offset, y] = dropTarget(point);
    event.setDropAction(Qt::MoveAction);
    event.accept();
    const std::optional<int> position = attachmentPosition(attachment);
    const NoteTextRange paragraph = position ? paragraphRange(*position) : NoteTextRange{};
    if (position && (offset < paragraph.location || offset > paragraph.end())) {
        std::optional<QPointF> imageOrigin;
        // Taking the hot spot from the pointer's position gives the top-left corner of the drag
        // image, in document coordinates.
        if (const NoteMediaDragSource* source = NoteMediaDragSource::active()) imageOrigin = point - source->hotSpot;
        const QPointer<NoteTextView> self(this);
        const QPointer<NoteAttachment> moved(attachment);
        // The settle animation is handed the move as a callback because it must take its snapshots
        // before the text changes. The guarded pointers turn the callback into a no-op if the view
        // or the attachment is gone by then.
        NoteMoveSettle::run({this, attachment, paragraph.location, offset, y, imageOrigin, point, [self, moved, offset] {
                                 if (self && moved) self->moveMediaBlock(moved, offset);
                             }});
        return true;
    }
    // A drop on the block's own edges changes nothing, and is still taken.
    moveMediaBlock(attachment, offset);
    return true;
}

void NoteTextView::moveMediaBlock(NoteAttachment* attachment, int target) {
    const std::optional<int> position = attachmentPosition(attachment);
    if (!position) return;
    const QTextBlock paragraph = document()->findBlock(*position);
    const int s = paragraph.position();
    const int e = s + paragraph.length();
    const int length = textLength();
    // Both edges of the paragraph count as its present place, so s and e are refused along with
    // everything between them.
    if ((target >= s && target <= e) || target < 0 || target > length) return;
    const QTextBlockFormat blockFormat = paragraph.blockFormat();
    // The paragraph moves whole: its block and whatever text lies beside it, each piece in its
    // own format.
    QList<std::pair<QString, QTextCharFormat>> pieces;
    // Text and formats are copied out before the edit, since inserting and removing text changes
    // the fragments being read.
    for (auto it = paragraph.begin(); !it.atEnd(); ++it) pieces.append({it.fragment().text(), it.fragment().charFormat()});
    const int content = e - s - 1;
    const bool up = target < s;
    // The span runs from the nearer edge of the new place to the far edge of the old one. A move
    // only reorders it, so the replacement text has the same length.
    const NoteTextRange range = up ? NoteTextRange{target, e - target} : NoteTextRange{s, target - s};
    applyOwnEdit(range, QString(range.length, u'x'), [&](QTextCursor& cursor) {
        // The paragraph goes in at its new place first, with its own keys.
        if (target < length) {
            const QTextBlock there = document()->findBlock(target);
            cursor.setPosition(target);
            // Inserting at the start of a paragraph pushes its text into the new block, which is
            // given that paragraph's own formats. The cursor then returns to the empty block left
            // at target, which takes the moved format below.
            cursor.insertBlock(there.blockFormat(), there.charFormat());
            cursor.setPosition(target);
        } else {
            cursor.setPosition(length - 1);
            cursor.insertBlock(blockFormat, QTextCharFormat());
        }
        cursor.setBlockFormat(blockFormat);
        for (const auto& [text, format] : pieces) cursor.insertText(text, format);
        // Then its old paragraph goes, newline and all; the text's final newline stays.
        const int from = up ? s + content + 1 : s;
        const bool wasLast = e >= length;
        if (!wasLast) {
            cursor.setPosition(from);
            cursor.setPosition(from + (e - s), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            return;
        }
        // The last paragraph has no removable newline after it, so the newline before it is
        // removed along with its content. That joins it to the previous paragraph, whose format is
        // saved here and put back afterwards so the join cannot change it. Only an upward move
        // gets here, so a previous paragraph exists.
        const QTextBlock previous = document()->findBlock(from - 1);
        const QTextBlockFormat kept = previous.blockFormat();
        cursor.setPosition(from - 1);
        cursor.setPosition(from - 1 + content + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(kept);
    });
}

}  // namespace quillory
