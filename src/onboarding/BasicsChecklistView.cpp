/*
 * Shows a checklist in two forms, a small pill and a card with a scrolling list of steps, and
 * blends one into the other. The owner passes state and callbacks in through setFields, and the
 * inner widgets read both back through the view whenever they paint or act. One tween runs the
 * fold from 0 (pill) to 1 (card), and each row has a tween for its detail. Their ticks end in
 * unfoldChanged, which places both forms and emits preferredSizeChanged. A ticked step only
 * changes once the owner sends new fields, while folding is applied here first and then reported.
 */
#include "onboarding/BasicsChecklistView.h"

#include "platform/RawValues.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace quillory {

namespace {

// Pill.
constexpr double pillHeight = 40;
constexpr double pillPadding = 14;
constexpr double pillSpacing = 10;
constexpr double ringSide = 18;
constexpr double ringLine = 3;
// Card.
constexpr double cardRadius = 20;
constexpr double headerTop = 18;
constexpr double headerBottom = 10;
constexpr double headerSide = 20;
constexpr double headerButtonSide = 34;
constexpr double titleSpacing = 2;
constexpr double listSide = 8;
constexpr double listBottom = 10;
constexpr double rowSpacing = 2;
// Row.
constexpr double rowSideInset = 12;
constexpr double rowVerticalInset = 10;
constexpr double rowLineSpacing = 8;
constexpr double rowItemSpacing = 12;
constexpr double boxSide = 18;
constexpr double boxRadius = 5;
// Equals boxSide plus rowItemSpacing (18 + 12), so the detail starts right under the title; change
// the three together.
constexpr double detailIndent = 30;
constexpr double detailLineSpacing = 3;
constexpr double minimumSpacer = 8;
// Fixed at compile time: StepRow wraps its detail text once for this width, in its constructor.
constexpr double rowWidth = BasicsChecklistView::cardWidth - 2 * listSide;

QFont pillTitleFont() { return systemFont(14, QFont::Medium); }
// Digits of equal width keep the pill from jittering when one digit of the count replaces another.
QFont countFont() { return withMonospacedDigits(systemFont(12)); }
QFont cardTitleFont() { return systemFont(15, QFont::DemiBold); }
// rowFirstLineHeight measures the plain font, so ticking a step leaves the row heights alone.
QFont rowTitleFont(bool learned) {
    QFont font = systemFont(14, QFont::Medium);
    font.setStrikeOut(learned);
    return font;
}
QFont hintFont() { return systemFont(12); }
QFont detailFont() { return systemFont(12); }

const QString pillTitle = QStringLiteral("Learn the basics");

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// The header's title and subtitle stacked, and the round button beside them.
double headerContentHeight() {
    // The taller side wins: the text block counts only when its two lines plus the gap exceed the
    // button's 34.
    return std::max(headerButtonSide, lineHeight(cardTitleFont()) + titleSpacing + lineHeight(countFont()));
}
double headerHeight() { return headerTop + headerContentHeight() + headerBottom; }
// The hint's font counts even for a step without a hint, so all closed rows are equally high.
double rowFirstLineHeight() {
    return std::max({boxSide, lineHeight(rowTitleFont(false)), lineHeight(hintFont())});
}

// Draws inside the view's own scheme when it has one.
class SchemeScope {
public:
    // Create it before reading Appearance::current() in a paint method and keep it alive until the
    // drawing is done. An empty value sets up nothing, and the current appearance stays in force.
    explicit SchemeScope(std::optional<bool> dark) {
        if (dark) drawing_.emplace(*dark);
    }

private:
    std::optional<Appearance::Drawing> drawing_;
};

void paintProgressRing(QPainter& painter, const QRectF& box, double value) {
    // A pen straddles its path, so the circle is pulled in by half the line: a box of 18 gives a
    // circle 15 across, with its stroke just inside the box.
    const QRectF circle = box.adjusted(ringLine / 2, ringLine / 2, -ringLine / 2, -ringLine / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen track(Appearance::current().primary(0.15), ringLine);
    track.setCapStyle(Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(circle);
    const double fraction = std::clamp(value, 0.0, 1.0);
    if (fraction > 0) {
        QPen progress(AppAccent(), ringLine);
        progress.setCapStyle(Qt::RoundCap);
        painter.setPen(progress);
        // From the top, clockwise: Qt's angles run counter-clockwise from three o'clock.
        painter.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }
    painter.restore();
}

}  // namespace

QString boldMarkupHtml(const QString& text) {
    // The lazy group stops at the nearest closing pair, so two bold words in one line stay
    // separate. It needs at least one character, so four asterisks in a row stay as they are.
    static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
    // Escaping comes first: angle brackets and ampersands in the text then show as typed, while
    // the bold tags added afterwards work as tags. Asterisks pass through the escaping unchanged.
    QString html = text.toHtmlEscaped();
    html.replace(bold, QStringLiteral("<b>\\1</b>"));
    return html;
}

// MARK: Pill

// The folded checklist: the ring, the title and the count on a glass capsule.
class BasicsChecklistView::Pill : public PressableButton {
public:
    explicit Pill(BasicsChecklistView& view) : PressableButton(PressableButtonStyle{1.0}, &view), view_(view) {
        setObjectName(QStringLiteral("basicsChecklistPill"));
        setToolTip(QStringLiteral("Show the checklist"));
        setAccessibleName(pillTitle);
    }

    QSize sizeHint() const override {
        // Adds up the same pieces in the same order as paintLabel places them; change both
        // together or the count is cut off or followed by a gap.
        const double width = pillPadding + ringSide + pillSpacing + QFontMetricsF(pillTitleFont()).horizontalAdvance(pillTitle)
                             + pillSpacing + QFontMetricsF(countFont()).horizontalAdvance(view_.countText()) + pillPadding;
        return QSize(int(std::ceil(width)), int(pillHeight));
    }

protected:
    bool hitButton(const QPoint& position) const override {
        // Tests the pixel's centre against the drawn shape, so a click in a square corner outside
        // the glass misses the button.
        return capsule(QRectF(rect())).contains(QPointF(position) + QPointF(0.5, 0.5));
    }

    void paintLabel(QPainter& painter, const QRectF& bounds) override {
        const SchemeScope scheme(view_.dark_);
        const Appearance& look = Appearance::current();
        paintGlass(painter, bounds, bounds.height() / 2, GlassLook{.tint = {}, .tintOpacity = 0, .shadow = false, .interactive = true, .dark = view_.dark_});
        double x = bounds.left() + pillPadding;
        const double middle = bounds.center().y();
        paintProgressRing(painter, QRectF(x, middle - ringSide / 2, ringSide, ringSide),
                          double(view_.learnedCount()) / basicsStepCount);
        x += ringSide + pillSpacing;
        painter.setFont(pillTitleFont());
        painter.setPen(look.primary());
        const double titleWidth = QFontMetricsF(pillTitleFont()).horizontalAdvance(pillTitle);
        // The extra point allows for rounding in the measured width. Below, x moves on by the
        // width without it, so the count starts where sizeHint reckoned.
        painter.drawText(QRectF(x, bounds.top(), titleWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         pillTitle);
        x += titleWidth + pillSpacing;
        painter.setFont(countFont());
        painter.setPen(look.secondary());
        painter.drawText(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         view_.countText());
    }

private:
    BasicsChecklistView& view_;
};

// MARK: Header button

// The card's round glass button: fold, or close once everything is learned.
class BasicsChecklistView::HeaderButton : public PressableButton {
public:
    explicit HeaderButton(BasicsChecklistView& view, QWidget* parent)
        : PressableButton(PressableButtonStyle{1.0}, parent), view_(view) {
        setObjectName(QStringLiteral("basicsChecklistHeaderButton"));
        setFixedSize(int(headerButtonSide), int(headerButtonSide));
    }

    // Text and symbol both depend on isComplete, so this has to run after each change of the
    // learned steps; Card::refresh sees to it.
    void refresh() {
        const QString help = view_.isComplete() ? QStringLiteral("Close the checklist") : QStringLiteral("Fold the checklist");
        setToolTip(help);
        setAccessibleName(help);
        update();
    }

protected:
    bool hitButton(const QPoint& position) const override {
        // Distance from the centre, at most 17: the corner pixel is 16.5 away on both axes, about
        // 23.3 in all, and misses.
        const QPointF d = QPointF(position) + QPointF(0.5, 0.5) - QRectF(rect()).center();
        return std::hypot(d.x(), d.y()) <= headerButtonSide / 2;
    }

    void paintLabel(QPainter& painter, const QRectF& bounds) override {
        const SchemeScope scheme(view_.dark_);
        paintGlass(painter, bounds, bounds.width() / 2, GlassLook{.tint = {}, .tintOpacity = 0, .shadow = false, .interactive = true, .dark = view_.dark_});
        paintSymbol(painter, bounds, view_.headerSymbol(), 14, Appearance::current().primary(), QFont::DemiBold);
    }

private:
    BasicsChecklistView& view_;
};

// MARK: Check box

class BasicsChecklistView::CheckBox : public PressableButton {
public:
    CheckBox(BasicsChecklistView& view, BasicsStep step, QWidget* parent)
        : PressableButton(PressableButtonStyle{0.94}, parent), view_(view), step_(step) {
        setObjectName(QStringLiteral("basicsCheck-") + rawValue(step));
        setFixedSize(int(boxSide), int(boxSide));
        // A click only reports the step. The box keeps its look until the owner answers with a new
        // learned set in setFields; without a callback nothing happens.
        setAction([this] {
            if (view_.fields_.onToggle) view_.fields_.onToggle(step_);
        });
    }

    // Looked up in the view's fields on each call, with no copy kept, so the box and the row's
    // title always agree.
    bool isLearned() const { return view_.fields_.learned.contains(step_); }

    void refresh() {
        // The name tells what a click will do, not the present state, so it has to be renewed
        // whenever the learned set changes.
        setAccessibleName(QStringLiteral("Mark ") + stepTitle(step_)
                          + (isLearned() ? QStringLiteral(" as not done") : QStringLiteral(" as done")));
        update();
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& bounds) override {
        const SchemeScope scheme(view_.dark_);
        const Appearance& look = Appearance::current();
        const bool learned = isLearned();
        const QPainterPath square = continuousRoundedRect(bounds, boxRadius);
        painter.fillPath(square, learned ? AppAccent() : look.primary(0.06));
        if (!learned) {
            // A border of one point inside the square.
            painter.strokePath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), boxRadius - 0.5),
                               QPen(look.primary(0.25), 1));
        } else {
            paintSymbol(painter, bounds, QStringLiteral("checkmark"), 11, AppAccentLabel(), QFont::Bold);
        }
    }

private:
    BasicsChecklistView& view_;
    BasicsStep step_;
};

