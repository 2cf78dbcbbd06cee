/*
 * Draws a free text on the canvas and lets it be edited in place. At rest, paint() either wraps
 * and draws the words directly or, while a zoom passes over the card, has them stamped from a
 * picture; the fill look replaces them with a faint block. In the editor, each change of text or
 * layout goes through fitHeight(), which takes its height from sizeHint(). Return, Escape and loss
 * of focus all end in finish(), which lets just the first call through. Card and editor share the
 * semibold font and textCardPadding().
 */
#include "canvas/cards/SpaceTextCard.h"

#include "canvas/cards/SpaceCard.h"
#include "canvas/cards/SpaceCardChrome.h"
#include "canvas/cards/SpaceCardResizePolicy.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <cmath>

namespace quillory {

namespace {
constexpr double textFillLookOpacity = 0.14;
}  // namespace

double textCardFontSize(const SpacePlacement& placement) { return textFontSize(placement.width, placement.textScale); }

SpaceTextCard::SpaceTextCard(const QString& text, double fontSize, QGraphicsItem* parent)
    : QGraphicsWidget(parent), text_(text), fontSize_(fontSize), drawnSerial_(newStampedContent()) {
    // With no buttons accepted, a press goes on to whatever item lies beneath the words.
    setAcceptedMouseButtons(Qt::NoButton);
    connect(&Appearance::current(), &Appearance::changed, this, [this] { update(); });
}

// At the fill level the words would be a pixel high: a faint block of their colour shows where
// they are, the same for every text card.
quint64 SpaceTextCard::fillLookKey() const { return fillLookKeyAt(fontSize_); }

void SpaceTextCard::paintFillLook(QPainter& painter, const QSizeF& size) const {
    paintFillLookAt(painter, size, fontSize_);
}

// The key holds the two inputs of paintFillLookAt() apart from the size: the faint colour and the
// padding. Anything more that the painting comes to depend on must be hashed here too, or two
// different looks would share a key.
quint64 SpaceTextCard::fillLookKeyAt(double fontSize) {
    return qHashMulti(0, Appearance::current().primary(textFillLookOpacity).rgba(), textCardPadding(fontSize));
}

void SpaceTextCard::paintFillLookAt(QPainter& painter, const QSizeF& size, double fontSize) {
    const double padding = textCardPadding(fontSize);
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(padding, padding, -padding, -padding);
    // At font size 40 the padding is 8, so a card 16 or less in width or height has no block to
    // draw.
    if (box.width() <= 0 || box.height() <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Appearance::current().primary(textFillLookOpacity));
    painter.drawRoundedRect(box, padding, padding);
    painter.restore();
}

void SpaceTextCard::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const double padding = textCardPadding(fontSize_);
    const QRectF box = QRectF(QPointF(0, 0), size()).adjusted(padding, padding, -padding, -padding);
    // Only the width can rule the words out: they may run on below a card that is too low for
    // them.
    if (box.width() <= 0 || text_.isEmpty()) return;
    const QColor ink = Appearance::current().primary();
    const auto draw = [&](QPainter& into) {
        ++cardDrawings().contents;
        into.save();
        into.setFont(systemFont(fontSize_, QFont::DemiBold));
        into.setPen(ink);
        // The box is practically endless downward, so the card's height neither clips the text nor
        // drops lines.
        into.drawText(QRectF(box.topLeft(), QSizeF(box.width(), 1e6)),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere | Qt::TextWordWrap, text_);
        into.restore();
    };
    if (!zoomPassesOver(this, *painter)) return draw(*painter);
    // While the zoom passes, the words are one picture made at the nearest step, drawn to scale:
    // wrapped and rasterized once a step, not at every frame's scale.
    paintStamped(*painter, QRectF(QPointF(0, 0), size()), 0,
                 {textStamp, double(drawnSerial_), fontSize_, double(ink.rgba()), 0, 0, 0}, draw, std::nullopt, true);
}

InlineTextEditor::InlineTextEditor(const QString& initialText, double width, double fontSize, Finish onFinish,
                                   QWidget* parent)
    : QPlainTextEdit(parent), width_(width), padding_(textCardPadding(fontSize)), onFinish_(std::move(onFinish)) {
    setFrameShape(QFrame::NoFrame);
    setFont(systemFont(fontSize, QFont::DemiBold));
    setPlaceholderText(QStringLiteral("Title"));
    setAccessibleName(QStringLiteral("Title text"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    // The document's own margin would add to the padding, so it is zero and the viewport margins
    // alone set the text in. They are whole pixels: font size 21 gives a padding of 4.2 and a
    // margin of 4.
    document()->setDocumentMargin(0);
    setViewportMargins(int(std::round(padding_)), int(std::round(padding_)), int(std::round(padding_)),
                       int(std::round(padding_)));
    // Set before the signals are connected, so the first fit is the explicit one at the end, once
    // the width is fixed.
    setPlainText(initialText);
    moveCursor(QTextCursor::End);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fitHeight(); });
    // The lines are known once the layout has wrapped them at the width.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
    setFixedWidth(int(std::ceil(std::max(1.0, width_))));
    fitHeight();
    // Queued, so the focus is taken after the code that is building the editor has returned.
    QMetaObject::invokeMethod(
        this, [self = QPointer(this)] { if (self) self->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

// Measured from the text rather than from the widget, so the result does not depend on the present
// height. With width 200 and font size 40 the padding is 8 and lines wrap at 184. The space added
// to the text makes an empty line after a final line break count, and an empty text still gets one
// line.
QSize InlineTextEditor::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QString text = toPlainText();
    const double inner = std::max(1.0, width_ - 2 * padding_);
    double lines = metrics.lineSpacing();
    if (!text.isEmpty())
        lines = std::max(lines, metrics.boundingRect(QRectF(0, 0, inner, 1e6),
                                                     Qt::TextWordWrap | Qt::TextWrapAnywhere, text + u' ').height());
    // A little room below the last line, so the field never scrolls its first line away.
    return QSize(int(std::ceil(width_)), int(std::ceil(lines + 2 * padding_ + metrics.descent())));
}

void InlineTextEditor::fitHeight() {
    // The field grows downward with its lines.
    const QSize size = sizeHint();
    // A new height can make the layout report its size again and lead back here; the comparison
    // ends that round.
    if (size.height() != height()) setFixedHeight(std::max(size.height(), 1));
}

void InlineTextEditor::finish(const std::optional<QString>& text) {
    // Marked finished before the callback runs, so a loss of focus caused by closing the editor in
    // the callback returns here instead of calling it again.
    if (std::exchange(isFinished_, true)) return;
    if (onFinish_) onFinish_(text);
}

void InlineTextEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers().testFlag(Qt::ShiftModifier)) {
            insertPlainText(QStringLiteral("\n"));
        } else {
            finish(draft());  // held down, the repeats find it finished
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        finish(std::nullopt);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void InlineTextEditor::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // Going to another window or opening a menu takes the focus only for a while, so the edit
    // stays open.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    finish(draft());
}

}  // namespace quillory
