/*
 * Draws the notch sticky and turns pointer, key and drop input into model calls. Model signals do
 * the reverse: they set targets on a group of tweens, and a tween's change runs layoutChildren,
 * which places the child widgets, and then a repaint. The writing card and the plus are child
 * widgets; the black shape, the other rows and the shrinking text are painted. Layout and painting
 * share shownPhase_, leavingPhase_ and transition_, which runs from 0 to 1 to cross-fade one phase
 * into the next, so phaseChanged sets both phases before it starts that tween.
 */
#include "quicksticky/QuickStickyView.h"

#include "model/space/SpaceIcons.h"
#include "ui/kit/AnimationCurves.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/DroppedItems.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KeyNames.h"
#include "ui/kit/PlayfulText.h"
#include "ui/kit/PressableButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Tween.h"

#include <QAbstractButton>
#include <QAction>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadialGradient>
#include <QRegion>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

using Phase = QuickStickyModel::Phase;

const QString savedWord = QStringLiteral("Saved");

// The label colours of the dark look, whatever the desktop shows.
QColor darkSecondary() {
    // The guard must be a named local, so that it lives until the colour in the return expression
    // has been fetched.
    const Appearance::Drawing dark(true);
    return Appearance::current().secondary();
}
QColor darkTertiary() {
    const Appearance::Drawing dark(true);
    return Appearance::current().tertiary();
}
QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }

// Built on the first call, so no font is made while the program's statics are set up. It has to
// match the font paintSavedRow uses for the name, or the wing would be measured for other text
// than is drawn.
const QFont& savedMeasuringFont() {
    static const QFont font = systemFont(14, QFont::DemiBold);
    return font;
}

// The phases that cast a shadow in paintEvent. The drop zone belongs here but not to the writing
// phases, as its card is painted instead of built from widgets.
bool isExpanded(Phase phase) { return phase == Phase::open || phase == Phase::sending || phase == Phase::dropZone; }
bool isWritingPhase(Phase phase) { return phase == Phase::open || phase == Phase::sending; }

// Text laid into `box` from its left edge, centred vertically, cut with an ellipsis to `maxWidth`;
// answers the width taken.
double paintLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                 double maxWidth) {
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    // The width of `box` plays no part, so callers may pass 0; `maxWidth` sets the limit. Rounding
    // up could pass that limit, hence the min: 57.3 measured with 80 allowed gives 58, while a
    // text cut to 40 answers 40 at most.
    const double width = std::min(std::ceil(metrics.horizontalAdvance(shown)), maxWidth);
    painter.setFont(font);
    painter.setPen(color);
    // One unit more than the measured width, so that rounding does not clip the last glyph.
    painter.drawText(QRectF(box.left(), box.top(), width + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    return width;
}

// The plus of the peek row: a 22-point circle of white at 0.14 with the symbol.
class PlusButton final : public PressableButton {
public:
    explicit PlusButton(QWidget* parent) : PressableButton({0.94}, parent) {
        setFixedSize(22, 22);
        setAccessibleName(QStringLiteral("Write a quick sticky"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.14));
        painter.drawEllipse(rect);
        paintSymbol(painter, rect, QStringLiteral("plus"), 11, Qt::white, QFont::Bold);
    }
    // Limits clicks to the circle. With a radius of 11, the point (1, 1) lies about 14.1 from the
    // centre and misses, though it is inside the square widget.
    bool hitButton(const QPoint& pos) const override {
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return std::hypot(d.x(), d.y()) <= width() / 2.0;
    }
};

// "Ctrl+Return" in the tertiary style, 26 high.
class SaveButton final : public PressableButton {
public:
    explicit SaveButton(QWidget* parent) : PressableButton({0.94}, parent) {
        // Set first, because the tooltip and the width below read it back through text().
        setText(QuickStickyView::saveShortcutText());
        setAccessibleName(QStringLiteral("Save"));
        setToolTip(QStringLiteral("Save (%1)").arg(text()));
        const double width = std::ceil(QFontMetricsF(font12()).horizontalAdvance(text())) + 12;
        setFixedSize(int(width), 26);
        setCursor(Qt::PointingHandCursor);
    }
    // One source for measuring in the constructor and for painting, so the fixed width fits the
    // drawn text.
    static QFont font12() { return systemFont(12, QFont::Medium); }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        painter.setFont(font12());
        painter.setPen(darkTertiary());
        painter.drawText(rect, Qt::AlignCenter, text());
    }
};

// The space picker's label: the target's symbol and name and a chevron on a faint capsule.
class PickerButton final : public QAbstractButton {
public:
    explicit PickerButton(QWidget* parent) : QAbstractButton(parent) {
        setToolTip(QStringLiteral("Choose the space"));
        setCursor(Qt::PointingHandCursor);
    }

    void setSpace(const std::optional<SpaceEntry>& space) {
        space_ = space;
        setAccessibleName(QStringLiteral("Space: ") + (space ? space->name : QString()));
        // The width follows the name, so the size is fixed anew with each space. The picker sits
        // at the left of its bar, so a new width does not move it.
        setFixedSize(naturalSize());
        update();
    }

    QSize naturalSize() const {
        const double name = QFontMetricsF(nameFont()).horizontalAdvance(space_ ? space_->name : QString());
        // The same run of gaps that paintEvent walks through. With a symbol 16 wide, a chevron of
        // 14 and a name of 60 it comes to 10 + 16 + 6 + 60 + 6 + 14 + 10 = 122. Above 220 the
        // width is capped and the name is cut when painted. Change the two places together.
        const double width = 10 + symbolSide(12) + 6 + std::ceil(name) + 6 + symbolSide(11) + 10;
        return QSize(int(std::min(width, 220.0)), 26);
    }
    static QFont nameFont() { return systemFont(14, QFont::Medium); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? (isDown() ? 0.8 : 1) : 0.4);
        const QRectF box = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.08));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const QColor ink = darkSecondary();
        double x = 10;
        const double symbol = symbolSide(12);
        paintSymbol(painter, QRectF(x, 0, symbol, box.height()), QuickStickyView::spaceSymbol(space_), 12, ink);
        x += symbol + 6;
        const double chevron = symbolSide(11);
        // What is left for the name between symbol and chevron. In a box of 122 with sides of 16
        // and 14, x is 32 here and the room is 122 - 10 - 14 - 6 - 32 = 60, the name's own width;
        // in a capped box of 220 it is 158.
        const double room = box.width() - 10 - chevron - 6 - x;
        paintLine(painter, QRectF(x, 0, room, box.height()), space_ ? space_->name : QString(), nameFont(), ink, room);
        paintSymbol(painter, QRectF(box.width() - 10 - chevron, 0, chevron, box.height()), QStringLiteral("chevron.down"),
                    11, ink, QFont::Medium);
    }

