/*
 * Styles the paragraphs of a note's text document, splitting the result between two places.
 * restyleNoteParagraphs turns a character range into whole paragraphs and hands each to
 * applyNoteStyling, which derives spacing, indents, direction, fonts and colours from what the
 * paragraph is and the mode it is shown in. Spacing, indents and direction are merged into the
 * paragraph's block format, so they are part of the document; fonts and colours go into its text
 * layout and leave the stored character formats untouched. Both are compared with what is already
 * there first, so styling an unchanged paragraph again causes no edit and no new layout.
 */
#include "notes/editor/NoteStyling.h"

#include "model/note/NoteDocument.h"
#include "model/note/NoteLinks.h"
#include "notes/editor/NoteAttachment.h"
#include "notes/editor/NoteCodeHighlighter.h"
#include "notes/editor/NoteTextAttributes.h"
#include "notes/editor/NoteTextMetrics.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <array>

namespace quillory {

namespace {

// Black or white by appearance, with strength set through alpha alone, so it blends with whatever
// lies behind it.
QColor labelColor(bool dark, double alpha) {
    QColor color = dark ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(float(alpha));
    return color;
}

// The paragraph style of the pass in its own terms; indents are from the leading edge, a negative
// tail indent from the trailing one.
struct ParagraphStyle {
    // Zero means unset. When both line settings are given, the multiple wins and the spacing is
    // ignored.
    double lineHeightMultiple = 0;
    double lineSpacing = 0;
    double spacingBefore = 0;
    double spacingAfter = 0;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    double tailIndent = 0;

