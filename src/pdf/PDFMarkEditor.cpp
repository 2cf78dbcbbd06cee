/*
 * Draws a small card for editing one mark's colour and text, and reports changes, removal and
 * closing through callbacks. The mark it was given is not updated here: the live values are color_
 * and the editor's text, and onChange gets both, whichever of them changed. lastText_ holds the
 * text last loaded or reported, so that a signal without a real change stays silent. The widget is
 * larger than the visible card by shadowRoom on every side, which the layout and the painting both
 * count on.
 */
#include "pdf/PDFMarkEditor.h"

#include "model/Text.h"
#include "pdf/MarkAnnotation.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/Glass.h"
#include "ui/kit/GlassRoundButton.h"
#include "ui/kit/PressableButton.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace quillory {

namespace {

constexpr double gap = 10;        // between the mark and the card
constexpr double sideMargin = 8;  // between the card and the area's edge

}  // namespace

// A 22-point circle of one mark colour, ringed more strongly while it is the chosen one.
class MarkSwatch : public PressableButton {
public:
    MarkSwatch(PDFMarkColor color, QWidget* parent) : PressableButton(PressableButtonStyle{0.94}, parent), color_(color) {
        setFixedSize(26, 26);
        setAccessibleName(pdfMarkColorTitle(color));
        setToolTip(pdfMarkColorTitle(color));
        setCursor(Qt::PointingHandCursor);
    }
    PDFMarkColor color() const { return color_; }
    void setSelected(bool selected) {
        if (selected_ == selected) return;
        selected_ = selected;
        // The choice is otherwise visible only in the ring, so screen readers get it as a
        // description.
        setAccessibleDescription(selected ? tr("Selected") : QString());
        update();
    }
    bool isSelected() const { return selected_; }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        // Two points off each side of the 26-point button leave the 22-point circle.
        const QRectF circle = rect.adjusted(2, 2, -2, -2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pdfMarkColorValue(color_));
        painter.drawEllipse(circle);
        const double line = selected_ ? 2 : 1;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Appearance::current().primary(selected_ ? 0.7 : 0.18), line));
        // A pen straddles its path, so the ring is moved in by half its width, 1 point for the
        // 2-point line, to stay inside the circle.
        painter.drawEllipse(circle.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    }

private:
    PDFMarkColor color_;
    bool selected_ = false;
};

