/*
 * Shows a note's headings as a column of thin capsules and floats a preview beside the hovered
 * one. New entries or a new height lead to rebuild, which thins the entries, makes one row per
 * kept entry and lays the rows out. Rows report the pointer by position; the bar then restyles the
 * whole column and shows or drops the bubble. A position indexes both the shown entries and the
 * rows, which must therefore change together, while a click reports the entry's id in the full
 * outline.
 */
#include "notes/editor/NoteOutlineBar.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/ScaleFade.h"
#include "ui/kit/Tween.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr double titleSize = 14;
constexpr double lineSpacing = 4;

QFont titleFont() { return systemFont(titleSize, QFont::Medium); }
QFont previewFont() { return systemFont(titleSize); }

// The text broken into lines of `width`, at most `limit` of them, the last cut with an ellipsis
// when the text goes on.
QStringList linesOf(const QString& text, const QFont& font, double width, int limit) {
    // Empty text gives no lines at all, which lets the bubble leave out the preview and the gap
    // above it.
    QStringList lines;
    if (text.isEmpty()) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // On the last line allowed, the whole rest of the text goes to the eliding, not just this
        // line's part, so that there is something to cut. Line breaks become spaces first, to keep
        // it on one line.
        if (lines.size() == limit - 1 && line.textStart() + line.textLength() < text.size()) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// The rows report their title, the hint and, on the heading in view, the selected state; the bar
// is a group named "Note outline".
class OutlineTickAccessible : public QAccessibleWidget {
public:
    explicit OutlineTickAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return tick()->entry().title;
        if (kind == QAccessible::Description) return NoteOutlineBar::hint;
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // Asked of the bar at each query, so a new heading in view needs no update here.
        state.selected = tick()->isActive();
        return state;
    }

private:
    NoteOutlineTick* tick() const { return static_cast<NoteOutlineTick*>(widget()); }
};

QAccessibleInterface* outlineAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("quillory::NoteOutlineTick"))
        return new OutlineTickAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("quillory::NoteOutlineBar"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    // Null leaves the object to Qt's other accessibility factories.
    return nullptr;
}

QColor mix(const QColor& from, const QColor& to, double t) {
    // Linear in each channel, alpha included: from 0.2 to 1 at t 0.5 gives 0.6.
    const auto part = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(part(from.redF(), to.redF())), float(part(from.greenF(), to.greenF())),
                            float(part(from.blueF(), to.blueF())), float(part(from.alphaF(), to.alphaF())));
}

}  // namespace

// MARK: NoteOutlineTick

NoteOutlineTick::NoteOutlineTick(NoteOutlineBar& bar, int position, QWidget* parent)
    : QAbstractButton(parent), bar_(bar), position_(position), width_(new Tween(0, this)), primary_(new Tween(0, this)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(entry().title);
    setAccessibleDescription(NoteOutlineBar::hint);
    // Either value changes what paintEvent draws, so a step of either repaints the row.
    for (Tween* tween : {width_, primary_}) connect(tween, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] { bar_.select(position_); });
}

// Looked up in the bar's list, not stored: the reference holds only until the bar replaces that
// list, and the position must lie within it.
const NoteOutlineEntry& NoteOutlineTick::entry() const { return bar_.shownEntries().at(position_); }

bool NoteOutlineTick::isActive() const { return bar_.activePosition() == position_; }

double NoteOutlineTick::tickWidth() const { return width_->value(); }

QColor NoteOutlineTick::tickColor() const {
    const Appearance& look = Appearance::current();
    QColor resting = look.secondary();
    resting.setAlphaF(resting.alphaF() * 0.55f);
    return mix(resting, look.primary(), primary_->value());
}

void NoteOutlineTick::setLook(double width, bool primary, const Animation& animation, bool animated) {
    width_->moveTo(width, animation, animated);
    // The colour is a number from 0 to 1 so that a change of look can pass through the mixed
    // colours between.
    primary_->moveTo(primary ? 1 : 0, animation, animated);
}

