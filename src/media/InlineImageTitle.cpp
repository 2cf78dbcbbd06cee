/*
 * Shows a file's name as painted text and swaps it for a line edit while it is being renamed. The
 * rename itself, with its draft, saving state and failure, is kept by the InlineTitleEdit object;
 * this widget forwards typing, keys and focus changes to it and redraws from it. Each change there
 * leads to showState, which sets the visibility and colours of field, spinner and failure label
 * and then calls place to position them.
 */
#include "media/InlineImageTitle.h"

#include "ui/kit/Appearance.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/ProgressSpinner.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace quillory {

namespace {
constexpr int spacing = 6;
QFont titleFont() { return systemFont(InlineImageTitle::fontSize, QFont::Medium); }
}  // namespace

InlineImageTitle::InlineImageTitle(QWidget* parent) : QWidget(parent), edit_(new InlineTitleEdit(this)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Rename image"));
    setFixedWidth(maximumWidth);
    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setFont(titleFont());
    field_->setAlignment(Qt::AlignCenter);
    field_->setPlaceholderText(tr("Image name"));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = Appearance::current().palette();
    // A transparent base lets the surface behind the title show through the open field.
    clear.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(clear);
    field_->installEventFilter(this);
    field_->hide();
    spinner_ = new ProgressSpinner(this);
    spinner_->hide();
    // textEdited fires only for typing, not for setText, so filling the field in showState does
    // not come back as a new draft.
    connect(field_, &QLineEdit::textEdited, edit_, &InlineTitleEdit::setDraft);
    connect(edit_, &InlineTitleEdit::editingChanged, this, [this](bool editing) {
        // The widgets are brought up to date before the signal goes out, so listeners find the
        // field already in its new state.
        showState();
        emit editingChanged(editing);
    });
    connect(edit_, &InlineTitleEdit::changed, this, &InlineImageTitle::showState);
    connect(edit_, &InlineTitleEdit::focusRequested, this, [this] {
        if (field_->isVisible()) field_->setFocus(Qt::OtherFocusReason);
    });
}

// The failure label is a child of the window, not of this title, so it has to be deleted here. The
// guarded pointer is null if the window has already deleted it, or if no failure was ever shown.
InlineImageTitle::~InlineImageTitle() { delete failure_.data(); }

void InlineImageTitle::setTitle(const QString& title) {
    edit_->setTitle(title);
    setAccessibleName(tr("Rename ") + title);
    update();
}

QString InlineImageTitle::shownTitle() const {
    // At the full width of 320 this leaves 300 for the text, 10 being taken on each side. The
    // floor of 0 covers a widget narrower than its padding.
    const double room = std::max(0, width() - 2 * sidePadding);
    return QFontMetricsF(titleFont()).elidedText(edit_->title(), Qt::ElideMiddle, room);
}

QLabel* InlineImageTitle::failureLine() const { return failure_ && failure_->isVisible() ? failure_.data() : nullptr; }

QSize InlineImageTitle::sizeHint() const {
    return {maximumWidth, int(std::ceil(QFontMetricsF(titleFont()).height())) + 2 * verticalPadding};
}

void InlineImageTitle::showState() {
    const bool editing = edit_->isEditing();
    // The draft is put in only as the field opens. Doing so at later changes, for example when
    // saving starts, would reset the cursor and the selection.
    if (editing && !field_->isVisible()) {
        field_->setText(edit_->draft());
        field_->selectAll();  // typing replaces the name
    }
    field_->setVisible(editing);
    // Read-only rather than disabled while saving, so the field keeps the focus and with it
    // every Escape.
    field_->setReadOnly(edit_->isSaving());
    QPalette look = field_->palette();
    look.setColor(QPalette::Text, edit_->isSaving() ? Appearance::current().tertiary() : Appearance::current().primary());
    field_->setPalette(look);
    spinner_->setVisible(editing && edit_->isSaving());
    setCursor(editing ? Qt::ArrowCursor : Qt::PointingHandCursor);
    const auto& failure = edit_->failure();
    if (failure && editing) {
        if (!failure_) {
            // Parented to the window so that it can hang below the title without being clipped by
            // the title or its capsule. It is made at the first failure and reused after that.
            failure_ = new QLabel(window());
            failure_->setObjectName(QStringLiteral("titleFailure"));
            failure_->setFont(systemFont(11));
            failure_->setWordWrap(true);
            failure_->setAlignment(Qt::AlignCenter);
            failure_->setContentsMargins(6, 6, 6, 6);
        }
        failure_->setText(*failure);
        failure_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; }")
                                    .arg(Appearance::current().destructiveRed().name(),
                                         Appearance::current().windowBackground().name(QColor::HexArgb)));
        failure_->show();
        failure_->raise();
    } else if (failure_) {
        failure_->hide();
    }
    // Has to follow the visibility changes above, because place gives room only to a spinner and a
    // failure label that are visible.
    place();
    update();
}

void InlineImageTitle::place() {
    const QRect inner = rect().adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    const QSize spin = spinner_->sizeHint();
    // With 300 inside the padding and a spinner 16 wide, the field gets 300 − 16 − 6 = 278;
    // without the spinner it gets all 300.
    const int fieldWidth = inner.width() - (spinner_->isVisible() ? spin.width() + spacing : 0);
    field_->setGeometry(inner.left(), inner.top(), std::max(0, fieldWidth), inner.height());
    spinner_->setGeometry(inner.left() + fieldWidth + spacing, inner.center().y() - spin.height() / 2, spin.width(),
                          spin.height());
    if (failure_ && failure_->isVisible() && failure_->parentWidget()) {
        const int width = std::min(failure_->sizeHint().width(), this->width());
        const int height = failure_->heightForWidth(width);
        const QPoint bottomCentre = mapTo(failure_->parentWidget(), QPoint(this->width() / 2, this->height()));
        // The bottom edge is fixed at failureDrop below the title, so the label grows upwards: one
        // 26 high starts 10 below the title, 36 − 26, and one 40 high overlaps its last 4 pixels.
        failure_->setGeometry(bottomCentre.x() - width / 2, bottomCentre.y() + failureDrop - height, width, height);
    }
}

void InlineImageTitle::paintEvent(QPaintEvent*) {
    // While editing, the field covers this place and its background is transparent, so a name
    // painted here would show through behind the draft.
    if (edit_->isEditing()) return;
    QPainter painter(this);
    painter.setFont(titleFont());
    painter.setPen(Appearance::current().primary());
    painter.drawText(rect().adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding),
                     Qt::AlignCenter | Qt::TextSingleLine, shownTitle());
}

void InlineImageTitle::mouseReleaseEvent(QMouseEvent* event) {
    // Checking the release position lets the user call off a click by dragging out of the title
    // before letting go.
    if (event->button() == Qt::LeftButton && !edit_->isEditing() && rect().contains(event->position().toPoint()))
        edit_->begin();
}

void InlineImageTitle::resizeEvent(QResizeEvent*) { place(); }

// The failure label is placed in window coordinates, so it must be moved along even when the
// title's size stays the same.
void InlineImageTitle::moveEvent(QMoveEvent*) { place(); }

bool InlineImageTitle::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // Qt asks with this event before it runs a shortcut. Accepting it makes Escape arrive as an
    // ordinary key press, handled below, instead of triggering the frame's shortcut.
    case QEvent::ShortcutOverride:
        // Escape belongs to the field while it is open, whatever a page binds to it.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            edit_->cancel();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edit_->commit();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup leaves the field open.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) edit_->commit();
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillory
