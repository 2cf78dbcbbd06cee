/*
 * Draws the title line under a card and lays a text field over it while the title is being
 * renamed. The InlineTitleEdit holds the state of the rename, and its signals drive the rest: one
 * opens and closes the field, another redraws it and runs the spinner while a save is under way.
 * Sizes are constants in screen points, multiplied by unit() to stay the same on screen at any
 * zoom. The bounds depend on the zoom, the fields, the open field and the failure text, so changes
 * to these announce a geometry change.
 */
#include "canvas/cards/SpaceCardCaption.h"

#include "canvas/SpaceLiveZoom.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/KeyClaims.h"
#include "ui/kit/KitClock.h"
#include "ui/kit/ProgressSpinner.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace quillory {

namespace {

constexpr double failureFontSize = 11;
constexpr double failurePadding = 6;
// From the bottom of the caption's control to the bottom of the failure box; a longer message
// therefore grows upward.
constexpr double failureDrop = 36;
constexpr double spinnerGap = 6;

// Pass 1 to measure in screen points, or unit() to get the size used in canvas points.
QFont captionFont(double unit) { return systemFont(SpaceCardCaption::fontSize * unit, QFont::Medium); }

}  // namespace

// The rename field: one line of plain text; Return commits, Escape cancels (and is always
// handled here), losing the focus to something else in the window commits.
class SpaceCardCaption::Editor : public QGraphicsTextItem {
public:
    explicit Editor(SpaceCardCaption& caption) : QGraphicsTextItem(&caption), caption_(caption) {
        setTextInteractionFlags(Qt::TextEditorInteraction);
        // Without its own margin the text starts exactly at the padding that layoutEditor and
        // paint both use.
        document()->setDocumentMargin(0);
        connect(document(), &QTextDocument::contentsChanged, this,
                [this] { caption_.edit_->setDraft(toPlainText()); });
    }

protected:
    bool sceneEvent(QEvent* event) override {
        return claimPlainEscape(event) || QGraphicsTextItem::sceneEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        // Return ends here, so it never types a line break. It and Escape are matched before the
        // saving check and reach the edit even during a save.
        case Qt::Key_Enter: caption_.edit_->commit(); return;
        case Qt::Key_Escape: caption_.edit_->cancel(); return;
        default: break;
        }
        if (caption_.edit_->isSaving()) return;  // the text cannot change under a running rename
        QGraphicsTextItem::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QGraphicsTextItem::focusOutEvent(event);
        // Another window or a popup takes the focus only for a while, so the draft stays open and
        // uncommitted.
        if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
        caption_.edit_->commit();
    }

private:
    SpaceCardCaption& caption_;
};

SpaceCardCaption::SpaceCardCaption(SpaceLiveZoom& zoom, QGraphicsItem* parent)
    : QGraphicsObject(parent), zoom_(zoom), edit_(new InlineTitleEdit(this)) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::IBeamCursor);
    setToolTip(tr("Rename image"));
    connect(&zoom_, &SpaceLiveZoom::scaleChanged, this, [this] {
        prepareGeometryChange();
        layoutEditor();
    });
    connect(edit_, &InlineTitleEdit::editingChanged, this, &SpaceCardCaption::editingChanged);
    connect(edit_, &InlineTitleEdit::changed, this, [this] {
        prepareGeometryChange();
        // The spinner turns on the kit's frames while a rename runs.
        if (edit_->isSaving() && !spinning_) {
            // The clock is remembered so that the release goes to the one that was held. A set
            // spinning_ also keeps repeated change signals from holding it twice.
            spinning_ = &KitClock::current();
            spinning_->holdFrames();
            connect(spinning_, &KitClock::frame, this, [this] { update(); });
        } else if (!edit_->isSaving() && spinning_) {
            disconnect(spinning_, &KitClock::frame, this, nullptr);
            std::exchange(spinning_, nullptr)->releaseFrames();
        }
        if (editor_) {
            editor_->setDefaultTextColor(light_ ? QColor(0, 0, 0, edit_->isSaving() ? 110 : 200)
                                                : QColor(255, 255, 255, edit_->isSaving() ? 120 : 220));
            layoutEditor();
        }
        update();
    });
    connect(edit_, &InlineTitleEdit::focusRequested, this, [this] {
        if (editor_) editor_->setFocus(Qt::OtherFocusReason);
    });
}