void NoteOutlineTick::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the row: in one 18 high the capsule of 2 starts at 8. The widget stays as wide as
    // the bar, so the pointer area does not depend on the capsule's width.
    const QRectF capsuleRect(0, (height() - NoteOutlineBar::tickHeight) / 2, width_->value(), NoteOutlineBar::tickHeight);
    painter.fillPath(capsule(capsuleRect), tickColor());
}

void NoteOutlineTick::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    bar_.rowEntered(position_);
}

void NoteOutlineTick::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    bar_.rowLeft(position_);
}

// MARK: NoteOutlinePreviewBubble

NoteOutlinePreviewBubble::NoteOutlinePreviewBubble(const QString& title, const QString& preview, QWidget* parent)
    : QWidget(parent), title_(title), preview_(preview) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // 300 less 16 on both sides leaves 268 for the text. The lines are broken once here, as title
    // and preview do not change later.
    const double textWidth = bubbleWidth - 2 * horizontalPadding;
    titleLines_ = linesOf(title_, titleFont(), textWidth, 2);
    previewLines_ = linesOf(preview_, previewFont(), textWidth, 3);
    const double titleLine = QFontMetricsF(titleFont()).lineSpacing();
    const double previewLine = QFontMetricsF(previewFont()).lineSpacing();
    double textHeight = titleLines_.size() * titleLine;
    // The gap belongs to the preview; a title alone gets equal padding above and below.
    if (!previewLines_.isEmpty()) textHeight += lineSpacing + previewLines_.size() * previewLine;
    const double glassHeight = textHeight + 2 * verticalPadding;
    // Glass 80 high needs a widget of 80 + 48 + 12 = 140. glassRect takes the same amounts off
    // again, so the two must change together; rounding up can only make the glass slightly taller.
    resize(int(std::ceil(bubbleWidth + 2 * shadowMargin)), int(std::ceil(glassHeight + 2 * shadowMargin + shadowDrop)));
}

QRectF NoteOutlinePreviewBubble::glassRect() const {
    return QRectF(shadowMargin, shadowMargin, bubbleWidth, height() - 2 * shadowMargin - shadowDrop);
}

void NoteOutlinePreviewBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glass = glassRect();
    paintGlass(painter, glass, cornerRadius, GlassLook{.tint = {}, .shadow = true});
    const Appearance& look = Appearance::current();
    // Shared by both drawLines calls: each line moves it down, so the preview starts where the
    // title ended.
    double y = glass.top() + verticalPadding;
    const double x = glass.left() + horizontalPadding;
    const auto drawLines = [&](const QStringList& lines, const QFont& font, const QColor& color) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color);
        for (const QString& line : lines) {
            // drawText places the baseline, so the ascent is added to keep the line's top at y.
            painter.drawText(QPointF(x, y + metrics.ascent()), line);
            y += metrics.lineSpacing();
        }
    };
    drawLines(titleLines_, titleFont(), look.primary());
    if (previewLines_.isEmpty()) return;
    y += lineSpacing;
    drawLines(previewLines_, previewFont(), look.secondary());
}

// MARK: NoteOutlineBar

int NoteOutlineBar::capacity(double height) { return int(std::floor(height * 0.125)); }

double NoteOutlineBar::rowHeight(double height, qsizetype shown) {
    // At 600 high, 20 rows would get 30 each and are held to 18, while 75 rows get 8. The floor of
    // 1 avoids dividing by zero when nothing is shown.
    return std::min(height / double(std::max<qsizetype>(shown, 1)), widestRow);
}

std::optional<int> NoteOutlineBar::activePosition(const QList<NoteOutlineEntry>& shown,
                                                  std::optional<int> activeIndex) {
    if (!activeIndex) return std::nullopt;
    // With shown ids 0, 3 and 6, active index 5 gives position 1. The search starts at the end
    // because ids rise with position.
    for (int k = int(shown.size()) - 1; k >= 0; --k)
        if (shown[k].id <= *activeIndex) return k;
    return 0;
}

