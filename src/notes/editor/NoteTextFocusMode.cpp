// Focus mode on the text view: the word count, the faint paragraphs around the caret's, and the
// typewriter scroll. Dimming is drawing only: layout formats, never the text or its history.
#include "notes/editor/NoteEditorController.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

namespace quillory {

namespace {

// Works on whole code points, so a letter stored as a surrogate pair is recognised too.
bool holdsLetterOrDigit(QStringView segment) {
    for (const char32_t scalar : segment.toUcs4())
        if (QChar::isLetterOrNumber(scalar)) return true;
    return false;
}

}  // namespace

int NoteTextView::countWords() const { return countWords(document()->toPlainText()); }

// The finder cuts the text into words and also into the spaces and punctuation between them, so a
// segment counts only when it holds a letter or digit: "Hi, 2 you" gives Hi, comma, space, 2,
// space, you, which is 3.
int NoteTextView::countWords(QStringView words) {
    if (words.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, words.data(), int(words.size()));
    int count = 0;
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        if (holdsLetterOrDigit(words.mid(start, end - start))) ++count;
        start = end;
    }
    return count;
}

int NoteTextView::countWords(const QList<NoteBlock>& blocks) {
    int count = 0;
    for (const NoteBlock& block : blocks)
        if (!block.kind.isMedia()) count += countWords(block.plainText());
    return count;
}

// Returns whether the layout's formats really changed, so that callers lay out only those
// paragraphs again. Other formats on the layout stay as they are.
bool NoteTextView::setFocusDimming(const QTextBlock& paragraph, bool dimmed) {
    ++dimmingExamined_;
    QTextLayout* layout = paragraph.layout();
    if (!layout) return false;
    QList<QTextLayout::FormatRange> formats = layout->formats();
    const QList<QTextLayout::FormatRange> before = formats;
    formats.removeIf(isNoteFocusDimming);
    if (dimmed) formats.append(noteFocusDimming(paragraph.length()));
    if (formats == before) return false;
    layout->setFormats(formats);
    return true;
}

void NoteTextView::relayOutDimming(const QList<QTextBlock>& changed) {
    if (changed.isEmpty()) return;
    const auto relayout = [&] {
        for (const QTextBlock& block : changed) document()->markContentsDirty(block.position(), block.length());
    };
    if (controller_) controller_->changeLooksOnly(relayout);
    else relayout();
    viewport()->update();
}

// Goes through the whole document. When off, or when the note is empty, caretParagraph stays
// invalid, so each paragraph has its dimming removed.
void NoteTextView::updateFocusDimming(bool on) {
    const int length = textLength();
    QTextBlock caretParagraph;
    // textLength() counts the closing separator, so an empty note has length 1 and a caret at the
    // very end still falls in the last paragraph.
    if (on && length > 1) caretParagraph = document()->findBlock(std::min(selectedRange().location, length - 1));
    QList<QTextBlock> changed;
    dimmingExamined_ = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (setFocusDimming(block, caretParagraph.isValid() && block != caretParagraph)) changed.append(block);
    litParagraph_.reset();
    // Kept as a cursor because Qt moves cursors along with edits, so it still finds this paragraph
    // after text is inserted above it.
    if (caretParagraph.isValid()) litParagraph_ = QTextCursor(caretParagraph);
    relayOutDimming(changed);
}

// Dims what it visits apart from the caret's paragraph, without asking whether focus mode is on,
// and relies on the rest being dimmed already.
void NoteTextView::followFocusDimming(std::optional<std::pair<int, int>> edited) {
    const int length = textLength();
    if (length <= 1) return;
    const QTextBlock caret = document()->findBlock(std::min(selectedRange().location, length - 1));
    QList<QTextBlock> changed;
    dimmingExamined_ = 0;
    const auto show = [&](const QTextBlock& paragraph) {
        if (paragraph.isValid() && !changed.contains(paragraph) && setFocusDimming(paragraph, paragraph != caret))
            changed.append(paragraph);
    };
    // Paragraphs an edit made or changed, the one the caret left and the one it is in: no other
    // paragraph's look changes, however long the note.
    if (edited)
        for (QTextBlock block = document()->findBlock(edited->first); block.isValid() && block.position() <= edited->second;
             block = block.next())
            show(block);
    // Has to come before litParagraph_ is replaced, or the paragraph the caret left would stay
    // bright.
    if (litParagraph_) show(litParagraph_->block());
    show(caret);
    litParagraph_ = QTextCursor(caret);
    relayOutDimming(changed);
}

void NoteTextView::centerCaretLine() {
    // cursorRect() is relative to the viewport; adding the scroll values turns it into document
    // coordinates.
    const QRectF caret = cursorRect().translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (!caret.isValid()) return;
    QScrollBar* scroll = verticalScrollBar();
    const double visible = viewport()->height();
    const double bottomInset = document()->rootFrame()->frameFormat().bottomMargin();
    const double textHeight = document()->size().height() - bottomInset;
    const double limit = std::max(textHeight - visible, 0.0);
    const double y = std::min(std::max(caret.center().y() - 0.42 * visible, 0.0), limit);
    // The scroll bar holds whole numbers, so a difference of up to half a pixel is only rounding.
    if (std::abs(y - scroll->value()) <= 0.5) return;
    scroll->setValue(int(std::lround(y)));
}

void NoteTextView::beginLinkEdit(bool noteMode) {
    if (controller_) controller_->beginLinkEdit(noteMode);
}

}  // namespace quillory
