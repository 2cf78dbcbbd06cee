/*
 * Turns a sticky's note document into rows that can be painted without further layout. The
 * StickyTextLayout constructor walks the blocks once with a running `y`: each block adds its gaps,
 * lays out its text through stickyBlockText(), makeLayout() and layOutTextLines(), and places its
 * marker or panel from the result. Code blocks are the exception, coloured by the highlighter
 * instead of by their runs. paint() then only draws the stored rows, and checkboxFrames() reads
 * the checkbox places from them. Colours go into the text formats during layout, so a changed look
 * needs a new layout.
 */
#include "canvas/cards/StickyTextLayout.h"

#include "notes/editor/NoteLayoutFragment.h"
#include "model/note/NoteLinks.h"
#include "notes/editor/NoteCodeHighlighter.h"
#include "notes/editor/NoteStyling.h"
#include "notes/editor/NoteTextMetrics.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>
#include <algorithm>

namespace quillory {

StickyTextColors StickyTextColors::current() {
    const Appearance& look = Appearance::current();
    const bool dark = look.isDark();
    StickyTextColors colors;
    colors.label = dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
    colors.primary = colors.label;
    colors.secondary = look.secondary();
    colors.accent = AppAccent(dark);
    colors.accentLabel = AppAccentLabel(dark);
    colors.separator = dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 26);
    colors.highlight = noteHighlightColor(dark);
    colors.dark = dark;
    return colors;
}

// Joins the runs into one string and gives each a format range at its offset in that string. Tag
// ranges come after the range of their run and copy its whole format, changing only the colour, so
// a bold tag stays bold. A tag at 2 in a run that starts at 4 gets a range from 6.
StickyBlockText stickyBlockText(const NoteBlock& block, bool struck, double pointSize, QFont::Weight weight,
                                const StickyTextColors& colors) {
    StickyBlockText result;
    for (const NoteRun& run : block.runs) {
        const int start = int(result.text.size());
        result.text += run.text;
        const bool code = run.style.contains(NoteInlineStyle::code);
        QTextCharFormat format;
        // Code wins over bold, italic and highlight, while underline and strikethrough below apply
        // to it as well.
        if (code) {
            format.setFont(monospacedFont(pointSize), QTextCharFormat::FontPropertiesAll);
            format.setBackground(withOpacity(colors.primary, 0.08));
        } else {
            QFont font = systemFont(pointSize, run.style.contains(NoteInlineStyle::bold) ? QFont::Bold : weight);
            font.setItalic(run.style.contains(NoteInlineStyle::italic));
            format.setFont(font, QTextCharFormat::FontPropertiesAll);
            if (run.style.contains(NoteInlineStyle::highlight)) format.setBackground(colors.highlight);
        }
        if (run.style.contains(NoteInlineStyle::underline)) format.setFontUnderline(true);
        if (struck || run.style.contains(NoteInlineStyle::strikethrough)) format.setFontStrikeOut(true);
        // A link is carried but never followed from a resting card.
        if (run.link) {
            format.setAnchor(true);
            format.setAnchorHref(run.link->text());
        }
        result.formats.append({start, int(run.text.size()), format});
        // Tags are looked for in one run at a time, so a tag split by a change of style is not
        // seen as a whole. Matches that do not fit the run are skipped, as their range would reach
        // into its neighbours.
        for (const NoteTags::Match& tag : NoteTags::matches(run.text)) {
            if (tag.location < 0 || tag.length <= 0 || tag.location + tag.length > run.text.size()) continue;
            QTextCharFormat tagged = format;
            tagged.setForeground(colors.accent);
            result.formats.append({start + int(tag.location), int(tag.length), tagged});
        }
    }
    return result;
}

// Returns the height of the lines with `spacing` between them but not after the last: three lines
// of 20 with spacing 4 give 20, 44, then 68. Layout stops after line `maxLines`, or after the
// first line whose bottom reaches `lowest`; that line is kept, and the text after it gets no lines
// and is not drawn. The count is compared after it is raised, so a `maxLines` of 0 or less sets no
// limit.
double layOutTextLines(QTextLayout& layout, double width, double spacing, int maxLines, double lowest) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double y = 0;
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A column squeezed to nothing, as by a deeply nested list in a narrow card, is still laid
        // out at width 1.
        line.setLineWidth(std::max(1.0, width));
        line.setLeadingIncluded(true);
        if (count > 0) y += spacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (++count == maxLines || y >= lowest) break;
    }
    layout.endLayout();
    return y;
}

// Tells whether a code block opens or closes its run of neighbours of equal kind. Three equal
// blocks in a row give start only, neither, end only; a lone one gives both. `index` must be a
// valid block index.
StickyCodeJoin stickyCodeJoin(const NoteDocument& document, int index) {
    const QList<NoteBlock>& blocks = document.blocks;
    const NoteBlockKind& kind = blocks[index].kind;
    return {index == 0 || blocks[index - 1].kind != kind, index + 1 >= blocks.size() || blocks[index + 1].kind != kind};
}