// The colour is read from mark_, because the parameter has been moved from by then; mark_ must
// therefore be declared before color_.
PDFMarkEditor::PDFMarkEditor(PDFMark mark, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), mark_(std::move(mark)), callbacks_(std::move(callbacks)), color_(mark_.color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize((cardSize + QSizeF(2 * shadowRoom, 2 * shadowRoom)).toSize());
    auto* column = new QVBoxLayout(this);
    // Margins count from the widget's edge, so the shadow's room is added to keep the content 16
    // points inside the visible card.
    column->setContentsMargins(int(shadowRoom) + 16, int(shadowRoom) + 16, int(shadowRoom) + 16, int(shadowRoom) + 16);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    title_ = new QLabel(title().toUpper(), this);
    title_->setFont(systemFont(11, QFont::Medium));
    QPalette secondary = title_->palette();
    secondary.setColor(QPalette::WindowText, Appearance::current().secondary());
    title_->setPalette(secondary);
    remove_ = new GlassRoundButton({QStringLiteral("trash"), tr("Remove"), tr("Remove"),
                                    GlassRoundButton::Size::small, [this] {
                                        if (callbacks_.onDelete) callbacks_.onDelete();
                                    }},
                                   this);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(remove_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(12);
    // The index is cast to the colour, so the enum's values must run from 0 without gaps, in step
    // with pdfMarkColorNames.
    for (int i = 0; i < int(pdfMarkColorNames.size()); ++i) {
        auto* swatch = new MarkSwatch(PDFMarkColor(i), this);
        swatch->setSelected(PDFMarkColor(i) == color_);
        swatch->setAction([this, color = PDFMarkColor(i)] { chooseColor(color); });
        swatches_.append(swatch);
        swatchRow->addWidget(swatch, 0, Qt::AlignVCenter);
    }
    swatchRow->addStretch(1);
    column->addLayout(swatchRow);

    editor_ = new QPlainTextEdit(this);
    editor_->setFont(systemFont(14));
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setPlaceholderText(mark_.kind == PDFMarkKind::note ? tr("Write a note…") : tr("Add a comment…"));
    editor_->document()->setDocumentMargin(8);
    editor_->setPalette(Appearance::current().palette());
    // The editor paints no background of its own, so the well drawn in paintEvent shows through.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // The text and lastText_ are set before textChanged is connected, so filling the card is not
    // reported as an edit.
    editor_->setPlainText(mark_.text);
    lastText_ = mark_.text;
    editor_->installEventFilter(this);
    column->addWidget(editor_, 1);
    connect(editor_, &QPlainTextEdit::textChanged, this, &PDFMarkEditor::textDidChange);
}

QString PDFMarkEditor::title() const {
    switch (mark_.kind) {
    case PDFMarkKind::highlight: return QStringLiteral("Highlight");
    case PDFMarkKind::underline: return QStringLiteral("Underline");
    case PDFMarkKind::note: return QStringLiteral("Note");
    }
    return {};
}

QString PDFMarkEditor::text() const { return editor_->toPlainText(); }

QList<QAbstractButton*> PDFMarkEditor::swatches() const {
    QList<QAbstractButton*> list;
    for (MarkSwatch* swatch : swatches_) list.append(swatch);
    return list;
}

QRectF PDFMarkEditor::cardRect() const { return QRectF(QPointF(shadowRoom, shadowRoom), cardSize); }

// Returns the card's centre: below the mark if the card fits there, else above it, but never past
// the area's top. Were the card 200 high in an area 600 high, a mark ending at 350 would put the
// centre at 350 + 10 + 100 = 460; one from 430 to 450 would need 660, so the centre goes to 430 -
// 10 - 100 = 320. Sideways it follows the mark's centre within the margins; in an area too narrow
// for both margins the left one is kept.
QPointF PDFMarkEditor::placement(const QRectF& anchor, QSizeF area) {
    const double halfWidth = cardSize.width() / 2;
    const double halfHeight = cardSize.height() / 2;
    const double y = anchor.bottom() + gap + cardSize.height() <= area.height()
                         ? anchor.bottom() + gap + halfHeight
                         : std::max(anchor.top() - gap - halfHeight, halfHeight);
    const double least = halfWidth + sideMargin;
    const double x = std::min(std::max(anchor.center().x(), least), std::max(area.width() - halfWidth - sideMargin, least));
    return {x, y};
}

// The shadow's room is the same on all sides, so the widget's centre is also the visible card's
// centre.
void PDFMarkEditor::placeCard(QPointF center) {
    move((center - QPointF(width() / 2.0, height() / 2.0)).toPoint());
}

void PDFMarkEditor::chooseColor(PDFMarkColor color) {
    // Clicking the colour already chosen reports nothing.
    if (color_ == color) return;
    color_ = color;
    for (MarkSwatch* swatch : std::as_const(swatches_)) swatch->setSelected(swatch->color() == color);
    if (callbacks_.onChange) callbacks_.onChange(color_, text());
}

void PDFMarkEditor::textDidChange() {
    QString now = editor_->toPlainText();
    // What the card shows is what the mark keeps: a longer text (a paste) is cut.
    if (text::graphemeCount(now) > PDFMark::maxTextLength) {
        now = text::graphemePrefix(now, PDFMark::maxTextLength);
        // Without the blocker, setPlainText would emit textChanged and run this method again
        // inside itself.
        const QSignalBlocker quiet(editor_);
        editor_->setPlainText(now);
        // setPlainText leaves the cursor at the start, where further typing would land before the
        // text.
        editor_->moveCursor(QTextCursor::End);
    }
    // At the length limit, a character typed at the end is cut off again; the text then equals
    // lastText_ and no change is reported.
    if (now == lastText_) return;
    lastText_ = now;
    if (callbacks_.onChange) callbacks_.onChange(color_, now);
}

void PDFMarkEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A note is there to be written; a highlight's comment waits for a click.
    if (mark_.kind == PDFMarkKind::note) editor_->setFocus(Qt::OtherFocusReason);
}

bool PDFMarkEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            // Escape can arrive twice, first as a ShortcutOverride and then as a KeyPress. Both
            // are accepted, the first to keep shortcuts from taking the key, but only the second
            // closes, so onClose runs once.
            if (event->type() == QEvent::KeyPress && callbacks_.onClose) callbacks_.onClose();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PDFMarkEditor::keyPressEvent(QKeyEvent* event) {
    // Serves Escape when the focus is on the card itself or on a child that lets the key pass up,
    // such as a swatch.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (callbacks_.onClose) callbacks_.onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PDFMarkEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance& look = Appearance::current();
    paintGlass(painter, cardRect(), 20, GlassLook{look.windowBackground(), 0.4, true});
    // The text's well.
    const QRectF well = QRectF(editor_->geometry());
    painter.fillPath(continuousRoundedRect(well, 12), look.primary(0.05));
}

}  // namespace quillory