// MARK: Row

// One step: the check box, the title and the hint; its detail below while open. A tap on the
// row (not on the box) opens or closes it.
class BasicsChecklistView::StepRow : public QAbstractButton {
public:
    StepRow(BasicsChecklistView& view, BasicsStep step, QWidget* parent)
        : QAbstractButton(parent), view_(view), step_(step), box_(new CheckBox(view, step, this)),
          open_(new Tween(0, this)) {
        setObjectName(QStringLiteral("basicsStep-") + rawValue(step));
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(stepTitle(step));
        // The document's default margin would push the text away from the title's left edge and
        // add to openHeight.
        detail_.setDocumentMargin(0);
        detail_.setDefaultFont(detailFont());
        detail_.setHtml(boldMarkupHtml(stepDetail(step)));
        // Block formats belong to the content, which setHtml replaces, so the line spacing has to
        // be set after it. Merging leaves the other block settings alone.
        QTextCursor all(&detail_);
        all.select(QTextCursor::Document);
        QTextBlockFormat spacing;
        spacing.setLineHeight(detailLineSpacing, QTextBlockFormat::LineDistanceHeight);
        all.mergeBlockFormat(spacing);
        // Wraps the text now, so openHeight can read the document's height while the row is still
        // closed.
        detail_.setTextWidth(detailWidth());
        // Centred on the first line rather than on the row, so the box stays put while the row
        // grows.
        box_->move(int(rowSideInset), int(rowVerticalInset + (rowFirstLineHeight() - boxSide) / 2));
        // Rows are built inside Card's constructor, when the view's card_ is still null, and
        // listChanged uses card_ unchecked. No tick may arrive before the card is assigned, which
        // is why the tween starts at 0, the very value setOpen asks for below.
        connect(open_, &Tween::valueChanged, this, [this] { view_.listChanged(); });
        setOpen(false, false);
        refresh();
    }

