#include "notes/editor/ParagraphAtHeight.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

namespace quillory {

namespace {

// Qt lays a text out from its start and drops a paragraph's lines when it has to lay it out
// again, so the paragraphs with lines are the laid-out ones, and they come first.
bool isLaidOut(const QTextBlock& paragraph) {
    const QTextLayout* layout = paragraph.layout();
    return layout && layout->lineCount() > 0;
}

// Where the hit test leaves a paragraph behind: the bottom of its lines (its bottom margin
// already counts as the next paragraph's).
double bottomOf(const QTextBlock& paragraph) {
    const QTextLayout* layout = paragraph.layout();
    return layout->position().y() + layout->boundingRect().bottom();
}

}  // namespace

int paragraphAtHeight(const QTextDocument& text, double y) {
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    const auto asQt = [&] { return layout->hitTest(QPointF(1.0, y), Qt::FuzzyHit); };
    // Paragraphs in frames of their own are placed within their frame, not down the text.
    if (!text.rootFrame()->childFrames().isEmpty()) return asQt();
    // The first paragraph that does not end above the height; one not laid out counts as not
    // ending above it (the layout has not reached it).
    int low = 0, high = text.blockCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const QTextBlock paragraph = text.findBlockByNumber(middle);
        if (isLaidOut(paragraph) && bottomOf(paragraph) < y) low = middle + 1;
        else high = middle;
    }
    const QTextBlock found = text.findBlockByNumber(low);
    if (!found.isValid() || !isLaidOut(found)) return asQt();  // Qt lays out as far as the height first
    return found.position();
}

}  // namespace quillory
