/*
 * Draws diagram shapes with their fill, stroke and fitted label, and edits the label in place.
 * DiagramOutline supplies the geometry and DiagramShapeColors the colours to card, fill look and
 * editor alike, so that they line up. The card's paint goes straight to paintShape or, during a
 * zoom, through a shared picture whose key must cover what the drawing depends on. The static fill
 * look functions repeat the fill and stroke without shadow and label, so a change to either
 * drawing belongs in both. The editor reports text as it is typed and calls onFinish_ when the
 * edit ends.
 */
#include "canvas/cards/SpaceShapeCard.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "model/space/FolderGradient.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <cmath>

namespace quillory {

namespace {

QColor rgb(quint32 value) { return QColor::fromRgb(QRgb(0xFF000000 | value)); }

// Continuous corners: each corner a cubic that leaves the straight edge gently.
void addContinuousRoundedRect(QPainterPath& path, const QRectF& r, double radius) {
    const double k = radius * 1.28;  // how far the curve reaches along each edge
    const double c = radius * 0.55;
    // For a radius of 20 the curve takes 25.6 of each edge, with control points 11 along. The
    // limit of half a side keeps two curves from crossing on a small rectangle.
    const double reach = std::min({k, r.width() / 2, r.height() / 2});
    path.moveTo(r.left() + reach, r.top());
    path.lineTo(r.right() - reach, r.top());
    path.cubicTo(r.right() - reach + c, r.top(), r.right(), r.top() + reach - c, r.right(), r.top() + reach);
    path.lineTo(r.right(), r.bottom() - reach);
    path.cubicTo(r.right(), r.bottom() - reach + c, r.right() - reach + c, r.bottom(), r.right() - reach, r.bottom());
    path.lineTo(r.left() + reach, r.bottom());
    path.cubicTo(r.left() + reach - c, r.bottom(), r.left(), r.bottom() - reach + c, r.left(), r.bottom() - reach);
    path.lineTo(r.left(), r.top() + reach);
    path.cubicTo(r.left(), r.top() + reach - c, r.left() + reach - c, r.top(), r.left() + reach, r.top());
    path.closeSubpath();
}

struct LabelFractions {
    double horizontal, vertical;
};

LabelFractions fractions(DiagramShapeKind kind) {
    switch (kind) {
    case DiagramShapeKind::rectangle:
    case DiagramShapeKind::roundedRectangle: return {0.06, 0.08};
    case DiagramShapeKind::ellipse: return {0.15, 0.14};
    case DiagramShapeKind::diamond: return {0.25, 0.22};
    }
    return {0.06, 0.08};
}

constexpr int labelFlags = Qt::AlignCenter | Qt::TextWordWrap;
// How far the soft shadow reaches beyond the outline (downward, the farthest).
constexpr double shadowReach = 16;

}  // namespace

namespace DiagramOutline {

// A rectangle of 90 by 45 gets 15; one of 300 by 200 is capped at 20.
double cornerRadius(const QRectF& rect) { return std::min(std::min(rect.width(), rect.height()) / 3, 20.0); }

QPainterPath path(DiagramShapeKind kind, const QRectF& rect, double inset) {
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    QPainterPath outline;
    switch (kind) {
    case DiagramShapeKind::rectangle: outline.addRect(r); break;
    // The radius is taken from the inset rectangle, so it shrinks along with the outline: for a
    // shorter side of 45 and an inset of 1 it is 43 / 3, about 14.3.
    case DiagramShapeKind::roundedRectangle: addContinuousRoundedRect(outline, r, cornerRadius(r)); break;
    case DiagramShapeKind::ellipse: outline.addEllipse(r); break;
    case DiagramShapeKind::diamond:
        outline.moveTo(r.center().x(), r.top());
        outline.lineTo(r.right(), r.center().y());
        outline.lineTo(r.center().x(), r.bottom());
        outline.lineTo(r.left(), r.center().y());
        outline.closeSubpath();
        break;
    }
    return outline;
}

QMarginsF labelInsets(DiagramShapeKind kind, const QSizeF& size) {
    // A diamond of 200 by 100 gives up 50 on the left and right and 22 at top and bottom, which
    // leaves 100 by 56 for the label.
    const LabelFractions f = fractions(kind);
    const double h = f.horizontal * size.width();
    const double v = f.vertical * size.height();
    return {h, v, h, v};
}

QRectF labelArea(DiagramShapeKind kind, const QSizeF& size) {
    return QRectF(QPointF(0, 0), size).marginsRemoved(labelInsets(kind, size));
}

}  // namespace DiagramOutline

DiagramShapeColors DiagramShapeColors::of(const DiagramShape& shape) {
    DiagramShapeColors colors;
    const Appearance& look = Appearance::current();
    // Colours from a preset do not depend on the appearance; without one, they come from the
    // current appearance and hold only until it changes.
    if (const std::optional<FolderGradient> preset = FolderGradient::preset(shape.color)) {
        colors.isColored = true;
        colors.start = rgb(preset->start);
        colors.end = rgb(preset->end);
        colors.stroke = QColor(255, 255, 255, qRound(0.35 * 255));
        colors.label = Qt::white;
        colors.shadow = QColor(0, 0, 0, qRound(0.18 * 255));
    } else {
        colors.start = colors.end = look.primary(0.08);
        colors.stroke = look.primary(0.5);
        colors.label = look.primary();
        colors.shadow = Qt::transparent;
    }
    return colors;
}

QFont diagramLabelFont() {
    static const QFont font = systemFont(15, QFont::Medium);
    return font;
}

QFont fittedLabelFont(const QString& text, const QFont& font, const QSizeF& area) {
    const double full = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    QFont fitted = font;
    if (text.isEmpty() || area.width() <= 0 || area.height() <= 0) return fitted;
    // From the full size down in half-point steps to half of it; the last size is used even if cut.
    for (double size = full; size >= full / 2; size -= 0.5) {
        // Sizes are set in whole pixels: a start of 15 ends with 7.5, which rounds to 8.
        fitted.setPixelSize(std::max(1, qRound(size)));
        // The height is practically unlimited, so the text wraps by width alone. A single word
        // wider than the area shows up as excess width and leads to a smaller size.
        const QRectF needed = QFontMetricsF(fitted).boundingRect(QRectF(QPointF(0, 0), QSizeF(area.width(), 1e6)),
                                                                labelFlags, text);
        if (needed.height() <= area.height() && needed.width() <= area.width() + 0.5) break;
    }
    return fitted;
}

QSizeF diagramShapeGlyphSize(DiagramShapeKind kind) { return {26, kind == DiagramShapeKind::diamond ? 22.0 : 18.0}; }

void paintDiagramShapeGlyph(QPainter& painter, DiagramShapeKind kind, const QPointF& center) {
    const QSizeF size = diagramShapeGlyphSize(kind);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Appearance::current().primary(0.85), 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(DiagramOutline::path(kind, QRectF(center - QPointF(size.width() / 2, size.height() / 2), size)));
    painter.restore();
}

// The key is hashed once here, from kind, text and colour; has_value() tells a missing colour from
// an empty one.
SpaceShapeCard::SpaceShapeCard(const DiagramShape& shape, QGraphicsItem* parent)
    : QGraphicsWidget(parent), shape_(shape),
      shapeKey_(qHashMulti(0, int(shape.kind), shape.text, shape.color.value_or(QString()), shape.color.has_value())) {
    setAcceptedMouseButtons(Qt::NoButton);
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
}

// The widest shadow pen is 16, so it reaches 8 beyond the outline and, shifted down by 4, 12 below
// it: within the margins of 12 and 16.
QRectF SpaceShapeCard::boundingRect() const {
    // Room for the shadow below and around.
    return QRectF(QPointF(0, 0), size()).adjusted(-12, -12, 12, shadowReach);
}

quint64 SpaceShapeCard::fillLookKey() const { return fillLookKeyOf(shape_); }

void SpaceShapeCard::paintFillLook(QPainter& painter, const QSizeF& size) const {
    paintFillLookOf(painter, size, shape_);
}

quint64 SpaceShapeCard::fillLookKeyOf(const DiagramShape& shape) {
    const DiagramShapeColors colors = DiagramShapeColors::of(shape);
    // Holds the resolved colours, so a new appearance gives a plain shape a new key. Text, label
    // colour and shadow are left out because paintFillLookOf draws none of them.
    return qHashMulti(0, int(shape.kind), colors.isColored, colors.start.rgba(), colors.end.rgba(), colors.stroke.rgba());
}

void SpaceShapeCard::paintFillLookOf(QPainter& painter, const QSizeF& size, const DiagramShape& shape) {
    const QRectF card(QPointF(0, 0), size);
    if (card.isEmpty()) return;
    const DiagramShapeColors colors = DiagramShapeColors::of(shape);
    const QPainterPath fill = DiagramOutline::path(shape.kind, card);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (colors.isColored) {
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, colors.start);
        gradient.setColorAt(1, colors.end);
        painter.fillPath(fill, gradient);
    } else {
        painter.fillPath(fill, colors.start);
    }
    painter.setPen(QPen(colors.stroke, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(DiagramOutline::path(shape.kind, card, 1));
    painter.restore();
}

void SpaceShapeCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF card(QPointF(0, 0), size());
    if (card.isEmpty()) return;
    if (!zoomPassesOver(this, *painter)) return paintShape(*painter);
    // While the zoom passes, shapes of one look and size share one picture, drawn to scale.
    const DiagramShapeColors colors = DiagramShapeColors::of(shape_);
    // The stamp's key is made of doubles, which hold 32-bit colours exactly but not every 64-bit
    // value, hence the two halves. The colours are listed too because shapeKey_ does not change
    // with the appearance.
    const auto [high, low] = stampedKeyHalves(shapeKey_);
    paintStamped(*painter, card, shadowReach,
                 {shapeStamp, high, low, double(colors.start.rgba()),
                  double(colors.end.rgba()), double(colors.stroke.rgba()), double(colors.label.rgba())},
                 [this](QPainter& into) { paintShape(into); }, std::nullopt, true);
}

void SpaceShapeCard::paintShape(QPainter& into) const {
    ++cardDrawings().contents;
    QPainter* painter = &into;
    const QRectF card(QPointF(0, 0), size());
    const DiagramShapeColors colors = DiagramShapeColors::of(shape_);
    const QPainterPath fill = DiagramOutline::path(shape_.kind, card);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (colors.isColored) {
        // A soft shadow: the outline offset by 4 and feathered in a few passes.
        for (int i = 4; i >= 1; --i) {
            // The passes are 16, 12, 8 and 4 wide, each with a quarter of the shadow's alpha. They
            // overlap most near the outline, so the shade thins outwards; the fill painted
            // afterwards covers the middle.
            QColor shade = colors.shadow;
            shade.setAlphaF(colors.shadow.alphaF() / 4);
            painter->setPen(QPen(shade, i * 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(shade);
            painter->drawPath(fill.translated(0, 4));
        }
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, colors.start);
        gradient.setColorAt(1, colors.end);
        painter->fillPath(fill, gradient);
    } else {
        painter->fillPath(fill, colors.start);
    }
    // The stroke stays inside the card: drawn along the outline inset by half its width.
    painter->setPen(QPen(colors.stroke, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(DiagramOutline::path(shape_.kind, card, 1));
    const QRectF area = DiagramOutline::labelArea(shape_.kind, card.size());
    if (!shape_.text.isEmpty() && !area.isEmpty()) {
        painter->setFont(fittedLabelFont(shape_.text, diagramLabelFont(), area.size()));
        painter->setPen(colors.label);
        // Text that is still too tall or wide at the smallest font size is cut here instead of
        // running over the outline.
        painter->setClipRect(area);
        painter->drawText(area, labelFlags, shape_.text);
    }
    painter->restore();
}

InlineShapeEditor::InlineShapeEditor(const DiagramShape& shape, QSizeF size, std::function<void(const QString&)> onText,
                                     std::function<void()> onFinish, QWidget* parent)
    : QTextEdit(parent), shape_(shape), onText_(std::move(onText)), onFinish_(std::move(onFinish)) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Shape text"));
    setFont(diagramLabelFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, DiagramShapeColors::of(shape).label);
    setPalette(palette);
    document()->setDocumentMargin(0);
    showText(shape.text);
    connect(this, &QTextEdit::textChanged, this, [this] {
        centre();
        if (onText_) onText_(toPlainText());
    });
    resize(size.toSize());
    // Waits for the event loop, so that focus is asked for after the caller has finished setting
    // the editor up; the QPointer covers an editor deleted by then.
    QMetaObject::invokeMethod(
        this, [self = QPointer(this)] { if (self) self->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

void InlineShapeEditor::showText(const QString& text) {
    // Text coming back unchanged must not touch the document, or the cursor would jump to the end
    // while typing.
    if (text == toPlainText()) return;
    // The blocker keeps the text from going to onText_ as if typed. It also stops the centring in
    // the textChanged handler, so centre() is called at the end.
    const QSignalBlocker blocker(this);
    setPlainText(text);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    moveCursor(QTextCursor::End);
    centre();
}

void InlineShapeEditor::centre() {
    // The lines sit in the middle of the shape, its side fraction taken off left and right.
    const QMarginsF insets = DiagramOutline::labelInsets(shape_.kind, QSizeF(size()));
    // The width is set first because wrapping decides the height read next. It stays at least 1,
    // as a text width of -1 would turn wrapping off.
    document()->setTextWidth(std::max(1.0, width() - insets.left() - insets.right()));
    const double text = document()->size().height();
    // Text 40 high in an editor of 100 gets a top margin of 30; text taller than the editor starts
    // at 0.
    const int top = std::max(0, int((height() - text) / 2));
    setViewportMargins(int(insets.left()), top, int(insets.right()), 0);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // A change of format also emits textChanged, whose handler calls centre(); without the blocker
    // it would call itself again and report an edit.
    const QSignalBlocker blocker(this);
    all.mergeBlockFormat(centred);
}

void InlineShapeEditor::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    centre();
}

void InlineShapeEditor::keyPressEvent(QKeyEvent* event) {
    // Return and Escape both keep the text, which was already reported while typing. Return never
    // reaches QTextEdit, so it adds no line break.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        if (onFinish_) onFinish_();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void InlineShapeEditor::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // Switching windows or opening a popup such as a context menu leaves the edit open.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (onFinish_) onFinish_();
}

}  // namespace quillory