    BasicsStep step() const { return step_; }
    CheckBox* box() const { return box_; }
    // The clamp keeps the height between closed and open, and the opacity between 0 and 1,
    // whatever the curve does.
    double openness() const { return std::clamp(open_->value(), 0.0, 1.0); }

    // Only sets the target. The height follows tick by tick through listChanged, while the
    // description already names what the next click will do.
    void setOpen(bool open, bool animated) {
        setAccessibleDescription(open ? QStringLiteral("Hides how") : QStringLiteral("Shows how"));
        open_->moveTo(open ? 1 : 0, appFade, animated);
    }

    void refresh() {
        box_->refresh();
        update();
    }

    double closedHeight() const { return rowVerticalInset + rowFirstLineHeight() + rowVerticalInset; }
    double openHeight() const { return closedHeight() + rowLineSpacing + std::ceil(detail_.size().height()); }
    // With a closed height of 38 and an open one of 90, an openness of 0.5 gives 64.
    double currentHeight() const { return closedHeight() + openness() * (openHeight() - closedHeight()); }

protected:
    void paintEvent(QPaintEvent*) override {
        const SchemeScope scheme(view_.dark_);
        const Appearance& look = Appearance::current();
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QRectF bounds = rect();
        const double open = openness();
        // The fill deepens with the openness: half open, it is drawn at 0.03.
        if (open > 0) painter.fillPath(continuousRoundedRect(bounds, 12), look.primary(0.06 * open));

        const bool learned = box_->isLearned();
        const double lineTop = rowVerticalInset;
        const double lineHeight = rowFirstLineHeight();
        double right = bounds.right() - rowSideInset;
        // The line is filled from the right: the hint takes its full width first, then the title
        // gets the rest and is elided, so a long title can't run into the hint.
        if (const auto hint = stepShortcutHint(step_)) {
            const double width = QFontMetricsF(hintFont()).horizontalAdvance(*hint);
            painter.setFont(hintFont());
            painter.setPen(look.tertiary());
            painter.drawText(QRectF(right - width - 1, lineTop, width + 1, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                             *hint);
            right -= width + minimumSpacer;
        }
        const double titleLeft = rowSideInset + boxSide + rowItemSpacing;
        const QFont font = rowTitleFont(learned);
        painter.setFont(font);
        painter.setPen(learned ? look.secondary() : look.primary());
        // A hint that uses up the line leaves a title box of width 0 rather than a negative one.
        const QRectF titleBox(titleLeft, lineTop, std::max(0.0, right - titleLeft), lineHeight);
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(stepTitle(step_), Qt::ElideRight, titleBox.width()));

        // The detail is drawn at its final place from the start, so the growing row uncovers it
        // from the top down while it fades in.
        if (open > 0) {
            painter.save();
            painter.setOpacity(open);
            painter.setClipRect(bounds);
            painter.translate(rowSideInset + detailIndent, lineTop + lineHeight + rowLineSpacing);
            QAbstractTextDocumentLayout::PaintContext context;
            // The detail's HTML sets no colour, so the palette's text colour applies, and one
            // document serves both light and dark.
            context.palette.setColor(QPalette::Text, look.secondary());
            detail_.documentLayout()->draw(&painter, context);
            painter.restore();
        }
    }

private:
    static double detailWidth() { return rowWidth - 2 * rowSideInset - detailIndent; }