    // Returns all seven properties even when they are zero, so a paragraph that stops being a
    // heading or code loses its old margins. For a code line, 1.35 becomes a proportional height
    // of 135, and indents of 12 and 12 give a left margin of 12 with a text indent of 0, since Qt
    // counts the text indent from the margin. A tail indent of -116 becomes a right margin of 116.
    QList<QPair<int, QVariant>> blockProperties() const {
        QVariant height, type;
        if (lineHeightMultiple > 0) {
            height = lineHeightMultiple * 100;
            type = int(QTextBlockFormat::ProportionalHeight);
        } else if (lineSpacing > 0) {
            height = lineSpacing;
            type = int(QTextBlockFormat::LineDistanceHeight);
        } else {
            height = 0.0;
            type = int(QTextBlockFormat::SingleHeight);
        }
        return {{QTextFormat::LineHeight, height},
                {QTextFormat::LineHeightType, type},
                {QTextFormat::BlockTopMargin, spacingBefore},
                {QTextFormat::BlockBottomMargin, spacingAfter},
                {QTextFormat::BlockLeftMargin, headIndent},
                {QTextFormat::TextIndent, firstLineHeadIndent - headIndent},
                {QTextFormat::BlockRightMargin, tailIndent < 0 ? -tailIndent : 0.0}};
    }
};

// A coloured stretch in offsets from the paragraph's start; `end` is exclusive.
struct Span {
    int start = 0;
    int end = 0;
    QColor color;
};

// The display formats of the stretches and the colour spans, cut at every boundary of both.
QList<QTextLayout::FormatRange> mergedRanges(const QList<QTextLayout::FormatRange>& stretches,
                                             const QList<Span>& colors) {
    // Both lists must be in order and free of overlaps, because each is walked once with its own
    // index. Stretches 0–5 and 5–10 with colours 0–3 and 3–10 are cut into 0–3, 3–5 and 5–10.
    QList<QTextLayout::FormatRange> result;
    qsizetype s = 0, c = 0;
    int at = 0;
    const int end = std::max(stretches.isEmpty() ? 0 : stretches.last().start + stretches.last().length,
                             colors.isEmpty() ? 0 : colors.last().end);
    while (at < end) {
        while (s < stretches.size() && stretches[s].start + stretches[s].length <= at) ++s;
        while (c < colors.size() && colors[c].end <= at) ++c;
        // Starts at the far end and is pulled back to the nearest boundary of either list. Entries
        // ending at or before `at` were skipped above, so `next` lies beyond `at` and the loop
        // advances.
        int next = end;
        QTextCharFormat format;
        if (s < stretches.size()) {
            if (stretches[s].start > at) next = std::min(next, stretches[s].start);
            else {
                format = stretches[s].format;
                next = std::min(next, stretches[s].start + stretches[s].length);
            }
        }
        if (c < colors.size()) {
            if (colors[c].start > at) next = std::min(next, colors[c].start);
            else {
                format.setForeground(colors[c].color);
                next = std::min(next, colors[c].end);
            }
        }
        // A part covered by neither list has no properties and gets no range. Neighbours that
        // touch and have equal formats are joined, which keeps the list short and comparable from
        // one pass to the next.
        if (format.propertyCount() > 0) {
            if (!result.isEmpty() && result.last().start + result.last().length == at && result.last().format == format)
                result.last().length += next - at;
            else
                result.append({at, next - at, format});
        }
        at = next;
    }
    return result;
}

// A format with the font's every property and no lines of its own: setting a font is a good part
// of styling a paragraph, and a text uses a handful of fonts, so the last few are kept.
QTextCharFormat fontFormat(const QFont& font) {
    // One store per thread, so no lock is needed. It is filled as a ring: the ninth font takes the
    // slot of the first one stored, however recently that one was used.
    thread_local std::array<std::pair<QFont, QTextCharFormat>, 8> kept;
    thread_local size_t filled = 0;
    thread_local size_t next = 0;
    // The resolve masks are compared too, so a kept format is reused only for a font with the same
    // properties explicitly set.
    for (size_t i = 0; i < filled; ++i)
        if (kept[i].first == font && kept[i].first.resolveMask() == font.resolveMask()) return kept[i].second;
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    // The lines are decided by the styling, not by the font.
    for (const int line : {int(QTextFormat::FontUnderline), int(QTextFormat::TextUnderlineStyle),
                           int(QTextFormat::FontStrikeOut), int(QTextFormat::FontOverline)})
        format.clearProperty(line);
    kept[next] = {font, format};
    next = (next + 1) % kept.size();
    // Until the ring wraps, `next` equals the number of slots in use; when it returns to 0 all
    // eight are filled, and the maximum keeps the count there afterwards.
    filled = std::max(filled, next == 0 ? kept.size() : next);
    return format;
}

// Marks the layout format of focus mode's dimming.
constexpr int focusDimmingMark = QTextFormat::UserProperty + 0x4E80;

// Compares in order, so equal ranges in another order count as different. That costs at most a
// needless layout.
bool sameFormats(const QList<QTextLayout::FormatRange>& a, const QList<QTextLayout::FormatRange>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].start != b[i].start || a[i].length != b[i].length || a[i].format != b[i].format) return false;
    return true;
}

}  // namespace

// Levels other than 1 and 2 share the smallest size. A level 2 heading is 30 in a note, 18 in
// either kind of table cell and 26 in the remaining modes.
double noteHeadingFontSize(int level, NoteStyleMode mode) {
    const bool cell = mode == NoteStyleMode::cell || mode == NoteStyleMode::headerCell;
    switch (level) {
    case 1: return mode == NoteStyleMode::note ? 46 : cell ? 20 : 32;
    case 2: return mode == NoteStyleMode::note ? 30 : cell ? 18 : 26;
    default: return mode == NoteStyleMode::note ? 23 : cell ? 16 : 21;
    }
}

QColor notePageTextColor(bool dark) { return dark ? QColor(Qt::white) : labelColor(false, 0.85); }

QColor noteHighlightColor(bool dark) {
    QColor yellow = dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    yellow.setAlphaF(dark ? 0.32f : 0.42f);
    return yellow;
}

// These are the seven properties of `blockProperties` plus the direction that `applyNoteStyling`
// sets; a property added there belongs in this list too.
const QList<int>& noteDisplayBlockProperties() {
    static const QList<int> properties{QTextFormat::LineHeight,      QTextFormat::LineHeightType,
                                       QTextFormat::BlockTopMargin,  QTextFormat::BlockBottomMargin,
                                       QTextFormat::BlockLeftMargin, QTextFormat::TextIndent,
                                       QTextFormat::BlockRightMargin, QTextFormat::LayoutDirection};
    return properties;
}