private:
    std::optional<SpaceEntry> space_;
};

}  // namespace

// MARK: Sizes

double QuickStickyView::savedWidth(double notchWidth, const std::optional<SpaceEntry>& savedSpace) {
    const QString label = savedSpace ? savedSpace->name : savedWord;
    const double measured = std::ceil(QFontMetricsF(savedMeasuringFont()).horizontalAdvance(label));
    // Both wings get the width the left label needs, which keeps the notch in the middle. The word
    // on the right wing is not measured: it gets what the name or the minimum extra width
    // provides.
    const double wing = std::min(measured, savedWingCap) + savedWingMargin;
    return notchWidth + std::max(2 * wing, savedMinimumExtra);
}

// The resting size of a phase, which animateShape hands to the tweens as their target. There is no
// default case, so a compiler can warn when a new phase is left out.
QSizeF QuickStickyView::panelSize(Phase phase, QSizeF notch, bool canSave, bool isDropTargeted,
                                  const std::optional<SpaceEntry>& savedSpace) {
    const double w = notch.width();
    const double h = notch.height();
    switch (phase) {
    // An idle panel is as wide as the notch until there is text to save; then it widens to make
    // room for the dot.
    case Phase::idle: return {canSave ? w + idleExtra : w, h};
    case Phase::peek: return {w + peekExtra, h};
    case Phase::open:
    case Phase::sending: return {openWidth, openHeight};
    case Phase::saved: return {savedWidth(w, savedSpace), h};
    case Phase::dropZone:
        // A notch of 200 by 32 gives 320 by 112, and 336 by 120 while a drag is over it. A notch
        // of 150 would give 270, so the floor of 300 applies.
        return {std::max(w + 120, 300.0) + (isDropTargeted ? 16 : 0), h + 80 + (isDropTargeted ? 8 : 0)};
    }
    return {w, h};
}

double QuickStickyView::bottomRadius(Phase phase) {
    switch (phase) {
    case Phase::idle: return 10;
    case Phase::peek: return 14;
    case Phase::open:
    case Phase::sending: return 32;
    case Phase::saved: return 14;
    case Phase::dropZone: return 28;
    }
    return 10;
}

// The outline has square top corners, flush with the upper edge, and bends at the bottom two.
QPainterPath QuickStickyView::panelShape(QSizeF size, double radius) {
    const double w = size.width();
    const double h = size.height();
    // Size and radius are animated separately, so the radius may be too large for the shape of the
    // moment: at a height of 40 a radius of 28 is cut to 20. Without the clamp the two bends could
    // overlap.
    const double r = std::clamp(radius, 0.0, std::min(w, h) / 2);
    // The platform's continuous corners start the bend earlier than a circular arc; a cubic with
    // its handles pulled in past the circle's 0.552 reads the same at these sizes.
    const double k = 0.36;
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, h - r);
    path.cubicTo(w, h - r * k, w - r * k, h, w - r, h);
    path.lineTo(r, h);
    path.cubicTo(r * k, h, 0, h - r * k, 0, h - r);
    path.closeSubpath();
    return path;
}

QString QuickStickyView::spaceSymbol(const std::optional<SpaceEntry>& space) {
    return space ? shownSpaceIcon(space->icon) : defaultSpaceIcon();
}

// This is the text shown on the button; the keystroke itself is caught in handleEditorKey.
QString QuickStickyView::saveShortcutText() { return shortcutText("Ctrl+Return"); }

// MARK: Building