// The spacing goes below a closing paragraph or list item only when another block stands before
// it: a single paragraph gets 0.
double stickyBottomPadding(const NoteDocument& document, double lineSpacing) {
    if (document.blocks.isEmpty()) return 0;
    const NoteBlockKind& last = document.blocks.constLast().kind;
    if (document.blocks.size() >= 2 && (last.is<NoteBlockKind::Paragraph>() || last.is<NoteBlockKind::ListItem>()))
        return lineSpacing;
    if (last.is<NoteBlockKind::CodeBlock>()) return 18;
    return 0;
}

namespace {

std::shared_ptr<QTextLayout> makeLayout(const StickyBlockText& text, const QFont& base) {
    QString shown = text.text;
    // QTextLayout breaks lines at the line separator, not at a newline. One character replaces
    // one, so the format offsets still hold.
    shown.replace(u'\n', QChar(QChar::LineSeparator));
    auto layout = std::make_shared<QTextLayout>(shown, base);
    layout->setFormats(QList<QTextLayout::FormatRange>(text.formats.begin(), text.formats.end()));
    return layout;
}

double firstAscent(const QTextLayout& layout) {
    return layout.lineCount() > 0 ? layout.lineAt(0).ascent() : 0;
}

// A rectangle with radius `top` at its upper corners and `bottom` at its lower ones. A radius of 0
// leaves them square, so the panels of joined code rows meet flush.
QPainterPath panelPath(const QRectF& rect, double top, double bottom) {
    QPainterPath path;
    path.moveTo(rect.left() + top, rect.top());
    path.lineTo(rect.right() - top, rect.top());
    path.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + top));
    path.lineTo(rect.right(), rect.bottom() - bottom);
    path.quadTo(rect.bottomRight(), QPointF(rect.right() - bottom, rect.bottom()));
    path.lineTo(rect.left() + bottom, rect.bottom());
    path.quadTo(rect.bottomLeft(), QPointF(rect.left(), rect.bottom() - bottom));
    path.lineTo(rect.left(), rect.top() + top);
    path.quadTo(rect.topLeft(), QPointF(rect.left() + top, rect.top()));
    path.closeSubpath();
    return path;
}