Qt::LayoutDirection paragraphDirection(QStringView text, Qt::LayoutDirection fallback) {
    // As Qt decides a paragraph's direction: its first strongly directed character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is stored as two units. They are joined before its
        // direction is looked up, and the second one is skipped.
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirL: return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Qt::RightToLeft;
        // Digits, spaces and punctuation decide nothing: "12 שלום" runs right to left because of
        // its first Hebrew letter, while "12" alone takes the fallback.
        default: break;
        }
    }
    return fallback == Qt::LayoutDirectionAuto ? Qt::LeftToRight : fallback;
}

// `looksOnly` leaves the block format alone and renews only fonts and colours. `insideEdit` says
// that a group of edits is open and will lay the paragraph out when it ends; without it the
// paragraph is marked dirty here.
void applyNoteStyling(const QTextBlock& paragraph, bool isStickyTitle, NoteStyleMode mode, bool insideEdit,
                      bool looksOnly) {
    if (!paragraph.isValid()) return;
    QTextDocument* document = const_cast<QTextDocument*>(paragraph.document());
    const bool dark = Appearance::current().isDark();
    const NoteParagraphInfo info = NoteParagraphInfo::ofParagraph(paragraph);
    const bool cell = mode == NoteStyleMode::cell || mode == NoteStyleMode::headerCell;
    const int location = paragraph.position();
    // Counts the paragraph separator as well, so an empty paragraph has length 1 and `location +
    // length` is where the next paragraph starts.
    const int length = paragraph.length();

    // Size and weight.
    const bool title = isStickyTitle && !info.heading && !info.list && !info.isCode && !info.isQuote && !info.callout;
    // Code is tested first, so a paragraph that is both code and a heading keeps the code size and
    // does not take the heading weight.
    double size = 16;
    if (info.isCode) size = 14;
    else if (title) size = 21;
    else if (info.heading) size = noteHeadingFontSize(*info.heading, mode);
    const bool heading = info.heading && !info.isCode;
    const QFont::Weight baseWeight =
        heading || title || mode == NoteStyleMode::headerCell ? QFont::DemiBold : QFont::Normal;

    // Paragraph style.
    ParagraphStyle style;
    if (info.isCode) {
        style.lineHeightMultiple = 1.35;
        style.firstLineHeadIndent = 12;
        style.headIndent = 12;
        style.tailIndent = -12;
        // The characters just outside the paragraph tell whether the code goes on in the same
        // language. In a block of three lines only the first gets 18 above and, in a note, the
        // wide right margin of 116; only the last gets 18 below.
        if (!isCodeBlockCharacterOfLanguage(*document, location - 1, info.codeLanguage)) {
            style.spacingBefore = 18;
            if (mode == NoteStyleMode::note) style.tailIndent = -116;
        }
        if (!isCodeBlockCharacterOfLanguage(*document, location + length, info.codeLanguage)) style.spacingAfter = 18;
    } else if (heading || title) {
        style.lineHeightMultiple = 1.25;
    } else {
        style.lineSpacing = cell                          ? 4
                            : mode == NoteStyleMode::note ? note_metrics::noteLineSpacingLarge()
                                                          : note_metrics::noteLineSpacingSmall();
    }
    if (heading) {
        style.spacingBefore = mode == NoteStyleMode::note ? 26 : mode == NoteStyleMode::sticky ? 6 : 0;
        if (mode == NoteStyleMode::note) style.spacingAfter = 4;
    }
    if (title) style.spacingAfter = 4;
    // From here on later cases write over earlier ones, so a callout's indents win over a quote's,
    // and a quote's over a list's. A list item at level 0 is indented by 26, at level 2 by 78.
    if (info.list) style.firstLineHeadIndent = style.headIndent = 26 * (info.list->level + 1);
    if (info.isQuote) style.firstLineHeadIndent = style.headIndent = 18;
    if (info.callout) {
        style.firstLineHeadIndent = style.headIndent = 40;
        style.tailIndent = -12;
        style.spacingBefore = 12;
        style.spacingAfter = 12;
    }
    // An empty paragraph takes its line spacing before it instead, keeping the text's rhythm
    // without extra room below its single line.
    if (length <= 1 && style.lineHeightMultiple <= 0 && style.lineSpacing > 0) {
        style.spacingBefore += style.lineSpacing;
        // With both line settings at zero the paragraph gets single height. An empty table cell
        // line, for example, ends up with a top margin of 4 and no line distance.
        style.lineSpacing = 0;
    }
    const QString text = paragraph.text();
    const QTextBlockFormat current = paragraph.blockFormat();
    // Collects only what differs. A property not yet set reads as an invalid value, which differs
    // even from 0, so the first pass over a paragraph writes all of them.
    QTextBlockFormat changes;
    for (const auto& [property, value] : style.blockProperties())
        if (current.property(property) != value) changes.setProperty(property, value);
    // Its direction, read from its text when an edit touches it: left to Qt, it is read again
    // for every paragraph below an edit each time Qt moves them, a third of a key's layout in a
    // long note.
    const Qt::LayoutDirection direction = paragraphDirection(text, document->defaultTextOption().textDirection());
    // An unset direction reads as automatic, which `paragraphDirection` does not return, so a new
    // paragraph gets an explicit one.
    if (current.layoutDirection() != direction) changes.setLayoutDirection(direction);
    if (!looksOnly && changes.propertyCount() > 0) {
        // Merging keeps the block properties that are not in `changes`. It is an edit of the
        // document, unlike the layout formats set further down.
        QTextCursor cursor(paragraph);
        cursor.mergeBlockFormat(changes);
    }

    // Colours.
    const bool struck = info.list && info.list->kind == NoteListKind::checklist && info.list->isChecked;
    // Checked-off items and quotes take the secondary colour in every mode, before the mode is
    // considered.
    const QColor base = struck || info.isQuote ? Appearance::current().secondary()
                        : mode == NoteStyleMode::sticky ? labelColor(dark, 0.85)
                                                        : notePageTextColor(dark);
    QList<Span> spans;
    if (info.isCode) {
        for (const NoteCodeHighlighter::Range& token : NoteCodeHighlighter::tokens(text, codeFenceLanguage(info.codeLanguage)))
            spans.append({int(token.location), int(token.location + token.length),
                          NoteCodeHighlighter::color(token.token, dark)});
    } else {
        const QColor accent = AppAccent(dark);
        for (const NoteTags::Match& tag : NoteTags::matches(text))
            spans.append({int(tag.location), int(tag.location + tag.length), accent});
    }
    // Fills the gaps between the spans with the base colour so that the whole text is covered;
    // this relies on the spans being in order. In ten characters with a tag at 4–7, the result is
    // base 0–4, accent 4–7 and base 7–10. Empty text gives no colours.
    QList<Span> colors;
    int cursorAt = 0;
    for (const Span& span : spans) {
        if (cursorAt < span.start) colors.append({cursorAt, span.start, base});
        colors.append(span);
        cursorAt = span.end;
    }
    if (cursorAt < text.size()) colors.append({cursorAt, int(text.size()), base});

    // Fonts and lines, stretch by stretch.
    QList<QTextLayout::FormatRange> stretches;
    if (info.isCode) {
        QTextCharFormat format;
        // Code paragraphs take one font throughout; the inline styles of their fragments are not
        // read.
        format.setFont(monospacedFont(14), QTextCharFormat::FontPropertiesAll);
        if (!text.isEmpty()) stretches.append({0, int(text.size()), format});
    } else {
        for (auto it = paragraph.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            // An attachment gets no stretch, so its own character format, font included, stays in
            // effect.
            if (chars.objectType() == NoteAttachmentObject::objectType ||
                fragment.text().contains(QChar::ObjectReplacementCharacter))
                continue;
            const NoteInlineStyle inline_ = noteInlineStyle(chars);
            // Headings and titles are demi-bold already, so bold text inside them goes one step
            // heavier and still stands out.
            const QFont::Weight weight = inline_.contains(NoteInlineStyle::bold) ? QFont::Bold : baseWeight;
            QFont font = inline_.contains(NoteInlineStyle::code) ? monospacedFont(size, weight) : systemFont(size, weight);
            if (inline_.contains(NoteInlineStyle::italic)) font.setItalic(true);
            // The lines are decided here, not by the font: a link keeps the underline it has.
            QTextCharFormat format = fontFormat(font);
            if (inline_.contains(NoteInlineStyle::underline)) format.setFontUnderline(true);
            else if (!noteLink(chars)) format.setFontUnderline(false);
            if (inline_.contains(NoteInlineStyle::strikethrough) || struck) format.setFontStrikeOut(true);
            // Inline code takes precedence over a highlight, since a stretch has room for one
            // background.
            if (inline_.contains(NoteInlineStyle::code)) format.setBackground(labelColor(dark, 0.08));
            else if (inline_.contains(NoteInlineStyle::highlight)) format.setBackground(noteHighlightColor(dark));
            // Fragments are positioned in the document, layout ranges in the paragraph, hence the
            // subtraction.
            stretches.append({fragment.position() - location, fragment.length(), format});
        }
    }
    QList<QTextLayout::FormatRange> formats = mergedRanges(stretches, colors);
    QTextLayout* layout = paragraph.layout();
    const QList<QTextLayout::FormatRange> shown = layout->formats();
    // Replacing the formats would drop focus mode's dimming, so it is put back if it was shown. It
    // goes last so that its faint colour lies over the text colours.
    if (std::any_of(shown.begin(), shown.end(), isNoteFocusDimming)) formats.append(noteFocusDimming(length));
    if (!sameFormats(layout->formats(), formats)) {
        // New formats count as a change of the paragraph: a group of edits lays it out when it
        // ends, together with the edit itself, so a typed key is laid out once, not twice.
        layout->setFormats(formats);
        if (!insideEdit) document->markContentsDirty(location, length);
    }
}

