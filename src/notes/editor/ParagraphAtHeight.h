#pragma once

class QTextDocument;

namespace quillory {

// A character in the paragraph that the text's layout finds at height `y` (a fuzzy hit, as
// `QAbstractTextDocumentLayout::hitTest` gives it; negative where that gives nothing). Qt's own
// hit test walks the paragraphs from the text's start, a long walk in a text of many megabytes;
// this one searches the laid-out paragraphs by halves and asks Qt only where the layout has not
// reached the height yet. Only the paragraph is the same as Qt's: the place inside it is its start.
int paragraphAtHeight(const QTextDocument& text, double y);

}  // namespace quillory
