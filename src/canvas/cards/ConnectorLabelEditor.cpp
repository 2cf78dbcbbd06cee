/*
 * Edits a line's label in a small box and hands the finished text to a callback at most once.
 * Return reaches finish through the field's signal, Escape and focus loss through the event
 * filter. finish and dismiss share finished_, and whichever comes first settles the outcome, so a
 * host that removes the editor must call dismiss before hiding it, or the focus loss would report
 * the text.
 */
#include "canvas/cards/ConnectorLabelEditor.h"

#include "canvas/cards/SpaceCardChrome.h"
#include "model/Text.h"
#include "ui/kit/Appearance.h"
#include "ui/kit/Colors.h"
#include "ui/kit/Fonts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace quillory {

namespace {
constexpr double radius = 8;
constexpr double edgeWidth = 1.5;
}  // namespace

ConnectorLabelEditor::ConnectorLabelEditor(const QString& initial, std::function<void(const QString&)> onFinish,
                                           QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), onFinish_(std::move(onFinish)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Line label"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(field_);
    // Frame, focus ring and background are switched off because paintEvent draws the box behind
    // the field.
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("background: transparent;"));
    field_->setFont(systemFont(13, QFont::Medium));
    field_->setAlignment(Qt::AlignHCenter);
    field_->setPlaceholderText(QStringLiteral("Label"));
    field_->setText(initial);
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::returnPressed, this, &ConnectorLabelEditor::finish);
    setFocusProxy(field_);
    // Focus once the editor is on screen; a proxy in a scene takes it only after it is shown.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
    field_->setFocus(Qt::OtherFocusReason);
}

QString ConnectorLabelEditor::result(const QString& text) {
    // Trimming comes first so that leading blanks do not use up the limit: 5 spaces and 120
    // letters keep all 120 letters.
    return text::graphemePrefix(text::trimmed(text), maxLength);
}

void ConnectorLabelEditor::finish() {
    if (finished_) return;
    // Set before the callback, during which the host may remove the editor; the focus loss this
    // causes calls finish again and must find it done.
    finished_ = true;
    if (onFinish_) onFinish_(result(field_->text()));
}

bool ConnectorLabelEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            finish();  // Escape keeps what was typed
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window or a popup taking the keys is not a click elsewhere.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) finish();
        }
    }
    // A focus loss goes on to here even after finish, so the field still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void ConnectorLabelEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance& look = Appearance::current();
    const QRectF box = QRectF(rect());
    // The regular material: the window colour, slightly see-through.
    painter.fillPath(cardShape(box, radius), withOpacity(look.windowBackground(), 0.92));
    strokeCardShapeInside(painter, box, AppAccent(), edgeWidth, radius);
}

}  // namespace quillory