SpaceCardCaption::~SpaceCardCaption() {
    // A caption destroyed during a save still gives back its hold; the pointer is null if the
    // clock went first.
    if (spinning_) spinning_->releaseFrames();
}

QString SpaceCardCaption::placeholderText() { return tr("Image name"); }

QGraphicsTextItem* SpaceCardCaption::editor() const { return editor_; }

// At scale 2 this is 0.5: 12-point type is set at 6 canvas points and shows as 12. A scale of zero
// or less gives 1, which avoids the division.
double SpaceCardCaption::unit() const { return zoom_.scale() > 0 ? 1 / zoom_.scale() : 1; }

double SpaceCardCaption::maximumScreenWidth() const {
    return std::max(fields_.cardWidth * zoom_.scale(), minimumWidth);
}

// Worked out in screen points, then converted. A 300-wide card at zoom 2 allows 600; text 90 wide
// needs 90 + 8 + 1 = 99, which is 49.5 canvas points. An open field takes the full 600.
double SpaceCardCaption::width() const {
    const double u = unit();
    const double widest = maximumScreenWidth();
    if (editor_) return widest * u;
    // At rest the caption hugs its text.
    const double text = QFontMetricsF(captionFont(1)).horizontalAdvance(fields_.title) + 2 * sidePadding + 1;
    return std::min(text, widest) * u;
}

void SpaceCardCaption::setFields(Fields fields) {
    prepareGeometryChange();
    fields_ = std::move(fields);
    // The title and the rename callback go in first, so that a rename begun below starts from the
    // new ones.
    edit_->setTitle(fields_.title);
    edit_->setRename(fields_.onRename);
    setToolTip(tr("Rename image"));
    // Compared with the edit's own state, so an owner passing back what the caption reported
    // neither restarts nor ends the rename. Passing false during a rename closes the field.
    if (fields_.isEditing && !edit_->isEditing()) edit_->begin();
    if (!fields_.isEditing && edit_->isEditing()) edit_->setEditing(false);
    layoutEditor();
    update();
}

// The field is opened or closed and isEditing updated before the owner's callback runs, so it
// finds the caption in its new state.
void SpaceCardCaption::editingChanged(bool editing) {
    prepareGeometryChange();
    if (editing) openEditor();
    else closeEditor();
    fields_.isEditing = editing;
    if (fields_.setEditing) fields_.setEditing(editing);
}

void SpaceCardCaption::setLight(bool light) {
    if (light == light_) return;
    light_ = light;
    if (editor_) editor_->setDefaultTextColor(light_ ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 220));
    update();
}

QString SpaceCardCaption::shownText() const {
    if (editor_) return editor_->toPlainText();
    // The room is in screen points, like the font measured with unit 1. Eliding in the middle
    // keeps both the start of a name and its file extension.
    const double room = std::max(0.0, maximumScreenWidth() - 2 * sidePadding);
    return QFontMetricsF(captionFont(1)).elidedText(fields_.title, Qt::ElideMiddle, room);
}

// Empty unless a field is open with a failure to show. The height of 1e6 lets the text wrap
// freely. At unit 1, text 14 high makes a box of 26, whose top is 36 - 26 = 10 below the control.
QRectF SpaceCardCaption::failureRect() const {
    if (!edit_->failure() || !editor_) return {};
    const double u = unit();
    const QFont font = systemFont(failureFontSize * u);
    const double room = width() - 2 * failurePadding * u;
    const QRectF text = QFontMetricsF(font).boundingRect(QRectF(0, 0, room, 1e6), Qt::AlignCenter | Qt::TextWordWrap,
                                                          *edit_->failure());
    const double w = text.width() + 2 * failurePadding * u, h = text.height() + 2 * failurePadding * u;
    const double bottom = topGap * u + (QFontMetricsF(captionFont(u)).height() + 2 * verticalPadding * u) + failureDrop * u;
    return {width() / 2 - w / 2, bottom - h, w, h};
}

// Starts at 0, not at topGap, so the gap under the card also belongs to the caption for hovering
// and clicks.
QRectF SpaceCardCaption::boundingRect() const {
    const double u = unit();
    const QRectF control(0, 0, width(), topGap * u + QFontMetricsF(captionFont(u)).height() + 2 * verticalPadding * u);
    return control.united(failureRect());
}

