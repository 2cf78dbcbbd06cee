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

bool holdsLetterOrDigit(QStringView segment) {
    for (const char32_t scalar : segment.toUcs4())
        if (QChar::isLetterOrNumber(scalar)) return true;
    return false;
}

}  // namespace

int NoteTextView::countWords() const {
    const QString words = document()->toPlainText();
    if (words.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, words);
    int count = 0;
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        if (holdsLetterOrDigit(QStringView(words).mid(start, end - start))) ++count;
        start = end;
    }
    return count;
}

void NoteTextView::updateFocusDimming(bool on) {
    const int length = textLength();
    QTextBlock caretParagraph;
    if (on && length > 1) caretParagraph = document()->findBlock(std::min(selectedRange().location, length - 1));
    QList<QTextBlock> changed;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (!layout) continue;
        QList<QTextLayout::FormatRange> formats = layout->formats();
        const QList<QTextLayout::FormatRange> before = formats;
        formats.removeIf(isNoteFocusDimming);
        if (caretParagraph.isValid() && block != caretParagraph) formats.append(noteFocusDimming(block.length()));
        if (formats == before) continue;
        layout->setFormats(formats);
        changed.append(block);
    }
    if (changed.isEmpty()) return;
    const auto relayout = [&] {
        for (const QTextBlock& block : changed) document()->markContentsDirty(block.position(), block.length());
    };
    if (controller_) controller_->changeLooksOnly(relayout);
    else relayout();
    viewport()->update();
}

void NoteTextView::centerCaretLine() {
    const QRectF caret = cursorRect().translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (!caret.isValid()) return;
    QScrollBar* scroll = verticalScrollBar();
    const double visible = viewport()->height();
    const double bottomInset = document()->rootFrame()->frameFormat().bottomMargin();
    const double textHeight = document()->size().height() - bottomInset;
    const double limit = std::max(textHeight - visible, 0.0);
    const double y = std::min(std::max(caret.center().y() - 0.42 * visible, 0.0), limit);
    if (std::abs(y - scroll->value()) <= 0.5) return;
    scroll->setValue(int(std::lround(y)));
}

void NoteTextView::beginLinkEdit(bool noteMode) {
    if (controller_) controller_->beginLinkEdit(noteMode);
}

}  // namespace quillory