    BasicsChecklistView& view_;
    BasicsStep step_;
    CheckBox* box_;
    Tween* open_;
    QTextDocument detail_;
};

// MARK: Card

// The unfolded checklist: the header and the step list on a tinted glass card.
class BasicsChecklistView::Card : public QWidget {
public:
    explicit Card(BasicsChecklistView& view)
        : QWidget(&view), view_(view), button_(new HeaderButton(view, this)), list_(new QScrollArea(this)),
          content_(new QWidget) {
        setObjectName(QStringLiteral("basicsChecklistCard"));
        setContextMenuPolicy(Qt::CustomContextMenu);
        // A context menu event that a child ignores climbs to the card in the card's coordinates,
        // which is what showContextMenu maps from.
        connect(this, &QWidget::customContextMenuRequested, &view, &BasicsChecklistView::showContextMenu);
        button_->setAction([&view] { view.foldOrClose(); });

        list_->setFrameShape(QFrame::NoFrame);
        // A hidden bar still has its range: the wheel scrolls the list, and listScrolls reads the
        // maximum.
        list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // relayoutList sets the content's size; a resizable scroll area would override it with the
        // viewport's.
        list_->setWidgetResizable(false);
        // The content was made without a parent; from here the scroll area owns it.
        list_->setWidget(content_);
        // The glass shows through the list; setWidget turns the content's fill on.
        list_->setAutoFillBackground(false);
        list_->viewport()->setAutoFillBackground(false);
        content_->setAutoFillBackground(false);
        for (const BasicsStep step : allCases<BasicsStep>()) {
            auto* row = new StepRow(view, step, content_);
            connect(row, &QAbstractButton::clicked, &view, [&view, step] { view.toggleRow(step); });
            // The map sorts by step value, and that order, not the order of creation, stacks the
            // rows in relayoutList.
            rows_.emplace(step, row);
        }
        relayoutList();
    }

