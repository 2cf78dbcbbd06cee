/*
 * Measures fonts by laying out a sample line and derives from that the line spacings and gaps of
 * notes, stickies, headings and code. The formulas take measured values as arguments, and the
 * functions without a metrics argument feed them the app's fonts. The note and sticky values are
 * computed on first call and kept for the life of the process, while the heading and code gaps are
 * measured on every call.
 */
#include "notes/editor/NoteTextMetrics.h"

#include "ui/kit/Fonts.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace quillory {

FontLineMetrics FontLineMetrics::measure(const QFont& font) {
    const QFontMetricsF metrics(font);
    // A fresh layout's line, leading included, as a text view would set it.
    QTextLayout layout(QStringLiteral("X"), font);
    // The leading flag must be set before the height is read, and the huge width rules out
    // wrapping.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1e6);
    const double height = line.isValid() ? line.height() : metrics.lineSpacing();
    layout.endLayout();
    return {metrics.ascent(), -metrics.descent(), metrics.leading(), height};
}

namespace note_metrics {

double noteLineSpacingFor(double baseLineHeight) { return baseLineHeight * std::nextafter(0.6, 1.0); }

// With a base height of 20 and a natural height of 19, this is about 12 plus 1, so 13.
double stickyLineSpacingFor(double baseLineHeight, const FontLineMetrics& body) {
    return noteLineSpacingFor(baseLineHeight) + (baseLineHeight - body.naturalHeight());
}

// For the same 20 and 19 the gap is 25 - 19 = 6.
double headingGapFor(const FontLineMetrics& font) { return 1.25 * font.defaultLineHeight - font.naturalHeight(); }

double codeGapFor(const FontLineMetrics& font) { return 1.35 * font.defaultLineHeight - font.naturalHeight(); }

double noteDefaultLineHeight() {
    static const double height = FontLineMetrics::measure(systemFont(16)).defaultLineHeight;
    return height;
}

double noteLineSpacingSmall() {
    static const double spacing = noteLineSpacingFor(noteDefaultLineHeight());
    return spacing;
}

double noteLineSpacingLarge() {
    static const double spacing = noteDefaultLineHeight() * 0.75;
    return spacing;
}

double stickyLineSpacing() {
    static const double spacing =
        stickyLineSpacingFor(noteDefaultLineHeight(), FontLineMetrics::measure(systemFont(16)));
    return spacing;
}

double headingGap(const QFont& font) { return headingGapFor(FontLineMetrics::measure(font)); }

double codeGap() { return codeGapFor(FontLineMetrics::measure(monospacedFont(14))); }

}  // namespace note_metrics

}  // namespace quillory
