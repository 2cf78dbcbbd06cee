#include "canvas/cards/SpaceCardCaption.h"

#include "canvas/SpaceLiveZoom.h"
#include "model/Text.h"
#include "ui/kit/Fonts.h"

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

QFont captionFont(double unit) { return systemFont(SpaceCardCaption::fontSize * unit); }

}  // namespace

// The rename field: one line of plain text; Return commits, Escape cancels, losing the focus to
// something else in the window commits.
class SpaceCardCaption::Editor : public QGraphicsTextItem {
public:
    explicit Editor(SpaceCardCaption& caption) : QGraphicsTextItem(&caption), caption_(caption) {
        setTextInteractionFlags(Qt::TextEditorInteraction);
        document()->setDocumentMargin(0);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: caption_.finish(true); return;
        case Qt::Key_Escape: caption_.finish(false); return;
        default: break;
        }
        QGraphicsTextItem::keyPressEvent(event);
        // Pasted line breaks stay out of a one-line name.
        if (toPlainText().contains(QLatin1Char('\n'))) {
            const QString flat = toPlainText().replace(QLatin1Char('\n'), QLatin1Char(' '));
            setPlainText(flat);
            QTextCursor end(document());
            end.movePosition(QTextCursor::End);
            setTextCursor(end);
        }
    }
    void focusOutEvent(QFocusEvent* event) override {
        QGraphicsTextItem::focusOutEvent(event);
        if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
        caption_.finish(true);
    }

private:
    SpaceCardCaption& caption_;
};

SpaceCardCaption::SpaceCardCaption(SpaceLiveZoom& zoom, QGraphicsItem* parent) : QGraphicsObject(parent), zoom_(zoom) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::IBeamCursor);
    connect(&zoom_, &SpaceLiveZoom::scaleChanged, this, [this] {
        prepareGeometryChange();
        layoutEditor();
    });
}

SpaceCardCaption::~SpaceCardCaption() = default;

QGraphicsTextItem* SpaceCardCaption::editor() const { return editor_; }

double SpaceCardCaption::unit() const { return zoom_.scale() > 0 ? 1 / zoom_.scale() : 1; }

void SpaceCardCaption::setFields(Fields fields) {
    const bool wasEditing = fields_.isEditing;
    if (fields.cardWidth != fields_.cardWidth) prepareGeometryChange();
    fields_ = std::move(fields);
    if (fields_.isEditing && !wasEditing) openEditor();
    if (!fields_.isEditing && editor_) closeEditor();
    layoutEditor();
    update();
}

void SpaceCardCaption::setLight(bool light) {
    if (light == light_) return;
    light_ = light;
    if (editor_) editor_->setDefaultTextColor(light_ ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 220));
    update();
}

QString SpaceCardCaption::shownText() const {
    if (editor_) return editor_->toPlainText();
    return QFontMetricsF(captionFont(unit())).elidedText(fields_.title, Qt::ElideMiddle, fields_.cardWidth);
}

QRectF SpaceCardCaption::boundingRect() const {
    const double u = unit();
    return {0, 0, std::max(0.0, fields_.cardWidth), topGap * u + QFontMetricsF(captionFont(u)).height()};
}

void SpaceCardCaption::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (editor_) return;
    const double u = unit();
    painter->setFont(captionFont(u));
    QColor colour = light_ ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 200);
    if (!isEnabled()) colour.setAlphaF(colour.alphaF() * 0.5f);
    painter->setPen(colour);
    // drawText with a plain string never reads markup.
    painter->drawText(QRectF(0, topGap * u, fields_.cardWidth, boundingRect().height() - topGap * u),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shownText());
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
    event->accept();
}

void SpaceCardCaption::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (editor_ || !boundingRect().contains(event->pos())) return;
    if (fields_.setEditing) fields_.setEditing(true);
}

void SpaceCardCaption::openEditor() {
    if (editor_) return;
    editor_ = new Editor(*this);
    editor_->setDefaultTextColor(light_ ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 220));
    editor_->setPlainText(fields_.title);
    layoutEditor();
    editor_->setFocus(Qt::OtherFocusReason);
    QTextCursor all(editor_->document());
    all.select(QTextCursor::Document);
    editor_->setTextCursor(all);
    update();
}

void SpaceCardCaption::closeEditor() {
    Editor* editor = std::exchange(editor_, nullptr);
    if (!editor) return;
    editor->hide();
    editor->deleteLater();
    update();
}

void SpaceCardCaption::layoutEditor() {
    if (!editor_) return;
    const double u = unit();
    editor_->setFont(captionFont(u));
    editor_->setPos(0, topGap * u);
    editor_->setTextWidth(std::max(fields_.cardWidth, 40 * u));
}

void SpaceCardCaption::finish(bool commit) {
    if (!editor_) return;
    const QString draft = text::trimmed(editor_->toPlainText());
    closeEditor();
    fields_.isEditing = false;
    if (fields_.setEditing) fields_.setEditing(false);
    if (commit && !draft.isEmpty() && draft != fields_.title && fields_.onRename) fields_.onRename(draft);
}

}  // namespace quillory