    HeaderButton* button() const { return button_; }
    QScrollArea* list() const { return list_; }
    StepRow* row(BasicsStep step) const { return rows_.at(step); }

    double listHeight() const {
        double height = 0;
        for (const auto& [step, row] : rows_) height += row->currentHeight();
        // One gap fewer than rows: five closed rows of 38 give 190 + 8 + 10 = 208. Current heights
        // are used, so the card grows along with an opening row.
        return height + rowSpacing * (double(rows_.size()) - 1) + listBottom;
    }
    double naturalHeight() const { return headerHeight() + listHeight(); }

    void refresh() {
        button_->refresh();
        for (const auto& [step, row] : rows_) row->refresh();
        update();
    }

    void relayoutList() {
        // The position is summed unrounded and rounded afresh for each row, so rounding errors
        // don't pile up down the list.
        double y = 0;
        for (const auto& [step, row] : rows_) {
            const double height = row->currentHeight();
            row->setGeometry(int(listSide), int(std::round(y)), int(rowWidth), int(std::ceil(height)));
            // The fill and the detail's opacity change on each tick, so the row needs a repaint
            // even where its geometry stays the same.
            row->update();
            y += height + rowSpacing;
        }
        content_->resize(cardWidth, int(std::ceil(listHeight())));
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const double header = headerHeight();
        button_->move(int(width() - headerSide - headerButtonSide),
                      int(headerTop + (headerContentHeight() - headerButtonSide) / 2));
        // The list gets what the header leaves, and never less than 0. When cardSize was capped by
        // the available height, that is less than the content needs, and the list scrolls.
        list_->setGeometry(0, int(std::round(header)), width(), std::max(0, height() - int(std::round(header))));
    }