double NoteOutlineBar::baseWidth(int level) { return level == 1 ? 16 : level == 2 ? 11 : 7; }

double NoteOutlineBar::tickWidth(int level, int position, std::optional<int> hovered, std::optional<int> active) {
    const double base = baseWidth(level);
    // Without a hover the active row alone stands out: at level 2 it is 23 wide instead of 11.
    if (!hovered) return position == active ? base + 12 : base;
    // The growth falls off over three rows: at level 2 the hovered row is 25 wide, the next about
    // 20.3, the one after about 15.7 and the third 11 again. The active row gets no extra width
    // meanwhile.
    return base + std::max(0.0, 1 - std::abs(position - *hovered) / 3.0) * 14;
}

bool NoteOutlineBar::isPrimary(int position, std::optional<int> hovered, std::optional<int> active) {
    return hovered ? position == *hovered : position == active;
}

NoteOutlineBar::NoteOutlineBar(Fields fields, QWidget* bubbleHost, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), bubbleHost_(bubbleHost) {
    // The static initialiser runs once for the process, so the factory is not installed again with
    // each new bar.
    static const bool installed = (QAccessible::installFactory(outlineAccessible), true);
    (void)installed;
    setObjectName(QStringLiteral("noteOutlineBar"));
    setAccessibleName(QStringLiteral("Note outline"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Uses whatever height the widget has now; resizeEvent thins again once it is given its real
    // one.
    rebuild();
}

// The bubble is a child of the host, so Qt would not delete it along with the bar. If the host
// went first, the pointer is already null and this does nothing.
NoteOutlineBar::~NoteOutlineBar() { delete bubble_.data(); }

void NoteOutlineBar::setFields(Fields fields) {
    // Compared before the move below replaces the old entries.
    const bool entriesChanged = fields.entries != fields_.entries;
    fields_ = std::move(fields);
    if (entriesChanged) rebuild();
    else restyle(false);
}

void NoteOutlineBar::resizeEvent(QResizeEvent*) { rebuild(); }

void NoteOutlineBar::rebuild() {
    QList<NoteOutlineEntry> shown = thinOutlineEntries(fields_.entries, capacity(height()));
    // If thinning gives the list already shown, the rows are kept and just moved, as when a resize
    // leaves the same headings.
    if (shown != shown_) {
        shown_ = std::move(shown);
        // Old rows look their entry up by position in the list just replaced, so they go before
        // anything can ask them.
        qDeleteAll(std::exchange(ticks_, {}));
        for (int p = 0; p < shown_.size(); ++p) ticks_.append(new NoteOutlineTick(*this, p, this));
        // A hover is kept by position, so it passes to the new row in the same place; past the end
        // of the list it has no row.
        if (hovered_ && *hovered_ >= shown_.size()) {
            hovered_.reset();
            dropBubble();
        }
        // New rows start at their look.
        lastActive_ = activePosition();
        for (NoteOutlineTick* tick : ticks_) {
            const int p = tick->position();
            tick->setLook(tickWidth(shown_[p].level, p, hovered_, lastActive_), isPrimary(p, hovered_, lastActive_),
                          appFade, false);
            tick->show();
        }
    }
    const double row = rowHeight(height(), shown_.size());
    // Short columns sit in the middle: 20 rows of 18 in 600 leave 120 above.
    const double top = (height() - row * shown_.size()) / 2;
    // Rounded outwards to whole pixels, so rows of fractional height may overlap slightly but
    // leave no gap for the pointer to fall through.
    for (NoteOutlineTick* tick : ticks_)
        tick->setGeometry(QRectF(0, top + row * tick->position(), barWidth, row).toAlignedRect());
    // The hovered row may have moved or have another entry, so the bubble is placed and compared
    // again.
    if (bubble_ && hovered_) showBubble();
}

void NoteOutlineBar::restyle(bool hoverChanged) {
    const std::optional<int> active = activePosition();
    const bool activeChanged = active != lastActive_;
    lastActive_ = active;
    const bool animated = !Appearance::current().reduceMotion();
    // Hover moves quickly; a new heading in view settles with the standard motion.
    const Animation& animation = hoverChanged ? appQuick : appFade;
    // Hovering one row changes its neighbours and takes the active row's extra width away, hence a
    // pass over the whole column.
    for (NoteOutlineTick* tick : ticks_) {
        const int p = tick->position();
        tick->setLook(tickWidth(shown_[p].level, p, hovered_, active), isPrimary(p, hovered_, active), animation,
                      animated && (hoverChanged || activeChanged));
    }
}

void NoteOutlineBar::rowEntered(int position) {
    if (position < 0 || position >= shown_.size() || hovered_ == position) return;
    hovered_ = position;
    restyle(true);
    showBubble();
}

void NoteOutlineBar::rowLeft(int position) {
    if (hovered_ != position) return;
    hovered_.reset();
    restyle(true);
    dropBubble();
}

void NoteOutlineBar::dismissPreview() {
    // The rows are not restyled here; they keep the look they had when the bar began to leave.
    hovered_.reset();
    dropBubble();
}

void NoteOutlineBar::select(int position) {
    if (position < 0 || position >= shown_.size()) return;
    // The id, not the position: with shown ids 0, 3 and 6, a click on position 1 reports 3.
    if (fields_.onSelect) fields_.onSelect(shown_[position].id);
}

void NoteOutlineBar::showBubble() {
    if (!hovered_ || !bubbleHost_) return;
    const NoteOutlineEntry& entry = shown_[*hovered_];
    const QString preview = fields_.preview ? fields_.preview(entry) : QString();
    // A bubble with the same text is moved but not shown anew; one already fading out is not taken
    // back.
    const bool same = bubble_ && bubble_->title() == entry.title && bubble_->preview() == preview &&
                      !scale_fade::isLeaving(bubble_);
    if (!same) {
        dropBubble();
        bubble_ = new NoteOutlinePreviewBubble(entry.title, preview, bubbleHost_);
    }
    NoteOutlineTick* tick = ticks_[*hovered_];
    // mapTo needs the host to be an ancestor of the row.
    const QPoint rowCentre = tick->mapTo(bubbleHost_, QPoint(0, tick->height() / 2));
    const QRectF glass = bubble_->glassRect();
    // The glass, not the widget, is placed: a row at x 12 puts the glass at 60 and the widget at
    // 36, with the shadow room of 24 between. Vertically the glass centre meets the row's centre.
    bubble_->move(int(std::lround(rowCentre.x() + bubbleOffset - glass.left())),
                  int(std::lround(rowCentre.y() - glass.center().y())));
    bubble_->raise();
    if (same) return;
    bubble_->show();
    const bool reduce = Appearance::current().reduceMotion();
    // As fractions of the widget, the middle of the glass's left edge: 24 / 348 is about 0.07
    // across. The bubble thus grows from the side facing its row.
    const QPointF anchor(glass.left() / bubble_->width(), glass.center().y() / bubble_->height());
    scale_fade::enter(bubble_, reduce ? 1 : bubbleEntryScale, anchor, appQuick);
}

void NoteOutlineBar::dropBubble() {
    // It fades out over the quick motion whatever the motion setting.
    if (NoteOutlinePreviewBubble* leaving = bubble_.data()) {
        // Cleared before the fade begins, so the next showBubble makes a fresh bubble while the
        // old one is still leaving.
        bubble_.clear();
        scale_fade::leave(leaving, appQuick);
    }
}

}  // namespace quillory