QuickStickyView::QuickStickyView(QuickStickyModel& model, QSizeF notchSize, QWidget* parent)
    : QWidget(parent),
      model_(model),
      notch_(notchSize),
      shownPhase_(model.phase()),
      leavingPhase_(model.phase()),
      width_(new Tween(0, this)),
      height_(new Tween(0, this)),
      radius_(new Tween(bottomRadius(model.phase()), this)),
      transition_(new Tween(1, this)),
      sending_(new Tween(model.phase() == Phase::sending ? 1 : 0, this)),
      idleDot_(new Tween(model.canSave() ? 1 : 0, this)),
      targeted_(new Tween(model.isDropTargeted() ? 1 : 0, this)),
      savedBounce_(new Tween(1, this)),
      badgeBounce_(new Tween(1, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    setMouseTracking(true);
    {
        const Appearance::Drawing dark(true);
        setPalette(Appearance::current().palette());
    }
    // The width and height tweens start at 0 and jump to the real size here, before they are
    // connected further down. The connected slot runs layoutChildren, which needs children that do
    // not exist yet.
    const QSizeF size = panelSize(shownPhase_, notch_, model.canSave(), model.isDropTargeted(), model.savedSpace());
    width_->jumpTo(size.width());
    height_->jumpTo(size.height());

    openContent_ = new QWidget(this);
    // layoutChildren casts this effect, and the one on the plus, without a check, so both widgets
    // must keep an opacity effect.
    openContent_->setGraphicsEffect(new QGraphicsOpacityEffect(openContent_));

    editor_ = new QPlainTextEdit(openContent_);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Drags over the editor pass on to the view, whose handlers ask the model whether files are
    // welcome.
    editor_->setAcceptDrops(false);
    editor_->setFont(systemFont(16));
    editor_->setAccessibleName(QStringLiteral("Quick sticky"));
    // The placeholder is inset by the same 5 in layoutChildren, so that it lies where the first
    // typed line will be.
    editor_->document()->setDocumentMargin(5);
    editor_->viewport()->setAutoFillBackground(false);
    QPalette ink = editor_->palette();
    // A see-through base lets the black shape painted by the view show behind the text.
    ink.setColor(QPalette::Base, Qt::transparent);
    ink.setColor(QPalette::Text, Qt::white);
    editor_->setPalette(ink);
    // Filled before textChanged is connected, so the first text is not sent back to the model.
    editor_->setPlainText(model_.text());
    editor_->installEventFilter(this);

    placeholder_ = new PlayfulText({{QStringLiteral("Write a thought…"), QStringLiteral("Jot it down before it’s gone"),
                                     QStringLiteral("Quick, before you forget"), QStringLiteral("Any thought counts")},
                                    systemFont(16), darkSecondary(), Qt::AlignLeft, 4.2, true},
                                   openContent_);
    // A click on the placeholder has to reach the editor underneath it.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* picker = new PickerButton(openContent_);
    // The member has a base type, since PickerButton is private to this source file;
    // updateChildren casts it back, so nothing else may be stored here.
    picker_ = picker;
    connect(picker, &QAbstractButton::clicked, this, &QuickStickyView::openSpaceMenu);
    auto* save = new SaveButton(openContent_);
    saveButton_ = save;
    save->setAction([this] { model_.send(); });

    auto* plus = new PlusButton(this);
    plusButton_ = plus;
    plus->setGraphicsEffect(new QGraphicsOpacityEffect(plus));
    plus->setAction([this] { model_.open(); });

    // When several tweens move at once, the layout runs for each change, while Qt merges the
    // update() calls into fewer repaints.
    for (Tween* tween : {width_, height_, radius_, transition_, sending_, idleDot_, targeted_, savedBounce_, badgeBounce_})
        connect(tween, &Tween::valueChanged, this, [this] {
            layoutChildren();
            update();
        });

    connect(&model_, &QuickStickyModel::phaseChanged, this, &QuickStickyView::phaseChanged);
    connect(&model_, &QuickStickyModel::textChanged, this, [this](const QString& text) {
        // Typing comes back here through the model with the text the editor already holds. Setting
        // it again would move the cursor to the start and clear the undo history.
        if (editor_->toPlainText() != text) editor_->setPlainText(text);
        // The idle dot and the wider idle shape come and go together; at once under reduced motion.
        idleDot_->moveTo(model_.canSave() ? 1 : 0, appFade, !reduceMotion());
        animateShape(appFade, !reduceMotion());
        updateChildren();
    });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] { model_.setText(editor_->toPlainText()); });
    connect(&model_, &QuickStickyModel::isDropTargetedChanged, this, [this](bool targeted) {
        const Animation motion = reduceMotion() ? Animation::easeOut(0.12) : Animation::spring(0.35, 0.7);
        targeted_->animateTo(targeted ? 1 : 0, motion);
        animateShape(motion);
        // Bounces when the drag comes over the shape and again when it leaves.
        bounce(badgeBounce_);
    });
    // Refreshes content but does not start a change of shape. A new saved space therefore affects
    // the width at the next animateShape, so the model has to set it before entering the saved
    // phase.
    const auto refreshed = [this] {
        updateChildren();
        update();
    };
    // These four signals take no arguments and so share one pointer type, which the list needs;
    // didAddFilesChanged carries a bool and is connected separately.
    for (auto signal : {&QuickStickyModel::spacesChanged, &QuickStickyModel::spaceIDChanged,
                        &QuickStickyModel::activeSpaceIDChanged, &QuickStickyModel::savedSpaceChanged})
        connect(&model_, signal, this, refreshed);
    connect(&model_, &QuickStickyModel::didAddFilesChanged, this, refreshed);

    updateChildren();
    layoutChildren();
}

