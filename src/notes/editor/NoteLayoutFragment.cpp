/*
 * Measures one laid-out paragraph of a text document and paints the decorations around its text.
 * The constructor asks the document layout for the paragraph's place and keeps its frame, the
 * width and the text's origin inside the frame; the geometry methods combine these with the live
 * text lines, and the two draw methods turn the result into boxes, bars, icons and markers. An
 * empty frame stands for a paragraph that is not laid out, and nothing is drawn for it. The kept
 * values are not updated, so a fragment must be built anew after an edit or a new layout.
 */
#include "notes/editor/NoteLayoutFragment.h"

#include "notes/editor/NoteCheckbox.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Symbols.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

namespace quillory {

namespace {

QColor labelColor(double alpha) { return Appearance::current().primary(alpha); }

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Shared by all fragments without a lock, so it belongs to one thread. Seven symbols in two
// appearances make at most 14 entries, so it needs no eviction.
QHash<QString, QImage>& calloutIconCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

// The laid-out top of a paragraph's frame: its layout's origin less its spacing before.
double frameTop(const QTextBlock& paragraph) {
    return paragraph.layout()->position().y() - paragraph.blockFormat().topMargin();
}

}  // namespace

// Each early return leaves the frame empty, which later makes the baseline, extent and box methods
// answer none. Past them the paragraph has at least one line, so lineAt(0) can be relied on
// wherever the frame is not empty.
NoteLayoutFragment::NoteLayoutFragment(const QTextBlock& paragraph)
    : info(NoteParagraphInfo::ofParagraph(paragraph)), paragraph_(paragraph) {
    const QTextDocument* text = paragraph.document();
    if (!text || !paragraph.isValid()) return;
    QAbstractTextDocumentLayout* layout = text->documentLayout();
    // Asking for the frame lays the text out up to this paragraph.
    const QRectF bounds = layout->blockBoundingRect(paragraph);
    const QTextLayout* lines = paragraph.layout();
    if (!lines || lines->lineCount() == 0 || bounds.isNull()) return;
    // The text container lies inside the root frame's margins.
    const QTextFrameFormat root = text->rootFrame()->frameFormat();
    const double left = root.leftMargin() + root.padding();
    const double right = root.rightMargin() + root.padding();
    const double top = frameTop(paragraph);
    double bottom = bounds.bottom() + paragraph.blockFormat().bottomMargin();
    // The frame reaches down to where the next paragraph's begins, so joined boxes meet.
    const QTextBlock next = paragraph.next();
    if (next.isValid()) {
        // Lays the next paragraph out too, as its position means nothing before that. If this
        // paragraph ends at 104 with its margin and the next frame starts at 110, the bottom
        // becomes 110; the larger value wins, so the frame keeps its own margin in full.
        layout->blockBoundingRect(next);
        if (next.layout() && next.layout()->lineCount() > 0) bottom = std::max(bottom, frameTop(next));
    }
    // A text with no width set falls back on the paragraph's own right edge. A text width of 600
    // with 20 on either side gives 560.
    const double width = text->textWidth() > 0 ? text->textWidth() - left - right : bounds.right() - left;
    frame_ = QRectF(left, top, std::max(0.0, width), std::max(0.0, bottom - top));
    containerWidth_ = frame_.width();
    // The y part comes out as the paragraph's top margin, because frameTop took just that off the
    // layout's position.
    layoutOrigin_ = lines->position() - frame_.topLeft();
}

std::optional<int> NoteLayoutFragment::startOffset() const {
    if (!paragraph_.isValid()) return std::nullopt;
    return paragraph_.position();
}

// With an origin at 8, a first line at 0 and an ascent of 15, the baseline is 23 below the frame's
// top.
std::optional<double> NoteLayoutFragment::firstBaseline() const {
    if (frame_.isEmpty()) return std::nullopt;
    const QTextLine line = paragraph_.layout()->lineAt(0);
    return layoutOrigin_.y() + line.y() + line.ascent();
}

double NoteLayoutFragment::firstLineX() const {
    if (frame_.isEmpty()) return 0;
    return layoutOrigin_.x() + paragraph_.layout()->lineAt(0).x();
}

// Measures from the baselines with the given font instead of the lines' own heights, so a larger
// run in a line does not stretch the box. Baselines at 23 and 63 with an ascent of 12 and a
// descent of 4 give 11 to 67. Lines without text at either end are left out.
std::optional<NoteLayoutFragment::Extent> NoteLayoutFragment::lineExtent(const QFont& font) const {
    if (frame_.isEmpty()) return std::nullopt;
    const QTextLayout* lines = paragraph_.layout();
    int first = -1, last = -1;
    for (int i = 0; i < lines->lineCount(); ++i) {
        if (lines->lineAt(i).textLength() == 0) continue;
        if (first < 0) first = i;
        last = i;
    }
    // No line holds text: all of them count, so an empty paragraph still gets its box or bar.
    if (first < 0) {
        first = 0;
        last = lines->lineCount() - 1;
    }
    const QFontMetricsF metrics(font);
    const QTextLine top = lines->lineAt(first);
    const QTextLine bottom = lines->lineAt(last);
    return Extent{layoutOrigin_.y() + top.y() + top.ascent() - metrics.ascent(),
                  layoutOrigin_.y() + bottom.y() + bottom.ascent() + metrics.descent()};
}

bool NoteLayoutFragment::followsQuoteParagraph() const {
    const QTextBlock previous = paragraph_.isValid() ? paragraph_.previous() : QTextBlock();
    return previous.isValid() && NoteParagraphInfo::ofParagraph(previous).isQuote;
}

std::optional<NoteLayoutFragment::CodeBox> NoteLayoutFragment::codeBlockBackgroundFrame() const {
    if (!info.isCode || !paragraph_.isValid()) return std::nullopt;
    const std::optional<Extent> extent = lineExtent(monospacedFont(14));
    if (!extent) return std::nullopt;
    const QTextDocument& text = *paragraph_.document();
    const int start = paragraph_.position();
    // The offset before the start is the previous paragraph's separator; start plus length is the
    // next paragraph's first character, as length() counts the separator. A paragraph at 10 of
    // length 6 tests 9 and 16. In the first paragraph the offset is -1, so the helper has to
    // accept offsets outside the text.
    const bool joinedAbove = isCodeBlockCharacterOfLanguage(text, start - 1, info.codeLanguage);
    const bool joinedBelow = isCodeBlockCharacterOfLanguage(text, start + paragraph_.length(), info.codeLanguage);
    const double x = firstLineX() - 12;
    const double right = containerWidth_ - 5;
    // A joined side runs to the frame's edge, where the neighbour's frame meets it; a free side
    // gets 12 of padding around the text. That padding can pass the frame, giving a negative y
    // when the text starts less than 12 below the top.
    const double y = joinedAbove ? 0 : extent->top - 12;
    const double bottom = joinedBelow ? frame_.height() : extent->bottom + 12;
    return CodeBox{QRectF(x, y, right - x, bottom - y), !joinedAbove, !joinedBelow};
}

std::optional<QRectF> NoteLayoutFragment::calloutFrame() const {
    if (!info.callout) return std::nullopt;
    const std::optional<Extent> extent = lineExtent(systemFont(16));
    if (!extent) return std::nullopt;
    // The 40 to the left of the text makes room for the icon, which is drawn 12 inside the box.
    const double x = firstLineX() - 40;
    const double y = extent->top - 12;
    return QRectF(x, y, containerWidth_ - 5 - x, extent->bottom + 12 - y);
}

// Tests the kinds in the order the draw methods give them precedence: code, callout, quote, list.
// The strips start at the quote bar's left edge, 18 before the text, and at 26 for lists, beyond
// the checkbox's 22. A decoration moved further out needs its number here changed too.
QRectF NoteLayoutFragment::renderingSurfaceBounds() const {
    const QRectF own(0, 0, frame_.width(), frame_.height());
    if (const auto box = codeBlockBackgroundFrame()) return own.united(box->frame);
    if (const auto callout = calloutFrame()) return own.united(*callout);
    if (info.isQuote) return own.united(QRectF(firstLineX() - 18, 0, 18, frame_.height()));
    if (info.list) return own.united(QRectF(firstLineX() - 26, 0, 26, frame_.height()));
    return own;
}

void NoteLayoutFragment::drawUnderText(QPainter& painter, const QPointF& origin) const {
    if (frame_.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (const auto box = codeBlockBackgroundFrame()) {
        const QRectF frame = box->frame.translated(origin);
        // Keeps the overrun added below from painting over the neighbouring paragraphs. The
        // overrun of 8 equals the corner radius, so the rounding of a joined edge falls wholly
        // outside the clip.
        painter.setClipRect(frame, Qt::IntersectClip);
        QRectF filled = frame;
        // Joined edges run on past the clip, so only the block's outer corners stay round.
        if (!box->roundsTop) filled.adjust(0, -8, 0, 0);
        if (!box->roundsBottom) filled.adjust(0, 0, 0, 8);
        QPainterPath path;
        path.addRoundedRect(filled, 8, 8);
        painter.fillPath(path, labelColor(0.06));
    } else if (info.callout || info.isQuote) {
        // Has a value just when info.callout is set and the paragraph is laid out, so the kind can
        // be read below; a plain quote goes on to the bar.
        if (const auto callout = calloutFrame()) {
            const QRectF box = callout->translated(origin);
            QPainterPath path;
            path.addRoundedRect(box, 10, 10);
            painter.fillPath(path, withAlpha(AppAccent(), 0.1));
            const std::optional<double> baseline = firstBaseline();
            if (const std::optional<QImage> icon = calloutIconImage(*info.callout); icon && baseline) {
                // The image holds three pixels to a point, so its size in points is what places
                // it. Its bottom lies 3 below the baseline: a baseline at 23 and a height of 20
                // put it from 6 to 26.
                const QSizeF size = icon->deviceIndependentSize();
                painter.drawImage(QRectF(box.left() + 12, origin.y() + *baseline - size.height() + 3, size.width(),
                                         size.height()),
                                  *icon);
            }
        } else if (const std::optional<Extent> extent = lineExtent(systemFont(16))) {
            // After another quote the bar starts at the frame's top instead of at the text, which
            // narrows the gap between the two bars.
            const double top = followsQuoteParagraph() ? 0 : extent->top;
            QPainterPath bar;
            bar.addRoundedRect(QRectF(origin.x() + firstLineX() - 18, origin.y() + top, 3, extent->bottom - top), 1.5,
                               1.5);
            painter.fillPath(bar, labelColor(0.22));
        }
    }
    painter.restore();
}

// Code, quotes and callouts take precedence over a list marker. Markers hang to the left of the
// first line and are placed from its baseline, so wrapped lines get none.
void NoteLayoutFragment::drawOverText(QPainter& painter, const QPointF& origin) const {
    if (!info.list || info.isCode || info.isQuote || info.callout) return;
    const std::optional<double> baseline = firstBaseline();
    if (!baseline) return;
    const double x = origin.x() + firstLineX();
    const double y = origin.y() + *baseline;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (info.list->kind) {
    case NoteListKind::bullet:
        painter.setPen(Qt::NoPen);
        painter.setBrush(labelColor(0.75));
        painter.drawEllipse(QRectF(x - 15, y - 8, 6, 6));
        break;
    case NoteListKind::numbered: {
        const std::optional<int> start = startOffset();
        // Without a provider, or when it has no number for this offset, the marker is left out;
        // the break still reaches the restore() below.
        const std::optional<int> number = start && numberProvider ? numberProvider(*start) : std::nullopt;
        if (!number) break;
        const QFont font = withMonospacedDigits(systemFont(16));
        const QString label = QString::number(*number) + u'.';
        painter.setFont(font);
        painter.setPen(Appearance::current().secondary());
        // Right-aligned, ending 8 before the text, so the full stops of 9 and 10 line up. With the
        // text at 40 and a label 24 wide, it starts at 8.
        painter.drawText(QPointF(x - 8 - QFontMetricsF(font).horizontalAdvance(label), y), label);
        break;
    }
    case NoteListKind::checklist: drawNoteCheckbox(painter, QRectF(x - 22, y - 14, 15, 15), info.list->isChecked); break;
    }
    painter.restore();
}

QString calloutSymbolName(const QString& kind) {
    static const QHash<QString, QString> symbols{
        {QStringLiteral("TIP"), QStringLiteral("lightbulb")},
        {QStringLiteral("HINT"), QStringLiteral("lightbulb")},
        {QStringLiteral("IMPORTANT"), QStringLiteral("exclamationmark.bubble")},
        {QStringLiteral("WARNING"), QStringLiteral("exclamationmark.triangle")},
        {QStringLiteral("ATTENTION"), QStringLiteral("exclamationmark.triangle")},
        {QStringLiteral("CAUTION"), QStringLiteral("exclamationmark.octagon")},
        {QStringLiteral("DANGER"), QStringLiteral("exclamationmark.octagon")},
        {QStringLiteral("ERROR"), QStringLiteral("exclamationmark.octagon")},
        {QStringLiteral("QUESTION"), QStringLiteral("questionmark.circle")},
        {QStringLiteral("FAQ"), QStringLiteral("questionmark.circle")},
        {QStringLiteral("HELP"), QStringLiteral("questionmark.circle")},
        {QStringLiteral("TODO"), QStringLiteral("checklist")},
    };
    // The table's keys must be upper-case, as the kind is raised before the lookup: "tip" finds
    // "lightbulb".
    return symbols.value(kind.toUpper(), QStringLiteral("info.circle"));
}

std::optional<QImage> calloutIconImage(const QString& kind) {
    const QString symbol = calloutSymbolName(kind);
    const bool dark = Appearance::current().isDark();
    // The accent colour is baked into the pixels, so each appearance needs an entry of its own.
    // Failures are not stored and are tried again at the next call.
    const QString key = symbol + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
    QHash<QString, QImage>& cache = calloutIconCache();
    if (const auto hit = cache.constFind(key); hit != cache.cend()) return *hit;
    if (!hasSymbol(symbol)) return std::nullopt;
    const QImage icon = symbolImage(symbol, symbolSide(15), AppAccent(dark), QFont::Medium, 3);
    if (icon.isNull()) return std::nullopt;
    cache.insert(key, icon);
    return icon;
}

int calloutIconCacheCount() { return int(calloutIconCache().size()); }

}  // namespace quillory