    void paintEvent(QPaintEvent*) override {
        const SchemeScope scheme(view_.dark_);
        const Appearance& look = Appearance::current();
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        paintGlass(painter, QRectF(rect()), cardRadius,
                   GlassLook{.tint = look.windowBackground(), .tintOpacity = 0.4, .shadow = false, .interactive = false, .dark = view_.dark_});

        const QFont titleFont = cardTitleFont();
        const double titleHeight = lineHeight(titleFont);
        const double blockHeight = titleHeight + titleSpacing + lineHeight(countFont());
        // The shorter of text block and button is centred against the taller; resizeEvent does the
        // same for the button.
        const double top = headerTop + (headerContentHeight() - blockHeight) / 2;
        const double left = headerSide;
        const double textWidth = width() - headerSide - headerButtonSide - 8 - left;
        const QString lead = QStringLiteral("Checklist / ");
        painter.setFont(titleFont);
        painter.setPen(look.secondary());
        painter.drawText(QRectF(left, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, lead);
        // One line in two colours: the second part starts where the first ends, its trailing space
        // included.
        const double leadWidth = QFontMetricsF(titleFont).horizontalAdvance(lead);
        painter.setPen(look.primary());
        painter.drawText(QRectF(left + leadWidth, top, std::max(0.0, textWidth - leadWidth), titleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, pillTitle);
        painter.setFont(countFont());
        painter.setPen(look.secondary());
        painter.drawText(QRectF(left, top + titleHeight + titleSpacing, textWidth, lineHeight(countFont())),
                         Qt::AlignLeft | Qt::AlignVCenter, view_.subtitle());
    }

private:
    BasicsChecklistView& view_;
    HeaderButton* button_;
    QScrollArea* list_;
    QWidget* content_;
    std::map<BasicsStep, StepRow*> rows_;
};

// MARK: View

BasicsChecklistView::BasicsChecklistView(QWidget* parent)
    : QWidget(parent), unfold_(new Tween(1, this)), pill_(nullptr), card_(nullptr) {
    setObjectName(QStringLiteral("basicsChecklistView"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Both forms have to exist before the first layoutForms, which uses them unchecked.
    pill_ = new Pill(*this);
    pill_->setAction([this] {
        // The flag is set before the owner is told. If the owner answers with setFields and the
        // same flag, no change is seen there and the running move isn't started again.
        fields_.isCollapsed = false;
        unfold_->moveTo(1, appSnappySpring, !Appearance::current().reduceMotion());
        if (fields_.setCollapsed) fields_.setCollapsed(false);
    });
    card_ = new Card(*this);
    connect(unfold_, &Tween::valueChanged, this, &BasicsChecklistView::unfoldChanged);
    // Colours are looked up while painting, so a repaint is enough. Naming the view as context
    // ends the connection when the view goes.
    connect(&Appearance::current(), &Appearance::changed, this, [this] {
        pill_->update();
        card_->refresh();
    });
    card_->refresh();
    layoutForms();
}

BasicsChecklistView::~BasicsChecklistView() = default;

void BasicsChecklistView::setFields(Fields fields) {
    // Read before the fields are replaced, since only a changed flag may start a move; other new
    // fields leave a running one alone.
    const bool wasCollapsed = fields_.isCollapsed;
    fields_ = std::move(fields);
    pill_->update();
    card_->refresh();
    // The first fields are where it starts; later changes of the flag move.
    if (!std::exchange(hasFields_, true)) unfold_->jumpTo(fields_.isCollapsed ? 0 : 1);
    else if (wasCollapsed != fields_.isCollapsed)
        unfold_->moveTo(fields_.isCollapsed ? 0 : 1, appSnappySpring, !Appearance::current().reduceMotion());
    // Needed even when the flag is unchanged: a new count can change the pill's width and so the
    // preferred size.
    unfoldChanged();
}

void BasicsChecklistView::setDark(std::optional<bool> dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    pill_->update();
    card_->refresh();
}

void BasicsChecklistView::setAvailableHeight(int height) {
    if (availableHeight_ == height) return;
    availableHeight_ = height;
    unfoldChanged();
}

QString BasicsChecklistView::countText() const {
    return QStringLiteral("%1 of %2").arg(learnedCount()).arg(basicsStepCount);
}

QString BasicsChecklistView::subtitle() const {
    return isComplete() ? QStringLiteral("You've got the basics.") : countText();
}

QString BasicsChecklistView::headerSymbol() const {
    return isComplete() ? QStringLiteral("checkmark") : QStringLiteral("arrow.right");
}

// Not clamped, unlike openness: a curve that overshoots shows here as a value outside 0 to 1.
double BasicsChecklistView::unfolding() const { return unfold_->value(); }
double BasicsChecklistView::openness(BasicsStep step) const { return card_->row(step)->openness(); }
bool BasicsChecklistView::listScrolls() const {
    // The range is the content's height beyond the viewport's: 300 in a viewport of 220 gives a
    // maximum of 80.
    return card_->list()->verticalScrollBar()->maximum() > 0;
}

QAbstractButton* BasicsChecklistView::pill() const { return pill_; }
QWidget* BasicsChecklistView::card() const { return card_; }
QAbstractButton* BasicsChecklistView::headerButton() const { return card_->button(); }
QAbstractButton* BasicsChecklistView::row(BasicsStep step) const { return card_->row(step); }
QAbstractButton* BasicsChecklistView::checkBox(BasicsStep step) const { return card_->row(step)->box(); }
QScrollArea* BasicsChecklistView::stepList() const { return card_->list(); }

QSize BasicsChecklistView::pillSize() const { return pill_->sizeHint(); }

QSize BasicsChecklistView::cardSize() const {
    // A natural height of 300 with 200 available gives 200, and the list scrolls. The header's
    // height is the floor, so a tiny or zero available height still shows title and button.
    const double height = std::min(card_->naturalHeight(), double(availableHeight_));
    return QSize(cardWidth, int(std::ceil(std::max(height, headerHeight()))));
}

QSize BasicsChecklistView::sizeHint() const {
    const double t = unfold_->value();
    const QSize from = pillSize();
    const QSize to = cardSize();
    // A pill 40 high and a card 300 high give 105 at t = 0.25. The floor of 1 keeps an overshoot
    // from yielding an empty or negative size.
    const auto mix = [t](int a, int b) { return std::max(1, int(std::lround(a + (b - a) * t))); };
    return QSize(mix(from.width(), to.width()), mix(from.height(), to.height()));
}

void BasicsChecklistView::toggleRow(BasicsStep step) {
    const std::optional<BasicsStep> previous = expanded_;
    // At most one row is open. With A open, a click on B closes A and opens B, both moving
    // together; a second click on B leaves none open.
    expanded_ = previous == step ? std::nullopt : std::optional(step);
    const bool animated = !Appearance::current().reduceMotion();
    if (previous) card_->row(*previous)->setOpen(false, animated);
    if (expanded_) card_->row(*expanded_)->setOpen(true, animated);
}

void BasicsChecklistView::foldOrClose() {
    // With everything learned the button only asks the owner to close; the fold flag and the tween
    // stay untouched.
    if (isComplete()) {
        if (fields_.onClose) fields_.onClose();
        return;
    }
    // Set before the report for the same reason as in the pill's action.
    fields_.isCollapsed = true;
    unfold_->moveTo(0, appSnappySpring, !Appearance::current().reduceMotion());
    if (fields_.setCollapsed) fields_.setCollapsed(true);
}

void BasicsChecklistView::showContextMenu(const QPoint& position) {
    auto* menu = new QMenu(card_);
    // Each request builds a new menu, and popup returns at once, so the menu has to delete itself
    // when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Calls onClose whether or not all steps are learned, whereas the header button folds an
    // unfinished list.
    menu->addAction(QStringLiteral("Hide Checklist"), this, [this] {
        if (fields_.onClose) fields_.onClose();
    });
    menu->popup(card_->mapToGlobal(position));
}

void BasicsChecklistView::listChanged() {
    // Each tick of a row's tween changes the card's natural height as well as the rows' places, so
    // both the list and the view are worked out again.
    card_->relayoutList();
    unfoldChanged();
}

// Both forms sit at the top trailing corner; while the fold moves, the one coming fades in
// over the one going, and the frame between their sizes clips them.
void BasicsChecklistView::unfoldChanged() {
    // The forms are placed for the present width first; if the owner then resizes the view,
    // resizeEvent places them again.
    layoutForms();
    updateGeometry();
    emit preferredSizeChanged();
}

void BasicsChecklistView::layoutForms() {
    const double t = unfold_->value();
    const QSize pill = pillSize();
    const QSize card = cardSize();
    // Both forms keep their full size and their right edge: a card 300 wide in a view still 200
    // wide sits at x = -100, and its left part is cut off.
    pill_->setGeometry(width() - pill.width(), 0, pill.width(), pill.height());
    card_->setGeometry(width() - card.width(), 0, card.width(), card.height());
    const bool moving = unfold_->isRunning();
    const auto fade = [moving](QWidget* form, double opacity) {
        opacity = std::clamp(opacity, 0.0, 1.0);
        form->setVisible(opacity > 0);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(form->graphicsEffect());
        // The opacity effect exists only while a form is partly faded in a move; at rest or at
        // full opacity the form paints directly.
        if (moving && opacity < 1) {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(form);
                form->setGraphicsEffect(effect);
            }
            effect->setOpacity(opacity);
        } else if (effect) {
            // Setting null also deletes the old effect, so the pointer must not be used
            // afterwards.
            form->setGraphicsEffect(nullptr);
        }
    };
    // At t = 0.25 the pill is at 0.75 and the card at 0.25. The card was created later, so it lies
    // on top.
    fade(pill_, 1 - t);
    fade(card_, t);
    // At rest the flag decides, not the tween's value, so a last value just short of 0 or 1 can't
    // leave both forms showing.
    if (!moving) {
        pill_->setVisible(fields_.isCollapsed);
        card_->setVisible(!fields_.isCollapsed);
    }
}

// The forms hang on the right edge, so a new width moves them. This calls layoutForms, not
// unfoldChanged, because announcing a size from a resize could set off another one.
void BasicsChecklistView::resizeEvent(QResizeEvent*) { layoutForms(); }

}  // namespace quillory