void paintCheckbox(QPainter& painter, const QRectF& box, bool checked, const StickyTextColors& colors) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        QPainterPath fill;
        fill.addRoundedRect(box, 4, 4);
        painter.fillPath(fill, colors.accent);
        QPainterPath mark;
        // The tick's points are fixed distances from the box's corner and do not scale with the
        // box.
        mark.moveTo(box.topLeft() + QPointF(3.5, 7.5));
        mark.lineTo(box.topLeft() + QPointF(6.5, 11));
        mark.lineTo(box.topLeft() + QPointF(12, 4));
        painter.setPen(QPen(colors.accentLabel, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
    } else {
        // Stroked inside the box.
        painter.setPen(QPen(withOpacity(colors.primary, 0.55), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen's width of 1.5, which keeps the whole stroke within the box.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 2.75, 2.75);
    }
    painter.restore();
}

}  // namespace

// `y` is the top of the next free space throughout. Each branch moves it past the gap above, lays
// out the text there, then moves it past the text and the gap below. A blank document gets no
// rows, just the height of one line and the padding.
StickyTextLayout::StickyTextLayout(const NoteDocument& document, double width, const StickyTextColors& colors)
    : document_(document), colors_(colors), blank_(document.isBlank()) {
    using namespace note_metrics;
    const double left = horizontalPadding;
    const double inner = std::max(0.0, width - 2 * horizontalPadding);
    double y = verticalPadding;
    if (blank_) {
        height_ = y + noteDefaultLineHeight() + verticalPadding;
        return;
    }
    const double spacing = stickyLineSpacing();
    QList<NoteListEntry> entries;
    for (const NoteBlock& block : document.blocks) {
        const auto* item = block.kind.as<NoteBlockKind::ListItem>();
        // Blocks that are no list items get an empty entry, so that `numbers` can be read with the
        // block's index.
        entries.append(item ? NoteListEntry{item->kind, item->level, item->start} : NoteListEntry{});
    }
    const QList<std::optional<int>> numbers = noteListNumbers(entries);

    for (int i = 0; i < document.blocks.size(); ++i) {
        const NoteBlock& block = document.blocks[i];
        const NoteBlockKind& kind = block.kind;
        Row row;
        row.block = i;
        row.textColor = colors.primary;
        const double top = y;
        // Block text at `x`, `textWidth` wide, lines `lineGap` apart; returns its height.
        const auto text = [&](double x, double textWidth, double size, QFont::Weight weight, bool struck,
                              double lineGap) {
            // Stores the present `y` as the text's origin and does not move it, so the gap above
            // must be added before the call and the returned height after it.
            row.text = makeLayout(stickyBlockText(block, struck, size, weight, colors), systemFont(size, weight));
            row.textOrigin = QPointF(x, y);
            return layOutTextLines(*row.text, textWidth, lineGap);
        };
        if (kind.is<NoteBlockKind::Paragraph>()) {
            // Tested before the first-block case, so an empty first paragraph is a plain gap and
            // not an empty title.
            if (block.runs.isEmpty()) {
                row.kind = Row::Kind::empty;
                y += 1.6 * noteDefaultLineHeight();
            } else if (i == 0) {
                // A first paragraph is set as a title, larger and semibold.
                const double gap = headingGap(systemFont(21, QFont::DemiBold));
                y += gap;
                y += text(left, inner, 21, QFont::DemiBold, false, gap) + 4;
            } else {
                y += spacing;
                y += text(left, inner, 16, QFont::Normal, false, spacing);
            }
        } else if (const auto* heading = kind.as<NoteBlockKind::Heading>()) {
            const double size = heading->level == 1 ? 32 : heading->level == 2 ? 26 : 21;
            const double gap = headingGap(systemFont(size, QFont::DemiBold));
            y += gap + 6;
            y += text(left, inner, size, QFont::DemiBold, false, gap);
        } else if (const auto* item = kind.as<NoteBlockKind::ListItem>()) {
            row.kind = Row::Kind::listItem;
            row.listKind = item->kind;
            row.isChecked = item->isChecked;
            if (item->isChecked) row.textColor = colors.secondary;
            y += spacing;
            // Each level moves the item in by 26, and the marker's column takes 26 more. At level
            // 1 the marker column starts at left + 26 and the text at left + 52, with 52 less
            // width.
            const double column = left + item->level * 26;
            const double height = text(column + 26, inner - item->level * 26 - 26, 16, QFont::Normal,
                                       item->isChecked, spacing);
            // The markers hang on the first line's baseline, known only after the layout, and `y`
            // must still be the text's top here. That is why the height is added after the switch.
            const double baseline = y + firstAscent(*row.text);
            switch (item->kind) {
            // The dot is 6 high and ends 2 above the baseline: with the baseline at 30 it spans 22
            // to 28.
            case NoteListKind::bullet: row.marker = QRectF(column + 11, baseline - 2 - 6, 6, 6); break;
            case NoteListKind::numbered:
                row.number = QString::asprintf("%lld.", qlonglong(numbers[i].value_or(1)));
                // No real box: its top is the baseline and its right edge is where the number ends
                // when painted.
                row.marker = QRectF(column, baseline, 18, 0);
                break;
            case NoteListKind::checklist:
                row.marker = QRectF(column + 4, baseline + 1 - checkboxSide, checkboxSide, checkboxSide);
                break;
            }
            y += height;
        } else if (const auto* code = kind.as<NoteBlockKind::CodeBlock>()) {
            row.kind = Row::Kind::code;
            row.join = stickyCodeJoin(document, i);
            const double gap = codeGap();
            // Only the first of joined code blocks gets the outer gap, and only the last gets the
            // 6 below. In between, a panel starts exactly where the one before ended; an overlap
            // of the translucent fills would show as a darker band.
            if (row.join.startsBlock) y += gap + 6;
            const double panelTop = y;
            y += row.join.startsBlock ? 12 : gap;
            // Taken as plain text: the highlighter's token colours are the formats here, not the
            // styles of the runs.
            StickyBlockText coloured{block.plainText(), {}};
            for (const NoteCodeHighlighter::Range& range : NoteCodeHighlighter::tokens(coloured.text, codeFenceLanguage(code->language()))) {
                if (range.location < 0 || range.length <= 0 || range.location + range.length > coloured.text.size())
                    continue;
                QTextCharFormat format;
                format.setForeground(NoteCodeHighlighter::color(range.token, colors.dark));
                coloured.formats.append({int(range.location), int(range.length), format});
            }
            row.text = makeLayout(coloured, monospacedFont(14));
            row.textOrigin = QPointF(left + 12, y);
            y += layOutTextLines(*row.text, inner - 24, gap);
            y += row.join.endsBlock ? 12 : 0;
            row.panel = QRectF(left, panelTop, inner, y - panelTop);
            if (row.join.endsBlock) y += 6;
        } else if (const auto* callout = kind.as<NoteBlockKind::Callout>()) {
            row.kind = Row::Kind::callout;
            y += 4;
            const double panelTop = y;
            y += 12;
            // The text leaves 12 on both sides and 28 for the symbol: with an inner width of 300
            // it starts at left + 40 and is 248 wide.
            const double height = text(left + 12 + 28, inner - 24 - 28, 16, QFont::Normal, false, spacing);
            const double side = symbolSide(15);
            const double baseline = y + firstAscent(*row.text);
            row.symbol = calloutSymbolName(callout->kind());
            // Four fifths of the symbol stand above the first baseline: a side of 20 puts 16 above
            // and 4 below.
            row.symbolBox = QRectF(left + 12, baseline - side * 0.8, side, side);
            y += height + 12;
            row.panel = QRectF(left, panelTop, inner, y - panelTop);
            y += 4;
        } else if (kind.is<NoteBlockKind::Quote>()) {
            row.kind = Row::Kind::quote;
            row.textColor = colors.secondary;
            y += spacing;
            const double height = text(left + 18, inner - 18, 16, QFont::Normal, false, spacing);
            row.panel = QRectF(left, y, 3, height);
            y += height;
        } else if (kind.is<NoteBlockKind::Divider>()) {
            row.kind = Row::Kind::divider;
            // The line of 1 sits in the middle of the 28: 13.5 above it and 13.5 below.
            row.panel = QRectF(left, y + 13.5, inner, 1);
            y += 28;
        } else {
            row.kind = Row::Kind::none;  // images, link cards and tables take no room
        }
        // The frame takes in the gaps around the text, so each row's frame begins where the one
        // before ended.
        row.frame = QRectF(left, top, inner, y - top);
        rows_.append(std::move(row));
    }
    bottomPadding_ = stickyBottomPadding(document, noteLineSpacingSmall());
    // The bottom padding depends on the last block and comes on top of the regular vertical
    // padding.
    height_ = y + bottomPadding_ + verticalPadding;
}

// Gives the checkbox squares, not the full rows, keyed by block index. Checked items are included.
QMap<int, QRectF> StickyTextLayout::checkboxFrames() const {
    QMap<int, QRectF> frames;
    for (const Row& row : rows_)
        if (row.kind == Row::Kind::listItem && row.listKind == NoteListKind::checklist) frames.insert(row.block, row.marker);
    return frames;
}

void StickyTextLayout::paint(QPainter& painter, const QRectF& visible) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Row& row : rows_) {
        // Rows are stacked downward, so the first one that begins below the visible part ends the
        // painting; those wholly above it are just skipped.
        if (row.frame.top() > visible.bottom()) break;
        if (row.frame.bottom() < visible.top()) continue;
        switch (row.kind) {
        case Row::Kind::code:
            // Only the open ends of a joined code panel are rounded; edges shared with a neighbour
            // stay square.
            painter.fillPath(panelPath(row.panel, row.join.startsBlock ? 8 : 0, row.join.endsBlock ? 8 : 0),
                             withOpacity(colors_.label, 0.06));
            break;
        case Row::Kind::callout: {
            QPainterPath panel;
            panel.addRoundedRect(row.panel, 10, 10);
            painter.fillPath(panel, withOpacity(colors_.accent, 0.1));
            paintSymbol(painter, row.symbolBox, row.symbol, 15, colors_.accent, QFont::Medium);
            break;
        }
        case Row::Kind::quote: {
            QPainterPath bar;
            bar.addRoundedRect(row.panel, 1.5, 1.5);
            painter.fillPath(bar, withOpacity(colors_.label, 0.22));
            break;
        }
        case Row::Kind::divider: painter.fillRect(row.panel, colors_.separator); break;
        case Row::Kind::listItem:
            switch (row.listKind) {
            case NoteListKind::bullet:
                painter.setPen(Qt::NoPen);
                painter.setBrush(withOpacity(colors_.primary, 0.75));
                painter.drawEllipse(row.marker);
                break;
            case NoteListKind::numbered: {
                const QFont font = withMonospacedDigits(systemFont(16));
                painter.setFont(font);
                painter.setPen(colors_.secondary);
                // Numbers are aligned at the right, so the dots of 9. and 10. stand under each
                // other; a number wider than its 18 runs out to the left.
                const double advance = QFontMetricsF(font).horizontalAdvance(row.number);
                painter.drawText(QPointF(row.marker.right() - advance, row.marker.top()), row.number);
                break;
            }
            case NoteListKind::checklist: paintCheckbox(painter, row.marker, row.isChecked, colors_); break;
            }
            break;
        case Row::Kind::empty:
        case Row::Kind::text:
        case Row::Kind::none: break;
        }
        // Drawn last, over the row's panel. Empty rows, dividers and blocks that take no room have
        // no layout.
        if (row.text) {
            // The pen colours only text whose format names no colour of its own, so tags and code
            // tokens keep theirs even in a checked item or a quote.
            painter.setPen(row.textColor);
            row.text->draw(&painter, row.textOrigin);
        }
    }
    painter.restore();
}

}  // namespace quillory