void SpaceCardCaption::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const double u = unit();
    painter->setRenderHint(QPainter::Antialiasing);
    const double controlHeight = QFontMetricsF(captionFont(u)).height() + 2 * verticalPadding * u;
    const QRectF control(0, topGap * u, width(), controlHeight);
    // While renaming, only the surroundings are painted here; the editor is a child item and draws
    // its own text on top.
    if (editor_) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(light_ ? QColor(0, 0, 0, 26) : QColor(255, 255, 255, 26));
        painter->drawPath(continuousRoundedRect(control, 8 * u));
        if (edit_->isSaving()) {
            painter->save();
            const QPointF centre(control.right() - sidePadding * u - ProgressSpinner::side * u / 2, control.center().y());
            painter->translate(centre);
            // Scaling by the unit lets the spinner be drawn in its own screen size.
            painter->scale(u, u);
            ProgressSpinner::paint(*painter, QPointF(0, 0), 1, KitClock::current().seconds());
            painter->restore();
        }
        if (const QRectF failure = failureRect(); !failure.isEmpty()) {
            const Appearance& look = Appearance::current();
            // The pen is still NoPen from above, so the box gets a fill without an outline.
            painter->setBrush(look.windowBackground());
            painter->drawPath(continuousRoundedRect(failure, 6 * u));
            painter->setFont(systemFont(failureFontSize * u));
            painter->setPen(look.destructiveRed());
            painter->drawText(failure.adjusted(failurePadding * u, failurePadding * u, -failurePadding * u,
                                               -failurePadding * u),
                              Qt::AlignCenter | Qt::TextWordWrap, *edit_->failure());
        }
        if (editor_->document()->isEmpty()) {
            painter->setFont(captionFont(u));
            painter->setPen(light_ ? QColor(0, 0, 0, 90) : QColor(255, 255, 255, 110));
            painter->drawText(control.adjusted(sidePadding * u, verticalPadding * u, -sidePadding * u, -verticalPadding * u),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, placeholderText());
        }
        return;
    }
    painter->setFont(captionFont(u));
    QColor colour = light_ ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 200);
    if (!isEnabled()) colour.setAlphaF(colour.alphaF() * 0.5f);
    painter->setPen(colour);
    // drawText with a plain string never reads markup.
    painter->drawText(control.adjusted(sidePadding * u, verticalPadding * u, -sidePadding * u, -verticalPadding * u),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

void SpaceCardCaption::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    if (fields_.onHover) fields_.onHover(true);
}

void SpaceCardCaption::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    if (fields_.onHover) fields_.onHover(false);
}

void SpaceCardCaption::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton || editor_) {
        event->ignore();
        return;
    }
    // Accepting the press makes the caption the mouse grabber, without which the release that
    // starts the rename would not arrive.
    event->accept();
}

void SpaceCardCaption::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // Letting go outside the caption drops the click.
    if (editor_ || !boundingRect().contains(event->pos())) return;
    edit_->begin();
}

void SpaceCardCaption::openEditor() {
    if (editor_) return;
    // Set before layoutEditor, which does nothing without it, and width() gives the full width
    // only once it is set.
    editor_ = new Editor(*this);
    editor_->setDefaultTextColor(light_ ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 220));
    editor_->setPlainText(edit_->draft());
    layoutEditor();
    editor_->setFocus(Qt::OtherFocusReason);
    // The whole name is selected, so typing replaces it.
    QTextCursor all(editor_->document());
    all.select(QTextCursor::Document);
    editor_->setTextCursor(all);
    update();
}

void SpaceCardCaption::closeEditor() {
    // Cleared before hiding, because hiding a focused item takes its focus and can run
    // focusOutEvent while the field is closing.
    Editor* editor = std::exchange(editor_, nullptr);
    if (!editor) return;
    editor->hide();
    // The close may come from the editor's own key or focus handler, so deleting it at once would
    // return into a destroyed object.
    editor->deleteLater();
    update();
}

void SpaceCardCaption::layoutEditor() {
    if (!editor_) return;
    const double u = unit();
    editor_->setFont(captionFont(u));
    editor_->setPos(sidePadding * u, (topGap + verticalPadding) * u);
    const double spinner = edit_->isSaving() ? (ProgressSpinner::side + spinnerGap) * u : 0;
    // At least 1, since a negative text width would turn wrapping off. During a save the spinner's
    // side and gap are kept free at the right.
    editor_->setTextWidth(std::max(1.0, width() - 2 * sidePadding * u - spinner));
}

}  // namespace quillory
