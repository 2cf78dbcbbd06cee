/*
 * Draws the story's lines as far as they have been typed, with a blinking caret after the last
 * one. The story's signals lead to new geometry, a repaint and a check that the blink timer runs;
 * the timer then renews itself until there is nothing to blink. heightForWidth and paintEvent
 * build the same text, font and spacing and pass them to layOutWrapped, so they have to change
 * together. The story is used by reference and must outlive the widget.
 */
#include "onboarding/OnboardingLines.h"

#include "model/Dates.h"
#include "model/Text.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KitClock.h"

#include <QPainter>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextLayout>
#include <cmath>

namespace quillory {

namespace {

constexpr double lineRowSpacing = 10;

}  // namespace

double layOutWrapped(QTextLayout& layout, double width, double lineSpacing) {
    layout.beginLayout();
    double y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of zero or less, as before the first real layout, is raised to 1.
        line.setLineWidth(std::max(1.0, width));
        if (!first) y += lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return y;
}

// A width of 1000 gives 36; below about 722 the size stays at 26, and above about 1222 at 44.
double onboardingBaseSize(double width) { return std::min(std::max(0.036 * width, 26.0), 44.0); }

double lineSize(LineStyle style, double base) {
    switch (style) {
    case LineStyle::large:
    case LineStyle::largeSoft: return base;
    case LineStyle::medium:
    case LineStyle::mediumStrong: return 0.64 * base;
    // The floor of 14 applies up to a base of 35; at the largest base, 44, this gives 17.6.
    case LineStyle::small: return std::max(0.4 * base, 14.0);
    }
    return base;
}

QFont lineFont(LineStyle style, double base) {
    const double size = lineSize(style, base);
    const bool strong = style == LineStyle::large || style == LineStyle::mediumStrong;
    QFont font = systemFont(size, strong ? QFont::DemiBold : QFont::Medium);
    font.setKerning(true);
    // Tightening depends on the final size, not the style: medium text is 28.16 at base 44 and
    // gets it, but 16.64 at base 26 and does not.
    font.setLetterSpacing(QFont::AbsoluteSpacing, size > 24 ? -0.6 : 0);
    return font;
}

QColor lineColor(LineStyle style) {
    const bool primary = style == LineStyle::large || style == LineStyle::mediumStrong;
    return QColor::fromRgbF(1, 1, 1, primary ? 1 : 0.55);
}

bool caretPhaseOn(const QDateTime& now, bool reduceMotion) {
    if (reduceMotion) return true;
    const double seconds = dates::referenceSeconds(now);
    // On during even half seconds: 10.3 s gives 20, so on, and 10.6 s gives 21, so off. Reading
    // the phase from the clock needs no stored blink state.
    return qint64(std::floor(2 * seconds)) % 2 == 0;
}

OnboardingLines::OnboardingLines(const OnboardingStory& story, QWidget* parent)
    : QWidget(parent), story_(story), clock_(KitClock::current()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto changed = [this] {
        // Assistive technologies read whole lines, not the typed part.
        QStringList texts;
        for (const OnboardingLine& line : story_.lines()) texts.append(line.text);
        setAccessibleName(texts.join(u'\n'));
        updateGeometry();
        update();
        scheduleBlink();
    };
    connect(&story_, &OnboardingStory::linesChanged, this, changed);
    connect(&story_, &OnboardingStory::promptChanged, this, changed);
    // The story may already have lines, for which no signal will arrive.
    scheduleBlink();
}

OnboardingLines::~OnboardingLines() {
    // The pending callback captures `this`, so it must not outlive the widget.
    if (blink_) clock_.cancel(blink_);
}

void OnboardingLines::setBaseSize(double base) {
    if (base_ == base) return;
    base_ = base;
    updateGeometry();
    update();
}

void OnboardingLines::setColumnOpacity(double opacity) {
    if (opacity_ == opacity) return;
    opacity_ = opacity;
    update();
}

bool OnboardingLines::caretVisible(qsizetype index) const {
    const auto& lines = story_.lines();
    return index == lines.size() - 1 && !story_.prompt() && caretPhaseOn(clock_.now(), story_.reduceMotion());
}

// The caret's timeline: a redraw at each coming half second while a caret may blink.
void OnboardingLines::scheduleBlink() {
    // One timer at a time; repeated story changes would otherwise start parallel chains.
    if (blink_) return;
    // Ends the chain; a later linesChanged or promptChanged starts it again when a caret may show.
    if (story_.lines().isEmpty() || story_.prompt() || story_.isAbandoned()) return;
    const double seconds = dates::referenceSeconds(clock_.now());
    // At 10.3 s this is 21 / 2 - 10.3 = 0.2, the wait until 10.5.
    const double next = (std::floor(2 * seconds) + 1) / 2 - seconds;
    blink_ = clock_.after(std::max(next, 0.001), this, [this] {
        // Cleared first, or scheduleBlink would take the finished timer for a pending one and
        // stop.
        blink_ = 0;
        update();
        scheduleBlink();
    });
}

// The caret is part of the text on every line, so measuring and painting wrap alike whether or not
// it shows.
QString OnboardingLines::drawnText(const OnboardingLine& line) {
    return text::graphemePrefix(line.text, line.shown) + typingCaret;
}

// Measures just the typed part, so the height grows as lines wrap during typing.
int OnboardingLines::heightForWidth(int width) const {
    double height = 0;
    const auto& lines = story_.lines();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const OnboardingLine& line = lines[index];
        QTextLayout layout(drawnText(line), lineFont(line.style, base_));
        if (index > 0) height += lineRowSpacing;
        height += layOutWrapped(layout, width, 0.12 * lineSize(line.style, base_));
    }
    return int(std::ceil(height));
}

QSize OnboardingLines::sizeHint() const { return {400, heightForWidth(400)}; }

void OnboardingLines::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity_);
    const auto& lines = story_.lines();
    double y = 0;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const OnboardingLine& line = lines[index];
        const QString drawn = drawnText(line);
        QTextLayout layout(drawn, lineFont(line.style, base_));
        // A hidden caret is transparent, not absent, so the text never shifts.
        QTextCharFormat caret;
        caret.setForeground(caretVisible(index) ? AppAccent(true) : QColor(Qt::transparent));
        // Covers exactly the last UTF-16 unit, which requires typingCaret to be a single unit. Its
        // foreground overrides the pen that colours the rest of the line.
        layout.setFormats({QTextLayout::FormatRange{int(drawn.size()) - 1, 1, caret}});
        if (index > 0) y += lineRowSpacing;
        const double height = layOutWrapped(layout, width(), 0.12 * lineSize(line.style, base_));
        painter.setPen(lineColor(line.style));
        layout.draw(&painter, QPointF(0, y));
        y += height;
    }
}

}  // namespace quillory