QuickStickyView::~QuickStickyView() {
    // The menu lives on its own; a menu still open must not call back into a view that is gone.
    if (menu_) {
        menu_->disconnect(this);
        delete menu_;
    }
}

void QuickStickyView::bounce(Tween* tween) {
    // The tween then stays at its resting value of 1, where bounceScale gives the normal size.
    if (reduceMotion()) return;
    tween->jumpTo(0);
    tween->animateTo(1, Animation::easeOut(bounceDuration));
}

// Both ends give a scale of 1, so a tween at rest leaves the symbol alone. A value of 0.25 gives
// about 1.14, and 0.5 gives 1.2.
double QuickStickyView::bounceScale(const Tween* tween) {
    // Up and back once: a fifth larger at the top.
    return 1 + 0.2 * std::sin(M_PI * std::clamp(tween->value(), 0.0, 1.0));
}

bool QuickStickyView::reduceMotion() const { return Appearance::current().reduceMotion(); }

Animation QuickStickyView::phaseAnimation() const {
    // Reduced motion still cross-fades, but with a short ease in place of the spring.
    return reduceMotion() ? Animation::easeOut(0.15) : Animation::spring(0.45, 0.8);
}

// Follows the keyboard focus, not the phase.
bool QuickStickyView::isWriting() const { return editor_->hasFocus(); }

// MARK: Geometry

QRectF QuickStickyView::shapeRect() const {
    // The shape as it is at this moment, centred in the widget and hanging from its top edge.
    // Painting and the drop checks use it, so a drag is tested against what is on screen.
    return QRectF((width() - width_->value()) / 2, 0, width_->value(), height_->value());
}

QRectF QuickStickyView::targetShapeRect() const {
    // Reads the tweens' targets, so it gives the resting place while the shape is still moving.
    return QRectF((width() - width_->target()) / 2, 0, width_->target(), height_->target());
}

double QuickStickyView::displayedRadius() const { return radius_->value(); }

QRectF QuickStickyView::openContentRect() const {
    // Built from the final size of the open card, not the animated one, so the text does not wrap
    // anew while the shape grows; the mask in layoutChildren hides what lies outside. With a notch
    // 32 high the content starts at 36.
    const QRectF card((width() - openWidth) / 2, 0, openWidth, openHeight);
    return card.adjusted(16, notch_.height() + 4, -16, -14);
}

QRectF QuickStickyView::editorAreaRect() const {
    const QRectF content = openContentRect();
    // Leaves 26 for the row with the picker and the save button and 8 for the gap above it.
    // layoutChildren puts that row at the bottom of this area plus the same 8.
    return QRectF(content.left(), content.top(), content.width(), content.height() - 26 - 8);
}

void QuickStickyView::animateShape(const Animation& animation, bool animated) {
    // Reads shownPhase_, so a new phase has to be stored there before this is called.
    const QSizeF size =
        panelSize(shownPhase_, notch_, model_.canSave(), model_.isDropTargeted(), model_.savedSpace());
    width_->moveTo(size.width(), animation, animated);
    height_->moveTo(size.height(), animation, animated);
    radius_->moveTo(bottomRadius(shownPhase_), animation, animated);
}

void QuickStickyView::phaseChanged(Phase phase) {
    if (phase == shownPhase_) return;
    // One leaving phase is remembered. If the pointer causes idle to peek and the sticky opens
    // halfway through, peek fades out from full strength and the rest of idle disappears at once.
    leavingPhase_ = shownPhase_;
    shownPhase_ = phase;
    const Animation motion = phaseAnimation();
    transition_->jumpTo(0);
    transition_->animateTo(1, motion);
    animateShape(motion);
    // No motion of its own is needed, because the fading of the idle phase is multiplied into the
    // dot when it is painted.
    idleDot_->jumpTo(model_.canSave() ? 1 : 0);

    if (phase == Phase::sending) {
        // The text shrinks into the notch as a picture; the editor itself stays put.
        const QRect area = editorAreaRect().translated(-openContent_->pos()).toAlignedRect();
        // Must come before updateChildren, which hides the editor in this phase; a later picture
        // would lack the text. The area is given in the coordinates of openContent_, as that is
        // the widget grabbed.
        sentText_ = openContent_->grab(area);
        sending_->jumpTo(0);
        sending_->animateTo(1, motion);
    } else {
        // Drops the picture as soon as another phase begins, so paintShrinkingText has nothing
        // left to draw.
        sending_->jumpTo(0);
        sentText_ = QPixmap();
    }
    if (phase == Phase::saved) {
        ++arrivals_;
        bounce(savedBounce_);
    }

    if (phase == Phase::open) {
        openContent_->show();
        editor_->setFocus(Qt::OtherFocusReason);
        // Text kept from before can be continued at its end.
        editor_->moveCursor(QTextCursor::End);
    } else if (editor_->hasFocus()) {
        // In the other phases the editor must not go on receiving keys.
        editor_->clearFocus();
    }
    updateChildren();
    layoutChildren();
    update();
}

void QuickStickyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void QuickStickyView::updateChildren() {
    const std::optional<SpaceEntry> target = model_.targetSpace();
    auto* picker = static_cast<PickerButton*>(picker_);
    picker->setSpace(target);
    picker->setVisible(target.has_value());
    // With a single space there is nothing to choose; the picker still shows its name, but dimmed.
    picker->setEnabled(model_.spaces().size() >= 2);
    const bool sending = shownPhase_ == Phase::sending;
    // While sending, the shrinking picture stands in for the editor.
    editor_->setVisible(!sending);
    // Tests the raw text, not canSave(), so a lone blank already hides the placeholder though it
    // cannot be saved.
    placeholder_->setVisible(!sending && model_.text().isEmpty());
}

void QuickStickyView::layoutChildren() {
    const double t = transition_->value();
    const QRectF shape = shapeRect();
    const QPainterPath clip = panelShape(shape.size(), radius_->value()).translated(shape.topLeft());
    // The listener gets the outline in the view's coordinates on each run, even when the shape has
    // not changed.
    if (onShapeChange) onShapeChange(clip);

    // The writing card: in while open or sending, out when leaving them.
    double presence = 0;
    // Going from open to sending keeps the card at 1, as both are writing phases, so it does not
    // blink. At a transition of 0.3, peek to open gives 0.3 and open to idle gives 0.7.
    if (isWritingPhase(shownPhase_)) presence = isWritingPhase(leavingPhase_) ? 1 : t;
    else if (isWritingPhase(leavingPhase_)) presence = 1 - t;
    // A faded card is really hidden, since a transparent one would still take clicks.
    openContent_->setVisible(presence > 0.001);
    // isVisible() also requires the view itself to be shown, so the card is placed in a run after
    // that.
    if (openContent_->isVisible()) {
        // The card slides down into place while fading in: at a presence of 0.25 it sits 6 above
        // its resting position.
        const double lift = reduceMotion() ? 0 : -8 * (1 - presence);
        const QRectF content = openContentRect().translated(0, lift);
        openContent_->setGeometry(content.toAlignedRect());
        static_cast<QGraphicsOpacityEffect*>(openContent_->graphicsEffect())->setOpacity(presence);
        // An enabled effect draws the card through an offscreen picture; at full presence that is
        // no longer needed and the widgets paint directly.
        openContent_->graphicsEffect()->setEnabled(presence < 0.999);
        // The clip set in paintEvent does not reach child widgets, so the card gets a mask of its
        // own, moved from the view's coordinates to the card's.
        openContent_->setMask(QRegion(clip.translated(-content.topLeft()).toFillPolygon().toPolygon()));

        // Relative to the content without its lift, because the children move along with
        // openContent_.
        const QRectF area = editorAreaRect().translated(-openContentRect().topLeft());
        editor_->setGeometry(area.toAlignedRect());
        placeholder_->setGeometry(QRectF(area.left() + 5, area.top() + 5, area.width() - 10, 24).toAlignedRect());
        const double barTop = area.bottom() + 8;
        picker_->move(0, int(barTop));
        saveButton_->move(int(area.width() - saveButton_->width()), int(barTop));
    }

    // The plus of the peek row, on the right wing.
    double plusPresence = 0;
    // The same rule as for the card: full while peek stays, rising when it arrives, falling when
    // it leaves.
    if (shownPhase_ == Phase::peek) plusPresence = leavingPhase_ == Phase::peek ? 1 : t;
    else if (leavingPhase_ == Phase::peek) plusPresence = 1 - t;
    plusButton_->setVisible(plusPresence > 0.001);
    if (plusButton_->isVisible()) {
        // The resting peek row, not the moving shape, so the plus fades in place instead of
        // travelling with the edge.
        const QRectF peek = QRectF((width() - notch_.width() - peekExtra) / 2, 0, notch_.width() + peekExtra,
                                   notch_.height());
        plusButton_->move(int(std::round(peek.right() - 14 - 22)), int(std::round((notch_.height() - 22) / 2)));
        static_cast<QGraphicsOpacityEffect*>(plusButton_->graphicsEffect())->setOpacity(plusPresence);
        // A plus that is fading out must not open the sticky.
        plusButton_->setEnabled(shownPhase_ == Phase::peek);
    }
}

// MARK: Keys and the menu

bool QuickStickyView::eventFilter(QObject* watched, QEvent* event) {
    // Answering true keeps the key from the editor, so a shortcut leaves no trace in the text.
    if (watched == editor_ && event->type() == QEvent::KeyPress && handleEditorKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool QuickStickyView::handleEditorKey(QKeyEvent* event) {
    const bool command = event->modifiers().testFlag(Qt::ControlModifier);
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        model_.collapse();
        return true;
    }
    // Return and the keypad's Enter both send with Control held; without it they fall through and
    // the editor starts a new line.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && command) {
        model_.send();
        return true;
    }
    if (command && key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Ctrl+3 becomes chooseSpace(3). Ctrl+0 is taken too and passes 0, and a digit may exceed
        // the number of spaces, so chooseSpace has to cope with numbers outside its list.
        model_.chooseSpace(key - Qt::Key_0);
        return true;
    }
    return false;
}

