/*
 * Tells fields_.onChange how high the paragraph holding the selection's start stands, in this
 * widget's own coordinates, and adds the margins asked for to the text view's inset. Edits, caret
 * and selection moves, and this widget's own moves, resizes and reparenting go through
 * scheduleMeasurement, which folds them into one queued measure(). In update() attaching comes
 * first, since it records the inset keepInset builds on.
 */
#include "notes/editor/ParagraphAnchorReader.h"

#include "notes/editor/NoteTextView.h"

#include <QEvent>
#include <QMetaObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillory {

ParagraphAnchorReader::ParagraphAnchorReader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("paragraphAnchorReader"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

ParagraphAnchorReader::~ParagraphAnchorReader() { dismantle(); }

void ParagraphAnchorReader::update(Fields fields) {
    attach(fields.textView);
    fields_ = std::move(fields);
    // The inset now, not a turn later: a text that lays itself out in between would be laid out
    // at a width it never keeps, and again at the right one.
    keepInset();
    scheduleMeasurement();
}

void ParagraphAnchorReader::dismantle() {
    // A measurement already queued may still run after this; without a callback it keeps the inset
    // and reports nothing.
    fields_.onChange = nullptr;
    for (const QMetaObject::Connection& connection : std::as_const(observations_)) disconnect(connection);
    observations_.clear();
}

void ParagraphAnchorReader::attach(NoteTextView* textView) {
    // The same view keeps its recorded inset: with a height of 10 and a top margin of 30 it now
    // stands at 40, and recording that would make the next one 70.
    if (textView_ == textView && !observations_.isEmpty()) return;
    for (const QMetaObject::Connection& connection : std::as_const(observations_)) disconnect(connection);
    observations_.clear();
    textView_ = textView;
    originalTextInsets_.reset();
    if (!textView) return;
    // The previous text view keeps the inset it has; this one's present inset is its own.
    originalTextInsets_ = textView->textInset();
    const auto schedule = [this] { scheduleMeasurement(); };
    observations_ << connect(textView->document(), &QTextDocument::contentsChange, this, schedule)
                  << connect(textView, &QTextEdit::cursorPositionChanged, this, schedule)
                  << connect(textView, &QTextEdit::selectionChanged, this, schedule);
}

void ParagraphAnchorReader::scheduleMeasurement() {
    if (measurementPending_) return;
    measurementPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<ParagraphAnchorReader>(this)] {
            if (!self) return;
            // Cleared before measuring, so a change that the new inset or the callback brings
            // about can queue another round.
            self->measurementPending_ = false;
            self->measure();
        },
        Qt::QueuedConnection);
}

void ParagraphAnchorReader::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    scheduleMeasurement();
}

void ParagraphAnchorReader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scheduleMeasurement();
}

bool ParagraphAnchorReader::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) scheduleMeasurement();
    return QWidget::event(event);
}

std::optional<QRectF> ParagraphAnchorReader::paragraphRect(const NoteTextView& textView) {
    const QTextCursor selection = textView.textCursor();
    const int location = selection.selectionStart();
    // The end of the text counts: the caret may stand after its last character.
    if (location < 0 || location > textView.textLength()) return std::nullopt;
    const QTextBlock paragraph = textView.document()->findBlock(location);
    if (!paragraph.isValid()) return std::nullopt;
    QTextCursor start(textView.document());
    start.setPosition(paragraph.position());
    // The caret's rectangle at the paragraph's start, so a wrapped paragraph is anchored at its
    // first line.
    return QRectF(textView.cursorRect(start));
}

void ParagraphAnchorReader::keepInset() {
    NoteTextView* textView = textView_;
    if (!textView || !originalTextInsets_) return;
    // Always from the recorded inset, so margins never pile up.
    const QSizeF wanted(originalTextInsets_->width() + fields_.horizontalContentMargin,
                        originalTextInsets_->height() + fields_.topContentMargin);
    const QSizeF now = textView->textInset();
    if (now.width() != wanted.width() || now.height() != wanted.height()) textView->setTextInset(wanted);
}

void ParagraphAnchorReader::measure() {
    ++measurements_;
    NoteTextView* textView = textView_;
    keepInset();
    if (!fields_.onChange) return;
    std::optional<double> y;
    // A window remembers its focus widget while another window is active, so switching windows
    // does not by itself end the anchor.
    if (fields_.isActive && textView && window() && textView->window() == window() &&
        window()->focusWidget() == textView) {
        if (const auto box = paragraphRect(*textView)) {
            // Goes through the shared window: a middle at 12 in a viewport 100 down the window,
            // with this widget at 80, gives 32.
            const QPointF middle = mapFrom(window(), textView->viewport()->mapTo(window(), box->center()));
            y = middle.y();
        }
    }
    // No value tells the receiver that there is no paragraph to anchor to.
    fields_.onChange(y);
}

}  // namespace quillory
