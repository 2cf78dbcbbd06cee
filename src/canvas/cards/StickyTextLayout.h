#pragma once

#include "model/note/NoteDocument.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QTextLayout>
#include <limits>
#include <memory>

namespace quillory {

// The colours a resting sticky draws with, read from the appearance once per layout.
struct StickyTextColors {
    QColor primary;
    QColor secondary;
    QColor accent;
    QColor accentLabel;
    QColor label;      // full-strength text colour, for the tinted panels and bars
    QColor separator;
    QColor highlight;
    bool dark = false;

    static StickyTextColors current();
};

// One block's runs as one string with its formats: fonts by run style, underline, strikethrough
// (every run when `struck`), code and highlight backgrounds, links and hashtags in the accent.
// Hashtags are matched within each run, never across two.
struct StickyBlockText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};
StickyBlockText stickyBlockText(const NoteBlock& block, bool struck, double pointSize, QFont::Weight weight,
                                const StickyTextColors& colors);

// Wraps the layout's text at `width` into lines `spacing` apart, from the top; at most `maxLines`
// when above 0, and none after the first line that reaches `lowest`. Returns the height taken.
double layOutTextLines(QTextLayout& layout, double width, double spacing = 0, int maxLines = 0,
                       double lowest = std::numeric_limits<double>::infinity());

// Whether no code block of the same kind stands right before (starts) or after (ends) block `index`.
struct StickyCodeJoin {
    bool startsBlock = true;
    bool endsBlock = true;
};
StickyCodeJoin stickyCodeJoin(const NoteDocument& document, int index);

// The space below the last row: `lineSpacing` after two or more blocks ending in a paragraph or
// list item, 18 after a final code block, else nothing.
double stickyBottomPadding(const NoteDocument& document, double lineSpacing);

// The resting sticky's rows, laid out once for a text and a width, in the card's own points
// (origin at the card content's top-left corner). Painting reads it; nothing is parsed again.
class StickyTextLayout {
public:
    static constexpr double horizontalPadding = 19;
    static constexpr double verticalPadding = 14;
    static constexpr double checkboxSide = 15;

    struct Row {
        enum class Kind { empty, text, listItem, code, callout, quote, divider, none };
        int block = 0;
        Kind kind = Kind::text;
        QRectF frame;                       // the row with its own paddings
        std::shared_ptr<QTextLayout> text;  // none for empty, divider and none rows
        QPointF textOrigin;
        QColor textColor;
        // List items.
        NoteListKind listKind = NoteListKind::bullet;
        bool isChecked = false;
        QString number;
        QRectF marker;  // dot, number column or checkbox
        // Code blocks and callouts: the tinted panel; quotes: the bar; dividers: the line.
        QRectF panel;
        StickyCodeJoin join;
        QString symbol;
        QRectF symbolBox;
    };

    StickyTextLayout(const NoteDocument& document, double width, const StickyTextColors& colors);

    const NoteDocument& document() const { return document_; }
    bool isBlank() const { return blank_; }
    const QList<Row>& rows() const { return rows_; }
    double bottomPadding() const { return bottomPadding_; }
    // The whole text with its paddings.
    double height() const { return height_; }
    // The 15 × 15 box of each checklist row, by block index.
    QMap<int, QRectF> checkboxFrames() const;
    const StickyTextColors& colors() const { return colors_; }

    void paint(QPainter& painter, const QRectF& visible) const;

private:
    NoteDocument document_;
    StickyTextColors colors_;
    bool blank_ = false;
    QList<Row> rows_;
    double bottomPadding_ = 0;
    double height_ = 0;
};

}  // namespace quillory