QTextLayout::FormatRange noteFocusDimming(int length) {
    QTextCharFormat faint;
    faint.setForeground(Appearance::current().tertiary());
    faint.setProperty(focusDimmingMark, true);
    return {0, length, faint};
}

// Recognised by the mark rather than the colour, which depends on the appearance.
bool isNoteFocusDimming(const QTextLayout::FormatRange& range) { return range.format.hasProperty(focusDimmingMark); }

void restyleNoteParagraphs(QTextDocument& text, int position, int length, NoteStyleMode mode,
                           const std::function<bool(const QTextBlock&)>& isStickyTitle, bool insideEdit,
                           bool looksOnly) {
    const int count = text.characterCount();
    if (count <= 0) return;
    // Keeps the start on an existing character, as a position at or past the end belongs to no
    // paragraph.
    const int from = std::clamp(position, 0, count - 1);
    const int to = std::clamp(position + std::max(length, 0), from, count);
    QTextBlock first = text.findBlock(from);
    // Looks up the last character inside the range, so a range ending right at a paragraph's end
    // does not pull in the next one. For position 5 and length 3 that is character 7; for length 0
    // it is 5 itself.
    QTextBlock last = text.findBlock(std::max(from, to - 1));
    // The outer spacing of a code line depends on its neighbours, so an adjoining code paragraph
    // is restyled as well. When a line is added below the last one, the former last line has to
    // lose its 18 points below.
    if (isCodeBlockCharacter(text, first.position() - 1)) first = first.previous();
    if (isCodeBlockCharacter(text, last.position() + last.length())) last = last.next();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // Without a callback no paragraph counts as a sticky's title. Styling changes formats but
        // no characters, so `last` stays valid during the walk.
        applyNoteStyling(block, isStickyTitle && isStickyTitle(block), mode, insideEdit, looksOnly);
        if (block == last) break;
    }
}

}  // namespace quillory