void QuickStickyView::openSpaceMenu() {
    if (model_.spaces().size() < 2) return;
    // A menu from an earlier click is cut off first, so that its closing is not reported as the
    // end of the new menu's tracking. It is deleted later, as it may still be handling an event.
    if (menu_) {
        menu_->disconnect(this);
        menu_->deleteLater();
    }
    menu_ = new QMenu;
    // The menu deletes itself on closing, so the checks of menu_ here and in the destructor rely
    // on the pointer turning null with it.
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    {
        const Appearance::Drawing dark(true);
        menu_->setPalette(Appearance::current().palette());
    }
    const std::optional<SpaceEntry> target = model_.targetSpace();
    const QList<SpaceEntry> spaces = model_.spaces();
    for (qsizetype i = 0; i < spaces.size(); ++i) {
        const SpaceEntry& space = spaces[i];
        const bool chosen = target && target->id == space.id;
        const QString symbol = chosen ? QStringLiteral("checkmark") : spaceSymbol(space);
        QAction* row = menu_->addAction(symbolIcon(symbol, Qt::white), space.name);
        row->setProperty("symbolName", symbol);
        // The first nine rows show a digit: row 0 gets Ctrl+1, which matches chooseSpace counting
        // from 1. Later rows have none.
        if (i < 9) row->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + i))));
        // Keeps the shortcut within the menu; while the editor has the focus, handleEditorKey
        // deals with the digits.
        row->setShortcutContext(Qt::WidgetShortcut);
        // Captures the id by value, not the row number, so the choice stays right if the list of
        // spaces changes while the menu is open.
        connect(row, &QAction::triggered, this, [this, id = space.id] {
            model_.setSpaceID(id);
            model_.setPicking(false);
        });
    }
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // Looked up when the signal comes, so the callback may be set or cleared after the menu
        // was built.
        if (onMenuTracking) onMenuTracking(true);
    });
    connect(menu_, &QMenu::aboutToHide, this, [this] {
        if (onMenuTracking) onMenuTracking(false);
    });
    // popup() returns at once, unlike exec(); the choice and the closing arrive through the
    // signals connected above.
    menu_->popup(picker_->mapToGlobal(QPoint(0, picker_->height() + 4)));
}

// MARK: Drops

bool QuickStickyView::handleDrop(const QMimeData& data) {
    // Asked again although the drag was accepted on entering, because the phase may have changed
    // since then.
    if (!model_.acceptsFiles() || !canLoadDroppedItems(data)) return false;
    // A timed step still waiting could otherwise change the phase before the files reach the
    // model.
    model_.cancelPending();
    // Marks the gap between the drop and the queued receiveFiles below.
    model_.isReceivingDrop = true;
    // The data lives only as long as the drop, so the files are taken now; the model hears of
    // them on the next turn, as the drop has answered by then. Held by the model: a view made
    // anew meanwhile must not lose them.
    const QList<QUrl> files = droppedFileURLs(data);
    // The model is the context object, so the call is discarded if the model is destroyed first;
    // the list travels by value.
    QMetaObject::invokeMethod(&model_, [model = &model_, files] { model->receiveFiles(files); }, Qt::QueuedConnection);
    return true;
}

void QuickStickyView::dragEnterEvent(QDragEnterEvent* event) {
    if (!model_.acceptsFiles() || !canLoadDroppedItems(*event->mimeData())) {
        event->ignore();
        return;
    }
    // Taken anywhere on the panel, so that moves reach the view; only the shape is a target.
    event->acceptProposedAction();
    const bool over = shapeRect().contains(event->position());
    // The setter is called on a change alone, so steady movement does not repeat it.
    if (over != model_.isDropTargeted()) model_.setDropTargeted(over);
}

void QuickStickyView::dragMoveEvent(QDragMoveEvent* event) {
    const bool over = model_.acceptsFiles() && shapeRect().contains(event->position());
    if (over != model_.isDropTargeted()) model_.setDropTargeted(over);
    // Ignoring a move outside the shape refuses a drop at that spot; further moves still arrive,
    // as the enter event was accepted.
    if (over) event->acceptProposedAction();
    else event->ignore();
}

void QuickStickyView::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    if (model_.isDropTargeted()) model_.setDropTargeted(false);
}

