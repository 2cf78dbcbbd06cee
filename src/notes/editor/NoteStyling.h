#pragma once

#include <QColor>
#include <QTextBlockFormat>
#include <QTextLayout>
#include <functional>

class QTextBlock;
class QTextDocument;

// The styling pass: the typography of note text, derived from its model keys one paragraph at a
// time. Fonts, colours, underline and strikethrough go onto the paragraph's layout (as a syntax
// highlighter's formats do), never into the characters; spacing and indents go onto the block
// format, so a caller that restyles after an edit does it inside that edit. Only what differs is
// set: a second pass changes nothing.
namespace quillory {

// Where the text is shown: a sticky (0), a note page (1), a table cell (2) or a header cell (3).
enum class NoteStyleMode { sticky = 0, note = 1, cell = 2, headerCell = 3 };

double noteHeadingFontSize(int level, NoteStyleMode mode);

// "NotePageText": white in the dark, the label colour in the light appearance.
QColor notePageTextColor(bool dark);
// "NoteHighlight": the system yellow at 0.32 in the dark, 0.42 in the light appearance.
QColor noteHighlightColor(bool dark);

// The paragraph's display properties of its block format.
const QList<int>& noteDisplayBlockProperties();

// The direction Qt gives a paragraph of `text`: that of its first strongly directed character,
// else `fallback` (the text's own), else left to right.
Qt::LayoutDirection paragraphDirection(QStringView text, Qt::LayoutDirection fallback);

// Focus mode's faint colour over a whole paragraph (`length` characters): the last layout format,
// so it wins over the text's own colours. Restyling keeps it on a paragraph that has it.
QTextLayout::FormatRange noteFocusDimming(int length);
bool isNoteFocusDimming(const QTextLayout::FormatRange& range);

// Styles one paragraph in the current appearance. Inside a group of edits (`insideEdit`) the
// paragraph is laid out once, with the group's other changes, when the group ends; otherwise at once.
// `looksOnly` leaves the paragraph's format as it is and lays only the looks over its text, which
// the text's history does not keep: it records no step of that history.
void applyNoteStyling(const QTextBlock& paragraph, bool isStickyTitle, NoteStyleMode mode, bool insideEdit = false,
                      bool looksOnly = false);

// Styles the paragraphs from `position` over `length` characters, widened to whole paragraphs and
// to the code lines on either side, which depend on their neighbours.
void restyleNoteParagraphs(QTextDocument& text, int position, int length, NoteStyleMode mode,
                           const std::function<bool(const QTextBlock&)>& isStickyTitle = {}, bool insideEdit = false,
                           bool looksOnly = false);

}  // namespace quillory