void QuickStickyView::dropEvent(QDropEvent* event) {
    if (shapeRect().contains(event->position()) && handleDrop(*event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    // Reached when the drop falls outside the shape or is refused. No leave event follows a drop,
    // so the highlight has to be cleared here.
    event->ignore();
    if (model_.isDropTargeted()) model_.setDropTargeted(false);
}

// MARK: Painting

void QuickStickyView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = shapeRect();
    if (shape.isEmpty()) return;
    const double t = transition_->value();

    double shadow = 0;
    // Stays at full strength between two expanded phases, so the shadow does not flicker from open
    // to sending.
    if (isExpanded(shownPhase_)) shadow += isExpanded(leavingPhase_) ? 1 : t;
    else if (isExpanded(leavingPhase_)) shadow += 1 - t;
    // Painted before the clip is set, because the shadow lies outside the shape.
    if (shadow > 0.001)
        paintSoftShadow(painter, shape, radius_->value(), QColor::fromRgbF(0, 0, 0, float(0.45 * shadow)), 30,
                        QPointF(0, 14));

    const QPainterPath path = panelShape(shape.size(), radius_->value()).translated(shape.topLeft());
    painter.fillPath(path, Qt::black);
    painter.setClipPath(path);
    // The leaving phase goes underneath and the arriving one over it. At a transition of 0.3 they
    // are painted at 0.7 and 0.3.
    if (leavingPhase_ != shownPhase_ && t < 1) paintPhase(painter, leavingPhase_, 1 - t);
    // Both phases are equal until the first change, and then the phase is shown in full whatever
    // the transition says.
    paintPhase(painter, shownPhase_, leavingPhase_ == shownPhase_ ? 1 : t);
    if (shownPhase_ == Phase::sending) paintShrinkingText(painter);
}

void QuickStickyView::paintPhase(QPainter& painter, Phase phase, double presence) {
    if (presence <= 0.001) return;
    switch (phase) {
    case Phase::idle: paintIdleDot(painter, presence * idleDot_->value()); break;
    case Phase::peek: paintPeekRow(painter, presence); break;
    case Phase::saved: paintSavedRow(painter, presence); break;
    case Phase::dropZone: paintDropCard(painter, presence); break;
    case Phase::open:
    case Phase::sending: break;  // child widgets
    }
}

void QuickStickyView::paintIdleDot(QPainter& painter, double presence) {
    if (presence <= 0.001) return;
    const QRectF row((width() - notch_.width() - idleExtra) / 2, 0, notch_.width() + idleExtra, notch_.height());
    // The margin of 14 plus the dot's radius of 4 puts the centre 18 in from the right edge of the
    // widened idle row.
    const QPointF centre(row.right() - 14 - 4, row.center().y());
    painter.save();
    painter.setOpacity(presence);
    painter.translate(centre);
    // Grows with the fade: 0.8 of the size at half presence.
    painter.scale(0.6 + 0.4 * presence, 0.6 + 0.4 * presence);
    const QColor accent = appAccentDark();
    // The glow reaches out to 8 and the dot to 4, so the stop at 0.5 lies on the dot's edge and
    // the fade begins there.
    QRadialGradient glow(QPointF(0, 0), 8);
    glow.setColorAt(0.5, withOpacity(accent, 0.8));
    glow.setColorAt(1, withOpacity(accent, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(0, 0), 8, 8);
    painter.setBrush(accent);
    painter.drawEllipse(QPointF(0, 0), 4, 4);
    painter.restore();
}

void QuickStickyView::paintPeekRow(QPainter& painter, double presence) {
    const QRectF row((width() - notch_.width() - peekExtra) / 2, 0, notch_.width() + peekExtra, notch_.height());
    const double side = symbolSide(14);
    const QRectF symbol(row.left() + 14, row.top(), side, row.height());
    painter.save();
    painter.setOpacity(presence);
    const double scale = 0.6 + 0.4 * presence;
    // Moving to the centre, scaling and moving back makes the symbol grow about its own centre
    // instead of the view's corner.
    painter.translate(symbol.center());
    painter.scale(scale, scale);
    painter.translate(-symbol.center());
    paintSymbol(painter, symbol, spaceSymbol(model_.targetSpace()), 14, white(0.85));
    painter.restore();
}

void QuickStickyView::paintSavedRow(QPainter& painter, double presence) {
    // The same sum that panelSize uses, so the row fits the shape once it has come to rest.
    const double width = savedWidth(notch_.width(), model_.savedSpace());
    const QRectF row((this->width() - width) / 2, 0, width, notch_.height());
    const double wing = (width - notch_.width()) / 2;
    painter.save();
    painter.setOpacity(presence);
    // Left wing: the space's symbol and name.
    const double side = symbolSide(14);
    double x = row.left() + 14;
    const QRectF symbol(x, 0, side, row.height());
    // An inner save, so that the bounce scales the symbol and not the name beside it.
    painter.save();
    const double grow = bounceScale(savedBounce_);
    painter.translate(symbol.center());
    painter.scale(grow, grow);
    painter.translate(-symbol.center());
    paintSymbol(painter, symbol, spaceSymbol(model_.savedSpace()), 14, Qt::white);
    painter.restore();
    x += side + 7;
    // Without a space the left wing shows the same word that savedWidth measured for it.
    const QString name = model_.savedSpace() ? model_.savedSpace()->name : savedWord;
    // The name gets what the wing has left. With a wing of 120 and a symbol 18 wide, x is 14 + 18
    // + 7 = 39 into the row, which leaves 81.
    paintLine(painter, QRectF(x, 0, 0, row.height()), name, systemFont(14, QFont::DemiBold), Qt::white,
              std::max(0.0, row.left() + wing - x));
    // Right wing: "Saved" or "Added" and the checkmark, against the right edge.
    const QString word = model_.didAddFiles() ? QStringLiteral("Added") : savedWord;
    const QFont font = systemFont(14);
    const double check = symbolSide(11);
    const double wordWidth = std::ceil(QFontMetricsF(font).horizontalAdvance(word));
    // This wing is laid out from right to left: the checkmark, a gap of 5, then the word.
    const double right = row.right() - 14;
    paintSymbol(painter, QRectF(right - check, 0, check, row.height()), QStringLiteral("checkmark"), 11,
                appAccentDark(), QFont::Bold);
    paintLine(painter, QRectF(right - check - 5 - wordWidth, 0, 0, row.height()), word, font, darkSecondary(),
              wordWidth);
    painter.restore();
}

void QuickStickyView::paintDropCard(QPainter& painter, double presence) {
    const QRectF shape = shapeRect();
    const double lift = reduceMotion() ? 0 : -8 * (1 - presence);
    // Follows the moving shape, unlike the rows above, so the card grows together with the panel.
    const QRectF card = shape.adjusted(12, notch_.height() + 4, -12, -12).translated(0, lift);
    // Early in the growth the insets can use up the whole shape: with a notch 32 high they take 36
    // above and 12 below, so nothing fits until the height passes 48.
    if (card.width() <= 0 || card.height() <= 0) return;
    // The value sets opacities and a spring may run past its ends, so it is kept between 0 and 1.
    const double targeted = std::clamp(targeted_->value(), 0.0, 1.0);
    const QColor accent = appAccentDark();
    painter.save();
    painter.setOpacity(presence);

    // Inset by half the line width of 1.5, so the stroke stays inside the card.
    const QPainterPath outline = continuousRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), 16);
    painter.fillPath(continuousRoundedRect(card, 16), withOpacity(accent, 0.16 * targeted));
    QPen dashed(white(0.28 * (1 - targeted)), 1.5, Qt::CustomDashLine);
    // Qt counts dashes in line widths, so the division gives dashes of 5 and gaps of 4. The dashed
    // line fades out as the solid one fades in.
    dashed.setDashPattern({5 / 1.5, 4 / 1.5});
    painter.strokePath(outline, dashed);
    painter.strokePath(outline, QPen(withOpacity(accent, targeted), 1.5));

    // The arrow badge.
    const QRectF badge(card.left() + 12, card.center().y() - 14, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.1 * (1 - targeted)));
    painter.drawEllipse(badge);
    painter.setBrush(withOpacity(accent, targeted));
    painter.drawEllipse(badge);
    const bool isTargeted = model_.isDropTargeted();
    painter.save();
    const double grow = bounceScale(badgeBounce_);
    painter.translate(badge.center());
    painter.scale(grow, grow);
    painter.translate(-badge.center());
    // The arrow's colour switches at once with the model, while the circle behind it fades with
    // the tween.
    paintSymbol(painter, badge, QStringLiteral("arrow.down"), 12, isTargeted ? Qt::black : Qt::white, QFont::Bold);
    painter.restore();

    // The headline, cross-fading, and the target line under it.
    const QFont headline = systemFont(14, QFont::Medium);
    const QFont small = systemFont(12);
    const double lineHeight = QFontMetricsF(headline).height();
    const double smallHeight = QFontMetricsF(small).height();
    // Centres the two lines as one block. Heights of 17 and 15 with the gap of 2 make 34, so
    // around a centre of 70 the headline starts at 53.
    const double top = card.center().y() - (lineHeight + 2 + smallHeight) / 2;
    const double left = badge.right() + 12;
    const double room = card.right() - 12 - left;
    // setOpacity replaces the value instead of multiplying it, so the card's own presence has to
    // be carried into both headlines and put back afterwards.
    const double base = painter.opacity();
    painter.setOpacity(base * (1 - targeted));
    paintLine(painter, QRectF(left, top, 0, lineHeight), QStringLiteral("Drop here to add"), headline, Qt::white, room);
    painter.setOpacity(base * targeted);
    paintLine(painter, QRectF(left, top, 0, lineHeight), QStringLiteral("Let go to add"), headline, Qt::white, room);
    painter.setOpacity(base);

    const QColor secondary = darkSecondary();
    const double y = top + lineHeight + 2;
    double x = left;
    // paintLine answers the width it used, which moves x on to the symbol; the name then gets the
    // room that remains.
    x += paintLine(painter, QRectF(x, y, 0, smallHeight), QStringLiteral("to"), small, secondary, room) + 5;
    const double side = symbolSide(12);
    const std::optional<SpaceEntry> target = model_.targetSpace();
    paintSymbol(painter, QRectF(x, y, side, smallHeight), spaceSymbol(target), 12, secondary);
    x += side + 5;
    paintLine(painter, QRectF(x, y, 0, smallHeight), target ? target->name : QStringLiteral("the open space"), small,
              secondary, std::max(0.0, card.right() - 12 - x));
    painter.restore();
}

void QuickStickyView::paintShrinkingText(QPainter& painter) {
    if (sentText_.isNull()) return;
    // At 0.5 the picture is at 0.6 of its size, half faded and 30 higher; at 1 it is at 0.2,
    // invisible and 60 higher. If the spring runs past 1, the opacity stays 0, so the overshoot
    // does not show.
    const double s = std::clamp(sending_->value(), 0.0, 1.5);
    const QRectF area = editorAreaRect();
    const double scale = 1 - 0.8 * s;
    painter.save();
    painter.setOpacity(std::clamp(1 - s, 0.0, 1.0));
    // Scaling about the middle of the top edge draws the text towards the notch.
    const QPointF anchor(area.center().x(), area.top());
    painter.translate(anchor.x(), anchor.y() - 60 * s);
    painter.scale(scale, scale);
    painter.translate(-anchor);
    // The source is given in the picture's own pixels and the target in the view's units, so a
    // picture taken on a high-density screen still fits the area.
    painter.drawPixmap(area, sentText_, QRectF(sentText_.rect()));
    painter.restore();
}

}  // namespace quillory
